/*
 * Caches the text's width and whether it is cut, so that paint() only has to draw. A new text or
 * font goes through measure(), which sets the implicit size and ends in updateElided(). A resize
 * calls updateElided() alone, as the text's own width stays the same.
 */
#include "cliplabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ClipLabel::ClipLabel(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    measure();
}

void ClipLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    measure();
    update();
    emit textChanged();
}

void ClipLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void ClipLabel::setFont(const QFont &font)
{
    if (font == m_font)
        return;
    m_font = font;
    measure();
    update();
    emit fontChanged();
}

void ClipLabel::measure()
{
    const QFontMetricsF metrics(m_font);
    m_textWidth = metrics.horizontalAdvance(m_text);
    // m_textWidth has to be stored by now: setting the implicit size can resize the item and so
    // run updateElided() through geometryChange().
    setImplicitSize(std::ceil(m_textWidth), std::ceil(metrics.height()));
    updateElided();
}

void ClipLabel::updateElided()
{
    // Half a pixel of slack: an item sized to its own rounded width is not cut.
    const bool elided = !m_text.isEmpty() && width() + 0.5 < m_textWidth;
    if (elided == m_elided)
        return;
    m_elided = elided;
    emit elidedChanged();
}

void ClipLabel::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size())
        return;
    updateElided();
    update();
}

void ClipLabel::paint(QPainter *painter)
{
    if (m_text.isEmpty() || width() <= 0)
        return;
    const QFontMetricsF metrics(m_font);
    const QString shown = m_elided ? metrics.elidedText(m_text, Qt::ElideRight, width()) : m_text;
    painter->setFont(m_font);
    painter->setPen(m_color);
    // drawText() takes the baseline, so the ascent puts the top of the line at 0.
    painter->drawText(QPointF(0, metrics.ascent()), shown);
}
