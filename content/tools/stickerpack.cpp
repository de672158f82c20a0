// Draws the sticker pack shipped with the program: every sticker painted in code as a die-cut
// sticker (the picture inside a white border with a soft shadow) on a transparent square, and the
// pack's manifest listing them by category. Run by hand after changing a sticker:
//   tovel_sticker_pack <pack folder> <bold display face, e.g. Inter-Black.otf>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {

// The edge of the finished picture. The shapes below use literal coordinates on a 512 square with
// its middle at 256, so changing this value alone resizes the canvas but not the art.
constexpr int kSize = 512;
// The width of white seen outside a silhouette, in art units. After the scale of 0.92 in
// drawSticker it comes to about 12 pixels.
constexpr double kBorder = 13.0;
constexpr double kPi = 3.14159265358979;

// The family of the face loaded by main, read by word(). It must be set before any silhouette or
// drawing with letters in it is made.
QString g_family;

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath ellipse(QPointF centre, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

// A closed outline through the points in order.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // addPolygon leaves the outline open; without this a pen would leave out the edge from the
    // last point back to the first.
    path.closeSubpath();
    return path;
}

// An outline of `tips` spikes around a centre, the first straight up: vertex i (of 2 × tips, tips
// and notches taking turns) at the distance radius(i), the whole stretched across and down.
QPainterPath spikes(QPointF centre, int tips, const std::function<double(int)> &radius, QPointF stretch = {1, 1},
                    double turn = 0.0)
{
    QPainterPath path;
    for (int i = 0; i < tips * 2; ++i) {
        // Since y grows downwards, -π/2 points straight up. A step is half the angle between two
        // tips: 5 tips give 10 vertices 36° apart, with tips at even i and notches at odd i.
        const double a = -kPi / 2 + turn + i * kPi / tips;
        const double r = radius(i);
        const QPointF at(centre.x() + r * std::cos(a) * stretch.x(), centre.y() + r * std::sin(a) * stretch.y());
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    path.closeSubpath();
    return path;
}

// A star of `points` tips, the first one straight up.
QPainterPath star(QPointF centre, double outer, double inner, int points)
{
    return spikes(centre, points, [=](int i) { return i % 2 == 0 ? outer : inner; });
}

// A heart `width` wide whose top dip lies at `top`.
QPainterPath heart(QPointF top, double width)
{
    // `top` is the dip between the lobes, not the centre. The tip lies 1.5 × w below it, so a
    // heart 380 wide reaches 285 down. The curves run down the right side and back up the left as
    // its mirror image; the control points at 1.15 × w make the sides bulge slightly past the
    // nominal width.
    const double w = width / 2;
    QPainterPath path(top);
    path.cubicTo(top + QPointF(w * 0.15, -w * 0.75), top + QPointF(w * 1.15, -w * 0.6), top + QPointF(w, w * 0.25));
    path.cubicTo(top + QPointF(w * 0.9, w * 0.8), top + QPointF(w * 0.3, w * 1.1), top + QPointF(0, w * 1.5));
    path.cubicTo(top + QPointF(-w * 0.3, w * 1.1), top + QPointF(-w * 0.9, w * 0.8), top + QPointF(-w, w * 0.25));
    path.cubicTo(top + QPointF(-w * 1.15, -w * 0.6), top + QPointF(-w * 0.15, -w * 0.75), top);
    path.closeSubpath();
    return path;
}

// A cloud of overlapping puffs on a flat base.
QPainterPath cloud(QPointF centre, double width)
{
    // The numbers are those of a cloud 300 wide and are scaled by u. The puffs then span -150 to
    // 150 across, and the base ends 82 below the centre, level with the left puff's lowest point.
    const double u = width / 300.0;
    QPainterPath path;
    // The puffs overlap, and the default odd-even rule would leave holes where two of them meet.
    // simplified() then merges them into one outline, so that a pen draws no edges inside the
    // cloud.
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(centre + QPointF(-80 * u, 20 * u), 70 * u, 62 * u);
    path.addEllipse(centre + QPointF(-10 * u, -30 * u), 88 * u, 86 * u);
    path.addEllipse(centre + QPointF(78 * u, 8 * u), 72 * u, 70 * u);
    path.addRoundedRect(QRectF(centre.x() - 140 * u, centre.y() + 10 * u, 280 * u, 72 * u), 36 * u, 36 * u);
    return path.simplified();
}

// A spiky burst with `count` points of alternating length.
QPainterPath burst(QPointF centre, double outer, double inner, int count)
{
    // Tips have even i, and every second tip has i divisible by 4: with an outer radius of 236 the
    // tips alternate between 236 and 212.4. An even count keeps them alternating all the way
    // round; an odd one puts two long tips side by side at the top.
    return spikes(centre, count, [=](int i) { return i % 2 == 0 ? outer * (i % 4 == 0 ? 1.0 : 0.9) : inner; });
}

// A rounded speech bubble with its tail at the lower left.
QPainterPath speechBubble(const QRectF &box, double radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    // The tail starts well inside the box, so that it joins the rounded corner without a notch.
    const QPainterPath tail = polygon({QPointF(box.left() + box.width() * 0.24, box.bottom() - box.height() * 0.3),
                                       QPointF(box.left() + box.width() * 0.08, box.bottom() + box.height() * 0.32),
                                       QPointF(box.left() + box.width() * 0.44, box.bottom() - box.height() * 0.3)});
    // A union rather than a second subpath, so that the border and the edge run round bubble and
    // tail as one. The tail ends 0.32 of the box's height below the box: for a box of height 262
    // ending at 358, at about 442.
    return path.united(tail);
}

// Text as outlines, centred on a point, in the pack's bold face.
QPainterPath word(const QString &text, QPointF centre, double pixelSize, double spacing = 0.0)
{
    // The family comes from g_family, so the result depends on main having loaded the face first.
    QFont font(g_family);
    font.setWeight(QFont::Black);
    font.setPixelSize(int(pixelSize));
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    QPainterPath path;
    path.addText(0, 0, font, text);
    // Centring uses the bounds of the drawn outlines, not the font's line height or advance, so
    // capitals sit visually in the middle of a shape. The text is laid out at the origin first and
    // moved afterwards.
    const QRectF bounds = path.boundingRect();
    return path.translated(centre - bounds.center());
}

// Two-colour gradients: from the centre outwards, and from top to bottom.
QRadialGradient radial(QPointF centre, double radius, const QColor &inner, const QColor &outer)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0.0, inner);
    gradient.setColorAt(1.0, outer);
    return gradient;
}

// `top` and `bottom` are heights in the painter's coordinates, not shares of the shape. Beyond
// them the end colours simply continue, so they should match the extent of the shape being filled.
QLinearGradient vertical(double top, double bottom, const QColor &upper, const QColor &lower)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0.0, upper);
    gradient.setColorAt(1.0, lower);
    return gradient;
}

// Round joins matter for the wide border: with mitred ones the sharp tips of stars and bursts
// would run out into long points.
QPen roundPen(const QColor &colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The sticker's white border and the soft shadow under it, drawn before its picture.
void dieCut(QPainter &p, const QPainterPath &silhouette)
{
    const QPainterPath shadow = silhouette.translated(0, 7);
    // Six faint layers, from a pen 50 wide down to 30, reach 25 to 15 beyond the shifted outline.
    // Where more of them overlap the shadow is denser, up to about 29% close to the sticker, which
    // gives the soft edge without a blur.
    for (int i = 0; i < 6; ++i) {
        p.setPen(roundPen(QColor(20, 16, 40, 14), kBorder * 2 + 4.0 * (6 - i)));
        p.setBrush(QColor(20, 16, 40, 14));
        p.drawPath(shadow);
    }
    // A pen is centred on its path, so twice the border's width leaves kBorder outside the
    // silhouette. The inner half and the white filling lie under the picture and show wherever the
    // art leaves a part of the silhouette unpainted.
    p.setPen(roundPen(Qt::white, kBorder * 2));
    p.setBrush(Qt::white);
    p.drawPath(silhouette);
}

// A soft white gleam, as light catching a glossy surface.
void gleam(QPainter &p, QPointF centre, double rx, double ry, double turn = -30)
{
    // The move and the turn must not reach what is drawn next, hence save and restore; the
    // caller's pen and brush come back as well.
    p.save();
    p.translate(centre);
    p.rotate(turn);
    p.setPen(Qt::NoPen);
    // The gradient is round with the longer radius, so along the short axis the ellipse ends
    // before the white has faded out: for 56 × 30 the alpha there is still about 93 of 200.
    QRadialGradient g(QPointF(0, 0), std::max(rx, ry));
    g.setColorAt(0.0, QColor(255, 255, 255, 200));
    g.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), rx, ry);
    p.restore();
}

// Sets pen and brush and leaves them set, which some callers use for the shapes they draw directly
// afterwards. A width of 0 turns the pen off explicitly, because Qt draws a pen of width 0 as a
// hairline.
void fill(QPainter &p, const QPainterPath &path, const QBrush &brush, const QColor &outline = Qt::transparent,
          double width = 0.0)
{
    p.setPen(width > 0 ? roundPen(outline, width) : QPen(Qt::NoPen));
    p.setBrush(brush);
    p.drawPath(path);
}

// Without NoBrush an open curve such as a mouth would be filled with the brush left by the
// previous shape.
void stroke(QPainter &p, const QPainterPath &path, const QColor &colour, double width)
{
    p.setPen(roundPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// ---- Faces ---------------------------------------------------------------------------------------

const QColor kInk(74, 44, 23);
// The centre of the face; eyes, mouths and cheeks are given as offsets from it. With the radius of
// 192 the disc spans 70 to 454 from top to bottom.
const QPointF kFace(256, 262);
constexpr double kFaceRadius = 192;

QPainterPath faceShape()
{
    return circle(kFace, kFaceRadius);
}

// Has to come first in a face, because it paints the whole disc and would cover any feature drawn
// before it.
void faceBase(QPainter &p, bool blush = true)
{
    // The light comes from the upper left. The gradient's radius is about 259, while the far edge
    // of the disc is about 278 from its centre, so the darkest colour is reached only at the lower
    // right.
    QRadialGradient g(kFace + QPointF(-50, -70), kFaceRadius * 1.35);
    g.setColorAt(0.0, QColor(255, 232, 110));
    g.setColorAt(0.7, QColor(255, 200, 60));
    g.setColorAt(1.0, QColor(244, 160, 40));
    fill(p, faceShape(), g, QColor(226, 140, 30), 6);
    if (blush) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 120, 110, 110));
        p.drawEllipse(kFace + QPointF(-112, 52), 34, 22);
        p.drawEllipse(kFace + QPointF(112, 52), 34, 22);
    }
    gleam(p, kFace + QPointF(-88, -112), 56, 30);
}

void eye(QPainter &p, QPointF at, double rx = 22, double ry = 32)
{
    fill(p, ellipse(at, rx, ry), kInk);
    // fill() has just left the painter without a pen, so the highlight gets no outline. Both its
    // radii derive from rx, which keeps it round in an oval eye.
    p.setBrush(Qt::white);
    p.drawEllipse(at + QPointF(-rx * 0.3, -ry * 0.4), rx * 0.32, rx * 0.32);
}

// Both eyes closed: arcs whose middle lies `bend` below their ends (above, when negative).
void closedEyes(QPainter &p, double y, double bend, double width)
{
    for (const double x : {-66.0, 66.0}) {
        QPainterPath arc(kFace + QPointF(x - 32, y));
        // The middle of a quadratic curve lies halfway between its chord and its control point, so
        // the control point is set at twice the bend. For a bend of -26 it is 52 above the ends
        // and the arc rises 26.
        arc.quadTo(kFace + QPointF(x, y + 2 * bend), kFace + QPointF(x + 32, y));
        stroke(p, arc, kInk, width);
    }
}

// `depth` is how far the control point lies below the corners, and the curve itself drops half of
// that: with 120 from y = 46 the mouth's lowest point is at 106.
QPainterPath smileCurve(double width, double depth, double y)
{
    QPainterPath path(kFace + QPointF(-width / 2, y));
    path.quadTo(kFace + QPointF(0, y + depth), kFace + QPointF(width / 2, y));
    return path;
}

void drawHappy(QPainter &p)
{
    faceBase(p);
    eye(p, kFace + QPointF(-66, -42));
    eye(p, kFace + QPointF(66, -42));
    stroke(p, smileCurve(190, 120, 46), kInk, 18);
}

void drawWink(QPainter &p)
{
    faceBase(p);
    eye(p, kFace + QPointF(-66, -42));
    QPainterPath closed(kFace + QPointF(40, -36));
    closed.quadTo(kFace + QPointF(68, -70), kFace + QPointF(96, -36));
    stroke(p, closed, kInk, 16);
    QPainterPath mouth(kFace + QPointF(-80, 50));
    mouth.quadTo(kFace + QPointF(0, 140), kFace + QPointF(84, 40));
    stroke(p, mouth, kInk, 18);
    // Drawn after the mouth so that the tongue covers the lower edge of its line.
    fill(p, ellipse(kFace + QPointF(40, 104), 30, 24), QColor(236, 84, 92));
}

void drawInLove(QPainter &p)
{
    faceBase(p, false);
    for (const double x : {-70.0, 70.0}) {
        // The heart is placed by its dip: 92 wide, it reaches 69 further down, from -76 to -7
        // relative to the face's centre.
        const QPainterPath h = heart(kFace + QPointF(x, -76), 92);
        fill(p, h, QColor(232, 44, 72));
        gleam(p, kFace + QPointF(x - 20, -64), 14, 9);
    }
    QPainterPath mouth(kFace + QPointF(-84, 56));
    mouth.quadTo(kFace + QPointF(0, 156), kFace + QPointF(84, 56));
    // Closing the curve adds the straight upper lip. The outline below has the colour of the
    // filling, so it only thickens the mouth and rounds its corners.
    mouth.closeSubpath();
    fill(p, mouth, kInk, kInk, 10);
    fill(p, ellipse(kFace + QPointF(0, 100), 36, 16), QColor(236, 84, 92));
}

void drawSunglasses(QPainter &p)
{
    faceBase(p, false);
    QPainterPath frame;
    // The bridge reaches 8 into each lens. Filling by winding keeps those overlaps solid, and
    // simplified() removes the edges inside them, so that the frame's outline does not cross the
    // lenses.
    frame.setFillRule(Qt::WindingFill);
    frame.addRoundedRect(QRectF(kFace.x() - 160, kFace.y() - 84, 144, 92), 34, 34);
    frame.addRoundedRect(QRectF(kFace.x() + 16, kFace.y() - 84, 144, 92), 34, 34);
    frame.addRect(QRectF(kFace.x() - 24, kFace.y() - 70, 48, 16));
    QLinearGradient lens(0, kFace.y() - 84, 0, kFace.y() + 8);
    lens.setColorAt(0.0, QColor(60, 60, 80));
    lens.setColorAt(1.0, QColor(18, 18, 28));
    fill(p, frame.simplified(), lens, QColor(18, 18, 28), 6);
    p.setPen(roundPen(QColor(255, 255, 255, 150), 10));
    p.drawLine(kFace + QPointF(-132, -58), kFace + QPointF(-104, -70));
    p.drawLine(kFace + QPointF(44, -58), kFace + QPointF(72, -70));
    QPainterPath smirk(kFace + QPointF(-60, 76));
    smirk.quadTo(kFace + QPointF(30, 120), kFace + QPointF(86, 60));
    stroke(p, smirk, kInk, 18);
}

void drawWow(QPainter &p)
{
    faceBase(p);
    for (const double x : {-66.0, 66.0}) {
        fill(p, circle(kFace + QPointF(x, -40), 34), Qt::white, kInk, 8);
        fill(p, circle(kFace + QPointF(x, -36), 16), kInk);
        QPainterPath brow(kFace + QPointF(x - 34, -104));
        brow.quadTo(kFace + QPointF(x, -128), kFace + QPointF(x + 34, -104));
        stroke(p, brow, kInk, 12);
    }
    fill(p, ellipse(kFace + QPointF(0, 80), 38, 50), kInk);
    fill(p, ellipse(kFace + QPointF(0, 104), 22, 16), QColor(236, 84, 92));
}

void drawLaughing(QPainter &p)
{
    faceBase(p);
    closedEyes(p, -32, -26, 16);
    QPainterPath mouth(kFace + QPointF(-110, 30));
    mouth.lineTo(kFace + QPointF(110, 30));
    mouth.quadTo(kFace + QPointF(104, 150), kFace + QPointF(0, 154));
    mouth.quadTo(kFace + QPointF(-104, 150), kFace + QPointF(-110, 30));
    fill(p, mouth, kInk, kInk, 8);
    p.save();
    // The tongue's ellipse reaches 190 below the face's centre, but the mouth ends at 154; the
    // clip cuts it and the teeth to the mouth. It must be lifted again by restore(), or the tears
    // that follow would not appear.
    p.setClipPath(mouth);
    fill(p, ellipse(kFace + QPointF(0, 150), 64, 40), QColor(236, 84, 92));
    p.fillRect(QRectF(kFace.x() - 110, kFace.y() + 30, 220, 24), Qt::white);
    p.restore();
    // x is the side, -1 or 1, and multiplies the horizontal offsets only, so one set of numbers
    // gives two mirrored tears.
    for (const double x : {-1.0, 1.0}) {
        QPainterPath tear(kFace + QPointF(x * 150, -24));
        tear.cubicTo(kFace + QPointF(x * 168, 4), kFace + QPointF(x * 186, 30), kFace + QPointF(x * 166, 44));
        tear.cubicTo(kFace + QPointF(x * 146, 56), kFace + QPointF(x * 126, 30), kFace + QPointF(x * 150, -24));
        QLinearGradient water(0, kFace.y() - 24, 0, kFace.y() + 56);
        water.setColorAt(0.0, QColor(150, 220, 255));
        water.setColorAt(1.0, QColor(60, 150, 240));
        fill(p, tear, water, QColor(40, 120, 210), 4);
    }
}

// Two letters of sleep beside the face's upper right.
const std::pair<QPointF, double> kSleepLetters[] = {{QPointF(392, 104), 112.0}, {QPointF(456, 36), 78.0}};

QPainterPath sleepyShape()
{
    // The letters belong to the silhouette so that they get a white border and a shadow too.
    // Positions and sizes come from the same table drawSleepy uses, which keeps border and letters
    // together.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPath(faceShape());
    for (const auto &[at, size] : kSleepLetters)
        path.addPath(word(QStringLiteral("Z"), at, size));
    return path.simplified();
}

void drawSleepy(QPainter &p)
{
    faceBase(p);
    closedEyes(p, -40, 16, 14);
    fill(p, ellipse(kFace + QPointF(0, 86), 26, 20), kInk);
    for (const auto &[at, size] : kSleepLetters) {
        const QPainterPath z = word(QStringLiteral("Z"), at, size);
        // The white outline is centred on the letter's edge and eats 6 into it; the second
        // filling, without an outline, brings the letter back to its full weight.
        fill(p, z, QColor(90, 120, 230), Qt::white, 12);
        fill(p, z, QColor(90, 120, 230));
    }
}

// ---- Weather ------------------------------------------------------------------------------------

QPainterPath sunShape()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPath(star(QPointF(256, 256), 214, 150, 12));
    path.addEllipse(QPointF(256, 256), 150, 150);
    return path.simplified();
}

void drawSun(QPainter &p)
{
    QRadialGradient rays(QPointF(256, 256), 214);
    // The colours start to change at 0.6 × 214, about 128 from the centre. That is just under the
    // edge of the disc, whose radius is 132, so the visible rays show nearly the whole change.
    rays.setColorAt(0.6, QColor(255, 170, 40));
    rays.setColorAt(1.0, QColor(255, 120, 30));
    fill(p, star(QPointF(256, 256), 214, 150, 12), rays);
    const QRadialGradient disc = radial(QPointF(220, 210), 170, QColor(255, 246, 150), QColor(255, 196, 40));
    fill(p, circle(QPointF(256, 256), 132), disc, QColor(250, 150, 30), 6);
    gleam(p, QPointF(204, 190), 44, 24);
}

void cloudBody(QPainter &p, const QPainterPath &shape, const QColor &top, const QColor &bottom)
{
    // The gradient is fitted to the shape's own bounds, so a cloud of any size runs through both
    // colours in full. The edge is derived from the lower colour.
    const QRectF b = shape.boundingRect();
    QLinearGradient g(0, b.top(), 0, b.bottom());
    g.setColorAt(0.0, top);
    g.setColorAt(1.0, bottom);
    fill(p, shape, g, bottom.darker(115), 6);
}

void drawCloud(QPainter &p)
{
    const QPainterPath shape = cloud(QPointF(256, 250), 400);
    cloudBody(p, shape, QColor(255, 255, 255), QColor(196, 222, 248));
    gleam(p, QPointF(210, 170), 50, 24, -20);
}

// `tip` is the upper point, and the drop ends 1.15 × size below it. For the size of 80 used here
// that is 92, the length of the gradient in drawRain.
QPainterPath drop(QPointF tip, double size)
{
    QPainterPath path(tip);
    path.cubicTo(tip + QPointF(size * 0.3, size * 0.5), tip + QPointF(size * 0.6, size * 0.9),
                 tip + QPointF(0, size * 1.15));
    path.cubicTo(tip + QPointF(-size * 0.6, size * 0.9), tip + QPointF(-size * 0.3, size * 0.5), tip);
    return path;
}

QPainterPath rainShape()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPath(cloud(QPointF(256, 190), 380));
    for (const QPointF d : {QPointF(176, 330), QPointF(256, 356), QPointF(336, 330)})
        path.addPath(drop(d, 80));
    return path.simplified();
}

void drawRain(QPainter &p)
{
    // The same three points and the same size as in rainShape. If only one of the two is changed,
    // the drops no longer lie inside their white border.
    for (const QPointF d : {QPointF(176, 330), QPointF(256, 356), QPointF(336, 330)}) {
        QLinearGradient water(0, d.y(), 0, d.y() + 92);
        water.setColorAt(0.0, QColor(140, 210, 255));
        water.setColorAt(1.0, QColor(40, 130, 236));
        fill(p, drop(d, 80), water, QColor(30, 110, 210), 5);
        gleam(p, d + QPointF(-10, 60), 10, 16, 0);
    }
    cloudBody(p, cloud(QPointF(256, 190), 380), QColor(214, 222, 236), QColor(140, 154, 180));
}

QPainterPath rainbowShape()
{
    QPainterPath arc;
    arc.moveTo(46, 330);
    // Qt measures angles counter-clockwise, so a sweep of -180 from the left end runs over the top
    // to the right end. The inner arc comes back with +180, and closing the path makes the ring's
    // left foot.
    arc.arcTo(QRectF(46, 120, 420, 420), 180, -180);
    arc.lineTo(370, 330);
    arc.arcTo(QRectF(142, 216, 228, 228), 0, 180);
    arc.closeSubpath();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPath(arc);
    path.addPath(cloud(QPointF(110, 350), 170));
    path.addPath(cloud(QPointF(402, 350), 170));
    return path.simplified();
}

void drawRainbow(QPainter &p)
{
    const QColor bands[] = {QColor(236, 64, 80), QColor(250, 146, 50), QColor(252, 210, 60), QColor(90, 196, 100),
                            QColor(60, 150, 236), QColor(130, 90, 210)};
    const double outer = 210;
    const double width = 16;
    for (int i = 0; i < 6; ++i) {
        // The bands touch without gaps: the radii go 210, 194 and so on to 130, and the last band
        // ends at 114. Those are the outer and inner radii of the arc in rainbowShape, both
        // centred on (256, 330).
        const double r = outer - width * i;
        QPainterPath band(QPointF(256 - r, 330));
        band.arcTo(QRectF(256 - r, 330 - r, 2 * r, 2 * r), 180, -180);
        band.lineTo(256 + r - width, 330);
        band.arcTo(QRectF(256 - r + width, 330 - r + width, 2 * (r - width), 2 * (r - width)), 0, 180);
        band.closeSubpath();
        fill(p, band, bands[i]);
    }
    // The clouds come last because they cover the cut ends of the bands: the left one spans x from
    // 25 to 195, the feet 46 to 142.
    cloudBody(p, cloud(QPointF(110, 350), 170), Qt::white, QColor(200, 222, 246));
    cloudBody(p, cloud(QPointF(402, 350), 170), Qt::white, QColor(200, 222, 246));
}

QPainterPath crescent()
{
    // A second circle, shifted up and to the right, is cut out of the disc. The centres are about
    // 98 apart, so the crescent is about 178 + 98 - 150 = 126 thick at its widest.
    QPainterPath moon = circle(QPointF(240, 266), 178);
    return moon.subtracted(circle(QPointF(318, 206), 150));
}

QPainterPath moonShape()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPath(crescent());
    path.addPath(star(QPointF(380, 330), 54, 24, 5));
    path.addPath(star(QPointF(410, 170), 34, 15, 5));
    return path.simplified();
}

void drawMoon(QPainter &p)
{
    const QRadialGradient g = radial(QPointF(160, 240), 260, QColor(255, 248, 200), QColor(250, 206, 90));
    fill(p, crescent(), g, QColor(226, 170, 60), 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 178, 80, 150));
    p.drawEllipse(QPointF(150, 300), 22, 22);
    p.drawEllipse(QPointF(196, 388), 14, 14);
    p.drawEllipse(QPointF(130, 220), 12, 12);
    // Drawn after the moon, since the larger star overlaps the crescent's lower right tip. Centres
    // and radii repeat those in moonShape and have to change together with them.
    fill(p, star(QPointF(380, 330), 54, 24, 5), QColor(255, 220, 80), QColor(236, 170, 40), 4);
    fill(p, star(QPointF(410, 170), 34, 15, 5), QColor(255, 220, 80), QColor(236, 170, 40), 4);
}

QPainterPath snowflakeArms(double width)
{
    // The snowflake is first collected as bare lines; the stroker then turns them into an area
    // `width` wide, which can be filled, outlined and given a border like any other shape.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath lines;
    for (int i = 0; i < 6; ++i) {
        const double a = i * kPi / 3 - kPi / 2;
        const QPointF dir(std::cos(a), std::sin(a));
        // The direction at right angles to the arm, used to send a pair of twigs to its two sides.
        const QPointF side(-dir.y(), dir.x());
        const QPointF c(256, 256);
        lines.moveTo(c);
        lines.lineTo(c + dir * 200);
        for (const double at : {90.0, 150.0}) {
            // The inner twigs are the longer ones. From 90 along the arm they end about 129 out
            // and 56 to the side; from 150 they end at 178 and 40.
            const double len = at < 100 ? 56 : 40;
            lines.moveTo(c + dir * at);
            lines.lineTo(c + dir * (at + len * 0.7) + side * len);
            lines.moveTo(c + dir * at);
            lines.lineTo(c + dir * (at + len * 0.7) - side * len);
        }
    }
    QPainterPath path = stroker.createStroke(lines);
    // The strokes of arms, twigs and the hub cross one another, so the winding rule is needed here
    // too. With a width of 30 the round ends reach 215 from the centre.
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QPointF(256, 256), 44, 44);
    return path.simplified();
}

void drawSnowflake(QPainter &p)
{
    const QRadialGradient g = radial(QPointF(256, 256), 220, QColor(220, 244, 255), QColor(96, 180, 240));
    fill(p, snowflakeArms(30), g, QColor(60, 140, 220), 5);
    fill(p, circle(QPointF(256, 256), 20), Qt::white);
}

QPainterPath boltShape()
{
    return polygon({QPointF(300, 40), QPointF(130, 290), QPointF(240, 290), QPointF(190, 472), QPointF(384, 206),
                    QPointF(272, 206), QPointF(336, 40)});
}

void drawLightning(QPainter &p)
{
    // 40 and 472 are the highest and lowest points of the bolt, so the gradient runs over its
    // whole height.
    const QLinearGradient g = vertical(40, 472, QColor(255, 240, 110), QColor(255, 170, 20));
    fill(p, boltShape(), g, QColor(232, 130, 20), 8);
    gleam(p, QPointF(262, 140), 30, 12, -60);
}

// ---- Fun ----------------------------------------------------------------------------------------

QPainterPath bigHeart()
{
    return heart(QPointF(256, 150), 380);
}

void drawHeart(QPainter &p)
{
    const QRadialGradient g = radial(QPointF(200, 180), 320, QColor(255, 110, 130), QColor(210, 20, 60));
    fill(p, bigHeart(), g, QColor(176, 16, 50), 6);
    gleam(p, QPointF(160, 170), 50, 26, -40);
}

QPainterPath bigStar()
{
    // The centre is set below the middle of the square because a five-pointed star reaches 226 up
    // but only about 183 down: it spans 46 to 455.
    return star(QPointF(256, 272), 226, 100, 5);
}

void drawStar(QPainter &p)
{
    const QRadialGradient g = radial(QPointF(220, 220), 260, QColor(255, 240, 130), QColor(250, 176, 30));
    QPainterPath shape = bigStar();
    fill(p, shape, g, QColor(226, 140, 20), 8);
    gleam(p, QPointF(210, 210), 40, 20);
}

// Four tips lie `size` from the centre. The control points sit close to the centre, at 0.12 of the
// size, and pull the sides inwards between the tips.
QPainterPath sparkle(QPointF centre, double size)
{
    QPainterPath path(centre + QPointF(0, -size));
    path.quadTo(centre + QPointF(size * 0.12, -size * 0.12), centre + QPointF(size, 0));
    path.quadTo(centre + QPointF(size * 0.12, size * 0.12), centre + QPointF(0, size));
    path.quadTo(centre + QPointF(-size * 0.12, size * 0.12), centre + QPointF(-size, 0));
    path.quadTo(centre + QPointF(-size * 0.12, -size * 0.12), centre + QPointF(0, -size));
    path.closeSubpath();
    return path;
}

// The index ties each position to its size below and to its colour in drawSparkles; both loops
// count to 3. A further sparkle needs an entry in all three arrays and a higher count.
const QPointF kSparkles[] = {QPointF(226, 286), QPointF(380, 140), QPointF(390, 372)};
const double kSparkleSizes[] = {190, 96, 70};

QPainterPath sparklesShape()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int i = 0; i < 3; ++i)
        path.addPath(sparkle(kSparkles[i], kSparkleSizes[i]));
    return path.simplified();
}

void drawSparkles(QPainter &p)
{
    const QColor colours[] = {QColor(255, 206, 60), QColor(120, 200, 255), QColor(255, 130, 200)};
    for (int i = 0; i < 3; ++i) {
        const QRadialGradient g = radial(kSparkles[i], kSparkleSizes[i], colours[i].lighter(140), colours[i]);
        fill(p, sparkle(kSparkles[i], kSparkleSizes[i]), g, colours[i].darker(130), 5);
    }
}

QPainterPath balloonBody()
{
    QPainterPath path(QPointF(256, 376));
    path.cubicTo(QPointF(120, 320), QPointF(90, 210), QPointF(110, 140));
    path.cubicTo(QPointF(140, 40), QPointF(372, 40), QPointF(402, 140));
    path.cubicTo(QPointF(422, 210), QPointF(392, 320), QPointF(256, 376));
    path.closeSubpath();
    return path;
}

QPainterPath balloonString()
{
    QPainterPath string(QPointF(256, 394));
    string.cubicTo(QPointF(226, 420), QPointF(290, 446), QPointF(250, 484));
    return string;
}

QPainterPath balloonShape()
{
    // The string is an open line without an area, so it is widened into an outline before it can
    // join the silhouette. It is 8 wide here and 6 when drawn, and the knot is slightly larger
    // here too, so the drawn parts stay inside.
    QPainterPathStroker stroker;
    stroker.setWidth(8);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPath(balloonBody());
    path.addPath(stroker.createStroke(balloonString()));
    path.addPath(polygon({QPointF(256, 372), QPointF(276, 400), QPointF(236, 400)}));
    return path.simplified();
}

void drawBalloon(QPainter &p)
{
    // String and knot go first: the balloon's lower point at 376 then covers the knot's tip at
    // 372.
    stroke(p, balloonString(), QColor(120, 110, 130), 6);
    fill(p, polygon({QPointF(256, 372), QPointF(274, 398), QPointF(238, 398)}), QColor(200, 40, 60));
    const QRadialGradient g = radial(QPointF(200, 150), 300, QColor(255, 120, 130), QColor(214, 30, 60));
    fill(p, balloonBody(), g, QColor(180, 20, 50), 6);
    gleam(p, QPointF(176, 150), 30, 52, 20);
}

QPainterPath giftShape()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(96, 236, 320, 236), 18, 18);
    path.addRoundedRect(QRectF(74, 170, 364, 84), 18, 18);
    // Two plain ellipses stand for the bow in the silhouette, while drawGift draws its loops as
    // curves; the white border follows the ellipses.
    path.addEllipse(QPointF(200, 134), 66, 46);
    path.addEllipse(QPointF(312, 134), 66, 46);
    return path.simplified();
}

void drawGift(QPainter &p)
{
    const QColor ribbon(250, 200, 50);
    for (const double x : {-1.0, 1.0}) {
        QPainterPath loop(QPointF(256, 166));
        loop.cubicTo(QPointF(256 + x * 40, 76), QPointF(256 + x * 150, 80), QPointF(256 + x * 110, 160));
        loop.closeSubpath();
        fill(p, loop, ribbon, ribbon.darker(125), 8);
    }
    QLinearGradient box(96, 0, 416, 0);
    box.setColorAt(0.0, QColor(60, 170, 230));
    box.setColorAt(1.0, QColor(40, 120, 210));
    fill(p, QPainterPath([] {
             QPainterPath b;
             b.addRoundedRect(QRectF(96, 236, 320, 236), 18, 18);
             return b;
         }()),
         box, QColor(30, 100, 180), 6);
    QPainterPath lid;
    lid.addRoundedRect(QRectF(74, 170, 364, 84), 18, 18);
    fill(p, lid, QColor(80, 190, 240), QColor(30, 100, 180), 6);
    // Drawn after box and lid because the ribbon crosses both, from the lid's top at 170 to the
    // box's bottom at 472. The round knot comes last and hides the place where loops and ribbon
    // meet.
    p.fillRect(QRectF(228, 170, 56, 302), ribbon);
    p.setPen(roundPen(ribbon.darker(125), 4));
    p.drawLine(QPointF(228, 172), QPointF(228, 470));
    p.drawLine(QPointF(284, 172), QPointF(284, 470));
    fill(p, circle(QPointF(256, 166), 26), ribbon, ribbon.darker(125), 6);
}

QPainterPath crownShape()
{
    QPainterPath all;
    all.setFillRule(Qt::WindingFill);
    all.addPath(polygon({QPointF(84, 390), QPointF(60, 170), QPointF(170, 260), QPointF(256, 120), QPointF(342, 260),
                         QPointF(452, 170), QPointF(428, 390)}));
    all.addRoundedRect(QRectF(80, 372, 352, 64), 16, 16);
    // The balls sit on the three points of the crown; their centres lie 8 to 10 above the
    // polygon's tips, so the shapes overlap and merge into one.
    for (const QPointF tip : {QPointF(60, 162), QPointF(256, 110), QPointF(452, 162)})
        all.addEllipse(tip, 26, 26);
    return all.simplified();
}

void drawCrown(QPainter &p)
{
    const QLinearGradient gold = vertical(110, 436, QColor(255, 232, 110), QColor(234, 160, 30));
    fill(p, crownShape(), gold, QColor(200, 120, 20), 7);
    QPainterPath band;
    band.addRoundedRect(QRectF(80, 372, 352, 64), 16, 16);
    // crownShape() has merged the band into the rest and lost its upper edge, so the band is
    // painted again on top with an outline of its own.
    fill(p, band, QColor(246, 190, 50), QColor(200, 120, 20), 6);
    const QColor gems[] = {QColor(230, 50, 80), QColor(60, 160, 240), QColor(70, 200, 120)};
    for (int i = 0; i < 3; ++i)
        fill(p, circle(QPointF(156 + i * 100, 404), 20), gems[i], gems[i].darker(140), 4);
    fill(p, ellipse(QPointF(256, 290), 32, 40), QColor(230, 50, 80), QColor(160, 30, 60), 5);
    gleam(p, QPointF(190, 220), 40, 16, -50);
}

QPainterPath notesShape()
{
    QPainterPath path;
    // Heads, stems and beam overlap where they join; with the odd-even rule those joints would
    // become holes.
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QPointF(154, 386), 70, 54);
    path.addEllipse(QPointF(370, 346), 70, 54);
    path.addRect(QRectF(200, 120, 26, 270));
    path.addRect(QRectF(416, 80, 26, 270));
    path.addPath(polygon({QPointF(200, 110), QPointF(442, 64), QPointF(442, 134), QPointF(200, 180)}));
    return path.simplified();
}

void drawMusic(QPainter &p)
{
    const QLinearGradient g = vertical(64, 440, QColor(170, 110, 250), QColor(96, 60, 200));
    p.save();
    // Turns about the middle of the square: a point is shifted by -256 first, then rotated, then
    // shifted back. The silhouette of this sticker in pack() must be turned by the same -8
    // degrees.
    p.translate(256, 256);
    p.rotate(-8);
    p.translate(-256, -256);
    fill(p, notesShape(), g, QColor(70, 40, 160), 6);
    gleam(p, QPointF(134, 368), 26, 14);
    gleam(p, QPointF(350, 328), 26, 14);
    p.restore();
}

QPainterPath flame(QPointF base, double height, double width)
{
    // `base` is the middle of the bottom edge, and the other points are shares of height and width
    // above it. The tip leans 0.06 of the width to the right: for 430 × 360 from (256, 470) it is
    // at about (278, 40).
    QPainterPath path(base + QPointF(0, 0));
    path.cubicTo(base + QPointF(-width * 0.62, 0), base + QPointF(-width * 0.62, -height * 0.4),
                 base + QPointF(-width * 0.36, -height * 0.62));
    path.cubicTo(base + QPointF(-width * 0.3, -height * 0.4), base + QPointF(-width * 0.12, -height * 0.42),
                 base + QPointF(-width * 0.12, -height * 0.58));
    path.cubicTo(base + QPointF(-width * 0.2, -height * 0.8), base + QPointF(0, -height * 0.92),
                 base + QPointF(width * 0.06, -height));
    path.cubicTo(base + QPointF(width * 0.1, -height * 0.78), base + QPointF(width * 0.62, -height * 0.58),
                 base + QPointF(width * 0.56, -height * 0.26));
    path.cubicTo(base + QPointF(width * 0.54, -height * 0.04), base + QPointF(width * 0.3, 0), base);
    path.closeSubpath();
    return path;
}

void drawFire(QPainter &p)
{
    const QLinearGradient outer = vertical(40, 470, QColor(255, 120, 40), QColor(226, 40, 40));
    // The outermost flame has the same numbers as the silhouette in pack(). The two inner ones
    // start 8 and 16 higher, which leaves a rim of the outer colours below them.
    fill(p, flame(QPointF(256, 470), 430, 360), outer, QColor(190, 30, 30), 6);
    const QLinearGradient middle = vertical(160, 470, QColor(255, 200, 60), QColor(255, 140, 40));
    fill(p, flame(QPointF(256, 462), 300, 240), middle);
    fill(p, flame(QPointF(256, 454), 170, 130), QColor(255, 244, 170));
}

// ---- Words --------------------------------------------------------------------------------------

// A word on a shape: the shape filled, the word in its colour with a dark edge, tilted a little.
void wordOn(QPainter &p, const QPainterPath &shape, const QBrush &background, const QColor &edge, const QString &text,
            double size, const QColor &ink, const QColor &inkEdge, double tilt, QPointF centre = QPointF(256, 256))
{
    // The shape is drawn before the painter is turned, so `tilt` affects the word alone. A shape
    // that should lean with its word has to arrive already turned.
    fill(p, shape, background, edge, 8);
    p.save();
    p.translate(centre);
    p.rotate(tilt);
    p.translate(-centre);
    const QPainterPath letters = word(text, centre, size, 2);
    // Three passes: a copy 6 lower as a hard shadow, the letters with an outline 10 wide, then the
    // letters without it. The last pass covers the inner half of the outline, so that the strokes
    // of the letters keep their thickness.
    fill(p, letters.translated(0, 6), inkEdge);
    fill(p, letters, ink, inkEdge, 10);
    fill(p, letters, ink);
    p.restore();
}

QPainterPath wowShape()
{
    return burst(QPointF(256, 256), 236, 172, 14);
}

void drawWowWord(QPainter &p)
{
    const QRadialGradient g = radial(QPointF(256, 230), 240, QColor(255, 246, 120), QColor(255, 196, 40));
    wordOn(p, wowShape(), g, QColor(236, 150, 30), QStringLiteral("WOW!"), 118, QColor(236, 48, 80),
           QColor(120, 20, 50), -8);
}

QPainterPath lolShape()
{
    return speechBubble(QRectF(52, 96, 408, 262), 110);
}

void drawLol(QPainter &p)
{
    const QLinearGradient g = vertical(96, 360, QColor(120, 220, 255), QColor(60, 160, 240));
    // The word is centred at 226, about the middle of the box (96 + 131 = 227), and not at 256,
    // because the tail extends the shape downwards only.
    wordOn(p, lolShape(), g, QColor(40, 120, 210), QStringLiteral("LOL"), 150, Qt::white, QColor(30, 70, 160), -4,
           QPointF(256, 226));
}

QPainterPath omgShape()
{
    return circle(QPointF(256, 256), 214);
}

void drawOmg(QPainter &p)
{
    const QRadialGradient g = radial(QPointF(220, 200), 280, QColor(200, 140, 255), QColor(126, 70, 220));
    wordOn(p, omgShape(), g, QColor(90, 50, 180), QStringLiteral("OMG"), 140, QColor(255, 236, 90), QColor(80, 30, 140),
           8);
    for (const QPointF s : {QPointF(140, 130), QPointF(380, 390)})
        fill(p, sparkle(s, 30), Qt::white);
}

QPainterPath yesShape()
{
    QPainterPath path;
    // The corner radius is half the height of 212, which makes the ends full half circles.
    path.addRoundedRect(QRectF(44, 150, 424, 212), 106, 106);
    return path;
}

void drawYes(QPainter &p)
{
    const QLinearGradient g = vertical(150, 362, QColor(120, 226, 130), QColor(40, 170, 90));
    wordOn(p, yesShape(), g, QColor(30, 130, 70), QStringLiteral("YES!"), 136, Qt::white, QColor(20, 100, 60), -6);
}

QPainterPath boomShape()
{
    // Tips alternate between 238 and 206. The notches take 150, 164 or 178 by a fixed rule, so the
    // burst looks irregular but is the same on every run: i = 1 gives 164, i = 3 gives 150, i = 5
    // gives 178.
    return spikes(QPointF(256, 256), 11,
                  [](int i) { return i % 2 == 0 ? (i % 4 == 0 ? 238.0 : 206.0) : 150.0 + 14 * ((i * 7) % 3); },
                  QPointF(1.04, 0.92));
}

void drawBoom(QPainter &p)
{
    QRadialGradient g(QPointF(256, 256), 240);
    g.setColorAt(0.0, QColor(255, 226, 80));
    g.setColorAt(0.6, QColor(255, 150, 40));
    g.setColorAt(1.0, QColor(236, 70, 40));
    wordOn(p, boomShape(), g, QColor(190, 40, 30), QStringLiteral("BOOM!"), 98, Qt::white, QColor(140, 20, 20), -10);
}

QPainterPath helloShape()
{
    return speechBubble(QRectF(40, 110, 432, 236), 70);
}

void drawHello(QPainter &p)
{
    wordOn(p, helloShape(), QColor(255, 255, 255), QColor(220, 90, 140), QStringLiteral("HELLO"), 100, QColor(236, 70, 130),
           QColor(150, 30, 80), -3, QPointF(256, 228));
}

QPainterPath coolShape()
{
    QPainterPath path;
    path.addRoundedRect(QRectF(48, 150, 416, 212), 36, 36);
    // The path itself is turned, so that the border, the filling and the edge lean together. The
    // angle equals the tilt drawCool passes for the word; the two must stay the same.
    QTransform turn;
    turn.translate(256, 256);
    turn.rotate(-7);
    turn.translate(-256, -256);
    return turn.map(path);
}

void drawCool(QPainter &p)
{
    const QLinearGradient g = vertical(150, 362, QColor(60, 70, 110), QColor(24, 28, 52));
    wordOn(p, coolShape(), g, QColor(16, 18, 36), QStringLiteral("COOL"), 136, QColor(120, 230, 255), QColor(20, 80, 160),
           -7);
}

// ---- The pack -----------------------------------------------------------------------------------

struct StickerArt {
    // Names both the PNG file and the manifest's entry, so it has to be unique in the pack: a
    // repeated id would overwrite the other sticker's picture.
    const char *id;
    const char *label;
    // Has to be one of the category ids that writeManifest lists.
    const char *category;
    // The outline the white border follows, in the same 512 square as the drawing.
    std::function<QPainterPath()> silhouette;
    // Paints over the white silhouette without being clipped to it, so anything drawn outside the
    // outline lands beyond the border.
    std::function<void(QPainter &)> draw;
};

// Built on the first call and shared by the manifest and the drawing loop, which therefore agree
// on stickers and order. It only stores the functions; the shapes are made when drawSticker calls
// them, after the face is loaded.
const QList<StickerArt> &pack()
{
    static const QList<StickerArt> stickers = {
        {"happy", "Happy", "faces", faceShape, drawHappy},
        {"wink", "Wink", "faces", faceShape, drawWink},
        {"in_love", "In love", "faces", faceShape, drawInLove},
        {"sunglasses", "Sunglasses", "faces", faceShape, drawSunglasses},
        {"surprised", "Surprised", "faces", faceShape, drawWow},
        {"laughing", "Laughing", "faces", faceShape, drawLaughing},
        {"sleepy", "Sleepy", "faces", sleepyShape, drawSleepy},
        {"wow", "Wow!", "words", wowShape, drawWowWord},
        {"lol", "LOL", "words", lolShape, drawLol},
        {"omg", "OMG", "words", omgShape, drawOmg},
        {"yes", "Yes!", "words", yesShape, drawYes},
        {"boom", "Boom!", "words", boomShape, drawBoom},
        {"hello", "Hello", "words", helloShape, drawHello},
        {"cool", "Cool", "words", coolShape, drawCool},
        {"sun", "Sun", "weather", sunShape, drawSun},
        {"cloud", "Cloud", "weather", [] { return cloud(QPointF(256, 250), 400); }, drawCloud},
        {"rain", "Rain", "weather", rainShape, drawRain},
        {"rainbow", "Rainbow", "weather", rainbowShape, drawRainbow},
        {"moon", "Moon and stars", "weather", moonShape, drawMoon},
        {"snowflake", "Snowflake", "weather", [] { return snowflakeArms(30); }, drawSnowflake},
        {"lightning", "Lightning", "weather", boltShape, drawLightning},
        {"heart", "Heart", "fun", bigHeart, drawHeart},
        {"star", "Star", "fun", bigStar, drawStar},
        {"sparkles", "Sparkles", "fun", sparklesShape, drawSparkles},
        {"balloon", "Balloon", "fun", balloonShape, drawBalloon},
        {"gift", "Gift", "fun", giftShape, drawGift},
        {"crown", "Crown", "fun", crownShape, drawCrown},
        {"music", "Music", "fun",
         [] {
             // The same turn as in drawMusic, applied here to the outline because dieCut draws
             // with an unturned painter.
             QTransform turn;
             turn.translate(256, 256);
             turn.rotate(-8);
             turn.translate(-256, -256);
             return turn.map(notesShape());
         },
         drawMusic},
        {"fire", "Fire", "fun", [] { return flame(QPointF(256, 470), 430, 360); }, drawFire},
    };
    return stickers;
}

QImage drawSticker(const StickerArt &art)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and whatever the sticker does not cover must be
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The art is drawn on a 512 square; a margin keeps the border and the shadow inside it.
    p.translate(kSize / 2.0, kSize / 2.0);
    // Shrinks the art about its middle: the 512 square lands between about 20 and 492, which
    // leaves some 20 pixels on each side. A point at y = 472 comes to about 455.
    p.scale(0.92, 0.92);
    p.translate(-256, -256);
    // The border and shadow must go first, as their white filling would cover the picture.
    dieCut(p, art.silhouette());
    art.draw(p);
    p.end();
    return image;
}

// Lists every sticker of the pack without looking at whether its picture has been written; main
// calls it before the drawing starts.
bool writeManifest(const QDir &dir)
{
    QJsonArray stickers;
    for (const StickerArt &art : pack())
        stickers.append(QJsonObject{{"id", art.id},
                                    {"label", art.label},
                                    {"category", art.category},
                                    {"file", QStringLiteral("%1.png").arg(QLatin1String(art.id))}});
    // The arrays keep the order given here, for categories as well as stickers. The keys of an
    // object do not: QJsonObject sorts them, so the file's keys are in alphabetical order.
    const QJsonObject manifest{
        {"id", "basics"},
        {"name", "Basics"},
        {"license", "CC0-1.0"},
        // After the packs a user installs, which keep their own order.
        {"order", 100},
        {"categories", QJsonArray{QJsonObject{{"id", "faces"}, {"label", "Faces"}},
                                  QJsonObject{{"id", "words"}, {"label", "Words"}},
                                  QJsonObject{{"id", "weather"}, {"label", "Weather"}},
                                  QJsonObject{{"id", "fun"}, {"label", "Fun"}}}},
        {"stickers", stickers}};
    QFile file(dir.filePath(QStringLiteral("pack.json")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    return true;
}

} // namespace

// Exits with 2 for missing arguments and 1 when the face, the folder, the manifest or any sticker
// failed.
int main(int argc, char **argv)
{
    // Has to exist before the font database is used and text is drawn.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tovel_sticker_pack <pack folder> <bold display face>\n");
        return 2;
    }
    // A negative id means that the file could not be loaded as a font. The check for an empty list
    // of families protects the call of first() below.
    const int face = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    if (face < 0 || QFontDatabase::applicationFontFamilies(face).isEmpty()) {
        std::fprintf(stderr, "cannot load the face %s\n", argv[2]);
        return 1;
    }
    g_family = QFontDatabase::applicationFontFamilies(face).first();
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder is already there, so the program can be run again on
    // the same pack.
    if (!QDir().mkpath(dir.path()))
        return 1;
    // A manifest that cannot be opened does not stop the run: the stickers are still drawn, and
    // the failure shows in the exit code.
    bool ok = writeManifest(dir);
    for (const StickerArt &art : pack()) {
        // Must give the same name as the "file" entry in writeManifest.
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(art.id)));
        // The strongest compression: the pictures are written once and read often.
        if (drawSticker(art).convertToFormat(QImage::Format_ARGB32).save(path, "PNG", 0)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
