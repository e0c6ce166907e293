"""How the text table is read for the header and the fonts: only its strict
form, and every character kept."""

import ast
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.environ.get("NORVANE_SCRIPTS", os.path.join(os.path.dirname(__file__), "..", "..", "scripts")))
import cpp_source  # noqa: E402
import text_table  # noqa: E402

ROW = {"id": 0, "name": "Title", "en": "Error", "fr": "Erreur"}


def table_file(content):
    file = tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".json", delete=False)
    with file:
        file.write(content if isinstance(content, str) else json.dumps(content))
    return file.name


class ReadTable(unittest.TestCase):
    def test_refuses_what_would_shift_or_lose_a_text(self):
        second = dict(ROW, id=1, name="Message")
        cases = [
            ("an id out of order", {"error": [ROW, dict(second, id=2)], "ui": []}),
            ("an id that is a flag", {"error": [dict(ROW, id=False)], "ui": []}),
            ("a name twice", {"error": [ROW, dict(second, name="Title")], "ui": []}),
            ("a name that is no C++ enumerator", {"error": [dict(ROW, name="two words")], "ui": []}),
            ("a language missing", {"error": [{"id": 0, "name": "Title", "en": "Error"}], "ui": []}),
            ("a language unknown", {"error": [dict(ROW, de="Fehler")], "ui": []}),
            ("a text not a string", {"error": [dict(ROW, fr=None)], "ui": []}),
            ("a section missing", {"error": [ROW]}),
            ("a key twice", '{"error": [{"id": 0, "name": "Title", "en": "a", "en": "b", "fr": "c"}], "ui": []}'),
        ]
        for what, content in cases:
            with self.subTest(what):
                path = table_file(content)
                try:
                    with self.assertRaises(text_table.TableError):
                        text_table.read_table(path)
                finally:
                    os.unlink(path)


class CppLiteral(unittest.TestCase):
    def test_keeps_every_byte(self):
        for text in ["Compte\u00a0:", "Can\u2019t", "wait\u2026", 'a "quoted" \\ path??=', "{}", "", "\U0001f600"]:
            with self.subTest(text):
                literal = cpp_source.literal(text)
                self.assertTrue(literal.isascii())
                # C++ and Python read these octal escapes alike.
                self.assertEqual(ast.literal_eval("b" + literal).decode("utf-8"), text)


if __name__ == "__main__":
    unittest.main()
