#include "compositor/gpureadbackring.h"

#include "compositor/gpucompositor.h"

#include <gtest/gtest.h>

#include "rendertestutil.h"

#include <vector>

using namespace rendertest;

namespace {

// Half-transparent noise over a grey canvas, so that every pixel differs from its neighbours and
// from the other frames: a frame read back out of order, from the wrong framebuffer or before its
// drawing ended shows.
GpuScene noiseScene(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGBA8888);
    quint32 state = seed;
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < size.width() * 4; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = uchar(state >> 24);
        }
    }
    GpuScene scene;
    scene.canvasSize = size;
    scene.background = QColor(90, 90, 90);
    scene.items = {layerItem(layerOf(image, QRectF(QPointF(0, 0), size)))};
    return scene;
}

class GpuReadbackRingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)"; }
};

TEST_F(GpuReadbackRingTest, PicturesComeBackInOrderAsTheCompositorDrawsThem)
{
    // Runs longer and shorter than the ring, pictures of several sizes, and a frame no framebuffer
    // can hold (wider than the software driver's limit) in the middle: it is refused and the frames
    // in flight still come back, each exactly the compositor's picture, in the order submitted.
    const QSize tooWide(16400, 2);
    struct Case {
        int depth;
        std::vector<QSize> sizes;
    };
    const Case cases[] = {
        {1, {{64, 36}, {64, 36}, {32, 18}}},
        {3, {{64, 36}}},
        {3, {{64, 36}, {64, 36}}},
        {3, {{64, 36}, {48, 30}, {64, 36}, {64, 36}, {16, 8}, {64, 36}, {64, 36}}},
        {4, {{64, 36}, {64, 36}, tooWide, {64, 36}, {32, 18}, {64, 36}}},
        {8, {{64, 36}, {32, 18}, {64, 36}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", " << c.sizes.size() << " frames");
        GpuReadbackRing ring(c.depth);
        std::vector<QImage> expected;
        std::vector<QImage> got;
        quint32 seed = 1;
        for (QSize size : c.sizes) {
            const GpuScene scene = noiseScene(size, seed++);
            const int before = ring.inFlight();
            QImage ready;
            if (size == tooWide) {
                EXPECT_FALSE(ring.submit(scene, &ready));
                EXPECT_TRUE(ready.isNull());
                EXPECT_EQ(ring.inFlight(), before);
                continue;
            }
            expected.push_back(GpuCompositor::renderPremultiplied(scene));
            ASSERT_TRUE(ring.submit(scene, &ready));
            EXPECT_LT(ring.inFlight(), c.depth);
            if (!ready.isNull())
                got.push_back(ready);
            EXPECT_EQ(ring.inFlight(), before + (ready.isNull() ? 1 : 0));
        }
        while (ring.inFlight() > 0)
            got.push_back(ring.takeOldest());
        EXPECT_TRUE(ring.takeOldest().isNull());
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_FALSE(got[i].isNull()) << "frame " << i;
            EXPECT_EQ(got[i].format(), QImage::Format_RGBA8888_Premultiplied) << "frame " << i;
            EXPECT_EQ(got[i], expected[i]) << "frame " << i;
        }
    }
}

TEST_F(GpuReadbackRingTest, EmptyCanvasIsRefusedAndARingDroppedWithFramesInFlightLeavesTheRuntimeWorking)
{
    {
        GpuReadbackRing ring(3);
        QImage ready;
        EXPECT_FALSE(ring.submit(GpuScene{}, &ready));
        EXPECT_EQ(ring.inFlight(), 0);
        ASSERT_TRUE(ring.submit(noiseScene({64, 36}, 7), &ready));
        ASSERT_TRUE(ring.submit(noiseScene({64, 36}, 8), &ready));
        EXPECT_EQ(ring.inFlight(), 2);
    }
    const GpuScene scene = noiseScene({64, 36}, 9);
    GpuReadbackRing next(2);
    QImage ready;
    ASSERT_TRUE(next.submit(scene, &ready));
    EXPECT_EQ(next.takeOldest(), GpuCompositor::renderPremultiplied(scene));
}

} // namespace
