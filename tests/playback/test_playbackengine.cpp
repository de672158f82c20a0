// The playback engine under Xvfb (OpenGL through llvmpipe) with the private sound server's null
// output, recorded through its monitor: fast mode plays picture and sound in real time and pauses
// at the end, a seek while playing is heard at the new place at once and from its first frame,
// quality mode steps one frame per finished composite and never before its time, a project at
// another rate plays at its own speed and pitch, and settings, render options and frame periods as
// tables.
#include "mixtestutil.h"
#include "outputrecorder.h"

#include "playback/playbackengine.h"
#include "support/eventwait.h"
#include "support/messagecapture.h"

#include <QDir>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

using namespace tovel;
using namespace tovel::test;

namespace {

const bool kSharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    return true;
}();

class PlaybackEngineTest : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

// A 320 x 180 video with its sound over `seconds`: a 440 Hz tone at 1/8 of full scale, or 10 ms
// clicks at half scale every half second from 0 ("clicks").
Project videoProject(double seconds, int sampleRate = 48000, int fps = 30,
                     const QString &audioSignal = QStringLiteral("sine"))
{
    VideoFixture fixture;
    fixture.seconds = seconds + 0.5;
    fixture.withAudio = true;
    fixture.audioSignal = audioSignal;
    fixture.frameRate = QString::number(fps);
    QString error;
    const QString path = makeVideo(fixture, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    Project project;
    project.width = 320;
    project.height = 180;
    project.fps = fps;
    project.sampleRate = sampleRate;
    project.tracks[0].clips << mediaClip("v", path, 0, TimeUs(seconds * kSecond), 0, ClipType::Video);
    return project;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST_F(PlaybackEngineTest, SettingsAreReadCheckedAndKept)
{
    struct Stored {
        const char *quality;
        const char *mode;
        const char *expectedQuality;
        const char *expectedMode;
    };
    const Stored stored[] = {
        {"HALF", "Quality", "half", "quality"},
        {"ultra", "turbo", "full", "fast"},
        {"quarter", "fast", "quarter", "fast"},
    };
    for (const Stored &s : stored) {
        QSettings().setValue("preview/quality", s.quality);
        QSettings().setValue("preview/playbackMode", s.mode);
        PlaybackEngine engine;
        EXPECT_EQ(engine.previewQuality(), s.expectedQuality) << s.quality;
        EXPECT_EQ(engine.playbackMode(), s.expectedMode) << s.mode;
    }

    QSettings().clear();
    PlaybackEngine engine;
    QSignalSpy qualityChanged(&engine, &PlaybackEngine::previewQualityChanged);
    QSignalSpy modeChanged(&engine, &PlaybackEngine::playbackModeChanged);
    MessageCapture messages;
    engine.setPreviewQuality("Quarter");
    engine.setPreviewQuality("quarter");
    engine.setPreviewQuality("best");
    engine.setPlaybackMode("QUALITY");
    engine.setPlaybackMode("slow");
    EXPECT_EQ(engine.previewQuality(), "quarter");
    EXPECT_EQ(engine.playbackMode(), "quality");
    EXPECT_EQ(qualityChanged.count(), 1);
    EXPECT_EQ(modeChanged.count(), 1);
    EXPECT_EQ(messages.count("PlaybackEngine: ignoring unknown preview quality 'best'"), 1);
    EXPECT_EQ(messages.count("PlaybackEngine: ignoring unknown playback mode 'slow'"), 1);
    EXPECT_EQ(QSettings().value("preview/quality").toString(), "quarter");
    EXPECT_EQ(QSettings().value("preview/playbackMode").toString(), "quality");
    PlaybackEngine later;
    EXPECT_EQ(later.previewQuality(), "quarter");
    EXPECT_EQ(later.playbackMode(), "quality");
}

TEST_F(PlaybackEngineTest, RenderOptionsAndFramePeriods)
{
    Project project;
    project.width = 1920;
    project.height = 1080;
    struct Case {
        const char *quality;
        QSize preview;
        bool withProject;
        double scale;
    };
    const Case cases[] = {
        {"full", {960, 400}, true, 400.0 / 1080.0},
        {"full", {4000, 3000}, true, 1.0},
        {"full", {100, 50}, true, 0.1},
        {"full", {0, 0}, true, 1.0},
        {"full", {960, 400}, false, 1.0},
        {"half", {100, 50}, true, 0.5},
        {"quarter", {4000, 3000}, true, 0.25},
    };
    for (const Case &c : cases) {
        PlaybackEngine engine;
        engine.setProject(c.withProject ? &project : nullptr);
        engine.setPreviewQuality(c.quality);
        engine.setPreviewRenderSize(c.preview.width(), c.preview.height());
        engine.setHiddenClipId("edited");
        const FrameCompositor::RenderOptions options = engine.renderOptions();
        EXPECT_NEAR(options.scale, c.scale, 1e-12) << c.quality << " " << c.preview.width();
        EXPECT_EQ(options.maxEchoFrames, -1);
        EXPECT_EQ(options.readAheadUs, 0);
        EXPECT_EQ(options.hiddenClipId, "edited") << "left out while paused";
    }

    struct Period {
        int fps;
        int ms;
    };
    for (const Period p : {Period{25, 40}, Period{120, 8}, Period{30, 33}, Period{60, 16}, Period{0, 1000}}) {
        project.fps = p.fps;
        PlaybackEngine engine;
        engine.setProject(&project);
        EXPECT_EQ(engine.frameIntervalMs(), p.ms) << p.fps;
    }
    PlaybackEngine empty;
    EXPECT_EQ(empty.frameIntervalMs(), 33);
}

TEST_F(PlaybackEngineTest, FastModePlaysInRealTimeWithSoundAndPausesAtTheEnd)
{
    const Project project = videoProject(3.0);
    PlaybackEngine engine;
    engine.setProject(&project);
    engine.setPreviewRenderSize(320, 180);
    engine.setPlayheadUs(-5);
    EXPECT_EQ(engine.playheadUs(), 0);
    engine.setHiddenClipId("v");

    // Every playhead while playing with the wall time, the playhead at each picture, and the wall
    // time of the pause. (That the playhead keeps to the sound heard is the next test's.)
    struct Tick {
        double wall;
        TimeUs us;
        bool playing;
    };
    std::vector<Tick> ticks;
    std::vector<TimeUs> pictures;
    double pausedAt = -1.0;
    const auto started = std::chrono::steady_clock::now();
    QObject::connect(&engine, &PlaybackEngine::playheadUsChanged, [&](qulonglong us) {
        const bool playing = engine.isPlaying();
        ticks.push_back({secondsSince(started), TimeUs(us), playing});
    });
    QObject::connect(&engine, &PlaybackEngine::currentFrameChanged, [&] {
        if (engine.isPlaying())
            pictures.push_back(engine.playheadUs());
    });
    QSignalSpy playing(&engine, &PlaybackEngine::playingChanged);
    QObject::connect(&engine, &PlaybackEngine::playingChanged, [&] {
        if (!engine.isPlaying())
            pausedAt = secondsSince(started);
    });
    OutputRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    engine.play();
    engine.play();
    ASSERT_TRUE(engine.isPlaying());
    const FrameCompositor::RenderOptions playingOptions = engine.renderOptions();
    EXPECT_EQ(playingOptions.maxEchoFrames, 12);
    EXPECT_EQ(playingOptions.readAheadUs, 2000000);
    EXPECT_TRUE(playingOptions.hiddenClipId.isEmpty()) << "shown while playing";
    ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }, 15000)) << "the end pauses";
    const std::vector<float> recorded = recorder.stop();

    EXPECT_EQ(playing.count(), 2) << "played once, paused once";
    EXPECT_EQ(engine.audioUnderruns(), 0u);

    // The tick that reached the end set the playhead to it; the pause that followed took the
    // clock's position at its own moment: no less than the tick had seen, no more than the wall
    // time since then adds.
    const auto reached = std::find_if(ticks.begin(), ticks.end(), [](const Tick &t) { return t.us >= 3 * kSecond; });
    ASSERT_NE(reached, ticks.end());
    ASSERT_NE(reached + 1, ticks.end());
    EXPECT_TRUE((reached + 1)->playing);
    EXPECT_EQ((reached + 1)->us, 3 * kSecond) << "the end set the playhead to the duration";
    EXPECT_GE(engine.playheadUs(), reached->us) << "paused at the end";
    EXPECT_LE(double(engine.playheadUs()), double(reached->us) + (pausedAt - reached->wall) * 1e6 + 5000.0);

    // The playhead moves at real time: over the run after the output's start, the slope of playhead
    // against wall time is 1 within a few per cent (the wall time is taken with each playhead, so a
    // late tick does not bend it).
    std::vector<std::pair<double, double>> points;
    for (const Tick &t : ticks)
        if (t.playing && t.us > 300000 && t.us < 2900000)
            points.emplace_back(t.wall, double(t.us) / kSecond);
    ASSERT_GT(points.size(), 20u);
    EXPECT_GT(points.back().second - points.front().second, 2.0) << "playheads over the whole run";
    double mx = 0, my = 0;
    for (const auto &[x, y] : points) {
        mx += x;
        my += y;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double sxy = 0, sxx = 0;
    for (const auto &[x, y] : points) {
        sxy += (x - mx) * (y - my);
        sxx += (x - mx) * (x - mx);
    }
    EXPECT_NEAR(sxy / sxx, 1.0, 0.03);

    // Pictures came along (the first one waits for the compositor's start, which a busy machine
    // slows), in the playhead's order and on to the end.
    EXPECT_GT(pictures.size(), 10u);
    EXPECT_TRUE(std::is_sorted(pictures.begin(), pictures.end()));
    ASSERT_FALSE(pictures.empty());
    EXPECT_GE(pictures.back(), 2 * kSecond);

    // The sound: the video's tone for about the three seconds.
    const std::vector<float> left = channelOf(recorded, 0);
    int loud = 0;
    for (const double level : windowRms(left, 0, left.size(), 2400))
        loud += level > 0.03 ? 1 : 0;
    EXPECT_GE(loud, 54) << "of 60 windows of 50 ms";
    EXPECT_LE(loud, 66);
    const auto [first, last] = soundingRange(left, 0.05f);
    EXPECT_NEAR(frequencyOf(left, first + 4800, last - 4800), 440.0, 2.0);

    // Paused: a still picture at the playhead follows; pause again emits nothing.
    engine.pause();
    EXPECT_EQ(playing.count(), 2);
}

TEST_F(PlaybackEngineTest, PlayheadKeepsToTheHeardSoundAlsoAfterASeekWhilePlaying)
{
    // Clicks every half second; the playhead is taken at the moment each click reaches the sound
    // server's monitor (recorded with arrival times). Played from 0, sought back to 0.2 s once the
    // playhead reaches 1.6 s, played on to the end: every click is heard with the playhead at its
    // own time, within one frame, also the ones after the seek.
    const Project project = videoProject(3.0, 48000, 30, QStringLiteral("clicks"));
    PlaybackEngine engine;
    engine.setProject(&project);
    engine.setPreviewRenderSize(320, 180);
    std::vector<std::pair<double, TimeUs>> ticks;
    bool sought = false;
    QObject::connect(&engine, &PlaybackEngine::playheadUsChanged, [&](qulonglong us) {
        if (!engine.isPlaying())
            return;
        ticks.emplace_back(OutputRecorder::steadySeconds(), TimeUs(us));
        if (!sought && TimeUs(us) >= 1600000) {
            sought = true;
            engine.setPlayheadUs(200000);
            ticks.emplace_back(OutputRecorder::steadySeconds(), 200000);
        }
    });
    OutputRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    ticks.emplace_back(OutputRecorder::steadySeconds(), 0);
    engine.play();
    ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }, 20000)) << "the end pauses";
    const std::vector<float> left = channelOf(recorder.stop(), 0);
    ASSERT_TRUE(sought);

    std::vector<double> heardAt;
    std::vector<double> offsetsUs;
    for (const std::size_t onset : clickOnsets(left)) {
        const double playhead = playheadAt(ticks, recorder.secondsOfFrame(onset));
        const double click = std::round(playhead / 500000.0) * 0.5;
        heardAt.push_back(click);
        offsetsUs.push_back(playhead - click * 1e6);
    }
    const std::vector<double> expected{0.0, 0.5, 1.0, 1.5, 0.5, 1.0, 1.5, 2.0, 2.5};
    EXPECT_EQ(heardAt, expected) << "the clicks in the order heard, by the playhead at each";
    for (std::size_t i = 0; i < offsetsUs.size(); ++i)
        EXPECT_LT(std::abs(offsetsUs[i]), 1e6 / 30) << "click " << i << " at " << heardAt[i] << " s";
}

TEST_F(PlaybackEngineTest, TheFirstFramesOfARunKeepToTheHeardSoundAsLaterOnes)
{
    // Short clicks 20 ms into the sound on the left and 35 ms on the right, then on both at 0.3 and
    // 0.6 s. Played from the start: the playhead when each early click reaches the sound server's
    // monitor keeps the offset from the click's time that the later two of its channel show, the
    // server's own latency in this run (they are near, so that a late block of a loaded machine
    // between them is unlikely).
    QString error;
    const QString path = makeWithFfmpeg(
        QDir(fixtureDirectory()).filePath(QStringLiteral("early-clicks-900ms-3.wav")),
        {"-f", "lavfi", "-i",
         QStringLiteral("aevalsrc=exprs=%1+%3|%2+%3:c=stereo:s=48000:d=0.9")
             .arg("0.5*lt(abs(t-0.021)\\,0.001)", "0.5*lt(abs(t-0.036)\\,0.001)",
                  "0.5*(lt(abs(t-0.301)\\,0.001)+lt(abs(t-0.601)\\,0.001))")},
        &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    Project project;
    project.width = 320;
    project.height = 180;
    project.fps = 30;
    project.sampleRate = 48000;
    project.tracks << trackOf(TrackType::Audio, {mediaClip("a", path, 0, 900000)});
    PlaybackEngine engine;
    engine.setProject(&project);
    engine.setPreviewRenderSize(320, 180);
    // The clock's reading every millisecond: the interface's ticks come only once the playhead
    // moves, and a late one would blur the start, where the playhead stands still at first.
    std::vector<std::pair<double, TimeUs>> ticks;
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (engine.isPlaying())
            ticks.emplace_back(OutputRecorder::steadySeconds(), engine.audioTimeUs());
    });
    OutputRecorder recorder;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    sampler.start(1);
    engine.play();
    ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }, 20000)) << "the end pauses";
    sampler.stop();
    const std::vector<float> recorded = recorder.stop();

    // Each early click's offset from the later two of its channel. Not ahead of them on the whole
    // (the output's first reports claim a block played at once, which ran the playhead 5 to 20 ms
    // ahead), and neither early click a frame behind.
    std::vector<double> leadsUs;
    for (const int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        const std::vector<std::size_t> onsets = clickOnsets(channelOf(recorded, channel));
        ASSERT_EQ(onsets.size(), 3u);
        const std::vector<double> clicksUs{channel == 0 ? 20000.0 : 35000.0, 300000.0, 600000.0};
        std::vector<double> offsetsUs;
        for (std::size_t i = 0; i < onsets.size(); ++i)
            offsetsUs.push_back(playheadAt(ticks, recorder.secondsOfFrame(onsets[i])) - clicksUs[i]);
        leadsUs.push_back(offsetsUs[0] - (offsetsUs[1] + offsetsUs[2]) / 2.0);
        EXPECT_GT(leadsUs.back(), -1e6 / 30) << "the click " << clicksUs[0] / 1000.0 << " ms into the run, against "
                                             << offsetsUs[1] / 1000.0 << " and " << offsetsUs[2] / 1000.0 << " ms";
    }
    EXPECT_LT((leadsUs[0] + leadsUs[1]) / 2.0, 4000.0)
        << "the early clicks ahead of the later ones by " << leadsUs[0] / 1000.0 << " and "
        << leadsUs[1] / 1000.0 << " ms";
}

TEST_F(PlaybackEngineTest, ASeekWhilePlayingIsHeardAtTheNewPlaceFromItsFirstFrame)
{
    // Sound with a tone over [1 s, 3 s) and a 10 ms click (1 kHz at half scale, louder than the
    // tone) at 0.5 s and at 4 s. Played from 1 s and sought, once the playhead reaches 1.8 s, to a
    // click, forwards and back: the tone stops and the click is heard within one block of the
    // sound server (20 ms) from the seek, whole, with the playhead at it. An output that played on
    // what it held sounded 30 to 50 ms of the tone after the seek. The recorder dates what it hears
    // by when its own thread is handed the sound: on a loaded machine that comes a few
    // milliseconds late, which the bound allows for.
    QString error;
    const QString path = makeWithFfmpeg(
        QDir(fixtureDirectory()).filePath(QStringLiteral("tone-between-clicks-5s-2.wav")),
        {"-f", "lavfi", "-i",
         QStringLiteral("aevalsrc=exprs=%1|%1:c=stereo:s=48000:d=5")
             .arg("0.25*between(t\\,1\\,2.9999)*sin(2*PI*440*t)+"
                  "0.5*(lt(abs(t-0.505)\\,0.005)+lt(abs(t-4.005)\\,0.005))*sin(2*PI*1000*t)")},
        &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    constexpr TimeUs kPlayFromUs = 1000000;
    constexpr TimeUs kSeekAtUs = 1800000;
    constexpr double kClickEnergy = 0.5 * 0.5 / 2.0 * 480.0; // sum of squares of a whole click
    constexpr double kServerBlockSeconds = 0.02;
    constexpr double kRecorderLateSeconds = 0.005;
    constexpr double kHeardWithinSeconds = kServerBlockSeconds + kRecorderLateSeconds;
    for (const TimeUs seekToUs : {TimeUs(4000000), TimeUs(500000)}) {
        SCOPED_TRACE(seekToUs);
        Project project;
        project.width = 320;
        project.height = 180;
        project.fps = 30;
        project.sampleRate = 48000;
        project.tracks << trackOf(TrackType::Audio, {mediaClip("a", path, 0, 5 * kSecond)});
        PlaybackEngine engine;
        engine.setProject(&project);
        engine.setPreviewRenderSize(320, 180);
        engine.setPlayheadUs(kPlayFromUs);
        std::vector<std::pair<double, TimeUs>> ticks;
        TimeUs soughtAtUs = -1;
        // Steady seconds once the seek call returned: stopping and starting the stream takes some
        // milliseconds of its own.
        double soughtAt = 0.0;
        QObject::connect(&engine, &PlaybackEngine::playheadUsChanged, [&](qulonglong us) {
            if (!engine.isPlaying())
                return;
            ticks.emplace_back(OutputRecorder::steadySeconds(), TimeUs(us));
            if (soughtAtUs < 0 && TimeUs(us) >= kSeekAtUs) {
                soughtAtUs = TimeUs(us);
                engine.setPlayheadUs(seekToUs);
                soughtAt = OutputRecorder::steadySeconds();
                ticks.emplace_back(soughtAt, seekToUs);
            } else if (soughtAtUs >= 0 && TimeUs(us) >= seekToUs + 300000 && TimeUs(us) < seekToUs + kSecond) {
                QMetaObject::invokeMethod(&engine, &PlaybackEngine::pause, Qt::QueuedConnection);
            }
        });
        OutputRecorder recorder;
        ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
        ticks.emplace_back(OutputRecorder::steadySeconds(), kPlayFromUs);
        engine.play();
        ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }, 20000)) << "paused after the seek";
        const std::vector<float> left = channelOf(recorder.stop(), 0);
        ASSERT_GE(soughtAtUs, kSeekAtUs);

        // The click: the first frame louder than the tone, and its energy over its 10 ms.
        const auto loud = std::find_if(left.begin(), left.end(), [](float x) { return std::fabs(x) > 0.3f; });
        EXPECT_NE(loud, left.end()) << "the click at the new place is heard";
        if (loud != left.end()) {
            const std::size_t click = std::size_t(loud - left.begin());
            double energy = 0.0;
            for (std::size_t i = click >= 48 ? click - 48 : 0; i < std::min(left.size(), click + 528); ++i)
                energy += double(left[i]) * double(left[i]);
            EXPECT_GT(energy, 0.97 * kClickEnergy) << "the click is heard from its first frame";
            EXPECT_LT(energy, 1.03 * kClickEnergy);
            const double playhead = playheadAt(ticks, recorder.secondsOfFrame(click));
            EXPECT_LT(std::abs(playhead - double(seekToUs)), 1e6 / 30) << "the playhead when the click is heard";
            EXPECT_LT(recorder.secondsOfFrame(click) - soughtAt, kHeardWithinSeconds)
                << "the new place heard after the seek, in seconds";
        }

        // The tone heard before the click: what was played up to the seek, and beyond it only what
        // the output held: no more than the buffer it asks its sink for, a tenth of a second (and
        // the playhead lags the sound heard by some milliseconds more).
        const auto [toneFrom, toneTo] = soundingRange(std::vector<float>(left.begin(), loud), 0.05f);
        ASSERT_LT(toneFrom, toneTo);
        const double toneUs = double(toneTo - toneFrom) * 1e6 / OutputRecorder::kRate;
        const double beyondUs = toneUs - double(soughtAtUs - kPlayFromUs);
        EXPECT_LT(beyondUs, 100000.0 + 1e6 / 30)
            << "of the tone played on after the seek";
        // The tone's end in the sound the server played: no more of the old place after the seek
        // than the block the server was playing then.
        EXPECT_LT(recorder.secondsOfFrame(toneTo) - soughtAt, kHeardWithinSeconds)
            << "of the tone heard after the seek, in seconds";
    }
}

TEST_F(PlaybackEngineTest, ProjectAtAnotherRatePlaysAtItsOwnSpeedAndPitch)
{
    const Project first = videoProject(1.0, 48000);
    const Project second = videoProject(1.5, 44100);
    PlaybackEngine engine;
    engine.setProject(&first);
    engine.play();
    ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }, 10000));
    EXPECT_EQ(engine.audioSampleRate(), 48000);

    // What the output was handed, at the output's rate: a recording of the sound server would
    // lose blocks whenever a loaded machine schedules it late.
    std::mutex mutex;
    std::vector<float> played;
    std::vector<int> rates;
    engine.setOutputTap([&](const float *interleaved, int frames, int sampleRate) {
        const std::lock_guard<std::mutex> lock(mutex);
        played.insert(played.end(), interleaved, interleaved + 2 * std::size_t(frames));
        if (rates.empty() || rates.back() != sampleRate)
            rates.push_back(sampleRate);
    });
    engine.setProject(&second);
    engine.setPlayheadUs(0);
    const auto started = std::chrono::steady_clock::now();
    engine.play();
    ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }, 10000));
    const double seconds = secondsSince(started);
    engine.setOutputTap({});
    EXPECT_EQ(engine.audioSampleRate(), 44100) << "the output is made again for the new rate";
    EXPECT_EQ(rates, std::vector<int>{44100});
    const std::vector<float> left = channelOf(played, 0);
    const auto [from, to] = soundingRange(left, 0.05f);
    ASSERT_GT(to, from + 8820);
    // Mixed at the old rate, the tone would play at 479 Hz and the clip would end 8 % early.
    EXPECT_NEAR(medianPeriodFrequencyOf(left, from + 2205, to - 2205, 44100), 440.0, 1.0);
    EXPECT_NEAR(double(to - from) / 44100.0, 1.5, 0.1);
    EXPECT_GT(seconds, 1.45);
}

TEST_F(PlaybackEngineTest, QualityModeStepsOneFramePerFinishedComposite)
{
    Project project = videoProject(0.5, 48000, 30);
    PlaybackEngine engine;
    engine.setProject(&project);
    engine.setPlaybackMode("quality");
    std::vector<TimeUs> playheads;
    QObject::connect(&engine, &PlaybackEngine::playheadUsChanged,
                     [&](qulonglong us) { playheads.push_back(TimeUs(us)); });
    QSignalSpy frames(&engine, &PlaybackEngine::currentFrameChanged);
    const int framesBefore = frames.count();
    engine.play();
    ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }, 30000));
    ASSERT_GE(playheads.size(), 15u);
    // 33333 us per finished composite, up to the end, where it is held at the duration.
    for (std::size_t i = 0; i + 1 < playheads.size() && playheads[i] < 500000; ++i) {
        const TimeUs expected = std::min<TimeUs>(TimeUs(i + 1) * 33333, 500000);
        if (playheads[i] != expected && playheads[i] != 500000)
            ADD_FAILURE() << "step " << i << ": " << playheads[i];
    }
    EXPECT_EQ(engine.playheadUs(), 500000);
    EXPECT_GE(frames.count() - framesBefore, 15) << "every step showed its frame";
    EXPECT_EQ(engine.audioUnderruns(), 0u);
}

// Quality playback against a steady clock that moves only when the test moves it: a frame whose
// composite has finished waits for its time since Play and comes once that time has come; a frame
// past its time by more than a frame (the one before was heavy) comes at once and the frames after
// it count from then, without rushing; a seek while playing renders the new place at once and
// counts from there; the end pauses as before.
TEST_F(PlaybackEngineTest, QualityModeShowsNoFrameBeforeItsTime)
{
    constexpr TimeUs kPeriodUs = 33333;
    constexpr std::int64_t kPlayNs = 5000000000;
    Project project = videoProject(0.5, 48000, 30);
    std::atomic<std::int64_t> clockNs{kPlayNs};
    PlaybackEngine engine(nullptr, [&] { return clockNs.load(); });
    engine.setProject(&project);
    engine.setPlaybackMode("quality");
    ASSERT_TRUE(waitUntil([&] { return engine.hasFrame() && !engine.compositorService().isBusy(); }));

    // Each playhead announced, with the clock's reading then.
    std::vector<std::pair<TimeUs, std::int64_t>> moves;
    QObject::connect(&engine, &PlaybackEngine::playheadUsChanged,
                     [&](qulonglong us) { moves.emplace_back(TimeUs(us), clockNs.load()); });
    int shown = 0;
    QObject::connect(&engine, &PlaybackEngine::currentFrameChanged, [&] { ++shown; });
    // The composite for the playhead has been shown and none is in flight: the engine now waits
    // for the clock alone.
    const auto shownAndWaiting = [&] {
        const int before = shown;
        return waitUntil([&] { return shown > before && !engine.compositorService().isBusy(); });
    };
    const auto advanceTo = [&](TimeUs playhead) {
        return waitUntil([&] { return engine.playheadUs() == playhead; }) && shownAndWaiting();
    };

    engine.play();
    ASSERT_TRUE(shownAndWaiting());
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(engine.playheadUs(), TimeUs(frame - 1) * kPeriodUs) << "frame " << frame << " waits for its time";
        clockNs = kPlayNs + TimeUs(frame) * kPeriodUs * 1000;
        ASSERT_TRUE(advanceTo(TimeUs(frame) * kPeriodUs)) << "frame " << frame;
    }
    ASSERT_EQ(moves.size(), 3u);
    for (std::size_t i = 0; i < moves.size(); ++i)
        EXPECT_GE(moves[i].second, kPlayNs + moves[i].first * 1000) << "frame " << i + 1 << " came before its time";

    // Five frames late: the next comes at once, the one after it a frame later.
    clockNs += 5 * kPeriodUs * 1000;
    ASSERT_TRUE(advanceTo(4 * kPeriodUs));
    EXPECT_EQ(engine.playheadUs(), 4 * kPeriodUs) << "the frames after a late one do not rush";
    clockNs += kPeriodUs * 1000;
    ASSERT_TRUE(advanceTo(5 * kPeriodUs));

    // A seek while playing: the new place at once, the frame after it one period later.
    engine.setPlayheadUs(300000);
    ASSERT_TRUE(shownAndWaiting());
    EXPECT_EQ(engine.playheadUs(), 300000);
    clockNs += kPeriodUs * 1000;
    ASSERT_TRUE(advanceTo(300000 + kPeriodUs));

    // On to the end, a frame's time at a time.
    while (engine.playheadUs() < 500000) {
        const std::size_t before = moves.size();
        clockNs += kPeriodUs * 1000;
        ASSERT_TRUE(waitUntil([&] { return moves.size() > before; }));
    }
    ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }));
    EXPECT_EQ(engine.playheadUs(), 500000);
}

// A project set before the preview has its size: waiting, every frame is made at the preview's
// size; not waiting, the first is made at the project's own.
TEST_F(PlaybackEngineTest, FramesWaitForThePreviewSizeWhenAsked)
{
    const Project project = videoProject(0.5);
    for (const bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "waiting" : "not waiting");
        PlaybackEngine engine;
        engine.setFramesAwaitPreviewSize(wait);
        std::vector<QSize> sizes;
        QObject::connect(&engine, &PlaybackEngine::currentFrameChanged, [&] {
            if (engine.hasFrame())
                sizes.push_back(engine.previewTextureSize());
        });
        engine.setProject(&project);
        engine.refreshFrame();
        engine.setPreviewRenderSize(160, 90);
        ASSERT_TRUE(waitUntil([&] { return !sizes.empty() && sizes.back() == QSize(160, 90); }, 20000));
        if (wait)
            EXPECT_EQ(sizes, std::vector<QSize>{QSize(160, 90)});
        else
            EXPECT_EQ(sizes.front(), QSize(320, 180));
    }
}

TEST_F(PlaybackEngineTest, ASharedSnapshotIsUsedAsItIsAndLetGoOnTheEnginesThread)
{
    PlaybackEngine engine;
    Project project;
    project.tracks[0].clips << mediaClip("v", "/nonexistent.mp4", 0, kSecond, 0, ClipType::Video);
    auto first = std::make_shared<const Project>(project);
    const std::weak_ptr<const Project> firstGone = first;
    engine.setProject(first);
    // No copy: the engine reads the very snapshot, which shares the clips with the live project.
    EXPECT_EQ(engine.project(), first.get());
    EXPECT_EQ(engine.project()->tracks.at(0).clips.constData(), project.tracks.at(0).clips.constData());

    // Held by the test, the engine, its mixer, the compositor and its worker once the first picture
    // is made.
    ASSERT_TRUE(waitUntil([&] { return !engine.compositorService().isBusy() && first.use_count() == 5; }));

    // The mixing thread still reads the old snapshot when the next one comes; when it lets go, the
    // engine keeps it, so that the project is not freed on that thread.
    std::shared_ptr<const Project> reader = first;
    first.reset();
    project.tracks[0].clips[0].name = "moved";
    engine.setProject(std::make_shared<const Project>(project));
    EXPECT_EQ(engine.project()->tracks.at(0).clips.at(0).name, "moved");
    reader.reset();
    EXPECT_FALSE(firstGone.expired());
    // The next hand-over lets it go here (once the compositor's thread is done with it too).
    const auto third = std::make_shared<const Project>(project);
    EXPECT_TRUE(waitUntil([&] {
        engine.setProject(third);
        return firstGone.expired();
    }));
}
