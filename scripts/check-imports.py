#!/usr/bin/env python3
"""Fails when an executable imports a function that Windows 7 SP1 lacks.

Reads the import tables with objdump (which reads PE32 and PE32+ alike) and
compares every imported function with the table of the oldest Windows that
has it. An import newer than Windows 7 SP1, one missing from the table, or one
by ordinal (whose meaning the table cannot vouch for) fails the check.
Usage: check-imports.py TABLE EXE... (--dump FILE reads objdump -p output)
"""
import argparse
import os
import re
import subprocess
import sys

# Oldest first; every release up to the oldest the program supports may be imported.
RELEASES = ["2000", "XP", "XP-SP1", "XP-SP2", "Server-2003", "Vista", "7", "7-SP1",
            "8", "8.1", "10", "10-1507", "10-1607", "10-1703", "10-1809", "11"]
OLDEST_SUPPORTED = "7-SP1"

DLL = re.compile(r"^\s*DLL Name:\s*(\S+)")
# "\t<vma>\t <hint>  <name>"; an import by ordinal shows "<none>" as its name
# (and, in PE32+, its ordinal in hexadecimal).
MEMBER = re.compile(r"^\t([0-9a-fA-F]+)\t\s*([0-9a-fA-F]+)\s+(\S+)")


def read_table(path):
    table, errors = {}, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 3 or parts[2] not in RELEASES:
                errors.append(f"{path}:{number}: expected '<dll> <function> <release>' with a release of {RELEASES}")
                continue
            table[(parts[0].lower(), parts[1])] = parts[2]
    return table, errors


def read_imports(dump):
    imports, dll, in_imports = [], None, False
    for line in dump.splitlines():
        if line.startswith("The Import Tables"):
            in_imports = True
        elif in_imports and (line.startswith("The ") and not line.startswith("The Import")):
            in_imports = False
        if not in_imports:
            continue
        if m := DLL.match(line):
            dll = m.group(1).lower()
        elif not line.strip():
            dll = None
        elif dll and (m := MEMBER.match(line)):
            imports.append((dll, m.group(3), m.group(2)))
        elif dll and not line.lstrip().startswith("vma:"):
            # A line this reader does not know must not let an import pass unseen.
            imports.append((dll, None, line.strip()))
    return imports


def check(name, dump, table):
    problems = []
    limit = RELEASES.index(OLDEST_SUPPORTED)
    imports = read_imports(dump)
    if not imports:
        problems.append(f"{name}: no import table found")
    for dll, function, hint in imports:
        if function is None:
            problems.append(f"{name}: {dll}: unreadable import line '{hint}'")
        elif function == "<none>":
            problems.append(f"{name}: {dll} ordinal {hint}: imported by ordinal")
        elif (dll, function) not in table:
            problems.append(f"{name}: {dll} {function}: not in the table of imports")
        elif RELEASES.index(table[(dll, function)]) > limit:
            problems.append(f"{name}: {dll} {function}: needs Windows {table[(dll, function)]}, "
                            f"newer than {OLDEST_SUPPORTED}")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("exe", nargs="*")
    parser.add_argument("--dump", action="append", default=[], help="objdump -p output to read instead of an exe")
    args = parser.parse_args()
    table, problems = read_table(args.table)
    objdump = os.environ.get("OBJDUMP", "x86_64-w64-mingw32-objdump")
    for exe in args.exe:
        run = subprocess.run([objdump, "-p", exe], capture_output=True, text=True)
        if run.returncode != 0:
            problems.append(f"{exe}: {objdump} failed: {run.stderr.strip()}")
            continue
        problems += check(exe, run.stdout, table)
    for path in args.dump:
        with open(path, encoding="utf-8") as f:
            problems += check(path, f.read(), table)
    for p in problems:
        print(p)
    if not args.exe and not args.dump:
        print("nothing to check")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
