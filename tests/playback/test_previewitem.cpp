// The preview item in a real QQuickView under Xvfb: a texture made on the GL thread is drawn with
// its aspect kept and centred (pixel probes on a grab of the window), nothing is drawn without one,
// and a composite from the compositor service shows upright. Grabs are written to
// test-output/preview for looking at.
#include "compositor/glruntime.h"
#include "model/project.h"
#include "playback/compositorservice.h"
#include "playback/previewitem.h"
#include "support/eventwait.h"

#include <QDir>
#include <QOpenGLExtraFunctions>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The GL thread's textures are drawn by the Qt Quick render thread: the contexts must share, and
// Qt Quick must draw with OpenGL; both before the application object exists.
const bool kQuickOnOpenGl = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    return true;
}();

const QColor kBackdrop(0, 160, 0);
const QColor kTop(230, 20, 20);
const QColor kBottom(20, 20, 230);

// A picture red above, blue below.
QImage twoBands(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, y < height / 2 ? kTop : kBottom);
    return image;
}

GLuint uploadOnGl(const QImage &image)
{
    GlRuntime *runtime = GlRuntime::instance();
    if (!runtime || !runtime->ensureStarted())
        return 0;
    GLuint texture = 0;
    runtime->run([&] {
        texture = runtime->uploadTexture(runtime->extraFunctions(), image, false);
        runtime->extraFunctions()->glFinish();
    });
    return texture;
}

void deleteOnGl(GLuint texture)
{
    GlRuntime *runtime = GlRuntime::instance();
    runtime->run([&] { runtime->extraFunctions()->glDeleteTextures(1, &texture); });
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

// A view of the given size with one preview item filling it.
struct PreviewView {
    QQuickView view;
    PreviewItem *item = nullptr;

    explicit PreviewView(QSize size)
    {
        view.setColor(kBackdrop);
        view.resize(size);
        item = new PreviewItem(view.contentItem());
        item->setSize(size);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QImage grab(const QString &name)
    {
        // A frame or two for the scene graph to take the new properties.
        tovel::test::waitUntil([] { return false; }, 100);
        QImage image = view.grabWindow();
        QDir().mkpath(QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/preview"));
        image.save(QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/preview/%1.png").arg(name));
        return image;
    }
};

} // namespace

TEST(PreviewItem, FitsTheTextureCentred)
{
    struct Case {
        QRectF bounds;
        QSize texture;
        QRectF expected;
    };
    const Case cases[] = {
        {{0, 0, 960, 720}, {1920, 1080}, {0, 90, 960, 540}},
        {{0, 0, 400, 600}, {1920, 1080}, {0, 187.5, 400, 225}},
        {{0, 0, 960, 300}, {1920, 1080}, {213.33333333333334, 0, 533.3333333333334, 300}},
        {{10, 20, 100, 100}, {10, 10}, {10, 20, 100, 100}}, // scaled up
        {{0, 0, 100, 100}, {}, {}},
    };
    for (const Case &c : cases) {
        const QRectF r = PreviewItem::fittedRect(c.bounds, c.texture);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST(PreviewItem, PropertiesSignalOnlyChanges)
{
    PreviewItem item;
    QSignalSpy changed(&item, &PreviewItem::frameChanged);
    item.setTextureId(5);
    item.setTextureId(5);
    item.setTextureSize(QSize(4, 2));
    item.setTextureSize(QSize(4, 2));
    EXPECT_EQ(changed.count(), 2);
}

TEST(PreviewItem, ShowsATextureAspectFitAndCentred)
{
    const GLuint texture = uploadOnGl(twoBands(192, 108));
    ASSERT_NE(texture, 0u) << "OpenGL is needed (run under Xvfb)";
    {
        // Tall: bands across the middle, the backdrop above and below.
        PreviewView tall(QSize(400, 600));
        tall.item->setTextureSize(QSize(192, 108));
        tall.item->setTextureId(int(texture));
        const QImage shot = tall.grab("tall");
        ASSERT_FALSE(shot.isNull());
        const double scale = shot.width() / 400.0; // a device pixel ratio other than 1
        const auto at = [&](double x, double y) { return shot.pixelColor(int(x * scale), int(y * scale)); };
        EXPECT_TRUE(near(at(200, 150), kBackdrop)) << "above";
        EXPECT_TRUE(near(at(200, 192), kTop)) << "the top row of the picture on top";
        EXPECT_TRUE(near(at(5, 260), kTop)) << "full width";
        EXPECT_TRUE(near(at(395, 350), kBottom));
        EXPECT_TRUE(near(at(200, 408), kBottom));
        EXPECT_TRUE(near(at(200, 420), kBackdrop)) << "below";

        // No texture: nothing drawn.
        tall.item->setTextureId(0);
        const QImage empty = tall.grab("none");
        EXPECT_TRUE(near(empty.pixelColor(empty.width() / 2, empty.height() / 2), kBackdrop));
    }
    {
        // Wide: bands in the middle, the backdrop left and right.
        PreviewView wide(QSize(960, 300));
        wide.item->setTextureSize(QSize(192, 108));
        wide.item->setTextureId(int(texture));
        const QImage shot = wide.grab("wide");
        const double scale = shot.width() / 960.0;
        const auto at = [&](double x, double y) { return shot.pixelColor(int(x * scale), int(y * scale)); };
        EXPECT_TRUE(near(at(200, 150), kBackdrop)) << "left";
        EXPECT_TRUE(near(at(220, 60), kTop));
        EXPECT_TRUE(near(at(740, 240), kBottom));
        EXPECT_TRUE(near(at(760, 150), kBackdrop)) << "right";
    }
    deleteOnGl(texture);
}

TEST(PreviewItem, ShowsACompositeUpright)
{
    // A still picture, red above and blue below, filling a 320 x 180 canvas.
    const QString still = QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/preview/bands.png");
    QDir().mkpath(QStringLiteral(TOVEL_TEST_OUTPUT_DIR "/preview"));
    ASSERT_TRUE(twoBands(320, 180).save(still));
    tovel::Project project;
    project.width = 320;
    project.height = 180;
    tovel::Clip clip;
    clip.id = "still";
    clip.type = tovel::ClipType::Image;
    clip.path = still;
    clip.timelineDurationUs = 5000000;
    clip.srcOutUs = 5000000;
    project.tracks[0].clips << clip;

    CompositorService service;
    service.setProject(&project);
    QSignalSpy shown(&service, &CompositorService::frameReady);
    FrameCompositor::RenderOptions options;
    service.request(1000000, options);
    ASSERT_TRUE(shown.wait(20000)) << "OpenGL is needed (run under Xvfb)";
    const auto frame = shown.first().first().value<GpuFrameTexture>();
    ASSERT_EQ(frame.size, QSize(320, 180));

    PreviewView view(QSize(640, 480));
    view.item->setTextureSize(frame.size);
    view.item->setTextureId(int(frame.textureId));
    const QImage shot = view.grab("composite");
    const double scale = shot.width() / 640.0;
    const auto at = [&](double x, double y) { return shot.pixelColor(int(x * scale), int(y * scale)); };
    // 640 x 360 at y 60.
    EXPECT_TRUE(near(at(320, 40), kBackdrop));
    EXPECT_TRUE(near(at(320, 120), kTop));
    EXPECT_TRUE(near(at(320, 360), kBottom));
    EXPECT_TRUE(near(at(320, 440), kBackdrop));
}
