"""The import check passes old listed imports of PE32 and PE32+ files and
refuses new, unlisted and ordinal ones."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1)
FIXTURES = pathlib.Path(__file__).parent / "fixtures"

CRYPT32 = ["CertFreeCertificateChain", "CertFreeCertificateContext", "CertGetCertificateChain", "CertGetNameStringW",
           "CertVerifyCertificateChainPolicy"]


def table(**releases):
    """Every crypt32 function of the fixtures as XP, but those named otherwise (None: left out)."""
    lines = []
    for function in CRYPT32:
        release = releases.get(function, "XP")
        if release:
            lines.append(f"crypt32.dll {function} {release}  # a comment\n")
    return "# the fixtures' table\n\n" + "".join(lines)


# (case, table text, fixture, whether the check must fail, words its report must hold)
CASES = [
    ("listed and old", table(CertGetNameStringW="7-SP1"), "named", False, []),
    ("newer than 7 SP1", table(CertGetNameStringW="8"), "named", True, ["CertGetNameStringW", "needs Windows 8"]),
    ("unlisted", table(CertGetCertificateChain=None), "named", True, ["CertGetCertificateChain", "not in the table"]),
    ("by ordinal", table(), "ordinal", True, ["ws2_32.dll", "by ordinal"]),
    ("unknown release", table(CertGetNameStringW="Me"), "named", True, ["expected"]),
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


if __name__ == "__main__":
    unittest.main()
