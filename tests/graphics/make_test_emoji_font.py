#!/usr/bin/env python3
"""Builds the tiny emoji font of the graphics tests: every glyph is one square that fills the
whole typographic cell (advance 1000, ascent 800, descent 200), so that what the font supports is
exactly its character map and a drawn glyph's ink equals its cell.

    make_test_emoji_font.py OUTPUT.ttf
"""

import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "Tovel Test Emoji"
CODE_POINTS = [
    0x0030,   # digit zero (keycap: 0 with U+20E3)
    0x20E3,   # combining enclosing keycap
    0x2764,   # heavy black heart (red heart)
    0x1F3F4,  # waving black flag (and the subdivision flags, whose tags are not tested)
    0x1F466,  # boy
    0x1F468,  # man
    0x1F469,  # woman
    0x1F600,  # grinning face
]


def square():
    pen = TTGlyphPen(None)
    pen.moveTo((0, -200))
    pen.lineTo((0, 800))
    pen.lineTo((1000, 800))
    pen.lineTo((1000, -200))
    pen.closePath()
    return pen.glyph()


def main():
    names = [".notdef"] + ["u%04X" % cp for cp in CODE_POINTS]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({cp: "u%04X" % cp for cp in CODE_POINTS})
    empty = TTGlyphPen(None).glyph()
    fb.setupGlyf({name: (empty if name == ".notdef" else square()) for name in names})
    fb.setupHorizontalMetrics({name: (1000, 0) for name in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200, lineGap=0)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    fb.save(sys.argv[1])


if __name__ == "__main__":
    main()
