#!/bin/bash
# Ends the wine server and the Xvfb display that a build folder's test runner
# started, and nothing else.
build=$(cd "${1:-build/x86_64}" && pwd)
[ -f "$build/wine-run.sh" ] || exit 0
{
  flock 9
  # Ends every program of the prefix, the desktop keeper among them.
  WINEPREFIX="$build/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -f "$build/.desktop-keeper" "$build/.desktop-ready"
  # The runner recorded "<pid> <display> <start time>"; the start time tells
  # our Xvfb from a later process that got the same id.
  if read -r pid display started 2>/dev/null <"$build/.xvfb"; then
    if [ -n "$started" ] && [ "$(cut -d' ' -f22 "/proc/$pid/stat" 2>/dev/null)" = "$started" ]; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 100); do
        [ "$(cut -d' ' -f22 "/proc/$pid/stat" 2>/dev/null)" = "$started" ] || break
        sleep 0.05
      done
    fi
    rm -f "$build/.xvfb"
  fi
} 9>"$build/.wine-run.lock"
exit 0
