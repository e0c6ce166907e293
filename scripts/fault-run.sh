#!/bin/bash
# The fault run: the fault tests (kills, locked files, broken connections)
# plus the two that need volumes of their own, a small one that fills up and
# a read-only one, mounted here as Wine drives. Needs root for the mounts;
# without it those two cases are skipped. Ends with the table of faults.
#
#   bash scripts/fault-run.sh [build folder, default build/x86_64]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/x86_64}"
[ -f "$build/build.ninja" ] || cmake --preset x86_64
cmake --build "$build" -j4 --target fault_tests setup example_agent

run="$build/wine-run.sh"
# The wrapper makes the prefix on first use.
"$run" cmd /c exit </dev/null >/dev/null 2>&1 || true
prefix="$(cd "$build/wineprefix" && pwd)"
work="$(mktemp -d /tmp/norvane-fault.XXXXXX)"
mounts=()
links=()
cleanup() {
  for link in "${links[@]}"; do rm -f "$link"; done
  # Lazily: the wineserver may still hold a folder of the volume open.
  for mount in "${mounts[@]}"; do umount -l "$mount" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free drive letter of the prefix, as its dosdevices link.
free_drive() {
  for letter in q r s t u v w x y; do
    if ! [ -e "$prefix/dosdevices/$letter:" ] && ! [ -L "$prefix/dosdevices/$letter:" ]; then
      echo "$letter"
      return
    fi
  done
  return 1
}

# mount_drive SIZE MODE: a tmpfs mapped as a drive, its letter in $drive.
# (Not called in a subshell: the clean-up lists must see what it adds.)
mount_drive() {
  local size="$1" mode="$2" dir
  drive=""
  dir="$work/volume-$mode"
  mkdir -p "$dir"
  mount -t tmpfs -o "size=$size" norvane-fault "$dir" || return 1
  mounts+=("$dir")
  mkdir -p "$dir/Program Files"
  [ "$mode" = ro ] && mount -o remount,ro "$dir"
  drive="$(free_drive)" || return 1
  ln -s "$dir" "$prefix/dosdevices/$drive:"
  links+=("$prefix/dosdevices/$drive:")
}

if [ "$(id -u)" = 0 ]; then
  mount_drive 16m rw && export NORVANE_FAULT_FULL_ROOT="${drive^^}:\\Program Files"
  mount_drive 1m ro && export NORVANE_FAULT_DENIED_ROOT="${drive^^}:\\Program Files"
else
  echo "not root: the full-disk and denied-folder cases are skipped" >&2
fi

status=0
(cd "$build/tests/runs/faults" && "../../../wine-run.sh" ./fault_tests.exe) >"$work/out.txt" 2>&1 || status=$?
grep -v '^FAULT|' "$work/out.txt" | grep -E '^\[ *(FAILED|PASSED|SKIPPED) *\]|Failure|Expected' || true

echo
echo "| fault | runs | complete or a clear error | lost |"
echo "|---|---|---|---|"
grep '^FAULT|' "$work/out.txt" | tr -d '\r' | awk -F'|' '{ printf "| %s | %s | %s | %s |\n", $2, $3, $4, $5 }'
grep '^FAULT|' "$work/out.txt" | awk -F'|' '{ runs += $3; sound += $4 } END { printf "| all | %d | %d | |\n", runs, sound }'
exit "$status"
