#!/bin/bash
# The engine benchmark (figures, not a test):
#   bash tests/installer/bench.sh [build folder] [total MiB] [large file MiB] [files]
# Installs a generated package with setup.exe from a folder source and from a
# local HTTP server under wine64 and prints throughput, hashing time and the
# worker's peak memory beside a plain copy of the same files.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/x86_64}
shift || true
[ -f "$build/build.ninja" ] || cmake --preset x86_64 -B "$build" >/dev/null
cmake --build "$build" --target engine_bench setup -j "$(nproc)" >/dev/null
"$build/wine-run.sh" "$build/tests/installer/engine_bench.exe" "$@"
