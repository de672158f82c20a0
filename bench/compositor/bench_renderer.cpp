// Whole scenes drawn by the GPU scene renderer at 1080p on the GL thread: one video layer, four
// layers with blend modes, and two layers in a transition, each read back as an image (export) and
// drawn into the output ring (preview). Times are wall-clock milliseconds per frame; the texture
// runs end with a glFinish so that the GPU work is inside the measurement. The four-layer blend has
// a CPU reference beside it: an FFmpeg filter graph blending the same four frames (scaled, rotated
// and padded onto the canvas, then multiply, screen and overlay at the layers' opacities), on one
// thread and on the graph's default threads.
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

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace {

// The filter graph text and the layer rectangles below repeat this size as plain numbers, so they
// have to change with it. Both values must stay even, because NV12 halves the chroma in each
// direction.
constexpr int W = 1920;
constexpr int H = 1080;

// A moving-picture-like NV12 frame: gradients in luma and chroma, different per seed.
QByteArray videoFrame(int seed)
{
    QByteArray frame(W * H + W * H / 2, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<uchar *>(frame.data());
    // Luma wraps at 256: seed 3 at x 1912, y 1000 gives 239 + 250 + 120 = 609, stored as 97.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            bytes[y * W + x] = uchar((x / 8 + y / 4 + seed * 40) & 0xff);
    // Chroma follows the luma directly. Its rows are also W bytes long, as each holds W / 2
    // interleaved pairs, and there are H / 2 of them.
    uchar *uv = bytes + W * H;
    for (int y = 0; y < H / 2; ++y)
        for (int x = 0; x < W / 2; ++x) {
            uv[y * W + 2 * x] = uchar((x / 4 + seed * 60) & 0xff);
            uv[y * W + 2 * x + 1] = uchar((y / 2 + seed * 30) & 0xff);
        }
    return frame;
}

// The NV12 picture is always the full 1920 x 1080; a smaller rect makes the renderer scale it
// down, which is part of the cost being timed.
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
    // Later items lie over earlier ones. The smaller rectangles are centred, for example (1920 -
    // 1440) / 2 = 240 and (1080 - 810) / 2 = 135. Sizes, opacities, blend modes and the rotation
    // mirror the FFmpeg graph below, so a change here needs the same change there.
    scene.items = {layerItem(videoLayer(0, QRectF(0, 0, W, H)), 0),
                   layerItem(videoLayer(1, QRectF(0, 0, W, H), 0.8), 1),
                   layerItem(videoLayer(2, QRectF(240, 135, 1440, 810), 0.8), 2),
                   layerItem(videoLayer(3, QRectF(480, 270, 960, 540), 0.9), 3)};
    scene.items[3].layer.rotation = 15;
    return scene;
}

// The first two of the four: a full-frame video and a multiplied one over it.
GpuScene twoBlendedLayers()
{
    // Cutting down the four-layer scene keeps both layers identical to the ones there, so the
    // difference in time comes from the two layers dropped.
    GpuScene scene = fourBlendedLayers();
    scene.items.resize(2);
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
    // An item of this kind carries its pictures in from and to, where the other scenes here fill
    // layer.
    item.kind = 1;
    item.from = videoLayer(0, QRectF(0, 0, W, H));
    item.to = videoLayer(1, QRectF(0, 0, W, H));
    item.progress = 0.5;
    item.timeUs = 250000;
    // A null pipeline leaves the id, pipeline and parameters at their defaults, which selects the
    // crossfade.
    if (pipeline) {
        item.transitionId = QStringLiteral("transition:wipe");
        // The item shares ownership, so the pipeline outlives the caller's temporary pointer for
        // as long as the scene exists.
        item.pipeline = pipeline;
        item.params = {{"softness", 0.1}, {"reverse", false}};
    }
    scene.items = {item};
    return scene;
}

// On false the state already carries the skip message, and the caller only has to return.
bool available(benchmark::State &state)
{
    if (GpuCompositor::isAvailable())
        return true;
    state.SkipWithError("OpenGL unavailable (run under Xvfb)");
    return false;
}

// glFinish acts on the current context, so it has to be issued on the GL thread through run().
void finishGpu()
{
    GlRuntime *rt = GlRuntime::instance();
    rt->run([rt] { rt->extraFunctions()->glFinish(); });
}

// The scene arrives fully built, so generating its NV12 frames is not timed. No glFinish is
// needed, since reading the image back already waits for the drawing.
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
    // An untimed first draw, finished before the loop, so that neither set-up work nor its
    // leftover GPU work falls into the first iteration.
    GpuCompositor::renderToTexture(scene);
    finishGpu();
    for (auto _ : state) {
        // Drawing may return before the GPU is done; the glFinish closing each iteration charges
        // that work to the frame that caused it.
        GpuFrameTexture frame = GpuCompositor::renderToTexture(scene);
        benchmark::DoNotOptimize(frame.textureId);
        finishGpu();
    }
}

void BM_OneVideoLayerToImage(benchmark::State &state) { runToImage(state, oneVideoLayer()); }
void BM_OneVideoLayerToTexture(benchmark::State &state) { runToTexture(state, oneVideoLayer()); }
void BM_FourBlendedLayersToImage(benchmark::State &state) { runToImage(state, fourBlendedLayers()); }
void BM_FourBlendedLayersToTexture(benchmark::State &state) { runToTexture(state, fourBlendedLayers()); }
void BM_TwoBlendedLayersToImage(benchmark::State &state) { runToImage(state, twoBlendedLayers()); }
void BM_TwoBlendedLayersToTexture(benchmark::State &state) { runToTexture(state, twoBlendedLayers()); }
void BM_CrossfadeToImage(benchmark::State &state) { runToImage(state, twoLayerTransition(nullptr)); }
void BM_CrossfadeToTexture(benchmark::State &state) { runToTexture(state, twoLayerTransition(nullptr)); }
void BM_WipeTransitionToImage(benchmark::State &state) { runToImage(state, twoLayerTransition(wipePipeline())); }
void BM_WipeTransitionToTexture(benchmark::State &state)
{
    runToTexture(state, twoLayerTransition(wipePipeline()));
}

// The CPU reference: four NV12 frames in, one blended picture out, per iteration.
void BM_FourBlendedLayersFfmpegCpu(benchmark::State &state)
{
    AVFilterGraph *graph = avfilter_graph_alloc();
    // The thread count has to be set before filters are added to the graph. 1 keeps it on one
    // thread and 0 lets FFmpeg choose.
    graph->nb_threads = int(state.range(0));
    // Converting to gbrp makes the blends work on RGB values instead of luma and chroma. Rotating
    // 960 x 540 by 15 degrees needs a larger box, about 1067 x 770, which rotw and roth compute;
    // the last pad then centres it on the canvas.
    const QByteArray text =
        "buffer@in0=video_size=1920x1080:pix_fmt=nv12:time_base=1/30[v0];"
        "buffer@in1=video_size=1920x1080:pix_fmt=nv12:time_base=1/30[v1];"
        "buffer@in2=video_size=1920x1080:pix_fmt=nv12:time_base=1/30[v2];"
        "buffer@in3=video_size=1920x1080:pix_fmt=nv12:time_base=1/30[v3];"
        "[v0]format=gbrp[b0];"
        "[v1]format=gbrp[l1];[b0][l1]blend=all_mode=multiply:all_opacity=0.8[b1];"
        "[v2]scale=1440:810,format=gbrp,pad=1920:1080:240:135[l2];"
        "[b1][l2]blend=all_mode=screen:all_opacity=0.8[b2];"
        "[v3]scale=960:540,format=gbrp,rotate=15*PI/180:ow=rotw(15*PI/180):oh=roth(15*PI/180),"
        "pad=1920:1080:(ow-iw)/2:(oh-ih)/2[l3];"
        "[b2][l3]blend=all_mode=overlay:all_opacity=0.9,buffersink@out";
    AVFilterInOut *inputs = nullptr;
    AVFilterInOut *outputs = nullptr;
    // Sources and sink are written into the text, so no pad stays open and both lists come back
    // empty on success. After a failure they may hold entries, hence the frees.
    if (avfilter_graph_parse2(graph, text.constData(), &inputs, &outputs) < 0
        || avfilter_graph_config(graph, nullptr) < 0) {
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        avfilter_graph_free(&graph);
        state.SkipWithError("the blend graph does not configure");
        return;
    }
    AVFilterContext *sources[4];
    // The names after the @ signs in the graph text are what make these lookups work. The contexts
    // found belong to the graph.
    for (int i = 0; i < 4; ++i)
        sources[i] = avfilter_graph_get_filter(graph, QByteArray("buffer@in" + QByteArray::number(i)).constData());
    AVFilterContext *sink = avfilter_graph_get_filter(graph, "buffersink@out");
    AVFrame *frames[4];
    for (int i = 0; i < 4; ++i) {
        frames[i] = av_frame_alloc();
        // Format, width and height must be set before av_frame_get_buffer, which sizes the planes
        // from them.
        frames[i]->format = AV_PIX_FMT_NV12;
        frames[i]->width = W;
        frames[i]->height = H;
        av_frame_get_buffer(frames[i], 0);
        const QByteArray planes = videoFrame(i);
        const auto *bytes = reinterpret_cast<const uint8_t *>(planes.constData());
        // FFmpeg may pad its rows for alignment, so each plane is copied row by row with its own
        // line size rather than as one block.
        av_image_copy_plane(frames[i]->data[0], frames[i]->linesize[0], bytes, W, W, H);
        av_image_copy_plane(frames[i]->data[1], frames[i]->linesize[1], bytes + W * H, W, W, H / 2);
    }
    AVFrame *out = av_frame_alloc();
    int64_t pts = 0;
    // One round feeds all four sources and pulls one picture. The frames share a timestamp so that
    // the blend filters pair them, and it rises by one each round to keep every stream in order.
    auto blendOnce = [&] {
        bool fed = true;
        for (int i = 0; i < 4; ++i) {
            frames[i]->pts = pts;
            // KEEP_REF leaves the frame ours, so the same four can be fed again next round. The
            // call stands before && fed so that every source still gets its frame after an earlier
            // one failed.
            fed = av_buffersrc_add_frame_flags(sources[i], frames[i], AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 && fed;
        }
        ++pts;
        const bool got = fed && av_buffersink_get_frame(sink, out) >= 0;
        // Drops the blended picture's buffers each round, leaving the frame empty for the next
        // one.
        av_frame_unref(out);
        return got;
    };
    // The first round is untimed: it proves that the graph delivers a picture and takes the set-up
    // cost out of the loop.
    if (!blendOnce())
        state.SkipWithError("the blend graph gives no frame");
    else
        for (auto _ : state)
            benchmark::DoNotOptimize(blendOnce());
    av_frame_free(&out);
    for (AVFrame *frame : frames)
        av_frame_free(&frame);
    // Freeing the graph also frees its filters, so the sources and the sink are not freed one by
    // one.
    avfilter_graph_free(&graph);
}

} // namespace

// Wall-clock time is used throughout because the work happens on the GL thread or on filter
// threads, outside the benchmark thread's own CPU time.
BENCHMARK(BM_OneVideoLayerToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneVideoLayerToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoBlendedLayersToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoBlendedLayersToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourBlendedLayersToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourBlendedLayersToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument becomes the graph's thread count: 1 first, then 0.
BENCHMARK(BM_FourBlendedLayersFfmpegCpu)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossfadeToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CrossfadeToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WipeTransitionToImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WipeTransitionToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
