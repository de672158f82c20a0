// Picture against sound on generated flash-and-click media (a white frame and a 10 ms click at the
// same instants, every half second): through playback, the sound recorded from the private sound
// server's null output against the playhead at the moment each click is heard, and through export,
// the flashes and clicks found in the file with the ffmpeg command. At speeds 0.5, 1 and 2, under
// a speed curve and, in playback, after a seek while playing; and the level of one tone across a
// crossfade over a cut, in the exported file.
#include "mixtestutil.h"
#include "outputrecorder.h"

#include "compositor/clipsourcetime.h"
#include "compositor/gpucompositor.h"
#include "model/speedcurve.h"
#include "playback/exportpipeline.h"
#include "playback/exportsettings.h"
#include "playback/playbackengine.h"
#include "support/eventwait.h"
#include "support/tempdirtest.h"

#include <QDir>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr int kFps = 30;
constexpr double kFrameUs = 1e6 / kFps;
constexpr TimeUs kPeriodUs = 500000; // between flashes
constexpr int kWidth = 64;
constexpr int kHeight = 36;

// Every 15th frame white, the rest black; a click at the start of each white frame, on the left
// channel only. Lossless intra-only picture and FLAC sound, so that the file holds exactly what was
// generated.
QString flashClickVideo()
{
    QString error;
    const QString path = makeWithFfmpeg(
        QDir(fixtureDirectory()).filePath(QStringLiteral("flash-clicks-64x36-30fps-8s-2.mkv")),
        {"-f", "lavfi", "-i",
         "color=c=black:s=64x36:r=30:d=8,format=gray,geq=lum='if(eq(mod(N\\,15)\\,0)\\,255\\,0)',format=yuv420p",
         "-f", "lavfi", "-i", "aevalsrc=exprs=0.5*lt(mod(t\\,0.5)\\,0.01)*sin(2*PI*1000*t)|0:c=stereo:s=48000:d=8",
         "-c:v", "libx264", "-qp", "0", "-g", "1", "-bf", "0", "-c:a", "flac"},
        &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

// The same clicks on the right channel only, for a reference clip played as it is.
QString referenceClicks()
{
    QString error;
    const QString path = makeWithFfmpeg(
        QDir(fixtureDirectory()).filePath(QStringLiteral("right-clicks-8s-1.wav")),
        {"-f", "lavfi", "-i", "aevalsrc=exprs=0|0.5*lt(mod(t\\,0.5)\\,0.01)*sin(2*PI*1000*t):c=stereo:s=48000:d=8"},
        &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

struct SyncCase {
    const char *name;
    double speed;
    QList<QPair<double, double>> curve; // speed-curve points (position, speed); none: constant
    TimeUs seekAtUs = -1;               // playback: the playhead at which to seek (none: -1)
    TimeUs seekToUs = 0;                // and where to
};

// One video clip of 3 s of the media from 1.2 s on, retimed as the case says: no flash falls on its
// first frame.
Project syncProject(const QString &media, const SyncCase &c)
{
    Clip clip;
    clip.id = QStringLiteral("v");
    clip.type = ClipType::Video;
    clip.path = media;
    clip.srcInUs = 1200000;
    clip.srcOutUs = 4200000;
    const TimeUs span = clip.srcOutUs - clip.srcInUs;
    clip.speed = c.speed;
    if (!c.curve.isEmpty()) {
        QList<SpeedCurvePoint> points;
        for (const auto &[pos, speed] : c.curve) {
            SpeedCurvePoint point;
            point.pos = pos;
            point.speed = speed;
            points << point;
        }
        setSpeedCurvePoints(clip.speedCurve, points);
    }
    clip.timelineDurationUs = c.curve.isEmpty() ? TimeUs(std::llround(double(span) / c.speed))
                                                : speedCurveTimelineDuration(clip.speedCurve, span);
    Project project;
    project.width = kWidth;
    project.height = kHeight;
    project.fps = kFps;
    project.sampleRate = 48000;
    project.tracks[0].clips = {clip};
    return project;
}

// With an audio track of the reference clicks (at every half second of the timeline) as long as
// the clip.
Project withReference(Project project)
{
    Clip reference;
    reference.id = QStringLiteral("reference");
    reference.type = ClipType::Audio;
    reference.path = referenceClicks();
    reference.timelineDurationUs = project.tracks[0].clips[0].timelineDurationUs;
    reference.srcOutUs = reference.timelineDurationUs;
    Track track;
    track.type = TrackType::Audio;
    track.clips = {reference};
    project.tracks << track;
    return project;
}

// The timeline times at which the clip reaches the flashes inside it (the picture's flash times).
std::vector<TimeUs> flashTimes(const Clip &clip)
{
    std::vector<TimeUs> times;
    const TimeUs end = clip.timelineStartUs + clip.timelineDurationUs;
    for (TimeUs source = 0; source < clip.srcOutUs; source += kPeriodUs) {
        if (source < clip.srcInUs)
            continue;
        TimeUs lo = clip.timelineStartUs;
        TimeUs hi = end;
        while (hi - lo > 1) {
            const TimeUs mid = (lo + hi) / 2;
            (clipSourceUsAt(clip, mid) < source ? lo : hi) = mid;
        }
        times.push_back(hi);
    }
    return times;
}

// The flash time nearest to t, when one is within a third of the flashes' spacing on the timeline.
bool nearestFlash(const std::vector<TimeUs> &flashes, double t, TimeUs *flash)
{
    double best = 1e18;
    for (const TimeUs f : flashes) {
        if (std::abs(double(f) - t) < std::abs(double(best) - t))
            best = double(f);
    }
    if (std::abs(best - t) > 80000.0)
        return false;
    *flash = TimeUs(best);
    return true;
}

const SyncCase kCases[] = {
    {"speed 1", 1.0, {}},
    {"half speed", 0.5, {}},
    {"double speed", 2.0, {}},
    {"curve from 1 to 2", 1.0, {{0.0, 1.0}, {1.0, 2.0}}},
};

class AvSyncTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }
};

} // namespace

TEST_F(AvSyncTest, PlaybackHearsEachClickWhileItsFlashShows)
{
    // The playhead when each of the clip's clicks reaches the sound server's monitor is the time its
    // flash shows, within a frame. The server adds a latency of its own between what the output
    // reports as played and what its monitor records, different in every run (that it is small is
    // the engine test's): it is measured in the same run by reference clicks on the other channel,
    // played as they are at every half second of the timeline.
    const QString media = flashClickVideo();
    std::vector<SyncCase> cases(std::begin(kCases), std::end(kCases));
    cases.push_back({"double speed, sought back while playing", 2.0, {}, 900000, 300000});
    for (const SyncCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Project project = withReference(syncProject(media, c));
        const std::vector<TimeUs> flashes = flashTimes(project.tracks[0].clips[0]);
        PlaybackEngine engine;
        engine.setProject(&project);
        engine.setPreviewRenderSize(kWidth, kHeight);
        std::vector<std::pair<double, TimeUs>> ticks;
        // From the seek until the playhead moves on from its new place the output still plays what
        // it had before the seek.
        double soughtAt = -1.0;
        double movedOnAt = -1.0;
        QObject::connect(&engine, &PlaybackEngine::playheadUsChanged, [&](qulonglong us) {
            if (!engine.isPlaying())
                return;
            const double now = OutputRecorder::steadySeconds();
            ticks.emplace_back(now, TimeUs(us));
            if (soughtAt >= 0.0 && movedOnAt < 0.0)
                movedOnAt = now;
            if (c.seekAtUs >= 0 && soughtAt < 0.0 && TimeUs(us) >= c.seekAtUs) {
                engine.setPlayheadUs(c.seekToUs);
                soughtAt = OutputRecorder::steadySeconds();
                ticks.emplace_back(soughtAt, c.seekToUs);
            }
        });
        OutputRecorder recorder;
        QString error;
        ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
        ticks.emplace_back(OutputRecorder::steadySeconds(), 0);
        engine.play();
        ASSERT_TRUE(waitUntil([&] { return !engine.isPlaying(); }, 30000)) << "the end pauses";
        const std::vector<float> recorded = recorder.stop();

        // The server's latency: the median of the reference clicks' offsets, leaving out the one at
        // the very start, which the clock, still picking up the output's first reports, may miss.
        std::vector<double> reference;
        for (const std::size_t onset : clickOnsets(channelOf(recorded, 1))) {
            const double playhead = playheadAt(ticks, recorder.secondsOfFrame(onset));
            if (playhead > 100000.0)
                reference.push_back(playhead - std::round(playhead / double(kPeriodUs)) * double(kPeriodUs));
        }
        ASSERT_GE(reference.size(), 2u);
        std::nth_element(reference.begin(), reference.begin() + std::ptrdiff_t(reference.size() / 2),
                         reference.end());
        const double serverUs = reference[reference.size() / 2];

        int heard = 0;
        for (const std::size_t onset : clickOnsets(channelOf(recorded, 0))) {
            const double at = recorder.secondsOfFrame(onset);
            if (at >= soughtAt && at < movedOnAt)
                continue;
            const double playhead = playheadAt(ticks, at) - serverUs;
            TimeUs flash = 0;
            ASSERT_TRUE(nearestFlash(flashes, playhead, &flash)) << "a click heard at the playhead " << playhead;
            EXPECT_LT(std::abs(playhead - double(flash)), kFrameUs)
                << "the click of the flash at " << flash << " (the server's latency " << serverUs / 1000.0 << " ms)";
            ++heard;
        }
        int played = 0;
        for (const TimeUs flash : flashes)
            played += c.seekAtUs < 0 ? 1 : int(flash < c.seekAtUs) + int(flash >= c.seekToUs);
        // Time stretching leaves out some short clicks above speed 1.
        EXPECT_GE(heard, played / (c.speed > 1.0 || !c.curve.isEmpty() ? 3 : 1));
        EXPECT_LE(heard, played);
    }
}

TEST_F(AvSyncTest, ExportedFileHasEachClickWithItsFlash)
{
    ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
    const QString media = flashClickVideo();
    for (const SyncCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const Project project = syncProject(media, c);
        const std::vector<TimeUs> flashes = flashTimes(project.tracks[0].clips[0]);
        ExportSettings settings = defaultExportSettings();
        settings.videoCodecId = QStringLiteral("h264");
        settings.audioCodecId = QStringLiteral("flac");
        settings.videoPreset = QStringLiteral("ultrafast");
        const QString path = tempPath(QStringLiteral("sync.mkv"));
        QString error;
        ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();

        // The pictures, as grey frames, and the sound, decoded by the ffmpeg command.
        QProcess video;
        video.start(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-i", path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
        ASSERT_TRUE(video.waitForFinished(60000));
        const QByteArray pixels = video.readAllStandardOutput();
        QProcess audio;
        audio.start(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-i", path, "-map", "0:a", "-f", "f32le", "-ac", "2", "-ar", "48000", "-"});
        ASSERT_TRUE(audio.waitForFinished(60000));
        const QByteArray bytes = audio.readAllStandardOutput();
        std::vector<float> stereo(std::size_t(bytes.size()) / sizeof(float));
        if (!stereo.empty())
            std::memcpy(stereo.data(), bytes.constData(), stereo.size() * sizeof(float));
        const std::vector<float> sound = channelOf(stereo, 0);

        // The first frame of every run of white frames.
        const qsizetype frameBytes = kWidth * kHeight;
        std::vector<double> pictureFlashes;
        bool inFlash = false;
        for (qsizetype n = 0; (n + 1) * frameBytes <= pixels.size(); ++n) {
            double sum = 0;
            for (qsizetype i = 0; i < frameBytes; ++i)
                sum += uchar(pixels[n * frameBytes + i]);
            const bool white = sum / double(frameBytes) > 128.0;
            if (white && !inFlash)
                pictureFlashes.push_back(double(n) * kFrameUs);
            inFlash = white;
        }
        std::vector<double> clicks;
        for (const std::size_t onset : clickOnsets(sound))
            clicks.push_back(double(onset) * 1e6 / 48000.0);

        int pairs = 0;
        for (const TimeUs flash : flashes) {
            const auto near = [flash](const std::vector<double> &times, double *found) {
                for (const double t : times) {
                    if (std::abs(t - double(flash)) < 80000.0) {
                        *found = t;
                        return true;
                    }
                }
                return false;
            };
            double picture = 0;
            double click = 0;
            const bool shown = near(pictureFlashes, &picture);
            const bool heard = near(clicks, &click);
            // A frame shows the flash whose moment it holds: not before the frame before its time.
            if (shown)
                EXPECT_LT(std::abs(picture - double(flash)), kFrameUs + 1.0) << "the flash of " << flash;
            if (heard)
                EXPECT_LT(std::abs(click - double(flash)), kFrameUs) << "the click of " << flash;
            if (shown && heard) {
                ++pairs;
                EXPECT_LT(std::abs(click - picture), kFrameUs) << "the flash and click of " << flash;
                RecordProperty(QStringLiteral("%1 at %2").arg(c.name).arg(flash).toStdString(),
                               QString::number((click - picture) / 1000.0, 'f', 1).toStdString() + " ms");
            }
        }
        // At double speed only every other flash falls on a frame; some short clicks are left out.
        EXPECT_GE(pairs, int(flashes.size()) / (c.speed > 1.0 || !c.curve.isEmpty() ? 4 : 1));
    }
}

TEST_F(AvSyncTest, ExportedCrossfadeOverACutKeepsTheLevel)
{
    // One tone cut in two butted clips, a one-second crossfade centred on the cut: the file's sound
    // keeps its level across the window within 1 dB.
    AudioFixture tone;
    tone.seconds = 10.0;
    tone.amplitude = 0.25;
    const QString path = madeAudio(tone);
    Track track = trackOf(TrackType::Audio, {mediaClip("a", path, 0, 4 * kSecond),
                                             mediaClip("b", path, 4 * kSecond, 2 * kSecond, 4 * kSecond)});
    Transition cut;
    cut.fromClipId = QStringLiteral("a");
    cut.toClipId = QStringLiteral("b");
    cut.durationUs = kSecond;
    track.transitions = {cut};
    Project project;
    project.width = kWidth;
    project.height = kHeight;
    project.fps = kFps;
    project.sampleRate = 48000;
    project.tracks << track;

    ExportSettings settings = defaultExportSettings();
    settings.videoCodecId = QStringLiteral("h264");
    settings.audioCodecId = QStringLiteral("flac");
    settings.videoPreset = QStringLiteral("ultrafast");
    const QString file = tempPath(QStringLiteral("crossfade.mkv"));
    QString error;
    ASSERT_TRUE(exportProjectVideo(project, settings, file, &error, {})) << error.toStdString();
    QProcess audio;
    audio.start(QStringLiteral("ffmpeg"),
                {"-v", "error", "-i", file, "-map", "0:a", "-f", "f32le", "-ac", "2", "-ar", "48000", "-"});
    ASSERT_TRUE(audio.waitForFinished(60000));
    const QByteArray bytes = audio.readAllStandardOutput();
    std::vector<float> stereo(std::size_t(bytes.size()) / sizeof(float));
    if (!stereo.empty())
        std::memcpy(stereo.data(), bytes.constData(), stereo.size() * sizeof(float));
    const std::vector<float> left = channelOf(stereo, 0);
    ASSERT_GE(left.size(), frameAt(5 * kSecond));
    // 10 ms windows from 3 s to 5 s, the window and half a second either side.
    const std::vector<double> levels = windowRms(left, frameAt(3 * kSecond), frameAt(5 * kSecond), 480);
    ASSERT_EQ(levels.size(), 200u);
    for (std::size_t i = 0; i < levels.size(); ++i)
        ASSERT_LT(std::abs(20.0 * std::log10(levels[i] / (0.25 / std::sqrt(2.0)))), 1.0) << "window " << i;
}

TEST_F(AvSyncTest, ExportedCrossfadeShowsAndSoundsTheMediaBeyondTheCut)
{
    // Two butted clips of the flash-and-click media under a one-second crossfade centred on the cut
    // at 2 s: the first from 1.2 s of the media, the second from 5.1 s. Across the crossfade each
    // side plays its media on beyond its edge, picture and sound alike: the first clip's flash and
    // click at 3.5 s of the media at 2.3 s, the second's at 5.0 s at 1.9 s, besides their own ones
    // inside them (at 1.8 s and 2.4 s). Each flash is seen with its click, within a frame.
    ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
    const QString media = flashClickVideo();
    Clip first = mediaClip("a", media, 0, 2 * kSecond, 1200000, ClipType::Video);
    Clip second = mediaClip("b", media, 2 * kSecond, 2 * kSecond, 5100000, ClipType::Video);
    Project project;
    project.width = kWidth;
    project.height = kHeight;
    project.fps = kFps;
    project.sampleRate = 48000;
    project.tracks[0].clips = {first, second};
    Transition cut;
    cut.fromClipId = QStringLiteral("a");
    cut.toClipId = QStringLiteral("b");
    cut.durationUs = kSecond;
    project.tracks[0].transitions = {cut};

    ExportSettings settings = defaultExportSettings();
    settings.videoCodecId = QStringLiteral("ffv1");
    settings.audioCodecId = QStringLiteral("flac");
    settings.videoPreset = videoCodecRow(*findVideoCodecOption(QStringLiteral("ffv1"))).value("defaultPreset").toString();
    const QString path = tempPath(QStringLiteral("beyond.mkv"));
    QString error;
    ASSERT_TRUE(exportProjectVideo(project, settings, path, &error, {})) << error.toStdString();

    QProcess video;
    video.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_TRUE(video.waitForFinished(60000));
    const QByteArray pixels = video.readAllStandardOutput();
    QProcess audio;
    audio.start(QStringLiteral("ffmpeg"),
                {"-v", "error", "-i", path, "-map", "0:a", "-f", "f32le", "-ac", "2", "-ar", "48000", "-"});
    ASSERT_TRUE(audio.waitForFinished(60000));
    const QByteArray bytes = audio.readAllStandardOutput();
    std::vector<float> stereo(std::size_t(bytes.size()) / sizeof(float));
    if (!stereo.empty())
        std::memcpy(stereo.data(), bytes.constData(), stereo.size() * sizeof(float));
    const std::vector<float> sound = channelOf(stereo, 0);

    // Frames brighter than the black around them (a flash weighed by the crossfade), and clicks
    // (their level weighed too), inside the crossfade.
    const qsizetype frameBytes = kWidth * kHeight;
    std::vector<double> seen;
    for (qsizetype n = 0; (n + 1) * frameBytes <= pixels.size(); ++n) {
        double sum = 0;
        for (qsizetype i = 0; i < frameBytes; ++i)
            sum += uchar(pixels[n * frameBytes + i]);
        const double t = double(n) * kFrameUs;
        if (sum / double(frameBytes) > 20.0 && t >= 1.5e6 && t < 2.5e6)
            seen.push_back(t);
    }
    // Clicks 0.1 s apart: each the first loud sample after 30 ms of quiet.
    std::vector<double> heard;
    std::size_t quietFrom = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (std::fabs(sound[i]) <= 0.02f)
            continue;
        const double t = double(i) * 1e6 / 48000.0;
        if ((heard.empty() || i >= quietFrom) && t >= 1.5e6 && t < 2.5e6)
            heard.push_back(t);
        quietFrom = i + 1440;
    }
    const std::vector<double> expected{1.8e6, 1.9e6, 2.3e6, 2.4e6};
    ASSERT_EQ(seen.size(), expected.size()) << "flashes seen in the crossfade";
    ASSERT_EQ(heard.size(), expected.size()) << "clicks heard in the crossfade";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_LT(std::abs(seen[i] - expected[i]), kFrameUs / 2) << "flash " << i;
        EXPECT_LT(std::abs(heard[i] - expected[i]), kFrameUs / 2) << "click " << i;
    }
}
