/*
 * Draws an emoji into an image and paints that image from then on. Property changes, completion,
 * and a new scene or pixel ratio all lead to refresh(), which takes the image from a process-wide
 * table, derives the implicit size from it and asks for a repaint.
 */
#include "app/emojiglyph.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace {

// Sized by use: about 3 KB an emoji at the picker's size; past the cap it starts again.
constexpr qsizetype kMaxKeptGlyphs = 4096;

QHash<QString, QImage> &keptGlyphs()
{
    // The interface's thread only: items are made and changed there.
    static QHash<QString, QImage> glyphs;
    // A font added or removed may give a family name other glyphs.
    static const bool watched = [] {
        // Connected on the first call only, so the application object has to exist by then.
        if (qGuiApp)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { glyphs.clear(); });
        return true;
    }();
    (void)watched;
    return glyphs;
}

QImage drawGlyph(const QString &emoji, const QString &family, int pixelSize, qreal pixelRatio)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(emoji), metrics.height());
    if (emoji.isEmpty() || size.isEmpty())
        return {};
    // Rounded up so that no edge is cut off: 20 by 23.4 at ratio 1.5 needs 30 by 35.1 pixels and
    // gets 30 by 36.
    QImage image(QSize(int(std::ceil(size.width() * pixelRatio)), int(std::ceil(size.height() * pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that drawing below uses logical units and the font is
    // scaled by the ratio.
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black); // a text item's default colour, for a font without colour glyphs
    // drawText() takes the baseline, so the ascent puts the top of the line at 0.
    painter.drawText(QPointF(0, metrics.ascent()), emoji);
    return image;
}

} // namespace

EmojiGlyph::EmojiGlyph(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void EmojiGlyph::setEmoji(const QString &emoji)
{
    if (emoji == m_emoji)
        return;
    m_emoji = emoji;
    // Refreshed before the signal, so handlers already see the new implicit size.
    refresh();
    emit emojiChanged();
}

void EmojiGlyph::setFamily(const QString &family)
{
    if (family == m_family)
        return;
    m_family = family;
    refresh();
    emit familyChanged();
}

void EmojiGlyph::setPixelSize(int pixelSize)
{
    if (pixelSize == m_pixelSize)
        return;
    m_pixelSize = pixelSize;
    refresh();
    emit pixelSizeChanged();
}

QImage EmojiGlyph::glyphImage(const QString &emoji, const QString &family, int pixelSize, qreal pixelRatio)
{
    if (emoji.isEmpty() || pixelSize <= 0)
        return {};
    // The separators keep neighbouring numbers apart: without them size 1 at ratio 21 and size 12
    // at ratio 1 would both read "121".
    const QString key = QStringLiteral("%1\u001f%2\u001f%3\u001f").arg(family).arg(pixelSize).arg(pixelRatio) + emoji;
    QHash<QString, QImage> &kept = keptGlyphs();
    const auto found = kept.constFind(key);
    if (found != kept.constEnd())
        return *found;
    // Images already handed out survive the clearing, because QImage shares its pixels by
    // reference count.
    if (kept.size() >= kMaxKeptGlyphs)
        kept.clear();
    const QImage image = drawGlyph(emoji, family, pixelSize, pixelRatio);
    kept.insert(key, image);
    return image;
}

void EmojiGlyph::paint(QPainter *painter)
{
    if (!m_image.isNull())
        painter->drawImage(QPointF(0, 0), m_image);
}

void EmojiGlyph::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // The ratio comes from the window, so entering another scene can change it too.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        refresh();
}

void EmojiGlyph::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    refresh();
}

void EmojiGlyph::refresh()
{
    // Drawn once the item is complete, with everything it was given.
    if (!isComponentComplete())
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    m_image = glyphImage(m_emoji, m_family, m_pixelSize, ratio);
    // Back to logical units: 30 by 36 pixels at ratio 1.5 give 20 by 24.
    const QSizeF size = m_image.isNull() ? QSizeF(0, 0) : m_image.deviceIndependentSize();
    setImplicitSize(size.width(), size.height());
    update();
}
