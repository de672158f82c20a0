#include "graphics/styledtextlayout.h"

#include "graphics/fontcatalog.h"

#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovel {
namespace {

constexpr QChar kLineSeparator(0x2028);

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
        return i >= accent.phase && (qint64(i) - accent.phase) % 2 == 0;
    case TextAccentRule::everyNth:
        return i >= accent.phase && (qint64(i) - accent.phase) % std::max(accent.n, 1) == 0;
    case TextAccentRule::longestWord:
        return i == longestWord;
    case TextAccentRule::randomStable:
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

const TextHighlightBox &runBox(const TextGlyphRun &run, const TextStyle &style)
{
    return run.accent && style.accent.highlight.enabled ? style.accent.highlight : style.wordHighlight;
}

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
    finder.setPosition(start);
    int from = start;
    while (from < end) {
        int next = finder.toNextBoundary();
        if (next < 0 || next > end)
            next = end;
        out.append({from, next});
        from = next;
    }
    return out;
}

} // namespace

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

TextFonts textStyleFonts(const TextStyle &style, double scale)
{
    TextFonts fonts;
    fonts.font = FontCatalog::font(style, static_cast<int>(std::round(style.pixelSize * scale)));
    if (std::abs(style.letterSpacing) > 1e-12)
        fonts.font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * scale);
    fonts.accentFont = fonts.font;
    const double sizeScale = style.accent.sizeScale;
    if (accentEnabled(style) && sizeScale > 0 && !qFuzzyCompare(sizeScale, 1.0)) {
        fonts.accentFont.setPixelSize(
            std::max(static_cast<int>(std::round(style.pixelSize * sizeScale * scale)), 1));
    }
    return fonts;
}

QList<TextGlyphRun> layoutStyledText(const QString &text, const TextStyle &style, const QFont &font,
                                     const QFont &accentFont, double width, double height,
                                     int karaokeWordIndex, bool perCharacter)
{
    QString copy = text;
    copy.replace(QLatin1Char('\n'), kLineSeparator);
    const QList<TextWordRange> words = textWordRanges(copy);
    if (words.isEmpty())
        return {};

    int longest = 0;
    for (int i = 1; i < words.size(); ++i) {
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

    const double lineWidth = style.wordWrap ? std::max(width, 1.0) : std::numeric_limits<double>::max();
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
    }
    layout.endLayout();
    if (layout.lineCount() == 0)
        return {};

    const QFontMetricsF baseMetrics(font);
    const QFontMetricsF accentMetrics(accentFont);
    const double pitch = std::max(style.lineHeight, 0.1);
    QList<double> lineHeights;
    double blockHeight = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const double natural = hasFormats ? layout.lineAt(i).height() : baseMetrics.lineSpacing();
        lineHeights.append(pitch * natural);
        blockHeight += lineHeights.last();
    }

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
        const double baseline = top + vOffset + (hasFormats ? line.ascent() : baseMetrics.ascent());

        for (int wi = 0; wi < words.size(); ++wi) {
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
                const double x0 = line.cursorToX(s) + hOffset;
                const double x1 = line.cursorToX(e) + hOffset;
                QPainterPath path;
                path.setFillRule(Qt::WindingFill);
                path.addText(x0, baseline, wordFont, pieceText);
                const QRectF ink = path.boundingRect();
                if (ink.isEmpty())
                    continue;
                TextGlyphRun run;
                run.path = path;
                run.inkRect = ink;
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

QList<TextGlyphRun> translateTextLayout(const QList<TextGlyphRun> &runs, double dx, double dy)
{
    QList<TextGlyphRun> moved = runs;
    for (TextGlyphRun &run : moved) {
        run.path.translate(dx, dy);
        run.inkRect.translate(dx, dy);
        run.cellRect.translate(dx, dy);
        run.baseline += dy;
    }
    return moved;
}

QPainterPath outlinedTextPath(const QPainterPath &path, double outlineWidth, double scale)
{
    if (!(outlineWidth > 0))
        return path;
    QPainterPathStroker stroker;
    stroker.setWidth(2 * outlineWidth * scale);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath outlined = stroker.createStroke(path).united(path);
    outlined.setFillRule(Qt::WindingFill);
    return outlined;
}

QRectF styledTextBounds(const QList<TextGlyphRun> &runs, const TextStyle &style, double scale)
{
    QRectF bounds;
    for (const TextGlyphRun &run : runs) {
        QRectF r = outlinedTextPath(run.path, runOutlineWidth(run, style), scale).boundingRect();
        const TextHighlightBox &box = runBox(run, style);
        if (box.enabled) {
            const double pad = box.padding * scale;
            r = r.united(run.cellRect.adjusted(-pad, -pad, pad, pad));
        }
        bounds = bounds.isNull() ? r : bounds.united(r);
    }
    return bounds;
}

double textStyleMargin(const TextStyle &style)
{
    const TextAccent &accent = style.accent;
    double margin = std::max(style.outlineWidth,
                             accentEnabled(style) && accent.outlineEnabled ? accent.outlineWidth : 0.0);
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
    margin += std::max(wordBox, accentBox);
    if (style.underlineEnabled)
        margin += style.underlineOffset + style.underlineWidth;
    if (accentEnabled(style) && accent.sizeScale > 1)
        margin += style.pixelSize * (accent.sizeScale - 1);
    if (style.animIn.kind == TextAnimKind::blur || style.animOut.kind == TextAnimKind::blur)
        margin += 24;
    return margin;
}

quint16 stableUnitHash(int index)
{
    constexpr quint64 kMix = 0xD6E8FEB86659FD93ULL;
    const quint32 x = static_cast<quint32>(index) * 0x9E3779B1U;
    const quint64 a = static_cast<quint64>(x) * kMix;
    const quint64 b = (a ^ (a >> 32)) * kMix;
    return static_cast<quint16>((b ^ (b >> 32)) & 0xFFFF) ^ 0x79B9;
}

} // namespace tovel
