# Sourced by the window scripts: the display wine-run.sh gives a build folder,
# and waits with a deadline for a test program's window and for what it writes.

# use_test_display <build folder>: exports the build's DISPLAY, on which the
# letters beyond ASCII that the scripts type have a key of their own.
use_test_display() {
  DISPLAY=$("$1/wine-run.sh" --display) || exit 1
  export DISPLAY
  # Otherwise xdotool binds a spare key for each such letter and takes it
  # back at once: a Wine process that reads the map after that misses the
  # letter. The lowest spare key, as Wine ignores the highest ones.
  local letter spare
  for letter in eacute; do
    xmodmap -pke | grep -qw "$letter" && continue
    spare=$(xmodmap -pke | awk 'NF == 3 { print $2; exit }')
    [ -n "$spare" ] && xmodmap -e "keycode $spare = $letter $letter"
  done
}

# until_within <seconds> <command...>: runs the command until it succeeds;
# fails once the seconds have passed.
until_within() {
  local give_up=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$give_up" ] || return 1
    sleep 0.05
  done
}

# give_up <message> <test pid>: the script's end when a wait failed.
give_up() {
  echo "$1" >&2
  wait "$2"
  exit 1
}

# wait_for_window <title> <test pid> [<file that must not be empty>]: sets
# `window` to the viewable X window of that title and gives it the focus;
# when it does not appear within 60 s, or the test ends first, waits for the
# test and exits with an error.
wait_for_window() {
  window=""
  found_window() {
    kill -0 "$2" 2>/dev/null || { window=""; return 0; }
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$window" ] && { [ -z "${3:-}" ] || [ -s "$3" ]; }
  }
  until_within 60 found_window "$@" && [ -n "$window" ] || give_up "the test window did not appear" "$2"
  xdotool windowfocus --sync "$window" 2>/dev/null || give_up "the test window did not take the focus" "$2"
  # A Wine process misses its first key of a letter beyond ASCII: type one
  # while nothing in the window has the focus, where it changes nothing. The
  # events that follow come after it.
  xdotool type --delay 100 'é'
}

# wait_for_line <file> <pattern> <test pid>: waits until a line of the file
# matches the extended regular expression.
wait_for_line() {
  until_within 30 grep -Eq "$2" "$1" 2>/dev/null || give_up "no line '$2' in $1 within 30 s" "$3"
}
