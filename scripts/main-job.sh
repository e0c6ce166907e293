#!/bin/bash
# Builds setup.exe and shows what it does with a sample command line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-machine.sh
cmake --preset x86_64 >/dev/null
cmake --build build/x86_64 -j "$(nproc)" --target setup
echo "The silent installer is not wired yet: setup.exe --silent ends with its error."
status=0
build/x86_64/wine-run.sh build/x86_64/setup.exe --silent --source "$(pwd)/examples/source" || status=$?
echo "exit code: $status"
bash scripts/stop-wine.sh build/x86_64
