#!/usr/bin/env python3
"""Lays out the package sources of the dialog tests (folder-source layout:
<out>/<source>/<package>/windows.manifest/<channel>/<version>/...). The
component programs are the stand-in agent; sizes and SHA-1s are computed here.

  two      backup (all users, registers itself) and backup-ui (this user,
           the configuration application)
  deps     backup-ui and backup-tools, which needs the .NET 8 runtime
  newer    the packages of "two" one version later
  scopes   one package per scope rule: this user only, all users only (with
           a default that names the other scope), and both scopes with and
           without defaultCurrentUser
  odd      a colour that is no colour and texts only in French, beside a
           package whose manifest is not JSON
"""
import base64
import hashlib
import json
import pathlib
import shutil
import sys


def component(files, **flags):
    entry = {"files": files}
    entry.update(flags)
    return entry


def package(pid, title, short, color, version="1.0.0", system=True, user=True, default_user=False, **extra):
    manifest = {
        "id": pid,
        "title": {"": title, "fr": title + " (fr)"},
        "fullTitle": {"": "Norvane " + title + " (dialog test)"},
        "shortTitle": {"": short},
        "compactProductName": "NorvaneDialogTest" + pid.replace("-", ""),
        "color": color,
        "description": {"": "The " + title.lower() + " of the dialog tests."},
        "version": version,
        "publisher": "Norvane Dialog Test",
        "target": "Dialog Test " + title,
        "channel": "stable",
        "allowSystem": system,
        "allowCurrentUser": user,
        "defaultCurrentUser": default_user,
    }
    manifest.update(extra)
    return manifest


def write(out, manifest, agent):
    folder = out / manifest["id"] / "windows.manifest" / manifest["channel"] / manifest["version"]
    folder.mkdir(parents=True, exist_ok=True)
    data = agent.read_bytes()
    for comp in manifest.get("components", []):
        for entry in comp["files"]:
            body = data if entry["targetPath"].endswith(".exe") else ("text of " + entry["targetPath"]).encode()
            entry["size"] = len(body)
            entry["sha1"] = base64.b64encode(hashlib.sha1(body).digest()).decode("ascii")
            target = folder.joinpath(*entry["targetPath"].split("/"))
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(body)
    (folder / "manifest.json").write_text(json.dumps(manifest, indent=2, ensure_ascii=False), encoding="utf-8")


def main():
    agent = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    if out.exists():
        shutil.rmtree(out)
    agent_files = [{"targetPath": "bin/agent.exe"}, {"targetPath": "bin/agent.conf"}, {"targetPath": "README.txt"}]
    backup = package("backup", "Backup Agent", "Agent", "#1565c0", user=False,
                     components=[component(agent_files, autoRegister=True)])
    console = package("backup-ui", "Backup Console", "Console", "rgb(46, 160, 67)", default_user=True,
                      components=[component([{"targetPath": "console.exe"}, {"targetPath": "themes/light.css"}],
                                            configurationApplication=True)])
    tools = package("backup-tools", "Backup Tools", "Tools", "#6a1b9a", system=False, default_user=True,
                    dependencies=["dotnet8"], components=[component([{"targetPath": "tools.exe"}])])
    odd = package("backup", "Backup Agent", "Agent", "no-such-colour", user=False,
                  components=[component(agent_files)])
    odd["title"] = {"fr": "Agent de sauvegarde"}
    odd["description"] = {"fr": "Seulement en français."}
    newer = [dict(m, version="1.0.1") for m in (backup, console)]
    readme = [component([{"targetPath": "readme.txt"}])]
    scopes = [package("backup-alone", "Alone", "Alone", "#00838f", system=False, components=readme),
              package("backup-both", "Both", "Both", "#2e7d32", components=readme),
              package("backup-both-user", "Both User", "Both", "#ef6c00", default_user=True, components=readme),
              package("backup-system", "System", "System", "#4527a0", user=False, default_user=True,
                      components=readme)]
    for name, manifests in (("two", [backup, console]), ("newer", newer), ("deps", [console, tools]), ("odd", [odd]),
                            ("scopes", scopes)):
        for manifest in manifests:
            write(out / name, json.loads(json.dumps(manifest)), agent)
    broken = out / "odd" / "backup-ui" / "windows.manifest" / "stable" / "1.0.0"
    broken.mkdir(parents=True)
    (broken / "manifest.json").write_text('{"id": "backup-ui", "title": ', encoding="utf-8")
    # Sources with nothing to offer: none listed, or every listed package
    # left out (a manifest that cannot be read, one the name checks refuse).
    (out / "none").mkdir(parents=True)
    write(out / "refused", json.loads(json.dumps(dict(backup, target=""))), agent)
    shutil.copytree(out / "odd" / "backup-ui", out / "refused" / "backup-ui")
    return 0


if __name__ == "__main__":
    sys.exit(main())
