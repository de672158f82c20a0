/*
 * Draws small scenes with GpuCompositor and checks chosen pixels against colours worked out on the
 * CPU, or two whole images byte against byte. Expected colours come from plain arithmetic or from
 * composite(), which restates the blend formulas without OpenGL. render() returns an image in
 * straight RGBA while renderToTexture() returns a premultiplied texture, so readTexture() and
 * premultipliedBytes() bring both to the same byte form before maxByteDifference() compares them.
 * The GL runtime reached through onGl() is the one the renders use, so a switch set there affects
 * later renders until it is set back.
 */
#include "compositor/gpucompositor.h"

#include "compositor/glruntime.h"
#include "gltestutil.h"
#include "rendertestutil.h"

#include <gtest/gtest.h>

#include <QOpenGLExtraFunctions>

#include <algorithm>

using namespace rendertest;
using gltest::onGl;

namespace {

// The pixels of an output texture as stored (premultiplied, top row first).
QImage readTexture(const GpuFrameTexture &frame)
{
    // Stays null when the copy fails. Its size then differs from that of a real picture, and
    // maxByteDifference() reports 256 instead of a match.
    QImage pixels;
    onGl([&](GlRuntime *glr, QOpenGLExtraFunctions *f) {
        // The texture is copied to a framebuffer of its own size and read from there. The handle
        // goes back after the read, since a released framebuffer may be handed out again and
        // overwritten.
        FboHandle copy = glr->acquireFbo(frame.size.width(), frame.size.height());
        if (glr->copyToFbo(f, frame.textureId, copy))
            pixels = glr->readPixels(f, copy);
        glr->releaseFbo(copy);
    });
    // The lambda fills pixels by reference, so this return relies on onGl() having finished the
    // work before it comes back.
    return pixels;
}

// Premultiplies a straight image, then relabels the bytes as plain RGBA8888 so that they compare
// with readTexture() output as raw numbers. For example, red 255 at alpha 128 becomes the byte 128
// and is not divided back.
QImage premultipliedBytes(const QImage &straight)
{
    QImage converted = straight.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // This QImage constructor only borrows the buffer of converted, which dies on return; copy()
    // gives the result its own pixels.
    return QImage(converted.constBits(), converted.width(), converted.height(), converted.bytesPerLine(),
                  QImage::Format_RGBA8888)
        .copy();
}

// Largest difference of any one channel byte. Both images must have four bytes per pixel. Two null
// images have equal sizes and give 0, so a caller expecting equality has to know that at least one
// of them is real.
int maxByteDifference(const QImage &a, const QImage &b)
{
    // 256 is one more than two bytes can differ, so a size mismatch cannot pass for equality.
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Rows are fetched one by one and compared over width * 4 bytes, which leaves any padding
        // at the end of a row out of the result.
        const uchar *ra = a.constScanLine(y);
        const uchar *rb = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(ra[i]) - int(rb[i])));
    }
    return worst;
}

// The straight colour a layer of colour s, alpha sa, ends with over an opaque base.
Rgb composite(int mode, Rgb base, Rgb s, double sa)
{
    Rgb out{};
    for (int c = 0; c < 3; ++c) {
        const double b = base[size_t(c)];
        const double v = s[size_t(c)];
        double blended = v;
        // Worked for b = 0.25, v = 0.5: mode 1 gives 0.125, mode 2 gives 1 - 0.75 * 0.5 = 0.625,
        // mode 3 gives 2 * 0.25 * 0.5 = 0.25. At b = 0.5 both branches of mode 3 give v, so the
        // switch between them makes no jump.
        switch (mode) {
        case 1: blended = b * v; break;
        case 2: blended = 1.0 - (1.0 - b) * (1.0 - v); break;
        case 3: blended = b < 0.5 ? 2.0 * b * v : 1.0 - 2.0 * (1.0 - b) * (1.0 - v); break;
        // Adding keeps the base at full weight, so continue skips the mix below, which would scale
        // the base by 1 - sa. With b = 0.5, v = 0.5, sa = 0.6 the result is 0.8.
        case 4: out[size_t(c)] = std::min(1.0, b + v * sa); continue;
        case 5: blended = std::min(b, v); break;
        case 6: blended = std::max(b, v); break;
        // A mode without a case, 0 among them, leaves blended at v, which the mix below turns into
        // ordinary source-over.
        default: break;
        }
        // The alpha weighs the blended colour against the untouched base. Mode 1 with b = 0.75, v
        // = 0.5, sa = 0.6 gives 0.375 * 0.6 + 0.75 * 0.4 = 0.525.
        out[size_t(c)] = std::clamp(blended, 0.0, 1.0) * sa + b * (1.0 - sa);
    }
    return out;
}

// A fatal failure in SetUp() makes GoogleTest skip the test body, so without OpenGL the tests fail
// with this message rather than inside a render.
class GpuCompositorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)"; }
};

} // namespace

TEST_F(GpuCompositorTest, EmptyCanvasGivesNoPicture)
{
    GpuScene scene;
    EXPECT_TRUE(GpuCompositor::render(scene).isNull());
    const GpuFrameTexture frame = GpuCompositor::renderToTexture(scene);
    // OpenGL reserves 0 and never gives it to a generated texture, so a caller can take it as "no
    // picture".
    EXPECT_EQ(frame.textureId, 0u);
    // QSize counts 0 x 0 as valid, so this asks for a negative dimension, as a default QSize has.
    EXPECT_FALSE(frame.size.isValid());
    // A size that is valid but has no area must be refused just like one that was never set.
    scene.canvasSize = QSize(64, 0);
    EXPECT_TRUE(GpuCompositor::render(scene).isNull());
}

TEST_F(GpuCompositorTest, PlainBackgroundIsOpaque)
{
    struct Case {
        QColor colour;
        Rgb expected;
    };
    const Case cases[] = {
        {QColor(51, 102, 204), {0.2, 0.4, 0.8}},
        {QColor(255, 0, 0, 40), {1.0, 0.0, 0.0}}, // alpha of the colour is ignored
        {QColor(), {0.0, 0.0, 0.0}},             // invalid counts as black
    };
    for (const Case &c : cases) {
        const QImage image = GpuCompositor::render(sceneOf(c.colour));
        ASSERT_EQ(image.size(), canvas);
        EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
        // The first and last pixel of the 64 x 36 canvas and one near the middle, so a background
        // that stops short of an edge is noticed.
        for (auto [x, y] : {std::pair{0, 0}, {63, 35}, {30, 17}}) {
            EXPECT_TRUE(colourNear(image, x, y, c.expected));
            EXPECT_EQ(alphaAt(image, x, y), 1.0);
        }
    }
    // Kind 1 without a picture keeps the plain colour.
    GpuScene scene = sceneOf(QColor(0, 255, 0));
    // The picture is still null here, so choosing the picture background must not leave the canvas
    // black or empty.
    scene.backgroundKind = 1;
    EXPECT_TRUE(colourNear(GpuCompositor::render(scene), 10, 10, {0, 1, 0}));
}

TEST_F(GpuCompositorTest, BlurredBackgroundCoversTheCanvas)
{
    // Four 25-pixel stripes (red, green, blue, yellow) on a 100 x 50 picture; covering a 200 x 200
    // canvas scales it by 4 and centres it at x = -100, so green and blue fill the canvas.
    QImage picture(100, 50, QImage::Format_RGBA8888);
    const QColor stripes[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 50; ++y)
            picture.setPixelColor(x, y, stripes[x / 25]);
    GpuScene scene;
    scene.canvasSize = QSize(200, 200);
    // Magenta is in none of the stripes. Wherever the picture failed to cover the canvas it would
    // show at the points tested.
    scene.background = Qt::magenta;
    scene.backgroundKind = 1;
    scene.backgroundImage = picture;
    scene.blurStrength = 4;
    const QImage image = GpuCompositor::render(scene);
    ASSERT_EQ(image.size(), QSize(200, 200));
    for (int y : {2, 100, 197}) {
        // A canvas x maps back to picture x (x + 100) / 4: 12 gives 28, in the green stripe (25 to
        // 49), and 188 gives 72, in the blue one (50 to 74). The points keep 12 pixels or more
        // from a stripe edge, out of reach of this blur.
        EXPECT_TRUE(colourNear(image, 12, y, {0, 1, 0})) << y;
        EXPECT_TRUE(colourNear(image, 50, y, {0, 1, 0})) << y;
        EXPECT_TRUE(colourNear(image, 150, y, {0, 0, 1})) << y;
        EXPECT_TRUE(colourNear(image, 188, y, {0, 0, 1})) << y;
    }
    // The canvas edges sit on the outer stripe edges (picture x 25 and 75), the middle on the edge
    // between green and blue; all are blurred.
    EXPECT_GT(rgbAt(image, 0, 100)[0], 0.1);
    // The red channel serves both ends: the left neighbour is red and the right one yellow, which
    // also holds full red, while green and blue hold none.
    EXPECT_GT(rgbAt(image, 199, 100)[0], 0.1);
    const Rgb edge = rgbAt(image, 100, 100);
    EXPECT_GT(edge[1], 0.2);
    EXPECT_GT(edge[2], 0.2);

    // The strength is clamped to 1 .. 64 taps.
    const auto blurredWith = [&](double strength) {
        GpuScene s = scene;
        s.blurStrength = strength;
        return GpuCompositor::render(s);
    };
    EXPECT_EQ(maxByteDifference(blurredWith(0.2), blurredWith(1.0)), 0);
    EXPECT_EQ(maxByteDifference(blurredWith(500), blurredWith(64)), 0);
    // Without this check the two equalities above would also hold for a compositor that ignored
    // the strength.
    EXPECT_GT(maxByteDifference(blurredWith(1.0), blurredWith(64)), 10);
}

TEST_F(GpuCompositorTest, PlacementFlipsAndRotation)
{
    // As the upright case shows, the quarters are red, green, blue and white in reading order, so
    // a flip or turn gives an arrangement that can be told from the upright one.
    const QImage picture = quadrants(QSize(4, 4));
    const Rgb red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1}, white{1, 1, 1}, grey{0.5, 0.5, 0.5};
    struct Case {
        const char *name;
        bool flipH;
        bool flipV;
        double rotation;
        Rgb topLeft, topRight, bottomLeft, bottomRight;
    };
    // A half turn must give the same picture as both flips together, which is why those two rows
    // have equal colours.
    const Case cases[] = {
        {"upright", false, false, 0, red, green, blue, white},
        {"mirrored", true, false, 0, green, red, white, blue},
        {"upside down", false, true, 0, blue, white, red, green},
        {"both", true, true, 0, white, blue, green, red},
        {"half turn", false, false, 180, white, blue, green, red},
    };
    for (const Case &c : cases) {
        GpuLayer layer = fullLayer(picture);
        layer.flipH = c.flipH;
        layer.flipV = c.flipV;
        layer.rotation = c.rotation;
        const QImage image = GpuCompositor::render(sceneOf(QColor(128, 128, 128), {layerItem(layer)}));
        EXPECT_TRUE(colourNear(image, 8, 4, c.topLeft)) << c.name;
        EXPECT_TRUE(colourNear(image, 56, 4, c.topRight)) << c.name;
        EXPECT_TRUE(colourNear(image, 8, 31, c.bottomLeft)) << c.name;
        EXPECT_TRUE(colourNear(image, 56, 31, c.bottomRight)) << c.name;
    }

    // A rectangle in canvas pixels, y downwards.
    const QImage placed =
        GpuCompositor::render(sceneOf(QColor(128, 128, 128), {layerItem(layerOf(picture, QRectF(8, 4, 16, 8)))}));
    // The rectangle spans x 8 to 24 and y 4 to 12. The first two points lie in opposite quarters
    // of it, the other three just left of, below and right of it.
    EXPECT_TRUE(colourNear(placed, 10, 5, red));
    EXPECT_TRUE(colourNear(placed, 22, 11, white));
    EXPECT_TRUE(colourNear(placed, 6, 5, grey));
    EXPECT_TRUE(colourNear(placed, 10, 14, grey));
    EXPECT_TRUE(colourNear(placed, 26, 5, grey));

    // A 16:9 layer turned clockwise by 90 degrees stands as 9:16 about its centre, its top left
    // corner now at the top right.
    GpuLayer turned = layerOf(picture, QRectF(16, 9, 32, 18));
    // About the centre (32, 18) the turned layer covers x 23 to 41 and y 2 to 34. Point (36, 4) is
    // 4 right of and 14 above the centre; turned back it is 14 left and 4 above, in the red
    // quarter.
    turned.rotation = 90;
    const QImage rotated = GpuCompositor::render(sceneOf(QColor(128, 128, 128), {layerItem(turned)}));
    EXPECT_TRUE(colourNear(rotated, 36, 4, red));
    EXPECT_TRUE(colourNear(rotated, 28, 4, blue));
    EXPECT_TRUE(colourNear(rotated, 36, 32, green));
    EXPECT_TRUE(colourNear(rotated, 28, 32, white));
    EXPECT_TRUE(colourNear(rotated, 20, 18, grey)); // inside the unturned rectangle, outside the turned one
    EXPECT_TRUE(colourNear(rotated, 44, 18, grey));
}

TEST_F(GpuCompositorTest, OpacityAndTinyOrHiddenLayers)
{
    const QImage red = solid(QSize(8, 8), QColor(255, 0, 0));
    GpuLayer half = fullLayer(red);
    half.opacity = 0.5;
    EXPECT_TRUE(colourNear(GpuCompositor::render(sceneOf(Qt::blue, {layerItem(half)})), 30, 18, {0.5, 0, 0.5}));

    // Straight alpha in the picture multiplies with the opacity.
    GpuLayer translucent = fullLayer(solid(QSize(8, 8), QColor(255, 0, 0, 128)));
    translucent.opacity = 0.5;
    // The two alphas multiply to about 0.25, so the result is about a quarter red over three
    // quarters blue.
    const double a = q(128 / 255.0) * 0.5;
    EXPECT_TRUE(colourNear(GpuCompositor::render(sceneOf(Qt::blue, {layerItem(translucent)})), 30, 18,
                           {a, 0, 1 - a}));

    GpuLayer gone = fullLayer(red);
    gone.opacity = 0.0;
    // Spans x 10 to 10.4, less than a pixel wide. The scan below reads column 10 too, so even a
    // faint trace of it would be found.
    GpuLayer thin = layerOf(red, QRectF(10, 0, 0.4, 36));
    GpuLayer hidden = fullLayer(red);
    hidden.visible = false;
    GpuLayer empty = fullLayer(QImage());
    const QImage image = GpuCompositor::render(
        sceneOf(Qt::blue, {layerItem(gone), layerItem(thin), layerItem(hidden), layerItem(empty)}));
    for (int x = 0; x < 64; ++x)
        ASSERT_TRUE(colourNear(image, x, 18, {0, 0, 1})) << x;
}

TEST_F(GpuCompositorTest, BlendModesFollowTheirFormulas)
{
    // The base channels lie below, above and about at 0.5, so both branches of mode 3 are used. In
    // the last channel 0.5 + 0.9 exceeds 1, which makes mode 4 saturate at full opacity.
    const Rgb base{q(0.25), q(0.75), q(0.5)};
    const Rgb s{q(0.5), q(0.5), q(0.9)};
    const QColor baseColour = QColor::fromRgbF(float(base[0]), float(base[1]), float(base[2]));
    const QImage layerPicture = solid(QSize(8, 8), QColor::fromRgbF(float(s[0]), float(s[1]), float(s[2])));
    for (double opacity : {1.0, 0.6}) {
        for (int mode = 0; mode <= 7; ++mode) {
            // Covers x 16 to 48, leaving columns 4 and 60 as untouched background on either side.
            GpuLayer layer = layerOf(layerPicture, QRectF(16, 0, 32, 36));
            layer.opacity = opacity;
            const QImage image = GpuCompositor::render(sceneOf(baseColour, {layerItem(layer, mode)}));
            // Mode 7 is not a blend mode: drawn as normal source-over.
            const Rgb expected = composite(mode == 7 ? 0 : mode, base, s, opacity);
            EXPECT_TRUE(colourNear(image, 32, 18, expected)) << "mode " << mode << " opacity " << opacity;
            // Only the pixels under the layer change.
            EXPECT_TRUE(colourNear(image, 4, 18, base)) << "mode " << mode;
            EXPECT_TRUE(colourNear(image, 60, 18, base)) << "mode " << mode;
            EXPECT_EQ(alphaAt(image, 32, 18), 1.0);
        }
    }
    // Add saturates at 1.
    const QImage added = GpuCompositor::render(
        sceneOf(QColor(191, 191, 191), {layerItem(fullLayer(solid(QSize(8, 8), QColor(128, 128, 128))), 4)}));
    // 191 + 128 = 319 exceeds 255, so the sum must stop at white and not wrap round to a dark
    // value.
    EXPECT_TRUE(colourNear(added, 32, 18, {1, 1, 1}));
}

TEST_F(GpuCompositorTest, BlendModeLayersAreMaskedAndPlaced)
{
    // A multiply layer turned by 90 degrees with a mask keeps its shape and mask.
    GpuLayer layer = layerOf(solid(QSize(32, 18), QColor(128, 0, 0)), QRectF(16, 9, 32, 18));
    layer.rotation = 90;
    layer.mask.shape = tovel::MaskShape::Rectangle;
    // Mask x is a centre, not an edge: 0.25 with a width of 0.5 spans 0 to 0.5, the left half of
    // the picture.
    layer.mask.x = 0.25;
    layer.mask.w = 0.5;
    layer.mask.h = 1.0;
    const QImage image = GpuCompositor::render(sceneOf(Qt::white, {layerItem(layer, 1)}));
    // The picture's left half is shown: after the turn it is the upper half.
    EXPECT_TRUE(colourNear(image, 32, 6, {q(128 / 255.0), 0, 0}));
    // The turned layer covers x 23 to 41 and y 2 to 34, the mask its part above y 18. Row 30 is
    // inside the layer but masked away, and column 20 is inside the unturned rectangle only.
    // Multiplying would darken the white at either.
    EXPECT_TRUE(colourNear(image, 32, 30, {1, 1, 1}));
    EXPECT_TRUE(colourNear(image, 20, 6, {1, 1, 1}));
}

// Blend-mode layers read the canvas beneath them either straight from the target (where a texture
// barrier allows it) or from a copy: both give the same picture, layer over layer.
TEST_F(GpuCompositorTest, BlendModesReadTheCanvasDirectlyAsFromACopy)
{
    const int w = 64, h = 36;
    // Colour and alpha change from pixel to pixel while staying within 0 to 255 (alpha runs from
    // 160 to 230), so reading the canvas at a shifted place would change the result.
    QImage ramp(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ramp.setPixelColor(x, y, QColor(x * 4, y * 7, 255 - x * 3, 160 + y * 2));
    // NV12 holds w * h luma bytes followed by half as many interleaved chroma bytes, here 2304 +
    // 1152. The two loops fill the whole uninitialised buffer.
    QByteArray nv12(w * h * 3 / 2, Qt::Uninitialized);
    for (int i = 0; i < w * h; ++i)
        nv12[i] = char((i * 7) % 256);
    for (int i = w * h; i < nv12.size(); ++i)
        nv12[i] = char(60 + (i * 5) % 140);
    GpuLayer video;
    video.nv12 = nv12;
    video.nv12Size = QSize(w, h);
    video.visible = true;

    GpuScene scene = sceneOf(QColor(90, 140, 40), {layerItem(layerOf(ramp, QRectF(0, 0, w, h)), 0)});
    int i = 0;
    for (int mode : {1, 2, 3, 5, 6, 7}) {
        // Position, angle and opacity change with i, and the rectangles overlap, so a layer blends
        // with what earlier ones drew and an error carries into the final picture.
        GpuLayer still = layerOf(ramp, QRectF(4 + 3 * i, 2 + i, 40, 24));
        still.rotation = 20.0 * i;
        still.opacity = 0.9 - 0.1 * i;
        GpuLayer frame = video;
        frame.rect = QRectF(20 - 2 * i, 10, 36, 20);
        frame.rotation = -15.0 * i;
        frame.opacity = 0.5 + 0.08 * i;
        if (i % 2)
            frame.mask.shape = tovel::MaskShape::Ellipse;
        scene.items.append(layerItem(still, mode));
        scene.items.append(layerItem(frame, mode));
        ++i;
    }
    const QImage direct = GpuCompositor::render(scene);
    // The switch outlives this render, so it is put back right after the second one; otherwise
    // later tests would go on using the copy.
    onGl([](GlRuntime *glr, QOpenGLExtraFunctions *) { glr->allowTargetReads(false); });
    const QImage copied = GpuCompositor::render(scene);
    onGl([](GlRuntime *glr, QOpenGLExtraFunctions *) { glr->allowTargetReads(true); });
    // Two failed renders would differ by 0 and pass the comparison below.
    ASSERT_FALSE(direct.isNull());
    EXPECT_EQ(maxByteDifference(direct, copied), 0);
    // Not vacuous: the layers show.
    EXPECT_GT(maxByteDifference(direct, GpuCompositor::render(sceneOf(QColor(90, 140, 40), {}))), 40);
}

TEST_F(GpuCompositorTest, Nv12LayersAreConverted)
{
    // Left half white, right half black, no colour.
    const int w = 8;
    const int h = 4;
    // Chroma 128 is neutral and the loop rewrites just the luma plane, so the picture has no
    // colour. Luma 255 and 0 become white and black in full range, and after clamping in limited
    // range as well.
    QByteArray nv12(w * h + w * h / 2, char(128));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            nv12[y * w + x] = char(x < w / 2 ? 255 : 0);
    GpuLayer layer;
    layer.nv12 = nv12;
    layer.nv12Size = QSize(w, h);
    layer.rect = QRectF(0, 0, 64, 36);
    layer.visible = true;
    const QImage image = GpuCompositor::render(sceneOf(Qt::red, {layerItem(layer)}));
    EXPECT_TRUE(colourNear(image, 8, 18, {1, 1, 1}, 0.02));
    EXPECT_TRUE(colourNear(image, 56, 18, {0, 0, 0}, 0.02));
}

TEST_F(GpuCompositorTest, ImageAndTextureGiveTheSamePixels)
{
    GpuLayer multiply = layerOf(quadrants(QSize(8, 8)), QRectF(4, 2, 40, 30));
    multiply.rotation = 20;
    GpuLayer masked = layerOf(solid(QSize(16, 16), QColor(40, 200, 90)), QRectF(30, 6, 30, 24));
    masked.mask.shape = tovel::MaskShape::Ellipse;
    masked.mask.feather = 2;
    masked.opacity = 0.8;
    GpuScene::Item transition;
    transition.kind = 1;
    transition.from = layerOf(solid(QSize(8, 8), QColor(250, 10, 10)), QRectF(0, 20, 64, 16));
    transition.to = layerOf(solid(QSize(8, 8), QColor(10, 10, 250)), QRectF(0, 20, 64, 16));
    transition.progress = 0.3;
    // A turned multiply layer, a feathered overlay layer and a transition together, so the two
    // outputs are compared over several drawing routes at once.
    const GpuScene scene = sceneOf(QColor(30, 60, 90), {layerItem(multiply, 1), layerItem(masked, 3), transition});

    const QImage image = GpuCompositor::render(scene);
    ASSERT_EQ(image.size(), canvas);
    const GpuFrameTexture frame = GpuCompositor::renderToTexture(scene);
    ASSERT_NE(frame.textureId, 0u);
    EXPECT_EQ(frame.size, canvas);
    EXPECT_EQ(maxByteDifference(readTexture(frame), premultipliedBytes(image)), 0);

    // Successive frames use the three framebuffers of the ring in turn.
    const GpuFrameTexture second = GpuCompositor::renderToTexture(scene);
    const GpuFrameTexture third = GpuCompositor::renderToTexture(scene);
    const GpuFrameTexture fourth = GpuCompositor::renderToTexture(scene);
    EXPECT_NE(second.textureId, frame.textureId);
    EXPECT_NE(third.textureId, frame.textureId);
    EXPECT_NE(third.textureId, second.textureId);
    // A texture is therefore drawn over by the third render after its own, and its contents must
    // be used before that. Comparing the ids with one another makes the starting place in the ring
    // irrelevant.
    EXPECT_EQ(fourth.textureId, frame.textureId);
    EXPECT_EQ(maxByteDifference(readTexture(fourth), premultipliedBytes(image)), 0);
}
