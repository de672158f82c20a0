// Clip pictures on the CPU side: the time echo against a reference blend of the decoded frames,
// the still-image cache, shapes, effects and faces at a moment.
#include "compositor/clipimage.h"
#include "compositor/clipsourcetime.h"
#include "compositor/effectcatalog.h"
#include "compositor/effectchain.h"
#include "compositor/framecompositor.h"
#include "compositor/gpucompositor.h"
#include "frametestutil.h"
#include "media/clipreaderregistry.h"
#include "support/mediafixtures.h"
#include "support/messagecapture.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <cmath>

using namespace frametest;
using tovel::ClipType;

namespace {

class ClipImageTest : public tovel::test::TempDirTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests need no check of their
    // own for OpenGL.
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
    }
};

// Source-over of opaque frames, oldest first, each newer one at decay^age: computed per pixel in
// doubles, independent of both blends under test.
QImage referenceEcho(const QList<QImage> &frames, double decay)
{
    const int w = frames[0].width(), h = frames[0].height();
    // Three sums per pixel; alpha is not blended, and the result is written as opaque.
    std::vector<double> acc(size_t(w * h * 3));
    // Index 0 is the current frame and the last index the oldest, so the loop runs backwards in
    // time. The signed index lets it end below 0.
    for (qsizetype i = frames.size() - 1; i >= 0; --i) {
        const QImage f = frames[i].convertToFormat(QImage::Format_RGBA8888);
        // The oldest frame has weight 1 because nothing lies under it. With three frames and decay
        // 0.8 the weights are 1, 0.8 and 1 in drawing order. The last 1 belongs to the current
        // frame, which therefore covers the earlier ones completely.
        const double weight = i == frames.size() - 1 ? 1.0 : (i == 0 ? 1.0 : std::pow(decay, double(i)));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    double &a = acc[size_t((y * w + x) * 3 + c)];
                    a = a * (1.0 - weight) + f.constScanLine(y)[x * 4 + c] * weight;
                }
    }
    QImage out(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar *p = out.scanLine(y) + x * 4;
            for (int c = 0; c < 3; ++c)
                p[c] = uchar(std::lround(std::clamp(acc[size_t((y * w + x) * 3 + c)], 0.0, 255.0)));
            p[3] = 255;
        }
    return out;
}

tovel::EffectInstance timeEcho(QVariantMap parameters)
{
    return effectOf(QStringLiteral("time_echo"), std::move(parameters), QStringLiteral("Time Echo"));
}

TEST_F(ClipImageTest, TimeEchoBlendsTheEarlierFramesOfA25FpsVideo)
{
    ASSERT_TRUE(EffectCatalog::find(QStringLiteral("time_echo"))) << "the built-in package ships with the program";
    const QString video = counterVideo();
    struct Case {
        const char *name;
        int framesParam;
        int maxEchoFrames;
        tovel::TimeUs local;
        int expectedEarlier;
    };
    // The bound -1 sets no limit. At local time 1020000 there is room for 25 earlier frames of
    // 40000 us, so the first case is held back by the effect's own limit of ten. At 100000 only
    // two fit, at 60000 and 20000; a third would lie before the clip's start.
    const Case cases[] = {
        {"frames 25 uses ten", 25, -1, 1020000, 10},
        {"bounded by the options", 25, 3, 1020000, 3},
        {"bound 0: the current frame alone", 4, 0, 1020000, 0},
        {"stops at the clip's start", 4, -1, 100000, 2},
    };
    const double decay = 0.8;
    const FrameCompositor compositor;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tovel::Clip clip = clipOf(ClipType::Video, QStringLiteral("echo"), 500000, 1500000, video);
        // The trim of 200000 differs from the timeline start of 500000, so mixing up timeline and
        // source time would pick other frames.
        clip.srcInUs = 200000;
        clip.srcOutUs = 1700000;
        clip.effects = {timeEcho({{"frames", c.framesParam}, {"decay", decay}})};
        const tovel::TimeUs t = clip.timelineStartUs + c.local;

        QList<QImage> frames;
        // Steps back on the timeline by one frame of 25 fps, 40000 us, and maps each moment to
        // source time. The current frame comes first, the order that both blends and the reference
        // expect.
        for (int k = 0; k <= c.expectedEarlier; ++k)
            frames.append(ClipReaderRegistry::instance().decodeVideo(clip.path, clipSourceUsAt(clip, t - k * 40000), 64, 36));
        const QImage expected = referenceEcho(frames, decay);

        const QImage gpu = compositor.layerImage(clip, t, 64, 36, 25, c.maxEchoFrames);
        // The comparison below needs equal sizes; otherwise it would only report its worst result.
        ASSERT_EQ(gpu.size(), frames[0].size());
        Difference d = difference(gpu, expected);
        // The two limits work together: the mean catches a small shift over the whole picture, the
        // maximum a few pixels that are far off.
        EXPECT_LT(d.mean, 1.5);
        EXPECT_LE(d.max, 8);

        // The CPU blend gets the very frames the reference used, so a failure here cannot come
        // from choosing the wrong moments.
        const QImage cpu = blendTimeEchoFramesOnCpu(frames, decay, 0);
        d = difference(cpu, expected);
        EXPECT_LT(d.mean, 1.5);
        EXPECT_LE(d.max, 8);
    }
}

TEST_F(ClipImageTest, TimeEchoReadsThePackageDefaultsAndNeedsThePackage)
{
    const auto package = EffectCatalog::find(QStringLiteral("time_echo"));
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->compositorOnly);
    // The effect carries no parameters, so the values checked below come from the package.
    const QVariantMap values = EffectCatalog::parameterValues(timeEcho({}), *package);
    EXPECT_EQ(values.value("frames").toInt(), 4);
    EXPECT_DOUBLE_EQ(values.value("decay").toDouble(), 0.55);
    EXPECT_EQ(values.value("blendMode").toString(), QString());

    const QString video = counterVideo();
    tovel::Clip clip = clipOf(ClipType::Video, QStringLiteral("echo"), 0, 1500000, video);
    clip.effects = {timeEcho({})};
    const FrameCompositor compositor;
    // With the defaults: the current frame and four before it at 0.55^k.
    QList<QImage> frames;
    // Clip start and source start are both 0, so timeline time is used directly as source time:
    // 1000000, 960000 and so on down to 840000.
    for (int k = 0; k <= 4; ++k)
        frames.append(ClipReaderRegistry::instance().decodeVideo(video, 1000000 - k * 40000, 64, 36));
    EXPECT_LT(difference(compositor.layerImage(clip, 1000000, 64, 36, 25, -1), referenceEcho(frames, 0.55)).mean, 1.5);
    // The echoed clip is a picture, not NV12, in the scene.
    const tovel::Project project = projectOf(64, 36, {trackOf(tovel::TrackType::Video, {clip})});
    FrameCompositor scenes;
    // The compositor is given a pointer, so the project has to outlive the scene building below.
    scenes.project = &project;
    GpuScene scene;
    int w = 0, h = 0;
    double s = 0;
    ASSERT_TRUE(scenes.buildScene(1000000, {}, &scene, &w, &h, &s));
    ASSERT_EQ(scene.items.size(), 1);
    EXPECT_TRUE(scene.items[0].layer.nv12.isEmpty());
    EXPECT_FALSE(scene.items[0].layer.image.isNull());
    EXPECT_TRUE(scene.items[0].layer.effects.isEmpty()) << "the echo is not run again as an effect";

    // The catalogue is shared by the whole process. Without the package the echoed clip gives no
    // picture, rather than its plain frame.
    EffectCatalog::reload({tempPath("none")});
    EXPECT_TRUE(compositor.layerImage(clip, 1000000, 64, 36, 25, -1).isNull());
    // Loads the default folders again for later tests. The check above is an EXPECT, so a failure
    // there does not skip this line.
    EffectCatalog::reload();
}

TEST_F(ClipImageTest, TimeEchoBlendModesOnGpuAndCpu)
{
    QImage dark(8, 4, QImage::Format_RGBA8888), mid(8, 4, QImage::Format_RGBA8888);
    dark.fill(QColor(40, 80, 120));
    mid.fill(QColor(100, 100, 100));
    struct Case {
        const char *mode;
        double decay;
        QColor expected; // current = mid over the older dark frame at decay^1
    };
    // The older dark frame is also the oldest, so it is drawn in full and the decay of 0.5 does
    // not dim it: plus gives 40 + 100 = 140 in red. Screen gives 255 - 215 * 155 / 255, about 124.
    // The stray spaces and capitals check that the mode name is read loosely.
    const Case cases[] = {
        {"", 0.5, QColor(100, 100, 100)},       // normal: the current frame covers the older one
        {"ADD ", 0.5, QColor(140, 180, 220)},   // plus: dark + mid
        {" screen", 0.5, QColor(124, 149, 173)}, // 1 - (1 - a)(1 - b)
    };
    for (const Case &c : cases) {
        const int mode = timeEchoBlendMode(QString::fromLatin1(c.mode));
        for (bool onGpu : {true, false}) {
            const QImage out = onGpu ? blendTimeEchoFrames({mid, dark}, c.decay, mode)
                                     : blendTimeEchoFramesOnCpu({mid, dark}, c.decay, mode);
            ASSERT_FALSE(out.isNull());
            const QColor p = out.pixelColor(3, 2);
            EXPECT_NEAR(p.red(), c.expected.red(), 2) << c.mode << (onGpu ? " gpu" : " cpu");
            EXPECT_NEAR(p.green(), c.expected.green(), 2) << c.mode;
            EXPECT_NEAR(p.blue(), c.expected.blue(), 2) << c.mode;
        }
    }
    // An unknown mode name falls back to 0, the normal blend.
    EXPECT_EQ(timeEchoBlendMode(QStringLiteral("multiply")), 0);
    EXPECT_TRUE(blendTimeEchoFrames({}, 0.5, 0).isNull());
    // Decay 0 leaves only the current frame; the CPU blend with decay 2 acts as with 1; a frame of
    // another size is skipped.
    QImage older(8, 4, QImage::Format_RGBA8888);
    older.fill(Qt::red);
    QImage small(4, 4, QImage::Format_RGBA8888);
    small.fill(Qt::green);
    // Mode 1 is used because in mode 0 the current frame would hide the others at any decay. At
    // decay 0 even the oldest frame, otherwise drawn in full, must leave no trace.
    EXPECT_EQ(blendTimeEchoFramesOnCpu({mid, dark, older}, 0.0, 1).pixelColor(0, 0), QColor(100, 100, 100));
    EXPECT_EQ(blendTimeEchoFramesOnCpu({mid, dark}, 2.0, 1), blendTimeEchoFramesOnCpu({mid, dark}, 1.0, 1));
    EXPECT_EQ(blendTimeEchoFramesOnCpu({mid, small, older}, 0.5, 0).pixelColor(0, 0), QColor(100, 100, 100));
}

// A photo stored turned, with an orientation tag, shows upright in the composite as in the library:
// the picture is the stored one turned as the tag says, and a size limit applies to the shown size.
TEST_F(ClipImageTest, StillImagesShowAsTheirOrientationTagSays)
{
    // Each pair is the orientation tag and the clockwise turn in degrees that brings the stored
    // picture upright.
    const std::pair<int, int> cases[] = {{1, 0}, {6, 90}, {3, 180}, {8, 270}};
    for (const auto &[orientation, turn] : cases) {
        SCOPED_TRACE(orientation);
        QString error;
        const QString path = tovel::test::makeOrientedJpeg(64, 32, orientation, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        QImageReader stored(path);
        // The reference needs the pixels as stored, since the turn is applied by hand on the next
        // line.
        stored.setAutoTransform(false);
        const QImage shown = stored.read().convertToFormat(QImage::Format_RGBA8888).transformed(QTransform().rotate(turn));
        ASSERT_FALSE(shown.isNull());
        // A limit of 0 x 0 means no scaling: the picture comes back in its full, turned size.
        const QImage image = cachedStillImage(path, 0, 0);
        ASSERT_EQ(image.size(), shown.size());
        EXPECT_LT(difference(image, shown).mean, 1.0);
        const tovel::Clip clip = clipOf(ClipType::Image, QStringLiteral("photo"), 0, 1000000, path);
        // A quarter turn swaps the sides, so 64 x 32 is shown as 32 x 64. The half turn keeps
        // them.
        EXPECT_EQ(decodeClipFrame(clip, 0, 64, 64).size(), turn % 180 ? QSize(32, 64) : QSize(64, 32));
    }
}

TEST_F(ClipImageTest, StillCacheScalesToFitAndReadsATouchedFileAgain)
{
    const QString path = solidPng(tempPath(), QStringLiteral("still"), Qt::red, QSize(400, 300));
    QImage image = cachedStillImage(path, 1920, 1080);
    // Small pictures are enlarged too. The smaller of 1920 / 400 = 4.8 and 1080 / 300 = 3.6
    // decides, which gives 1440 x 1080.
    EXPECT_EQ(image.size(), QSize(1440, 1080));
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    // The same unchanged file at another limit must not return the larger picture cached above:
    // 0.12 * 400 x 300 is 48 x 36.
    EXPECT_EQ(cachedStillImage(path, 64, 36).size(), QSize(48, 36));

    // The same size on disk; a new modification time makes it a new file version.
    QImage blue(400, 300, QImage::Format_RGBA8888);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Both saves can fall within one step of the file system's clock, so the time is moved a
    // minute ahead to make the change certain. Setting it requires the file to be open.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(cachedStillImage(path, 1920, 1080).pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_TRUE(cachedStillImage(tempPath("missing.png"), 64, 36).isNull());

    tovel::Clip clip = clipOf(ClipType::Image, QStringLiteral("i"), 0, 1000000, path);
    EXPECT_EQ(decodeClipFrame(clip, 0, 64, 36).size(), QSize(48, 36));
    clip.type = ClipType::Text;
    // The path still names a readable picture, so the null result comes from the clip type alone.
    EXPECT_TRUE(decodeClipFrame(clip, 0, 64, 36).isNull());
}

// A picture no reader can read (its header claims 65000 x 65000) gives no picture, and is not
// tried again for every frame while it stays as it is: each try was another refused allocation and
// another warning. Written over with a readable picture, it shows.
TEST_F(ClipImageTest, AStillThatCannotBeReadIsTriedOncePerVersion)
{
    QString error;
    const QString oversized = tovel::test::makeOversizedJpeg(65000, 65000, &error);
    ASSERT_FALSE(oversized.isEmpty()) << error.toStdString();
    const QString path = tempPath("huge.jpg");
    // The test replaces this file later, so it works on a copy and leaves the fixture as it was.
    ASSERT_TRUE(QFile::copy(oversized, path));
    {
        // The capture ends with this block, which puts the previous message handler back before
        // the readable picture is loaded.
        tovel::test::MessageCapture messages;
        for (int frame = 0; frame < 5; ++frame)
            EXPECT_TRUE(cachedStillImage(path, 1920, 1080).isNull());
        // Five requests may give one warning at most. None is accepted too, as the point is only
        // that the attempt is not repeated.
        EXPECT_LE(messages.warnings().size(), 1) << messages.warnings().join(" | ").toStdString();
    }
    // The new picture keeps the path, so the remembered failure must not outlast the file it
    // belonged to.
    ASSERT_TRUE(QFile::remove(path));
    QImage readable(64, 64, QImage::Format_RGBA8888);
    readable.fill(Qt::green);
    ASSERT_TRUE(readable.save(path, "JPG"));
    const QImage shown = cachedStillImage(path, 1920, 1080);
    ASSERT_FALSE(shown.isNull());
    // JPEG is lossy, so the green is checked with a margin and not for an exact value.
    EXPECT_GT(shown.pixelColor(32, 32).green(), 200);
}

TEST_F(ClipImageTest, ShapesFillAndStroke)
{
    tovel::Clip clip = clipOf(ClipType::Shape, QStringLiteral("shape"), 0, 1000000);
    // A reference into the clip, so each change of style below reaches the next rendering.
    tovel::ShapeStyle &style = clip.shapeStyle;
    style.kind = tovel::ShapeKind::Rectangle;
    style.fill = Qt::red;
    style.fillSecondary = Qt::blue;
    style.stroke = Qt::green;
    style.strokeWidth = 8;
    struct Probe {
        int x, y;
        QColor colour;
    };
    struct Case {
        const char *name;
        tovel::ShapeFillKind fill;
        tovel::ShapeStrokeStyle stroke;
        double scale;
        QList<Probe> probes;
    };
    // The stroke lies inside the picture's edge and its width follows the scale. At scale 1 it
    // covers 8 pixels, so x = 6 is green and x = 9 red; at 0.5 it covers 4, so x = 5 is already
    // red. Without a stroke the fill reaches the edge, though the width is still set to 8.
    const Case cases[] = {
        {"solid with stroke", tovel::ShapeFillKind::Solid, tovel::ShapeStrokeStyle::Solid, 1.0,
         {{32, 18, Qt::red}, {1, 18, Qt::green}, {6, 18, Qt::green}, {9, 18, Qt::red}}},
        {"stroke at half scale", tovel::ShapeFillKind::Solid, tovel::ShapeStrokeStyle::Solid, 0.5,
         {{1, 18, Qt::green}, {5, 18, Qt::red}}},
        {"no stroke", tovel::ShapeFillKind::Solid, tovel::ShapeStrokeStyle::None, 1.0, {{1, 18, Qt::red}}},
        {"no fill", tovel::ShapeFillKind::None, tovel::ShapeStrokeStyle::Solid, 1.0,
         {{32, 18, Qt::transparent}, {1, 18, Qt::green}}},
    };
    for (const Case &c : cases) {
        style.fillKind = c.fill;
        style.strokeStyle = c.stroke;
        const QImage image = renderShapeImage(clip, 64, 36, c.scale);
        ASSERT_EQ(image.size(), QSize(64, 36));
        for (const Probe &p : c.probes) {
            const QColor got = image.pixelColor(p.x, p.y);
            EXPECT_EQ(got.alpha(), p.colour.alpha()) << c.name << " at " << p.x;
            // A fully transparent pixel has no colour worth comparing, so only its alpha counts.
            if (p.colour.alpha() > 0) {
                EXPECT_EQ(got.rgb(), p.colour.rgb()) << c.name << " at " << p.x;
            }
        }
    }

    // Gradients over the inset rectangle: angle 0 runs left to right, radial from the centre out.
    style.strokeStyle = tovel::ShapeStrokeStyle::None;
    style.fillKind = tovel::ShapeFillKind::Linear;
    style.gradientAngle = 0;
    QImage image = renderShapeImage(clip, 64, 36, 1.0);
    // Pixel 2 has its centre at 2.5 of 64, about 4 % along the gradient, so red is still near 245.
    // The limit of 230 leaves room for rounding.
    EXPECT_GT(image.pixelColor(2, 18).red(), 230);
    EXPECT_GT(image.pixelColor(61, 18).blue(), 230);
    EXPECT_NEAR(image.pixelColor(32, 18).red(), 127, 6);
    style.gradientAngle = 90;
    image = renderShapeImage(clip, 64, 36, 1.0);
    // An angle of 90 runs from top to bottom, so the probes move to the upper and lower edge.
    EXPECT_GT(image.pixelColor(32, 1).red(), 230);
    EXPECT_GT(image.pixelColor(32, 34).blue(), 230);
    style.fillKind = tovel::ShapeFillKind::Radial;
    image = renderShapeImage(clip, 64, 36, 1.0);
    EXPECT_GT(image.pixelColor(32, 18).red(), 230);
    EXPECT_GT(image.pixelColor(1, 18).blue(), 230);

    // An empty size is raised to one pixel and does not give a null picture.
    EXPECT_EQ(renderShapeImage(clip, 0, 0, 1.0).size(), QSize(1, 1));
    clip.type = ClipType::Image;
    EXPECT_TRUE(renderShapeImage(clip, 64, 36, 1.0).isNull());
}

TEST_F(ClipImageTest, EffectsAtALocalTimeWithoutTheEcho)
{
    tovel::EffectInstance tint = effectOf(QStringLiteral("color_tint"), {{"amount", QStringLiteral("0.3")}, {"invert", 1}});
    // The keyframes run from 0 to 1 over one second and take precedence over the text value 0.3
    // set above.
    keyAt(tint.paramKeyframes[QStringLiteral("amount")], 0, 0.0);
    keyAt(tint.paramKeyframes[QStringLiteral("amount")], 1000000, 1.0);
    tint.paramKeyframes[QStringLiteral("unused")] = tovel::KeyframeTrack();
    tovel::Clip clip = clipOf(ClipType::Video, QStringLiteral("v"), 2000000, 2000000);
    clip.effects = {timeEcho({}), tint};
    // The time is local to the clip. Taken as timeline time, 250000 would lie before the clip's
    // start at 2000000. A quarter of the way between the keys gives 0.25.
    const QList<tovel::EffectInstance> effects = clipEffectsAt(clip, 250000);
    ASSERT_EQ(effects.size(), 1);
    // A keyframed parameter comes out as a number even though it was written as text.
    EXPECT_EQ(effects[0].parameters.value("amount").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(effects[0].parameters.value("amount").toDouble(), 0.25);
    EXPECT_EQ(effects[0].parameters.value("invert"), QVariant(1));
    // A track without keyframes must not add a parameter that the effect never had.
    EXPECT_FALSE(effects[0].parameters.contains("unused"));
    // Compares addresses: the result points into the list passed in and is no copy, so it holds
    // only as long as that list is left unchanged.
    EXPECT_EQ(findTimeEcho(clip.effects), &clip.effects[0]);
    EXPECT_EQ(findTimeEcho({tint}), nullptr);
    // The parameter kept as written when it has no keyframes.
    EXPECT_EQ(evaluatedAt(effectOf("x", {{"amount", QStringLiteral("0.3")}}), 0).parameters.value("amount"),
              QVariant(QStringLiteral("0.3")));
}

} // namespace
