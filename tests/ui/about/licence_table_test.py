"""How the licence table generator reads versions and copyright files."""

import os
import sys
import unittest

sys.path.insert(0, os.environ.get("NORVANE_SCRIPTS", os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts")))
import licence_table  # noqa: E402

DEP5 = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: sample
Source: https://example.org/sample

Files: *
Copyright: 2020 someone
License: GPL-2+ or LGPL-2.1, and BSD-3-clause
 The licence text
 .
 continues here.

Files: lib/threads/*
       lib/more/*
Copyright: 2021 someone else
License: Expat

Files: lib/threads/clock.c
Copyright: none
License: public-domain

Files: debian/*
Copyright: 2022 the packager
License: GPL-2+
"""


class UpstreamVersion(unittest.TestCase):
    def test_forms(self):
        cases = [
            ("3.11.2-2", "3.11.2"),
            ("12.2.0-14+deb12u1+25.2+b1", "12.2.0"),
            ("2.1.2+ds-1", "2.1.2+ds"),
            ("1:4.5-3", "4.5.0"),
            ("10", "10.0.0"),
            ("0.0~git20220908.8b5f1f3+ds-1", "0.0.0+git20220908.8b5f1f3.ds"),
            ("4.0~beta7+ds-1", "4.0.0+beta7.ds"),
            ("1.2.3.4-1", "1.2.3+4"),
            ("2.0-rc1-1", "2.0.0+rc1"),
        ]
        for debian, expected in cases:
            with self.subTest(debian=debian):
                self.assertEqual(licence_table.upstream_version(debian, "p"), expected)

    def test_a_version_without_numbers_is_refused(self):
        with self.assertRaises(licence_table.MetadataError):
            licence_table.upstream_version("git20220908-1", "p")


class LicenceExpression(unittest.TestCase):
    def test_operators(self):
        cases = [
            ("Expat", "Expat"),
            ("public-domain or Expat", "public-domain OR Expat"),
            ("OFL-1.1 and Apache-2.0", "OFL-1.1 AND Apache-2.0"),
            ("GPL-3+ with GCC-exception-3.1 exception", "GPL-3+ WITH GCC-exception-3.1"),
            ("GPL-2+ or LGPL-2.1, and BSD-3-clause", "(GPL-2+ OR LGPL-2.1) AND BSD-3-clause"),
            ("SIL-OPEN-FONT-LICENSE-and-CC-BY", "SIL-OPEN-FONT-LICENSE-and-CC-BY"),
        ]
        for dep5, expected in cases:
            with self.subTest(dep5=dep5):
                self.assertEqual(licence_table.expression(dep5), expected)


class CopyrightFile(unittest.TestCase):
    def test_the_package_takes_the_stanza_of_all_files(self):
        self.assertEqual(licence_table.licence_in(DEP5, "c", None, None, None),
                         ("(GPL-2+ OR LGPL-2.1) AND BSD-3-clause", "https://example.org/sample"))

    def test_a_part_takes_its_own_stanza_also_on_a_continuation_line(self):
        for pattern in ("lib/threads/*", "lib/more/*"):
            with self.subTest(pattern=pattern):
                self.assertEqual(licence_table.licence_in(DEP5, "c", pattern, None, None)[0], "Expat")

    def test_missing_or_contradicting_metadata_is_refused(self):
        free_text = "This package is GPL.\nThe runtime has the GCC Runtime Library Exception.\n"
        cases = [
            ("a part without a stanza", DEP5, "lib/none/*", None, None),
            ("free text without a given licence", free_text, None, None, None),
            ("free text without evidence", free_text, None, "GPL-3+", None),
            ("free text that does not say the evidence", free_text, None, "GPL-3+", "version 3.1 of the"),
            ("a given licence over machine-readable metadata", DEP5, None, "MIT", "someone"),
        ]
        for what, text, pattern, given, evidence in cases:
            with self.subTest(what):
                with self.assertRaises(licence_table.MetadataError):
                    licence_table.licence_in(text, "c", pattern, given, evidence)

    def test_free_text_with_its_evidence_gives_the_stated_licence(self):
        text = "The runtime has the GCC Runtime\n  Library Exception.\n"
        self.assertEqual(licence_table.licence_in(text, "c", None, "GPL-3+ WITH GCC-exception-3.1",
                                                  "GCC Runtime Library Exception"),
                         ("GPL-3+ WITH GCC-exception-3.1", ""))


class CLiteral(unittest.TestCase):
    def test_quotes_backslashes_and_non_ascii_survive(self):
        self.assertEqual(licence_table.literal('a"b\\c\u00e9?'), '"a\\042b\\134c\\303\\251\\077"')


if __name__ == "__main__":
    unittest.main()
