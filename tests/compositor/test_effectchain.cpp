// Effect chains over layer pictures with real GPU packages and FFmpeg filters: order across the two
// kinds, size changes, kept filter graphs, the built-in blur and face uniforms.
#include "ai/facetrack.h"
#include "compositor/clipimage.h"
#include "compositor/effectcatalog.h"
#include "compositor/effectchain.h"
#include "compositor/gpucompositor.h"
#include "frametestutil.h"
#include "packagetestutil.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace frametest;

namespace {

// Looks beside the running test binary, not in the working directory. If the built-in packages are
// not in the effects folder there, the blur test stops at its first assertion.
QString builtinEffects()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("effects"));
}

// The catalog is shared by the whole process, so each test loads its own directory list in SetUp
// and TearDown calls reload again without that list.
class EffectChainTest : public tovel::test::TempDirTest {
protected:
    void SetUp() override
    {
        // Has to come first: the packages below are written under tempPath().
        TempDirTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so without OpenGL no test goes
        // on to render; TearDown still runs.
        ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
        // Packages built on FFmpeg filters (one the allow list does not hold, which effects may then
        // name, and one FFmpeg does not know), and one that needs faces.
        ASSERT_TRUE(tovel::test::writePackageFiles(tempPath("extra"), {
            {"invert/effect.json", R"({"backend": "libav", "id": "invert", "filterName": "negate"})"},
            {"geq/effect.json", R"({"backend": "libav", "id": "expression", "filterName": "geq"})"},
            {"unknown/effect.json", R"({"backend": "libav", "id": "unknown", "filterName": "nosuchfilter"})"},
            {"face/effect.json", R"({"backend": "gpu", "id": "face_probe", "requires": "face",
                "pipeline": {"passes": [{"fragmentShader": "face.frag"}]}})"},
            {"face/face.frag", "#version 330 core\nin vec2 v_texCoord;\nout vec4 fragColor;\n"
                               "uniform float u_faceValid;\nuniform float u_faceNoseX;\n"
                               "void main() { fragColor = vec4(u_faceValid, u_faceNoseX, 0.0, 1.0); }\n"},
        }));
        // Called after the files are on disk, since the tests look the packages up by id in what
        // this call finds. The three directories hold the fixture packages, the ones just written
        // and the built-in ones.
        EffectCatalog::reload({tovel::test::packageFixturePath(QStringLiteral("effects")), tempPath("extra"),
                               builtinEffects()});
    }
    void TearDown() override { EffectCatalog::reload(); }
};

// The default size is wider than high, so swapped sides would show in a size check. The pixels
// read by the tests that use it lie inside 16x8.
QImage solid(QColor colour, QSize size = QSize(16, 8))
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// amount is given as 1.0 because the package default is only 0.5. At full strength #ff8000 turns
// (200, 100, 50) into (200, 50, 0).
tovel::EffectInstance tint()
{
    return effectOf(QStringLiteral("color_tint"), {{"amount", 1.0}});
}

// Sets a name but no package, so the chain has nothing to look up and takes the name as an FFmpeg
// filter. effectOf, in contrast, starts from a package id.
tovel::EffectInstance filter(const QString &name, QVariantMap parameters = {})
{
    tovel::EffectInstance effect;
    effect.name = name;
    effect.parameters = std::move(parameters);
    return effect;
}

::testing::AssertionResult near(const QColor &got, const QColor &expected, int tolerance = 2)
{
    // Alpha is not compared. The tolerance absorbs 8-bit rounding: 0x80 / 255 is 0.502, not
    // exactly one half.
    if (std::abs(got.red() - expected.red()) <= tolerance && std::abs(got.green() - expected.green()) <= tolerance
        && std::abs(got.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.red() << "," << got.green() << "," << got.blue()
                                         << " expected " << expected.red() << "," << expected.green() << ","
                                         << expected.blue();
}

TEST_F(EffectChainTest, GpuAndFfmpegRunsKeepTheStackedOrder)
{
    // The tint multiplies by (1, 0.5, 0); negate turns x into 255 - x: the order shows in the result.
    const QColor input(200, 100, 50);
    struct Case {
        const char *name;
        QList<tovel::EffectInstance> effects;
        QColor expected;
    };
    // Green tells the orders apart. For "gpu, gpu, ffmpeg, gpu" it runs 100, 50, 25, then 255 - 25
    // = 230, then 115. For "gpu, filter package, ffmpeg, gpu" the two negations cancel: 100, 50,
    // 205, 50, 25. Where an effect adds nothing, the input colour itself is expected, so skipping
    // must neither fail the chain nor blank the picture.
    const Case cases[] = {
        {"gpu then ffmpeg", {tint(), filter("negate")}, QColor(55, 205, 255)},
        {"ffmpeg then gpu", {filter("negate"), tint()}, QColor(55, 77, 0)},
        {"gpu, gpu, ffmpeg, gpu", {tint(), tint(), filter("negate"), tint()}, QColor(55, 115, 0)},
        {"ffmpeg run of two", {filter("negate"), filter("negate")}, input},
        {"compositor package passed over", {effectOf("time_echo")}, input},
        {"package built on a filter", {effectOf("invert")}, QColor(55, 155, 205)},
        {"gpu, filter package, ffmpeg, gpu", {tint(), effectOf("invert"), filter("negate"), tint()}, QColor(200, 25, 0)},
        {"package not installed runs its name", {effectOf("not_installed", {}, "negate")}, QColor(55, 155, 205)},
        {"empty name contributes nothing", {filter("")}, input},
        {"filter unknown to FFmpeg", {filter("nosuchfilter")}, input},
    };
    for (const Case &c : cases) {
        const QImage out = applyEffectChain(solid(input), c.effects, 0, {});
        // Fatal, so the pixel below is not read from a picture of another size.
        ASSERT_EQ(out.size(), QSize(16, 8)) << c.name;
        EXPECT_TRUE(near(out.pixelColor(5, 5), c.expected)) << c.name;
    }
    // The empty name leaves no stray comma behind, and format=rgba closes the graph so the result
    // comes back in the layout the chain works with.
    EXPECT_EQ(libavFilterGraphText({filter("hflip"), filter(""), filter("negate")}), "[in] hflip,negate,format=rgba [out]");
    // With no usable filter the text is empty, not a graph holding just the format step.
    EXPECT_EQ(libavFilterGraphText({filter("")}), QString());
    EXPECT_TRUE(applyEffectChain(QImage(), {tint()}, 0, {}).isNull());

    // What the frame compositor runs on the CPU before the picture goes to the GPU.
    EXPECT_TRUE(runsAsFfmpegFilter(effectOf("invert")));
    EXPECT_TRUE(runsAsFfmpegFilter(filter("negate")));
    EXPECT_TRUE(runsAsFfmpegFilter(effectOf("not_installed", {}, "negate")));
    EXPECT_FALSE(runsAsFfmpegFilter(tint()));
    EXPECT_FALSE(runsAsFfmpegFilter(effectOf("time_echo")));
    EXPECT_FALSE(runsAsFfmpegFilter(filter("")));
}

TEST_F(EffectChainTest, FfmpegSizeChangesReachTheNextEffects)
{
    // The pixel checked, (90, 40), lies outside the 64x36 input. It can only hold the tinted
    // colour if the GPU step took over the 100x50 size from scale.
    const QImage out = applyEffectChain(solid(QColor(200, 100, 50), QSize(64, 36)),
                                        {filter("scale", {{"w", 100}, {"h", 50}}), tint()}, 0, {});
    ASSERT_EQ(out.size(), QSize(100, 50));
    EXPECT_TRUE(near(out.pixelColor(90, 40), QColor(200, 50, 0)));
    // hflip moves the left half to the right.
    QImage halves(8, 2, QImage::Format_RGBA8888);
    halves.fill(Qt::red);
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 8; ++x)
            halves.setPixelColor(x, y, Qt::blue);
    const QImage flipped = runLibavFilter(halves, QStringLiteral("[in] hflip,format=rgba [out]"));
    EXPECT_EQ(flipped.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(flipped.pixelColor(7, 1), QColor(Qt::red));
    // A graph FFmpeg cannot parse gives the input picture back unchanged, not a null one.
    EXPECT_EQ(runLibavFilter(halves, QStringLiteral("[in] no such graph [out]")), halves);
}

TEST_F(EffectChainTest, FilterGraphsAreKeptPerClipWhileTextAndSizeStay)
{
    // geq's N is the frame number since the graph was built: red = 40 N shows whether it was kept.
    const auto redAt = [](const QImage &picture) { return picture.pixelColor(2, 2).red(); };
    // The expressions are passed as strings. N starts at 0, so the first picture through a new
    // graph has red 0, the second 40 and the third 80.
    const QList<tovel::EffectInstance> counting = {filter("geq", {{"r", "N*40"}, {"g", "0"}, {"b", "0"}, {"a", "255"}})};
    const QImage frame = solid(Qt::white);
    EXPECT_EQ(redAt(applyEffectChain(frame, counting, 0, {}, "clip-a")), 0);
    EXPECT_EQ(redAt(applyEffectChain(frame, counting, 0, {}, "clip-a")), 40);
    EXPECT_EQ(redAt(applyEffectChain(frame, counting, 0, {}, "clip-b")), 0) << "each clip has its own graph";
    // 80 means N is 2: the call for clip-b in between neither advanced nor replaced this graph.
    EXPECT_EQ(redAt(applyEffectChain(frame, counting, 0, {}, "clip-a")), 80);
    EXPECT_EQ(redAt(applyEffectChain(frame, counting, 0, {})), 0) << "no scope: built for the call";
    // The second call without a scope also starts at 0, so calls without one do not share a graph
    // under the empty name.
    EXPECT_EQ(redAt(applyEffectChain(frame, counting, 0, {})), 0);

    // A new size or a new description builds the graph again.
    EXPECT_EQ(redAt(applyEffectChain(solid(Qt::white, QSize(20, 10)), counting, 0, {}, "clip-a")), 0);
    EXPECT_EQ(redAt(applyEffectChain(solid(Qt::white, QSize(20, 10)), counting, 0, {}, "clip-a")), 40);
    // Same clip and size as the call before; only the filter text differs. A graph kept by mistake
    // would give 80 here instead of 0.
    const QList<tovel::EffectInstance> faster = {filter("geq", {{"r", "N*80"}, {"g", "0"}, {"b", "0"}, {"a", "255"}})};
    EXPECT_EQ(redAt(applyEffectChain(solid(Qt::white, QSize(20, 10)), faster, 0, {}, "clip-a")), 0);
    EXPECT_EQ(redAt(applyEffectChain(solid(Qt::white, QSize(20, 10)), faster, 0, {}, "clip-a")), 80);

    // Two FFmpeg runs of one chain keep a graph each.
    const QList<tovel::EffectInstance> twoRuns = {counting[0], tint(), filter("negate")};
    // Only moves geq on by one frame, so its result is dropped. The next call has N = 1: red 40
    // passes the tint unchanged and negate gives (215, 255, 255). If the two runs replaced each
    // other's graph, N would be 0 again and red 255.
    applyEffectChain(frame, twoRuns, 0, {}, "clip-c");
    EXPECT_TRUE(near(applyEffectChain(frame, twoRuns, 0, {}, "clip-c").pixelColor(2, 2), QColor(215, 255, 255)));
}

TEST_F(EffectChainTest, BuiltinGaussianBlurSoftensEdgesWithoutDarkening)
{
    const auto package = EffectCatalog::find(QStringLiteral("builtin.effects.gaussian_blur"));
    // Fatal checks, because the package is dereferenced below and a shader package that did not
    // parse would make the pixel results meaningless.
    ASSERT_TRUE(package);
    ASSERT_TRUE(package->gpu);
    ASSERT_TRUE(package->pipeline.valid) << package->pipeline.error.toStdString();

    QImage square(32, 32, QImage::Format_RGBA8888);
    // Transparent here is black with alpha 0. A blur that averaged colours without weighting them
    // by alpha would pull that black into the edge, which the red check below catches.
    square.fill(Qt::transparent);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            square.setPixelColor(x, y, Qt::white);
    const auto blurred = [&](double radius) {
        return applyEffectChain(square, {effectOf(package->id, {{"u_blurRadius", radius}})}, 0, {});
    };
    const QImage soft = blurred(4.0);
    ASSERT_EQ(soft.size(), square.size());
    // Outside the square now partly covered, inside the edge partly see-through, all of it white.
    for (int x : {5, 6, 7, 8, 9}) {
        const QColor p = soft.pixelColor(x, 16);
        EXPECT_GT(p.alpha(), 10) << x;
        EXPECT_LT(p.alpha(), 245) << x;
        EXPECT_GT(p.red(), 235) << "no dark fringe at " << x;
    }
    // The centre is at least seven pixels from every edge of the square, so radius 4 must leave it
    // fully opaque white.
    EXPECT_EQ(soft.pixelColor(16, 16), QColor(Qt::white));
    EXPECT_EQ(soft.pixelColor(0, 0).alpha(), 0);
    // Symmetric about the centre, and wider with a larger radius.
    EXPECT_NEAR(soft.pixelColor(6, 16).alpha(), soft.pixelColor(25, 16).alpha(), 2);
    EXPECT_NEAR(soft.pixelColor(16, 6).alpha(), soft.pixelColor(16, 25).alpha(), 2);
    EXPECT_GT(blurred(8.0).pixelColor(3, 16).alpha(), soft.pixelColor(3, 16).alpha());
    // Radius 0 has to return the input exactly, transparent pixels included; there is no tolerance
    // here.
    EXPECT_EQ(blurred(0.0), square);
}

TEST_F(EffectChainTest, FaceEffectsGetTheClipsFacesAtItsSourceTime)
{
    tovel::FaceTrack track;
    track.fps = 25;
    for (int i = 0; i < 25; ++i) {
        FaceLandmarks face;
        face.valid = true;
        // The nose position encodes the frame number, so the x value read back tells which frame
        // was picked.
        face.nose = QPointF(i / 25.0, 0.5);
        face.presence = 1.0;
        track.frames.append({face});
    }
    const QString path = tempPath("faces.json");
    QString error;
    // Saved to disk because the clip refers to its track by path.
    ASSERT_TRUE(tovel::FaceTrack::save(path, track, &error)) << error.toStdString();

    tovel::Clip clip = clipOf(tovel::ClipType::Video, QStringLiteral("v"), 1000000, 1000000);
    clip.srcInUs = 300000;
    clip.srcOutUs = 1300000;
    clip.faceTrackPath = path;
    // The clip starts at 1.0 s on the timeline. For 1.2 s that gives 0.2 + 0.3 = 0.5 s in the
    // source, less the 0.1 s at which the track begins: 0.4 s, times 25 fps is frame 10.
    clip.faceTrackSrcOffsetUs = 100000;
    const QList<tovel::EffectInstance> effects = {effectOf("face_probe")};
    // Timeline 1.2 s is source 0.5 s, 0.4 s into the track: frame 10.
    const QList<FaceLandmarks> faces = clipFacesAt(clip, effects, 1200000);
    ASSERT_EQ(faces.size(), 1);
    EXPECT_NEAR(faces[0].nose.x(), 0.4, 1e-6);
    EXPECT_TRUE(clipFacesAt(clip, {tint()}, 1200000).isEmpty()) << "no effect needs faces";

    QColor p = applyEffectChain(solid(Qt::black), effects, 0, faces).pixelColor(1, 1);
    EXPECT_EQ(p.red(), 255);
    // The probe shader writes the nose x into green: 0.4 * 255 = 102.
    EXPECT_NEAR(p.green(), 102, 1);
    p = applyEffectChain(solid(Qt::black), effects, 0, {}).pixelColor(1, 1);
    EXPECT_EQ(p.red(), 0) << "an empty face list still sets the uniforms";
}

} // namespace
