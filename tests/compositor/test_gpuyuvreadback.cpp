/*
 * Checks the reader that draws a scene on the GPU and returns it as planar 4:2:0 bytes. The
 * expected planes are worked out on the CPU in double precision from the picture that
 * GpuCompositor draws of the same scene, so the comparison judges the conversion and the plane
 * layout. Frames come back one step late: submit() takes a scene and gives out the frame before
 * it, and finish() gives out the one still pending. The tests that draw use a fixture that demands
 * OpenGL, while the check of supported sizes runs without it.
 */
#include "compositor/gpuyuvreadback.h"

#include "compositor/gpucompositor.h"

#include <gtest/gtest.h>

#include "rendertestutil.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace rendertest;

namespace {

// Opaque noise, so that every pixel differs from its neighbours: a flipped, shifted or mis-averaged
// plane shows.
QImage noise(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGBA8888);
    quint32 state = seed;
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < size.width() * 4; ++x) {
            // The unsigned arithmetic wraps at 32 bits, so one seed gives the same picture on each
            // run.
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat after a few
            // steps. Every fourth byte is alpha and stays at 255.
            row[x] = x % 4 == 3 ? 255 : uchar(state >> 24);
        }
    }
    return image;
}

GpuScene sceneOf(const QImage &image)
{
    // The layer starts at the origin and has the canvas size, so image pixels and canvas pixels
    // coincide and nothing is scaled.
    GpuScene scene;
    scene.canvasSize = image.size();
    scene.items = {layerItem(layerOf(image, QRectF(QPointF(0, 0), image.size())))};
    return scene;
}

// The drawn picture in limited-range 4:2:0 with the matrix's weights, each chroma sample from the
// mean of its 2 x 2 pixels: Y, then U, then V.
std::vector<double> expectedPlanes(const QImage &picture, double kr, double kb)
{
    const int w = picture.width();
    const int h = picture.height();
    // The three weights add up to 1, so green takes the rest: 1 - 0.2126 - 0.0722 = 0.7152 for
    // BT.709.
    const double kg = 1.0 - kr - kb;
    const auto rgb = [&](int x, int y, int c) { return picture.constScanLine(y)[4 * x + c] / 255.0; };
    std::vector<double> out;
    // Black gives 16 and white 16 + 219 = 235, the ends of limited-range luma.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(16.0 + 219.0 * (kr * rgb(x, y, 0) + kg * rgb(x, y, 1) + kb * rgb(x, y, 2)));
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                double mean[3];
                for (int c = 0; c < 3; ++c)
                    mean[c] = (rgb(2 * x, 2 * y, c) + rgb(2 * x + 1, 2 * y, c) + rgb(2 * x, 2 * y + 1, c)
                               + rgb(2 * x + 1, 2 * y + 1, c))
                        / 4.0;
                const double luma = kr * mean[0] + kg * mean[1] + kb * mean[2];
                // Pure blue with BT.709 weights: luma is 0.0722, the difference 0.9278, divided by
                // 2 * 0.9278 it is 0.5, and 128 + 224 * 0.5 = 240, the upper end of limited-range
                // chroma.
                out.push_back(plane == 0 ? 128.0 + 224.0 * (mean[2] - luma) / (2.0 * (1.0 - kb))
                                         : 128.0 + 224.0 * (mean[0] - luma) / (2.0 * (1.0 - kr)));
            }
    return out;
}

double worstDifference(const QByteArray &planes, const std::vector<double> &expected)
{
    // A wrong byte count returns a value beyond any tolerance used here, and the loop below never
    // reads past the planes.
    if (size_t(planes.size()) != expected.size())
        return 1e9;
    double worst = 0;
    // Without the cast to uchar a byte of 200 would read as -56 where char is signed.
    for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(uchar(planes[qsizetype(i)]) - expected[i]));
    return worst;
}

class GpuYuvReadbackTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running without a context.
    void SetUp() override { ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)"; }
};

} // namespace

TEST_F(GpuYuvReadbackTest, PlanesMatchTheConversionOfTheDrawnPicture)
{
    struct Case {
        Nv12ColorMatrix matrix;
        double kr, kb;
        QSize size;
    };
    // The width 136 is a multiple of 8 but not of 16, so its chroma rows are 68 bytes long, which
    // is no multiple of 8, unlike the 32 bytes of the other cases.
    const Case cases[] = {
        {Nv12ColorMatrix::Bt709, 0.2126, 0.0722, QSize(64, 36)},
        {Nv12ColorMatrix::Bt601, 0.299, 0.114, QSize(64, 36)},
        {Nv12ColorMatrix::Bt709, 0.2126, 0.0722, QSize(136, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.width());
        const GpuScene scene = sceneOf(noise(c.size, quint32(c.size.width())));
        const QImage picture = GpuCompositor::renderPremultiplied(scene);
        ASSERT_EQ(picture.size(), c.size);
        GpuYuvReadback reader(c.size, c.matrix);
        QByteArray previous;
        ASSERT_TRUE(reader.submit(scene, &previous));
        EXPECT_TRUE(previous.isEmpty());
        const QByteArray planes = reader.finish();
        // Within the rounding of one level (and the 8-bit weights of the driver's filtering).
        EXPECT_LE(worstDifference(planes, expectedPlanes(picture, c.kr, c.kb)), 1.0);
    }
}

TEST_F(GpuYuvReadbackTest, EachFrameComesBackWithTheNextSubmissionOrTheFinish)
{
    const QSize size(64, 36);
    const GpuScene first = sceneOf(noise(size, 1));
    const GpuScene second = sceneOf(noise(size, 2));
    GpuYuvReadback reader(size, Nv12ColorMatrix::Bt709);
    EXPECT_TRUE(reader.finish().isEmpty()) << "nothing pending yet";

    QByteArray previous;
    ASSERT_TRUE(reader.submit(first, &previous));
    EXPECT_TRUE(previous.isEmpty());
    // This call starts the second frame and fills "previous" with the first; the second then comes
    // from finish().
    ASSERT_TRUE(reader.submit(second, &previous));
    const QByteArray last = reader.finish();
    EXPECT_TRUE(reader.finish().isEmpty()) << "each frame is handed out once";

    // The second reader finishes each frame before the next is submitted, which gives reference
    // planes with no overlap between frames.
    GpuYuvReadback alone(size, Nv12ColorMatrix::Bt709);
    QByteArray unused;
    ASSERT_TRUE(alone.submit(first, &unused));
    const QByteArray firstAlone = alone.finish();
    ASSERT_TRUE(alone.submit(second, &unused));
    const QByteArray secondAlone = alone.finish();
    EXPECT_EQ(previous, firstAlone);
    EXPECT_EQ(last, secondAlone);
    // Were both pictures to give the same planes, the two comparisons above could not notice
    // swapped frames.
    EXPECT_NE(firstAlone, secondAlone);

    // A scene of another size is not drawn, and the pending frame stays.
    ASSERT_TRUE(reader.submit(first, &unused));
    // 72 x 36 is itself a multiple of 8 by an even height, so the refusal comes from the mismatch
    // with this reader's 64 x 36.
    EXPECT_FALSE(reader.submit(sceneOf(noise(QSize(72, 36), 3)), &unused));
    EXPECT_EQ(reader.finish(), firstAlone);
}

TEST(GpuYuvReadbackSizes, WidthsOfEightAndEvenHeights)
{
    struct Case {
        QSize size;
        bool supported;
    };
    // The width must be a multiple of 8 and the height even: 60 leaves 4 over and 1922 leaves 2,
    // so both are refused. 0 x 0 would pass both divisions and is refused for being empty.
    for (const Case &c : {Case{QSize(1920, 1080), true}, Case{QSize(64, 36), true}, Case{QSize(8, 2), true},
                          Case{QSize(60, 36), false}, Case{QSize(64, 35), false}, Case{QSize(0, 0), false},
                          Case{QSize(1922, 1080), false}})
        EXPECT_EQ(GpuYuvReadback::supports(c.size), c.supported) << c.size.width() << "x" << c.size.height();
}
