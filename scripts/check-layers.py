#!/usr/bin/env python3
"""Fails when an #include of the product's code points against its layers.

main -> view -> ui -> toolkit; main -> installer -> package -> the manifest
model -> arguments -> io -> util and localization; view -> installer. Each layer may include its own files and those
of the layers it points to, directly or further down; tests are not layers.
Usage: check-layers.py [REPO]
"""
import pathlib
import re
import sys

# Layer of a file, by the first prefix (relative to the repository) it starts with.
LAYER_OF = [
    ("src/main.cpp", "main"),
    ("src/roles/", "main"),
    ("src/view/", "view"),
    ("ui/", "ui"),
    ("toolkit/", "toolkit"),
    ("src/installer/", "installer"),
    ("src/package/manifest/", "manifest"),
    ("src/package/", "package"),
    # The command line and the value types it carries.
    ("src/arguments.", "arguments"),
    ("src/channel.hpp", "arguments"),
    ("src/package_ref.hpp", "arguments"),
    ("src/package_extension_id.hpp", "arguments"),
    ("src/io/", "io"),
    # The error type is shared by all; ending the process writes through io.
    ("src/error.cpp", "io"),
    ("src/error.hpp", "util"),
    ("src/util/", "util"),
    ("src/localization/", "util"),
]

# What each layer points to directly.
POINTS_TO = {
    "main": {"view", "installer"},
    "view": {"ui", "installer"},
    "ui": {"toolkit"},
    "toolkit": set(),
    "installer": {"package"},
    "package": {"manifest"},
    "manifest": {"arguments"},
    "arguments": {"io"},
    "io": {"util"},
    "util": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def reachable(layer):
    seen, todo = set(), [layer]
    while todo:
        for below in POINTS_TO[todo.pop()]:
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return seen | {layer}


def layer_of(path):
    for prefix, layer in LAYER_OF:
        if path == prefix or path.startswith(prefix):
            return layer
    return None


def resolve(repo, including, name):
    """The repository path an include names, or None for a generated or outside header."""
    for base in (including.parent, repo / "src", repo):
        candidate = base / name
        if candidate.is_file():
            return candidate.resolve().relative_to(repo).as_posix()
    return None


def violations(repo):
    allowed = {layer: reachable(layer) for layer in POINTS_TO}
    found = []
    for root in ("src", "ui", "toolkit"):
        for path in sorted((repo / root).rglob("*")):
            if path.suffix not in (".cpp", ".hpp", ".h", ".inc"):
                continue
            rel = path.relative_to(repo).as_posix()
            layer = layer_of(rel)
            if layer is None:
                found.append(f"{rel}: in no layer")
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(repo, path, match.group(1))
                if target is None:
                    continue
                target_layer = layer_of(target)
                if target_layer is None or target_layer not in allowed[layer]:
                    found.append(f"{rel}:{number}: {layer} includes {target} ({target_layer})")
    return found


def main():
    repo = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent).resolve()
    found = violations(repo)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the layers", file=sys.stderr)
        return 1
    print("layers hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
