# Sourced by the real-input scripts: the display wine-run.sh gives a build
# folder, and the wait for a test program's window.

# use_test_display <build folder>: exports the build's DISPLAY.
use_test_display() {
  DISPLAY=$("$1/wine-run.sh" --display) || exit 1
  export DISPLAY
}

# wait_for_window <title> <test pid> [<file that must not be empty>]: sets
# `window` to the X window of that title and focuses it; when it does not
# appear within 30 s, waits for the test and exits with an error.
wait_for_window() {
  window=""
  local give_up=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$give_up" ]; do
    window=$(xdotool search --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$window" ] && { [ -z "${3:-}" ] || [ -s "$3" ]; } && break
    sleep 0.1
  done
  if [ -z "$window" ] || { [ -n "${3:-}" ] && ! [ -s "$3" ]; }; then
    echo "the test window did not appear" >&2
    wait "$2"
    exit 1
  fi
  sleep 0.5
  xdotool windowfocus "$window" 2>/dev/null || true
  # Wine misses the first remapped key of xdotool's first non-ASCII letter:
  # type one while nothing has the focus, where it changes nothing.
  xdotool type --delay 100 'é'
  sleep 0.3
}
