/*
 * Builds the outline of a shape as a QPainterPath from its style and a box, and can spell the same
 * outline as SVG path text. Most shapes are laid out in unit coordinates, with (0, 0) at the top
 * left and (1, 1) at the bottom right, and stretched to the box; rounded bodies and tails are
 * worked out in box units. One switch over the kind picks the builder, and the text is made by
 * walking the finished path, so the two forms agree. Nothing is stored between calls.
 */
#include "graphics/shapegeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovel {
namespace {

// Unlike std::clamp this stays defined when lo is above hi; lo then wins.
double clampTo(double value, double lo, double hi)
{
    return std::max(std::min(value, hi), lo);
}

// In a box starting at x = 10 and 200 wide, u = 0.25 gives 60. Values outside 0 to 1 land outside
// the box.
QPointF boxPoint(const QRectF &box, double u, double v)
{
    return {box.x() + u * box.width(), box.y() + v * box.height()};
}

} // namespace

QPainterPath normalizedPolygonPath(const QRectF &box, const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(boxPoint(box, points.first().x(), points.first().y()));
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(boxPoint(box, points[i].x(), points[i].y()));
    path.closeSubpath();
    return path;
}

// The vertices lie on the ellipse inscribed in the box, so a box that is not square stretches the
// polygon. Fewer than three sides count as three.
QPainterPath regularPolygonPath(const QRectF &box, int sides, double rotationDeg)
{
    const int n = std::max(sides, 3);
    const QPointF c = box.center();
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
        // The -90 degrees put the first vertex at the top, and since y grows downwards the angles
        // run clockwise. An octagon turned by 22.5 degrees gets a flat top edge instead, and
        // reaches only 0.924 of the half width and half height.
        const double a = 2 * std::numbers::pi * i / n + (rotationDeg - 90) * std::numbers::pi / 180;
        const QPointF vertex(c.x() + std::cos(a) * rx, c.y() + std::sin(a) * ry);
        if (i == 0)
            path.moveTo(vertex);
        else
            path.lineTo(vertex);
    }
    path.closeSubpath();
    return path;
}

// Walks 2n vertices clockwise from the top, tips at even steps and inner corners at odd ones: 5
// points give 10 vertices, 36 degrees apart.
QPainterPath starPath(const QRectF &box, int points, double innerRatio, bool burst)
{
    const int n = std::clamp(points, 3, 60);
    const double ir = clampTo(innerRatio, 0.05, 0.95);
    const QPointF c = box.center();
    const double rx = box.width() / 2;
    const double ry = box.height() / 2;
    QPainterPath path;
    for (int i = 0; i < 2 * n; ++i) {
        const double a = i * std::numbers::pi / n - std::numbers::pi / 2;
        double f = 1.0;
        if (i % 2 == 1)
            f = ir;
        else if (burst && (i & 2))
            f = 0.82;
        const QPointF vertex(c.x() + std::cos(a) * f * rx, c.y() + std::sin(a) * f * ry);
        if (i == 0)
            path.moveTo(vertex);
        else
            path.lineTo(vertex);
    }
    path.closeSubpath();
    return path;
}

QPainterPath bubblePath(const QRectF &box, const ShapeStyle &style, bool roundedBody, bool thought, bool narrowTail)
{
    const double x = box.x();
    const double y = box.y();
    const double w = box.width();
    const double h = box.height();
    const double ts = clampTo(style.tailSize, 0.05, 0.5);
    // The tail's share is cut from the bottom: a height of 200 and a tail size of 0.25 leave 150
    // for the body and 50 for the tail.
    const QRectF body(x, y, w, h * (1 - ts));

    QPainterPath path;
    if (roundedBody) {
        // The corner radius is a length in box units, not a fraction, and is limited by the body,
        // which is lower than the box.
        const double r = clampTo(style.cornerRadius, 0, std::min(body.width(), body.height()) / 2);
        path.addRoundedRect(body, r, r);
    } else {
        path.addEllipse(body);
    }

    const double tx = clampTo(style.tailX, 0.08, 0.92);
    if (thought) {
        // Two shrinking circles stand in for the tail. At 400 by 200 with a tail size of 0.25 the
        // larger radius is min(22.5, 24) = 22.5 and its centre is at 172.5, so the circle just
        // touches the body's lower edge at 150. Where the width sets the limit, a gap opens.
        const double R = std::min(h * ts * 0.45, w * 0.06);
        const double r2 = 0.58 * R;
        const double x1 = std::max(std::min(x + w * tx, x + w - R), x + R);
        const double y1 = std::min(y + h * (1 - 0.55 * ts), y + h - R);
        // The smaller circle sits a tenth of the width further left and rests on the bottom of the
        // box; the limits keep it within the sides.
        const double x2 = std::max(std::min(x + w * tx - 0.1 * w, x + w - r2), x + r2);
        const double y2 = y + h - r2;
        QPainterPath circles;
        circles.addEllipse(QPointF(x1, y1), R, R);
        circles.addEllipse(QPointF(x2, y2), r2, r2);
        // Uniting merges overlapping parts into one outline, so a stroke draws no seams inside;
        // circles clear of the body stay separate subpaths.
        return path.united(circles);
    }

    const double half = narrowTail ? 0.035 : 0.09;
    // The base lies 2% of the height above the lower edge of the body's rectangle, so that the
    // tail overlaps rather than merely touches it.
    const double yb = y + h * (1 - ts - 0.02);
    QPainterPath tail;
    tail.moveTo(x + w * (tx - half), yb);
    tail.lineTo(x + w * (tx + half), yb);
    // The tip leans left of the base but not past the left side of the box: with a tail at 0.3 and
    // a half width of 0.09 the base runs from 0.21 to 0.39 and the tip is at 0.156.
    tail.lineTo(x + w * std::max(tx - 1.6 * half, 0.0), y + h);
    tail.closeSubpath();
    return path.united(tail);
}

QPainterPath cloudPath(const QRectF &box)
{
    const double w = box.width();
    const double h = box.height();
    QPainterPath base;
    // The radius is half the height of this band, which rounds its ends fully if the box is wide
    // enough. All three puffs reach below its top at 0.48, so the union is one piece.
    base.addRoundedRect(QRectF(box.x() + 0.02 * w, box.y() + 0.48 * h, 0.96 * w, 0.5 * h), 0.25 * h, 0.25 * h);
    QPainterPath puffs;
    puffs.addEllipse(boxPoint(box, 0.3, 0.46), 0.2 * w, 0.28 * h);
    puffs.addEllipse(boxPoint(box, 0.54, 0.34), 0.24 * w, 0.33 * h);
    puffs.addEllipse(boxPoint(box, 0.76, 0.48), 0.18 * w, 0.25 * h);
    return base.united(puffs);
}

QPainterPath curvedArrowPath(const QRectF &box, const ShapeStyle &style)
{
    // Where the inner edge meets the bottom. The outer edge stays at 0.04, so thickness 0.12 to
    // 0.6 puts this at 0.106 to 0.37. Only the tail end widens; the arrow head and the shaft's
    // joint with it, 0.15 to 0.41, are fixed.
    const double s = clampTo(style.thickness, 0.12, 0.6) * 0.55 + 0.04;
    const auto p = [&](double u, double v) { return boxPoint(box, u, v); };
    QPainterPath path;
    path.moveTo(p(0.04, 0.98));
    path.cubicTo(p(0.04, 0.32), p(0.34, 0.06), p(0.68, 0.15));
    path.lineTo(p(0.68, 0));
    path.lineTo(p(1, 0.28));
    path.lineTo(p(0.68, 0.56));
    path.lineTo(p(0.68, 0.41));
    path.cubicTo(p(0.46, 0.35), p(s, 0.46), p(s, 0.98));
    path.closeSubpath();
    return path;
}

QPainterPath heartPath(const QRectF &box)
{
    const auto p = [&](double u, double v) { return boxPoint(box, u, v); };
    QPainterPath path;
    // Runs from the bottom tip up the left lobe to the notch at (0.5, 0.18) and back down the
    // right. The right half mirrors the left with u replaced by 1 - u, so a change to one side
    // needs its counterpart.
    path.moveTo(p(0.5, 1));
    path.cubicTo(p(0.42, 0.86), p(0, 0.58), p(0, 0.31));
    path.cubicTo(p(0, 0.11), p(0.18, 0), p(0.32, 0));
    path.cubicTo(p(0.42, 0), p(0.5, 0.09), p(0.5, 0.18));
    path.cubicTo(p(0.5, 0.09), p(0.58, 0), p(0.68, 0));
    path.cubicTo(p(0.82, 0), p(1, 0.11), p(1, 0.31));
    path.cubicTo(p(1, 0.58), p(0.58, 0.86), p(0.5, 1));
    path.closeSubpath();
    return path;
}

QPainterPath shapePath(const ShapeStyle &style, const QRectF &box)
{
    QPainterPath path;
    // Written as negations so that a NaN size is refused along with zero and negative ones; the
    // result is then an empty path.
    if (!(box.width() > 0) || !(box.height() > 0))
        return path;
    const double h = clampTo(style.headSize, 0.05, 0.9);
    const double t = clampTo(style.thickness, 0.05, 1.0);
    // The shaft is centred on the box: thickness 0.4 makes it run from 0.3 to 0.7 of the height.
    const double y0 = 0.5 - t / 2;
    const double y1 = 0.5 + t / 2;
    const auto polygon = [&](const QList<QPointF> &points) { return normalizedPolygonPath(box, points); };

    switch (style.kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::Square:
        // A square is not enforced here: it fills whatever box it is given.
        path.addRect(box);
        return path;
    case ShapeKind::RoundedRectangle: {
        const double r = clampTo(style.cornerRadius, 0, std::min(box.width(), box.height()) / 2);
        path.addRoundedRect(box, r, r);
        return path;
    }
    case ShapeKind::Ellipse:
        path.addEllipse(box);
        return path;
    case ShapeKind::Triangle:
        return polygon({{0.5, 0}, {1, 1}, {0, 1}});
    case ShapeKind::RightTriangle:
        return polygon({{0, 0}, {1, 1}, {0, 1}});
    case ShapeKind::Diamond:
        return polygon({{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}});
    case ShapeKind::Pentagon:
        return regularPolygonPath(box, 5, 0);
    case ShapeKind::Hexagon:
        return regularPolygonPath(box, 6, 0);
    case ShapeKind::Octagon:
        return regularPolygonPath(box, 8, 22.5);
    case ShapeKind::Parallelogram:
        return polygon({{0.22, 0}, {1, 0}, {0.78, 1}, {0, 1}});
    case ShapeKind::Trapezoid:
        return polygon({{0.2, 0}, {0.8, 0}, {1, 1}, {0, 1}});
    case ShapeKind::Arrow:
        return polygon({{0, y0}, {1 - h, y0}, {1 - h, 0}, {1, 0.5}, {1 - h, 1}, {1 - h, y1}, {0, y1}});
    case ShapeKind::DoubleArrow:
        return polygon({{0, 0.5}, {h, 0}, {h, y0}, {1 - h, y0}, {1 - h, 0}, {1, 0.5}, {1 - h, 1}, {1 - h, y1},
                        {h, y1}, {h, 1}});
    case ShapeKind::BlockArrow:
        return polygon({{0, 0}, {1 - h, 0}, {1, 0.5}, {1 - h, 1}, {0, 1}});
    case ShapeKind::CurvedArrow:
        return curvedArrowPath(box, style);
    case ShapeKind::Chevron:
        // The notch on the left is as deep as the point on the right: with a head size of 0.3 they
        // reach 0.3 and start at 0.7.
        return polygon({{0, 0}, {1 - h, 0}, {1, 0.5}, {1 - h, 1}, {0, 1}, {h, 0.5}});
    case ShapeKind::SpeechBubble:
        return bubblePath(box, style, false, false, false);
    case ShapeKind::SpeechBubbleRect:
        return bubblePath(box, style, true, false, false);
    case ShapeKind::ThoughtBubble:
        return bubblePath(box, style, false, true, false);
    case ShapeKind::Callout:
        return bubblePath(box, style, true, false, true);
    case ShapeKind::Star:
        return starPath(box, style.points, style.innerRatio, false);
    case ShapeKind::LightningBolt:
        return polygon({{0.58, 0}, {0.16, 0.56}, {0.44, 0.56}, {0.34, 1}, {0.84, 0.4}, {0.54, 0.4}, {0.78, 0}});
    case ShapeKind::Cloud:
        return cloudPath(box);
    case ShapeKind::Heart:
        return heartPath(box);
    case ShapeKind::Cross: {
        // The limit of 0.95 keeps the inner corners apart from the box's own. Thickness 0.3 puts
        // the arms between 0.35 and 0.65.
        const double s = clampTo(style.thickness, 0.05, 0.95) / 2;
        const double a = 0.5 - s;
        const double b = 0.5 + s;
        return polygon({{a, 0}, {b, 0}, {b, a}, {1, a}, {1, b}, {b, b}, {b, 1}, {a, 1}, {a, b}, {0, b}, {0, a}, {a, a}});
    }
    case ShapeKind::Burst:
        return starPath(box, style.points, style.innerRatio, true);
    case ShapeKind::Banner: {
        // Depth of the notches on both ends, 0.15 for a head size of 0.5; at most 0.4, so that the
        // two never meet.
        const double d = clampTo(style.headSize * 0.3, 0.02, 0.4);
        return polygon({{0, 0}, {1, 0}, {1 - d, 0.5}, {1, 1}, {0, 1}, {d, 0.5}});
    }
    }
    // Every case above returns, so this is reached only by a kind value without a case, which
    // draws as a rectangle.
    path.addRect(box);
    return path;
}

QString shapeSvgPathText(const ShapeStyle &style, const QRectF &box)
{
    const QPainterPath path = shapePath(style, box);
    // Fixed notation with a point and three decimals, whatever the user's locale: 1.5 becomes
    // "1.500".
    const auto num = [](double v) { return QString::number(v, 'f', 3); };
    QString text;
    const int count = path.elementCount();
    // Closing a subpath adds a line back to its start if the path is not there yet, so no separate
    // close command is written. A triangle in a 100 by 100 box at the origin ends with "L 50.000
    // 0.000", its starting point.
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            text += QStringLiteral("M %1 %2 ").arg(num(e.x), num(e.y));
        } else if (e.isLineTo()) {
            text += QStringLiteral("L %1 %2 ").arg(num(e.x), num(e.y));
        } else if (e.isCurveTo() && i + 2 < count) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            text += QStringLiteral("C %1 %2 %3 %4 %5 %6 ")
                        .arg(num(e.x), num(e.y), num(c2.x), num(c2.y), num(end.x), num(end.y));
            // Qt stores a cubic as three elements, the first control point followed by the second
            // and the end point; the last two were read here and must not be visited again.
            // Ellipses and rounded corners are stored as cubics too, so M, L and C suffice.
            i += 2;
        }
    }
    return text.trimmed();
}

} // namespace tovel
