#!/usr/bin/env python3
"""Fails when an executable imports a function that Windows 7 SP1 lacks, or
imports statically from a library that is not a KnownDLL.

Reads the import tables with objdump (which reads PE32 and PE32+ alike) and
compares every imported function with the table of the oldest Windows that
has it. An import newer than Windows 7 SP1, one missing from the table, one
by ordinal (whose meaning the table cannot vouch for), or one from a library
the table does not list as a KnownDLL fails the check.
Usage: check-imports.py TABLE EXE... (--dump FILE reads objdump -p output)
       check-imports.py TABLE --delay-def DLL IMPORT_LIB DEF: writes the
       module-definition file of a delay-loaded library's import library,
       with the table's functions of that library that Windows 7 SP1 has,
       named as the toolchain's import library IMPORT_LIB names them.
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


class Table:
    def __init__(self):
        self.functions = {}  # (dll, function) -> release
        self.known = set()  # may be imported statically
        self.delayed = set()  # loaded from the system folder on first use


def read_table(path):
    table, errors = Table(), []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) == 2 and parts[0] in ("known-dll", "delay-load"):
                (table.known if parts[0] == "known-dll" else table.delayed).add(parts[1].lower())
                continue
            if len(parts) != 3 or parts[2] not in RELEASES:
                errors.append(f"{path}:{number}: expected 'known-dll <dll>', 'delay-load <dll>' or "
                              f"'<dll> <function> <release>' with a release of {RELEASES}")
                continue
            table.functions[(parts[0].lower(), parts[1])] = parts[2]
    for dll in sorted(table.known & table.delayed):
        errors.append(f"{path}: {dll} is listed both as a KnownDLL and as delay-loaded")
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
    for dll in sorted({dll for dll, _, _ in imports} - table.known):
        problems.append(f"{name}: {dll}: imported statically, but not a KnownDLL of Windows {OLDEST_SUPPORTED}: "
                        f"Windows would look for it beside the executable first (delay-load it)")
    for dll, function, hint in imports:
        if function is None:
            problems.append(f"{name}: {dll}: unreadable import line '{hint}'")
        elif function == "<none>":
            problems.append(f"{name}: {dll} ordinal {hint}: imported by ordinal")
        elif (dll, function) not in table.functions:
            problems.append(f"{name}: {dll} {function}: not in the table of imports")
        elif RELEASES.index(table.functions[(dll, function)]) > limit:
            problems.append(f"{name}: {dll} {function}: needs Windows {table.functions[(dll, function)]}, "
                            f"newer than {OLDEST_SUPPORTED}")
    return problems


# "__imp_Name" (PE32+), "__imp__Name@8" or "__imp__Name" (PE32) in nm's listing.
IMPORT_SYMBOL = re.compile(r"\sI __imp_(\S+)$")


def delay_def(table, dll, import_lib, out):
    """The .def of `dll`'s delay-load import library; problems as a list."""
    dll = dll.lower()
    if dll not in table.delayed:
        return [f"{dll}: not listed as delay-load"]
    nm = os.environ.get("NM", "nm")
    run = subprocess.run([nm, import_lib], capture_output=True, text=True)
    if run.returncode != 0:
        return [f"{import_lib}: {nm} failed: {run.stderr.strip()}"]
    symbols = [m.group(1) for line in run.stdout.splitlines() if (m := IMPORT_SYMBOL.search(line))]
    # A 32-bit import library decorates its names: a leading "_" and, for the
    # system's (stdcall) functions, "@" and the size of the arguments.
    pe32 = any("@" in symbol for symbol in symbols)
    exported = {}  # undecorated name -> the name the .def gives it
    for symbol in symbols:
        name = symbol[1:] if pe32 and symbol.startswith("_") else symbol
        exported[name.split("@", 1)[0]] = name
    limit = RELEASES.index(OLDEST_SUPPORTED)
    names, problems = [], []
    for (owner, function), release in sorted(table.functions.items()):
        if owner != dll or RELEASES.index(release) > limit:
            continue
        if function not in exported:
            problems.append(f"{dll} {function}: {import_lib} does not export it")
        else:
            names.append(exported[function])
    with open(out, "w", encoding="utf-8") as f:
        f.write(f"LIBRARY {dll}\nEXPORTS\n" + "".join(f"{name}\n" for name in names))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("exe", nargs="*")
    parser.add_argument("--dump", action="append", default=[], help="objdump -p output to read instead of an exe")
    parser.add_argument("--delay-def", nargs=3, metavar=("DLL", "IMPORT_LIB", "DEF"))
    args = parser.parse_args()
    table, problems = read_table(args.table)
    if args.delay_def:
        problems += delay_def(table, *args.delay_def)
        for p in problems:
            print(p)
        return 1 if problems else 0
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
