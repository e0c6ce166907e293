#!/bin/bash
# Set-up, build of the x86_64 preset and every test under wine64.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-machine.sh
cmake --preset x86_64 >/dev/null
cmake --build build/x86_64 -j "$(nproc)"
status=0
ctest --test-dir build/x86_64 -j "$(nproc)" --output-on-failure --timeout 600 --repeat until-pass:2 || status=$?
bash scripts/stop-wine.sh build/x86_64
exit $status
