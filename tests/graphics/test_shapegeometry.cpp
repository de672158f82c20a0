/*
 * Checks the outlines that shapes produce by reading back the elements of their QPainterPath. Most
 * tests convert the points to box units, where 0..1 spans the box, and compare them with tables of
 * expected vertices. Others test bounds, probe points just inside and outside an edge, or compare
 * with a path built by Qt. Styles start from their defaults, so many of the expected numbers
 * depend on the default head size, thickness, tail and point settings.
 */
#include "graphics/shapegeometry.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>

namespace {

using tovel::ShapeKind;
using tovel::ShapeStyle;

// Off the origin and twice as wide as high, so a forgotten offset or a mix-up of width and height
// changes the result.
const QRectF kBox(10, 20, 200, 100);

// Sets the kind and leaves the other fields at their defaults. Changing a default in ShapeStyle
// therefore moves the expected numbers in the tables below.
ShapeStyle styleOf(ShapeKind kind)
{
    ShapeStyle s;
    s.kind = kind;
    return s;
}

// The path's points in box units (0..1), without the closing line back to the start.
QList<QPointF> boxVertices(const QPainterPath &path, const QRectF &box = kBox)
{
    // For a curve the elements include its control points, so this gives corner points only for
    // shapes made of straight lines. As an example, the point (110, 20) in kBox becomes (0.5, 0).
    QList<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        out.append(QPointF((e.x - box.x()) / box.width(), (e.y - box.y()) / box.height()));
    }
    // A closed path ends with a line back to its first point, so a triangle has four elements and
    // three vertices. The comparison allows for rounding, and the size check keeps a single point
    // from being removed as its own duplicate.
    if (out.size() > 1 && std::abs(out.first().x() - out.last().x()) < 1e-9 && std::abs(out.first().y() - out.last().y()) < 1e-9)
        out.removeLast();
    return out;
}

// Compares point by point, so the starting vertex and the direction must match as well as the
// shape.
void expectVertices(const QPainterPath &path, const QList<QPointF> &expected, const std::string &name)
{
    const QList<QPointF> actual = boxVertices(path);
    // Must stop here when the sizes differ, since the loop indexes both lists by the expected
    // size. It leaves this helper only; the calling test goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-9) << name << " vertex " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-9) << name << " vertex " << i;
    }
}

// Works in the path's own coordinates, not in box units. It looks at stored elements, so a control
// point can match too, while a point in the middle of an edge does not.
bool hasVertexNear(const QPainterPath &path, const QPointF &point, double tolerance = 1e-6)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (std::abs(e.x - point.x()) < tolerance && std::abs(e.y - point.y()) < tolerance)
            return true;
    }
    return false;
}

TEST(ShapeGeometryTest, PolygonKindsVertexTable)
{
    // Points lie at radius 0.5 about the centre. The pentagon's second vertex is 72 degrees on
    // from the top, or 18 degrees above the horizontal, at about (0.976, 0.345).
    const double c5 = std::cos(18 * M_PI / 180) * 0.5, s5 = std::sin(18 * M_PI / 180) * 0.5;
    // The lower pair is 54 degrees below the horizontal, which puts the right one at about (0.794,
    // 0.905).
    const double c5b = std::cos(54 * M_PI / 180) * 0.5, s5b = std::sin(54 * M_PI / 180) * 0.5;
    // Half the width of the hexagon, 0.5 times the cosine of 30 degrees, about 0.433.
    const double h3 = std::sqrt(3.0) / 4;
    struct Case {
        ShapeKind kind;
        QList<QPointF> vertices;
    };
    // Vertices are in box units with y growing downward. The cross uses the default thickness 0.4,
    // centred on 0.5, so its arms run from 0.3 to 0.7.
    const Case cases[] = {
        {ShapeKind::Triangle, {{0.5, 0}, {1, 1}, {0, 1}}},
        {ShapeKind::RightTriangle, {{0, 0}, {1, 1}, {0, 1}}},
        {ShapeKind::Diamond, {{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}},
        {ShapeKind::Pentagon, {{0.5, 0}, {0.5 + c5, 0.5 - s5}, {0.5 + c5b, 0.5 + s5b}, {0.5 - c5b, 0.5 + s5b}, {0.5 - c5, 0.5 - s5}}},
        {ShapeKind::Hexagon, {{0.5, 0}, {0.5 + h3, 0.25}, {0.5 + h3, 0.75}, {0.5, 1}, {0.5 - h3, 0.75}, {0.5 - h3, 0.25}}},
        {ShapeKind::Parallelogram, {{0.22, 0}, {1, 0}, {0.78, 1}, {0, 1}}},
        {ShapeKind::Trapezoid, {{0.2, 0}, {0.8, 0}, {1, 1}, {0, 1}}},
        // Default head size 0.4 and thickness 0.4: shaft 0.3 to 0.7, head from 0.6.
        {ShapeKind::Arrow, {{0, 0.3}, {0.6, 0.3}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0.6, 0.7}, {0, 0.7}}},
        {ShapeKind::DoubleArrow, {{0, 0.5}, {0.4, 0}, {0.4, 0.3}, {0.6, 0.3}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0.6, 0.7}, {0.4, 0.7}, {0.4, 1}}},
        {ShapeKind::BlockArrow, {{0, 0}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0, 1}}},
        {ShapeKind::Chevron, {{0, 0}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0, 1}, {0.4, 0.5}}},
        {ShapeKind::LightningBolt, {{0.58, 0}, {0.16, 0.56}, {0.44, 0.56}, {0.34, 1}, {0.84, 0.4}, {0.54, 0.4}, {0.78, 0}}},
        {ShapeKind::Cross, {{0.3, 0}, {0.7, 0}, {0.7, 0.3}, {1, 0.3}, {1, 0.7}, {0.7, 0.7}, {0.7, 1}, {0.3, 1}, {0.3, 0.7}, {0, 0.7}, {0, 0.3}, {0.3, 0.3}}},
        {ShapeKind::Banner, {{0, 0}, {1, 0}, {0.88, 0.5}, {1, 1}, {0, 1}, {0.12, 0.5}}},
    };
    for (const Case &c : cases)
        expectVertices(tovel::shapePath(styleOf(c.kind), kBox), c.vertices, "kind " + std::to_string(int(c.kind)));

    // The octagon's first vertex is turned 22.5 degrees off the top, so its top edge is flat.
    const QList<QPointF> octagon = boxVertices(tovel::shapePath(styleOf(ShapeKind::Octagon), kBox));
    ASSERT_EQ(octagon.size(), 8);
    // Vertices 0 and 7 are neighbours across the top, so equal heights mean a flat edge.
    EXPECT_NEAR(octagon[0].y(), octagon[7].y(), 1e-9);
    // About 0.691, the right end of that top edge.
    EXPECT_NEAR(octagon[0].x(), 0.5 + 0.5 * std::sin(22.5 * M_PI / 180), 1e-9);
}

// Checks where the outline ends on each side, for kinds with curves as well as straight edges.
// Several shapes do not fill their box: the pentagon, for example, leaves about a tenth of the
// height free at the bottom.
TEST(ShapeGeometryTest, BoundsOfEveryKind)
{
    // p5x is half the width of a pentagon, about 0.476. p5y is the height of its lower vertices,
    // about 0.905; the top vertex is at 0, so it is also the total height.
    const double p5x = 0.5 * std::cos(18 * M_PI / 180), p5y = 0.5 + 0.5 * std::sin(54 * M_PI / 180);
    const double h3 = std::sqrt(3.0) / 4;
    // The octagon's flat sides lie 0.462 from the centre, so its bounds run from about 0.038 to
    // 0.962 on both axes.
    const double o8 = 0.5 * std::cos(22.5 * M_PI / 180);
    struct Case {
        ShapeKind kind;
        // Given as left, top, width and height. The lightning bolt reaches from 0.16 to 0.84, so
        // its width is 0.68.
        QRectF bounds; // in box units
    };
    const Case cases[] = {
        {ShapeKind::Rectangle, {0, 0, 1, 1}},
        {ShapeKind::RoundedRectangle, {0, 0, 1, 1}},
        {ShapeKind::Square, {0, 0, 1, 1}},
        {ShapeKind::Ellipse, {0, 0, 1, 1}},
        {ShapeKind::Triangle, {0, 0, 1, 1}},
        {ShapeKind::RightTriangle, {0, 0, 1, 1}},
        {ShapeKind::Diamond, {0, 0, 1, 1}},
        {ShapeKind::Pentagon, {0.5 - p5x, 0, 2 * p5x, p5y}},
        {ShapeKind::Hexagon, {0.5 - h3, 0, 2 * h3, 1}},
        {ShapeKind::Octagon, {0.5 - o8, 0.5 - o8, 2 * o8, 2 * o8}},
        {ShapeKind::Parallelogram, {0, 0, 1, 1}},
        {ShapeKind::Trapezoid, {0, 0, 1, 1}},
        {ShapeKind::Arrow, {0, 0, 1, 1}},
        {ShapeKind::DoubleArrow, {0, 0, 1, 1}},
        {ShapeKind::BlockArrow, {0, 0, 1, 1}},
        {ShapeKind::CurvedArrow, {0.04, 0, 0.96, 0.98}},
        {ShapeKind::Chevron, {0, 0, 1, 1}},
        {ShapeKind::SpeechBubble, {0, 0, 1, 1}},
        {ShapeKind::SpeechBubbleRect, {0, 0, 1, 1}},
        {ShapeKind::ThoughtBubble, {0, 0, 1, 1}},
        {ShapeKind::Callout, {0, 0, 1, 1}},
        {ShapeKind::Star, {0.5 - p5x, 0, 2 * p5x, p5y}},
        {ShapeKind::LightningBolt, {0.16, 0, 0.68, 1}},
        {ShapeKind::Cloud, {0.02, 0.01, 0.96, 0.97}},
        {ShapeKind::Heart, {0, 0, 1, 1}},
        {ShapeKind::Cross, {0, 0, 1, 1}},
        // The burst's right-hand outer point lies at 0.82 of the radius.
        {ShapeKind::Burst, {0.5 - p5x, 0, p5x + 0.82 * p5x, p5y}},
        {ShapeKind::Banner, {0, 0, 1, 1}},
    };
    // One row per kind. A new kind needs a row here and a new number, and the test of unknown
    // kinds below, which takes 28 as out of range, has to move with it.
    ASSERT_EQ(std::size(cases), 28u);
    for (const Case &c : cases) {
        const QPainterPath path = tovel::shapePath(styleOf(c.kind), kBox);
        const QRectF b = path.boundingRect();
        // Scales the row to kBox: the lightning bolt's left edge is 10 + 0.16 * 200 = 42 and its
        // width 136.
        const QRectF expected(kBox.x() + c.bounds.x() * kBox.width(), kBox.y() + c.bounds.y() * kBox.height(),
                              c.bounds.width() * kBox.width(), c.bounds.height() * kBox.height());
        SCOPED_TRACE("kind " + std::to_string(int(c.kind)));
        // The tolerance is in path units, which is 0.0015 of the box width and 0.003 of its
        // height.
        EXPECT_NEAR(b.left(), expected.left(), 0.3);
        EXPECT_NEAR(b.top(), expected.top(), 0.3);
        EXPECT_NEAR(b.right(), expected.right(), 0.3);
        EXPECT_NEAR(b.bottom(), expected.bottom(), 0.3);
        EXPECT_FALSE(path.isEmpty());
    }
}

// A box with a zero or negative side gives an empty path and an empty text, whatever the kind.
// With a usable box an unknown kind gives a plain rectangle.
TEST(ShapeGeometryTest, EmptyBoxesAndUnknownKinds)
{
    // Runs one step past both ends of the range, so the size check must hold for unknown kinds too
    // and come before the rectangle is drawn for them.
    for (int kind = -1; kind <= 28; ++kind) {
        ShapeStyle style = styleOf(static_cast<ShapeKind>(kind));
        EXPECT_TRUE(tovel::shapePath(style, QRectF(0, 0, 0, 10)).isEmpty()) << kind;
        EXPECT_TRUE(tovel::shapePath(style, QRectF(0, 0, 10, -1)).isEmpty()) << kind;
        EXPECT_TRUE(tovel::shapeSvgPathText(style, QRectF(5, 5, 0, 0)).isEmpty()) << kind;
    }
    QPainterPath rect;
    rect.addRect(kBox);
    // Path equality compares the elements in order, so the fallback has to start at the same
    // corner and run the same way as addRect.
    EXPECT_EQ(tovel::shapePath(styleOf(static_cast<ShapeKind>(28)), kBox), rect);
    EXPECT_EQ(tovel::shapePath(styleOf(static_cast<ShapeKind>(-1)), kBox), rect);
}

// The radius is held between 0 and half the shorter side. For 200 by 100 the limit is 50, so 1000
// becomes 50 and -5 becomes 0.
TEST(ShapeGeometryTest, RoundedRectangleRadiusClamp)
{
    const QRectF box(0, 0, 200, 100);
    struct Case {
        double radius;
        double expected;
    };
    for (const Case &c : {Case{1000, 50}, Case{-5, 0}, Case{0, 0}, Case{12, 12}}) {
        ShapeStyle style = styleOf(ShapeKind::RoundedRectangle);
        style.cornerRadius = c.radius;
        QPainterPath reference;
        reference.addRoundedRect(box, c.expected, c.expected);
        EXPECT_EQ(tovel::shapePath(style, box), reference) << c.radius;
    }
}

// Out of range settings are pulled to a limit, and the limits differ by kind. The expected points
// show which limit was applied.
TEST(ShapeGeometryTest, ArrowCrossAndBannerClamps)
{
    // The style starts from the defaults and both settings are overwritten, so a case does not
    // inherit values from the one before.
    const auto vertices = [](ShapeKind kind, double head, double thickness) {
        ShapeStyle style = styleOf(kind);
        style.headSize = head;
        style.thickness = thickness;
        return boxVertices(tovel::shapePath(style, kBox));
    };
    // Head x and shaft edges of the arrow.
    ShapeStyle arrow = styleOf(ShapeKind::Arrow);
    // The head size is raised to 0.05, which puts the head's base at 0.95. The thickness is raised
    // to 0.05 as well, so the shaft runs from 0.475 to 0.525.
    arrow.headSize = 0.01;
    arrow.thickness = 0;
    expectVertices(tovel::shapePath(arrow, kBox),
                   {{0, 0.475}, {0.95, 0.475}, {0.95, 0}, {1, 0.5}, {0.95, 1}, {0.95, 0.525}, {0, 0.525}}, "thin arrow");
    // A full-height shaft: the head's steps have no length and QPainterPath drops them.
    arrow.headSize = 2;
    // Here the head size stops at 0.9, with its base at 0.1, and the thickness at 1, so the shaft
    // edges meet the box edges.
    arrow.thickness = 5;
    expectVertices(tovel::shapePath(arrow, kBox), {{0, 0}, {0.1, 0}, {1, 0.5}, {0.1, 1}, {0, 1}}, "thick arrow");

    QList<QPointF> cross = vertices(ShapeKind::Cross, 0.4, 0);
    EXPECT_NEAR(cross[0].x(), 0.475, 1e-9);
    EXPECT_NEAR(cross[1].x(), 0.525, 1e-9);
    // The cross stops at thickness 0.95, lower than the arrow's limit of 1. At 1 the arms would
    // fill the box and the notches would vanish.
    cross = vertices(ShapeKind::Cross, 0.4, 1);
    EXPECT_NEAR(cross[0].x(), 0.025, 1e-9);
    EXPECT_NEAR(cross[1].x(), 0.975, 1e-9);

    // The depth of the banner's notch is 0.3 times the head size, held to 0.02..0.4. A head of
    // 0.01 would give 0.003 and is raised, 1.0 gives 0.3 unchanged, and 2.0 would give 0.6 and is
    // cut to 0.4.
    for (const auto &[head, depth] : {std::pair{0.01, 0.02}, std::pair{1.0, 0.3}, std::pair{2.0, 0.4}}) {
        const QList<QPointF> banner = vertices(ShapeKind::Banner, head, 0.4);
        EXPECT_NEAR(banner[2].x(), 1 - depth, 1e-9) << head;
        EXPECT_NEAR(banner[5].x(), depth, 1e-9) << head;
    }
}

// Covers the limits on the number of points and the inner ratio, the uneven rays of a burst, and
// the way shapePath hands the style's settings on.
TEST(ShapeGeometryTest, StarsAndBursts)
{
    const QRectF box(0, 0, 2, 2); // radius 1 about (1, 1)
    // Turns box units into distances from the centre, where 1 is the full radius. Vertices
    // alternate between outer and inner, so index 1 is the first inner one.
    const auto radii = [&](const QPainterPath &path) {
        QList<double> out;
        for (const QPointF &p : boxVertices(path, box))
            out << std::hypot(p.x() * 2 - 1, p.y() * 2 - 1);
        return out;
    };
    EXPECT_EQ(boxVertices(tovel::starPath(box, 2, 0.5, false), box).size(), 6);
    EXPECT_EQ(boxVertices(tovel::starPath(box, 100, 0.5, false), box).size(), 120);
    // The inner ratio is held to 0.05..0.95, so the inner vertices neither fall onto the centre
    // nor reach the outer radius.
    EXPECT_NEAR(radii(tovel::starPath(box, 5, 0, false))[1], 0.05, 1e-9);
    EXPECT_NEAR(radii(tovel::starPath(box, 5, 1, false))[1], 0.95, 1e-9);

    const QList<double> burst = radii(tovel::starPath(box, 5, 0.4, true));
    ASSERT_EQ(burst.size(), 10);
    // In a burst every second outer point is shortened to 0.82. With five points the first and the
    // last are both long, so two long rays stand next to each other at the end of the circle.
    const double expected[] = {1.0, 0.4, 0.82, 0.4, 1.0, 0.4, 0.82, 0.4, 1.0, 0.4};
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(burst[i], expected[i], 1e-9) << i;
    // The top vertex first.
    const QList<QPointF> star = boxVertices(tovel::starPath(box, 5, 0.5, false), box);
    EXPECT_NEAR(star[0].x(), 0.5, 1e-9);
    EXPECT_NEAR(star[0].y(), 0, 1e-9);

    ShapeStyle style = styleOf(ShapeKind::Star);
    style.points = 7;
    style.innerRatio = 0.3;
    // Star and burst share one builder and differ in its last argument, so the points and the
    // ratio must come through unchanged for both.
    EXPECT_EQ(tovel::shapePath(style, box), tovel::starPath(box, 7, 0.3, false));
    style.kind = ShapeKind::Burst;
    EXPECT_EQ(tovel::shapePath(style, box), tovel::starPath(box, 7, 0.3, true));
}

// Fewer than three sides are raised to three. The box is not square, so a regular polygon is
// stretched with it and looks regular in box units alone.
TEST(ShapeGeometryTest, RegularPolygons)
{
    const QRectF box(0, 0, 100, 50);
    EXPECT_EQ(boxVertices(tovel::regularPolygonPath(box, 2, 0), box).size(), 3);
    const QList<QPointF> square = boxVertices(tovel::regularPolygonPath(box, 4, 45), box);
    ASSERT_EQ(square.size(), 4);
    // Turned 45 degrees: the first vertex is at -45 degrees, upper right, and they go clockwise.
    EXPECT_NEAR(square[0].x(), 0.5 + 0.5 * std::sqrt(0.5), 1e-9);
    // Half the square root of 0.5 is about 0.354, which puts the first vertex at about (0.854,
    // 0.146).
    EXPECT_NEAR(square[0].y(), 0.5 - 0.5 * std::sqrt(0.5), 1e-9);
    // Y grows downward, so a larger y for the second vertex means the path turns clockwise on
    // screen.
    EXPECT_GT(square[1].y(), square[0].y());
}

// The box is 1000 units on each side, so expected coordinates read as thousandths of it.
TEST(ShapeGeometryTest, Bubbles)
{
    const QRectF unit(0, 0, 1000, 1000);
    ShapeStyle style = styleOf(ShapeKind::SpeechBubble);
    // Default tail: base (0.16, 0.78) to (0.34, 0.78), tip (0.106, 1).
    const QPainterPath wide = tovel::shapePath(style, unit);
    EXPECT_TRUE(hasVertexNear(wide, {106, 1000}, 1e-3));
    EXPECT_TRUE(hasVertexNear(wide, {160, 780}, 1e-3));
    const QPainterPath narrow = tovel::shapePath(styleOf(ShapeKind::Callout), unit);
    // The callout has the same kind of tail but a narrower one, so its tip is less far to the left
    // than the speech bubble's 106.
    EXPECT_TRUE(hasVertexNear(narrow, {194, 1000}, 1e-3));

    style.tailX = 0;
    const QPainterPath left = tovel::shapePath(style, unit);
    // The default tip lies 144 to the left of the base centre at 250. At tailX 0 the base centre
    // stops at 80, where the same offset would give -64, so the tip is held at the edge of the
    // box.
    EXPECT_TRUE(hasVertexNear(left, {0, 1000}, 1e-3));
    // The left end of the base is not held: 80 less half the base width of 180 is -10, slightly
    // outside the box.
    EXPECT_TRUE(hasVertexNear(left, {-10, 780}, 1e-3));
    style.tailX = 1;
    // The base centre stops at 920 on the right, and 920 - 144 = 776.
    EXPECT_TRUE(hasVertexNear(tovel::shapePath(style, unit), {776, 1000}, 1e-3));

    // The body takes 95 % of the height with tail size 0, half with tail size 1.
    ShapeStyle rect = styleOf(ShapeKind::SpeechBubbleRect);
    rect.tailSize = 0;
    QPainterPath body = tovel::shapePath(rect, unit);
    // The two probes stand 5 units on either side of the body's lower edge at 950. They use x =
    // 700, well to the right of the tail, so that the tail cannot contain them.
    EXPECT_TRUE(body.contains(QPointF(700, 945)));
    EXPECT_FALSE(body.contains(QPointF(700, 955)));
    rect.tailSize = 1;
    body = tovel::shapePath(rect, unit);
    EXPECT_TRUE(body.contains(QPointF(700, 495)));
    EXPECT_FALSE(body.contains(QPointF(700, 505)));
}

// The circle radius is the smaller of 0.06 of the width and 0.09 of the height. The two boxes are
// chosen so that each limit applies once: 24 against 9 in the first, 6 against 36 in the second.
TEST(ShapeGeometryTest, ThoughtBubbleCircles)
{
    const ShapeStyle style = styleOf(ShapeKind::ThoughtBubble);
    // 400 by 100: R = 9 (bound by the height), circle 1 at (100, 89), circle 2 at (60, 94.78), r 5.22.
    QPainterPath p = tovel::shapePath(style, QRectF(0, 0, 400, 100));
    // Probes 0.2 inside and 0.2 outside the radius of 9, straight below the centre, so they fix
    // the radius and the position together.
    EXPECT_TRUE(p.contains(QPointF(100, 89 + 8.8)));
    EXPECT_FALSE(p.contains(QPointF(100, 89 + 9.2)));
    // The second circle is probed on its left. Its edge there is at 60 - 5.22 = 54.78, and the
    // probes are at 54.9 and 54.65.
    EXPECT_TRUE(p.contains(QPointF(60 - 5.1, 94.78)));
    EXPECT_FALSE(p.contains(QPointF(60 - 5.35, 94.78)));
    // 100 by 400: R = 6 (bound by the width), circle 1 at (25, 356).
    p = tovel::shapePath(style, QRectF(0, 0, 100, 400));
    EXPECT_TRUE(p.contains(QPointF(25, 356 + 5.8)));
    EXPECT_FALSE(p.contains(QPointF(25, 356 + 6.2)));
}

// These outlines are curved, so the test uses element counts, single vertices and points inside or
// outside instead of a full vertex table.
TEST(ShapeGeometryTest, HeartCloudAndCurvedArrow)
{
    const QRectF box(0, 0, 100, 100);
    const QPainterPath heart = tovel::heartPath(box);
    // QPainterPath stores a cubic curve as three elements, two control points and the end point.
    // One start and six curves make 19.
    ASSERT_EQ(heart.elementCount(), 1 + 6 * 3);
    EXPECT_EQ(QPointF(heart.elementAt(0).x, heart.elementAt(0).y), QPointF(50, 100));
    // Mirror-symmetric about the vertical centre line.
    const QRectF bounds = heart.boundingRect();
    // The left and right bounds add up to twice the centre line at 50 when the shape is balanced
    // about it.
    EXPECT_NEAR(bounds.left() + bounds.right(), 100, 1e-6);
    EXPECT_TRUE(heart.contains(QPointF(25, 30)) && heart.contains(QPointF(75, 30)));
    // This point is in the notch between the two lobes, near the top of the box and outside the
    // outline.
    EXPECT_FALSE(heart.contains(QPointF(50, 5)));

    const QPainterPath cloud = tovel::cloudPath(box);
    EXPECT_TRUE(cloud.contains(QPointF(54, 5)));
    EXPECT_TRUE(cloud.contains(QPointF(50, 90)));
    // An empty upper left corner: the bounds of the cloud nearly fill the box, but its outline is
    // rounded away from here.
    EXPECT_FALSE(cloud.contains(QPointF(5, 20)));

    ShapeStyle style = styleOf(ShapeKind::CurvedArrow);
    // Default thickness 0.4 puts the inner foot at 0.26.
    EXPECT_TRUE(hasVertexNear(tovel::curvedArrowPath(box, style), {26, 98}));
    style.thickness = 0;
    // Thickness 0 is raised to 0.12, so the shaft keeps a width of 6.6 and the inner foot is at
    // 10.6.
    EXPECT_TRUE(hasVertexNear(tovel::curvedArrowPath(box, style), {0.12 * 0.55 * 100 + 4, 98}));
    EXPECT_TRUE(hasVertexNear(tovel::curvedArrowPath(box, style), {100, 28}));
}

// Without points the path is empty. Otherwise the points are scaled into the box in the order
// given.
TEST(ShapeGeometryTest, NormalizedPolygon)
{
    EXPECT_TRUE(tovel::normalizedPolygonPath(kBox, {}).isEmpty());
    expectVertices(tovel::normalizedPolygonPath(kBox, {{0, 0}, {1, 0.5}, {0.25, 1}}), {{0, 0}, {1, 0.5}, {0.25, 1}}, "polygon");
}

// The text uses absolute M, L and C commands with three decimals and single spaces. The closing
// line is written out as an L back to the start, with no separate close command.
TEST(ShapeGeometryTest, PathText)
{
    const QString rect = tovel::shapeSvgPathText(styleOf(ShapeKind::Rectangle), QRectF(0, 0, 10, 5));
    EXPECT_TRUE(rect.startsWith(QStringLiteral("M 0.000 0.000 L 10.000 0.000"))) << rect.toStdString();
    EXPECT_FALSE(rect.contains(QLatin1Char('C')));
    EXPECT_FALSE(rect.endsWith(QLatin1Char(' ')));
    // Five points for four corners, because the return to the start is spelled out. The end of the
    // string shows that no space is left behind it.
    EXPECT_EQ(rect, QStringLiteral("M 0.000 0.000 L 10.000 0.000 L 10.000 5.000 L 0.000 5.000 L 0.000 0.000"));

    const QString heart = tovel::shapeSvgPathText(styleOf(ShapeKind::Heart), QRectF(0, 0, 100, 100));
    // One C for each of the heart's six curves, each followed by its two control points and its
    // end point.
    EXPECT_EQ(heart.count(QLatin1Char('C')), 6);
    EXPECT_TRUE(heart.startsWith(QStringLiteral("M 50.000 100.000 C 42.000 86.000 0.000 58.000 0.000 31.000 "))) << heart.toStdString();

    const QString triangle = tovel::shapeSvgPathText(styleOf(ShapeKind::Triangle), QRectF(-1, 0, 2, 1));
    // The box starts at x = -1, so negative numbers are covered. The top vertex is at -1 + 0.5 * 2
    // = 0 and has to print without a minus sign.
    EXPECT_EQ(triangle, QStringLiteral("M 0.000 0.000 L 1.000 1.000 L -1.000 1.000 L 0.000 0.000"));
    EXPECT_GT(tovel::shapeSvgPathText(styleOf(ShapeKind::Ellipse), QRectF(0, 0, 10, 10)).count(QLatin1Char('C')), 0);
}

} // namespace
