// The clip preview player with real decoding and a real audio output (the private sound server's
// null output, recorded through its monitor): a speed-curved clip plays picture and sound for its
// retimed length, its position keeps to the sound heard across a seek, the latest seek wins, an
// audio clip plays without a picture, and the player's threads end with it.
#include "mixtestutil.h"
#include "outputrecorder.h"

#include "model/speedcurve.h"
#include "playback/clippreviewplayer.h"
#include "support/eventwait.h"
#include "support/framecounter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>

using namespace tovel;
using namespace tovel::test;

namespace {

// The names of this process's threads that begin with the prefix (as the system shows them: at
// most 15 characters).
QStringList threadsNamed(const QString &prefix)
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + "/comm"));
        if (comm.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            if (name.startsWith(prefix))
                names << name;
        }
    }
    names.sort();
    return names;
}

SpeedCurve constantCurve(double speed)
{
    SpeedCurve curve;
    setSpeedCurvePoints(curve, {SpeedCurvePoint{0.0, speed}, SpeedCurvePoint{1.0, speed}});
    return curve;
}

QString videoWithSound(double seconds)
{
    VideoFixture fixture;
    fixture.seconds = seconds;
    fixture.withAudio = true;
    fixture.frameRate = QStringLiteral("25");
    QString error;
    const QString path = makeVideo(fixture, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

// The RMS of the recorded left channel over 50 ms windows; a window below `quiet` is silence.
int loudWindows(const std::vector<float> &recorded, double quiet)
{
    const std::vector<float> left = channelOf(recorded, 0);
    int loud = 0;
    for (const double level : windowRms(left, 0, left.size(), 2400))
        loud += level > quiet ? 1 : 0;
    return loud;
}

} // namespace

TEST(ClipPreviewPlayer, PlaysASpeedCurvedClipForItsRetimedLength)
{
    const QString video = videoWithSound(2.0);
    // One second of source at half speed: two seconds of play.
    Clip clip = mediaClip("v", video, 0, kSecond, 500000, ClipType::Video);
    clip.speedCurve = constantCurve(0.5);

    ClipPreviewPlayer player;
    QList<QImage> shown;
    player.setFrameSink([&shown](const QImage &image) { shown << image; });
    player.open(clip, 48000, 25);
    EXPECT_EQ(player.duration(), 2 * kSecond);
    ASSERT_TRUE(waitUntil([&] { return player.frameSize().isValid(); }, 10000)) << "the picture at 0";
    EXPECT_EQ(readFrameCounter(shown.last()), 12) << "0.5 s into the source at 25 fps";

    OutputRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    const int framesBefore = shown.size();
    QSignalSpy playing(&player, &ClipPreviewPlayer::playingChanged);
    std::chrono::steady_clock::time_point paused;
    QObject::connect(&player, &ClipPreviewPlayer::playingChanged, [&] {
        if (!player.isPlaying())
            paused = std::chrono::steady_clock::now();
    });
    player.play();
    // The output runs once play returns.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.isPlaying());
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }, 10000)) << "the end pauses it";
    const double seconds = std::chrono::duration<double>(paused - started).count();
    const std::vector<float> recorded = recorder.stop();

    EXPECT_EQ(playing.count(), 2);
    EXPECT_EQ(player.position(), player.duration());
    // The clip plays for its retimed length in real time: never sooner, and later only by the
    // clock's wait for the output's first report (half a second at most) and an interface tick.
    EXPECT_GT(seconds, 1.9);
    EXPECT_LT(seconds, 2.8);
    // Pictures came along (a busy machine's decoder skips requests), ending at the source's end.
    EXPECT_GT(shown.size() - framesBefore, 10);
    const int last = readFrameCounter(shown.last());
    EXPECT_GE(last, 36);
    EXPECT_LE(last, 38);
    // And sound: the video's tone (1/8 of full scale) for about two seconds, not much more.
    const int loud = loudWindows(recorded, 0.03);
    EXPECT_GE(loud, 34) << "of 40 windows of 50 ms";
    EXPECT_LE(loud, 46);

    // Play at the end starts again from 0.
    player.play();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_LT(player.position(), 100000);
    player.pause();
    EXPECT_FALSE(player.isPlaying());
}

TEST(ClipPreviewPlayer, PositionKeepsToTheHeardSoundAfterASeekWhilePlaying)
{
    // Clicks every half second; the position is taken when each click reaches the sound server's
    // monitor. Sought back to 0.2 s once at 1.6 s: every click is heard with the position at its
    // own time, within one frame at 25 fps, before the seek and after it.
    const Clip clip = mediaClip("a", clicksFixture(120.0, 3.0), 0, 3 * kSecond);
    ClipPreviewPlayer player;
    player.open(clip, 48000, 25);
    std::vector<std::pair<double, TimeUs>> positions;
    bool sought = false;
    QObject::connect(&player, &ClipPreviewPlayer::positionChanged, [&] {
        if (!player.isPlaying())
            return;
        positions.emplace_back(OutputRecorder::steadySeconds(), player.position());
        if (!sought && positions.back().second >= 1600000) {
            sought = true;
            player.seek(200000);
            positions.emplace_back(OutputRecorder::steadySeconds(), 200000);
        }
    });
    OutputRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    positions.emplace_back(OutputRecorder::steadySeconds(), 0);
    player.play();
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }, 20000)) << "the end pauses it";
    const std::vector<float> left = channelOf(recorder.stop(), 0);
    ASSERT_TRUE(sought);

    std::vector<double> heardAt;
    for (const std::size_t onset : clickOnsets(left)) {
        const double position = playheadAt(positions, recorder.secondsOfFrame(onset));
        const double click = std::round(position / 500000.0) * 0.5;
        heardAt.push_back(click);
        EXPECT_LT(std::abs(position - click * 1e6), 40000.0) << "click " << heardAt.size() << " at " << click;
    }
    const std::vector<double> expected{0.0, 0.5, 1.0, 1.5, 0.5, 1.0, 1.5, 2.0, 2.5};
    EXPECT_EQ(heardAt, expected) << "the clicks in the order heard, by the position at each";
}

TEST(ClipPreviewPlayer, LatestSeekWins)
{
    const QString video = videoWithSound(4.0);
    const Clip clip = mediaClip("v", video, 0, 4 * kSecond, 0, ClipType::Video);
    ClipPreviewPlayer player;
    QList<int> shown;
    player.setFrameSink([&shown](const QImage &image) {
        if (!image.isNull())
            shown << readFrameCounter(image);
    });
    QSignalSpy frames(&player, &ClipPreviewPlayer::frameChanged);
    // Opening asks for the picture at 0, which keeps the decoder busy opening the file; two seeks
    // follow at once. The first of them is never decoded.
    player.open(clip, 48000, 25);
    player.seek(kSecond);
    player.seek(3 * kSecond);
    ASSERT_TRUE(waitUntil([&] { return shown.contains(75); }, 10000));
    EXPECT_EQ(player.position(), 3 * kSecond);
    // One more seek, once that picture is there: the decoder takes requests in order, so when
    // its picture arrives every older request has been dealt with.
    player.seek(2 * kSecond);
    ASSERT_TRUE(waitUntil([&] { return shown.contains(50); }, 10000));
    EXPECT_FALSE(shown.contains(25)) << "the picture of the older seek";
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.mid(shown.size() - 2), (QList<int>{75, 50}));
    // Each picture is announced, and so is the empty one of the opening.
    EXPECT_EQ(frames.count(), shown.size() + 1);
    player.seek(10 * kSecond);
    EXPECT_EQ(player.position(), 4 * kSecond) << "seeks stay within the clip";
}

TEST(ClipPreviewPlayer, AudioClipPlaysWithoutAPicture)
{
    const QString sine = audioFixture("sine", 3.0, "flac");
    Clip clip = mediaClip("a", sine, 0, kSecond, 0, ClipType::Audio);
    ClipPreviewPlayer player;
    int pictures = 0;
    player.setFrameSink([&pictures](const QImage &image) { pictures += image.isNull() ? 0 : 1; });
    player.open(clip, 0, 0);
    EXPECT_EQ(player.fps(), 1);
    EXPECT_EQ(player.duration(), kSecond) << "without a curve, the clip's own length";

    OutputRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.start(&error)) << error.toStdString();
    player.play();
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }, 10000));
    const std::vector<float> recorded = recorder.stop();
    EXPECT_EQ(pictures, 0);
    EXPECT_FALSE(player.frameSize().isValid());
    const int loud = loudWindows(recorded, 0.2);
    EXPECT_GE(loud, 16) << "of 20 windows";
    EXPECT_LE(loud, 23);

    // Closed, it is empty: nothing plays.
    player.close();
    EXPECT_EQ(player.duration(), 0);
    player.play();
    EXPECT_FALSE(player.isPlaying());
}

TEST(ClipPreviewPlayer, ThreadsEndWithThePlayer)
{
    // A thread that was waited for may still be listed for a moment while the system takes it
    // down (Qt's threads are detached), so the lists are awaited rather than read once.
    const QStringList none;
    ASSERT_TRUE(waitUntil([&] { return threadsNamed("ClipPreview") == none; }, 10000))
        << "earlier players' threads: " << threadsNamed("ClipPreview").join(", ").toStdString();
    {
        const QString sine = audioFixture("sine", 3.0, "wav");
        ClipPreviewPlayer player;
        player.open(mediaClip("a", sine, 0, kSecond), 48000, 30);
        player.play();
        ASSERT_TRUE(player.isPlaying());
        const QStringList expected{"ClipPreviewAudi", "ClipPreviewDeco", "ClipPreviewMix"};
        EXPECT_TRUE(waitUntil([&] { return threadsNamed("ClipPreview") == expected; }, 10000))
            << threadsNamed("ClipPreview").join(", ").toStdString();
        // Destroyed while playing.
    }
    EXPECT_TRUE(waitUntil([&] { return threadsNamed("ClipPreview") == none; }, 10000))
        << "left running: " << threadsNamed("ClipPreview").join(", ").toStdString();
}
