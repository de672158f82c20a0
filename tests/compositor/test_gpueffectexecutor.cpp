/*
 * Builds small effect pipelines from probe shaders and fixture packages, runs them through
 * GpuEffectExecutor and compares the pixels read back with values worked out on the CPU. Most
 * tests work inside onGl, which hands them the GlRuntime and the GL functions: they upload a
 * picture with imageFbo, call runPipeline, read the result with readPixels and give the
 * framebuffer back with releaseFbo. Probe shaders write the value under test, such as a uniform or
 * one sampler's channel, into a colour channel, scaled to fit between 0 and 1. The last two tests
 * instead call the executor's image-level methods from a plain thread. Handles must be released by
 * the test that holds them, because the framebuffer pool is shared and some tests count its
 * entries.
 */
#include "compositor/effectpipeline.h"
#include "compositor/glruntime.h"
#include "compositor/gpueffectexecutor.h"
#include "gltestutil.h"
#include "support/messagecapture.h"
#include "support/packagefixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <cmath>
#include <thread>

using gltest::channel;
using gltest::imageFromTable;
using gltest::onGl;
using Rgba = std::array<double, 4>;

namespace {

// Just over one 8-bit step, so a result rounded one level up or down passes and one that is two
// levels off fails.
constexpr double tolerance = 1.01 / 255.0;

// Goes in front of each probe body, so bodies may use v_texCoord and fragColor but must not
// declare them again.
const char *const header = "#version 330 core\nin vec2 v_texCoord;\nout vec4 fragColor;\n";

// Leaves p.output at its default when outputBuffer is empty, which makes the pass draw on the
// canvas that runPipeline returns. A non-empty id sends the drawing to that buffer instead, and
// the test has to list the id in pipeline.buffers itself.
EffectPipeline::Pass pass(const QString &body, QList<EffectPipeline::PassInput> inputs = {},
                          const QString &outputBuffer = QString())
{
    EffectPipeline::Pass p;
    p.fragmentShader = QStringLiteral("probe.frag");
    p.fragmentSource = QString::fromLatin1(header) + body;
    p.inputs = std::move(inputs);
    if (!outputBuffer.isEmpty()) {
        p.output.target = EffectPipeline::PassOutput::Target::Buffer;
        p.output.bufferId = outputBuffer;
    }
    return p;
}

EffectPipeline::PassInput source(int index)
{
    EffectPipeline::PassInput in;
    in.kind = EffectPipeline::PassInput::Kind::SourceTexture;
    in.sourceIndex = index;
    return in;
}

EffectPipeline::PassInput bufferInput(const QString &id)
{
    EffectPipeline::PassInput in;
    in.kind = EffectPipeline::PassInput::Kind::Buffer;
    in.bufferId = id;
    return in;
}

EffectPipeline::PassInput textureInput(const QString &id)
{
    EffectPipeline::PassInput in;
    in.kind = EffectPipeline::PassInput::Kind::Texture;
    in.textureId = id;
    return in;
}

// Numbers the passes by list position and marks the pipeline valid by hand, since no parser has
// seen it. Buffers and textures stay empty until the test fills them in.
EffectPipeline pipelineOf(QList<EffectPipeline::Pass> passes)
{
    EffectPipeline pipeline;
    for (int i = 0; i < passes.size(); ++i)
        passes[i].passIndex = i;
    pipeline.passes = std::move(passes);
    pipeline.valid = true;
    return pipeline;
}

// A fixture package's pipeline, read as the package readers read it.
std::shared_ptr<const EffectPipeline> fixturePipeline(const QString &relativeDir, const QString &manifest,
                                                      int maxSourceIndex)
{
    const QString dir = tovel::test::packageFixturePath(relativeDir);
    QFile file(dir + QLatin1Char('/') + manifest);
    // A manifest that cannot be opened gives null without recording a failure here, so callers
    // must assert on the pointer before using it.
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto pipeline = std::make_shared<EffectPipeline>();
    pipeline->baseDir = dir;
    QString error;
    // Malformed JSON arrives here as an empty object, so the parser's verdict covers syntax errors
    // as well as bad fields.
    if (!parseEffectPipeline(QJsonDocument::fromJson(file.readAll()).object(), dir, maxSourceIndex, pipeline.get(),
                             &error)) {
        // ADD_FAILURE rather than a fatal assertion, because gtest's ASSERT macros need a function
        // that returns void.
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    return pipeline;
}

QImage solid(int w, int h, const Rgba &c)
{
    return imageFromTable(w, h, std::vector<Rgba>(size_t(w * h), c));
}

} // namespace

TEST(GpuEffectExecutor, BuffersAreScaledAndSetTheResolutionOfPassesReadingThem)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        // The first pass fills "half", the second writes the resolution it sees onto the canvas,
        // and the third draws into "quarter". As the third comes last but has its own target, the
        // canvas must still hold the second pass's numbers at the end.
        EffectPipeline pipeline = pipelineOf(
            {pass(QStringLiteral("uniform sampler2D u_currentTexture;\n"
                                 "void main() { fragColor = texture(u_currentTexture, v_texCoord); }\n"),
                  {}, QStringLiteral("half")),
             pass(QStringLiteral("uniform vec2 u_resolution;\n"
                                 "void main() { fragColor = vec4(u_resolution / 255.0, 0.0, 1.0); }\n"),
                  {bufferInput(QStringLiteral("half"))}),
             pass(QStringLiteral("uniform vec2 u_resolution;\nuniform sampler2D u_currentTexture;\n"
                                 "void main() { fragColor = vec4(texture(u_currentTexture, v_texCoord).rg,"
                                 " u_resolution.x / 255.0, 1.0); }\n"),
                  {}, QStringLiteral("quarter"))});
        // "half" is listed twice to show that the first entry counts: at scale 0.1 the second pass
        // would see about 10 x 5 instead of 51 x 26.
        pipeline.buffers = {{QStringLiteral("half"), 0.5}, {QStringLiteral("quarter"), 0.25},
                            {QStringLiteral("half"), 0.1}};
        FboHandle input = rt->imageFbo(f, solid(101, 51, {0.5, 0.5, 0.5, 1}), QSize());
        // Run once before, so that the pool holds a framebuffer of each size the run keeps.
        FboHandle first = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("probe_buffers"), pipeline, {&input},
                                                         {}, 0, 0, QSize(101, 51));
        rt->releaseFbo(first);
        // Taken after the warm-up canvas went back and while the input is still held, so that
        // later changes in the count come from the second run alone.
        const int pooledBefore = rt->pooledCount();
        FboHandle out = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("probe_buffers"), pipeline, {&input}, {},
                                                       0, 0, QSize(101, 51));
        ASSERT_TRUE(out.isValid());
        EXPECT_EQ(out.fbo->size(), QSize(101, 51));
        // Only the second pass draws on the canvas: 51 x 26 (lround of 50.5 and 25.5).
        const QImage pixels = rt->readPixels(f, out);
        // The shader divided by 255, so the stored byte is the resolution itself and can be
        // compared exactly. Four bytes per pixel, red first, then green.
        EXPECT_EQ(pixels.constScanLine(10)[10 * 4 + 0], 51);
        EXPECT_EQ(pixels.constScanLine(10)[10 * 4 + 1], 26);
        // Both buffers and the canvas came from the pool and both buffers went back; the duplicate
        // id's framebuffer, made anew, was deleted rather than pooled.
        EXPECT_EQ(rt->pooledCount(), pooledBefore - 1);
        rt->releaseFbo(out);
        // Handing back the canvas closes the gap of one. A higher count would mean that the run
        // had pooled a framebuffer it made in addition to those it took.
        EXPECT_EQ(rt->pooledCount(), pooledBefore);
        rt->releaseFbo(input);
    });
}

TEST(GpuEffectExecutor, PooledFramebuffersReachThePipelineTransparent)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        // Framebuffers an earlier picture left opaque red in the pool.
        const auto poolStale = [&](QSize size, int count) {
            // Holds the framebuffers together until all are filled. Releasing each one inside the
            // loop would let the next imageFbo take the same one again, leaving fewer than count
            // in the pool.
            std::vector<FboHandle> stale;
            for (int i = 0; i < count; ++i) {
                stale.push_back(rt->imageFbo(f, solid(size.width(), size.height(), {1, 0, 0, 1}), QSize()));
                ASSERT_TRUE(stale.back().isValid());
            }
            const int pooled = rt->pooledCount();
            for (FboHandle &handle : stale)
                rt->releaseFbo(handle);
            // A failed ASSERT in this lambda leaves only the lambda; the test body carries on
            // after the call.
            ASSERT_EQ(rt->pooledCount(), pooled + count);
        };
        const QSize size(37, 23);
        // QImage's equality also compares size and format, so the reference has to be RGBA8888
        // like the pixels read back.
        QImage transparent(size, QImage::Format_RGBA8888);
        transparent.fill(Qt::transparent);
        FboHandle input = rt->imageFbo(f, solid(size.width(), size.height(), {0, 0, 1, 1}), QSize());
        const QString copy = QStringLiteral("uniform sampler2D u_currentTexture;\n"
                                            "void main() { fragColor = texture(u_currentTexture, v_texCoord); }\n");

        // Every pass draws into a buffer: the canvas is left empty, not showing the red.
        EffectPipeline buffersOnly = pipelineOf({pass(copy, {}, QStringLiteral("b"))});
        buffersOnly.buffers = {{QStringLiteral("b"), 1.0}};
        // Two, because at scale 1.0 buffer "b" has the same size as the canvas. With a single
        // stale framebuffer one of the two could be made new, and the check might miss the canvas.
        poolStale(size, 2);
        FboHandle out = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("probe_stale_out"), buffersOnly, {&input},
                                                       {}, 0, 0, size);
        ASSERT_TRUE(out.isValid());
        EXPECT_EQ(rt->readPixels(f, out), transparent);
        rt->releaseFbo(out);

        // A buffer read before any pass wrote it reads transparent.
        EffectPipeline unwritten = pipelineOf({pass(copy, {bufferInput(QStringLiteral("half"))})});
        unwritten.buffers = {{QStringLiteral("half"), 0.5}};
        // Half of 37 x 23 is 18.5 x 11.5, which rounds to 19 x 12. The stale framebuffer needs
        // exactly this size to be picked for the buffer.
        poolStale(QSize(19, 12), 1);
        out = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("probe_stale_buffer"), unwritten, {&input}, {}, 0, 0,
                                             size);
        ASSERT_TRUE(out.isValid());
        EXPECT_EQ(rt->readPixels(f, out), transparent);
        rt->releaseFbo(out);
        rt->releaseFbo(input);
    });
}

TEST(GpuEffectExecutor, SourcesBindToUnitsWithFromAndToNames)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        // The two colours differ in red, green and blue, so whichever channel a probe reads tells
        // which picture its sampler was bound to.
        const Rgba fromColour{0.2, 0.4, 0.6, 1}, toColour{0.8, 0.6, 0.1, 1};
        FboHandle from = rt->imageFbo(f, solid(4, 4, fromColour), QSize());
        FboHandle to = rt->imageFbo(f, solid(4, 4, toColour), QSize());
        // Each output channel reports one sampler: red is u_fromTexture, green u_toTexture, blue
        // u_currentTexture, and alpha carries the red of u_texture1.
        const QString probe = QStringLiteral(
            "uniform sampler2D u_currentTexture;\nuniform sampler2D u_texture1;\n"
            "uniform sampler2D u_fromTexture;\nuniform sampler2D u_toTexture;\n"
            "void main() { fragColor = vec4(texture(u_fromTexture, v_texCoord).r, texture(u_toTexture, v_texCoord).g,"
            " texture(u_currentTexture, v_texCoord).b, texture(u_texture1, v_texCoord).r); }\n");
        auto runWith = [&](const QList<EffectPipeline::PassInput> &inputs, const std::vector<const FboHandle *> &sources) {
            FboHandle out = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("probe_units"),
                                                           pipelineOf({pass(probe, inputs)}), sources, {}, 0, 0.5,
                                                           QSize(4, 4));
            // EXPECT and not ASSERT, since the lambda returns an image and a fatal assertion can
            // only return void.
            EXPECT_TRUE(out.isValid());
            QImage pixels = rt->readPixels(f, out);
            rt->releaseFbo(out);
            return pixels;
        };
        // Incoming first, then outgoing: unit 0 is "to", unit 1 is "from".
        QImage swapped = runWith({source(1), source(0)}, {&from, &to});
        // u_fromTexture reads source 0 although that picture sits on unit 1 here: the from and to
        // names follow the source index, not the order of the inputs. Red is therefore 0.2, where
        // following the units would give 0.8.
        EXPECT_NEAR(channel(swapped, 1, 1, 0), fromColour[0], tolerance);
        EXPECT_NEAR(channel(swapped, 1, 1, 1), toColour[1], tolerance);
        EXPECT_NEAR(channel(swapped, 1, 1, 2), toColour[2], tolerance);  // u_currentTexture = incoming
        EXPECT_NEAR(channel(swapped, 1, 1, 3), fromColour[0], tolerance); // u_texture1 = outgoing

        // An effect pass without inputs reads source 0 through u_currentTexture and u_fromTexture.
        QImage plain = runWith({}, {&from});
        EXPECT_NEAR(channel(plain, 2, 2, 0), fromColour[0], tolerance);
        EXPECT_NEAR(channel(plain, 2, 2, 2), fromColour[2], tolerance);

        // A source index beyond the pictures given falls back to the first.
        QImage fallback = runWith({source(1)}, {&from});
        // Green comes through u_toTexture and blue through u_currentTexture, so both names must
        // show the only picture there is: 0.4 and 0.6.
        EXPECT_NEAR(channel(fallback, 0, 0, 1), fromColour[1], tolerance);
        EXPECT_NEAR(channel(fallback, 0, 0, 2), fromColour[2], tolerance);
        rt->releaseFbo(from);
        rt->releaseFbo(to);
    });
}

TEST(GpuEffectExecutor, StandardUniformsAndParameterValues)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        FboHandle input = rt->imageFbo(f, solid(2, 2, {0, 0, 0, 1}), QSize());
        // Draws a 2 x 2 canvas in one colour and returns the channels of its first pixel, so a
        // shader can report up to four values per run.
        auto probe = [&](const QString &body, const QVariantMap &params, qint64 timeUs, double progress) {
            FboHandle out = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("probe_uniforms"),
                                                           pipelineOf({pass(body)}), {&input}, params, timeUs,
                                                           progress, QSize(2, 2));
            EXPECT_TRUE(out.isValid());
            QImage pixels = rt->readPixels(f, out);
            rt->releaseFbo(out);
            return std::array<double, 4>{channel(pixels, 0, 0, 0), channel(pixels, 0, 0, 1), channel(pixels, 0, 0, 2),
                                         channel(pixels, 0, 0, 3)};
        };
        // The divisors bring the values into the range a colour channel can hold. At 1500000
        // microseconds u_time is 1.5 and gives 0.5, u_timeUs gives 0.5 as well, and a frame index
        // of 45 is stored as byte 45.
        const QString timeBody = QStringLiteral(
            "uniform float u_time;\nuniform int u_frameIndex;\nuniform float u_timeUs;\nuniform float u_progress;\n"
            "void main() { fragColor = vec4(u_time / 3.0, float(u_frameIndex) / 255.0, u_timeUs / 3.0e6, u_progress); }\n");
        // A "u_time" parameter is reserved and never overrides the clock.
        auto t = probe(timeBody, {{QStringLiteral("u_time"), 2.9}}, 1500000, -0.2);
        EXPECT_NEAR(t[0], 0.5, tolerance);
        // A frame index of 45 at 1.5 seconds means 30 frames per second. The narrow tolerance
        // accepts this byte alone, so 44 or 46 fails.
        EXPECT_NEAR(t[1], 45 / 255.0, 0.1 / 255);
        EXPECT_NEAR(t[2], 0.5, tolerance);
        EXPECT_NEAR(t[3], 0.0, 0.1 / 255);
        EXPECT_NEAR(probe(timeBody, {}, 0, 1.7)[3], 1.0, 0.1 / 255);

        // One map serves the three probes below, each of which declares only some of the names.
        // Entries without a matching uniform, such as "undeclared", must not disturb a run. The
        // values cover a colour string, words that stand for codes, a bool, a number and a number
        // written as text.
        const QVariantMap params{{QStringLiteral("tint"), QStringLiteral("#ff0000")},
                                 {QStringLiteral("position"), QStringLiteral("top")},
                                 {QStringLiteral("direction"), QStringLiteral("top")},
                                 {QStringLiteral("blendMode"), QStringLiteral("add")},
                                 {QStringLiteral("flag"), true},
                                 {QStringLiteral("amount"), 0.25},
                                 {QStringLiteral("label"), QStringLiteral("0.75")},
                                 {QStringLiteral("undeclared"), 5.0}};
        auto colour = probe(QStringLiteral("uniform vec3 tint;\nvoid main() { fragColor = vec4(tint, 1.0); }\n"),
                            params, 0, 0);
        EXPECT_NEAR(colour[0], 1.0, tolerance);
        EXPECT_NEAR(colour[1], 0.0, tolerance);
        EXPECT_NEAR(colour[2], 0.0, tolerance);
        // position and blendMode are divided by 4 so that codes above 1 stay distinguishable in a
        // channel. direction is left undivided, so a code of 1 or more would show as full green
        // instead of the expected 0.
        auto codes = probe(QStringLiteral("uniform float position;\nuniform float direction;\nuniform float blendMode;\n"
                                          "uniform float flag;\n"
                                          "void main() { fragColor = vec4(position / 4.0, direction, blendMode / 4.0,"
                                          " flag); }\n"),
                           params, 0, 0);
        EXPECT_NEAR(codes[0], 0.5, tolerance);  // "top" as a position is 2
        EXPECT_NEAR(codes[1], 0.0, tolerance);  // "top" under another name is not a number
        EXPECT_NEAR(codes[2], 0.25, tolerance); // "add" as a blend mode is 1
        EXPECT_NEAR(codes[3], 1.0, tolerance);
        auto numbers = probe(QStringLiteral("uniform float amount;\nuniform float label;\n"
                                            "void main() { fragColor = vec4(amount, label, 0.0, 1.0); }\n"),
                             params, 0, 0);
        EXPECT_NEAR(numbers[0], 0.25, tolerance);
        // The text "0.75" has to arrive as a number, unlike "top" under direction, which cannot be
        // read as one and gives 0.
        EXPECT_NEAR(numbers[1], 0.75, tolerance);
        rt->releaseFbo(input);
    });
}

TEST(GpuEffectExecutor, FailuresPassTheInputThroughWithTheirMessages)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        // Must exist before the first run, as it counts the messages logged from here on. The
        // counts span the whole test, so each failing case runs under its own name to keep its
        // messages apart.
        tovel::test::MessageCapture capture;
        FboHandle input = rt->imageFbo(f, solid(4, 4, {1, 0, 0, 1}), QSize());
        const QString copy = QStringLiteral("uniform sampler2D u_currentTexture;\n"
                                            "void main() { fragColor = texture(u_currentTexture, v_texCoord); }\n");
        // A pass that draws into a buffer the pipeline does not have.
        EffectPipeline noTarget = pipelineOf({pass(copy, {}, QStringLiteral("missing")), pass(copy)});
        // A handle with a null fbo is how runPipeline reports failure; the input handle stays with
        // the caller and is used again in the cases below.
        EXPECT_FALSE(GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("fx_target"), noTarget, {&input}, {}, 0, 0,
                                                    QSize(4, 4))
                         .fbo);
        EXPECT_EQ(capture.count(QString::fromUtf8("GlRuntime: pass failed for fx_target \u2014 passthrough")), 1);
        // A pass that reads one.
        EffectPipeline noInput = pipelineOf({pass(copy, {bufferInput(QStringLiteral("missing"))})});
        EXPECT_FALSE(GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("fx_input"), noInput, {&input}, {}, 0, 0,
                                                    QSize(4, 4))
                         .fbo);
        EXPECT_EQ(capture.count(QString::fromUtf8("GlRuntime: pass failed for fx_input \u2014 passthrough")), 1);
        // A pass that does not compile: no passthrough message here, the compiler's log instead.
        EffectPipeline broken = pipelineOf({pass(QStringLiteral("void main() { nope }\n"))});
        EXPECT_FALSE(GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("fx_broken"), broken, {&input}, {}, 0, 0,
                                                    QSize(4, 4))
                         .fbo);
        EXPECT_EQ(capture.count(QStringLiteral("pass failed for fx_broken")), 0);
        EXPECT_EQ(capture.count(QStringLiteral("GlRuntime: fragment compile failed for fx_broken pass 0")), 1);

        // A missing package texture is logged once; later runs bind texture 0 quietly.
        EffectPipeline textured = pipelineOf({pass(
            QStringLiteral("uniform sampler2D u_texture1;\nuniform sampler2D u_currentTexture;\n"
                           "void main() { fragColor = texture(u_currentTexture, v_texCoord); }\n"),
            {source(0), textureInput(QStringLiteral("noise"))})});
        // The entry gives the id that the pass input refers to, the file name and the full path.
        // The path is what appears in the message and what serves as the key in namedTextures.
        textured.textures = {{QStringLiteral("noise"), QStringLiteral("noise.png"),
                              QStringLiteral("/nonexistent/package/noise.png")}};
        // Each run must still succeed, since a texture that fails to load does not fail its pass.
        // Three runs with one message show that the failure is remembered.
        for (int i = 0; i < 3; ++i) {
            FboHandle out = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("fx_texture"), textured, {&input}, {},
                                                           0, 0, QSize(4, 4));
            EXPECT_TRUE(out.isValid());
            rt->releaseFbo(out);
        }
        EXPECT_EQ(capture.count(QStringLiteral("GlRuntime: failed to load texture '/nonexistent/package/noise.png'")), 1);
        // The default of 99 tells a stored 0 from a path that was never entered: only an entry
        // holding texture 0 satisfies the check.
        EXPECT_EQ(rt->namedTextures().value(QStringLiteral("/nonexistent/package/noise.png"), 99), 0u);
        rt->releaseFbo(input);
    });
}

TEST(GpuEffectExecutor, WipeTransitionReadsBothSourcesAndItsFlippedTexture)
{
    // The last argument allows source indices 0 and 1, since a transition reads two pictures. The
    // effect fixtures below are parsed with 0.
    const auto wipe = fixturePipeline(QStringLiteral("transitions/wipe"), QStringLiteral("transition.json"), 1);
    ASSERT_TRUE(wipe);
    const QImage map = QImage(wipe->textures.front().path).convertToFormat(QImage::Format_RGBA8888);
    // The map has the size of the output, so each output pixel falls on the centre of one texel
    // and can be predicted from a single map value without filtering.
    ASSERT_EQ(map.size(), QSize(16, 16));
    onGl([&](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        const Rgba fromColour{0.9, 0.1, 0.2, 1}, toColour{0.1, 0.3, 0.9, 1};
        FboHandle from = rt->imageFbo(f, solid(16, 16, fromColour), QSize());
        FboHandle to = rt->imageFbo(f, solid(16, 16, toColour), QSize());
        const QVariantMap params{{QStringLiteral("softness"), 0.1}, {QStringLiteral("reverse"), false}};
        for (double progress : {0.0, 0.5, 1.0}) {
            FboHandle out = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("transition:wipe"), *wipe,
                                                           {&from, &to}, params, 250000, progress, QSize(16, 16));
            ASSERT_TRUE(out.isValid());
            const QImage pixels = rt->readPixels(f, out);
            rt->releaseFbo(out);
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    // Package textures are loaded flipped: output row y reads the map's row 15 - y.
                    const double m = map.constScanLine(15 - y)[x * 4] / 255.0;
                    // Has to equal the softness passed in params, because the expected value is
                    // computed from it.
                    const double s = 0.1;
                    // The edge sits at progress * (1 + s), and e runs from 0 to 1 across a band of
                    // width s in map values. At progress 0.5 the edge is 0.55: a map value of 0.5
                    // gives 1.5, clamped to 1, so the incoming picture shows fully; 0.6 gives 0.5,
                    // an even mix; from 0.65 up e is 0 and the outgoing picture remains.
                    const double e = std::clamp((progress * (1 + s) - (m - s)) / s, 0.0, 1.0);
                    // Smoothstep easing: it keeps 0, 0.5 and 1 where they are and flattens both
                    // ends of the band.
                    const double w = e * e * (3 - 2 * e);
                    // The sources are quantized first because the framebuffers hold them in 8
                    // bits. The tolerance is two levels here, as rounding of the inputs and of the
                    // blended result can add up.
                    for (int c = 0; c < 3; ++c)
                        ASSERT_NEAR(channel(pixels, x, y, c),
                                    gltest::quantized(fromColour[size_t(c)]) * (1 - w)
                                        + gltest::quantized(toColour[size_t(c)]) * w,
                                    2.01 / 255)
                            << "progress " << progress << " at " << x << "," << y;
                }
            }
        }
        rt->releaseFbo(from);
        rt->releaseFbo(to);
    });
}

TEST(GpuEffectExecutor, ChainsRunFixturePackagesFromAnotherThread)
{
    const auto tint = fixturePipeline(QStringLiteral("effects/color_tint"), QStringLiteral("effect.json"), 0);
    const auto blur = fixturePipeline(QStringLiteral("effects/two_pass_blur"), QStringLiteral("effect.json"), 0);
    ASSERT_TRUE(tint && blur);

    // Semi-transparent straight colours: they must come back straight, not un-premultiplied.
    const std::vector<Rgba> table = {{0.8, 0.6, 0.4, 0.5}, {1, 1, 1, 1}, {0.2, 0.9, 0.5, 0.25}, {0, 0, 0, 1}};
    const QImage picture = imageFromTable(2, 2, table);
    QImage tinted, unchanged, blurredFlat, blurredEdge, untouched;
    const QImage flat = solid(64, 32, {0.3, 0.5, 0.7, 1});
    // On a little-endian machine 0xff000000 is stored as bytes 0, 0, 0, 255, which RGBA8888 reads
    // as opaque black, and 0xffffffff is opaque white. The step lies between columns 31 and 32.
    QImage edge(64, 32, QImage::Format_RGBA8888);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<quint32 *>(edge.scanLine(y))[x] = x < 32 ? 0xff000000u : 0xffffffffu;

    // The thread goes through the executor's instance and handles only QImages, with no onGl
    // around it. It just fills the captured images; the checks wait until it has been joined.
    std::thread caller([&] {
        GpuEffectExecutor *executor = GpuEffectExecutor::instance();
        const QVariantMap tintParams{{QStringLiteral("amount"), 1.0},
                                     {QStringLiteral("invert"), false},
                                     {QStringLiteral("tint"), QStringLiteral("#ff8000")}};
        tinted = executor->applyChain({{QStringLiteral("color_tint"), tint, tintParams}}, picture, 0);
        // A failing step (its pass draws into a missing buffer) and an invalid one keep the picture.
        auto failing = std::make_shared<EffectPipeline>(*tint);
        // Changes the copy made above, since the fixture is shared as const and is needed
        // unchanged by the later chains.
        failing->passes[0].output.target = EffectPipeline::PassOutput::Target::Buffer;
        failing->passes[0].output.bufferId = QStringLiteral("missing");
        auto invalid = std::make_shared<EffectPipeline>(*tint);
        invalid->valid = false;
        // Covers three kinds of unusable step: one that fails while running, one marked invalid
        // and one without a pipeline. The invalid step carries the real tint parameters, so
        // running it by mistake would visibly change the picture.
        unchanged = executor->applyChain({{QStringLiteral("failing"), failing, {}},
                                          {QStringLiteral("color_tint"), invalid, tintParams},
                                          {QStringLiteral("none"), nullptr, {}}},
                                         picture, 0);
        const QVariantMap blurParams{{QStringLiteral("radius"), 6.0}};
        blurredFlat = executor->applyChain({{QStringLiteral("two_pass_blur"), blur, blurParams}}, flat, 0);
        // The tint at amount 0 is meant to leave colours alone, so this runs a chain of two
        // working steps while the checks on the edge still describe the blur.
        blurredEdge = executor->applyChain({{QStringLiteral("two_pass_blur"), blur, blurParams},
                                            {QStringLiteral("color_tint"), tint,
                                             {{QStringLiteral("amount"), 0.0}}}},
                                           edge, 0);
        untouched = executor->applyChain({}, picture, 0);
    });
    // Needed before the results are read: the join makes the thread's writes to the captured
    // images visible here, and the images must outlive the thread.
    caller.join();

    ASSERT_EQ(tinted.size(), picture.size());
    EXPECT_EQ(tinted.format(), QImage::Format_RGBA8888);
    // The colour #ff8000 as fractions. At amount 1 each colour channel is multiplied by its entry
    // and alpha is left alone.
    const double tintRgb[3] = {1.0, 128 / 255.0, 0.0};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) {
            // Pixel 0 shows why alpha matters: its red of 0.8 must stay 0.8 although its alpha is
            // 0.5. Dividing by alpha on the way back would push it past 1, and leaving it
            // multiplied would give 0.4.
            const double in = gltest::quantized(table[size_t(i)][size_t(c)]);
            EXPECT_NEAR(channel(tinted, i % 2, i / 2, c), c < 3 ? in * tintRgb[c] : in, tolerance)
                << "pixel " << i << " channel " << c;
        }
    EXPECT_EQ(unchanged, picture) << "a failing chain gives the picture back byte for byte";
    EXPECT_EQ(untouched, picture);

    ASSERT_EQ(blurredFlat.size(), flat.size());
    // Samples a grid that includes columns 0 and 63 and row 0. A flat picture must stay flat even
    // there, so the blur may neither darken the borders nor change the overall brightness.
    for (int y = 0; y < 32; y += 7)
        for (int x = 0; x < 64; x += 9)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(channel(blurredFlat, x, y, c), channel(flat, x, y, c), tolerance);
    // The edge is softened across a few pixels, monotonically, and the far sides stay put.
    ASSERT_EQ(blurredEdge.size(), edge.size());
    // Columns 2 and 61 lie equally far from the step, as do 30 and 33. The outer pair must be
    // practically untouched by the blur, while the inner pair must have moved away from pure black
    // and white.
    EXPECT_LT(channel(blurredEdge, 2, 16, 0), 0.02);
    EXPECT_GT(channel(blurredEdge, 61, 16, 0), 0.98);
    const double left = channel(blurredEdge, 30, 16, 0), right = channel(blurredEdge, 33, 16, 0);
    EXPECT_GT(left, 0.02);
    EXPECT_LT(right, 0.98);
    for (int x = 1; x < 64; ++x)
        EXPECT_GE(channel(blurredEdge, x, 16, 0) + 1e-9, channel(blurredEdge, x - 1, 16, 0));
}

TEST(GpuEffectExecutor, TimeEchoBlendsOldestFirstWithDecay)
{
    // Lists the pixels of three 2 x 1 frames. The first pixels are pure red, green and blue, which
    // makes the blending order easy to see; the second ones have mixed colours, one with alpha
    // 0.5, so that the modes and the frame's own alpha make a difference.
    const std::vector<Rgba> newest = {{1, 0, 0, 1}, {0.5, 0.5, 0.5, 1}}, middle = {{0, 1, 0, 1}, {0.2, 0.4, 0.6, 0.5}},
                            oldest = {{0, 0, 1, 1}, {0.9, 0.1, 0.3, 1}};
    // Frames go in newest first, and the list index sets the opacity: 1 for index 0, then decay to
    // the power of the index.
    const QList<QImage> frames{imageFromTable(2, 1, newest), imageFromTable(2, 1, middle), imageFromTable(2, 1, oldest)};
    const double decay = 0.6;
    QList<QImage> results;
    QImage single, mixed, none;
    std::thread caller([&] {
        GpuEffectExecutor *executor = GpuEffectExecutor::instance();
        for (int mode : {0, 1, 2})
            results.append(executor->blendTimeEcho(frames, decay, mode));
        // A lone frame must come back unchanged, so it is the one with a half-transparent pixel
        // that is used, where any blending over a background would show.
        single = executor->blendTimeEcho({frames[1]}, decay, 0);
        // Frames whose size differs from the oldest usable one are skipped; null frames too.
        mixed = executor->blendTimeEcho({solid(4, 4, {1, 1, 1, 1}), frames[0], QImage(), frames[2]}, decay, 0);
        none = executor->blendTimeEcho({}, decay, 0);
    });
    caller.join();

    EXPECT_EQ(single, frames[1]);
    EXPECT_TRUE(none.isNull());
    for (int mode = 0; mode < 3; ++mode) {
        ASSERT_EQ(results[mode].size(), QSize(2, 1));
        for (int x = 0; x < 2; ++x) {
            // The accumulation is stored in 8 bits after every step, as on the GPU.
            Rgba acc = {gltest::quantized(oldest[size_t(x)][0]), gltest::quantized(oldest[size_t(x)][1]),
                        gltest::quantized(oldest[size_t(x)][2]), gltest::quantized(oldest[size_t(x)][3])};
            // Starts from the oldest frame at full strength, without decay, and lays the newer
            // ones over it, ending with index 0.
            for (int i = 1; i >= 0; --i) {
                const Rgba &over = (i == 1 ? middle : newest)[size_t(x)];
                // Decay and the frame's own alpha multiply. For the second pixel of the middle
                // frame that is 0.6 * 0.5, about 0.3.
                const double a = (i == 0 ? 1.0 : std::pow(decay, i)) * gltest::quantized(over[3]);
                for (size_t c = 0; c < 3; ++c) {
                    const double o = gltest::quantized(over[c]);
                    // Mode 2 is screen, mode 1 adds, and mode 0 is the usual over blend. For the
                    // second pixel's red, 0.2 at about 0.3 on top of 0.9 gives roughly 0.91, 0.96
                    // and 0.69 in that order. In mode 0 an opaque newest frame hides what lies
                    // below it, so the first pixel ends up red.
                    const double v = mode == 2 ? 1 - (1 - acc[c]) * (1 - a * o)
                                   : mode == 1 ? acc[c] + a * o
                                               : acc[c] * (1 - a) + o * a;
                    acc[c] = gltest::quantized(v);
                }
                // Alpha is summed in the same way in all three modes, so it stays outside the
                // choice above.
                acc[3] = gltest::quantized(acc[3] + a);
            }
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(channel(results[mode], x, 0, c), acc[size_t(c)], 2.01 / 255)
                    << "mode " << mode << " pixel " << x << " channel " << c;
        }
    }
    // Only the 2 x 1 frames count in the mixed list: red at index 1 (opacity 0.6) over blue.
    ASSERT_EQ(mixed.size(), QSize(2, 1));
    // Skipped frames keep their place in the list: red is the first usable frame but still counts
    // as index 1. If the list were renumbered after skipping, red would have opacity 1 and the
    // blue checked next would be 0 instead of 0.4.
    EXPECT_NEAR(channel(mixed, 0, 0, 0), 0.6, tolerance);
    EXPECT_NEAR(channel(mixed, 0, 0, 2), 0.4, tolerance);
}
