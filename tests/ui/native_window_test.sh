#!/bin/bash
# Opens the real main window on the test display, normally and scaled beyond
# the screen, and checks with the display's own tools that it is centred on
# the 1280 x 1024 screen (or at its top-left corner when it is larger).
set -u
run="$1"; probe="$2"; work="$3"
build=$(dirname "$run")
source "$(dirname "$0")/../common/x_input.sh"
use_test_display "$build"
screen_w=1280; screen_h=1024
status=0

check() {
  local mode="$1"
  local title="ui-probe-$mode-$$" done_file="$work/ui-probe-done-$$" out="$work/ui-probe-out-$$"
  rm -f "$done_file" "$out"
  "$run" "$probe" "$title" "$done_file" "$mode" >"$out" 2>&1 &
  local pid=$! id="" line=""
  probe_ready() {
    kill -0 "$pid" 2>/dev/null || return 0
    line=$(grep -m1 "^outer=" "$out" 2>/dev/null | tr -d "\r")
    [ -n "$line" ] && id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$id" ]
  }
  until_within 60 probe_ready
  if [ -z "$id" ]; then
    echo "$mode: window '$title' did not appear"; status=1
  else
    # outer=L,T,W,H client=X,Y install=X,Y cancel=X,Y
    IFS=', =' read -r _ left top width height _ cx cy _ ix iy _ kx ky <<<"$(echo "$line" | tr -s ' ')"
    local want_left=$(( (screen_w - width) / 2 )) want_top=$(( (screen_h - height) / 2 ))
    [ "$want_left" -gt 0 ] || want_left=0
    [ "$want_top" -gt 0 ] || want_top=0
    local xy
    xy=$(xwininfo -id "$id" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x "," y}')
    echo "$mode: outer ${width}x${height} at $left,$top (want $want_left,$want_top); client $cx,$cy; X window at $xy"
    [ "$left" -eq "$want_left" ] && [ "$top" -eq "$want_top" ] || { echo "$mode: not centred"; status=1; }
    [ "$xy" = "$cx,$cy" ] || { echo "$mode: the X window is not where Windows placed the client"; status=1; }
    if [ "$mode" = large ]; then
      [ "$width" -gt "$screen_w" ] && [ "$height" -gt "$screen_h" ] || { echo "large: not larger than the screen"; status=1; }
    else
      # Real clicks: Install while disabled (nothing), Cancel (enables it),
      # Install (fires), Cancel (hides the window). The X server keeps their
      # order; each enabling click is seen before the next one.
      xdotool windowfocus --sync "$id" 2>/dev/null || true
      click_and_wait() {
        xdotool mousemove --window "$id" "$1" "$2" click 1
        [ -z "$3" ] || until_within 30 grep -q "^clicks $3" "$out" || { echo "normal: no 'clicks $3'"; status=1; }
      }
      click_and_wait "$ix" "$iy" ""
      click_and_wait "$kx" "$ky" "install=0 cancel=1"
      click_and_wait "$ix" "$iy" "install=1 cancel=1"
      click_and_wait "$kx" "$ky" "install=1 cancel=2"
    fi
  fi
  touch "$done_file"
  wait "$pid"; local rc=$?
  cat "$out"
  rm -f "$done_file" "$out"
  [ "$rc" -eq 0 ] || { echo "$mode: probe exit $rc"; status=1; }
}

check normal
check large
exit $status
