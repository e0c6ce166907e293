"""The import check passes old listed imports of KnownDLLs in PE32 and PE32+
files and refuses new, unlisted and ordinal ones and static imports of any
other library; the import libraries of delay-loaded libraries offer only the
listed functions that Windows 7 SP1 has."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1)
FIXTURES = pathlib.Path(__file__).parent / "fixtures"

CRYPT32 = ["CertFreeCertificateChain", "CertFreeCertificateContext", "CertGetCertificateChain", "CertGetNameStringW",
           "CertVerifyCertificateChainPolicy"]


def table(libraries="known-dll crypt32.dll\nknown-dll ws2_32.dll\n", **releases):
    """Every crypt32 function of the fixtures as XP, but those named otherwise (None: left out)."""
    lines = []
    for function in CRYPT32:
        release = releases.get(function, "XP")
        if release:
            lines.append(f"crypt32.dll {function} {release}  # a comment\n")
    return "# the fixtures' table\n\n" + libraries + "".join(lines)


# (case, table text, fixture, whether the check must fail, words its report must hold)
CASES = [
    ("listed and old", table(CertGetNameStringW="7-SP1"), "named", False, []),
    ("newer than 7 SP1", table(CertGetNameStringW="8"), "named", True, ["CertGetNameStringW", "needs Windows 8"]),
    ("unlisted", table(CertGetCertificateChain=None), "named", True, ["CertGetCertificateChain", "not in the table"]),
    ("by ordinal", table(), "ordinal", True, ["ws2_32.dll", "by ordinal"]),
    ("unknown release", table(CertGetNameStringW="Me"), "named", True, ["expected"]),
    ("not a KnownDLL", table("known-dll ws2_32.dll\n"), "named", True, ["crypt32.dll", "not a KnownDLL"]),
    ("delay-loaded, not static", table("delay-load crypt32.dll\n"), "named", True, ["crypt32.dll", "not a KnownDLL"]),
    ("both kinds", table("known-dll crypt32.dll\ndelay-load crypt32.dll\n"), "named", True, ["both"]),
]


class CheckImports(unittest.TestCase):
    def test_cases(self):
        for case, text, fixture, fails, words in CASES:
            for target in ("i686", "x86_64"):
                with self.subTest(case=case, target=target), tempfile.TemporaryDirectory() as d:
                    path = pathlib.Path(d) / "imports.txt"
                    path.write_text(text)
                    dump = FIXTURES / f"{fixture}_{target}.txt"
                    run = subprocess.run([sys.executable, CHECKER, str(path), "--dump", str(dump)],
                                         capture_output=True, text=True)
                    self.assertEqual(run.returncode != 0, fails, run.stdout + run.stderr)
                    for word in words:
                        self.assertIn(word, run.stdout)

    def test_a_dump_without_imports_fails(self):
        with tempfile.TemporaryDirectory() as d:
            empty, path = pathlib.Path(d) / "dump.txt", pathlib.Path(d) / "imports.txt"
            empty.write_text("The Data Directory\n")
            path.write_text(table())
            run = subprocess.run([sys.executable, CHECKER, str(path), "--dump", str(empty)], capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0, run.stdout)


    def test_a_delay_loaded_import_library_offers_the_old_listed_functions(self):
        # Decorated as each toolchain's import library names them.
        expected = {"x86_64": ["CertGetCertificateChain", "CertGetNameStringW"],
                    "i686": ["CertGetCertificateChain@32", "CertGetNameStringW@24"]}
        for target, names in expected.items():
            library = pathlib.Path(f"/usr/{target}-w64-mingw32/lib/libcrypt32.a")
            with self.subTest(target=target), tempfile.TemporaryDirectory() as d:
                if not library.exists():
                    self.skipTest(f"no {target} toolchain")
                path, out = pathlib.Path(d) / "imports.txt", pathlib.Path(d) / "crypt32.def"
                path.write_text(table("delay-load crypt32.dll\n", CertFreeCertificateChain=None,
                                      CertFreeCertificateContext=None, CertVerifyCertificateChainPolicy="8"))
                env = dict(os.environ, NM=f"{target}-w64-mingw32-nm")
                run = subprocess.run([sys.executable, CHECKER, str(path), "--delay-def", "crypt32.dll", str(library),
                                      str(out)], capture_output=True, text=True, env=env)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                self.assertEqual(out.read_text().split(), ["LIBRARY", "crypt32.dll", "EXPORTS"] + names)

    def test_a_delay_load_table_function_the_library_lacks_fails(self):
        with tempfile.TemporaryDirectory() as d:
            path, out = pathlib.Path(d) / "imports.txt", pathlib.Path(d) / "crypt32.def"
            path.write_text(table("delay-load crypt32.dll\n") + "crypt32.dll CertNoSuchFunction XP\n")
            library = "/usr/x86_64-w64-mingw32/lib/libcrypt32.a"
            if not os.path.exists(library):
                self.skipTest("no x86_64 toolchain")
            run = subprocess.run([sys.executable, CHECKER, str(path), "--delay-def", "crypt32.dll", library, str(out)],
                                 capture_output=True, text=True, env=dict(os.environ, NM="x86_64-w64-mingw32-nm"))
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("CertNoSuchFunction", run.stdout)


if __name__ == "__main__":
    unittest.main()
