// Scenes built from small generated projects and drawn on llvmpipe: which source frame is shown,
// where layers land, their order, transitions, fades, masks, text, FFmpeg filter effects and the
// reader requests.
#include "compositor/effectcatalog.h"
#include "compositor/framecompositor.h"
#include "compositor/gpucompositor.h"
#include "compositor/packageparameter.h"
#include "compositor/transitioncatalog.h"
#include "compositor/glruntime.h"
#include "frametestutil.h"
#include "gltestutil.h"
#include "graphics/textanimation.h"
#include "media/clipreaderregistry.h"
#include "packagetestutil.h"
#include "rendertestutil.h"
#include "support/framecounter.h"
#include "support/mediafixtures.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QOpenGLExtraFunctions>
#include <QSet>

using namespace frametest;
using rendertest::colourNear;
using tovel::ClipType;
using tovel::TrackType;

namespace {

// Channels run from 0 to 1, so tolerances further down are written as steps of 255, such as 3.0 /
// 255.
const rendertest::Rgb red{1, 0, 0}, green{0, 1, 0}, blue{0, 0, 1}, white{1, 1, 1}, black{0, 0, 0};

// Tests that draw or write files use this fixture. Those that only compute from a project
// (opacity, reader requests, karaoke word index) are plain TESTs, so they run without OpenGL.
class FrameCompositorTest : public tovel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // A fatal failure in SetUp keeps googletest from running the test body, so a machine
        // without OpenGL gives this one message instead of a series of wrong pixels.
        ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
    }

    // Returns the path of the image, ready to be a clip's source. The size is left to solidPng; a
    // test that depends on the size calls solidPng itself.
    QString still(const QString &name, const QColor &colour) { return solidPng(tempPath(), name, colour); }

    // The picture of a project at t through buildScene at a scale, as the preview gets it.
    static QImage renderAt(const tovel::Project &project, tovel::TimeUs t, double scale = 1.0,
                           const QString &hiddenClipId = QString(), GpuScene *sceneOut = nullptr)
    {
        FrameCompositor compositor;
        // The compositor holds a plain pointer to the caller's project, so it is kept local here
        // and does not outlive the call.
        compositor.project = &project;
        FrameCompositor::RenderOptions options;
        options.scale = scale;
        options.hiddenClipId = hiddenClipId;
        GpuScene scene;
        int w = 0, h = 0;
        double s = 0;
        // A failed build gives a null image of size 0 × 0, which a size check in the caller turns
        // into a failure.
        if (!compositor.buildScene(t, options, &scene, &w, &h, &s))
            return QImage();
        // The copy is taken before drawing, so a caller can check the layers of the very scene
        // whose pixels it gets back.
        if (sceneOut)
            *sceneOut = scene;
        return GpuCompositor::render(scene);
    }

    // Builds without drawing, for tests about which layers exist and with what values. Taking
    // whole RenderOptions lets a test hide a clip, as the transition test does.
    static GpuScene sceneAt(const tovel::Project &project, tovel::TimeUs t, FrameCompositor::RenderOptions options = {})
    {
        FrameCompositor compositor;
        compositor.project = &project;
        GpuScene scene;
        int w = 0, h = 0;
        double s = 0;
        // EXPECT rather than ASSERT, because googletest's fatal assertions can't be used in a
        // function that returns a value. After a failure the caller gets the scene as buildScene
        // left it, hence the size checks before items are indexed.
        EXPECT_TRUE(compositor.buildScene(t, options, &scene, &w, &h, &s));
        return scene;
    }
};

// Reads a texture of the GL runtime back through a framebuffer of its own (GL thread).
QImage readTexture(const GpuFrameTexture &frame)
{
    QImage pixels;
    // The lambda fills pixels by reference and the result is used straight after, so this relies
    // on onGl returning only once the lambda has run.
    gltest::onGl([&](GlRuntime *, QOpenGLExtraFunctions *f) {
        GLuint fbo = 0;
        f->glGenFramebuffers(1, &fbo);
        f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame.textureId, 0);
        // The bytes are taken as premultiplied alpha, and the conversion at the end divides the
        // alpha out. Read as plain RGBA, half-transparent pixels would come out too dark.
        pixels = QImage(frame.size, QImage::Format_RGBA8888_Premultiplied);
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Rows are read one at a time straight into the image's own scan lines, whatever their
        // stride. Texture row 0 becomes the top line with no flip, so comparing with render() also
        // compares the vertical orientation.
        for (int y = 0; y < frame.size.height(); ++y)
            f->glReadPixels(0, y, frame.size.width(), 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.scanLine(y));
        // The GL context is shared with the runtime, so the default framebuffer is bound again
        // before this one is deleted. Deleting the framebuffer leaves the attached texture alive.
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        f->glDeleteFramebuffers(1, &fbo);
    });
    return pixels.convertToFormat(QImage::Format_RGBA8888);
}

TEST_F(FrameCompositorTest, VideoShowsTheSourceFrameOfTheClipTimeAtEveryScale)
{
    // The counter video's frame k spans [40 k, 40 k + 40) ms. The clip starts at 0.2 s on the
    // timeline; each time lies early in the span of the frame expected, so that it is that frame
    // whether a reader takes the frame holding a time or the nearest one.
    const QString video = counterVideo();
    ASSERT_FALSE(video.isEmpty());
    struct Case {
        const char *name;
        double speed;
        bool reverse;
        tovel::TimeUs srcIn;
        tovel::TimeUs srcOut;
        tovel::TimeUs t;
        double scale;
        int frame;
    };
    // Forward, the source time is srcIn + (t - 0.2 s) × speed: for "trimmed", 0.4 + 0.49 = 0.89 s,
    // and 890 / 40 gives frame 22. Reversed, it is srcOut - (t - 0.2 s) × speed: for "reversed",
    // 1.7 - 0.29 = 1.41 s, frame 35. A reversed time exactly on a frame boundary takes the frame
    // before it: "reversed second frame" lands on 0.96 s, where frame 24 begins, and expects 23.
    const Case cases[] = {
        {"plain", 1.0, false, 0, 1500000, 690000, 1.0, 12},                  // source 0.49 s
        {"trimmed", 1.0, false, 400000, 1900000, 690000, 0.5, 22},           // 0.89 s
        {"double speed", 2.0, false, 0, 1900000, 720000, 0.1, 26},           // 1.04 s
        {"reversed", 1.0, true, 100000, 1700000, 490000, 1.0, 35},           // back from 1.41 s
        {"reversed half speed", 0.5, true, 0, 1900000, 1340000, 0.5, 33},    // back from 1.33 s
        // A reversed clip trimmed to [0, 1 s) starts with its last frame inside the trim, never
        // with the frame at 1 s, and its next frame comes one frame later.
        {"reversed first moment", 1.0, true, 0, 1000000, 200000, 1.0, 24},
        {"reversed second frame", 1.0, true, 0, 1000000, 240000, 1.0, 23},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tovel::Clip clip = clipOf(ClipType::Video, QStringLiteral("v"), 200000, 1500000, video);
        clip.speed = c.speed;
        clip.reverse = c.reverse;
        clip.srcInUs = c.srcIn;
        clip.srcOutUs = c.srcOut;
        const tovel::Project project = projectOf(640, 360, {trackOf(TrackType::Video, {clip})});
        GpuScene scene;
        const QImage picture = renderAt(project, c.t, c.scale, QString(), &scene);
        // The canvas is the project size times the scale, rounded: 64 × 36 at scale 0.1. The frame
        // counter must still be readable at that size.
        ASSERT_EQ(picture.size(), QSize(int(std::lround(640 * c.scale)), int(std::lround(360 * c.scale))));
        // Fatal, because the next line indexes the list.
        ASSERT_EQ(scene.items.size(), 1);
        EXPECT_FALSE(scene.items[0].layer.nv12.isEmpty()) << "video travels as NV12";
        EXPECT_EQ(tovel::test::readFrameCounter(picture), c.frame);
    }
}

TEST_F(FrameCompositorTest, CanvasSizeFollowsTheClampedScale)
{
    struct Case {
        int width, height;
        double scale;
        QSize canvas;
        double effective;
    };
    // The scale is held within 0.1 to 1: 2.0 draws at 1.0, and 0.05 at 0.1, giving 64 × 36. A
    // canvas side never drops below one pixel, so a 1 × 1 project at 0.1 stays 1 × 1 although 0.1
    // would round to 0.
    const Case cases[] = {
        {640, 360, 2.0, {640, 360}, 1.0},
        {640, 360, 0.05, {64, 36}, 0.1},
        {640, 360, 0.5, {320, 180}, 0.5},
        {1, 1, 0.1, {1, 1}, 0.1},
    };
    for (const Case &c : cases) {
        const tovel::Project project = projectOf(c.width, c.height, {});
        FrameCompositor compositor;
        compositor.project = &project;
        FrameCompositor::RenderOptions options;
        options.scale = c.scale;
        GpuScene scene;
        int w = 0, h = 0;
        double s = 0;
        ASSERT_TRUE(compositor.buildScene(0, options, &scene, &w, &h, &s));
        EXPECT_EQ(QSize(w, h), c.canvas) << c.scale;
        EXPECT_EQ(scene.canvasSize, c.canvas);
        // The scale handed back is the clamped one, not the one asked for, so a caller can convert
        // between project and canvas pixels with it.
        EXPECT_DOUBLE_EQ(s, c.effective);
    }
    // Without a project each entry point reports failure in its own way: false, a null image, a
    // null texture. buildScene has to give up before it touches the scene pointer, which is null
    // here.
    FrameCompositor none;
    int w = 0, h = 0;
    double s = 0;
    EXPECT_FALSE(none.buildScene(0, {}, nullptr, &w, &h, &s));
    EXPECT_TRUE(none.render(0).isNull());
    EXPECT_TRUE(none.renderToTexture(0, {}).isNull());
}

// At speeds other than 1 a timeline frame wants a source time between two frames of the clip: the
// picture is the frame whose span holds it, known here by the counter burned into each frame (at
// half speed timeline 2.167 s wants source 0.983 s, frame 24, not the nearer frame 25).
TEST_F(FrameCompositorTest, VideoAtAnotherSpeedShowsTheFrameWhoseSpanHoldsTheSourceTime)
{
    const QString video = counterVideo(); // 25 fps: frame k from k × 40 ms
    ASSERT_FALSE(video.isEmpty());
    for (const double speed : {0.5, 0.75}) {
        SCOPED_TRACE(speed);
        tovel::Clip clip = clipOf(ClipType::Video, QStringLiteral("v"), 200000, 2400000, video);
        clip.speed = speed;
        clip.srcInUs = 0;
        // The trim must not decide the frame here: 2.4 s of timeline uses 1.2 s of source at speed
        // 0.5 and 1.8 s at 0.75, both short of 1.9 s.
        clip.srcOutUs = 1900000;
        const tovel::Project project = projectOf(320, 180, {trackOf(TrackType::Video, {clip})}, 30);
        // Timeline frames at 30 fps over a 25 fps source, so the source times fall at many
        // different places within the 40 ms spans. The last one, 65, is 2.17 s into a clip of 2.4
        // s.
        for (const int n : {0, 1, 2, 3, 5, 8, 13, 29, 41, 59, 60, 61, 65}) {
            const tovel::TimeUs local = n * 1000000LL / 30;
            // Rounding to whole microseconds matters at a frame boundary. Frame 8 at speed 0.75
            // gives 266666 × 0.75 = 199999.5, which rounds to 200000 and so to source frame 5; cut
            // off instead, it would be frame 4. The compositor has to round the same way.
            const tovel::TimeUs source = std::llround(double(local) * speed);
            const QImage picture = renderAt(project, clip.timelineStartUs + local);
            EXPECT_EQ(tovel::test::readFrameCounter(picture), int(source / 40000)) << "timeline frame " << n;
        }
    }
}

// Holds the image path and the texture path to the same picture, using a stack that mixes decoded
// video, a still with a blend mode and a drawn shape.
TEST_F(FrameCompositorTest, RenderAndRenderToTextureAgree)
{
    const QString video = counterVideo();
    tovel::Clip base = clipOf(ClipType::Video, QStringLiteral("v"), 0, 2000000, video);
    base.srcOutUs = 2000000;
    tovel::Clip still1 = clipOf(ClipType::Image, QStringLiteral("s"), 0, 2000000, still("s", QColor(200, 40, 90)));
    place(still1, 60, 40, 50, 25);
    still1.blendMode = tovel::BlendMode::Screen;
    tovel::Clip shape = clipOf(ClipType::Shape, QStringLiteral("sh"), 0, 2000000);
    place(shape, 8, 30, 30, 30);
    // Tracks are listed from the top down, so the video comes last and the Screen blend has a
    // picture beneath it to work on.
    const tovel::Project project =
        projectOf(128, 72, {trackOf(TrackType::Shape, {shape}), trackOf(TrackType::Video, {still1}),
                            trackOf(TrackType::Video, {base})});
    FrameCompositor compositor;
    compositor.project = &project;
    // Both calls go through one compositor at the same time, so whatever it keeps from the first
    // must not alter the second.
    const QImage image = compositor.render(900000);
    const GpuFrameTexture texture = compositor.renderToTexture(900000, {});
    ASSERT_FALSE(image.isNull());
    ASSERT_FALSE(texture.isNull());
    ASSERT_EQ(texture.size, image.size());
    const Difference d = difference(image, readTexture(texture));
    // One level of difference is allowed, since the two paths may round differently when the alpha
    // is converted.
    EXPECT_LE(d.max, 1);
    // Source time 0.9 s is 22.5 spans of 40 ms, so frame 22. This also rules out that both paths
    // agree on a wrong or empty picture.
    EXPECT_EQ(tovel::test::readFrameCounter(image), 22);
}

TEST_F(FrameCompositorTest, FirstTrackOnTopHiddenTracksAudioTracksAndTheHiddenClipLeftOut)
{
    const QString r = still("red", Qt::red), g = still("green", Qt::green);
    struct Case {
        const char *name;
        bool hideTop;
        bool topIsAudio;
        const char *hiddenClip;
        rendertest::Rgb centre;
    };
    // Red covers green on the whole canvas, so the centre pixel tells whether the top clip was
    // drawn. The middle cases each take it out in a different way. In "audio track" the clip is
    // still an image: the type of the track is enough to keep it from being drawn. The last case
    // hides the covered clip and must change nothing.
    const Case cases[] = {
        {"first track on top", false, false, "", red},
        {"hidden track", true, false, "", green},
        {"audio track", false, true, "", green},
        {"hidden clip", false, false, "top", green},
        {"other clip hidden", false, false, "bottom", red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tovel::Track top = trackOf(c.topIsAudio ? TrackType::Audio : TrackType::Video,
                                   {clipOf(ClipType::Image, QStringLiteral("top"), 0, 1000000, r)});
        top.hidden = c.hideTop;
        tovel::Track bottom = trackOf(TrackType::Video, {clipOf(ClipType::Image, QStringLiteral("bottom"), 0, 1000000, g)});
        const tovel::Project project = projectOf(64, 36, {top, bottom});
        const QImage picture = renderAt(project, 500000, 1.0, QString::fromLatin1(c.hiddenClip));
        EXPECT_TRUE(colourNear(picture, 32, 18, c.centre));
    }
}

TEST_F(FrameCompositorTest, TransitionDrawsItsTwoClipsThroughOneItem)
{
    tovel::Clip a = clipOf(ClipType::Image, QStringLiteral("a"), 0, 1000000, still("red", Qt::red));
    tovel::Clip b = clipOf(ClipType::Image, QStringLiteral("b"), 1000000, 1000000, still("blue", Qt::blue));
    tovel::Track track = trackOf(TrackType::Video, {a, b});
    // The two clips meet at 1.0 s and the transition is centred on that cut, so its 0.4 s run from
    // 0.8 s to 1.2 s.
    tovel::Transition transition;
    transition.fromClipId = QStringLiteral("a");
    transition.toClipId = QStringLiteral("b");
    transition.kind = QStringLiteral("no_such_package");
    transition.durationUs = 400000;
    track.transitions = {transition};
    const tovel::Project project = projectOf(64, 36, {track});

    FrameCompositor::RenderOptions options;
    // Hiding one of the two clips has no effect inside the window, because the transition needs
    // both of its pictures.
    options.hiddenClipId = QStringLiteral("a");
    const GpuScene scene = sceneAt(project, 1000000, options);
    // One item carries both pictures. Two items would mean that the clips were also drawn on their
    // own, under or over the transition.
    ASSERT_EQ(scene.items.size(), 1);
    const GpuScene::Item &item = scene.items[0];
    EXPECT_TRUE(item.isTransition());
    EXPECT_TRUE(item.from.visible) << "the hidden clip still shows through the transition";
    EXPECT_TRUE(item.to.visible) << "the incoming clip before its start";
    // The cut lies 0.2 s into a window of 0.4 s, which gives progress 0.5 and an item time of
    // 200000 µs, counted from the start of the window and not from that of the timeline.
    EXPECT_DOUBLE_EQ(item.progress, 0.5);
    EXPECT_EQ(item.timeUs, 200000);
    EXPECT_FALSE(item.pipeline) << "a kind without a package draws as a crossfade";

    const QImage picture = GpuCompositor::render(scene);
    const rendertest::Rgb mixed = rendertest::rgbAt(picture, 32, 18);
    // Only the presence of both red and blue is checked, so the limits are loose and don't fix the
    // exact mix.
    EXPECT_GT(mixed[0], 0.2);
    EXPECT_GT(mixed[2], 0.2);
    // Outside the window each clip draws alone.
    EXPECT_TRUE(colourNear(renderAt(project, 700000), 32, 18, red));
    EXPECT_TRUE(colourNear(renderAt(project, 1300000), 32, 18, blue));
}

TEST_F(FrameCompositorTest, KeyframedPlacementSizeAndRotation)
{
    tovel::Clip clip = clipOf(ClipType::Image, QStringLiteral("w"), 0, 2000000, still("white", Qt::white));
    // x goes from 0 to 64 and y from 0 to 36 in one second, while width and height have a single
    // key each and so stay constant.
    keyAt(clip.x, 0, 0);
    keyAt(clip.x, 1000000, 64);
    keyAt(clip.y, 0, 0);
    keyAt(clip.y, 1000000, 36);
    keyAt(clip.width, 0, 64);
    keyAt(clip.height, 0, 36);
    tovel::Project project = projectOf(128, 72, {trackOf(TrackType::Video, {clip})});

    // Halfway: the rectangle (32, 18, 64, 36).
    QImage picture = renderAt(project, 500000);
    EXPECT_TRUE(colourNear(picture, 64, 36, white));
    // The rectangle reaches from (32, 18) to (96, 54). This pixel is one inside its corner, so an
    // error of a few pixels in the placement shows.
    EXPECT_TRUE(colourNear(picture, 33, 19, white));
    EXPECT_TRUE(colourNear(picture, 20, 10, black));
    EXPECT_TRUE(colourNear(picture, 100, 60, black));
    // At half scale everything halves.
    picture = renderAt(project, 500000, 0.5);
    // The rectangle is now (16, 9, 32, 18): the first point is its centre, the second lies
    // outside.
    EXPECT_TRUE(colourNear(picture, 32, 18, white));
    EXPECT_TRUE(colourNear(picture, 10, 5, black));

    // Turned a quarter: 36 wide and 64 high about the same centre.
    keyAt(project.tracks[0].clips[0].rotation, 0, 90);
    picture = renderAt(project, 500000);
    // Turned about its centre (64, 36), the rectangle covers x 46 to 82 and y 4 to 68. Each point
    // has changed sides: (64, 8) was above the unturned one and (38, 36) was inside it.
    EXPECT_TRUE(colourNear(picture, 64, 8, white));
    EXPECT_TRUE(colourNear(picture, 38, 36, black));

    // A width of 0 leaves nothing to draw.
    project.tracks[0].clips[0].width.keyframes.clear();
    keyAt(project.tracks[0].clips[0].width, 0, 0);
    // The clip gives no item at all, rather than an item with an empty rectangle.
    EXPECT_TRUE(sceneAt(project, 500000).items.isEmpty());
    // Without width keyframes the clip spans the project width.
    project.tracks[0].clips[0].width.keyframes.clear();
    const GpuScene scene = sceneAt(project, 500000);
    ASSERT_EQ(scene.items.size(), 1);
    EXPECT_DOUBLE_EQ(scene.items[0].layer.rect.width(), 128);
}

TEST(FrameCompositorOpacity, FadesAndKeyframedOpacity)
{
    struct Case {
        const char *name;
        tovel::FadeCurve curve;
        tovel::TimeUs fadeIn, fadeOut, t;
        // The loop leaves the opacity without keyframes just for the value -1. The -0.5 of the
        // last case is a real keyframe, there to show that the result stops at 0.
        double keyed; // < 0: no opacity keyframes
        double expected;
    };
    // The fade factor multiplies the keyed opacity, and the result stays within 0 to 1: "keyed and
    // faded" is 0.6 × 25000 / 50000 = 0.3. The fade out counts back from the end: (100000 - 90000)
    // / 40000 = 0.25. Linear and Smooth agree at the midpoint, so a quarter tells them apart: 3 ×
    // 0.25² - 2 × 0.25³ = 0.15625.
    const Case cases[] = {
        {"linear fade in", tovel::FadeCurve::Linear, 50000, 50000, 25000, -1, 0.5},
        {"smooth fade in", tovel::FadeCurve::Smooth, 50000, 50000, 25000, -1, 0.5},
        {"equal power fade in", tovel::FadeCurve::EqualPower, 50000, 50000, 25000, -1, std::sqrt(0.5)},
        {"smooth quarter", tovel::FadeCurve::Smooth, 40000, 0, 10000, -1, 0.15625},
        {"linear fade out", tovel::FadeCurve::Linear, 0, 40000, 90000, -1, 0.25},
        {"before the start", tovel::FadeCurve::Linear, 50000, 0, -30000, -1, 0.0},
        {"no fades", tovel::FadeCurve::Linear, 0, 0, 50000, -1, 1.0},
        {"keyed above one", tovel::FadeCurve::Linear, 0, 0, 50000, 1.7, 1.0},
        {"keyed and faded", tovel::FadeCurve::Linear, 50000, 0, 25000, 0.6, 0.3},
        {"keyed below zero", tovel::FadeCurve::Linear, 0, 0, 50000, -0.5, 0.0},
    };
    for (const Case &c : cases) {
        tovel::Clip clip = clipOf(ClipType::Image, QStringLiteral("c"), 0, 100000);
        clip.fadeCurve = c.curve;
        clip.fadeInUs = c.fadeIn;
        clip.fadeOutUs = c.fadeOut;
        if (c.keyed != -1)
            keyAt(clip.opacity, 0, c.keyed);
        EXPECT_NEAR(FrameCompositor::clipOpacityAt(clip, c.t), c.expected, 1e-9) << c.name;
    }
}

TEST_F(FrameCompositorTest, FadedClipBlendsWithTheBackground)
{
    tovel::Clip clip = clipOf(ClipType::Image, QStringLiteral("w"), 0, 1000000, still("white", Qt::white));
    // At 0.25 s the fade is half done, so white over the black background gives mid grey.
    clip.fadeInUs = 500000;
    const tovel::Project project = projectOf(64, 36, {trackOf(TrackType::Video, {clip})});
    EXPECT_TRUE(colourNear(renderAt(project, 250000), 32, 18, {0.5, 0.5, 0.5}, 3.0 / 255));
}

TEST_F(FrameCompositorTest, ShapeMaskAndMatteCutTheClip)
{
    const QString matte = tempPath(QStringLiteral("matte.mp4"));
    QString error;
    // One second of matte video, white in the left half (x 0 to 32) and black in the right, so one
    // pixel on each side tells whether it was applied.
    ASSERT_TRUE(tovel::test::runFfmpeg({"-f", "lavfi", "-i",
                                        "color=black:s=64x36:r=25:d=1,drawbox=x=0:y=0:w=32:h=36:color=white:t=fill",
                                        "-c:v", "libx264", "-pix_fmt", "yuv420p", matte},
                                       &error))
        << error.toStdString();

    tovel::Clip clip = clipOf(ClipType::Image, QStringLiteral("w"), 0, 1000000, still("white", Qt::white));
    clip.mask.shape = tovel::MaskShape::Rectangle;
    // Mask sizes are fractions of the clip: half of 64 × 36 is 32 × 18, centred here, so x 16 to
    // 48 and y 9 to 27 stay visible.
    clip.mask.w = 0.5;
    clip.mask.h = 0.5;
    tovel::Project project = projectOf(64, 36, {trackOf(TrackType::Video, {clip})});
    QImage picture = renderAt(project, 500000);
    EXPECT_TRUE(colourNear(picture, 32, 18, white));
    EXPECT_TRUE(colourNear(picture, 4, 4, black));
    EXPECT_TRUE(colourNear(picture, 60, 32, black));

    // The mask keeps its w and h of 0.5, but a matte covers the whole clip: the pixel at x = 8
    // checked below lies outside the earlier rectangle and must be white.
    project.tracks[0].clips[0].mask.shape = tovel::MaskShape::Matte;
    project.tracks[0].clips[0].mask.mattePath = matte;
    GpuScene scene;
    picture = renderAt(project, 500000, 1.0, QString(), &scene);
    ASSERT_EQ(scene.items.size(), 1);
    EXPECT_FALSE(scene.items[0].layer.maskImage.isNull());
    // The matte has been through lossy H.264, so the tolerance is wider than elsewhere, and both
    // points stay well away from the edge at x = 32.
    EXPECT_TRUE(colourNear(picture, 8, 18, white, 12.0 / 255));
    EXPECT_TRUE(colourNear(picture, 56, 18, black, 12.0 / 255));
}

TEST_F(FrameCompositorTest, ShapeTextAndSubtitleClips)
{
    tovel::Clip shape = clipOf(ClipType::Shape, QStringLiteral("shape"), 0, 1000000);
    shape.shapeStyle.fill = Qt::red;
    shape.shapeStyle.strokeStyle = tovel::ShapeStrokeStyle::None;
    place(shape, 0, 0, 32, 36);
    tovel::Clip subtitle = clipOf(ClipType::Subtitle, QStringLiteral("sub"), 0, 1000000);
    // Each cue holds its start, its end and its text. The second has only spaces and must count as
    // nothing to show.
    subtitle.subtitleCues = {{100000, 400000, QStringLiteral("Hi")}, {600000, 900000, QStringLiteral("  ")}};
    subtitle.textStyle.pixelSize = 16;
    // The subtitle covers just the upper half of the red shape, so the check at (16, 30) sees the
    // shape without any glyph over it.
    place(subtitle, 0, 0, 32, 18);
    tovel::Clip text = clipOf(ClipType::Text, QStringLiteral("text"), 0, 1000000);
    text.textContent = QStringLiteral("T");
    text.textStyle.pixelSize = 20;
    place(text, 32, 0, 32, 36);
    const tovel::Project project = projectOf(64, 36,
                                             {trackOf(TrackType::Subtitle, {subtitle}), trackOf(TrackType::Text, {text}),
                                              trackOf(TrackType::Shape, {shape})});
    GpuScene scene;
    QImage picture = renderAt(project, 200000, 1.0, QString(), &scene);
    ASSERT_EQ(scene.items.size(), 3);
    EXPECT_TRUE(colourNear(picture, 16, 30, red));
    // The text's white lands in the right half.
    int whiteRight = 0;
    // Glyph edges depend on the font, so bright pixels are counted instead of testing one
    // position.
    for (int y = 0; y < 36; ++y)
        for (int x = 32; x < 64; ++x)
            whiteRight += picture.pixelColor(x, y).lightness() > 200;
    EXPECT_GT(whiteRight, 5);
    // Between cues and on a blank cue the subtitle has no layer.
    EXPECT_EQ(sceneAt(project, 500000).items.size(), 2);
    EXPECT_EQ(sceneAt(project, 700000).items.size(), 2);
}

TEST_F(FrameCompositorTest, BlurredBackgroundComesFromTheLastTracksClip)
{
    tovel::Clip top = clipOf(ClipType::Image, QStringLiteral("top"), 0, 1000000, still("red", Qt::red));
    // The clip leaves a border of the canvas free, so the corner pixel (2, 2) can get its colour
    // from nothing but the background.
    place(top, 16, 9, 32, 18);
    // This clip ends at 0.5 s, which lets one project show both the usual source of the background
    // and the one used when the last track is empty.
    tovel::Clip bottom = clipOf(ClipType::Image, QStringLiteral("bottom"), 0, 500000, still("blue", Qt::blue));
    place(bottom, 16, 9, 32, 18);
    tovel::Project project = projectOf(64, 36, {trackOf(TrackType::Video, {top}), trackOf(TrackType::Video, {bottom})});
    project.background.kind = 1;
    project.background.blurStrength = 8;

    GpuScene scene = sceneAt(project, 200000);
    ASSERT_FALSE(scene.backgroundImage.isNull());
    EXPECT_EQ(scene.backgroundKind, 1);
    EXPECT_EQ(scene.backgroundImage.pixelColor(2, 2), QColor(Qt::blue));
    // Without the bottom clip the top one fills it.
    scene = sceneAt(project, 700000);
    EXPECT_EQ(scene.backgroundImage.pixelColor(2, 2), QColor(Qt::red));
    QImage picture = GpuCompositor::render(scene);
    EXPECT_GT(rendertest::rgbAt(picture, 2, 2)[0], 0.5) << "the blurred fill reaches the corner";
    // No video or image clip: plain black.
    project.tracks[0].clips.clear();
    project.tracks[1].clips.clear();
    scene = sceneAt(project, 200000);
    EXPECT_TRUE(scene.backgroundImage.isNull());
    EXPECT_TRUE(colourNear(GpuCompositor::render(scene), 2, 2, black));
}

TEST_F(FrameCompositorTest, FfmpegFilterEffectsAreDrawnOnTheirClip)
{
    // A package of FFmpeg's negate written here; the fixture tint multiplies by (1, 0.5, 0) on the GPU.
    ASSERT_TRUE(tovel::test::writePackageFiles(
        tempPath("effects"), {{"invert/effect.json", R"({"backend": "libav", "id": "invert", "filterName": "negate"})"}}));
    // The catalog is shared by the whole program. This load takes the fixture packages for the
    // tint and the folder just written for the negate package.
    EffectCatalog::reload({tovel::test::packageFixturePath(QStringLiteral("effects")), tempPath("effects")});
    // The destructor puts the usual catalog back also when an ASSERT leaves the test early, so
    // later tests in this process don't see these packages.
    struct CatalogReset {
        ~CatalogReset() { EffectCatalog::reload(); }
    } reset;
    const tovel::EffectInstance invert = effectOf(QStringLiteral("invert"), {}, QStringLiteral("negate"));
    // This effect names no package, just the filter itself, and must give the same result as the
    // package built on that filter.
    tovel::EffectInstance named;
    named.name = QStringLiteral("negate");
    const tovel::EffectInstance tint = effectOf(QStringLiteral("color_tint"), {{"amount", 1.0}});
    const auto rgb = [](int r, int g, int b) { return rendertest::Rgb{r / 255.0, g / 255.0, b / 255.0}; };

    const QString input = still("input", QColor(200, 100, 50));
    struct Case {
        const char *name;
        QList<tovel::EffectInstance> effects;
        rendertest::Rgb expected;
        qsizetype leftForTheGpu;
    };
    // Negating (200, 100, 50) gives (55, 155, 205), and the tint then gives (55, 77, 0). The other
    // way round, the tint gives (200, 50, 0) and the negation (55, 205, 255). A filter needs the
    // result of the effects before it, so everything up to the last filter is applied before the
    // layer enters the scene; only GPU effects after it remain in the layer's list.
    const Case cases[] = {
        {"package built on a filter", {invert}, rgb(55, 155, 205), 0},
        {"filter named by the effect", {named}, rgb(55, 155, 205), 0},
        {"filter before a GPU effect", {invert, tint}, rgb(55, 77, 0), 1},
        {"GPU effect before a filter", {tint, invert}, rgb(55, 205, 255), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tovel::Clip clip = clipOf(ClipType::Image, QStringLiteral("s"), 0, 1000000, input);
        clip.effects = c.effects;
        const tovel::Project project = projectOf(64, 36, {trackOf(TrackType::Video, {clip})});
        GpuScene scene;
        const QImage exported = renderAt(project, 500000, 1.0, QString(), &scene);
        ASSERT_EQ(scene.items.size(), 1);
        EXPECT_EQ(scene.items[0].layer.effects.size(), c.leftForTheGpu);
        EXPECT_TRUE(colourNear(exported, 32, 18, c.expected, 3.0 / 255.0));
        // The same project also goes through renderToTexture, since the effects have to come out
        // alike on both paths.
        FrameCompositor compositor;
        compositor.project = &project;
        EXPECT_TRUE(colourNear(readTexture(compositor.renderToTexture(500000, {})), 32, 18, c.expected, 3.0 / 255.0))
            << "the preview frame";
    }

    // A video clip with a filter is decoded to a picture the filter takes instead of planes: all of it,
    // the counter stripe too, comes out negated.
    const QString video = counterVideo();
    tovel::Clip clip = clipOf(ClipType::Video, QStringLiteral("v"), 0, 2000000, video);
    clip.srcOutUs = 2000000;
    // The track takes a copy of the clip, so this project stays unfiltered when the effect is
    // added to the clip afterwards.
    const tovel::Project plain = projectOf(320, 180, {trackOf(TrackType::Video, {clip})});
    clip.effects = {invert};
    const tovel::Project filtered = projectOf(320, 180, {trackOf(TrackType::Video, {clip})});
    GpuScene scene;
    const QImage negated = renderAt(filtered, 410000, 1.0, QString(), &scene);
    ASSERT_EQ(scene.items.size(), 1);
    EXPECT_TRUE(scene.items[0].layer.nv12.isEmpty());
    QImage expected = renderAt(plain, 410000);
    // 410 ms falls in the span of frame 10. Reading the counter first makes sure that the
    // comparison isn't between two empty pictures.
    ASSERT_EQ(tovel::test::readFrameCounter(expected), 10);
    // QImage inverts the colours and leaves alpha alone by default, so the picture stays opaque.
    expected.invertPixels();
    EXPECT_LT(difference(negated, expected).mean, 3.0);
}

TEST(FrameCompositorReaders, RequestsAndPathsForTheVisibleClipsAtATime)
{
    // The test creates no files at these paths: requests and paths have to come from the project
    // alone.
    tovel::Clip video = clipOf(ClipType::Video, QStringLiteral("v"), 0, 1000000, QStringLiteral("/m/video.mp4"));
    video.srcInUs = 300000;
    video.srcOutUs = 1300000;
    video.mask.shape = tovel::MaskShape::Matte;
    video.mask.mattePath = QStringLiteral("/m/matte.mp4");
    video.mask.matteSrcOffsetUs = 400000;
    tovel::Clip later = clipOf(ClipType::Video, QStringLiteral("later"), 2000000, 1000000, QStringLiteral("/m/later.mp4"));
    tovel::Clip image = clipOf(ClipType::Image, QStringLiteral("i"), 0, 1000000, QStringLiteral("/m/still.png"));
    tovel::Clip text = clipOf(ClipType::Text, QStringLiteral("t"), 0, 1000000, QStringLiteral("/m/ignored.txt"));
    tovel::Clip music = clipOf(ClipType::Audio, QStringLiteral("a"), 0, 1000000, QStringLiteral("/m/music.wav"));
    tovel::Clip hiddenVideo = clipOf(ClipType::Video, QStringLiteral("h"), 0, 1000000, QStringLiteral("/m/hidden.mp4"));
    tovel::Track hidden = trackOf(TrackType::Video, {hiddenVideo});
    hidden.hidden = true;
    const tovel::Project project =
        projectOf(640, 360,
                  {trackOf(TrackType::Video, {video, later, image, text}), trackOf(TrackType::Audio, {music}), hidden});
    FrameCompositor compositor;
    compositor.project = &project;

    // At 0.2 s the video wants source 0.3 + 0.2 = 0.5 s, and its matte runs 0.4 s behind that, at
    // 0.1 s. The later clip, the still, the text, the sound and the hidden track give no request.
    // The matte is listed ahead of the clip it cuts.
    const QList<VideoFrameRequest> requests = compositor.frameRequestsAt(200000, 320, 180);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].path, "/m/matte.mp4");
    EXPECT_EQ(requests[0].sourceUs, 100000);
    EXPECT_EQ(requests[1].path, "/m/video.mp4");
    EXPECT_EQ(requests[1].sourceUs, 500000);
    EXPECT_EQ(requests[1].maxWidth, 320);
    EXPECT_EQ(requests[1].maxHeight, 180);
    // A matte offset beyond the source time asks for the matte's start.
    EXPECT_EQ(compositor.frameRequestsAt(0, 320, 180)[0].sourceUs, 0);

    const FrameCompositor::MediaPaths paths = compositor.mediaPathsAt(200000);
    // The still counts as a picture file although it has no frame request. The path set on the
    // text clip appears in neither set, and the hidden track adds nothing.
    EXPECT_EQ(paths.video, (QSet<QString>{"/m/video.mp4", "/m/matte.mp4", "/m/still.png"}));
    // The video file is listed for sound as well, but its matte is not.
    EXPECT_EQ(paths.audio, (QSet<QString>{"/m/video.mp4", "/m/music.wav"}));
    // At 1.5 s the first clips have ended and the next starts at 2 s, so nothing is needed.
    EXPECT_TRUE(compositor.mediaPathsAt(1500000).video.isEmpty());
}

TEST(FrameCompositorReaders, UpcomingClipsAreAskedForTheirFirstFrame)
{
    // On the first track a clip at 0-1 s, then one of another file from 1.5 s (its source from
    // 0.25 s) and one of the first clip's file from 3 s; below, a still and a clip on a hidden track
    // from 1.2 s, and a sound from 1.1 s.
    tovel::Clip first = clipOf(ClipType::Video, QStringLiteral("first"), 0, 1000000, QStringLiteral("/m/a.mp4"));
    tovel::Clip next = clipOf(ClipType::Video, QStringLiteral("next"), 1500000, 1000000, QStringLiteral("/m/b.mp4"));
    next.srcInUs = 250000;
    next.srcOutUs = 1250000;
    tovel::Clip again = clipOf(ClipType::Video, QStringLiteral("again"), 3000000, 1000000, QStringLiteral("/m/a.mp4"));
    tovel::Clip still = clipOf(ClipType::Image, QStringLiteral("still"), 1200000, 1000000, QStringLiteral("/m/s.png"));
    tovel::Clip unseen = clipOf(ClipType::Video, QStringLiteral("unseen"), 1200000, 1000000, QStringLiteral("/m/h.mp4"));
    tovel::Clip sound = clipOf(ClipType::Audio, QStringLiteral("sound"), 1100000, 1000000, QStringLiteral("/m/s.wav"));
    tovel::Track hidden = trackOf(TrackType::Video, {unseen});
    hidden.hidden = true;
    const tovel::Project project = projectOf(
        640, 360, {trackOf(TrackType::Video, {first, next, again}), trackOf(TrackType::Video, {still}), hidden,
                   trackOf(TrackType::Audio, {sound})});
    FrameCompositor compositor;
    compositor.project = &project;

    struct Case {
        const char *name;
        tovel::TimeUs t;
        tovel::TimeUs within;
        // A list and not a set, so the order of the requests is compared too: the clip that starts
        // sooner comes first.
        QStringList expected; // path@sourceUs
    };
    // A start counts when it is at most t + within: 0.5 + 1.0 s reaches the clip at 1.5 s, one
    // microsecond less does not. At 1.0 s the first clip has just ended, so a.mp4 is free and is
    // asked for its start. At 0.6 s that file is still on show, so the clip at 3 s gets no request
    // although 3.6 s lies beyond it. The still, the hidden clip and the sound never appear.
    const Case cases[] = {
        {"the next clip within reach", 600000, 1000000, {"/m/b.mp4@250000"}},
        {"its start just within reach", 500000, 1000000, {"/m/b.mp4@250000"}},
        {"its start just beyond", 499999, 1000000, {}},
        {"two ahead", 1000000, 2000000, {"/m/b.mp4@250000", "/m/a.mp4@0"}},
        {"a file shown now is left to its clip", 600000, 3000000, {"/m/b.mp4@250000"}},
        {"a clip under way is not upcoming", 1600000, 1000000, {}},
        {"no reach", 1400000, 0, {}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const VideoFrameRequest &request : compositor.upcomingFrameRequests(c.t, c.within, 320, 180)) {
            got << QStringLiteral("%1@%2").arg(request.path).arg(request.sourceUs);
            EXPECT_EQ(request.maxWidth, 320) << c.name;
            EXPECT_EQ(request.maxHeight, 180) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(FrameCompositorTest, AnimatedTextBecomesOneLayerPerWord)
{
    tovel::Clip clip = clipOf(ClipType::Text, QStringLiteral("words"), 0, 3000000);
    clip.textContent = QStringLiteral("One Two Three");
    clip.textStyle.pixelSize = 14;
    tovel::TextAnimation &in = clip.textStyle.animIn;
    in.kind = tovel::TextAnimKind::fade;
    in.unit = tovel::TextAnimUnit::word;
    in.durationUs = 400000;
    // Word i starts i × 0.2 s into the clip and takes 0.4 s, so the last of the three is complete
    // at 0.8 s. That is why all three have layers at 1 s further down.
    in.staggerUs = 200000;
    in.ease = tovel::TextAnimEase::linear;
    tovel::Project project = projectOf(128, 72, {trackOf(TrackType::Text, {clip})});
    const QRectF area(0, 0, 128, 72);

    // 0.3 s in: the first word three quarters in, the second a quarter, the third not yet (left out).
    GpuScene scene = sceneAt(project, 300000);
    ASSERT_EQ(scene.items.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The index i serves both as item and as word number. That holds because words not yet
        // begun are missing from the end of the list alone.
        const tovel::TextAnimState anim = tovel::textUnitAnimationState(clip, 300000, i, 3, area, 1.0);
        EXPECT_NEAR(scene.items[i].layer.opacity, anim.opacity, 1e-9) << i;
    }
    EXPECT_NEAR(scene.items[0].layer.opacity, 0.75, 0.01);
    // The words must stand side by side. One pixel of overlap is allowed for the edges of their
    // rectangles.
    EXPECT_LT(scene.items[0].layer.rect.right(), scene.items[1].layer.rect.left() + 1);
    EXPECT_EQ(sceneAt(project, 1000000).items.size(), 3);
    // A box shared by the words comes first, at the clip's opacity.
    project.tracks[0].clips[0].textStyle.boxEnabled = true;
    scene = sceneAt(project, 300000);
    ASSERT_EQ(scene.items.size(), 3);
    EXPECT_DOUBLE_EQ(scene.items[0].layer.opacity, 1.0);
    // The box spans all three words, so it has to be much wider than the first word, which is now
    // item 1.
    EXPECT_GT(scene.items[0].layer.rect.width(), scene.items[1].layer.rect.width() * 2);
    // The box is switched off again so that item i is word i in the loop below.
    project.tracks[0].clips[0].textStyle.boxEnabled = false;

    // The blur animation hands each still blurred word the built-in blur with its radius.
    project.tracks[0].clips[0].textStyle.animIn.kind = tovel::TextAnimKind::blur;
    const tovel::Clip &blurred = project.tracks[0].clips[0];
    scene = sceneAt(project, 250000);
    int withBlur = 0;
    for (int i = 0; i < scene.items.size(); ++i) {
        const tovel::TextAnimState anim = tovel::textUnitAnimationState(blurred, 250000, i, 3, area, 1.0);
        const QList<tovel::EffectInstance> &effects = scene.items[i].layer.effects;
        // A word whose blur has fallen to 0.5 or less gets no effect at all. The threshold has to
        // match the one the compositor uses.
        if (anim.blur > 0.5) {
            ASSERT_EQ(effects.size(), 1) << i;
            EXPECT_EQ(effects[0].catalogId, "builtin.effects.gaussian_blur");
            EXPECT_DOUBLE_EQ(effects[0].parameters.value("u_blurRadius").toDouble(), anim.blur);
            ++withBlur;
        } else {
            EXPECT_TRUE(effects.isEmpty()) << i;
        }
    }
    // Without this the loop would also pass if no word were blurred at that moment.
    EXPECT_GE(withBlur, 1);
    // Blurred words spread over more pixels.
    const auto lit = [](const QImage &picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixelColor(x, y).red() > 4;
        // The limit is low, so the faint rim of a blurred word counts as lit.
        return count;
    };
    // The same scene without its blur effects is sharper.
    project.tracks[0].clips[0].textStyle.animIn.durationUs = 2000000;
    project.tracks[0].clips[0].textStyle.animIn.staggerUs = 0;
    GpuScene softScene = sceneAt(project, 1000000);
    // Copying the scene keeps positions and opacities identical, so the blur effects are the sole
    // difference between the two pictures.
    GpuScene sharpScene = softScene;
    for (GpuScene::Item &item : sharpScene.items)
        item.layer.effects.clear();
    const int soft = lit(GpuCompositor::render(softScene));
    const int sharp = lit(GpuCompositor::render(sharpScene));
    // The blurred picture must light more than one and a half times as many pixels. The counts are
    // whole numbers, so the product is taken before the division.
    EXPECT_GT(soft, sharp * 3 / 2) << soft << " vs " << sharp;
}

TEST_F(FrameCompositorTest, KaraokeHighlightsTheWordBeingSpoken)
{
    tovel::Clip clip = clipOf(ClipType::Text, QStringLiteral("k"), 0, 3000000);
    clip.textContent = QStringLiteral("aa bb cc");
    clip.textStyle.pixelSize = 18;
    clip.textStyle.accent.rule = tovel::TextAccentRule::karaoke;
    clip.textStyle.accent.colorEnabled = true;
    clip.textStyle.accent.color = QColor(255, 214, 0);
    const tovel::Project project = projectOf(128, 72, {trackOf(TrackType::Text, {clip})});
    // Gives the mean x of the pixels in the accent colour, or -1 if there are none. The limit on
    // blue keeps out the white of the other words.
    const auto highlightCentre = [](const QImage &picture) {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 180 && c.green() > 130 && c.blue() < 90) {
                    sum += x;
                    ++count;
                }
            }
        return count > 0 ? sum / count : -1.0;
    };
    // Three words of equal length share 3 s, so these times fall in the first, second and third
    // word. The centre must move right each time; a highlight that went missing would give -1 and
    // fail.
    const double first = highlightCentre(renderAt(project, 300000));
    const double second = highlightCentre(renderAt(project, 1300000));
    const double third = highlightCentre(renderAt(project, 2500000));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first + 10);
    EXPECT_GT(third, second + 10);
}

TEST(FrameCompositorKaraoke, WordIndexFollowsTheClipSpan)
{
    tovel::Clip clip = clipOf(ClipType::Text, QStringLiteral("k"), 1000000, 3000000);
    clip.textContent = QStringLiteral("aa bb cc");
    EXPECT_EQ(FrameCompositor::karaokeWordIndexAt(clip, 1500000), -1) << "not karaoke";
    clip.textStyle.accent.rule = tovel::TextAccentRule::karaoke;
    // Times are on the timeline and the clip starts at 1 s, so its words change at 2 s and 3 s.
    // Before the clip there is no word, and after its end the last word stays.
    const std::pair<tovel::TimeUs, int> cases[] = {{500000, -1}, {1500000, 0}, {2500000, 1}, {3500000, 2}, {9000000, 2}};
    for (const auto &[t, word] : cases)
        EXPECT_EQ(FrameCompositor::karaokeWordIndexAt(clip, t), word) << t;
    clip.textContent.clear();
    clip.name = QStringLiteral("one");
    // The name has one word, so index 0 covers the whole span, even at a time that gave word 2
    // before.
    EXPECT_EQ(FrameCompositor::karaokeWordIndexAt(clip, 3500000), 0) << "the name stands in for empty content";
}

// A length in pixels of the canvas is a length in pixels of the canvas at any render size: each
// effect and transition parameter marked "px" (the built-in ones and a transition package written
// here) and a clip's mask feather, drawn at full and at half size, gives at half size the full-size
// picture scaled down.
TEST_F(FrameCompositorTest, PixelMeasuredParametersFollowTheRenderSize)
{
    // The shader compares pixels of the render target with edge, so the compositor must scale the
    // value. The test sets 320 on a 640 wide canvas; at half size the line belongs at 160, while
    // an unscaled 320 would let the incoming picture fill the whole width.
    ASSERT_TRUE(tovel::test::writePackageFiles(tempPath("transitions"), {
        {"edge/transition.json", R"({"id": "px_edge", "displayName": "Edge", "category": "Wipes", "order": 1,
            "parameters": [{"identifier": "edge", "displayName": "Edge", "minValue": 0, "maxValue": 640,
                            "defaultValue": 200, "unit": "px"}],
            "pipeline": {"passes": [{"fragmentShader": "edge.frag",
                "inputs": [{"type": "source_texture", "index": 0}, {"type": "source_texture", "index": 1}]}]}})"},
        {"edge/edge.frag", R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform sampler2D u_texture1;
uniform vec2 u_resolution;
uniform float edge;
void main()
{
    // The incoming picture left of a line `edge` pixels from the left.
    fragColor = v_texCoord.x * u_resolution.x < edge ? texture(u_texture1, v_texCoord) : texture(u_currentTexture, v_texCoord);
})"}}));
    TransitionCatalog::reload({tempPath("transitions")});
    // Restores the shared transition catalog on each way out of the test, including a failed
    // ASSERT.
    struct CatalogReset {
        ~CatalogReset() { TransitionCatalog::reload(); }
    } reset;
    // The effects built into the program; the packages shipped beside it are held to the same rule
    // by their own tests.
    const QSet<QString> builtInEffects = {QStringLiteral("builtin.effects.gaussian_blur"), QStringLiteral("time_echo")};

    // A picture with hard edges: a white square and a red bar on black, and a plain blue one.
    QImage pattern(640, 360, QImage::Format_RGBA8888);
    // The hard edges make a blur radius or feather of the wrong size show up as a clear
    // difference.
    pattern.fill(Qt::black);
    for (int y = 100; y < 260; ++y)
        for (int x = 0; x < 640; ++x)
            if ((x >= 220 && x < 420) || (y >= 170 && y < 190))
                pattern.setPixelColor(x, y, x >= 220 && x < 420 ? QColor(Qt::white) : QColor(Qt::red));
    const QString patternPath = tempPath("pattern.png");
    ASSERT_TRUE(pattern.save(patternPath));
    const QString bluePath = solidPng(tempPath(), QStringLiteral("blue"), QColor(Qt::blue), QSize(640, 360));

    const auto hasPixelParameter = [](const QList<PackageParameter> &parameters) {
        return std::any_of(parameters.cbegin(), parameters.cend(),
                           [](const PackageParameter &p) { return p.unit == QLatin1String("px"); });
    };
    // A value well inside the range, large enough to show.
    const auto valuesFor = [](const QList<PackageParameter> &parameters) {
        QVariantMap values;
        // Only the "px" parameters are set; the others keep the defaults of their package. The
        // value is the middle of the range or the default, whichever is larger: for edge, the
        // larger of 200 and 320.
        for (const PackageParameter &p : parameters)
            if (p.unit == QLatin1String("px"))
                values.insert(p.identifier, std::max(p.defaultValue, p.minValue + 0.5 * (p.maxValue - p.minValue)));
        return values;
    };
    struct Case {
        QString name;
        tovel::Project project;
    };
    QList<Case> cases;
    // Taking the cases from the catalog means that another "px" parameter on one of the listed
    // effects is tested without a change here.
    for (const EffectPackage &package : EffectCatalog::effects()) {
        if (!builtInEffects.contains(package.id) || !hasPixelParameter(package.parameters))
            continue;
        tovel::Clip clip = clipOf(ClipType::Image, QStringLiteral("p"), 0, 1000000, patternPath);
        clip.effects = {effectOf(package.id, valuesFor(package.parameters))};
        cases.append({QStringLiteral("effect ") + package.id, projectOf(640, 360, {trackOf(TrackType::Video, {clip})})});
    }
    for (const TransitionPackage &package : TransitionCatalog::transitions()) {
        if (!hasPixelParameter(package.parameters))
            continue;
        tovel::Track track = trackOf(TrackType::Video, {clipOf(ClipType::Image, QStringLiteral("a"), 0, 1000000, patternPath),
                                                        clipOf(ClipType::Image, QStringLiteral("b"), 1000000, 1000000, bluePath)});
        tovel::Transition transition;
        transition.fromClipId = QStringLiteral("a");
        transition.toClipId = QStringLiteral("b");
        transition.kind = package.id;
        transition.durationUs = 400000;
        transition.parameters = valuesFor(package.parameters);
        track.transitions = {transition};
        cases.append({QStringLiteral("transition ") + package.id, projectOf(640, 360, {track})});
    }
    // A clip's mask feather is a length in canvas pixels too.
    tovel::Clip masked = clipOf(ClipType::Image, QStringLiteral("m"), 0, 1000000, patternPath);
    masked.mask.shape = tovel::MaskShape::Ellipse;
    masked.mask.feather = 40;
    cases.append({QStringLiteral("mask feather"), projectOf(640, 360, {trackOf(TrackType::Video, {masked})})});
    // Guards the loops above: if the catalogs came up empty, or a unit were lost, the test would
    // otherwise pass with too few cases.
    ASSERT_GE(cases.size(), 3) << "the built-in blur, the transition written here and the mask";

    for (const Case &c : cases) {
        // The start of the case name picks the time, so transition cases must keep that prefix. At
        // 1.0 s, the cut, a transition is half done; the other cases have a single clip that
        // covers 0.5 s.
        const tovel::TimeUs t = c.name.startsWith(QLatin1String("transition")) ? 1000000 : 500000;
        const QImage full = renderAt(c.project, t, 1.0);
        const QImage half = renderAt(c.project, t, 0.5);
        ASSERT_EQ(full.size(), QSize(640, 360)) << c.name.toStdString();
        ASSERT_EQ(half.size(), QSize(320, 180)) << c.name.toStdString();
        // Smooth scaling averages neighbouring pixels, which is closer to drawing at half size
        // than picking every second pixel would be.
        const QImage shrunk = full.convertToFormat(QImage::Format_RGBA8888).scaled(half.size(), Qt::IgnoreAspectRatio,
                                                                                    Qt::SmoothTransformation);
        const Difference d = difference(shrunk, half);
        // The mean is used because single pixels along hard edges may differ a lot between scaling
        // down and drawing small.
        EXPECT_LT(d.mean, 2.5) << c.name.toStdString() << ": the half-size picture is not the full one scaled down";
        // The parameter shows: without it the picture differs.
        tovel::Project plain = c.project;
        // Effects are removed and the feather is set to 0, while a transition stays and merely
        // falls back to its defaults. For the edge package that moves the line from 320 to 200,
        // leaving a strip 120 pixels wide that differs.
        for (tovel::Track &track : plain.tracks) {
            for (tovel::Clip &clip : track.clips) {
                clip.effects.clear();
                clip.mask.feather = 0;
            }
            for (tovel::Transition &transition : track.transitions)
                transition.parameters.clear();
        }
        // This keeps the comparison above from passing on a parameter that has no visible effect,
        // where the two sizes would agree whatever the scaling.
        EXPECT_GT(difference(renderAt(plain, t, 1.0), full).mean, 5.0) << c.name.toStdString();
    }
}

} // namespace
