#pragma once

#include "graphics/styledtextlayout.h"
#include "model/project.h"
#include "model/textstyle.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace tovel {

// The block picture of a text: premultiplied ARGB32, to be drawn at `rect` (its size equals the
// image size). A null image with a null rectangle when there is nothing to draw.
struct StyledTextImage {
    QImage image;
    QRectF rect;
};

// Empties the process-wide caches of text pictures and unit sprites: after a run at sizes that
// nothing asks for again (an export), their memory goes back at once.
void dropStyledTextCaches();

// One animation unit's picture (or, with unitIndex -1, the background box shared by all units).
struct TextUnitSprite {
    QImage image;
    QRectF rect;
    int unitIndex = 0;
    int unitCount = 0;
};

// The clip's text content (its name when the content is empty) drawn with its text style.
StyledTextImage renderClipText(const Clip &clip, const QRectF &rect, double scale, int karaokeWordIndex);

// `text` drawn with the clip's text style in the text rectangle `rect` (target pixels) at render
// scale `scale`, with every effect of the style: box, word boxes, shadow, glow, outline, fill and
// underline. Cached process-wide: a title that does not change is drawn once; a cached picture
// follows the requested position. Thread-safe.
StyledTextImage renderStyledText(const Clip &clip, const QString &text, const QRectF &rect, double scale,
                                 int karaokeWordIndex);

// One sprite per word, character or line unit, after a sprite for the background box when the
// style has one; empty for the block unit. Cached like renderStyledText.
QList<TextUnitSprite> renderStyledTextUnits(const Clip &clip, const QString &text, const QRectF &rect,
                                            double scale, TextAnimUnit unit, int karaokeWordIndex);

// Paints every layer but the background box: word boxes, shadow, glow, outlines, fills, underlines.
void paintStyledTextLayers(QPainter &painter, const QList<TextGlyphRun> &runs, const TextStyle &style,
                           double scale, const QSize &imageSize);

// The paths filled with `color` on a transparent picture of `size`, blurred by three box-blur
// passes of `radius` pixels each way (an approximation of a Gaussian blur).
QImage renderBlurredPaths(const QList<QPainterPath> &paths, const QSize &size, const QColor &color, double radius);

// One box-blur pass along rows (horizontal) or columns (vertical) from `source` into `target`, two
// different 32-bit images of one size; edges are clamped.
void boxBlurHorizontal(const QImage &source, QImage &target, int radius);
void boxBlurVertical(const QImage &source, QImage &target, int radius);

QList<TextUnitSprite> moveTextUnitSprites(const QList<TextUnitSprite> &sprites, const QPointF &offset);

// A hash of everything in the style that its pictures depend on: all but packId and the animations.
quint64 textStyleHash(const TextStyle &style);
quint64 qHash(const TextHighlightBox &box);

} // namespace tovel
