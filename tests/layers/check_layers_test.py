"""The layer check fails on an include against the layers and passes the ones along them."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1)

# (file, its includes, whether the check must fail)
CASES = [
    ("toolkit/a.hpp", ['"src/view/v.hpp"'], True),
    ("ui/u.hpp", ['"installer/i.hpp"'], True),
    ("src/io/x.cpp", ['"package/p.hpp"'], True),
    ("src/arguments.hpp", ['"package/p.hpp"'], True),
    ("src/package/manifest/m.cpp", ['"package/source/s.hpp"'], True),
    ("src/installer/i.cpp", ['"roles/r.hpp"'], True),
    ("src/view/v.cpp", ['"ui/u.hpp"', '"installer/i.hpp"', '"io/x.hpp"', '"arguments.hpp"'], False),
    ("src/package/source/s.cpp", ['"package/manifest/m.hpp"', '"channel.hpp"', "<windows.h>", '"norvane/config.hpp"'], False),
    ("src/roles/r.cpp", ['"view/v.hpp"', '"installer/i.hpp"'], False),
    ("src/other/o.cpp", [], True),
]

TARGETS = ["src/view/v.hpp", "src/installer/i.hpp", "src/package/p.hpp", "src/package/source/s.hpp",
           "src/package/manifest/m.hpp", "src/roles/r.hpp", "src/io/x.hpp", "src/arguments.hpp", "src/channel.hpp",
           "ui/u.hpp"]


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for path, includes, fails in CASES:
            with self.subTest(path=path, includes=includes), tempfile.TemporaryDirectory() as repo:
                root = pathlib.Path(repo)
                for target in TARGETS:
                    (root / target).parent.mkdir(parents=True, exist_ok=True)
                    (root / target).write_text("#pragma once\n")
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text("".join(f"#include {name}\n" for name in includes))
                run = subprocess.run([sys.executable, CHECKER, repo], capture_output=True, text=True)
                self.assertEqual(run.returncode != 0, fails, run.stdout + run.stderr)
                if fails:
                    self.assertIn(path, run.stdout)


if __name__ == "__main__":
    unittest.main()
