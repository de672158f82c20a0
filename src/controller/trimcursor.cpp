/*
 * Draws the timeline's trim cursor as a pixmap and installs it as the application-wide override
 * cursor. The controller remembers which side and height are showing, so repeated calls during a
 * drag cost nothing, and side 0 takes the cursor away again.
 */
#include "controller/trimcursor.h"

#include "controller/appcontroller.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCursorWidth = 22;
constexpr int kDefaultCursorHeight = 28;

} // namespace

QCursor timelineTrimCursor(int side, int height)
{
    const int h = std::clamp(height, 18, 160);
    QPixmap pixmap(kCursorWidth, h);
    pixmap.fill(Qt::transparent);

    const bool leftEdge = side < 0;
    const double barX = leftEdge ? 14.0 : 7.0;
    const double tipX = leftEdge ? 20.0 : 2.0;
    const double baseX = leftEdge ? 15.0 : 6.0;
    const double mid = h * 0.5;
    // Half the arrow's height, 18% of the cursor's but kept within 5 to 9 pixels: height 28 gives
    // 5.04, height 18 gives 5 and height 160 gives 9.
    const double a = std::clamp(h * 0.18, 5.0, 9.0);
    const QLineF bar(barX, 1.0, barX, h - 2.0);
    QPainterPath arrow;
    arrow.addPolygon(QPolygonF({QPointF(tipX, mid), QPointF(baseX, mid - a), QPointF(baseX, mid + a)}));
    arrow.closeSubpath();

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The white strokes are wider than the dark ones and must be drawn first, so that they stay
    // visible as an edge around the core.
    painter.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLine(bar);
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);

    const QColor core(20, 20, 20);
    painter.setPen(QPen(core, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLine(bar);
    painter.setPen(Qt::NoPen);
    painter.setBrush(core);
    painter.drawPath(arrow);
    painter.end();

    return QCursor(pixmap, int(std::lround(barX)), int(std::lround(mid)));
}

void AppController::setTimelineTrimCursor(int side, int heightPx)
{
    side = std::clamp(side, -1, 1);
    const int h = std::max(heightPx, 0);
    // With side 0 nothing is shown, so a different height alone is no change.
    if (side == m_trimCursorSide && (side == 0 || h == m_trimCursorHeight))
        return;
    // At most one trim cursor is installed at a time.
    if (m_trimCursorSide != 0)
        QGuiApplication::restoreOverrideCursor();
    m_trimCursorSide = side;
    m_trimCursorHeight = h;
    if (side != 0)
        QGuiApplication::setOverrideCursor(timelineTrimCursor(side, h < 1 ? kDefaultCursorHeight : h));
}

void AppController::setTimelineTrimCursor(int side)
{
    setTimelineTrimCursor(side, 0);
}
