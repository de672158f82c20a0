// The timeline mixdown of 60 s of a project with 8 overlapping clips from generated WAV and FLAC
// files, each clip with a 3-effect rack, two of them retimed (one at 0.75x, one under a speed ramp),
// at 48 kHz. With onecore the process is held to one core, so that the reader
// threads' decoding counts too. "realtime" is seconds of sound mixed per second. Without effects it
// shows what the racks cost. Threads 0 is the player's real-time path; from 1 up the mix is offline,
// as export and analysis mix, on that many threads (goal: at least 100 at 8); block is the frames
// per call (1024 as the player pulls, 1600 as an export mixes per picture at 30 fps, 48000 a
// second at a time).
//
// Ffmpeg/ is the reference: one ffmpeg command on one thread doing the same mix with its own
// filters (decode, the same retiming, the fades, the same three effects per clip, the sum), timed by
// its own clock (-benchmark), so that process start-up does not count. Goal: the offline Mixdown on
// one thread at least as fast.
//
// ReadAhead/steady reads the same mix through the read-ahead as an audio output does and counts
// what the reading thread allocates and locks in steady state (goal: nothing).
//
// Run: build/test/bin/bench_mixdown
#include "audiofxsettings.h"

#include "model/speedcurve.h"
#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/audioreadahead.h"
#include "playback/timelineaudiomixer.h"
#include "support/mediafixtures.h"
#include "support/realtimecheck.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <optional>
#include <cstdio>
#include <thread>
#include <vector>

#include <sched.h>

using tovel::TimeUs;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1024;
constexpr TimeUs kSecond = 1000000;
constexpr TimeUs kLength = 60 * kSecond;

// Sets the cores of every thread of the process; threads started later inherit the caller's.
void setProcessCores(const cpu_set_t &set)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof(set), &set);
}

// Holds the whole process (the media readers too) to one core while it lives.
class OneCore {
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof(m_before), &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(std::max(0, sched_getcpu()), &one);
        setProcessCores(one);
    }
    ~OneCore() { setProcessCores(m_before); }

private:
    cpu_set_t m_before;
};

QString fixture(const QString &format, double frequency)
{
    tovel::test::AudioFixture fixture;
    fixture.signal = QStringLiteral("chirp");
    fixture.format = format;
    fixture.seconds = 64.0;
    fixture.frequency = frequency;
    fixture.endFrequency = frequency * 4;
    fixture.amplitude = 0.2;
    QString error;
    const QString path = tovel::test::makeAudio(fixture, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
    return path;
}

// Packages for the effects the clips use, with typical settings as their defaults.
void installEffects(const QStringList &ids)
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/bench-audio-effects";
    for (const QString &id : ids) {
        QDir().mkpath(root + "/" + id);
        QStringList parameters;
        const auto settings = tovel::test::typicalAudioEffectSettings().value(id);
        for (auto it = settings.begin(); it != settings.end(); ++it)
            parameters << QStringLiteral(R"({"identifier": "%1", "default": %2})").arg(it.key()).arg(it.value());
        QFile file(root + "/" + id + "/audio-effect.json");
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral(R"({"backend": "juce", "id": "bench_%1", "processor": "%1", "prerollMs": 500,
                                      "parameters": [%2]})")
                       .arg(id, parameters.join(", "))
                       .toUtf8());
    }
    AudioEffectCatalog::reload({root});
}

const QStringList kEffects = {"eq3", "compressor", "echo", "chorus", "limiter"};

QStringList benchFiles()
{
    return {fixture("wav", 200), fixture("flac", 300), fixture("wav", 450), fixture("flac", 650)};
}

std::shared_ptr<const tovel::Project> benchProject(bool withEffects = true)
{
    const QStringList &effects = kEffects;
    installEffects(effects);
    const QStringList files = benchFiles();
    tovel::Project project;
    project.tracks.clear();
    for (int i = 0; i < 8; ++i) {
        tovel::Clip clip;
        clip.id = QStringLiteral("clip%1").arg(i);
        clip.type = tovel::ClipType::Audio;
        clip.path = files[i % 4];
        // Staggered, so that all eight overlap for most of the minute and starts and ends happen.
        clip.timelineStartUs = i * 500000;
        clip.timelineDurationUs = kLength - clip.timelineStartUs;
        clip.srcInUs = (i % 3) * kSecond;
        clip.srcOutUs = clip.srcInUs + clip.timelineDurationUs;
        if (i == 2) {
            clip.speed = 0.75;
            clip.srcOutUs = clip.srcInUs + TimeUs(clip.timelineDurationUs * 0.75);
        } else if (i == 5) {
            tovel::setSpeedCurvePoints(clip.speedCurve, {tovel::SpeedCurvePoint{0.0, 0.8},
                                                         tovel::SpeedCurvePoint{0.5, 1.4},
                                                         tovel::SpeedCurvePoint{1.0, 0.9}});
            clip.srcOutUs = clip.srcInUs + 40 * kSecond;
            clip.timelineDurationUs = tovel::speedCurveTimelineDuration(clip.speedCurve, 40 * kSecond);
        }
        clip.fadeInUs = 300000;
        clip.fadeOutUs = 300000;
        for (int e = 0; e < (withEffects ? 3 : 0); ++e) {
            tovel::EffectInstance effect;
            effect.catalogId = "bench_" + effects[(i + e) % effects.size()];
            clip.audioEffects << effect;
        }
        tovel::Track track;
        track.type = tovel::TrackType::Audio;
        track.clips << clip;
        project.tracks << track;
    }
    return std::make_shared<const tovel::Project>(tovel::detachedProjectCopy(project));
}

void mixMinute(benchmark::State &state)
{
    const auto project = benchProject(state.range(0) != 0);
    std::optional<OneCore> oneCore;
    if (state.range(1) != 0)
        oneCore.emplace();
    const int threads = int(state.range(2));
    const int blockFrames = int(state.range(3));
    std::vector<float> block(2 * std::size_t(blockFrames));
    double seconds = 0.0;
    for (auto _ : state) {
        TimelineAudioMixer mixer;
        mixer.setProject(project);
        mixer.setMixThreads(threads);
        for (qint64 frames = 0; frames < kLength * kRate / kSecond; frames += blockFrames) {
            mixer.mixTimeline(frames * kSecond / kRate, blockFrames, kRate, block.data());
            benchmark::DoNotOptimize(block.data());
        }
        seconds += double(kLength) / kSecond;
    }
    state.counters["realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    if (state.range(0) != 0 && threads > 1)
        state.counters["goal"] = 100;
}

// The same effect in ffmpeg's filters, at the settings of the packages.
QString ffmpegEffect(const QString &id)
{
    if (id == QLatin1String("eq3"))
        return QStringLiteral("bass=g=3,equalizer=f=1000:t=q:w=1:g=-2,treble=g=4");
    if (id == QLatin1String("compressor"))
        return QStringLiteral("acompressor=threshold=-18dB:ratio=4:attack=5:release=80:makeup=1.5");
    if (id == QLatin1String("echo"))
        return QStringLiteral("aecho=0.9:0.9:250:0.5");
    if (id == QLatin1String("chorus"))
        return QStringLiteral("chorus=0.9:0.9:25:0.5:1.2:3");
    return QStringLiteral("alimiter=level_in=2:limit=0.9");
}

// The bench project as one ffmpeg graph: each clip trimmed from its file, retimed (the speed ramp
// at its mean speed), faded, through its effects, delayed to its place, and all of them summed.
void ffmpegMix(benchmark::State &state)
{
    const bool withEffects = state.range(0) != 0;
    const auto project = benchProject(withEffects);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-benchmark"),
                     QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-filter_threads"),
                     QStringLiteral("1"), QStringLiteral("-filter_complex_threads"), QStringLiteral("1")};
    QStringList chains;
    QString sum;
    int input = 0;
    for (const tovel::Track &track : project->tracks) {
        for (const tovel::Clip &clip : track.clips) {
            args << QStringLiteral("-i") << clip.path;
            const double srcSeconds = double(clip.srcOutUs - clip.srcInUs) / kSecond;
            const double seconds = double(clip.timelineDurationUs) / kSecond;
            QStringList chain{QStringLiteral("atrim=start=%1:duration=%2").arg(double(clip.srcInUs) / kSecond).arg(srcSeconds),
                              QStringLiteral("asetpts=PTS-STARTPTS"), QStringLiteral("aresample=%1").arg(kRate)};
            const double speed = srcSeconds / seconds;
            if (std::abs(speed - 1.0) > 1e-3)
                chain << QStringLiteral("atempo=%1").arg(speed, 0, 'f', 4);
            if (withEffects) {
                for (const tovel::EffectInstance &effect : clip.audioEffects)
                    chain << ffmpegEffect(effect.catalogId.mid(QStringLiteral("bench_").size()));
            }
            chain << QStringLiteral("afade=t=in:d=0.3") << QStringLiteral("afade=t=out:st=%1:d=0.3").arg(seconds - 0.3)
                  << QStringLiteral("adelay=%1:all=1").arg(clip.timelineStartUs / 1000);
            chains << QStringLiteral("[%1:a]%2[c%1]").arg(input).arg(chain.join(QLatin1Char(',')));
            sum += QStringLiteral("[c%1]").arg(input);
            ++input;
        }
    }
    chains << sum + QStringLiteral("amix=inputs=%1:normalize=0,atrim=duration=%2[mix]").arg(input).arg(kLength / kSecond);
    args << QStringLiteral("-filter_complex") << chains.join(QLatin1Char(';')) << QStringLiteral("-map")
         << QStringLiteral("[mix]") << QStringLiteral("-c:a") << QStringLiteral("pcm_f32le") << QStringLiteral("-f")
         << QStringLiteral("null") << QStringLiteral("-");
    const QRegularExpression rtime(QStringLiteral("rtime=([0-9.]+)s"));
    double busy = 0.0;
    double seconds = 0.0;
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", ffmpeg.readAllStandardError().constData());
            state.SkipWithError("ffmpeg failed");
            return;
        }
        const QRegularExpressionMatch match = rtime.match(QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
        busy += match.hasMatch() ? match.captured(1).toDouble() : 0.0;
        seconds += double(kLength) / kSecond;
    }
    state.counters["realtime"] = busy > 0 ? seconds / busy : 0.0;
}

void readAheadSteady(benchmark::State &state)
{
    const auto project = benchProject();
    TimelineAudioMixer mixer;
    mixer.setProject(project);
    AudioReadAhead readAhead([&mixer](TimeUs s, int n, int rate, float *out) { mixer.mixTimeline(s, n, rate, out); },
                             QStringLiteral("BenchMix"));
    readAhead.start(0, kRate);
    std::vector<float> block(2 * kBlock);
    qint64 frames = 0;
    tovel::test::RealtimeCounts counts;
    std::uint64_t underrunsBefore = readAhead.underruns();
    for (auto _ : state) {
        // As an output pulls: one block, then the time it lasts.
        tovel::test::RealtimeScope scope;
        readAhead.read(frames * kSecond / kRate, kBlock, block.data());
        const tovel::test::RealtimeCounts now = scope.counts();
        counts.allocations += now.allocations;
        counts.locks += now.locks;
        frames += kBlock;
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(kBlock * kSecond / kRate));
        state.ResumeTiming();
    }
    state.counters["allocations"] = double(counts.allocations);
    state.counters["locks"] = double(counts.locks);
    state.counters["underruns"] = double(readAhead.underruns() - underrunsBefore);
}

const bool registered = [] {
    // effects 1: with the effect racks; 0: the same clips without effects (what the racks cost).
    // onecore 1: the process held to one core; 0: the readers decode on other cores meanwhile.
    // threads: 0, the player's real-time path; from 1 up an offline mix on that many threads.
    const int threads = std::max(2, std::min(8, QThread::idealThreadCount()));
    benchmark::RegisterBenchmark("Mixdown/60s_8clips_2retimed", mixMinute)
        ->ArgNames({"effects", "onecore", "threads", "block"})
        ->Args({1, 1, 0, kBlock})
        ->Args({0, 1, 0, kBlock})
        ->Args({1, 1, 1, kRate / 30})
        ->Args({0, 1, 1, kRate / 30})
        ->Args({1, 0, 0, kBlock})
        ->Args({1, 0, 1, kRate / 30})
        ->Args({1, 0, threads, kBlock})
        ->Args({1, 0, threads, kRate / 30})
        ->Args({1, 0, threads, kRate})
        ->Args({0, 0, threads, kRate / 30})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("Ffmpeg/60s_8clips_2retimed", ffmpegMix)
        ->ArgNames({"effects"})
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("ReadAhead/steady", readAheadSteady)->Unit(benchmark::kMicrosecond)->Iterations(2000);
    return true;
}();

} // namespace
