#!/bin/bash
# Installs the example package source (examples/) silently with setup.exe under
# wine64 and shows what Windows now holds: folders, files, Uninstall entries,
# start-menu shortcuts.
#   bash scripts/demo.sh [build folder]   (default build/x86_64)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/x86_64}
if ! [ -f "$build/build.ninja" ]; then
  if [ "$build" = build/x86_64 ]; then cmake --preset x86_64 >/dev/null; else cmake --preset x86_64 -B "$build" >/dev/null; fi
fi
cmake --build "$build" --target setup example_source -j "$(nproc)" >/dev/null
run() { "$build/wine-run.sh" "$@"; }
source_folder="$(pwd)/$build/examples/source"
prefix="$build/wineprefix/drive_c"

# A run before this one left its packages installed; remove them first so the
# example always starts from a clean machine (the silent installer would
# otherwise only upgrade what is installed).
for ref in "Program Files/Norvane Example|backup/1.0.0|" \
           "$(ls -d "$prefix"/users/*/AppData/Local 2>/dev/null | head -1 | sed "s|^$prefix/||")/Norvane Example|backup-ui/1.0.0|--current-user"; do
  IFS='|' read -r folder package scope <<<"$ref"
  if [ -f "$prefix/$folder/setup.exe" ]; then
    run "$prefix/$folder/setup.exe" --uninstall="$package" $scope --silent >/dev/null 2>&1 || true
  fi
done

echo "== setup.exe --silent --source $source_folder"
status=0
run "$build/setup.exe" --silent --source "$source_folder" || status=$?
echo "exit code: $status"

show_tree() {
  local label=$1 dir=$2
  echo
  echo "== $label: $dir"
  if [ -d "$dir" ]; then
    (cd "$dir" && find . -type f -printf '%10s  %P\n' | sort -k2)
  else
    echo "(nothing)"
  fi
}
show_tree "all users (Program Files)" "$prefix/Program Files/Norvane Example"
show_tree "current user (local application data)" "$(ls -d "$prefix"/users/*/AppData/Local 2>/dev/null | head -1)/Norvane Example"

for entry in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\NorvaneExampleAgent' \
             'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\NorvaneExampleConsole'; do
  echo
  echo "== Uninstall entry $entry"
  run reg query "$entry" /reg:64 2>/dev/null | tr -d '\r' | sed '/^$/d' || echo "(none)"
done
echo
echo "== Run values (current user)"
run reg query 'HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Run' /reg:64 2>/dev/null | tr -d '\r' | sed '/^$/d' || true
echo
echo "== start-menu shortcuts"
find "$prefix" -path '*Start Menu*' -name '*.lnk' -path '*Norvane Example*' -printf '%P\n' 2>/dev/null | sort
echo
echo "Remove again with the UninstallString shown above, e.g.:"
echo "  $build/wine-run.sh \"$prefix/Program Files/Norvane Example/setup.exe\" --uninstall=backup/1.0.0 --silent"
exit $status
