#!/bin/bash
# Real X input for the widgets: runs the disabled real-input test and drives
# its window with xdotool, as a user's mouse and keyboard would.
# Usage: xdotool_input.sh <build folder> <test program>
set -u
build=$1
program=$2
# The display the runner started for this build.
DISPLAY=$("$build/wine-run.sh" --display) || exit 1
export DISPLAY

"$build/wine-run.sh" "$program" --gtest_filter=NativeInput.DISABLED_RealInputThroughX \
  --gtest_also_run_disabled_tests &
test_pid=$!

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Widget input test$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "the test window did not appear" >&2
  wait "$test_pid"
  exit 1
fi
sleep 0.5
xdotool windowfocus "$window" 2>/dev/null || true
# Wine misses the first remapped key of xdotool's first non-ASCII letter:
# type one while nothing has the focus, where it changes nothing.
xdotool type --delay 100 'é'
sleep 0.3
# The field: 16 px padding, 250 x 32; the Done button two rows of 32 + 16 below.
xdotool mousemove --window "$window" 141 32 click 1
sleep 0.3
xdotool type --delay 100 'été'
sleep 0.2
xdotool key shift+Insert
sleep 0.3
xdotool mousemove --window "$window" 56 128 click 1
wait "$test_pid"
