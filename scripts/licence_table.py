#!/usr/bin/env python3
"""Writes the about panel's table of open-source packages from the metadata of
the installed Debian packages, so that it stays true when a package changes.

usage: licence_table.py <parts file> <output .inc> <compiler>

Each line of the parts file is one row of the table: the files that the build
compiles in from one package (a path, or compiler:<name> for a file the
compiler finds, such as its runtime libraries), then options:
  name=<row name>      a part of the package under a name of its own
  files=<pattern>      the part's stanza in the package's copyright file
  licence=<expression> and evidence=<phrase>: for a package whose copyright
                       file is not machine-readable; the phrase must occur in
                       that file, so the expression cannot drift from it.
Any missing piece of metadata ends the build with a message that names it.
"""

import os
import re
import shlex
import subprocess
import sys

from cpp_source import literal, write_if_changed


class MetadataError(Exception):
    pass


def run(args):
    result = subprocess.run(args, capture_output=True, text=True)
    return result.returncode, result.stdout


def owning_packages(paths):
    """The binary package that installed each path (one dpkg call: it is
    slow); paths that no package owns are left out."""
    candidates = {}
    for path in paths:
        candidates[path] = list(dict.fromkeys([os.path.normpath(path), os.path.realpath(path)]))
    asked = sorted({c for cs in candidates.values() for c in cs})
    owners = {}
    if asked:
        _, out = run(["dpkg", "-S"] + asked)
        for line in out.splitlines():
            if line.startswith("diversion ") or ": " not in line:
                continue
            names, owned = line.split(": ", 1)
            owners.setdefault(owned.strip(), names.split(",")[0].strip().split(":")[0])
    found = {}
    for path, cs in candidates.items():
        owner = next((owners[c] for c in cs if c in owners), None)
        if owner is not None:
            found[path] = owner
    return found


def package_fields(packages):
    """Version, source package and homepage of each installed package."""
    fmt = "${binary:Package}\\t${Status}\\t${Version}\\t${source:Package}\\t${Homepage}\\n"
    _, out = run(["dpkg-query", "-W", "-f=" + fmt] + sorted(set(packages)))
    fields = {}
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) == 5 and parts[1].endswith(" installed"):
            fields[parts[0].split(":")[0]] = parts[2:]
    for package in packages:
        if package not in fields:
            raise MetadataError(f"package {package} is not installed")
        version, source, homepage = fields[package]
        if not version:
            raise MetadataError(f"package {package} states no version")
        fields[package] = (version, source or package, homepage.strip())
    return fields


def upstream_version(debian_version, package):
    """Debian's "1:2.1.2+ds-1" as "2.1.2+ds": three numbers, then what else
    the upstream version says as build metadata."""
    version = debian_version.split(":", 1)[-1]
    if "-" in version:
        version = version.rsplit("-", 1)[0]
    match = re.match(r"(\d+(?:\.\d+)*)(.*)$", version)
    if not match:
        raise MetadataError(f"package {package}: version {debian_version} does not start with a number")
    numbers = match.group(1).split(".")
    rest = [n for n in numbers[3:]]
    numbers = (numbers + ["0", "0"])[:3]
    tail = re.sub(r"[~+]", ".", match.group(2)).strip(".-")
    tail = re.sub(r"[^0-9A-Za-z.-]", "-", tail)
    metadata = ".".join(p for p in rest + ([tail] if tail else []) if p)
    return ".".join(numbers) + ("+" + metadata if metadata else "")


def read_stanzas(text):
    """The paragraphs of a machine-readable copyright file as dicts of their
    fields (continuation lines dropped: only first lines are used here)."""
    stanzas = []
    for block in re.split(r"\n\s*\n", text):
        fields = {}
        key = None
        for line in block.splitlines():
            if line[:1] in (" ", "\t"):
                if key == "Files":
                    fields[key] += " " + line.strip()
                continue
            if ":" not in line:
                continue
            key, value = line.split(":", 1)
            fields[key.strip()] = value.strip()
        if fields:
            stanzas.append(fields)
    return stanzas


def expression(dep5_licence):
    """A copyright file's "A or B, and C with D exception" as
    "(A OR B) AND C WITH D"."""
    def one(part):
        part = re.sub(r"\s+with\s+(\S+)\s+exception\b", r" WITH \1", part.strip())
        part = re.sub(r"\s+or\s+", " OR ", part)
        part = re.sub(r"\s+and\s+", " AND ", part)
        return part
    parts = [p for p in re.split(r",\s*(?=(?:and|or)\s)", dep5_licence) if p.strip()]
    if len(parts) == 1:
        return one(parts[0])
    out = []
    for i, p in enumerate(parts):
        op = ""
        if i:
            op, p = p.split(None, 1)
            op = " " + op.upper() + " "
        p = one(p)
        out.append(op + (f"({p})" if " " in p else p))
    return "".join(out)


def copyright_licence(package, files_pattern, given, evidence):
    path = f"/usr/share/doc/{package}/copyright"
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        raise MetadataError(f"package {package} has no copyright file ({path})")
    return licence_in(text, path, files_pattern, given, evidence)


def licence_in(text, path, files_pattern, given, evidence):
    """The licence expression and project address that a copyright file
    gives the files `files_pattern` (the whole package when None)."""
    stanzas = read_stanzas(text)
    machine_readable = bool(stanzas) and stanzas[0].get("Format", "").find("copyright-format") >= 0
    if not machine_readable:
        if not given or not evidence:
            raise MetadataError(f"{path} is not machine-readable: give the part a licence= and evidence=")
        if " ".join(evidence.split()) not in " ".join(text.split()):
            raise MetadataError(f"{path} does not say \"{evidence}\": check the licence {given}")
        return given, ""
    if given:
        raise MetadataError(f"{path} is machine-readable: take licence= off the part")
    header = stanzas[0]
    wanted = files_pattern or "*"
    found = [s for s in stanzas[1:] if wanted in s.get("Files", "").split() and s.get("License")]
    if found:
        licence = found[-1]["License"]
    elif wanted == "*" and header.get("License"):
        licence = header["License"]
    else:
        raise MetadataError(f"{path} has no licence for the files {wanted}")
    source = header.get("Source", "").split()
    return expression(licence), source[0] if source and re.match(r"https?://", source[0]) else ""


def compiler_file(compiler, name):
    code, out = run([compiler, "-print-file-name=" + name])
    path = out.strip()
    if code != 0 or not os.path.isabs(path) or not os.path.exists(path):
        raise MetadataError(f"the compiler {compiler} has no {name}")
    return os.path.normpath(path)


def row(tokens, compiler):
    files = [t for t in tokens if "=" not in t]
    options = dict(t.split("=", 1) for t in tokens if "=" in t)
    unknown = set(options) - {"name", "files", "licence", "evidence"}
    if unknown or not files:
        raise MetadataError(f"bad part line: {' '.join(tokens)}")
    paths = [compiler_file(compiler, f[9:]) if f.startswith("compiler:") else f for f in files]
    for p in paths:
        if not os.path.exists(p):
            raise MetadataError(f"{p} is not installed")
    owners = owning_packages(paths)
    for p in paths:
        if p not in owners:
            raise MetadataError(f"{p} belongs to no installed Debian package")
    fields = package_fields(list(owners.values()))
    found = {}
    for p in paths:
        version, source, homepage = fields[owners[p]]
        found.setdefault((source, version), (owners[p], homepage))
    if len(found) != 1:
        raise MetadataError(f"the files {' '.join(paths)} come from more than one package version: split the line")
    (source, version), (package, homepage) = next(iter(found.items()))
    licence, copyright_source = copyright_licence(package, options.get("files"), options.get("licence"),
                                                  options.get("evidence"))
    name = options.get("name", source)
    if name != name.lower():
        raise MetadataError(f"row name {name} is not in lower case")
    return name, upstream_version(version, package), homepage or copyright_source, licence


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    parts_file, output, compiler = sys.argv[1:]
    rows = []
    try:
        with open(parts_file, encoding="utf-8") as f:
            for line in f:
                tokens = shlex.split(line, comments=True)
                if tokens:
                    rows.append(row(tokens, compiler))
        rows.sort(key=lambda r: r[0].encode("utf-8"))
        for a, b in zip(rows, rows[1:]):
            if a[0] == b[0]:
                raise MetadataError(f"two rows are named {a[0]}: give one a name=")
    except MetadataError as e:
        sys.exit(f"licence table: {e}")
    text = "// Generated by scripts/licence_table.py from " + os.path.basename(parts_file) + "; do not edit.\n"
    text += "".join("{" + ", ".join(literal(f) for f in r) + "},\n" for r in rows)
    # An unrelated package update rebuilds nothing.
    write_if_changed(output, text)


if __name__ == "__main__":
    main()
