// Plays 30 s of a 1080p project (one 30 fps H.264 video layer with its sound) at half preview
// quality in fast mode, with OpenGL through llvmpipe and the sound through the private sound
// server's null output, and reports frames shown per second (overall and in the slowest second),
// late frames dropped, composites, and audio underruns. Goal: a steady 30 fps, no underrun.
//
// Run under Xvfb with a sound server, as scripts/test provides them, e.g.:
//   xvfb-run -a build/test/bin/bench_playback   (with PULSE_SERVER or a running null sink)
#include "playback/playbackengine.h"
#include "support/mediafixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr tovel::TimeUs kSecond = 1000000;
constexpr double kSeconds = 30.0;

QString hdClip()
{
    tovel::test::VideoFixture spec;
    spec.width = 1920;
    spec.height = 1080;
    spec.frameRate = QStringLiteral("30");
    spec.seconds = kSeconds + 1.0;
    spec.withAudio = true;
    QString error;
    const QString path = tovel::test::makeVideo(spec, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
    return path;
}

void playHalfQuality(benchmark::State &state)
{
    tovel::Project project;
    project.width = 1920;
    project.height = 1080;
    project.fps = 30;
    tovel::Clip clip;
    clip.id = QStringLiteral("video");
    clip.type = tovel::ClipType::Video;
    clip.path = hdClip();
    clip.timelineDurationUs = tovel::TimeUs(kSeconds * kSecond);
    clip.srcOutUs = clip.timelineDurationUs;
    project.tracks[0].clips << clip;

    for (auto _ : state) {
        PlaybackEngine engine;
        engine.setProject(&project);
        engine.setPreviewQuality(QStringLiteral("half"));
        engine.setPreviewRenderSize(960, 540);
        // The first still frame, so that the GL thread and the reader are up before playing.
        QElapsedTimer warmup;
        warmup.start();
        while (!engine.hasFrame() && warmup.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        std::vector<double> shownAt;
        QElapsedTimer clock;
        QObject::connect(&engine, &PlaybackEngine::currentFrameChanged, [&] {
            if (engine.isPlaying())
                shownAt.push_back(clock.elapsed() / 1000.0);
        });
        const CompositorService::Counts before = engine.compositorService().counts();
        clock.start();
        engine.play();
        while (engine.isPlaying() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double played = clock.elapsed() / 1000.0;
        const CompositorService::Counts after = engine.compositorService().counts();

        // Frames shown in each whole second after the first (the output starting up).
        double slowest = 1e9;
        for (int second = 1; second + 1 < int(played); ++second) {
            const auto n = std::count_if(shownAt.begin(), shownAt.end(),
                                         [second](double t) { return t >= second && t < second + 1; });
            slowest = std::min(slowest, double(n));
        }
        state.SetIterationTime(played);
        state.counters["fps"] = double(shownAt.size()) / played;
        state.counters["slowest_second_fps"] = slowest;
        state.counters["composites"] = double(after.composited - before.composited);
        state.counters["late_dropped"] = double(after.late - before.late);
        state.counters["underruns"] = double(engine.audioUnderruns());
        state.counters["adaptive_factor_end"] = engine.compositorService().adaptiveFactor();
        state.counters["goal_fps"] = 30;
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Playback/1080p_half_30s", playHalfQuality)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
    return true;
}();

} // namespace
