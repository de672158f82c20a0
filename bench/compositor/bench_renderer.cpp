// Whole scenes drawn by the GPU scene renderer at 1080p on the GL thread: one video layer, four
// layers with blend modes, and two layers in a transition, each read back as an image (export) and
// drawn into the output ring (preview). Times are wall-clock milliseconds per frame; the texture
// runs end with a glFinish so that the GPU work is inside the measurement.
#include "compositor/effectpipeline.h"
#include "compositor/glruntime.h"
#include "compositor/gpucompositor.h"
#include "support/packagefixtures.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOpenGLExtraFunctions>

#include <memory>

namespace {

constexpr int W = 1920;
constexpr int H = 1080;

// A moving-picture-like NV12 frame: gradients in luma and chroma, different per seed.
QByteArray videoFrame(int seed)
{
    QByteArray frame(W * H + W * H / 2, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<uchar *>(frame.data());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            bytes[y * W + x] = uchar((x / 8 + y / 4 + seed * 40) & 0xff);
    uchar *uv = bytes + W * H;
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x) {
            uv[y * W + 2 * x] = uchar((x / 4 + seed * 60) & 0xff);
            uv[y * W + 2 * x + 1] = uchar((y / 2 + seed * 30) & 0xff);
        }
    return frame;
}

GpuLayer videoLayer(int seed, QRectF rect, double opacity = 1.0)
{
    GpuLayer layer;
    layer.nv12 = videoFrame(seed);
    layer.nv12Size = QSize(W, H);
    layer.rect = rect;
    layer.opacity = opacity;
    layer.visible = true;
    return layer;
}

GpuScene::Item layerItem(GpuLayer layer, int blendMode)
{
    GpuScene::Item item;
    item.layer = std::move(layer);
    item.blendMode = blendMode;
    return item;
}

GpuScene baseScene()
{
    GpuScene scene;
    scene.canvasSize = QSize(W, H);
    scene.background = Qt::black;
    return scene;
}

GpuScene oneVideoLayer()
{
    GpuScene scene = baseScene();
    scene.items = {layerItem(videoLayer(0, QRectF(0, 0, W, H)), 0)};
    return scene;
}

GpuScene fourBlendedLayers()
{
    GpuScene scene = baseScene();
    scene.items = {layerItem(videoLayer(0, QRectF(0, 0, W, H)), 0),
                   layerItem(videoLayer(1, QRectF(0, 0, W, H), 0.8), 1),
                   layerItem(videoLayer(2, QRectF(240, 135, 1440, 810), 0.8), 2),
                   layerItem(videoLayer(3, QRectF(480, 270, 960, 540), 0.9), 3)};
    scene.items[3].layer.rotation = 15;
    return scene;
}

std::shared_ptr<EffectPipeline> wipePipeline()
{
    const QString dir = tovel::test::packageFixturePath(QStringLiteral("transitions/wipe"));
    QFile file(dir + QStringLiteral("/transition.json"));
    auto pipeline = std::make_shared<EffectPipeline>();
    if (!file.open(QIODevice::ReadOnly)
        || !parseEffectPipeline(QJsonDocument::fromJson(file.readAll()).object(), dir, 1, pipeline.get(), nullptr))
        return nullptr;
    return pipeline;
}

// Two video layers in a transition at its midpoint: the crossfade, or the fixture wipe package.
GpuScene twoLayerTransition(const std::shared_ptr<EffectPipeline> &pipeline)
{
    GpuScene scene = baseScene();
    GpuScene::Item item;
    item.kind = 1;
    item.from = videoLayer(0, QRectF(0, 0, W, H));
    item.to = videoLayer(1, QRectF(0, 0, W, H));
    item.progress = 0.5;
    item.timeUs = 250000;
    if (pipeline) {
        item.transitionId = QStringLiteral("transition:wipe");
        item.pipeline = pipeline;
        item.params = {{"softness", 0.1}, {"reverse", false}};
    }
    scene.items = {item};
    return scene;
}

bool available(benchmark::State &state)
{
    if (GpuCompositor::isAvailable())
        return true;
    state.SkipWithError("OpenGL unavailable (run under Xvfb)");
    return false;
}

void finishGpu()
{
    GlRuntime *rt = GlRuntime::instance();
    rt->run([rt] { rt->extraFunctions()->glFinish(); });
}

void runToImage(benchmark::State &state, const GpuScene &scene)
{
    if (!available(state))
        return;
    benchmark::DoNotOptimize(GpuCompositor::render(scene)); // programs and pools
    for (auto _ : state) {
        QImage image = GpuCompositor::render(scene);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void runToTexture(benchmark::State &state, const GpuScene &scene)
{
    if (!available(state))
        return;
    GpuCompositor::renderToTexture(scene);
    finishGpu();
    for (auto _ : state) {
        GpuFrameTexture frame = GpuCompositor::renderToTexture(scene);
        benchmark::DoNotOptimize(frame.textureId);
        finishGpu();
    }
}

void BM_OneVideoLayerToImage(benchmark::State &state) { runToImage(state, oneVideoLayer()); }
void BM_OneVideoLayerToTexture(benchmark::State &state) { runToTexture(state, oneVideoLayer()); }
void BM_FourBlendedLayersToImage(benchmark::State &state) { runToImage(state, fourBlendedLayers()); }
void BM_FourBlendedLayersToTexture(benchmark::State &state) { runToTexture(state, fourBlendedLayers()); }
void BM_CrossfadeToImage(benchmark::State &state) { runToImage(state, twoLayerTransition(nullptr)); }
void BM_CrossfadeToTexture(benchmark::State &state) { runToTexture(state, twoLayerTransition(nullptr)); }
void BM_WipeTransitionToImage(benchmark::State &state) { runToImage(state, twoLayerTransition(wipePipeline())); }
void BM_WipeTransitionToTexture(benchmark::State &state)
{
    runToTexture(state, twoLayerTransition(wipePipeline()));
}

} // namespace

BENCHMARK(BM_OneVideoLayerToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneVideoLayerToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourBlendedLayersToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourBlendedLayersToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossfadeToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossfadeToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WipeTransitionToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WipeTransitionToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
