#!/bin/bash
# Set-up, build, and the main job: the silent installer against the example
# package source, then what it installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-machine.sh
status=0
bash scripts/demo.sh build/x86_64 || status=$?
bash scripts/stop-wine.sh build/x86_64
exit $status
