#!/bin/bash
# Real X input for the widgets: runs the disabled real-input test and drives
# its window with xdotool, as a user's mouse and keyboard would. Each step
# waits for the test to report what the previous one did.
# Usage: xdotool_input.sh <build folder> <test program>
set -u
build=$1
program=$2
# The display the runner started for this build.
DISPLAY=$("$build/wine-run.sh" --display) || exit 1
export DISPLAY
out=$(mktemp "${TMPDIR:-/tmp}/xdotool-input.XXXXXX")
trap 'rm -f "$out"' EXIT

"$build/wine-run.sh" "$program" --gtest_filter=NativeInput.DISABLED_RealInputThroughX \
  --gtest_also_run_disabled_tests >"$out" 2>&1 &
test_pid=$!

finish() {
  wait "$test_pid"
  status=$?
  cat "$out"
  exit $status
}
# Waits up to 30 s for a line the test prints.
await() {
  for _ in $(seq 600); do
    # The program's lines end in CR LF.
    tr -d '\r' <"$out" | grep -qxF -- "$1" && return 0
    kill -0 "$test_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "xdotool_input.sh: no '$1' from the test" >&2
  kill "$test_pid" 2>/dev/null
  finish
}

await ready
window=""
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Widget input test$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "the test window did not appear" >&2
  kill "$test_pid" 2>/dev/null
  finish
fi
xdotool windowfocus --sync "$window" 2>/dev/null || true
# Wine misses the first remapped key of xdotool's first non-ASCII letter:
# type one while nothing has the focus, where it changes nothing. The click
# after it is handled after it.
xdotool type --delay 100 'é'
# The field: 16 px padding, 250 x 32; the Done button two rows of 32 + 16 below.
xdotool mousemove --window "$window" 141 32 click 1
await focus=field
xdotool type --delay 100 'été'
await text=été
xdotool key shift+Insert
await "text=été ok"
xdotool mousemove --window "$window" 56 128 click 1
finish
