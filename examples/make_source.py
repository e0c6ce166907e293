#!/usr/bin/env python3
"""Lays out the example package source in the folder-source layout:
<out>/<package>/windows.manifest/<channel>/<version>/<files and manifest.json>.

Each packages/<name>/package.json is a manifest whose files name their
content with "from": a file below packages/<name>/files, or "@agent" for the
stand-in program built with the project. Sizes and SHA-1 digests are computed
here, so the manifests always match the files.
"""
import base64
import hashlib
import json
import pathlib
import shutil
import sys


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: make_source.py <agent.exe> <output folder>", file=sys.stderr)
        return 2
    agent = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    here = pathlib.Path(__file__).resolve().parent
    if out.exists():
        shutil.rmtree(out)
    for package_json in sorted((here / "packages").glob("*/package.json")):
        manifest = json.loads(package_json.read_text(encoding="utf-8"))
        version_dir = out / manifest["id"] / "windows.manifest" / manifest.get("channel", "stable") / manifest["version"]
        for component in manifest.get("components", []):
            for entry in component.get("files", []):
                origin = entry.pop("from")
                source = agent if origin == "@agent" else package_json.parent / "files" / origin
                data = source.read_bytes()
                entry["size"] = len(data)
                entry["sha1"] = base64.b64encode(hashlib.sha1(data).digest()).decode("ascii")
                target = version_dir.joinpath(*entry["targetPath"].split("/"))
                target.parent.mkdir(parents=True, exist_ok=True)
                target.write_bytes(data)
        version_dir.mkdir(parents=True, exist_ok=True)
        (version_dir / "manifest.json").write_text(json.dumps(manifest, indent=2, ensure_ascii=False) + "\n",
                                                   encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
