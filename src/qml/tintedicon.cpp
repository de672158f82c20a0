/*
 * Paints a glyph's mask in a single colour through a scene graph image node. The setters and
 * componentComplete() lead to loadMask(), which fetches the mask from a cache shared by all items,
 * or merely mark the texture stale; update() then asks for updatePaintNode(), which tints and
 * uploads again only if that mark is set. A resize alone moves the node's rectangle and keeps the
 * texture.
 */
#include "tintedicon.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace {

// The decoded masks by file and size: the editor shows a few sizes of about a hundred icons.
QImage cachedMask(const QString &glyph, int pixels)
{
    static QMutex mutex;
    static QHash<QString, QImage> masks;
    const QString key = glyph + QLatin1Char('@') + QString::number(pixels);
    // Held through the decoding too, so two callers after the same mask decode it once.
    QMutexLocker lock(&mutex);
    const auto found = masks.constFind(key);
    if (found != masks.constEnd())
        return *found;
    QImageReader reader(QStringLiteral(":/qt/qml/Tovel/resources/icons/") + glyph + QStringLiteral(".png"));
    reader.setScaledSize(QSize(pixels, pixels));
    QImage mask = reader.read();
    if (mask.isNull()) {
        qWarning("TintedIcon: no icon %s: %s", qPrintable(glyph), qPrintable(reader.errorString()));
        // A failure is not cached, so the next request tries and warns again.
        return {};
    }
    mask = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    masks.insert(key, mask);
    return mask;
}

} // namespace

TintedIcon::TintedIcon(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode().
    setFlag(ItemHasContents, true);
    setImplicitSize(m_iconSize, m_iconSize);
}

void TintedIcon::setGlyph(const QString &glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    loadMask();
    emit glyphChanged();
}

void TintedIcon::setIconSize(qreal size)
{
    if (size == m_iconSize)
        return;
    m_iconSize = size;
    setImplicitSize(size, size);
    loadMask();
    emit iconSizeChanged();
}

void TintedIcon::setIconColor(const QColor &color)
{
    if (color == m_iconColor)
        return;
    m_iconColor = color;
    // The mask holds no colour, so it is kept and just the texture is made again.
    m_textureStale = true;
    update();
    emit iconColorChanged();
}

void TintedIcon::componentComplete()
{
    QQuickItem::componentComplete();
    loadMask();
}

void TintedIcon::loadMask()
{
    // While the item is being created its properties arrive one by one; waiting avoids decoding
    // sizes that are about to be replaced.
    if (!isComponentComplete())
        return;
    // Rounded up to whole pixels: a size of 16 gives 32, and 16.3 gives 33.
    const int pixels = m_iconSize > 0 ? int(std::ceil(2 * m_iconSize)) : 0;
    QImage mask = m_glyph.isEmpty() || pixels <= 0 ? QImage() : cachedMask(m_glyph, pixels);
    const Status status = m_glyph.isEmpty() || pixels <= 0 ? Null : mask.isNull() ? Error : Ready;
    // The size counts because decodedSize shares this signal; another glyph that is Ready at the
    // same size announces nothing.
    const bool changed = status != m_status || mask.size() != m_mask.size();
    m_mask = mask;
    m_status = status;
    m_textureStale = true;
    update();
    if (changed)
        emit statusChanged();
}

void TintedIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *TintedIcon::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    // With nothing to show the node is deleted here, and returning null tells the scene graph it
    // is gone.
    if (m_mask.isNull() || m_iconSize <= 0 || m_iconColor.alpha() == 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when a new one is set or when it is itself destroyed.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, even if the colour and mask are unchanged.
        m_textureStale = true;
    }
    if (m_textureStale) {
        // The mask's alpha is the coverage of the colour.
        QImage tinted(m_mask.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(m_iconColor);
        QPainter painter(&tinted);
        // DestinationIn keeps the fill in proportion to the mask's alpha: half coverage leaves
        // half of the colour's opacity.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, m_mask);
        painter.end();
        node->setTexture(window()->createTextureFromImage(tinted, QQuickWindow::TextureCanUseAtlas));
        m_textureStale = false;
    }
    // Centred on whole pixels, as a centred child would be, so that the mask's edges stay sharp.
    node->setRect(QRectF(qRound((width() - m_iconSize) / 2), qRound((height() - m_iconSize) / 2), m_iconSize,
                         m_iconSize));
    return node;
}
