// Effect and transition values that a project gives outside what the package declares reach the
// shaders within the declared range, or as the default: packages written here draw their
// parameters as colours on llvmpipe, and each stored value composites as the value it is brought to.
#include "compositor/effectcatalog.h"
#include "compositor/framecompositor.h"
#include "compositor/gpucompositor.h"
#include "compositor/transitioncatalog.h"
#include "frametestutil.h"
#include "packagetestutil.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <limits>

using namespace frametest;
using tovel::ClipType;
using tovel::TrackType;

namespace {

// Every parameter as a channel: red level / 10, green the switch at one half, blue steps / 100;
// the lengths red (effect) and green (transition) width or edge / 100.
const QMap<QString, QByteArray> kPackages = {
    {"effects/probe/effect.json", R"({"backend": "gpu", "id": "probe", "parameters": [
        {"identifier": "level", "minValue": 1, "maxValue": 5, "defaultValue": 2},
        {"identifier": "on", "type": "bool", "defaultValue": 0},
        {"identifier": "steps", "type": "int", "minValue": 2, "maxValue": 8, "defaultValue": 4}],
        "pipeline": {"passes": [{"fragmentShader": "probe.frag"}]}})"},
    {"effects/probe/probe.frag", R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform float level;
uniform float on;
uniform float steps;
void main() { fragColor = vec4(level / 10.0, on * 0.5, steps / 100.0, 1.0); })"},
    {"effects/length/effect.json", R"({"backend": "gpu", "id": "probe_length", "parameters": [
        {"identifier": "width", "unit": "px", "minValue": 2, "maxValue": 20, "defaultValue": 10}],
        "pipeline": {"passes": [{"fragmentShader": "length.frag"}]}})"},
    {"effects/length/length.frag", R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform float width;
void main() { fragColor = vec4(width / 100.0, 0.0, 0.0, 1.0); })"},
    {"transitions/probe/transition.json", R"({"id": "probe_dip", "parameters": [
        {"identifier": "level", "minValue": 1, "maxValue": 5, "defaultValue": 2},
        {"identifier": "edge", "unit": "px", "minValue": 2, "maxValue": 20, "defaultValue": 10}],
        "pipeline": {"passes": [{"fragmentShader": "probe.frag",
            "inputs": [{"type": "source_texture", "index": 0}, {"type": "source_texture", "index": 1}]}]}})"},
    {"transitions/probe/probe.frag", R"(#version 330 core
in vec2 v_texCoord;
out vec4 fragColor;
uniform sampler2D u_currentTexture;
uniform sampler2D u_texture1;
uniform float level;
uniform float edge;
void main() { fragColor = vec4(level / 10.0, edge / 100.0, 0.0, 1.0); })"},
};

// Each test runs with the probe packages above loaded into the two static catalogues. Their
// shaders ignore the input picture and paint their parameters, so a pixel's colour tells which
// value reached the shader.
class EffectValuesTest : public tovel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // A fatal failure in SetUp() makes gtest skip the test body, so a machine without OpenGL
        // reports this message and not a row of colour mismatches.
        ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
        // The files must be on disk before the reloads below, which read them. The finds after
        // that catch a package that was rejected, which would otherwise only show up later as a
        // wrong picture.
        ASSERT_TRUE(tovel::test::writePackageFiles(tempPath(), kPackages));
        EffectCatalog::reload({tempPath("effects")});
        TransitionCatalog::reload({tempPath("transitions")});
        ASSERT_TRUE(EffectCatalog::find("probe") && EffectCatalog::find("probe_length"));
        ASSERT_TRUE(TransitionCatalog::find("probe_dip"));
        // The colour of the still does not matter, since the probe shaders never sample it; it
        // only gives the effect or transition a clip to work on.
        m_still = solidPng(tempPath(), "still", Qt::white, QSize(64, 36));
    }
    void TearDown() override
    {
        // The catalogues outlive the test, so they are reloaded to drop the probe packages, whose
        // files lie in this test's temporary directory.
        EffectCatalog::reload();
        TransitionCatalog::reload();
    }

    // An effect on a still, or a transition between two, storing the parameter as given.
    tovel::Project projectWith(bool transition, const QString &packageId, const QString &key, const QVariant &value,
                               double keyframed) const
    {
        // The effect sits on one clip of a second. A keyframed value that is not a number means no
        // keyframe; it has to be tested with isnan(), as such a value never compares equal, not
        // even to itself.
        if (!transition) {
            tovel::Clip clip = clipOf(ClipType::Image, "p", 0, 1000000, m_still);
            tovel::EffectInstance effect = effectOf(packageId, {{key, value}}, "gpu");
            if (!std::isnan(keyframed))
                keyAt(effect.paramKeyframes[key], 0, keyframed);
            clip.effects = {effect};
            return projectOf(64, 36, {trackOf(TrackType::Video, {clip})});
        }
        // Two clips that meet at 1000000 µs, joined by the transition. The keyframed argument is
        // not used on this path.
        tovel::Track track = trackOf(TrackType::Video, {clipOf(ClipType::Image, "a", 0, 1000000, m_still),
                                                        clipOf(ClipType::Image, "b", 1000000, 1000000, m_still)});
        tovel::Transition dip;
        dip.fromClipId = "a";
        dip.toClipId = "b";
        dip.kind = packageId;
        dip.durationUs = 400000;
        dip.parameters.insert(key, value);
        track.transitions = {dip};
        return projectOf(64, 36, {track});
    }

    // Takes a project through buildScene() and the GPU, and returns a null image if no scene can
    // be built. The compositor holds only a pointer to the project, so the project must live until
    // the call ends; a temporary passed as the argument does.
    static QImage renderAt(const tovel::Project &project, tovel::TimeUs t, double scale)
    {
        FrameCompositor compositor;
        compositor.project = &project;
        FrameCompositor::RenderOptions options;
        // At a scale of 0.5 lengths given in pixels shrink with the picture, which the half-size
        // cases rely on.
        options.scale = scale;
        GpuScene scene;
        int w = 0, h = 0;
        double s = 0;
        if (!compositor.buildScene(t, options, &scene, &w, &h, &s))
            return QImage();
        // A fixed pixel format lets two renders be compared channel by channel.
        return GpuCompositor::render(scene).convertToFormat(QImage::Format_RGBA8888);
    }

    QString m_still;
};

} // namespace

TEST_F(EffectValuesTest, StoredValuesCompositeAsTheBoundedValueOrTheDefault)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // stored is what the project holds and shownAs the value it should act as. Both are QVariant
    // because the type matters too: the text "7" is read as a number, while "loud" falls back to
    // the default.
    struct Case {
        const char *name;
        bool transition;
        const char *package;
        const char *key;
        QVariant stored;
        double keyframed; // not-a-number: no keyframe
        double scale;
        QVariant shownAs;
        QColor colour; // the probe's picture at the value shown
    };
    // Finite values are clamped: level 8 becomes 5, so red is 5 / 10 * 255 = 127.5, or 128.
    // Infinity and not-a-number take the default 2 instead, giving 51. Lengths are clamped before
    // they are scaled: at half size a width of 1000 becomes 20, then 10, so red is 26; scaling
    // first would leave 20 and give 51. A width of 0 likewise becomes 2, then 1, and gives 3. A
    // keyframe of 9 overrides the stored 3 and is clamped to 5.
    const Case cases[] = {
        {"above the maximum", false, "probe", "level", 8.0, nan, 1.0, 5.0, QColor(128, 0, 10)},
        {"below the minimum", false, "probe", "level", -3.0, nan, 1.0, 1.0, QColor(26, 0, 10)},
        {"1e89", false, "probe", "level", 1e89, nan, 1.0, 5.0, QColor(128, 0, 10)},
        {"infinite", false, "probe", "level", inf, nan, 1.0, 2.0, QColor(51, 0, 10)},
        {"not a number", false, "probe", "level", nan, nan, 1.0, 2.0, QColor(51, 0, 10)},
        {"a word", false, "probe", "level", QString("loud"), nan, 1.0, 2.0, QColor(51, 0, 10)},
        {"a number in a text above the maximum", false, "probe", "level", QString("7"), nan, 1.0, 5.0,
         QColor(128, 0, 10)},
        {"a keyframe above the maximum", false, "probe", "level", 3.0, 9.0, 1.0, 5.0, QColor(128, 0, 10)},
        {"a switch given a number", false, "probe", "on", 0.7, nan, 1.0, true, QColor(51, 128, 10)},
        {"a switch given a huge number", false, "probe", "on", 1e89, nan, 1.0, true, QColor(51, 128, 10)},
        {"a whole number above its maximum", false, "probe", "steps", 100.0, nan, 1.0, 8.0, QColor(51, 0, 20)},
        {"a length above its maximum", false, "probe_length", "width", 1000.0, nan, 1.0, 20.0, QColor(51, 0, 0)},
        {"a length above its maximum at half size", false, "probe_length", "width", 1000.0, nan, 0.5, 20.0,
         QColor(26, 0, 0)},
        {"a length below its minimum at half size", false, "probe_length", "width", 0.0, nan, 0.5, 2.0,
         QColor(3, 0, 0)},
        {"a transition's value above the maximum", true, "probe_dip", "level", 8.0, nan, 1.0, 5.0,
         QColor(128, 26, 0)},
        {"a transition's value that is not a number", true, "probe_dip", "level", nan, nan, 1.0, 2.0,
         QColor(51, 26, 0)},
        {"a transition's length above its maximum at half size", true, "probe_dip", "edge", 1000.0, nan, 0.5, 20.0,
         QColor(51, 26, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The transition is sampled at the cut between its clips, the effect halfway through its
        // clip.
        const tovel::TimeUs t = c.transition ? 1000000 : 500000;
        const QImage shown = renderAt(projectWith(c.transition, c.package, c.key, c.stored, c.keyframed), t, c.scale);
        // The reference takes the same route with a value already in range and no keyframe, so the
        // stored value is the only difference.
        const QImage expected = renderAt(projectWith(c.transition, c.package, c.key, c.shownAs, nan), t, c.scale);
        // A null image has no pixels to read, and two failed renders must not pass as equal.
        ASSERT_FALSE(expected.isNull());
        // The reference is itself checked against a colour worked out by hand. Without this, two
        // pictures that both ignored the parameter would match and the case would pass. The
        // tolerance of 1 allows for rounding of values such as 127.5.
        const QColor probe = expected.pixelColor(expected.width() / 2, expected.height() / 2);
        EXPECT_NEAR(probe.red(), c.colour.red(), 1);
        EXPECT_NEAR(probe.green(), c.colour.green(), 1);
        EXPECT_NEAR(probe.blue(), c.colour.blue(), 1);
        // No tolerance here: once brought into range, the stored value must give exactly the
        // picture of the reference.
        EXPECT_EQ(difference(shown, expected).max, 0);
    }
}

// The time echo, which the compositor draws itself, takes its values the same way.
TEST_F(EffectValuesTest, TimeEchoValuesComeInRangeOrAsTheDefault)
{
    // The probe packages do not include time_echo, so the effects directory beside the program is
    // loaded as well.
    EffectCatalog::reload({tempPath("effects"), QDir(QCoreApplication::applicationDirPath()).filePath("effects")});
    ASSERT_TRUE(EffectCatalog::find("time_echo"));
    const QString video = counterVideo();
    // Added up, so that every earlier frame shows.
    const auto echoOf = [&](QVariantMap values) {
        // The map is taken by value, so adding the blend mode leaves the table of cases unchanged.
        values.insert("blendMode", "add");
        tovel::Clip clip = clipOf(ClipType::Video, "echo", 0, 1500000, video);
        clip.effects = {effectOf("time_echo", values)};
        // The layer is drawn directly, without a project or a GpuScene. At 1000000 µs the clip
        // already has a second of earlier frames to echo.
        return FrameCompositor().layerImage(clip, 1000000, 64, 36, 25, -1);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        QVariantMap stored;
        QVariantMap shownAs;
    };
    // Each case has one bad value and one good value that is the same on both sides, so a
    // difference can only come from the bad one. A huge frames is cut to 10, a word gives the
    // default 4, and a decay that is not a number gives 0.55.
    const Case cases[] = {
        {"frames beyond the maximum", {{"frames", 1e89}, {"decay", 0.8}}, {{"frames", 10.0}, {"decay", 0.8}}},
        {"frames as a word", {{"frames", QString("many")}, {"decay", 0.8}}, {{"frames", 4.0}, {"decay", 0.8}}},
        {"a decay that is not a number", {{"frames", 3.0}, {"decay", nan}}, {{"frames", 3.0}, {"decay", 0.55}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = echoOf(c.shownAs);
        // Without this check, two layers that both failed to draw could compare as equal.
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(difference(echoOf(c.stored), expected).max, 0);
    }
}
