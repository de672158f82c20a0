// The compositor service: one composite in flight with only the newest waiting request kept, late
// frames dropped, the adaptive scale falling and rising, and a real composite arriving from the GL
// thread. Frames the worker returns can also be handed to the service directly (its private slot,
// through the meta-object), so that the tables control their times without waiting for the GPU.
#include "playback/compositorservice.h"
#include "support/eventwait.h"

#include <QMetaObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using tovel::TimeUs;

namespace {

const GpuFrameTexture kUsable{1, QSize(8, 8)};

// A frame of frameTimeUs coming back from the worker.
void arrive(CompositorService &service, TimeUs frameTimeUs, GpuFrameTexture frame = kUsable)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&service, "onWorkerFrameReady", Qt::DirectConnection,
                                          Q_ARG(GpuFrameTexture, frame), Q_ARG(tovel::TimeUs, frameTimeUs)));
}

// The effective scale a request at full scale gets now.
double requestAt(CompositorService &service, TimeUs t, double scale = 1.0)
{
    FrameCompositor::RenderOptions options;
    options.scale = scale;
    service.request(t, options);
    return options.scale;
}

tovel::Project emptyProject()
{
    tovel::Project project;
    project.width = 320;
    project.height = 180;
    project.background.color = QColor(200, 40, 40);
    return project;
}

} // namespace

TEST(CompositorService, KeepsOneCompositeInFlightAndOnlyTheNewestRequest)
{
    const tovel::Project project = emptyProject();
    CompositorService service;
    service.setProject(&project);
    QSignalSpy finished(&service, &CompositorService::compositeFinished);
    requestAt(service, 0);
    EXPECT_TRUE(service.isBusy());
    requestAt(service, 1000);
    requestAt(service, 2000);
    requestAt(service, 3000);
    EXPECT_EQ(service.sentTimeUs(), 0);
    // The frame for 0 comes back; of the three waiting, only 3000 is sent; it comes back; nothing
    // more is sent.
    ASSERT_TRUE(tovel::test::waitUntil([&] { return finished.count() == 2 && !service.isBusy(); }, 20000));
    tovel::test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(service.sentTimeUs(), 3000);
    EXPECT_EQ(service.counts().composited, 2);

    // Without a project nothing is sent and the service stays idle.
    service.setProject(nullptr);
    requestAt(service, 5000);
    EXPECT_FALSE(service.isBusy());
}

TEST(CompositorService, LateFramesAreDropped)
{
    const tovel::Project project = emptyProject();
    struct Case {
        TimeUs behindUs;
        bool adaptive;
        GpuFrameTexture frame;
        bool shown;
    };
    const Case cases[] = {
        {100000, true, kUsable, true},
        {100001, true, kUsable, false},
        {5000000, false, kUsable, true},
        {0, true, GpuFrameTexture{}, false},
        {0, true, GpuFrameTexture{7, QSize()}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.behindUs);
        CompositorService service;
        service.setProject(&project);
        service.setAdaptive(c.adaptive);
        QSignalSpy shown(&service, &CompositorService::frameReady);
        QSignalSpy finished(&service, &CompositorService::compositeFinished);
        requestAt(service, 0);
        requestAt(service, c.behindUs);
        arrive(service, 0, c.frame);
        EXPECT_EQ(shown.count(), c.shown ? 1 : 0);
        EXPECT_EQ(finished.count(), 1) << "every returned frame finishes a composite";
        EXPECT_EQ(service.counts().late, !c.shown && c.frame.textureId == 1 ? 1 : 0);
    }
}

TEST(CompositorService, AdaptiveScaleFallsAndRises)
{
    const tovel::Project project = emptyProject();
    CompositorService service;
    service.setProject(&project);
    TimeUs t = 0;
    // Each pair of late frames lowers the factor by a quarter, down to a quarter.
    const double falls[] = {0.75, 0.5625, 0.421875, 0.31640625, 0.25, 0.25, 0.25};
    for (const double expected : falls) {
        for (int late = 0; late < 2; ++late) {
            requestAt(service, t);
            t += 200000;
            requestAt(service, t);
            arrive(service, t - 200000);
        }
        EXPECT_DOUBLE_EQ(service.adaptiveFactor(), expected);
        EXPECT_NEAR(requestAt(service, t), expected, 1e-12) << "the next request's effective scale";
        arrive(service, t - 200000 - 1); // late again, but alone: no change yet
        EXPECT_DOUBLE_EQ(service.adaptiveFactor(), expected);
        arrive(service, t); // on time: restarts the late count
    }
    // Eight frames on time in a row raise it by 15 %; a late one among them restarts the count.
    arrive(service, t - 200000);
    for (int i = 0; i < 7; ++i)
        arrive(service, t);
    arrive(service, t - 200000);
    for (int i = 0; i < 7; ++i)
        arrive(service, t);
    EXPECT_DOUBLE_EQ(service.adaptiveFactor(), 0.25);
    arrive(service, t);
    EXPECT_DOUBLE_EQ(service.adaptiveFactor(), 0.25 * 1.15);

    // Turning adaptivity off restores the full scale.
    service.setAdaptive(false);
    EXPECT_DOUBLE_EQ(service.adaptiveFactor(), 1.0);
}

TEST(CompositorService, ScalesAreKeptWithinATenthAndOne)
{
    const tovel::Project project = emptyProject();
    CompositorService service;
    service.setProject(&project);
    EXPECT_DOUBLE_EQ(requestAt(service, 0, 0.05), 0.1);
    EXPECT_DOUBLE_EQ(requestAt(service, 0, 2.0), 1.0);
    EXPECT_DOUBLE_EQ(requestAt(service, 0, 0.37), 0.37);
}

TEST(CompositorService, RealCompositeArrivesFromTheGlThread)
{
    const tovel::Project project = emptyProject();
    CompositorService service;
    service.setProject(&project);
    QSignalSpy shown(&service, &CompositorService::frameReady);
    FrameCompositor::RenderOptions options;
    options.scale = 0.5;
    service.request(0, options);
    ASSERT_TRUE(shown.wait(20000)) << "OpenGL is needed (run under Xvfb)";
    const auto frame = shown.first().first().value<GpuFrameTexture>();
    EXPECT_NE(frame.textureId, 0u);
    EXPECT_EQ(frame.size, QSize(160, 90));
}

TEST(CompositorService, ABlackCanvasIsLeftToThePreviewUntilAPictureWasShown)
{
    // Black, the canvas the preview shows by itself: no frame, so that an empty project starts no GL.
    tovel::Project project = emptyProject();
    project.background.color = Qt::black;
    CompositorService service;
    service.setProject(&project);
    QSignalSpy shown(&service, &CompositorService::frameReady);
    QSignalSpy finished(&service, &CompositorService::compositeFinished);
    const auto compositeOnce = [&] {
        service.invalidateSnapshot();
        const qsizetype before = finished.count();
        requestAt(service, 0);
        return tovel::test::waitUntil([&] { return finished.count() > before && !service.isBusy(); }, 20000);
    };
    ASSERT_TRUE(compositeOnce());
    EXPECT_EQ(shown.count(), 0);
    project.background.kind = 1; // a blurred cover of no clip is black too
    ASSERT_TRUE(compositeOnce());
    EXPECT_EQ(shown.count(), 0);

    // A picture, then black again: the black frame replaces the picture on screen.
    project.background.kind = 0;
    project.background.color = QColor(200, 40, 40);
    ASSERT_TRUE(compositeOnce());
    ASSERT_EQ(shown.count(), 1) << "OpenGL is needed (run under Xvfb)";
    project.background.color = Qt::black;
    ASSERT_TRUE(compositeOnce());
    ASSERT_EQ(shown.count(), 2);
    EXPECT_NE(shown.last().first().value<GpuFrameTexture>().textureId, 0u);
    EXPECT_EQ(service.counts().composited, 4);
}

TEST(CompositorService, AProjectChangedDuringACompositeIsCompositedAgain)
{
    // Two edits in one pass at the same playhead: the second finds the first composite in flight.
    tovel::Project project = emptyProject();
    CompositorService service;
    service.setProject(&project);
    QSignalSpy finished(&service, &CompositorService::compositeFinished);
    requestAt(service, 0);
    project.background.color = QColor(40, 40, 200);
    service.invalidateSnapshot();
    requestAt(service, 0);
    ASSERT_TRUE(tovel::test::waitUntil([&] { return finished.count() == 2 && !service.isBusy(); }, 20000))
        << "the changed project was not composited";
    tovel::test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(service.counts().composited, 2);

    // Nothing changed since: the same request in flight is not repeated.
    requestAt(service, 0);
    requestAt(service, 0);
    ASSERT_TRUE(tovel::test::waitUntil([&] { return finished.count() == 3 && !service.isBusy(); }, 20000));
    tovel::test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(service.counts().composited, 3);
}
