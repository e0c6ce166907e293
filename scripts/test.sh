#!/bin/bash
# Set-up, build of the x86_64 preset and every test under wine64.
# Arguments go to the configure step (CI passes -DNORVANE_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-machine.sh
cmake --preset x86_64 "$@" >/dev/null
cmake --build build/x86_64 -j "$(nproc)"
status=0
ctest --test-dir build/x86_64 -j "$(nproc)" --output-on-failure --timeout 600 || status=$?
bash scripts/stop-wine.sh build/x86_64
exit $status
