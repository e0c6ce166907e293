#!/bin/bash
# Opens the probe's window on the test display and checks its size with the
# system's own tools, then lets it close and checks the posting results.
set -u
run="$1"; probe="$2"; work="$3"
title="tk-probe-$$"
done_file="$work/probe-done-$$"
out="$work/probe-out-$$"
rm -f "$done_file" "$out"
# The display the runner started for this build.
DISPLAY=$("$run" --display) || exit 1
export DISPLAY
"$run" "$probe" "$title" "$done_file" >"$out" 2>&1 &
pid=$!
id=""
for _ in $(seq 600); do
  id=$(xdotool search --name "^$title\$" 2>/dev/null | head -1)
  [ -n "$id" ] && break
  kill -0 "$pid" 2>/dev/null || break  # the probe ended early
  sleep 0.1
done
status=0
if [ -z "$id" ]; then
  echo "window '$title' did not appear"; status=1
else
  # Wine maps the client area to the X window.
  size=""
  for _ in $(seq 50); do
    size=$(xwininfo -id "$id" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
    [ "$size" = "777x480" ] && break
    sleep 0.1
  done
  echo "xwininfo: $size"
  [ "$size" = "777x480" ] || status=1
fi
touch "$done_file"
wait "$pid"; rc=$?
cat "$out"
rm -f "$done_file" "$out"
[ "$rc" -eq 0 ] || { echo "probe exit $rc"; status=1; }
exit $status
