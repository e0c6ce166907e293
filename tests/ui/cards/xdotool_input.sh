#!/bin/bash
# Real X input for the cards: runs the disabled real-input test and drives
# the main window with xdotool, as a user's mouse and keyboard would. The
# test writes where to click into card_targets.txt, and into card_state.txt
# what it has seen once the page is laid out again; a click that changes
# the page waits for that before the next one.
# Usage: xdotool_input.sh <build folder> <test program>
set -u
build=$1
program=$2
source "$(dirname "$0")/../../common/x_input.sh"
use_test_display "$build"
rm -f card_targets.txt card_state.txt

"$build/wine-run.sh" "$program" --gtest_filter=RealInput.DISABLED_CardEditsThroughX \
  --gtest_also_run_disabled_tests &
test_pid=$!

wait_for_window 'Card input test' "$test_pid" card_targets.txt
at() { awk -v n="$1" '$1 == n { print $2, $3 }' card_targets.txt; }
click() {
  # shellcheck disable=SC2046
  xdotool mousemove --window "$window" $(at "$1") click 1
}
click title
wait_for_line card_state.txt '^toggled=1 ' "$test_pid"
click title
wait_for_line card_state.txt '^toggled=2 ' "$test_pid"
click account
xdotool type --delay 100 'Zoé'
xdotool key shift+Insert
wait_for_line card_state.txt '^toggled=2 changed=4$' "$test_pid"
click password
xdotool type --delay 100 'pw'
xdotool key ctrl+a ctrl+c
wait_for_line card_state.txt '^toggled=2 changed=6$' "$test_pid"
click extension
wait "$test_pid"
