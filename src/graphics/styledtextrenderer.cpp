#include "graphics/styledtextrenderer.h"

#include "graphics/fontcatalog.h"

#include <QBasicMutex>
#include <QHash>
#include <QHashFunctions>
#include <QMap>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tovel {
namespace {

// A block picture as cached: the image and where its top-left lies from the text rectangle's.
struct CachedBlock {
    QImage image;
    QPointF offset;
};

qint64 pictureBytes(const CachedBlock &block)
{
    return block.image.sizeInBytes();
}

qint64 pictureBytes(const QList<TextUnitSprite> &sprites)
{
    qint64 bytes = 0;
    for (const TextUnitSprite &sprite : sprites)
        bytes += sprite.image.sizeInBytes();
    return bytes;
}

// A process-wide picture cache, bounded by its count of entries and by the bytes of their
// pictures: emptied whole before an insertion that would pass either, and a picture larger than
// the whole budget is not kept. Entries drawn with the fonts of an earlier font catalogue are
// stale after a reload (a title first drawn with a fallback face would keep it), so the cache is
// emptied when the catalogue's generation moves on, and a picture drawn across a reload is not kept.
template <typename Value>
class RenderCache {
public:
    RenderCache(int limit, qint64 byteLimit) : m_limit(limit), m_byteLimit(byteLimit) {}

    bool find(quint64 key, quint64 generation, Value *value)
    {
        QMutexLocker lock(&m_mutex);
        adopt(generation);
        const auto it = m_entries.constFind(key);
        if (it == m_entries.constEnd())
            return false;
        *value = it.value();
        return true;
    }

    void insert(quint64 key, quint64 generation, const Value &value)
    {
        QMutexLocker lock(&m_mutex);
        const qint64 bytes = pictureBytes(value);
        if (generation != FontCatalog::generation() || generation < m_generation || bytes > m_byteLimit)
            return;
        adopt(generation);
        if (const auto it = m_entries.constFind(key); it != m_entries.constEnd())
            m_bytes -= pictureBytes(it.value());
        if (m_entries.size() >= m_limit || m_bytes + bytes > m_byteLimit)
            clear();
        m_entries.insert(key, value);
        m_bytes += bytes;
    }

    // Forgets every picture; they are freed outside the lock.
    void dropAll()
    {
        QHash<quint64, Value> dropped;
        QMutexLocker lock(&m_mutex);
        dropped.swap(m_entries);
        m_bytes = 0;
    }

private:
    void adopt(quint64 generation)
    {
        if (generation > m_generation) {
            clear();
            m_generation = generation;
        }
    }

    void clear()
    {
        m_entries.clear();
        m_bytes = 0;
    }

    QBasicMutex m_mutex;
    QHash<quint64, Value> m_entries;
    qint64 m_bytes = 0;
    quint64 m_generation = 0;
    const int m_limit;
    const qint64 m_byteLimit;
};

// Block pictures of a 1080p title take a few megabytes each, a full-frame one 8 MB.
RenderCache<CachedBlock> &styledTextImageCache()
{
    static RenderCache<CachedBlock> cache(256, qint64(256) << 20);
    return cache;
}

RenderCache<QList<TextUnitSprite>> &textUnitSpriteCache()
{
    static RenderCache<QList<TextUnitSprite>> cache(16, qint64(128) << 20);
    return cache;
}

quint64 accentHash(const TextAccent &a)
{
    return qHashMulti(0, int(a.rule), a.n, a.phase, a.colorEnabled, a.color.rgba(), a.sizeScale,
                      a.outlineEnabled, a.outlineWidth, a.outlineColor.rgba(), qHash(a.highlight));
}

qint64 roundAway(double v)
{
    return static_cast<qint64>(std::llround(v));
}

int styleMarginPixels(const TextStyle &style, double scale)
{
    return static_cast<int>(std::ceil(textStyleMargin(style) * scale)) + 2;
}

const TextHighlightBox &runBox(const TextGlyphRun &run, const TextStyle &style)
{
    return run.accent && style.accent.highlight.enabled ? style.accent.highlight : style.wordHighlight;
}

double runOutlineWidth(const TextGlyphRun &run, const TextStyle &style)
{
    return run.accent && style.accent.outlineEnabled ? style.accent.outlineWidth : style.outlineWidth;
}

// Where a layout's ink can reach: every run's glyphs grown by its outline (which reaches no further
// than its width past them), its cell (underlines and boxes are built on it) and its word box.
// Cheaper than the outlined paths' exact bounds, and never inside them.
QRectF inkExtent(const QList<TextGlyphRun> &runs, const TextStyle &style, double scale)
{
    QRectF extent;
    for (const TextGlyphRun &run : runs) {
        const double grow = std::max(runOutlineWidth(run, style), 0.0) * scale;
        extent |= run.inkRect.adjusted(-grow, -grow, grow, grow) | run.cellRect;
        const TextHighlightBox &box = runBox(run, style);
        if (box.enabled) {
            const double pad = box.padding * scale;
            extent |= run.cellRect.adjusted(-pad, -pad, pad, pad);
        }
    }
    return extent;
}

void setRenderHints(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void drawBox(QPainter &painter, const QRectF &rect, const QColor &color, double radius)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
}

// Exact integer division of a channel sum by the window size, as a table: one load per channel
// instead of one division.
QList<quint8> divisionTable(int window)
{
    QList<quint8> table(255 * window + 1);
    for (int sum = 0; sum < table.size(); ++sum)
        table[sum] = static_cast<quint8>(sum / window);
    return table;
}

// The four channel sums of a window of 32-bit pixels.
struct ChannelSums {
    quint32 c0 = 0, c1 = 0, c2 = 0, c3 = 0;

    void add(quint32 p)
    {
        c0 += p >> 24;
        c1 += (p >> 16) & 0xff;
        c2 += (p >> 8) & 0xff;
        c3 += p & 0xff;
    }

    // The window moves on by one pixel: `out` leaves it and `in` enters.
    void slide(quint32 out, quint32 in)
    {
        c0 += (in >> 24) - (out >> 24);
        c1 += ((in >> 16) & 0xff) - ((out >> 16) & 0xff);
        c2 += ((in >> 8) & 0xff) - ((out >> 8) & 0xff);
        c3 += (in & 0xff) - (out & 0xff);
    }

    // The window's mean pixel, with the division table of its size.
    quint32 average(const quint8 *div) const
    {
        return (quint32(div[c0]) << 24) | (quint32(div[c1]) << 16) | (quint32(div[c2]) << 8) | quint32(div[c3]);
    }
};

} // namespace

void boxBlurHorizontal(const QImage &source, QImage &target, int radius)
{
    const int w = source.width();
    const int h = source.height();
    if (w <= 0 || h <= 0)
        return;
    const QList<quint8> table = divisionTable(2 * radius + 1);
    const quint8 *div = table.constData();
    for (int y = 0; y < h; ++y) {
        const quint32 *src = reinterpret_cast<const quint32 *>(source.constScanLine(y));
        quint32 *dst = reinterpret_cast<quint32 *>(target.scanLine(y));
        const auto at = [&](int i) { return src[std::clamp(i, 0, w - 1)]; };
        ChannelSums sums;
        for (int k = -radius; k <= radius; ++k)
            sums.add(at(k));
        // Positions whose window lies inside the row need no clamping.
        const int innerBegin = std::min(radius, w);
        const int innerEnd = std::max(innerBegin, w - radius - 1);
        int i = 0;
        for (; i < innerBegin; ++i) {
            dst[i] = sums.average(div);
            sums.slide(at(i - radius), at(i + radius + 1));
        }
        for (; i < innerEnd; ++i) {
            dst[i] = sums.average(div);
            sums.slide(src[i - radius], src[i + radius + 1]);
        }
        for (; i < w; ++i) {
            dst[i] = sums.average(div);
            sums.slide(at(i - radius), at(i + radius + 1));
        }
    }
}

void boxBlurVertical(const QImage &source, QImage &target, int radius)
{
    const int w = source.width();
    const int h = source.height();
    if (w <= 0 || h <= 0)
        return;
    const QList<quint8> table = divisionTable(2 * radius + 1);
    const quint8 *div = table.constData();
    // The columns' sums slide down together, a whole row at a time, so that memory is read in order.
    std::vector<ChannelSums> sums(static_cast<size_t>(w));
    const auto row = [&](int y) { return reinterpret_cast<const quint32 *>(source.constScanLine(std::clamp(y, 0, h - 1))); };
    for (int k = -radius; k <= radius; ++k) {
        const quint32 *src = row(k);
        for (int x = 0; x < w; ++x)
            sums[static_cast<size_t>(x)].add(src[x]);
    }
    for (int y = 0; y < h; ++y) {
        quint32 *dst = reinterpret_cast<quint32 *>(target.scanLine(y));
        const quint32 *out = row(y - radius);
        const quint32 *in = row(y + radius + 1);
        for (int x = 0; x < w; ++x) {
            ChannelSums &column = sums[static_cast<size_t>(x)];
            dst[x] = column.average(div);
            column.slide(out[x], in[x]);
        }
    }
}

quint64 qHash(const TextHighlightBox &box)
{
    return qHashMulti(0, box.enabled, box.color.rgba(), box.padding, box.radius);
}

quint64 textStyleHash(const TextStyle &s)
{
    const size_t fontAndLayout = qHashMulti(0, s.fontFamily, s.pixelSize, s.fontWeight, s.italic, s.color.rgba(),
                                            int(s.align), int(s.valign), s.wordWrap, s.lineHeight, s.letterSpacing,
                                            s.outlineWidth, s.outlineColor.rgba());
    const size_t effects = qHashMulti(fontAndLayout, s.shadowEnabled, s.shadowOffsetX, s.shadowOffsetY, s.shadowBlur,
                                      s.shadowOpacity, s.shadowColor.rgba(), s.glowEnabled, s.glowColor.rgba(),
                                      s.glowRadius, s.glowOpacity, s.boxEnabled, s.boxColor.rgba(), s.boxPadding,
                                      s.boxRadius);
    return qHashMulti(effects, qHash(s.wordHighlight), s.underlineEnabled, s.underlineColor.rgba(),
                      s.underlineWidth, s.underlineOffset, accentHash(s.accent));
}

QImage renderBlurredPaths(const QList<QPainterPath> &paths, const QSize &size, const QColor &color, double radius)
{
    QImage image = transparentImage(size.width(), size.height());
    if (image.isNull())
        return image;
    QRectF painted;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QBrush brush(color, Qt::SolidPattern);
        for (const QPainterPath &path : paths) {
            painter.fillPath(path, brush);
            painted |= path.boundingRect();
        }
    }
    const int r = static_cast<int>(std::round(radius));
    if (r < 1 || painted.isEmpty())
        return image;

    // Only the neighbourhood of the paths can become non-transparent: each of the three rounds
    // spreads the ink by r pixels each way. Blurring a region one pixel wider than that gives the
    // same picture as blurring the whole image, since the region's border stays transparent
    // throughout and edge clamping then reads the same zeros; where the region meets the
    // picture's edge it is the picture's own edge.
    const int reach = 3 * r + 1;
    const QRect region = painted.toAlignedRect().adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1) & image.rect();
    QImage work = region == image.rect() ? image : image.copy(region);
    QImage second(work.size(), work.format());
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurHorizontal(work, second, r);
        boxBlurVertical(second, work, r);
    }
    if (region == image.rect())
        return work;
    const qsizetype rowBytes = static_cast<qsizetype>(region.width()) * 4;
    for (int y = 0; y < region.height(); ++y)
        std::memcpy(image.scanLine(region.y() + y) + static_cast<qsizetype>(region.x()) * 4, work.constScanLine(y), rowBytes);
    return image;
}

void paintStyledTextLayers(QPainter &painter, const QList<TextGlyphRun> &runs, const TextStyle &style,
                           double scale, const QSize &imageSize)
{
    painter.save();
    for (const TextGlyphRun &run : runs) {
        const TextHighlightBox &box = runBox(run, style);
        if (!box.enabled)
            continue;
        const double pad = box.padding * scale;
        drawBox(painter, run.cellRect.adjusted(-pad, -pad, pad, pad), box.color, box.radius * scale);
    }

    // Per run its outlined ink, as the paths that cover it; all of them feed the shadow and glow.
    QList<QList<QPainterPath>> outlinedRuns;
    QList<QPainterPath> outlined;
    outlinedRuns.reserve(runs.size());
    for (const TextGlyphRun &run : runs) {
        outlinedRuns.append(outlinedRunPaths(run, runOutlineWidth(run, style), scale));
        outlined.append(outlinedRuns.last());
    }

    const auto drawBlurred = [&](const QColor &color, double radius, double opacity, const QPointF &offset) {
        const QImage layer = renderBlurredPaths(outlined, imageSize, color, radius * scale);
        painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
        painter.drawImage(offset, layer);
        painter.setOpacity(1.0);
    };
    if (style.shadowEnabled && style.shadowOpacity > 0)
        drawBlurred(style.shadowColor, style.shadowBlur, style.shadowOpacity,
                    QPointF(style.shadowOffsetX * scale, style.shadowOffsetY * scale));
    if (style.glowEnabled && style.glowOpacity > 0)
        drawBlurred(style.glowColor, style.glowRadius, style.glowOpacity, QPointF(0, 0));

    for (int i = 0; i < runs.size(); ++i) {
        const TextGlyphRun &run = runs[i];
        const bool accentOutline = run.accent && style.accent.outlineEnabled;
        const bool accentColor = run.accent && style.accent.colorEnabled;
        const QColor &fill = accentColor ? style.accent.color : style.color;
        if (runOutlineWidth(run, style) > 0) {
            // Under an opaque fill the outline is the whole grown shape, which leaves no seam at
            // the glyph's edge; a see-through fill (hollow, outlined words) shows only the ring.
            // A picture's parts are its shape and its band: under a see-through fill only the band.
            const QBrush brush(accentOutline ? style.accent.outlineColor : style.outlineColor, Qt::SolidPattern);
            const bool hollow = fill.alpha() != 255;
            const QList<QPainterPath> &parts = outlinedRuns[i];
            for (int k = 0; k < parts.size(); ++k) {
                const bool glyphs = k == 0 && !run.path.isEmpty();
                if (!hollow)
                    painter.fillPath(parts[k], brush);
                else if (glyphs)
                    painter.fillPath(parts[k].subtracted(run.path), brush);
                else if (k == parts.size() - 1 && !run.pictureShape.isEmpty())
                    painter.fillPath(parts[k], brush);
            }
        }
        painter.fillPath(run.path, QBrush(fill, Qt::SolidPattern));
        if (!run.picture.isNull())
            painter.drawImage(run.pictureRect.topLeft(), run.picture);
    }

    if (style.underlineEnabled && style.underlineWidth > 0) {
        QMap<int, QRectF> bars;
        for (const TextGlyphRun &run : runs) {
            const QRectF bar(run.cellRect.left(), run.baseline + style.underlineOffset * scale, run.cellRect.width(),
                             style.underlineWidth * scale);
            auto it = bars.find(run.lineIndex);
            if (it == bars.end())
                bars.insert(run.lineIndex, bar);
            else
                *it = it->united(bar);
        }
        for (const QRectF &bar : std::as_const(bars))
            drawBox(painter, bar, style.underlineColor, style.underlineWidth * scale * 0.5);
    }
    painter.restore();
}

QList<TextUnitSprite> moveTextUnitSprites(const QList<TextUnitSprite> &sprites, const QPointF &offset)
{
    QList<TextUnitSprite> moved = sprites;
    for (TextUnitSprite &sprite : moved)
        sprite.rect.translate(offset);
    return moved;
}

void dropStyledTextCaches()
{
    styledTextImageCache().dropAll();
    textUnitSpriteCache().dropAll();
}

StyledTextImage renderClipText(const Clip &clip, const QRectF &rect, double scale, int karaokeWordIndex)
{
    const QString &text = clip.textContent.isEmpty() ? clip.name : clip.textContent;
    return renderStyledText(clip, text, rect, scale, karaokeWordIndex);
}

StyledTextImage renderStyledText(const Clip &clip, const QString &text, const QRectF &rect, double scale,
                                 int karaokeWordIndex)
{
    if (text.isEmpty() || rect.width() < 1 || rect.height() < 1)
        return {};
    const TextStyle &style = clip.textStyle;
    const int m = styleMarginPixels(style, scale);
    const int width = std::max(static_cast<int>(roundAway(rect.width() + 2 * m)), 1);
    const int height = std::max(static_cast<int>(roundAway(rect.height() + 2 * m)), 1);

    const quint64 generation = FontCatalog::generation();
    const quint64 key =
        qHashMulti(0, text, textStyleHash(style), width, height, roundAway(scale * 1000), karaokeWordIndex);
    CachedBlock cached;
    if (styledTextImageCache().find(key, generation, &cached))
        return {cached.image, QRectF(rect.topLeft() + cached.offset, cached.image.size())};

    const TextFonts fonts = textStyleFonts(style, scale);
    QList<TextGlyphRun> runs = layoutStyledText(text, style, fonts.font, fonts.accentFont, rect.width(),
                                                rect.height(), karaokeWordIndex, false);
    if (runs.isEmpty())
        return {};

    // Text is never clipped: the picture covers the rectangle and the ink of every line (a word
    // wider than the box, lines above or below it), each with the style's margin, in whole pixels
    // so that a title inside its box is drawn at the same pixel positions.
    const QRectF ink = inkExtent(runs, style, scale);
    const int extraLeft = std::max(0, static_cast<int>(std::ceil(-ink.left())));
    const int extraTop = std::max(0, static_cast<int>(std::ceil(-ink.top())));
    const int extraRight = std::max(0, static_cast<int>(std::ceil(ink.right() - rect.width())));
    const int extraBottom = std::max(0, static_cast<int>(std::ceil(ink.bottom() - rect.height())));
    const QPoint origin(m + extraLeft, m + extraTop);
    runs = translateTextLayout(runs, origin.x(), origin.y());

    // A picture that cannot be had (its memory refused) is no picture and is not kept.
    QImage image = transparentImage(width + extraLeft + extraRight, height + extraTop + extraBottom);
    if (image.isNull())
        return {};
    {
        QPainter painter(&image);
        setRenderHints(painter);
        if (style.boxEnabled) {
            const double pad = style.boxPadding * scale;
            drawBox(painter, styledTextBounds(runs, style, scale).adjusted(-pad, -pad, pad, pad), style.boxColor,
                    style.boxRadius * scale);
        }
        paintStyledTextLayers(painter, runs, style, scale, image.size());
    }
    styledTextImageCache().insert(key, generation, {image, -QPointF(origin)});
    return {image, QRectF(rect.topLeft() - QPointF(origin), image.size())};
}

QList<TextUnitSprite> renderStyledTextUnits(const Clip &clip, const QString &text, const QRectF &rect,
                                            double scale, TextAnimUnit unit, int karaokeWordIndex)
{
    if (text.isEmpty() || rect.width() < 1 || rect.height() < 1 || unit == TextAnimUnit::block)
        return {};
    const TextStyle &style = clip.textStyle;
    const int m = styleMarginPixels(style, scale);

    // The margin enters the key too: it grows with a blur animation, which the style hash leaves out.
    const quint64 generation = FontCatalog::generation();
    const quint64 key = qHashMulti(0, text, textStyleHash(style), roundAway(rect.width()), roundAway(rect.height()),
                                   roundAway(scale * 1000), int(unit), karaokeWordIndex, m);
    QList<TextUnitSprite> cached;
    if (textUnitSpriteCache().find(key, generation, &cached))
        return moveTextUnitSprites(cached, rect.topLeft());

    const TextFonts fonts = textStyleFonts(style, scale);
    const QList<TextGlyphRun> runs = layoutStyledText(text, style, fonts.font, fonts.accentFont, rect.width(),
                                                      rect.height(), karaokeWordIndex,
                                                      unit == TextAnimUnit::character);
    if (runs.isEmpty())
        return {};
    const QList<QList<TextGlyphRun>> groups = groupTextUnits(runs, unit);
    const int unitCount = groups.size();

    QList<TextUnitSprite> sprites;
    if (style.boxEnabled) {
        const QRectF bounds = styledTextBounds(runs, style, scale);
        if (!bounds.isEmpty()) {
            const double pad = style.boxPadding * scale;
            const QRectF b = bounds.adjusted(-pad, -pad, pad, pad);
            const int wb = std::max(static_cast<int>(std::ceil(b.width())), 1);
            const int hb = std::max(static_cast<int>(std::ceil(b.height())), 1);
            QImage image = transparentImage(wb, hb);
            if (image.isNull())
                return {};
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                drawBox(painter, QRectF(0, 0, wb, hb), style.boxColor, style.boxRadius * scale);
            }
            sprites.append({image, QRectF(b.x(), b.y(), wb, hb), -1, unitCount});
        }
    }

    for (int i = 0; i < groups.size(); ++i) {
        const QRectF g = styledTextBounds(groups[i], style, scale);
        if (g.isEmpty())
            continue;
        const int wi = std::max(static_cast<int>(std::ceil(g.width() + 2 * m)), 1);
        const int hi = std::max(static_cast<int>(std::ceil(g.height() + 2 * m)), 1);
        QImage image = transparentImage(wi, hi);
        if (image.isNull())
            return {};
        {
            QPainter painter(&image);
            setRenderHints(painter);
            paintStyledTextLayers(painter, translateTextLayout(groups[i], m - g.x(), m - g.y()), style, scale,
                                  image.size());
        }
        sprites.append({image, QRectF(g.x() - m, g.y() - m, wi, hi), i, unitCount});
    }

    textUnitSpriteCache().insert(key, generation, sprites);
    return moveTextUnitSprites(sprites, rect.topLeft());
}

} // namespace tovel
