// The background analyses: waveform peaks of a 10-minute stereo file, one video thumbnail, one batch
// of 24 filmstrip tiles. In the editor they run on the global thread pool, never on the GUI thread.
#include "media/thumbnailcache.h"
#include "media/waveformpeaks.h"
#include "support/mediafixtures.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times three media analyses on generated fixtures: reading the waveform peaks of a long sound
// file, making a thumbnail and rendering filmstrip tiles. A benchmark first gets its fixture's
// path, outside the timed loop, and skips with an error when that path is empty. The two picture
// benchmarks delete their output files before a round, with the clock paused, so that a result
// left by the previous round is not there to be reused.
QString tenMinutes(const char *format)
{
    tovel::test::AudioFixture fixture;
    fixture.seconds = 600.0;
    fixture.format = QString::fromLatin1(format);
    QString error;
    const QString path = tovel::test::makeAudio(fixture, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
    return path;
}

void waveformPeaks(benchmark::State &state, const char *format)
{
    const QString path = tenMinutes(format);
    if (path.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    double audioSeconds = 0;
    for (auto _ : state) {
        const MediaWaveform::Dense dense = extractWaveformPeaks(path, 100, 1'048'576);
        benchmark::DoNotOptimize(dense.peaks.constData());
        // Summed over the rounds and divided by the elapsed time in the counter: three rounds of a
        // 600 s file in 1.5 s of wall time give 1200 audio seconds per second.
        audioSeconds += dense.durationSeconds;
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
// Wall time is the base of the rate, so work done on other threads is counted too.
BENCHMARK_CAPTURE(waveformPeaks, stereo_600s_wav, "wav")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(waveformPeaks, stereo_600s_aac, "m4a")->Unit(benchmark::kMillisecond)->UseRealTime();

QString hdVideo(double seconds)
{
    tovel::test::VideoFixture fixture;
    fixture.width = 1920;
    fixture.height = 1080;
    fixture.seconds = seconds;
    QString error;
    const QString path = tovel::test::makeVideo(fixture, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
    return path;
}

void videoThumbnail(benchmark::State &state)
{
    const QString path = hdVideo(10.0);
    if (path.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(thumbnailFilePath(path));
        state.ResumeTiming();
        benchmark::DoNotOptimize(thumbnailFor(path, QStringLiteral("video")));
    }
}
BENCHMARK(videoThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

void tileBatch(benchmark::State &state)
{
    // 25 seconds keep the last tile, index 23 at one tile a second, inside the file.
    const QString path = hdVideo(25.0);
    if (path.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    QList<qint64> indices; // a batch as the timeline asks for it: 24 tiles, one a second
    for (qint64 i = 0; i < 24; ++i)
        indices.append(i);
    const int level = 0;
    qint64 made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (qint64 i : indices)
            QFile::remove(filmstripTilePath(path, level, i));
        state.ResumeTiming();
        // Counts the tiles returned, not those asked for, so a tile left out lowers the rate.
        made += renderFilmstripTiles(path, level, indices).size();
    }
    state.counters["tiles_per_s"] = benchmark::Counter(double(made), benchmark::Counter::kIsRate);
}
BENCHMARK(tileBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
