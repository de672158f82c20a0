// NV12 upload and conversion, one background blur pass and a two-pass package pipeline, at 1080p,
// on the GL thread. Times are wall-clock milliseconds per frame, including the blocking call onto
// the GL thread and a glFinish so that the GPU work is inside the measurement.
#include "compositor/effectpipeline.h"
#include "compositor/glruntime.h"
#include "compositor/gpueffectexecutor.h"
#include "compositor/gpuprograms.h"
#include "support/packagefixtures.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QRandomGenerator>
#include <QVector2D>

namespace {

constexpr int W = 1920;
constexpr int H = 1080;

// A null return means the benchmark is already marked as skipped, so the caller must return before
// any GL work.
GlRuntime *runtime(benchmark::State &state)
{
    GlRuntime *rt = GlRuntime::instance();
    if (!rt || !rt->ensureStarted()) {
        state.SkipWithError("OpenGL unavailable (run under Xvfb)");
        return nullptr;
    }
    return rt;
}

// The fixed seed gives the same noise on every run, which keeps timings comparable. A pixel of
// this format is 4 bytes, so W 32-bit values fill exactly one scan line.
QImage noisePicture()
{
    QImage image(W, H, QImage::Format_RGBA8888);
    QRandomGenerator random(7);
    for (int y = 0; y < H; ++y)
        random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), W);
    return image;
}

void BM_Nv12UploadAndConvert1080p(benchmark::State &state)
{
    GlRuntime *rt = runtime(state);
    if (!rt)
        return;
    // Full-size luma plus half as many chroma bytes: 2073600 + 1036800 = 3110400, which is 777600
    // whole 32-bit random values with no tail left unfilled.
    QByteArray frame(W * H + W * H / 2, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(frame.data()), frame.size() / 4);
    const YuvConversion conversion = YuvConversion::make(Nv12ColorRange::Limited, Nv12ColorMatrix::Bt709);
    // The target goes back to the pool only after glFinish, and within the job, so each iteration
    // starts with the same pool.
    auto frameJob = [&] {
        QOpenGLExtraFunctions *f = rt->extraFunctions();
        FboHandle out = rt->nv12ToFbo(f, frame, W, H, conversion);
        f->glFinish();
        rt->releaseFbo(out);
    };
    rt->run(frameJob); // compiles the program and fills the pool
    for (auto _ : state)
        rt->run(frameJob);
    // Throughput counts the NV12 bytes going in, not the converted picture coming out.
    state.SetBytesProcessed(state.iterations() * frame.size());
}

void BM_BackgroundBlurPass1080p(benchmark::State &state)
{
    GlRuntime *rt = runtime(state);
    if (!rt)
        return;
    const QImage picture = noisePicture();
    FboHandle source;
    // The source picture is uploaded once, outside the timed loop, and stays held until the
    // release after it.
    rt->run([&] { source = rt->imageFbo(rt->extraFunctions(), picture, picture.size()); });
    auto frameJob = [&] {
        QOpenGLExtraFunctions *f = rt->extraFunctions();
        QOpenGLShaderProgram *program = rt->builtinProgram(
            GpuPrograms::backgroundBlurName, GpuPrograms::fullScreenVertex, GpuPrograms::backgroundBlurFragment);
        FboHandle target = rt->acquireFbo(W, H);
        target.fbo->bind();
        f->glViewport(0, 0, W, H);
        // With blending off the quad overwrites whatever an earlier use left in the pooled target.
        f->glDisable(GL_BLEND);
        program->bind();
        // Sampler 0 must match the GL_TEXTURE0 unit that the source is bound to below.
        program->setUniformValue("u_currentTexture", 0);
        // The step is one pixel wide in texture coordinates, 1/1920, and has no vertical part, so
        // this pass blurs along rows only.
        program->setUniformValue("u_texel", QVector2D(1.0f / W, 0.0f));
        program->setUniformValue("u_radius", 20.0f);
        f->glActiveTexture(GL_TEXTURE0);
        f->glBindTexture(GL_TEXTURE_2D, source.texture());
        rt->drawQuad(f);
        program->release();
        target.fbo->release();
        f->glFinish();
        rt->releaseFbo(target);
    };
    rt->run(frameJob);
    for (auto _ : state)
        rt->run(frameJob);
    rt->run([&] { rt->releaseFbo(source); });
}

void BM_TwoPassFixturePipeline1080p(benchmark::State &state)
{
    GlRuntime *rt = runtime(state);
    if (!rt)
        return;
    const QString dir = tovel::test::packageFixturePath(QStringLiteral("effects/two_pass_blur"));
    QFile file(dir + QStringLiteral("/effect.json"));
    EffectPipeline pipeline;
    QString error;
    // File reading and parsing happen once, before the timing. A failure returns before the source
    // framebuffer is taken, so there is nothing to give back.
    if (!file.open(QIODevice::ReadOnly)
        || !parseEffectPipeline(QJsonDocument::fromJson(file.readAll()).object(), dir, 0, &pipeline, &error)) {
        state.SkipWithError("fixture package unreadable");
        return;
    }
    const QImage picture = noisePicture();
    const QVariantMap params{{QStringLiteral("radius"), 8.0}};
    FboHandle source;
    rt->run([&] { source = rt->imageFbo(rt->extraFunctions(), picture, picture.size()); });
    auto frameJob = [&] {
        QOpenGLExtraFunctions *f = rt->extraFunctions();
        // The pipeline's result is a handle that this job has to release, while the source is only
        // lent through its pointer and serves every iteration.
        FboHandle out = GpuEffectExecutor::runPipeline(rt, f, QStringLiteral("two_pass_blur"), pipeline, {&source},
                                                       params, 0, 0.0, QSize(W, H));
        f->glFinish();
        rt->releaseFbo(out);
    };
    rt->run(frameJob);
    for (auto _ : state)
        rt->run(frameJob);
    rt->run([&] { rt->releaseFbo(source); });
}

} // namespace

// Real time is needed because the work runs on the GL thread, which the CPU time of the
// benchmark's own thread would not show.
BENCHMARK(BM_Nv12UploadAndConvert1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackgroundBlurPass1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwoPassFixturePipeline1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
