// Decoding through a reader against the ffmpeg command on the same 10-second 1080p H.264 file, and
// the memory of five 1080p readers playing. Run: build/test/bin/bench_media
#include "media/clipreaderregistry.h"
#include "media/nv12frame.h"
#include "media/readertestaccess.h"
#include "support/framecounter.h"
#include "support/mediafixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Compares the frame rates of the registry's readers and of the ffmpeg command, times the turning
// of one NV12 frame, and measures the memory that five simultaneous readers hold. The reader
// benchmark also counts pictures of an unexpected width, so its speed means something only while
// that count is zero. The readers belong to one shared registry whose read-ahead setting outlives
// a benchmark: readerDecode sets it to zero first, and fiveReadersPlaying raises it, inspects the
// caches and then puts it back to zero.
constexpr int kFrames = 250; // 10 s at 25 fps
// The last request, for frame 249, is at 9,960,000 µs, still inside the 10 s file.
constexpr tovel::TimeUs kFrameUs = 40'000;

QString hdClip(bool withAudio = false, int rotation = 0, int width = 1920, int height = 1080)
{
    tovel::test::VideoFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.seconds = 10.0;
    fixture.withAudio = withAudio;
    fixture.rotation = rotation;
    QString error;
    const QString path = tovel::test::makeVideo(fixture, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
    return path;
}

// The thread count a reader's decoder and converters use, given to the ffmpeg command too.
int decoderThreads()
{
    // Half the machine's threads, held between 1 and 4: 16 threads give 8 and so 4, 6 give 3, and
    // a single one gives 0 and so 1.
    return std::max(1, std::min(QThread::idealThreadCount() / 2, 4));
}

// RgbaOdd: a 1366 × 768 file, whose rows are no whole number of swscale's blocks, so that its
// pictures are scaled into padded rows and copied.
enum class Output { RgbaFull, RgbaHalf, Nv12Full, RgbaFullTurned, Nv12FullTurned, RgbaOdd };

// Turned: the same file shown portrait by its display matrix (a phone video), so every frame is
// turned after its conversion.
void readerDecode(benchmark::State &state, Output output)
{
    const bool turned = output == Output::RgbaFullTurned || output == Output::Nv12FullTurned;
    const bool odd = output == Output::RgbaOdd;
    const QString path = hdClip(false, turned ? 90 : 0, odd ? 1366 : 1920, odd ? 768 : 1080);
    if (path.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    ClipReaderRegistry &registry = ClipReaderRegistry::instance();
    registry.setReadAheadUs(0);
    // Zero asks for the picture's own size, which is why the checks below expect 1920, 1366 or,
    // when turned, 1080.
    const int width = output == Output::RgbaHalf ? 960 : 0;
    const int height = output == Output::RgbaHalf ? 540 : 0;
    qint64 frames = 0;
    int wrong = 0;
    for (auto _ : state) {
        // From the second round on, the first request jumps from the last frame back to time 0,
        // and that jump is part of the measured time.
        for (int i = 0; i < kFrames; ++i) {
            if (output == Output::Nv12Full || output == Output::Nv12FullTurned) {
                const Nv12Frame frame = registry.decodeVideoNv12(path, i * kFrameUs, width, height);
                benchmark::DoNotOptimize(frame.data.constData());
                wrong += frame.width != (turned ? 1080 : 1920) ? 1 : 0;
            } else {
                const QImage image = registry.decodeVideo(path, i * kFrameUs, width, height);
                benchmark::DoNotOptimize(image.constBits());
                // The expected width is 960 for the half size, 1080 for a turned picture, 1366 for
                // the odd file and 1920 otherwise. A null QImage has width 0, so it counts as
                // wrong too.
                wrong += image.width() != (width ? width : turned ? 1080 : odd ? 1366 : 1920) ? 1 : 0;
            }
        }
        frames += kFrames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["wrong"] = wrong;
}

// The ffmpeg command decoding the same file to the same pixel format and size with the same thread
// count; the frame rate is taken from its own transcoding time (-benchmark), so that process
// start-up does not count against it.
void ffmpegDecode(benchmark::State &state, Output output)
{
    const bool odd = output == Output::RgbaOdd;
    const QString path = hdClip(false, 0, odd ? 1366 : 1920, odd ? 768 : 1080);
    if (path.isEmpty()) {
        state.SkipWithError("no fixture");
        return;
    }
    // -threads for the decoder, -filter_threads for the conversion: the reader uses as many for each.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-benchmark"),
                     QStringLiteral("-threads"), QString::number(decoderThreads()), QStringLiteral("-filter_threads"),
                     QString::number(decoderThreads()), QStringLiteral("-i"), path};
    if (output == Output::RgbaHalf)
        args << QStringLiteral("-vf") << QStringLiteral("scale=960:540:flags=bilinear");
    // The null muxer discards the frames, so the command decodes and converts but writes no file.
    args << QStringLiteral("-pix_fmt") << (output == Output::Nv12Full ? QStringLiteral("nv12") : QStringLiteral("rgba"))
         << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    const QRegularExpression rtime(QStringLiteral("rtime=([0-9.]+)s"));
    double seconds = 0;
    qint64 frames = 0;
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        // ffmpeg prints its log, with the -benchmark line, to standard error; from rtime=1.250s
        // the pattern takes 1.250.
        const QRegularExpressionMatch match = rtime.match(QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
        seconds += match.hasMatch() ? match.captured(1).toDouble() : 0.0;
        frames += kFrames;
    }
    // A plain value and not a rate counter, since the framework would divide by a time that
    // includes process start-up. 750 frames in 2.5 s give 300.
    state.counters["fps"] = seconds > 0 ? double(frames) / seconds : 0.0;
    state.counters["threads"] = decoderThreads();
}

BENCHMARK_CAPTURE(readerDecode, rgba_1920x1080, Output::RgbaFull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
// The count is fixed because this process uses hardly any CPU time while it waits for ffmpeg, and
// the framework would otherwise choose the number of rounds by that time.
BENCHMARK_CAPTURE(ffmpegDecode, rgba_1920x1080, Output::RgbaFull)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(readerDecode, rgba_960x540, Output::RgbaHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(ffmpegDecode, rgba_960x540, Output::RgbaHalf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(readerDecode, nv12_1920x1080, Output::Nv12Full)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(ffmpegDecode, nv12_1920x1080, Output::Nv12Full)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(readerDecode, rgba_1366x768, Output::RgbaOdd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(ffmpegDecode, rgba_1366x768, Output::RgbaOdd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(readerDecode, rgba_1080x1920_turned, Output::RgbaFullTurned)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(readerDecode, nv12_1080x1920_turned, Output::Nv12FullTurned)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Turning one 1080p NV12 frame, as a portrait phone video's frames are turned after conversion.
void turnNv12Frame(benchmark::State &state)
{
    Nv12Frame frame;
    frame.width = 1920;
    frame.height = 1080;
    // NV12 has one byte of brightness per pixel and half as much again for colour: 2,073,600 +
    // 1,036,800 = 3,110,400 bytes. They are uninitialized until the loop below fills them.
    frame.data = QByteArray(1920 * 1080 * 3 / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < frame.data.size(); ++i)
        frame.data[i] = char(i * 2654435761u >> 13);
    for (auto _ : state) {
        const Nv12Frame turned = turnedNv12Frame(frame, int(state.range(0)));
        benchmark::DoNotOptimize(turned.data.constData());
    }
}
BENCHMARK(turnNv12Frame)->Arg(90)->Arg(180)->Arg(270)->Unit(benchmark::kMicrosecond);

// Reads one figure of this process from Linux's status file. For the key "VmRSS:" a line such as
// "VmRSS:   204800 kB" is cut after the key, trimmed and split at the space, giving 204800. The
// result is -1 if the file cannot be opened or has no such line.
qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Five 1080p files playing at once as the preview plays them: NV12 at full size with 2 s of
// read-ahead, paced at 25 frames per second, and their sound in 1024-frame blocks.
void fiveReadersPlaying(benchmark::State &state)
{
    const QString source = hdClip(true);
    QTemporaryDir dir;
    if (source.isEmpty() || !dir.isValid()) {
        state.SkipWithError("no fixture");
        return;
    }
    QStringList paths;
    // The registry is addressed by path, so five names are needed for five separate clips.
    for (int i = 0; i < 5; ++i) {
        paths << dir.filePath(QStringLiteral("clip-%1.mp4").arg(i));
        QFile::copy(source, paths.last());
    }
    ClipReaderRegistry &registry = ClipReaderRegistry::instance();
    // Taken before playback, but it includes what earlier benchmarks in this process still hold.
    const qint64 before = statusKiB("VmRSS:");
    for (auto _ : state) {
        registry.setReadAheadUs(2'000'000);
        std::vector<std::thread> players;
        for (const QString &path : paths) {
            players.emplace_back([&registry, path] {
                std::vector<float> sound(2 * 1024);
                qint64 soundFrames = 0;
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < 150; ++i) { // 6 s
                    // The deadline is counted from the thread's start and not from the previous
                    // frame, so one slow decode does not shift the whole schedule after it.
                    std::this_thread::sleep_until(start + std::chrono::microseconds(i * kFrameUs));
                    registry.decodeVideoNv12(path, i * kFrameUs, 1920, 1080);
                    // Fetches sound up to the end of this frame. For frame 0 that is 40,000 µs:
                    // full blocks start at 0 and 21,333 µs, and after the second the position is
                    // 42,666 µs, which ends the loop.
                    while (soundFrames * 1'000'000 / 48000 < (i + 1) * kFrameUs)
                        soundFrames += registry.decodeAudio(path, soundFrames * 1'000'000 / 48000, 1024, 48000,
                                                            sound.data());
                }
            });
        }
        for (std::thread &player : players)
            player.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // read-ahead settles
    }
    const qint64 rss = statusKiB("VmRSS:");
    const qint64 peak = statusKiB("VmHWM:");
    int cached = 0;
    qint64 cachedBytes = 0;
    int worstCapacity = 0;
    bool boundsHold = true;
    for (const QString &path : paths) {
        ClipReaderWorker *worker = ClipReaderTestAccess::videoWorker(path);
        ClipReaderTestAccess::withDecoder(worker, [&](ClipDecoder &d) {
            qint64 bytes = 0;
            for (const CachedNv12Frame &entry : d.nv12Cache)
                bytes += entry.frame.data.size();
            cached += int(d.nv12Cache.size());
            cachedBytes += bytes;
            worstCapacity = std::max(worstCapacity, d.nv12CacheCapacity());
            // One reader over a limit makes the result false for good. The byte limit is 128 MiB,
            // room for 43 tightly packed 1080p frames of 3,110,400 bytes.
            boundsHold = boundsHold && d.nv12Cache.size() <= d.nv12CacheCapacity() && bytes <= 134'217'728 &&
                         d.imageCache.size() <= 16;
            return 0;
        });
    }
    registry.setReadAheadUs(0);
    state.counters["rss_MiB"] = double(rss) / 1024.0;
    state.counters["peak_rss_MiB"] = double(peak) / 1024.0;
    state.counters["rss_before_MiB"] = double(before) / 1024.0;
    state.counters["nv12_frames_cached"] = cached;
    state.counters["nv12_cache_MiB"] = double(cachedBytes) / 1048576.0;
    state.counters["capacity_per_reader"] = worstCapacity;
    state.counters["bounds_hold"] = boundsHold ? 1 : 0;
    std::printf("five 1080p readers playing: resident %.1f MiB (peak %.1f MiB, %.1f MiB before), "
                "%d NV12 frames cached (%.1f MiB, at most %d per reader), cache bounds %s\n",
                double(rss) / 1024.0, double(peak) / 1024.0, double(before) / 1024.0, cached,
                double(cachedBytes) / 1048576.0, worstCapacity, boundsHold ? "hold" : "BROKEN");
}

// The pacing sets the time: the last frame is due at 5.96 s and the settling pause adds 0.5 s, so
// the counters are the result and not the duration.
BENCHMARK(fiveReadersPlaying)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
