// One composite of a 1920 x 1080 project through the frame compositor: a decoded H.264 video layer,
// four still layers with blend modes, a title animated per word and a transition between two
// stills. Wall-clock milliseconds per frame, at scales 1.0 and 0.5, to an image (export) and to a
// texture of the output ring (preview, ended with a glFinish). The split runs show where the time
// goes: building the scene (decode wait on the reader, text sprites, stills) apart from drawing it
// (upload and GL). Times step frame by frame through a 1.6 s transition window, so every composite
// decodes a new video frame.
#include "compositor/framecompositor.h"
#include "compositor/glruntime.h"
#include "compositor/gpucompositor.h"
#include "compositor/frametestutil.h"
#include "support/mediafixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QOpenGLExtraFunctions>
#include <QStandardPaths>

#include <sys/resource.h>

namespace {

constexpr tovel::TimeUs kStep = 40000;
constexpr tovel::TimeUs kFirst = 220000;
constexpr tovel::TimeUs kLast = 1760000;

using frametest::clipOf;

void placeAt(tovel::Clip &clip, QRectF rect)
{
    frametest::place(clip, rect.x(), rect.y(), rect.width(), rect.height());
}

QString stillImage(const QString &name, const QColor &a, const QColor &b)
{
    QImage image(960, 540, QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, ((x / 60 + y / 60) % 2) ? a : b);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

tovel::Project benchProject()
{
    tovel::test::VideoFixture fixture;
    fixture.width = 1920;
    fixture.height = 1080;
    fixture.seconds = 2.0;
    fixture.frameRate = QStringLiteral("25");
    const QString video = tovel::test::makeVideo(fixture);

    tovel::Project project;
    project.width = 1920;
    project.height = 1080;
    project.fps = 25;

    tovel::Track title;
    title.type = tovel::TrackType::Text;
    tovel::Clip text = clipOf(tovel::ClipType::Text, QStringLiteral("title"), 0, 2000000);
    text.textContent = QStringLiteral("Every word of this title rises on its own");
    text.textStyle.pixelSize = 96;
    text.textStyle.shadowEnabled = true;
    text.textStyle.animIn.kind = tovel::TextAnimKind::rise;
    text.textStyle.animIn.unit = tovel::TextAnimUnit::word;
    text.textStyle.animIn.durationUs = 1500000;
    text.textStyle.animIn.staggerUs = 100000;
    placeAt(text, QRectF(160, 700, 1600, 300));
    title.clips = {text};
    project.tracks.append(title);

    const tovel::BlendMode modes[] = {tovel::BlendMode::Multiply, tovel::BlendMode::Screen,
                                      tovel::BlendMode::Overlay, tovel::BlendMode::Add};
    for (int i = 0; i < 4; ++i) {
        tovel::Track track;
        track.type = tovel::TrackType::Video;
        tovel::Clip still = clipOf(tovel::ClipType::Image, QStringLiteral("still%1").arg(i), 0, 2000000,
                                   stillImage(QStringLiteral("bench-still-%1").arg(i), QColor(40 * i, 120, 200),
                                              QColor(220, 60 * i, 90)));
        still.blendMode = modes[i];
        placeAt(still, QRectF(100 + 420 * i, 80 + 60 * i, 700, 400));
        track.clips = {still};
        project.tracks.append(track);
    }

    tovel::Track transitionTrack;
    transitionTrack.type = tovel::TrackType::Video;
    tovel::Clip from = clipOf(tovel::ClipType::Image, QStringLiteral("from"), 0, 1000000,
                              stillImage(QStringLiteral("bench-from"), Qt::red, Qt::white));
    tovel::Clip to = clipOf(tovel::ClipType::Image, QStringLiteral("to"), 1000000, 1000000,
                            stillImage(QStringLiteral("bench-to"), Qt::blue, Qt::yellow));
    placeAt(from, QRectF(960, 0, 960, 540));
    placeAt(to, QRectF(960, 0, 960, 540));
    tovel::Transition transition;
    transition.fromClipId = from.id;
    transition.toClipId = to.id;
    transition.durationUs = 1600000;
    transitionTrack.clips = {from, to};
    transitionTrack.transitions = {transition};
    project.tracks.append(transitionTrack);

    tovel::Track videoTrack;
    videoTrack.type = tovel::TrackType::Video;
    videoTrack.clips = {clipOf(tovel::ClipType::Video, QStringLiteral("video"), 0, 2000000, video)};
    project.tracks.append(videoTrack);
    return project;
}

const tovel::Project &project()
{
    static const tovel::Project p = benchProject();
    return p;
}

tovel::TimeUs nextTime(tovel::TimeUs t)
{
    t += kStep;
    return t > kLast ? kFirst : t;
}

void finishGl()
{
    GlRuntime::instance()->run([] { GlRuntime::instance()->extraFunctions()->glFinish(); });
}

FrameCompositor::RenderOptions optionsAt(const benchmark::State &state, tovel::TimeUs readAheadUs)
{
    FrameCompositor::RenderOptions options;
    options.scale = state.range(0) / 100.0;
    options.readAheadUs = readAheadUs;
    return options;
}

GpuScene sceneAt(FrameCompositor &compositor, tovel::TimeUs t, const FrameCompositor::RenderOptions &options)
{
    GpuScene scene;
    int w = 0, h = 0;
    double s = 0;
    compositor.buildScene(t, options, &scene, &w, &h, &s);
    return scene;
}

// One untimed composite before the timed ones, so that no benchmark pays for the GL start-up, the
// programs, the readers' first decode or the fixtures.
void warmUp(FrameCompositor &compositor, const FrameCompositor::RenderOptions &options)
{
    benchmark::DoNotOptimize(GpuCompositor::render(sceneAt(compositor, kFirst, options)));
    finishGl();
}

// As the export renders: the scene drawn and read back as an image.
void BM_CompositeToImage(benchmark::State &state)
{
    FrameCompositor compositor;
    compositor.project = &project();
    const FrameCompositor::RenderOptions options = optionsAt(state, 0);
    warmUp(compositor, options);
    tovel::TimeUs t = kFirst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GpuCompositor::render(sceneAt(compositor, t, options)));
        t = nextTime(t);
    }
}

void BM_CompositeToTexture(benchmark::State &state)
{
    FrameCompositor compositor;
    compositor.project = &project();
    const FrameCompositor::RenderOptions options = optionsAt(state, 200000);
    warmUp(compositor, options);
    tovel::TimeUs t = kFirst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(compositor.renderToTexture(t, options));
        finishGl();
        t = nextTime(t);
    }
}

// Scene building alone: reader requests, the NV12 decode wait, text sprites and stills.
void BM_BuildScene(benchmark::State &state)
{
    FrameCompositor compositor;
    compositor.project = &project();
    const FrameCompositor::RenderOptions options = optionsAt(state, 200000);
    warmUp(compositor, options);
    tovel::TimeUs t = kFirst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sceneAt(compositor, t, options));
        t = nextTime(t);
    }
}

// Drawing alone, of scenes built beforehand: uploads (NV12, text sprites; stills come from the
// texture cache) and the GL work, into the output ring.
void BM_DrawScene(benchmark::State &state)
{
    FrameCompositor compositor;
    compositor.project = &project();
    const FrameCompositor::RenderOptions options = optionsAt(state, 0);
    QList<GpuScene> scenes;
    for (tovel::TimeUs t = kFirst; t <= kFirst + 10 * kStep; t += kStep)
        scenes.append(sceneAt(compositor, t, options));
    benchmark::DoNotOptimize(GpuCompositor::renderToTexture(scenes.front()));
    finishGl();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GpuCompositor::renderToTexture(scenes[i++ % scenes.size()]));
        finishGl();
    }
}

// The export's common frame: one opaque 1080p video frame covering the canvas, drawn from its planes
// into a framebuffer and finished, nothing else. "cpu_ms" is the CPU time of the whole process per
// frame (the software rasterizer's threads included), which follows a shared machine's load less
// than the wall clock.
void BM_DrawOpaqueVideoFrame(benchmark::State &state)
{
    GpuScene scene;
    scene.canvasSize = QSize(1920, 1080);
    GpuScene::Item item;
    item.layer.visible = true;
    item.layer.nv12Size = scene.canvasSize;
    item.layer.rect = QRectF(0, 0, 1920, 1080);
    QByteArray nv12(1920 * 1080 * 3 / 2, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char &byte : nv12) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    item.layer.nv12 = nv12;
    scene.items.append(item);
    benchmark::DoNotOptimize(GpuCompositor::renderToTexture(scene));
    finishGl();
    const auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GpuCompositor::renderToTexture(scene));
        finishGl();
    }
    state.counters["cpu_ms"] = (cpuSeconds() - before) * 1000.0 / double(state.iterations());
}

} // namespace

BENCHMARK(BM_DrawOpaqueVideoFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CompositeToImage)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompositeToTexture)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildScene)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawScene)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
