#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One icon of the module's white masks, by name, drawn in one colour as a square of `iconSize`
// centred in the item. The mask is decoded at twice the drawn size, so that it stays sharp on
// high-density screens, and shared by every icon of that name and size; the tinted picture is an
// ordinary texture, so that icons batch with the rest of the scene instead of each drawing alone.
class TintedIcon : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(qreal iconSize READ iconSize WRITE setIconSize NOTIFY iconSizeChanged)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor NOTIFY iconColorChanged)
    // Null with no glyph or no size, Ready once the mask is decoded, Error where the glyph names no file.
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // The mask's decoded width and height, in pixels; 0 with nothing decoded.
    Q_PROPERTY(int decodedSize READ decodedSize NOTIFY statusChanged)

public:
    enum Status { Null, Ready, Error };
    Q_ENUM(Status)

    explicit TintedIcon(QQuickItem *parent = nullptr);

    QString glyph() const { return m_glyph; }
    void setGlyph(const QString &glyph);
    qreal iconSize() const { return m_iconSize; }
    void setIconSize(qreal size);
    QColor iconColor() const { return m_iconColor; }
    void setIconColor(const QColor &color);
    Status status() const { return m_status; }
    int decodedSize() const { return m_mask.width(); }

signals:
    void glyphChanged();
    void iconSizeChanged();
    void iconColorChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void loadMask();

    QString m_glyph;
    qreal m_iconSize = 16;
    QColor m_iconColor = Qt::white;
    Status m_status = Null;
    QImage m_mask;
    // What the node's texture shows, so that a move alone keeps it.
    bool m_textureStale = true;
};
