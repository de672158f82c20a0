// Subject cut-out on 1080p frames through the full-size stand-in models: one frame encoded and one
// interactive mask, one tracking step (encoding included), and 300 matte frames written. The
// stand-ins compute next to nothing, so what is measured is the engine's own work around the models
// (normalising the frame, the tensors, masks, the memory gathering) plus the runtime's overhead.
#include "ai/mattewriter.h"
#include "ai/sam2segmenter.h"
#include "ai/sam2tracker.h"
#include "support/standinmodels.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Draws a white disc of radius 160 whose centre moves 4 pixels right per index and starts over
// after 100: index 0 puts it at x = 600, index 1 at 604, index 90 at 960 and index 100 at 600
// again.
QImage frameWithSubject(int index)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(20, 30, 40));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(600.0 + 4.0 * (index % 100), 540.0), 160.0, 160.0);
    return image;
}

// On a null return the state already carries the engine's error, so a caller only has to leave.
Sam2Segmenter *loadedEngine(benchmark::State &state)
{
    qputenv("TOVEL_SAM2_MODEL_DIR", QFile::encodeName(tovel::test::standinModelDir(QStringLiteral("sam2"))));
    Sam2Segmenter *engine = Sam2Segmenter::instance();
    if (!engine->ensureLoaded()) {
        state.SkipWithError(engine->lastError().toStdString().c_str());
        return nullptr;
    }
    return engine;
}

void encodeAndPredict(benchmark::State &state)
{
    Sam2Segmenter *engine = loadedEngine(state);
    if (!engine)
        return;
    // Drawn ahead of the loop, so that painting stays out of the measured time.
    const QImage frame = frameWithSubject(0);
    for (auto _ : state) {
        const Sam2Embedding embedding = engine->encodeFrame(frame);
        // The prompt point is the disc's centre in frame 0; another frame index would need the
        // point moved with it.
        const Sam2MaskResult result = engine->predict(embedding, {{{600, 540}}, {1}});
        if (!result.valid) {
            state.SkipWithError(result.error.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(result.coverage);
    }
}

void trackingStep(benchmark::State &state)
{
    Sam2Segmenter *engine = loadedEngine(state);
    if (!engine)
        return;
    std::unique_ptr<Sam2Tracker> tracker = engine->createTracker();
    // Seeding happens once, untimed. The same tracker then takes every step, so its state carries
    // over from one iteration to the next.
    tracker->seed(engine->encodeFrame(frameWithSubject(0)), {{{600, 540}}, {1}});
    const QImage frame = frameWithSubject(1);
    for (auto _ : state) {
        // The frame is encoded anew inside the loop, which makes encoding part of the step's time.
        const Sam2MaskResult result = tracker->step(engine->encodeFrame(frame));
        if (!result.valid) {
            state.SkipWithError(result.error.toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(result.coverage);
    }
}

void writeMatte(benchmark::State &state)
{
    QTemporaryDir dir;
    QList<QImage> masks;
    // Indices 0, 10 to 90 give ten masks with disc centres from x = 600 to 960, 40 pixels apart.
    // The background turns dark grey, not black.
    for (int i = 0; i < 10; ++i)
        masks.append(frameWithSubject(i * 10).convertToFormat(QImage::Format_Grayscale8));
    for (auto _ : state) {
        MatteWriter writer;
        QString error;
        bool ok = writer.open(dir.filePath(QStringLiteral("matte.mp4")), QSize(1920, 1080), 30, 1, &error);
        // Frame i takes mask i % 10. The first failure ends the loop with its message still in
        // error.
        for (int i = 0; ok && i < 300; ++i)
            ok = writer.writeFrame(masks[i % masks.size()], &error);
        // After a failed open or write, finish is not called, so the earlier message is the one
        // reported.
        if (!ok || !writer.finish(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
}

} // namespace

BENCHMARK(encodeAndPredict)->Name("cutout/encode+predict 1080p")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(trackingStep)->Name("cutout/tracking step 1080p (with encoding)")->Unit(benchmark::kMillisecond)->MinTime(2.0);
// One iteration is a whole file, opening and finishing included; the time shown is for 300 frames,
// not for one.
BENCHMARK(writeMatte)->Name("cutout/matte 300 frames 1080p")->Unit(benchmark::kMillisecond)->Iterations(3);
