#!/bin/bash
# Ends the wine server and the Xvfb display that a build folder's test runner started.
build=$(cd "${1:-build/x86_64}" && pwd)
[ -f "$build/wine-run.sh" ] || exit 0
WINEPREFIX="$build/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
display=$(( 50 + $(printf '%s' "$build" | cksum | cut -d' ' -f1) % 400 ))
pkill -f "Xvfb :$display " 2>/dev/null || true
exit 0
