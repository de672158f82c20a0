#include "compositor/clipmaskraster.h"
#include "graphics/shapegeometry.h"
#include "model/project.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

using tovel::ClipMask;
using tovel::MaskShape;

namespace {

ClipMask maskOf(MaskShape shape)
{
    ClipMask mask;
    mask.shape = shape;
    return mask;
}

int at(const QImage &image, int x, int y)
{
    return image.constScanLine(y)[x];
}

QImage uniform(int w, int h, int value)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(value);
    return image;
}

// The path filled as the rasterizer fills it, for comparing shapes built elsewhere.
QImage filled(const QPainterPath &path, int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    return image;
}

// The feather blur as first written: every pixel the integer mean of its (2r + 1)^2 window, in
// radius / 2 passes (1 .. 8) unless `passes` says otherwise.
QImage plainBlur(const QImage &image, int radius, int passes = 0)
{
    if (passes < 1)
        passes = std::clamp(radius / 2, 1, 8);
    const int w = image.width(), h = image.height();
    QImage in = image.convertToFormat(QImage::Format_ARGB32);
    QImage out;
    for (int pass = 0; pass < passes; ++pass) {
        out = QImage(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                long long sum = 0;
                for (int dy = -radius; dy <= radius; ++dy) {
                    for (int dx = -radius; dx <= radius; ++dx) {
                        const QRgb p = in.pixel(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1));
                        sum += (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
                    }
                }
                out.scanLine(y)[x] = uchar(sum / ((2 * radius + 1) * (2 * radius + 1)));
            }
        }
        in = out.convertToFormat(QImage::Format_ARGB32);
    }
    return out;
}

QImage randomPicture(int w, int h, quint32 seed, QImage::Format format)
{
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y)
        random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), w);
    return image.convertToFormat(format);
}

} // namespace

TEST(ClipMaskRaster, RectangleCoversItsSquareAndInvertsToTheRest)
{
    ClipMask mask = maskOf(MaskShape::Rectangle);
    for (bool invert : {false, true}) {
        mask.invert = invert;
        const QImage m = rasterizeMask(mask, 100, 100);
        ASSERT_EQ(m.format(), QImage::Format_Grayscale8);
        ASSERT_EQ(m.size(), QSize(100, 100));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inside = x >= 20 && x < 80 && y >= 20 && y < 80;
                ASSERT_EQ(at(m, x, y), inside != invert ? 255 : 0) << x << "," << y << " invert " << invert;
            }
    }
}

TEST(ClipMaskRaster, ShapesFollowTheirOutlines)
{
    // Ellipse: radii 30 and 20 around (50, 40) on 100 x 80.
    ClipMask ellipse = maskOf(MaskShape::Ellipse);
    ellipse.y = 0.5;
    ellipse.h = 0.5;
    const QImage e = rasterizeMask(ellipse, 100, 80);
    EXPECT_EQ(at(e, 50, 40), 255);
    EXPECT_EQ(at(e, 78, 40), 255);
    EXPECT_EQ(at(e, 50, 22), 255);
    EXPECT_EQ(at(e, 21, 21), 0) << "outside the ellipse, inside its box";
    EXPECT_EQ(at(e, 85, 40), 0);

    // Star: the pentagon of the square around the centre, built turned by the rotation.
    ClipMask star = maskOf(MaskShape::Star);
    star.rotation = 10;
    const QRectF square(20, 20, 60, 60);
    const QImage s = rasterizeMask(star, 100, 100);
    EXPECT_EQ(s, filled(tovel::regularPolygonPath(square, 5, 10), 100, 100));
    EXPECT_NE(s, filled(tovel::regularPolygonPath(square, 5, 0), 100, 100));
    EXPECT_NE(s, rasterizeMask(maskOf(MaskShape::Star), 100, 100));

    // Heart: the heart of the square (r = the smaller radius) around the centre, rotated.
    ClipMask heart = maskOf(MaskShape::Heart);
    heart.w = 0.8;
    EXPECT_EQ(rasterizeMask(heart, 100, 100), filled(tovel::heartPath(square), 100, 100));
    heart.rotation = 90;
    QTransform turn;
    turn.translate(50, 50);
    turn.rotate(90);
    turn.translate(-50, -50);
    EXPECT_EQ(rasterizeMask(heart, 100, 100), filled(turn.map(tovel::heartPath(square)), 100, 100));

    // Bars: two full-width bars of ry = 10 pixels; rotation has no effect.
    ClipMask bars = maskOf(MaskShape::Bars);
    bars.h = 0.2;
    const QImage b = rasterizeMask(bars, 60, 100);
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(at(b, 30, y), (y < 10 || y >= 90) ? 255 : 0) << y;
    EXPECT_EQ(at(b, 0, 5), 255);
    EXPECT_EQ(at(b, 59, 95), 255);
    bars.rotation = 30;
    EXPECT_EQ(rasterizeMask(bars, 60, 100), b);

    // Freeform: the polygon through the points, unrotated; without points nothing shows
    // (everything when inverted).
    ClipMask free = maskOf(MaskShape::Freeform);
    free.points = {QPointF(0.1, 0.1), QPointF(0.9, 0.1), QPointF(0.1, 0.9)};
    free.rotation = 45;
    const QImage f = rasterizeMask(free, 100, 100);
    EXPECT_EQ(at(f, 20, 20), 255);
    EXPECT_EQ(at(f, 80, 80), 0);
    EXPECT_EQ(f, filled([] {
        QPainterPath p;
        p.addPolygon(QPolygonF{QPointF(10, 10), QPointF(90, 10), QPointF(10, 90)});
        p.closeSubpath();
        return p;
    }(), 100, 100));
    free.points.clear();
    QImage none = rasterizeMask(free, 10, 10);
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none, uniform(10, 10, 0));
    free.invert = true;
    none = rasterizeMask(free, 10, 10);
    EXPECT_EQ(none, uniform(10, 10, 255));
    EXPECT_TRUE(maskShapePath(free, 10, 10).isEmpty());
}

TEST(ClipMaskRaster, NothingToRasterize)
{
    EXPECT_TRUE(rasterizeMask(maskOf(MaskShape::None), 10, 10).isNull());
    EXPECT_TRUE(rasterizeMask(maskOf(MaskShape::Matte), 10, 10).isNull());
    EXPECT_TRUE(rasterizeMask(maskOf(MaskShape::Rectangle), 0, 10).isNull());
    EXPECT_TRUE(rasterizeMask(maskOf(MaskShape::Rectangle), 10, -1).isNull());
    // A tiny mask keeps a radius of at least one pixel.
    ClipMask dot = maskOf(MaskShape::Rectangle);
    dot.w = 0.001;
    dot.h = 0.001;
    EXPECT_EQ(maskShapePath(dot, 100, 100).boundingRect(), QRectF(49, 49, 2, 2));
}

TEST(ClipMaskRaster, FeatherBlursWithItsRadiusAndPassCount)
{
    ClipMask mask = maskOf(MaskShape::Ellipse);
    const QImage sharp = rasterizeMask(mask, 60, 40);
    struct Case {
        double feather;
        int radius;
    };
    // Feather 1: radius 1 in one pass; 5: radius 5 in two; 40: radius 40 in eight; 2.9 truncates.
    for (const Case &c : {Case{1, 1}, Case{2.9, 2}, Case{5, 5}, Case{40, 40}}) {
        mask.feather = c.feather;
        const QImage soft = rasterizeMask(mask, 60, 40);
        EXPECT_EQ(soft, plainBlur(sharp, c.radius)) << "feather " << c.feather;
    }
    // A feather below one pixel still blurs with radius 1.
    mask.feather = 0.3;
    EXPECT_EQ(rasterizeMask(mask, 60, 40), plainBlur(sharp, 1));
}

TEST(ClipMaskRaster, RunningSumBlurGivesThePlainBytes)
{
    // Random pictures (grey and colour, so the grey conversion counts too), radii small and
    // larger than the picture, odd sizes.
    int seed = 1;
    for (QSize size : {QSize(1, 1), QSize(7, 3), QSize(13, 17), QSize(32, 9)}) {
        for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_ARGB32, QImage::Format_RGB888}) {
            const QImage picture = randomPicture(size.width(), size.height(), quint32(seed++), format);
            for (int radius : {1, 2, 3, 6, 17, 40}) {
                const QImage fast = blurMaskImage(picture, radius);
                ASSERT_EQ(fast.format(), QImage::Format_Grayscale8);
                // A radius beyond the picture's larger side blurs as that side, in the passes of
                // the radius asked for.
                const int capped = std::min(radius, std::max(size.width(), size.height()));
                ASSERT_EQ(fast, plainBlur(picture, capped, std::clamp(radius / 2, 1, 8)))
                    << size.width() << "x" << size.height() << " format " << format << " radius " << radius;
            }
        }
    }
    const QImage picture = randomPicture(5, 5, 99, QImage::Format_Grayscale8);
    EXPECT_EQ(blurMaskImage(picture, 0), picture);
    EXPECT_TRUE(blurMaskImage(QImage(), 3).isNull());
}

// Feathers far beyond the picture (as a shared project may carry) cost what the picture's own size
// costs and stay defined past the int range.
TEST(ClipMaskRaster, HugeFeathersAreBoundedByThePicture)
{
    ClipMask mask = maskOf(MaskShape::Rectangle);
    mask.feather = 48;
    const QImage atSize = rasterizeMask(mask, 48, 32);
    ASSERT_FALSE(atSize.isNull());
    for (double feather : {49.0, 2e5, 3e9, 1e300}) {
        mask.feather = feather;
        EXPECT_EQ(rasterizeMask(mask, 48, 32), atSize) << "feather " << feather;
    }
    const QImage picture = randomPicture(9, 4, 7, QImage::Format_Grayscale8);
    EXPECT_EQ(blurMaskImage(picture, 1 << 30), plainBlur(picture, 9, 8));
}

TEST(ClipMaskRaster, ApplyMultipliesAlphaByTheMask)
{
    QImage picture(4, 2, QImage::Format_RGBA8888);
    const uchar pixels[2][16] = {{10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 200, 1, 2, 3, 255},
                                 {9, 8, 7, 255, 6, 5, 4, 3, 100, 110, 120, 255, 0, 0, 0, 0}};
    for (int y = 0; y < 2; ++y)
        memcpy(picture.scanLine(y), pixels[y], 16);
    // The left half shows.
    ClipMask mask = maskOf(MaskShape::Rectangle);
    mask.x = 0.25;
    mask.w = 0.5;
    mask.h = 1.0;
    const QImage m = rasterizeMask(mask, 4, 2);
    const QImage out = applyClipMask(picture, mask, 4, 2);
    ASSERT_EQ(out.format(), QImage::Format_RGBA8888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(out.constScanLine(y)[x * 4 + c], pixels[y][x * 4 + c]);
            EXPECT_EQ(out.constScanLine(y)[x * 4 + 3], pixels[y][x * 4 + 3] * at(m, x, y) / 255);
        }
    EXPECT_EQ(out.constScanLine(0)[3], 255);
    EXPECT_EQ(out.constScanLine(0)[2 * 4 + 3], 0);
    EXPECT_EQ(picture.constScanLine(0)[2 * 4 + 3], 200) << "the input is left alone";

    // Another size: the picture is scaled to the mask first.
    const QImage scaled = applyClipMask(picture.convertToFormat(QImage::Format_ARGB32), mask, 8, 4);
    EXPECT_EQ(scaled.size(), QSize(8, 4));
    EXPECT_EQ(scaled.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(scaled.constScanLine(1)[7 * 4 + 3], 0);

    // No shape, a matte or a null picture: unchanged.
    EXPECT_EQ(applyClipMask(picture, maskOf(MaskShape::None), 4, 2), picture);
    EXPECT_EQ(applyClipMask(picture, maskOf(MaskShape::Matte), 4, 2), picture);
    EXPECT_TRUE(applyClipMask(QImage(), mask, 4, 2).isNull());
    EXPECT_EQ(applyClipMask(picture, mask, 0, 2), picture);
}
