#!/usr/bin/env python3
"""Lists the Debian source packages whose files a GNU ld link map shows in the
program: every archive that gave it a member and every object file loaded,
except the build's own. A file that no package owns is listed as
"unowned:<path>", so the licence test names it.

usage: linked_packages.py <link map> <output> <build folder>
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts"))
from licence_table import MetadataError, owning_packages, package_fields  # noqa: E402


def linked_files(map_text):
    files = set()
    members = map_text.split("\n\n", 1)[1] if map_text.startswith("Archive member included") else ""
    members = re.split(r"\n(?:Discarded input sections|Memory Configuration)", members, 1)[0]
    for line in members.splitlines():
        match = re.match(r"(\S[^(]*\.a)\(", line)
        if match:
            files.add(match.group(1))
    for match in re.finditer(r"^LOAD (\S.*\.(?:o|obj))$", map_text, re.M):
        files.add(match.group(1))
    return files


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    map_file, output, build = sys.argv[1:]
    with open(map_file, encoding="utf-8", errors="replace") as f:
        files = linked_files(f.read())
    build = os.path.realpath(build)
    outside = sorted(p for p in files if os.path.isabs(p) and not os.path.realpath(p).startswith(build + os.sep))
    owners = owning_packages(outside)
    names = {"unowned:" + os.path.normpath(p) for p in outside if p not in owners}
    try:
        names |= {fields[1] for fields in package_fields(list(set(owners.values()))).values()}
    except MetadataError as e:
        sys.exit(f"{map_file}: {e}")
    if not names:
        sys.exit(f"{map_file} shows no library at all: not a link map?")
    with open(output, "w", encoding="utf-8") as f:
        f.write("".join(n + "\n" for n in sorted(names)))


if __name__ == "__main__":
    main()
