// A whole export of a 1920 x 1080, 30 fps project (two 20 s clips with sound joined by a 1 s
// crossfade, and a title over all of it) with libx264 veryfast CRF 23 and AAC 192 kbit/s, beside one
// `ffmpeg` command doing the same work in a single filter graph (xfade, acrossfade and drawtext, the
// same encoder settings). Wall-clock seconds per export; the counter "vs_ffmpeg" is the export's
// time over the command's (goal: at most 1.2), "cpu_s" the CPU seconds each took. The second export
// forces the picture's conversion to 4:2:0 on the GPU, which the export otherwise does only on a
// hardware GPU. The anchor pair does the
// same without the title: a testsrc2 clip with a 440 Hz tone and an SMPTE HD bars clip with a 1 kHz
// tone, 1080p30, crossfaded for 1 s, beside one ffmpeg graph (xfade, acrossfade, 4:2:0 output).
// Run under Xvfb, each command before its export. With TOVEL_BENCH_KEEP_EXPORTS set, every export's
// file is kept in the temporary folder under a name of its own, to compare the files of two builds.
#include "compositor/frametestutil.h"
#include "playback/exportpipeline.h"
#include "support/mediafixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <sys/resource.h>

namespace {

constexpr tovel::TimeUs kClipUs = 20000000;
constexpr tovel::TimeUs kCrossfadeUs = 1000000;
const char *const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Two different 1080p30 sources, each a little longer than its clip: the crossfade shows half a
// second past the outgoing clip's end.
// The anchor pair's sources, made with ffmpeg once and kept with the fixtures.
QStringList anchorSources()
{
    static const QStringList paths = [] {
        QStringList out;
        const QString seconds = QString::number((kClipUs + kCrossfadeUs) / 1e6);
        const struct {
            const char *name;
            const char *pattern;
            int toneHz;
        } clips[] = {{"anchor-testsrc2", "testsrc2", 440}, {"anchor-smptehdbars", "smptehdbars", 1000}};
        for (const auto &clip : clips) {
            const QString path =
                QDir(tovel::test::fixtureDirectory()).filePath(QString::fromLatin1(clip.name) + QStringLiteral(".mp4"));
            const QStringList arguments{
                "-f", "lavfi", "-i",
                QStringLiteral("%1=size=1920x1080:rate=30:duration=%2").arg(QString::fromLatin1(clip.pattern), seconds),
                "-f", "lavfi", "-i",
                QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(clip.toneHz).arg(seconds),
                "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-g", "30",
                "-c:a", "aac", "-ac", "2", "-b:a", "192k", "-shortest"};
            out << tovel::test::makeWithFfmpeg(path, arguments);
        }
        return out;
    }();
    return paths;
}

QStringList sources()
{
    static const QStringList paths = [] {
        QStringList out;
        for (bool counter : {true, false}) {
            tovel::test::VideoFixture fixture;
            fixture.width = 1920;
            fixture.height = 1080;
            fixture.frameRate = QStringLiteral("30");
            fixture.seconds = 21.0;
            fixture.withAudio = true;
            fixture.audioSignal = counter ? QStringLiteral("sine") : QStringLiteral("clicks");
            fixture.counter = counter;
            out << tovel::test::makeVideo(fixture);
        }
        return out;
    }();
    return paths;
}

// Two clips of the two media, one after the other, joined by a crossfade.
tovel::Track crossfadedVideo(const QStringList &media)
{
    using frametest::clipOf;
    tovel::Clip a = clipOf(tovel::ClipType::Video, QStringLiteral("a"), 0, kClipUs, media[0]);
    tovel::Clip b = clipOf(tovel::ClipType::Video, QStringLiteral("b"), kClipUs, kClipUs, media[1]);
    tovel::Track video = frametest::trackOf(tovel::TrackType::Video, {a, b});
    tovel::Transition crossfade;
    crossfade.fromClipId = a.id;
    crossfade.toClipId = b.id;
    crossfade.durationUs = kCrossfadeUs;
    video.transitions = {crossfade};
    return video;
}

tovel::Project exportProject()
{
    using frametest::clipOf;
    const tovel::Track video = crossfadedVideo(sources());

    tovel::Clip text = clipOf(tovel::ClipType::Text, QStringLiteral("title"), 0, 2 * kClipUs);
    text.textContent = QStringLiteral("A title over the whole export");
    text.textStyle.pixelSize = 96;
    text.textStyle.shadowEnabled = true;
    frametest::place(text, 160, 760, 1600, 200);
    tovel::Track title = frametest::trackOf(tovel::TrackType::Text, {text});

    // The first track is drawn on top.
    return frametest::projectOf(1920, 1080, {title, video}, 30);
}

tovel::Project anchorProject()
{
    return frametest::projectOf(1920, 1080, {crossfadedVideo(anchorSources())}, 30);
}

QString outputPath(const QString &name)
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

double g_ffmpegSeconds = 0;
double g_anchorFfmpegSeconds = 0;

// CPU seconds (user and system) of this process or of its finished children: on a shared machine
// the wall-clock figures follow the load, these much less.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One ffmpeg command over the two sources with the given filter graph (giving [v] and [a]), with the
// export's encoder settings; its time goes to *seconds.
void ffmpegCommand(benchmark::State &state, const QStringList &media, const QString &graph, double *seconds)
{
    if (media.contains(QString())) {
        state.SkipWithError("could not make the source media");
        return;
    }
    const double clip = kClipUs / 1e6;
    const double fade = kCrossfadeUs / 1e6;
    // Both inputs run half the crossfade past their clip, as the timeline's transition shows them.
    const QString inputSeconds = QString::number(clip + fade / 2);
    const QString out = outputPath(QStringLiteral("bench-export-ffmpeg.mp4"));
    const QStringList arguments{"-t",    inputSeconds, "-i",        media[0],  "-t",    inputSeconds, "-i",
                                media[1], "-filter_complex", graph,     "-map",   "[v]",  "-map",       "[a]",
                                "-c:v",  "libx264",    "-preset",   "veryfast", "-crf", "23",         "-pix_fmt",
                                "yuv420p", "-g",       "60",        "-bf",     "2",     "-c:a",       "aac",
                                "-b:a",  "192k",       out};
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!tovel::test::runFfmpeg(arguments, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        *seconds = timer.nsecsElapsed() / 1e9;
        cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
        state.SetIterationTime(*seconds);
    }
    state.counters["cpu_s"] = cpu;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * (2 * clip) * 30, benchmark::Counter::kIsRate);
    QFile::remove(out);
}

QString crossfadeGraph(const QString &videoTail)
{
    const double clip = kClipUs / 1e6;
    const double fade = kCrossfadeUs / 1e6;
    return QStringLiteral("[0:v][1:v]xfade=transition=fade:duration=%1:offset=%2%3[v];[0:a][1:a]acrossfade=d=%1[a]")
        .arg(fade)
        .arg(clip - fade / 2)
        .arg(videoTail);
}

void BM_FfmpegCommand(benchmark::State &state)
{
    const QString title = QStringLiteral(",drawtext=fontfile=%1:text='A title over the whole export':fontsize=96:"
                                         "fontcolor=white:shadowx=0:shadowy=4:x=(w-tw)/2:y=760")
                              .arg(QString::fromLatin1(kTitleFont));
    ffmpegCommand(state, sources(), crossfadeGraph(title), &g_ffmpegSeconds);
}

void BM_AnchorFfmpegCommand(benchmark::State &state)
{
    ffmpegCommand(state, anchorSources(), crossfadeGraph(QString()), &g_anchorFfmpegSeconds);
}

void exportProject(benchmark::State &state, const tovel::Project &project, const QStringList &media,
                   const char *gpuConversion, double ffmpegSeconds, const char *fileName)
{
    const bool keep = !qEnvironmentVariableIsEmpty("TOVEL_BENCH_KEEP_EXPORTS");
    struct Restore {
        QByteArray before = qgetenv("TOVEL_EXPORT_GPU_YUV");
        ~Restore()
        {
            if (before.isEmpty())
                qunsetenv("TOVEL_EXPORT_GPU_YUV");
            else
                qputenv("TOVEL_EXPORT_GPU_YUV", before);
        }
    } restore;
    if (gpuConversion)
        qputenv("TOVEL_EXPORT_GPU_YUV", gpuConversion);
    if (media.contains(QString())) {
        state.SkipWithError("could not make the source media");
        return;
    }
    tovel::ExportSettings settings;
    settings.videoCodecId = QStringLiteral("h264");
    settings.rateControl = QStringLiteral("crf");
    settings.crf = 23;
    settings.videoPreset = QStringLiteral("veryfast");
    settings.audioCodecId = QStringLiteral("aac");
    settings.audioBitrateKbps = 192;
    const QString out = outputPath(QString::fromLatin1(fileName));
    double seconds = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!tovel::exportProjectVideo(project, settings, out, &error, {})) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        seconds = timer.nsecsElapsed() / 1e9;
        cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        state.SetIterationTime(seconds);
    }
    state.counters["cpu_s"] = cpu;
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()) * (2 * kClipUs / 1e6) * 30, benchmark::Counter::kIsRate);
    if (ffmpegSeconds > 0)
        state.counters["vs_ffmpeg"] = seconds / ffmpegSeconds;
    if (!keep)
        QFile::remove(out);
}

void BM_ExportProject(benchmark::State &state)
{
    exportProject(state, exportProject(), sources(), nullptr, g_ffmpegSeconds, "bench-export.mp4");
}

void BM_ExportProjectGpuConversion(benchmark::State &state)
{
    exportProject(state, exportProject(), sources(), "1", g_ffmpegSeconds, "bench-export-gpu-conversion.mp4");
}

void BM_ExportAnchorProject(benchmark::State &state)
{
    exportProject(state, anchorProject(), anchorSources(), nullptr, g_anchorFfmpegSeconds, "bench-export-anchor.mp4");
}

// Registered in this order: each command's time is what the exports after it are compared with.
BENCHMARK(BM_FfmpegCommand)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ExportProject)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ExportProjectGpuConversion)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_AnchorFfmpegCommand)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ExportAnchorProject)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

} // namespace
