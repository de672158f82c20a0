// What an export leaves in memory once it failed or was cancelled. A project at the largest canvas
// the project settings offer (7680 x 4320, 30 fps: a 4K video clip scaled over the canvas, a large
// still and a title) is exported to 1080p and cancelled after 20 frames; then a canvas of 16384 x
// 16384 (the largest a project file may give) is exported to 480p. Counters, in MiB of the process's
// resident set: "before" the export (after one small export has started every shared service),
// "peak" during it (the high-water mark, reset before the run) and "after" it, with "kept" the
// difference after minus before. Run under Xvfb; figures, not a test.
#include "compositor/frametestutil.h"
#include "playback/exportpipeline.h"
#include "playback/exportsettings.h"
#include "support/mediafixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

constexpr tovel::TimeUs kSeconds = 1000000;

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Restarts the high-water mark of the resident set at its present size.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QString outputPath(const QString &name)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

tovel::Project largeProject(int width, int height)
{
    using frametest::clipOf;
    tovel::test::VideoFixture fixture;
    fixture.width = 3840;
    fixture.height = 2160;
    fixture.frameRate = QStringLiteral("30");
    fixture.seconds = 3.0;
    fixture.withAudio = true;
    const QString video = tovel::test::makeVideo(fixture);
    const QString still = tovel::test::makeLargePicture(6000, 4000, QStringLiteral("jpg"));

    tovel::Clip shot = clipOf(tovel::ClipType::Video, QStringLiteral("shot"), 0, 3 * kSeconds, video);
    tovel::Clip photo = clipOf(tovel::ClipType::Image, QStringLiteral("photo"), 0, 3 * kSeconds, still);
    frametest::place(photo, width / 2.0, height / 2.0, width / 2.0, height / 2.0);
    tovel::Clip text = clipOf(tovel::ClipType::Text, QStringLiteral("title"), 0, 3 * kSeconds);
    text.textContent = QStringLiteral("A title over a large canvas");
    text.textStyle.pixelSize = 200;
    frametest::place(text, width / 10.0, height / 10.0, width * 0.8, height / 5.0);
    return frametest::projectOf(width, height,
                                {frametest::trackOf(tovel::TrackType::Text, {text}),
                                 frametest::trackOf(tovel::TrackType::Shape, {photo}),
                                 frametest::trackOf(tovel::TrackType::Video, {shot})},
                                30);
}

// Starts the GL thread, the readers' machinery and the encoders' libraries with a small export, so
// that "before" holds what every export shares.
void warmUp()
{
    static const bool warm = [] {
        tovel::ExportSettings settings = tovel::defaultExportSettings();
        settings.videoPreset = QStringLiteral("ultrafast");
        QString error;
        tovel::exportProjectVideo(largeProject(320, 180), settings, outputPath(QStringLiteral("warm.mp4")), &error, {});
        return true;
    }();
    Q_UNUSED(warm);
}

void report(benchmark::State &state, const char *what, qint64 before, qint64 peak, qint64 after,
            const QString &error)
{
    state.counters["before_MiB"] = double(before) / 1024.0;
    state.counters["peak_MiB"] = double(peak) / 1024.0;
    state.counters["after_MiB"] = double(after) / 1024.0;
    state.counters["kept_MiB"] = double(after - before) / 1024.0;
    std::printf("%s: resident %.1f MiB before, %.1f MiB at the peak, %.1f MiB after (%+.1f MiB kept); \"%s\"\n",
                what, double(before) / 1024.0, double(peak) / 1024.0, double(after) / 1024.0,
                double(after - before) / 1024.0, error.toUtf8().constData());
}

void BM_CancelledExportAtTheLargestSetupCanvas(benchmark::State &state)
{
    warmUp();
    const tovel::Project project = largeProject(7680, 4320);
    tovel::ExportSettings settings = tovel::defaultExportSettings();
    settings.targetHeight = 1080;
    settings.videoPreset = QStringLiteral("ultrafast");
    for (auto _ : state) {
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        QString error;
        int frames = 0;
        QElapsedTimer timer;
        timer.start();
        tovel::exportProjectVideo(project, settings, outputPath(QStringLiteral("cancelled.mp4")), &error,
                                  [&](double) { return ++frames <= 20; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        report(state, "cancelled 7680x4320 export", before, statusKiB("VmHWM:"), statusKiB("VmRSS:"), error);
    }
}

void BM_ExportOfTheLargestFileCanvas(benchmark::State &state)
{
    warmUp();
    const tovel::Project project = largeProject(16384, 16384);
    tovel::ExportSettings settings = tovel::defaultExportSettings();
    settings.targetHeight = 480;
    settings.videoPreset = QStringLiteral("ultrafast");
    for (auto _ : state) {
        const qint64 before = statusKiB("VmRSS:");
        resetPeak();
        QString error;
        QElapsedTimer timer;
        timer.start();
        tovel::exportProjectVideo(project, settings, outputPath(QStringLiteral("largest.mp4")), &error,
                                  [](double) { return true; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        report(state, "16384x16384 export to 480p", before, statusKiB("VmHWM:"), statusKiB("VmRSS:"), error);
    }
}

BENCHMARK(BM_CancelledExportAtTheLargestSetupCanvas)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_ExportOfTheLargestFileCanvas)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace
