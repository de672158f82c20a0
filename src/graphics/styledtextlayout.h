#pragma once

#include "model/textstyle.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace tovel {

// One word of a text, in QString positions.
struct TextWordRange {
    int start = 0;
    int length = 0;
};

// The two fonts of a style at a render scale.
struct TextFonts {
    QFont font;
    QFont accentFont; // `font` at the accent's size when the accent enlarges words
};

// One positioned piece of text (a word, the part of a word on one line, or one character), in
// layout coordinates: pixels of the target, origin at the text rectangle's top-left, y down.
struct TextGlyphRun {
    QPainterPath path; // outlines of the glyphs that have them, winding fill
    QRectF inkRect;    // bounds of `path` and `pictureShape` together, never empty
    QRectF cellRect;   // the typographic cell between the two cursor positions of the piece
    double baseline = 0;
    int wordIndex = 0;
    int lineIndex = 0;
    bool accent = false;
    // The piece's glyphs that have no outline to fill (colour emoji, bitmap glyphs), drawn as they
    // look, in the piece's fill colour where they take one: premultiplied ARGB32 drawn at the
    // top-left of pictureRect, whose size is its size. Null for pieces of outlined glyphs only.
    QImage picture;
    QRectF pictureRect;
    // The picture's opaque area as a path, for the outline, shadow, glow and bounds.
    QPainterPath pictureShape;
};

// The maximal runs of non-space characters, in order.
QList<TextWordRange> textWordRanges(const QString &text);

TextFonts textStyleFonts(const TextStyle &style, double scale);

// Lays `text` out in a box of `width` by `height`: lines broken to the width when the style wraps
// (line feeds always break), placed by the style's alignment, one run per word or, with
// `perCharacter`, one run per character (grapheme cluster). Text is never clipped to the box.
// `karaokeWordIndex` is the word the karaoke accent marks (-1 for none). Empty when nothing is
// drawn.
QList<TextGlyphRun> layoutStyledText(const QString &text, const TextStyle &style, const QFont &font,
                                     const QFont &accentFont, double width, double height,
                                     int karaokeWordIndex, bool perCharacter);

// The runs grouped into animation units: one run per word or character unit, the runs of one
// line per line unit.
QList<QList<TextGlyphRun>> groupTextUnits(const QList<TextGlyphRun> &runs, TextAnimUnit unit);

QList<TextGlyphRun> translateTextLayout(const QList<TextGlyphRun> &runs, double dx, double dy);

// The path grown by a round outline of `outlineWidth` style pixels at `scale`.
QPainterPath outlinedTextPath(const QPainterPath &path, double outlineWidth, double scale);

// A run's ink grown by its outline, as paths that together cover it when each is filled: the
// outlined glyphs, and for a picture its shape and the outline's band around that shape. The
// picture's parts stay apart: uniting a shape of many pixel corners with its band costs far
// more than filling both.
QList<QPainterPath> outlinedRunPaths(const TextGlyphRun &run, double outlineWidth, double scale);

// Ink bounds of the runs with their outlines and word highlight boxes; null for no runs.
QRectF styledTextBounds(const QList<TextGlyphRun> &runs, const TextStyle &style, double scale);

// The room, in style pixels, that the style's outline, shadow, glow, boxes, underline, enlarged
// accent words and blur animations need around the text rectangle.
double textStyleMargin(const TextStyle &style);

// A pseudo-random 16-bit value that depends only on the index: the same on every frame.
quint16 stableUnitHash(int index);

} // namespace tovel
