#!/bin/bash
# Real X input for the widgets: runs the disabled real-input test and drives
# its window with xdotool, as a user's mouse and keyboard would. The X server
# hands the events over in order, so each lands after the one before it.
# Usage: xdotool_input.sh <build folder> <test program>
set -u
build=$1
program=$2
source "$(dirname "$0")/../../common/x_input.sh"
use_test_display "$build"

"$build/wine-run.sh" "$program" --gtest_filter=NativeInput.DISABLED_RealInputThroughX \
  --gtest_also_run_disabled_tests &
test_pid=$!

wait_for_window 'Widget input test' "$test_pid"
# The field: 16 px padding, 250 x 32; the Done button two rows of 32 + 16 below.
xdotool mousemove --window "$window" 141 32 click 1
xdotool type --delay 100 'été'
xdotool key shift+Insert
xdotool mousemove --window "$window" 56 128 click 1
wait "$test_pid"
