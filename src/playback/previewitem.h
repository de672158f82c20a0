#pragma once

#include <QQuickItem>
#include <QSize>

// Shows the composited preview frame: an OpenGL texture that the GL thread rendered, drawn in the
// Qt Quick scene without a copy through the CPU (the two contexts share objects), fitted into the
// item with its aspect kept and centred. The texture stays the GL runtime's; the item only names it.
class PreviewItem : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(int textureId READ textureId WRITE setTextureId NOTIFY frameChanged)
    Q_PROPERTY(QSize textureSize READ textureSize WRITE setTextureSize NOTIFY frameChanged)
public:
    explicit PreviewItem(QQuickItem *parent = nullptr);

    int textureId() const;
    void setTextureId(int id);
    QSize textureSize() const;
    void setTextureSize(const QSize &size);

    // Where a texture of textureSize goes in bounds: aspect kept, centred, scaled up or down.
    static QRectF fittedRect(const QRectF &bounds, const QSize &textureSize);

signals:
    void frameChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    int m_textureId = 0;
    QSize m_textureSize;
    // Render thread only: what the scene-graph node wraps now.
    int m_nodeTextureId = 0;
    QSize m_nodeTextureSize;
};
