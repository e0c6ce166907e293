#!/bin/bash
# The interactive setup's start-up and UI-thread figures (not a test):
#   bash tests/view/bench/dialog_bench.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${1:-build/x86_64}
[ -f "$build/build.ninja" ] || cmake --preset x86_64 -B "$build" >/dev/null
cmake --build "$build" --target setup ui_stall_probe dialog_test_inputs -j4 >/dev/null
python3 tests/view/bench/dialog_bench.py --build "$(realpath "$build")" \
  --sources "$(realpath "$build")/tests/runs/dialog/sources" --runs "${2:-5}"
