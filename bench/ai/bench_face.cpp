// Face detection plus landmarks on a 1080p frame through the stand-in models at the default input
// sizes (a 640-pixel detector and a 192-pixel landmark model), and one tracked frame (landmarks
// only). The stand-ins compute next to nothing, so what is measured is the engine's own work
// (letterbox, tensors, crops, decoding) plus the runtime's overhead.
#include "ai/facelandmarker.h"
#include "support/standinmodels.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPainter>

namespace {

// One face as the stand-in sees it: a green disc with a red and a crimson eye, and the detector's
// marker on the centre of grid cell (20, 16) of stride 16 (box 120 detector pixels, score 0.9).
QImage frameWithFace()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QPointF centre(984.0, 372.0);
    const double radius = 180.0;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 255, 0));
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(centre + QPointF(-0.4, -0.25) * radius, 0.15 * radius, 0.15 * radius);
    painter.setBrush(QColor(255, 0, 100));
    painter.drawEllipse(centre + QPointF(0.4, -0.25) * radius, 0.15 * radius, 0.15 * radius);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(centre, QSizeF(3, 3)), QColor(120, 128, 230));
    return image;
}

FaceLandmarker *loadedEngine(benchmark::State &state)
{
    qputenv("TOVEL_FACE_MODEL_DIR", QFile::encodeName(tovel::test::standinModelDir(QStringLiteral("face-full-size"))));
    FaceLandmarker &engine = FaceLandmarker::instance();
    if (!engine.ensureLoaded()) {
        state.SkipWithError(engine.lastError().toStdString().c_str());
        return nullptr;
    }
    return &engine;
}

void detectAndLandmark(benchmark::State &state)
{
    FaceLandmarker *engine = loadedEngine(state);
    if (!engine)
        return;
    const QImage frame = frameWithFace();
    for (auto _ : state) {
        const QList<FaceLandmarks> faces = engine->track(frame, nullptr);
        if (faces.size() != 1 || !faces[0].valid) {
            state.SkipWithError("the face was not found");
            return;
        }
        benchmark::DoNotOptimize(faces[0].center);
    }
}

void trackedFrame(benchmark::State &state)
{
    FaceLandmarker *engine = loadedEngine(state);
    if (!engine)
        return;
    const QImage frame = frameWithFace();
    const QList<FaceLandmarks> previous = engine->track(frame, nullptr);
    for (auto _ : state) {
        const QList<FaceLandmarks> faces = engine->track(frame, &previous);
        if (faces.size() != 1 || !faces[0].valid) {
            state.SkipWithError("the face was lost");
            return;
        }
        benchmark::DoNotOptimize(faces[0].center);
    }
}

} // namespace

BENCHMARK(detectAndLandmark)->Name("face/detect+landmarks 1080p")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(trackedFrame)->Name("face/tracked frame 1080p (landmarks only)")->Unit(benchmark::kMillisecond)->MinTime(2.0);
