#!/usr/bin/env python3
"""Fails when an #include of the product's code points against its layers.

main -> view -> ui -> toolkit; main -> installer -> package -> the manifest
model -> arguments -> io -> util and localization; view -> installer. Each layer may include its own files and those
of the layers it points to, directly or further down; tests are not layers.

Platform headers (<windows.h> and the rest of the Windows SDK) belong to the
files of PLATFORM_ALLOWED alone, also through a header of ours that includes
one. The list may only shrink: a listed file that no longer includes a platform
header fails the check too, until it is taken off.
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

# Where platform headers may be included: folders (ending in "/") or files.
PLATFORM_ALLOWED = [
    # The Windows calls of the engine, behind small wrappers.
    "src/io/",
    # The entry point: the process's start and end.
    "src/main.cpp",
    # Error texts of the system's codes (io's layer, beside error.hpp).
    "src/error.cpp",
    # The hashes and the cipher (BCrypt); compiled into io's library.
    "src/util/crypto.cpp",
    # The user's preferred UI languages; compiled into io's library.
    "src/localization/localization.cpp",
    # The toolkit's Win32 backend.
    "toolkit/accessibility_provider.cpp",
    "toolkit/accessibility_provider.hpp",
    "toolkit/accessibility_uia_api.hpp",
    "toolkit/accessibility_uia_core.cpp",
    "toolkit/event_loop.cpp",
    "toolkit/icon_resource.cpp",
    "toolkit/monitor.cpp",
    "toolkit/palette.cpp",
    "toolkit/stale_input.hpp",
    "toolkit/system_font.cpp",
    "toolkit/system_library.cpp",
    "toolkit/widgets/clipboard.cpp",
    "toolkit/window_dpi.cpp",
    "toolkit/window_dpi.hpp",
    "toolkit/window_dpi_lookup.cpp",
    "toolkit/window_native.cpp",
]

# Angle-bracket headers without a folder that are not the platform's.
PORTABLE = re.compile(r"^(stb_[a-z_]+|[a-z0-9]*intrin|cpuid|assert|ctype|errno|float|inttypes|limits|math|stdarg|"
                      r"stddef|stdint|stdio|stdlib|string|time|wchar)\.h$")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([^>]+)>")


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


def is_platform_header(name):
    return "/" not in name and name.lower().endswith(".h") and not PORTABLE.match(name.lower())


def platform_allowed(path):
    return any(path == entry or (entry.endswith("/") and path.startswith(entry)) for entry in PLATFORM_ALLOWED)


def sources(repo):
    for root in ("src", "ui", "toolkit"):
        for path in sorted((repo / root).rglob("*")):
            if path.suffix in (".cpp", ".hpp", ".h", ".inc"):
                yield path, path.relative_to(repo).as_posix()


def platform_violations(repo, includes, platform):
    """Platform headers outside the allow-list, directly or through our headers; stale entries."""
    # What each file brings in: its own platform headers and those of the headers it includes.
    brings = {rel: {name for _, name in found} for rel, found in platform.items()}
    changed = True
    while changed:
        changed = False
        for rel, targets in includes.items():
            for _, target in targets:
                extra = brings.get(target, set()) - brings.setdefault(rel, set())
                if extra:
                    brings[rel] |= extra
                    changed = True
    found = []
    for rel in sorted(includes):
        if platform_allowed(rel):
            continue
        for number, name in platform.get(rel, []):
            found.append(f"{rel}:{number}: includes the platform header <{name}> outside the platform allow-list")
        for number, target in includes[rel]:
            if brings.get(target):
                found.append(f"{rel}:{number}: includes {target}, which brings in the platform header "
                             f"<{sorted(brings[target])[0]}>")
    for entry in PLATFORM_ALLOWED:
        if not entry.endswith("/") and not brings.get(entry):
            found.append(f"{entry}: on the platform allow-list but includes no platform header: take it off")
    return found


def violations(repo):
    allowed = {layer: reachable(layer) for layer in POINTS_TO}
    found = []
    includes, platform = {}, {}
    for path, rel in sources(repo):
        layer = layer_of(rel)
        if layer is None:
            found.append(f"{rel}: in no layer")
            continue
        includes[rel] = []
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            system = SYSTEM_INCLUDE.match(line)
            if system and is_platform_header(system.group(1)):
                platform.setdefault(rel, []).append((number, system.group(1)))
                continue
            match = INCLUDE.match(line)
            if not match:
                continue
            target = resolve(repo, path, match.group(1))
            if target is None:
                continue
            includes[rel].append((number, target))
            target_layer = layer_of(target)
            if target_layer is None or target_layer not in allowed[layer]:
                found.append(f"{rel}:{number}: {layer} includes {target} ({target_layer})")
    return found + platform_violations(repo, includes, platform)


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
