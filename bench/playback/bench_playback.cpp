// Plays 30 s of a 1080p project (one 30 fps H.264 video layer with its sound) at half preview
// quality in fast mode, with OpenGL through llvmpipe and the sound through the private sound
// server's null output, and reports frames shown per second (overall and in the slowest second),
// late frames dropped, composites, and audio underruns. Goal: a steady 30 fps, no underrun.
// The preview's figures: 10 s with one and with four stacked layers at full and half quality,
// beside the engine's own time for one still composite at the same settings.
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
    tovel::test::VideoFixture fixture;
    fixture.width = 1920;
    fixture.height = 1080;
    fixture.frameRate = QStringLiteral("30");
    fixture.seconds = kSeconds + 1.0;
    fixture.withAudio = true;
    QString error;
    const QString path = tovel::test::makeVideo(fixture, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "fixture: %s\n", qPrintable(error));
    return path;
}

void play(benchmark::State &state, int layers, const QString &quality, double seconds, QSize renderSize)
{
    tovel::Project project;
    project.width = 1920;
    project.height = 1080;
    project.fps = 30;
    tovel::Clip clip;
    clip.id = QStringLiteral("video");
    clip.type = tovel::ClipType::Video;
    clip.path = hdClip();
    clip.timelineDurationUs = tovel::TimeUs(seconds * kSecond);
    clip.srcOutUs = clip.timelineDurationUs;
    project.tracks[0].clips << clip;
    for (int layer = 1; layer < layers; ++layer) {
        tovel::Track track;
        tovel::Clip above = clip;
        above.id = QStringLiteral("video%1").arg(layer);
        track.clips << above;
        project.tracks.prepend(track);
    }

    for (auto _ : state) {
        PlaybackEngine engine;
        engine.setProject(&project);
        engine.setPreviewQuality(quality);
        engine.setPreviewRenderSize(renderSize.width(), renderSize.height());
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

        // The engine's own time for one still composite: seeks while paused, each waited for.
        double compositeMs = 0;
        int stills = 0;
        for (int i = 0; i < 10; ++i) {
            bool arrived = false;
            const auto connection = QObject::connect(&engine, &PlaybackEngine::currentFrameChanged, [&] { arrived = true; });
            QElapsedTimer one;
            one.start();
            engine.setPlayheadUs(tovel::TimeUs((0.5 + i * 0.37) * kSecond));
            while (!arrived && one.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QObject::disconnect(connection);
            if (arrived) {
                compositeMs += one.nsecsElapsed() / 1e6;
                ++stills;
            }
        }
        state.counters["still_composite_ms"] = stills > 0 ? compositeMs / stills : 0;
    }
}

void playHalfQuality(benchmark::State &state)
{
    play(state, 1, QStringLiteral("half"), kSeconds, QSize(960, 540));
}

const bool registered = [] {
    benchmark::RegisterBenchmark("Playback/1080p_half_30s", playHalfQuality)
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1);
    for (const int layers : {1, 4}) {
        for (const char *quality : {"full", "half"}) {
            benchmark::RegisterBenchmark(QStringLiteral("Playback/1080p_%1layer_%2_10s").arg(layers).arg(quality).toUtf8().constData(),
                                         [layers, quality](benchmark::State &state) {
                                             // A 1080p canvas on screen, as a large preview panel gives.
                                             play(state, layers, QString::fromLatin1(quality), 10.0, QSize(1920, 1080));
                                         })
                ->Unit(benchmark::kSecond)
                ->UseManualTime()
                ->Iterations(1);
        }
    }
    return true;
}();

} // namespace
