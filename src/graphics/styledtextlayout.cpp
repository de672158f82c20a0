/*
 * Turns a text and its style into positioned glyph runs, and grows, moves and measures those runs.
 * layoutStyledText() finds the words, decides which are accented, lets QTextLayout break the
 * lines, then stacks the lines itself and emits a run for each inked piece. Glyphs with outlines
 * end up in a run's path; colour and bitmap glyphs are painted into an image whose opaque area
 * stands in for an outline. The remaining functions work on finished runs, or on the style alone,
 * and share no state with the layout; the one shared cache remembers which fonts draw as pictures.
 */
#include "graphics/styledtextlayout.h"

#include "graphics/fontcatalog.h"

#include <QBasicMutex>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovel {
namespace {

// Breaks a line inside a single QTextLayout, where a plain line feed would not.
constexpr QChar kLineSeparator(0x2028);

// Decides by the zero-based word index `i` alone, plus the two indexes the caller found for the
// longest and the karaoke word. `longestWord` is a word index, not a length.
bool isAccentWord(const TextAccent &accent, int i, int wordCount, int longestWord, int karaokeWordIndex)
{
    switch (accent.rule) {
    case TextAccentRule::none:
        return false;
    case TextAccentRule::firstWord:
        return i == 0;
    case TextAccentRule::lastWord:
        return i == wordCount - 1;
    case TextAccentRule::everyOther:
        // With phase 1 this marks words 1, 3, 5 and so on. The subtraction is done in 64 bits so
        // that a strongly negative phase cannot overflow.
        return i >= accent.phase && (qint64(i) - accent.phase) % 2 == 0;
    case TextAccentRule::everyNth:
        // With phase 1 and n 3 this marks words 1, 4, 7. An n below 1 counts as 1, which avoids a
        // division by zero and marks each word from the phase on.
        return i >= accent.phase && (qint64(i) - accent.phase) % std::max(accent.n, 1) == 0;
    case TextAccentRule::longestWord:
        return i == longestWord;
    case TextAccentRule::randomStable:
        // The hash spans 65536 values and 21845 of them pass, so about one word in three is
        // marked, and the same ones at each layout.
        return stableUnitHash(i) < 0x5555;
    case TextAccentRule::karaoke:
        return i == karaokeWordIndex;
    }
    return false;
}

bool accentEnabled(const TextStyle &style)
{
    return style.accent.rule != TextAccentRule::none;
}

// An accented word wears the accent's box if that is enabled, else the ordinary word box, which
// may itself be disabled: callers still test `enabled`. The reference points into `style`, which
// must outlive it.
const TextHighlightBox &runBox(const TextGlyphRun &run, const TextStyle &style)
{
    return run.accent && style.accent.highlight.enabled ? style.accent.highlight : style.wordHighlight;
}

// The accent's outline replaces the ordinary one rather than adding to it, even when it is
// narrower.
double runOutlineWidth(const TextGlyphRun &run, const TextStyle &style)
{
    return run.accent && style.accent.outlineEnabled ? style.accent.outlineWidth : style.outlineWidth;
}

// Piece boundaries inside [start, end): the whole range, or every grapheme cluster of it, so that
// a character unit never cuts a surrogate pair, a combining mark or an emoji sequence apart.
QList<std::pair<int, int>> pieces(const QString &text, int start, int end, bool perCharacter)
{
    if (!perCharacter)
        return {{start, end}};
    QList<std::pair<int, int>> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder runs over the whole text, so its positions are text positions and need no shift
    // by `start`.
    finder.setPosition(start);
    int from = start;
    while (from < end) {
        int next = finder.toNextBoundary();
        // The finder returns -1 when no boundary is left, and a cluster may reach past the range;
        // both are cut to `end`, which also guarantees that the loop finishes.
        if (next < 0 || next > end)
            next = end;
        out.append({from, next});
        from = next;
    }
    return out;
}

// Whether a font's glyphs have no outlines to fill: colour glyphs (bitmaps or colour layers) or a
// font of bitmaps only. Such glyphs are drawn as pictures. Their outlines are never asked for
// either: once they have been, Qt draws that font's colour glyphs as those empty outlines.
bool drawsAsPicture(const QRawFont &font)
{
    // Reading font tables is costly, so the answer is cached by family and style name for the life
    // of the process. The lock is not held while the tables are read: two threads may probe the
    // same font at once, but they insert the same answer.
    static QBasicMutex mutex;
    static QHash<QString, bool> known;
    const QString key = font.familyName() + QLatin1Char('\n') + font.styleName();
    {
        QMutexLocker lock(&mutex);
        if (const auto it = known.constFind(key); it != known.constEnd())
            return it.value();
    }
    // A table the font lacks comes back as an empty byte array.
    const auto has = [&font](const char *tag) { return !font.fontTable(tag).isEmpty(); };
    const bool picture = has("CBLC") || has("sbix") || has("COLR") || (!has("glyf") && !has("CFF ") && !has("CFF2"));
    QMutexLocker lock(&mutex);
    known.insert(key, picture);
    return picture;
}

// Letters below U+2000 come from outline fonts; only punctuation, symbols, emoji and the scripts
// from there on can reach an emoji or bitmap font, so only such text has its glyph runs looked at.
bool mayHavePictureGlyphs(const QString &text)
{
    // Surrogates lie at U+D800 and above, so characters beyond the 16-bit range, most emoji among
    // them, pass this test as well.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2000; });
}

// The area of a picture whose alpha is at least one half, as a path of its pixel rows.
QPainterPath opaqueArea(const QImage &picture, const QPointF &origin)
{
    QPainterPath area;
    for (int y = 0; y < picture.height(); ++y) {
        // Reading the row as QRgb relies on a 32-bit ARGB image, which is the format
        // drawGlyphPicture() makes.
        const QRgb *row = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        int x = 0;
        while (x < picture.width()) {
            while (x < picture.width() && qAlpha(row[x]) < 128)
                ++x;
            const int start = x;
            while (x < picture.width() && qAlpha(row[x]) >= 128)
                ++x;
            // A row with alphas 0, 200, 255, 10 gives one rectangle at x 1, 2 wide and 1 high.
            if (x > start)
                area.addRect(origin.x() + start, origin.y() + y, x - start, 1);
        }
    }
    // Merges the touching row rectangles into one contour; otherwise a stroke of this path would
    // follow the edges between the rows too.
    return area.simplified();
}

struct PiecePicture {
    QImage image;
    QRectF rect;
};

// The glyph runs drawn within `area` (layout coordinates), each moved by `offset`, in `color`
// where a glyph takes the pen's colour, then cropped to their ink; null when nothing is drawn.
PiecePicture drawGlyphPicture(const QList<QGlyphRun> &glyphs, const QPointF &offset, const QRectF &area,
                              const QColor &color)
{
    // Widened to whole pixels, so image pixels coincide with layout pixels and the picture can
    // later be drawn without resampling.
    const QRect box = area.toAlignedRect();
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    // An empty area or a failed allocation gives a null image, which cannot be painted on.
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(color);
        // Subtracting the box corner puts the layout point box.topLeft() on image pixel (0, 0).
        for (const QGlyphRun &run : glyphs)
            painter.drawGlyphRun(offset - QPointF(box.topLeft()), run);
    }
    // The bounds start inside out, so the first inked pixel sets all four; `right` still at -1
    // afterwards means that nothing was drawn.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    // Both edges are inclusive, hence the + 1: left 3 and right 7 make a width of 5.
    const QRect ink(left, top, right - left + 1, bottom - top + 1);
    return {image.copy(ink), QRectF(ink.translated(box.topLeft()))};
}

// A piece's glyphs, split into outlines to fill and a picture of the glyphs that have none.
struct PieceInk {
    QPainterPath path;
    PiecePicture picture;
};

// The ink of the piece [start, end) of `line`, drawn at x0 on `baseline`. Its glyphs are taken
// as the line shaped them, which `offset` moves from the line's coordinates to the layout's.
PieceInk pieceInk(const QTextLine &line, int start, int end, const QString &pieceText, const QFont &font,
                  const QPointF &offset, double x0, double x1, double baseline, const QColor &color)
{
    // Two routes lead to the ink. Without picture glyphs the text is added to the path afresh from
    // x0; with at least one, the line's own shaped glyphs are used for the whole piece, so that
    // outlined and picture glyphs keep their positions relative to each other.
    PieceInk ink;
    // With winding fill, glyphs that overlap stay solid instead of cancelling out where they
    // cross.
    ink.path.setFillRule(Qt::WindingFill);
    QList<QGlyphRun> glyphs;
    // For other text the list stays empty, the check below is false, and the cost of fetching
    // glyph runs is saved.
    if (mayHavePictureGlyphs(pieceText))
        glyphs = line.glyphRuns(start, end - start);
    const bool anyPicture =
        std::any_of(glyphs.begin(), glyphs.end(), [](const QGlyphRun &run) { return drawsAsPicture(run.rawFont()); });
    if (!anyPicture) {
        ink.path.addText(x0, baseline, font, pieceText);
        return ink;
    }

    QList<QGlyphRun> pictureGlyphs;
    const QFontMetricsF metrics(font);
    double ascent = metrics.ascent();
    double descent = metrics.descent();
    for (const QGlyphRun &run : std::as_const(glyphs)) {
        const QRawFont raw = run.rawFont();
        if (drawsAsPicture(raw)) {
            pictureGlyphs.append(run);
            // A fallback font may be taller than the style's font; the area grows to the tallest
            // so that its glyphs are not cut off.
            ascent = std::max(ascent, raw.ascent());
            descent = std::max(descent, raw.descent());
            continue;
        }
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (int i = 0; i < indexes.size() && i < positions.size(); ++i)
            ink.path.addPath(raw.pathForGlyph(indexes[i]).translated(positions[i] + offset));
    }
    // Colour glyphs may reach a little past their cell; the picture is cropped to its ink after.
    const double pad = 0.5 * std::max(font.pixelSize(), 1);
    // In right-to-left text x1 can lie left of x0, hence the minimum and the absolute width.
    const QRectF area(std::min(x0, x1) - pad, baseline - ascent - pad, std::abs(x1 - x0) + 2 * pad,
                      ascent + descent + 2 * pad);
    ink.picture = drawGlyphPicture(pictureGlyphs, offset, area, color);
    return ink;
}

} // namespace

// "  ab c" gives {2, 2} and {5, 1}. Line feeds and line separators count as spaces, so a word
// never spans a forced line break.
QList<TextWordRange> textWordRanges(const QString &text)
{
    QList<TextWordRange> words;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const int start = i;
        while (i < n && !text.at(i).isSpace())
            ++i;
        words.append({start, i - start});
    }
    return words;
}

// Pixel sizes are whole numbers, while letter spacing scales without rounding. The accent font is
// a copy of the base font and keeps its spacing, so it differs in size alone.
TextFonts textStyleFonts(const TextStyle &style, double scale)
{
    TextFonts fonts;
    fonts.font = FontCatalog::font(style, static_cast<int>(std::round(style.pixelSize * scale)));
    if (std::abs(style.letterSpacing) > 1e-12)
        fonts.font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * scale);
    fonts.accentFont = fonts.font;
    const double sizeScale = style.accent.sizeScale;
    // A size factor of zero or less is ignored rather than hiding the word. The accent size is
    // rounded from the full product, not from the rounded base size: 10 pixels at factor 1.25 and
    // scale 1.5 give 18.75, so 19.
    if (accentEnabled(style) && sizeScale > 0 && !qFuzzyCompare(sizeScale, 1.0)) {
        fonts.accentFont.setPixelSize(
            std::max(static_cast<int>(std::round(style.pixelSize * sizeScale * scale)), 1));
    }
    return fonts;
}

// Word, line and piece positions all index the same string `copy`, which is what lets words be cut
// against lines below. `font` and `accentFont` are expected at the target's scale, as
// textStyleFonts() makes them, since the style's own pixel size is not read here.
QList<TextGlyphRun> layoutStyledText(const QString &text, const TextStyle &style, const QFont &font,
                                     const QFont &accentFont, double width, double height,
                                     int karaokeWordIndex, bool perCharacter)
{
    QString copy = text;
    // Swaps one character for one character, so positions in `copy` equal those in `text`.
    copy.replace(QLatin1Char('\n'), kLineSeparator);
    const QList<TextWordRange> words = textWordRanges(copy);
    if (words.isEmpty())
        return {};

    int longest = 0;
    for (int i = 1; i < words.size(); ++i) {
        // The strict comparison lets the first of several equally long words win.
        if (words[i].length > words[longest].length)
            longest = i;
    }
    QList<bool> accents(words.size());
    for (int i = 0; i < words.size(); ++i)
        accents[i] = isAccentWord(style.accent, i, words.size(), longest, karaokeWordIndex);

    QTextOption option;
    option.setWrapMode(style.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    QTextLayout layout(copy, font);
    layout.setTextOption(option);

    bool hasFormats = false;
    // Formats are needed only when accented words take up different room. Without them each line
    // has the same metrics, and `hasFormats` stays false to say so.
    if (accentFont.pixelSize() != font.pixelSize()) {
        QList<QTextLayout::FormatRange> formats;
        for (int i = 0; i < words.size(); ++i) {
            if (!accents[i])
                continue;
            QTextLayout::FormatRange range;
            range.start = words[i].start;
            range.length = words[i].length;
            range.format.setFont(accentFont, QTextCharFormat::FontPropertiesAll);
            formats.append(range);
        }
        if (!formats.isEmpty()) {
            layout.setFormats(formats);
            hasFormats = true;
        }
    }

    // A wrapping width is at least one pixel, so a box of no width still lays out; without
    // wrapping the line is in effect endless.
    const double lineWidth = style.wordWrap ? std::max(width, 1.0) : std::numeric_limits<double>::max();
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // A word wider than the box stays whole on its line, but the line's cursor positions
        // stop at its width: laid out again at its natural width (which takes in no further
        // word) they reach the word's end, so its cell, box and underline cover all of it.
        if (line.naturalTextWidth() > lineWidth)
            line.setLineWidth(line.naturalTextWidth());
    }
    layout.endLayout();
    if (layout.lineCount() == 0)
        return {};

    const QFontMetricsF baseMetrics(font);
    const QFontMetricsF accentMetrics(accentFont);
    // The floor keeps a zero or negative line height from stacking the lines on top of each other
    // or upwards.
    const double pitch = std::max(style.lineHeight, 0.1);
    QList<double> lineHeights;
    double blockHeight = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        // With enlarged words a line is as tall as the fonts it holds; otherwise all lines share
        // the base font's spacing. A spacing of 20 at line height 1.5 gives 30.
        const double natural = hasFormats ? layout.lineAt(i).height() : baseMetrics.lineSpacing();
        lineHeights.append(pitch * natural);
        blockHeight += lineHeights.last();
    }

    // Top alignment keeps 0. Text taller than the box gets a negative offset: a block of 140
    // centred in 100 starts at -20 and overflows equally above and below.
    double vOffset = 0;
    if (style.valign == TextVAlign::middle)
        vOffset = (height - blockHeight) * 0.5;
    else if (style.valign == TextVAlign::bottom)
        vOffset = height - blockHeight;

    QList<TextGlyphRun> runs;
    double lineTop = 0;
    for (int li = 0; li < layout.lineCount(); ++li) {
        const QTextLine line = layout.lineAt(li);
        const double top = lineTop;
        // Advanced before the empty line is skipped, so that a blank line still takes up its
        // height.
        lineTop += lineHeights[li];
        const int lineStart = line.textStart();
        const int lineEnd = lineStart + line.textLength();
        if (line.textLength() <= 0)
            continue;

        double hOffset = 0;
        if (style.align == TextAlign::center)
            hOffset = (width - line.naturalTextWidth()) * 0.5;
        else if (style.align == TextAlign::right)
            hOffset = width - line.naturalTextWidth();
        // The layout's lines are never given a position; their vertical place comes from `lineTop`
        // alone, and this baseline is what the glyphs are drawn on.
        const double baseline = top + vOffset + (hasFormats ? line.ascent() : baseMetrics.ascent());

        for (int wi = 0; wi < words.size(); ++wi) {
            // Cuts the word to this line. A word at 4 to 14 on a line covering 0 to 9 gives the
            // piece 4 to 9, and the next line picks up 9 to 14 under the same word index.
            const int from = std::max(words[wi].start, lineStart);
            const int to = std::min(words[wi].start + words[wi].length, lineEnd);
            if (from >= to)
                continue;
            const QFont &wordFont = accents[wi] ? accentFont : font;
            const QFontMetricsF &metrics = accents[wi] ? accentMetrics : baseMetrics;
            for (const auto &[s, e] : pieces(copy, from, to, perCharacter)) {
                QString pieceText = copy.mid(s, e - s);
                pieceText.remove(kLineSeparator);
                if (pieceText.trimmed().isEmpty())
                    continue;
                // Cursor positions are relative to the line and do not know the style's alignment,
                // so the horizontal offset is added to both.
                const double x0 = line.cursorToX(s) + hOffset;
                const double x1 = line.cursorToX(e) + hOffset;
                const QColor &fill = accents[wi] && style.accent.colorEnabled ? style.accent.color : style.color;
                // Glyph positions have their baseline at line.y() + line.ascent(). With those at 0
                // and 16 and a wanted baseline of 70, the glyphs move down by 54. The line's own
                // ascent is needed here even if the baseline came from the base font's metrics.
                PieceInk ink = pieceInk(line, s, e, pieceText, wordFont,
                                        QPointF(hOffset, baseline - line.y() - line.ascent()), x0, x1, baseline, fill);
                TextGlyphRun run;
                run.path = std::move(ink.path);
                if (!ink.picture.image.isNull()) {
                    run.picture = ink.picture.image;
                    run.pictureRect = ink.picture.rect;
                    run.pictureShape = opaqueArea(run.picture, run.pictureRect.topLeft());
                }
                run.inkRect = run.path.boundingRect() | run.pictureShape.boundingRect();
                // Pieces without ink make no run, so word indexes in the result may have gaps. A
                // picture with no pixel of at least half alpha counts as no ink here.
                if (run.inkRect.isEmpty())
                    continue;
                // Built from font metrics, not from the ink, so words in the same font get
                // highlight boxes of equal height whether or not they have ascenders or
                // descenders.
                run.cellRect = QRectF(std::min(x0, x1), baseline - metrics.ascent(), std::abs(x1 - x0),
                                      metrics.height());
                run.baseline = baseline;
                run.wordIndex = wi;
                run.lineIndex = li;
                run.accent = accents[wi];
                runs.append(std::move(run));
            }
        }
    }
    return runs;
}

// Compares only with the last group, so the runs must come in line order, as layoutStyledText()
// emits them.
QList<QList<TextGlyphRun>> groupTextUnits(const QList<TextGlyphRun> &runs, TextAnimUnit unit)
{
    QList<QList<TextGlyphRun>> groups;
    for (const TextGlyphRun &run : runs) {
        if (unit == TextAnimUnit::line && !groups.isEmpty()
            && groups.last().first().lineIndex == run.lineIndex) {
            groups.last().append(run);
        } else {
            groups.append({run});
        }
    }
    return groups;
}

// Each field that holds a coordinate has to be moved here; one left out would part from the
// glyphs. The picture's pixels stay shared, because its place is held by `pictureRect`.
QList<TextGlyphRun> translateTextLayout(const QList<TextGlyphRun> &runs, double dx, double dy)
{
    QList<TextGlyphRun> moved = runs;
    for (TextGlyphRun &run : moved) {
        run.path.translate(dx, dy);
        run.pictureRect.translate(dx, dy);
        run.pictureShape.translate(dx, dy);
        run.inkRect.translate(dx, dy);
        run.cellRect.translate(dx, dy);
        run.baseline += dy;
    }
    return moved;
}

QPainterPath outlinedTextPath(const QPainterPath &path, double outlineWidth, double scale)
{
    // Written as a negation so that a NaN width also returns the path unchanged.
    if (!(outlineWidth > 0))
        return path;
    QPainterPathStroker stroker;
    // A stroke lies half inside and half outside the contour, so its width is doubled: an outline
    // of 3 at scale 2 needs a stroke of 12 to show 6 pixels outside.
    stroker.setWidth(2 * outlineWidth * scale);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath outlined = stroker.createStroke(path).united(path);
    outlined.setFillRule(Qt::WindingFill);
    return outlined;
}

QList<QPainterPath> outlinedRunPaths(const TextGlyphRun &run, double outlineWidth, double scale)
{
    // Without a picture a single path covers the run.
    if (run.pictureShape.isEmpty())
        return {outlinedTextPath(run.path, outlineWidth, scale)};
    QList<QPainterPath> paths;
    if (!run.path.isEmpty())
        paths.append(outlinedTextPath(run.path, outlineWidth, scale));
    paths.append(run.pictureShape);
    if (outlineWidth > 0) {
        QPainterPathStroker stroker;
        stroker.setWidth(2 * outlineWidth * scale);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        // Only the band is added, since the shape itself is already in the list.
        paths.append(stroker.createStroke(run.pictureShape));
    }
    return paths;
}

// Covers what the runs and their word boxes fill, in target pixels. Shadow, glow and the box
// around the whole text are not included; textStyleMargin() allows for those.
QRectF styledTextBounds(const QList<TextGlyphRun> &runs, const TextStyle &style, double scale)
{
    QRectF bounds;
    for (const TextGlyphRun &run : runs) {
        QRectF r;
        for (const QPainterPath &path : outlinedRunPaths(run, runOutlineWidth(run, style), scale))
            r |= path.boundingRect();
        const TextHighlightBox &box = runBox(run, style);
        if (box.enabled) {
            const double pad = box.padding * scale;
            // The padding grows the cell, not the ink, and is given in style pixels, hence the
            // scale.
            r = r.united(run.cellRect.adjusted(-pad, -pad, pad, pad));
        }
        bounds = bounds.isNull() ? r : bounds.united(r);
    }
    return bounds;
}

double textStyleMargin(const TextStyle &style)
{
    const TextAccent &accent = style.accent;
    // A word has either the ordinary or the accent's outline, so the wider one is enough. Effects
    // that can reach out on top of each other are summed instead.
    double margin = std::max(style.outlineWidth,
                             accentEnabled(style) && accent.outlineEnabled ? accent.outlineWidth : 0.0);
    // The larger offset serves all four sides: offsets 4 and -6 with blur 5 add 6 + 10 = 16.
    if (style.shadowEnabled)
        margin += std::max(std::abs(style.shadowOffsetX), std::abs(style.shadowOffsetY)) + 2 * style.shadowBlur;
    if (style.glowEnabled)
        margin += 2 * style.glowRadius;
    if (style.boxEnabled)
        margin += style.boxRadius + style.boxPadding;
    const double wordBox = style.wordHighlight.enabled ? style.wordHighlight.radius + style.wordHighlight.padding : 0.0;
    const double accentBox = accentEnabled(style) && accent.highlight.enabled
        ? accent.highlight.radius + accent.highlight.padding
        : 0.0;
    // A word wears one box at a time, so the larger of the two is enough.
    margin += std::max(wordBox, accentBox);
    if (style.underlineEnabled)
        margin += style.underlineOffset + style.underlineWidth;
    // At 40 pixels and factor 1.5 an accented word grows by 20.
    if (accentEnabled(style) && accent.sizeScale > 1)
        margin += style.pixelSize * (accent.sizeScale - 1);
    if (style.animIn.kind == TextAnimKind::blur || style.animOut.kind == TextAnimKind::blur)
        margin += 24;
    return margin;
}

// Multiplies and folds the high half onto the low one, because the low bits of a product depend
// only on the low bits of its factors. The constants decide which words the random accent marks:
// changing any of them changes the look of existing texts. Index 0 gives 0x79B9, or 31161, which
// is above the accent's limit of 21845, so the first word is never marked.
quint16 stableUnitHash(int index)
{
    constexpr quint64 kMix = 0xD6E8FEB86659FD93ULL;
    // The cast to unsigned comes first, so that the product wraps instead of overflowing a signed
    // int.
    const quint32 x = static_cast<quint32>(index) * 0x9E3779B1U;
    const quint64 a = static_cast<quint64>(x) * kMix;
    const quint64 b = (a ^ (a >> 32)) * kMix;
    return static_cast<quint16>((b ^ (b >> 32)) & 0xFFFF) ^ 0x79B9;
}

} // namespace tovel
