#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One line of plain text on a timeline item, cut with an ellipsis at the right when it is wider
// than the item. Unlike a Text item it leaves its ancestors' geometry changes alone: a Text
// anywhere below an item makes each move or resize of that item visit its whole subtree, which on
// the timeline is every clip of a row on every zoom and scroll step.
class ClipLabel : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    // Always Text.PlainText: markup in a name is shown as it stands.
    Q_PROPERTY(int textFormat READ textFormat CONSTANT)
    // Whether the text is cut at the item's width.
    Q_PROPERTY(bool elided READ elided NOTIFY elidedChanged)

public:
    explicit ClipLabel(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    int textFormat() const { return Qt::PlainText; }
    bool elided() const { return m_elided; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void colorChanged();
    void fontChanged();
    void elidedChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void measure();
    void updateElided();

    QString m_text;
    QColor m_color = Qt::black;
    QFont m_font;
    qreal m_textWidth = 0;
    bool m_elided = false;
};
