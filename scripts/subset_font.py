#!/usr/bin/env python3
"""Reduces a font to what the windows can show: Latin, Greek and Cyrillic
(what a user is likely to type), punctuation, and every character of the
texts of the text table (src/localization/texts.json, every language),
keeping the kerning and the outline of the missing-glyph box. Needs fontTools
(Debian's python3-fonttools).
Usage: subset_font.py IN.otf OUT.otf TEXT_TABLE
"""
import sys

from fontTools import subset

import text_table

RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x024F), (0x02B0, 0x036F), (0x1E00, 0x1EFF),  # Latin, modifiers, combining marks
    (0x0370, 0x03FF), (0x1F00, 0x1FFF),  # Greek
    (0x0400, 0x052F),  # Cyrillic
    (0x2000, 0x206F), (0x20A0, 0x20CF),  # punctuation, currency
    (0x2116, 0x2116), (0x2122, 0x2122), (0xFFFD, 0xFFFD),  # numero sign, trade mark, replacement character
]


def characters(table_path):
    try:
        sections = text_table.read_table(table_path)
    except (text_table.TableError, ValueError) as error:
        sys.exit(str(error))
    return {ord(c) for texts in sections.values() for _, _, en, fr in texts for c in en + fr}


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, target, table = sys.argv[1:]
    wanted = {c for first, last in RANGES for c in range(first, last + 1)}
    wanted |= {c for c in characters(table) if c >= 0x20}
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
