#!/usr/bin/env python3
"""Reduces a font to what the windows can show: Latin, Greek and Cyrillic
(what a user is likely to type), punctuation, and every character of the
given text files (the texts of every language), keeping the kerning and the
outline of the missing-glyph box. Needs fontTools (Debian's python3-fonttools).
Usage: subset_font.py IN.otf OUT.otf TEXT_FILE...
"""
import re
import sys

from fontTools import subset

RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x024F), (0x02B0, 0x036F), (0x1E00, 0x1EFF),  # Latin, modifiers, combining marks
    (0x0370, 0x03FF), (0x1F00, 0x1FFF),  # Greek
    (0x0400, 0x052F),  # Cyrillic
    (0x2000, 0x206F), (0x20A0, 0x20CF),  # punctuation, currency
    (0x2116, 0x2116), (0x2122, 0x2122), (0xFFFD, 0xFFFD),  # numero sign, trade mark, replacement character
]
ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})")


def characters(path):
    text = open(path, encoding="utf-8").read()
    found = {ord(c) for c in text}
    found |= {int(m.group(1) or m.group(2), 16) for m in ESCAPE.finditer(text)}
    return found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source, target, texts = sys.argv[1], sys.argv[2], sys.argv[3:]
    wanted = {c for first, last in RANGES for c in range(first, last + 1)}
    for path in texts:
        wanted |= {c for c in characters(path) if c >= 0x20}
    options = subset.Options()
    options.notdef_outline = True
    options.layout_features = ["kern"]  # the renderer reads kerning only
    options.name_IDs = ["*"]
    options.hinting = False  # the renderer draws unhinted outlines
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(wanted))
    subsetter.subset(font)
    subset.save_font(font, target, options)


if __name__ == "__main__":
    main()
