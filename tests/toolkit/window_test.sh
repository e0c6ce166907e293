#!/bin/bash
# Opens the probe's window on the test display and checks its size with the
# system's own tools, then lets it close and checks the posting results.
set -u
run="$1"; probe="$2"; work="$3"
title="tk-probe-$$"
done_file="$work/probe-done-$$"
out="$work/probe-out-$$"
rm -f "$done_file" "$out"
source "$(dirname "$0")/../common/x_input.sh"
use_test_display "$(dirname "$run")"
"$run" "$probe" "$title" "$done_file" >"$out" 2>&1 &
pid=$!
id=""
probe_window() {
  kill -0 "$pid" 2>/dev/null || return 0  # the probe ended early
  id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
  [ -n "$id" ]
}
until_within 60 probe_window
status=0
if [ -z "$id" ]; then
  echo "window '$title' did not appear"; status=1
else
  # Wine maps the client area to the X window.
  size=""
  sized() {
    size=$(xwininfo -id "$id" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
    [ "$size" = "777x480" ]
  }
  until_within 5 sized
  echo "xwininfo: $size"
  [ "$size" = "777x480" ] || status=1
fi
touch "$done_file"
wait "$pid"; rc=$?
cat "$out"
rm -f "$done_file" "$out"
[ "$rc" -eq 0 ] || { echo "probe exit $rc"; status=1; }
exit $status
