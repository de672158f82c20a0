/*
 * Draws an OpenGL texture made elsewhere as a Qt Quick item. The setters record an id and a size
 * and ask for a repaint; updatePaintNode then wraps that texture in a scene-graph node, or removes
 * the node while there is nothing to draw. The item also remembers what the node wraps, so a mere
 * resize only moves the rectangle.
 */
#include "playback/previewitem.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>

#include <algorithm>

PreviewItem::PreviewItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode and the item stays blank.
    setFlag(QQuickItem::ItemHasContents);
}

int PreviewItem::textureId() const
{
    return m_textureId;
}

void PreviewItem::setTextureId(int id)
{
    if (id == m_textureId)
        return;
    m_textureId = id;
    emit frameChanged();
    update();
}

QSize PreviewItem::textureSize() const
{
    return m_textureSize;
}

void PreviewItem::setTextureSize(const QSize &size)
{
    if (size == m_textureSize)
        return;
    m_textureSize = size;
    emit frameChanged();
    update();
}

QRectF PreviewItem::fittedRect(const QRectF &bounds, const QSize &textureSize)
{
    if (textureSize.isEmpty())
        return {};
    const double tw = textureSize.width();
    const double th = textureSize.height();
    // The smaller ratio fits both ways: 1920x1080 in 960x960 gives min(0.5, 0.89) = 0.5, so
    // 960x540 placed 210 down.
    const double s = std::min(bounds.width() / tw, bounds.height() / th);
    return QRectF(bounds.x() + (bounds.width() - tw * s) / 2.0, bounds.y() + (bounds.height() - th * s) / 2.0,
                  tw * s, th * s);
}

QSGNode *PreviewItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const auto clear = [this, oldNode]() -> QSGNode * {
        delete oldNode;
        m_nodeTextureId = 0;
        m_nodeTextureSize = QSize();
        return nullptr;
    };
    if (m_textureId == 0 || m_textureSize.isEmpty() || !window())
        return clear();

    auto *node = static_cast<QSGSimpleTextureNode *>(oldNode);
    if (!node)
        node = new QSGSimpleTextureNode;
    if (!node->texture() || m_nodeTextureId != m_textureId || m_nodeTextureSize != m_textureSize) {
        QSGTexture *texture = QNativeInterface::QSGOpenGLTexture::fromNative(GLuint(m_textureId), window(),
                                                                              m_textureSize);
        if (!texture) {
            delete node;
            m_nodeTextureId = 0;
            m_nodeTextureSize = QSize();
            return nullptr;
        }
        node->setTexture(texture);
        // The node deletes the QSGTexture wrapper when it is replaced or the node goes; the native
        // texture is not destroyed with it.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_nodeTextureId = m_textureId;
        m_nodeTextureSize = m_textureSize;
    }
    node->setRect(fittedRect(boundingRect(), m_textureSize));
    return node;
}
