#!/usr/bin/env python3
"""Fails when an object of a layer library calls what its layer may not call.

The libraries' symbol tables (nm) must follow the layers as the includes do:
- a Windows function (a non-C-runtime entry of cmake/windows_imports.txt) is
  called only from an object whose source is on check-layers.py's platform
  allow-list;
- a symbol that another of our libraries defines is used only when that
  library lies below the user's (LINKS lines of the manifest, transitively).
Usage: check-link-layers.py NM IMPORTS MANIFEST
The manifest (written by src/CMakeLists.txt) holds lines
"library <name> <archive> <linked name>..." and "source <name> <path>".
"""
import collections
import importlib.util
import pathlib
import re
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
spec = importlib.util.spec_from_file_location("check_layers", HERE / "check-layers.py")
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

# "__imp_CreateFileW", "__imp__CreateFileW@28", "_CreateFileW@28", "CreateFileW".
DECORATION = re.compile(r"^(?:__imp_)?_?([A-Za-z][A-Za-z0-9_]*?)(?:@\d+)?$")


def windows_functions(imports):
    names = set()
    for line in pathlib.Path(imports).read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[0].endswith(".dll") and fields[0] != "msvcrt.dll":
            names.add(fields[1])
    return names


def read_manifest(path):
    libraries, sources = {}, collections.defaultdict(list)
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "library":
            libraries[fields[1]] = (fields[2], [name for name in fields[3:] if name])
        elif fields[0] == "source":
            sources[fields[1]].append(fields[2])
    return libraries, sources


def symbols(nm, archive):
    """member -> (defined, undefined) external symbols."""
    run = subprocess.run([nm, "-A", "-g", archive], capture_output=True, text=True, check=True)
    table = collections.defaultdict(lambda: (set(), set()))
    for line in run.stdout.splitlines():
        # <archive>:<member>:<value> <type> <name>, the value blank when undefined.
        head, _, rest = line.rpartition(":")
        member = head.rsplit(":", 1)[-1] if ":" in head else head
        fields = rest.split()
        if len(fields) < 2:
            continue
        kind, name = fields[-2], fields[-1]
        table[member][1 if kind == "U" else 0].add(name)
    return table


def below(libraries, name):
    seen, todo = set(), [name]
    while todo:
        for linked in libraries.get(todo.pop(), ("", []))[1]:
            if linked not in seen:
                seen.add(linked)
                todo.append(linked)
    return seen


def object_sources(member, paths):
    """The sources an archive member may come from (CMake names it <file>.obj)."""
    stem = member[:-4] if member.endswith(".obj") else member
    return [path for path in paths if pathlib.PurePosixPath(path).name == stem]


def violations(libraries, sources, tables, functions, repo):
    found = []
    defined_by = collections.defaultdict(set)
    for name, table in tables.items():
        for defined, _ in table.values():
            for symbol in defined:
                defined_by[symbol].add(name)
    for name, table in sorted(tables.items()):
        allowed = below(libraries, name)
        own = set().union(*(defined for defined, _ in table.values())) if table else set()
        for member, (_, undefined) in sorted(table.items()):
            origins = [pathlib.Path(path).resolve() for path in object_sources(member, sources[name])]
            relative = [path.relative_to(repo).as_posix() for path in origins if path.is_relative_to(repo)]
            platform_ok = bool(relative) and all(check_layers.platform_allowed(path) for path in relative)
            where = relative[0] if len(relative) == 1 else f"{name}:{member}"
            for symbol in sorted(undefined):
                match = DECORATION.match(symbol)
                if match and match.group(1) in functions and not platform_ok:
                    found.append(f"{where}: calls the Windows function {match.group(1)} outside the platform allow-list")
                    continue
                if symbol in own:
                    continue
                owners = defined_by.get(symbol, set()) - {name}
                if owners and not owners & allowed:
                    found.append(f"{where}: uses {symbol} of {', '.join(sorted(owners))}, which {name} does not link")
    return found


def main():
    nm, imports, manifest = sys.argv[1:4]
    repo = HERE.parent
    libraries, sources = read_manifest(manifest)
    tables = {name: symbols(nm, archive) for name, (archive, _) in libraries.items()}
    found = violations(libraries, sources, tables, windows_functions(imports), repo)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} call(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
