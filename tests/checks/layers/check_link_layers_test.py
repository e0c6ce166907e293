"""The link check refuses a Windows call outside the platform allow-list and a call upward."""
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECKER = pathlib.Path(sys.argv.pop(1))
REPO = CHECKER.resolve().parent.parent

IMPORTS = "kernel32.dll CreateFileW XP\nmsvcrt.dll _wfopen XP\n"

# nm -A -g of each fake archive: (member, kind, symbol).
SYMBOLS = {
    "util": [("strings.cpp.obj", "T", "_ZN7norvane4trimEv")],
    "io": [("handle.cpp.obj", "T", "_ZN7norvane4openEv"), ("handle.cpp.obj", "U", "__imp_CreateFileW"),
           ("handle.cpp.obj", "U", "_ZN7norvane4trimEv"), ("handle.cpp.obj", "U", "__imp__wfopen")],
    "installer": [("step.cpp.obj", "T", "_ZN7norvane4stepEv"), ("step.cpp.obj", "U", "_ZN7norvane4openEv")],
}
SOURCES = {"util": "src/util/strings.cpp", "io": "src/io/handle.cpp", "installer": "src/installer/step.cpp"}
LINKS = {"util": [], "io": ["util"], "installer": ["io"]}

# (what is added to SYMBOLS, whether the check must fail, a text of its report)
CASES = [
    ([], False, ""),
    ([("installer", "step.cpp.obj", "U", "__imp_CreateFileW")], True,
     "src/installer/step.cpp: calls the Windows function CreateFileW"),
    # The i686 spelling of the same call.
    ([("installer", "step.cpp.obj", "U", "__imp__CreateFileW@28")], True, "CreateFileW"),
    ([("installer", "step.cpp.obj", "U", "_CreateFileW@28")], True, "CreateFileW"),
    # The C runtime is no platform call.
    ([("installer", "step.cpp.obj", "U", "__imp__wfopen")], False, ""),
    ([("util", "strings.cpp.obj", "U", "_ZN7norvane4stepEv")], True,
     "src/util/strings.cpp: uses _ZN7norvane4stepEv of installer"),
    ([("io", "handle.cpp.obj", "U", "_ZN7norvane4stepEv")], True, "which io does not link"),
]


def run(extra):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        symbols = {name: list(rows) for name, rows in SYMBOLS.items()}
        for library, member, kind, symbol in extra:
            symbols[library].append((member, kind, symbol))
        lines = []
        for name, rows in symbols.items():
            archive = root / f"{name}.a"
            archive.write_text("".join(
                f"{archive}:{member}:{'' if kind == 'U' else '0000000000000000'} {kind} {symbol}\n"
                for member, kind, symbol in rows))
            lines.append(f"library {name} {archive} {' '.join(LINKS[name])}")
            lines.append(f"source {name} {REPO / SOURCES[name]}")
        (root / "manifest.txt").write_text("\n".join(lines) + "\n")
        (root / "imports.txt").write_text(IMPORTS)
        nm = root / "nm"
        # Prints the archive's table, which stands for nm's output here.
        nm.write_text(textwrap.dedent(f"""\
            #!{sys.executable}
            import sys
            sys.stdout.write(open(sys.argv[-1]).read())
            """))
        nm.chmod(0o755)
        return subprocess.run([sys.executable, str(CHECKER), str(nm), str(root / "imports.txt"),
                               str(root / "manifest.txt")], capture_output=True, text=True)


class CheckLinkLayers(unittest.TestCase):
    def test_cases(self):
        for extra, fails, report in CASES:
            with self.subTest(extra=extra):
                result = run(extra)
                self.assertEqual(result.returncode != 0, fails, result.stdout + result.stderr)
                self.assertIn(report, result.stdout)


if __name__ == "__main__":
    unittest.main()
