"""The layer check fails on an include against the layers and passes the ones along them."""
import importlib.util
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1)
spec = importlib.util.spec_from_file_location("check_layers", CHECKER)
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)
# The files the platform allow-list names, each with its platform header.
LISTED = [entry for entry in check_layers.PLATFORM_ALLOWED if not entry.endswith("/")]

# (file, its includes, whether the check must fail)
CASES = [
    ("toolkit/a.hpp", ['"src/view/v.hpp"'], True),
    ("ui/u.hpp", ['"installer/i.hpp"'], True),
    ("src/io/x.cpp", ['"package/p.hpp"'], True),
    ("src/arguments.hpp", ['"package/p.hpp"'], True),
    ("src/package/manifest/m.cpp", ['"package/source/s.hpp"'], True),
    ("src/installer/i.cpp", ['"roles/r.hpp"'], True),
    ("src/view/v.cpp", ['"ui/u.hpp"', '"installer/i.hpp"', '"io/x.hpp"', '"arguments.hpp"'], False),
    ("src/package/source/s.cpp", ['"package/manifest/m.hpp"', '"channel.hpp"', "<vector>", '"norvane/config.hpp"'], False),
    ("src/roles/r.cpp", ['"view/v.hpp"', '"installer/i.hpp"'], False),
    ("src/other/o.cpp", [], True),
    # Platform headers only where the allow-list puts them.
    ("src/package/source/s.cpp", ["<windows.h>"], True),
    ("src/installer/i.cpp", ["<wintrust.h>"], True),
    ("src/view/v.cpp", ["<dwmapi.h>"], True),
    ("ui/u.cpp", ["<windows.h>"], True),
    ("toolkit/widgets/new_widget.cpp", ["<windows.h>"], True),
    ("src/io/x.cpp", ["<windows.h>", "<wbemidl.h>", "<stdint.h>"], False),
    ("toolkit/a.cpp", ["<stb_truetype.h>", "<immintrin.h>"], False),
]

TARGETS = ["src/view/v.hpp", "src/installer/i.hpp", "src/package/p.hpp", "src/package/source/s.hpp",
           "src/package/manifest/m.hpp", "src/roles/r.hpp", "src/io/x.hpp", "src/arguments.hpp", "src/channel.hpp",
           "ui/u.hpp"]


def make_repo(root, files):
    """The targets, the allow-listed files with a platform header each, then `files` (path -> includes)."""
    for target in TARGETS:
        (root / target).parent.mkdir(parents=True, exist_ok=True)
        (root / target).write_text("#pragma once\n")
    for listed in LISTED:
        (root / listed).parent.mkdir(parents=True, exist_ok=True)
        (root / listed).write_text("#include <windows.h>\n")
    for path, includes in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text("".join(f"#include {name}\n" for name in includes))


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for path, includes, fails in CASES:
            with self.subTest(path=path, includes=includes), tempfile.TemporaryDirectory() as repo:
                make_repo(pathlib.Path(repo), {path: includes})
                run = subprocess.run([sys.executable, CHECKER, repo], capture_output=True, text=True)
                self.assertEqual(run.returncode != 0, fails, run.stdout + run.stderr)
                if fails:
                    self.assertIn(path, run.stdout)

    def test_a_platform_header_does_not_pass_through_a_header_of_ours(self):
        for user, fails in [("src/installer/i.cpp", True), ("src/view/v.cpp", True), ("src/io/y.cpp", False)]:
            with self.subTest(user=user), tempfile.TemporaryDirectory() as repo:
                make_repo(pathlib.Path(repo), {"src/io/x.hpp": ["<windows.h>"], user: ['"io/x.hpp"']})
                run = subprocess.run([sys.executable, CHECKER, repo], capture_output=True, text=True)
                self.assertEqual(run.returncode != 0, fails, run.stdout + run.stderr)
                if fails:
                    self.assertIn(f"{user}:1: includes src/io/x.hpp, which brings in", run.stdout)

    def test_the_allow_list_only_shrinks(self):
        # A listed file that needs no platform header any more must leave the list.
        with tempfile.TemporaryDirectory() as repo:
            make_repo(pathlib.Path(repo), {LISTED[0]: ["<string>"]})
            run = subprocess.run([sys.executable, CHECKER, repo], capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn(f"{LISTED[0]}: on the platform allow-list", run.stdout)


if __name__ == "__main__":
    unittest.main()
