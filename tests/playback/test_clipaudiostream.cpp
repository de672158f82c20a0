// One clip's sound read block after block from generated WAV and FLAC files: retimed at fixed
// speeds and under speed curves, reversed, continued across blocks of every common length without
// gaps, silences or clicks, sounding for exactly the clip's length and heard at the source moment
// the picture shows (a chirp's frequency, and clicks within one frame).
#include "mixtestutil.h"

#include "compositor/clipsourcetime.h"
#include "model/speedcurve.h"
#include "playback/clipaudiostream.h"
#include "playback/timelineaudiomixer.h"

#include <gtest/gtest.h>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr double kAmplitude = 0.5;
constexpr double kChirpFrom = 200.0;
constexpr double kChirpTo = 2000.0;
constexpr double kChirpSeconds = 8.0;

BlockSource streamSource(ClipAudioStream &stream, const Clip &clip)
{
    return [&stream, clip](TimeUs startUs, int frames, int sampleRate, float *out) {
        stream.read(clip, startUs, frames, sampleRate, out);
    };
}

// The chirp's frequency at a source time.
double chirpFrequencyAt(TimeUs sourceUs)
{
    return kChirpFrom + (kChirpTo - kChirpFrom) * double(sourceUs) / double(kChirpSeconds * kSecond);
}

SpeedCurve curveOf(QList<QPair<double, double>> points)
{
    QList<SpeedCurvePoint> list;
    for (const auto &[pos, speed] : points) {
        SpeedCurvePoint point;
        point.pos = pos;
        point.speed = speed;
        list << point;
    }
    SpeedCurve curve;
    setSpeedCurvePoints(curve, list);
    return curve;
}

// Asserts that a mono signal sounds exactly over [startUs, endUs) (within 1 ms, or the frames given),
// at a steady level, without a click.
void expectSteadySound(const std::vector<float> &mono, TimeUs startUs, TimeUs endUs, double maxFrequency,
                       double edgeFrames = 48.0)
{
    const auto [first, last] = soundingRange(mono);
    EXPECT_NEAR(double(first), double(frameAt(startUs)), edgeFrames) << "sound starts with the clip";
    EXPECT_NEAR(double(last), double(frameAt(endUs)), edgeFrames) << "and ends with it";
    const std::size_t from = frameAt(startUs) + 48;
    const std::size_t to = frameAt(endUs) - 48;
    // 5 ms windows: a gap or a dip of a few milliseconds shows.
    const std::vector<double> levels = windowRms(mono, from, to, 240);
    ASSERT_FALSE(levels.empty());
    const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_GT(*quietest, 0.8 * kAmplitude / std::sqrt(2.0)) << "a gap at window " << quietest - levels.begin();
    EXPECT_LT(*loudest, 1.2 * kAmplitude / std::sqrt(2.0));
    const double smooth = kAmplitude * std::pow(2.0 * M_PI * maxFrequency / kMixRate, 2.0);
    EXPECT_LT(maxSecondDifference(mono, from, to), 3.0 * smooth) << "a click";
}

} // namespace

TEST(ClipAudioStream, RetimedSoundIsContinuousAtEveryBlockLength)
{
    const QString wav = audioFixture("sine", 12.0, "wav");
    const QString flac = audioFixture("sine", 12.0, "flac");
    int index = 0;
    for (const double speed : {0.5, 0.75, 1.0, 1.5, 2.0}) {
        for (const int block : {441, 960, 1024, 1600}) {
            SCOPED_TRACE(QStringLiteral("speed %1, blocks of %2").arg(speed).arg(block).toStdString());
            const TimeUs span = 4 * kSecond;
            Clip clip = mediaClip("a", (index++ % 2) ? flac : wav, kSecond / 2, TimeUs(std::llround(span / speed)),
                                  kSecond);
            clip.srcOutUs = clip.srcInUs + span;
            clip.speed = speed;
            // Through the whole mixdown, as playback and export hear it.
            TimelineAudioMixer mixer;
            mixer.setProject(snapshotOf({trackOf(TrackType::Audio, {clip})}));
            const TimeUs endUs = clip.timelineStartUs + clip.timelineDurationUs;
            const std::vector<float> out = pullBlocks(
                [&mixer](TimeUs s, int n, int rate, float *o) { mixer.mixTimeline(s, n, rate, o); }, 0,
                qint64(frameAt(endUs + kSecond / 4)), block);
            const std::vector<float> left = channelOf(out, 0);
            expectSteadySound(left, clip.timelineStartUs, endUs, 440.0);
            EXPECT_EQ(left, channelOf(out, 1));
            EXPECT_NEAR(frequencyOf(left, frameAt(kSecond), frameAt(endUs - kSecond / 10)), 440.0, 1.0)
                << "the pitch stays";
        }
    }
}

TEST(ClipAudioStream, SpeedCurveSoundsAtTheSourceMomentOfThePicture)
{
    const QString chirp = chirpFixture(kChirpSeconds, "flac", kChirpFrom, kChirpTo, kAmplitude);
    struct Case {
        const char *name;
        QList<QPair<double, double>> points;
        bool reverse;
        int block;
    };
    const Case cases[] = {
        {"slow to fast", {{0.0, 0.5}, {1.0, 2.0}}, false, 1024},
        {"level at half speed", {{0.0, 0.5}, {1.0, 0.5}}, false, 1024},
        {"ramp up and down", {{0.0, 0.75}, {0.5, 3.0}, {1.0, 0.6}}, false, 441},
        {"reversed ramp", {{0.0, 1.5}, {1.0, 0.5}}, true, 1600},
        {"through every stage", {{0.0, 0.2}, {0.5, 6.0}, {1.0, 1.0}}, false, 960},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TimeUs span = 6 * kSecond;
        Clip clip = mediaClip("c", chirp, kSecond / 5, 0, kSecond);
        clip.srcOutUs = clip.srcInUs + span;
        clip.speedCurve = curveOf(c.points);
        clip.reverse = c.reverse;
        clip.timelineDurationUs = speedCurveTimelineDuration(clip.speedCurve, span);
        const TimeUs endUs = clip.timelineStartUs + clip.timelineDurationUs;

        ClipAudioStream stream;
        const std::vector<float> left =
            channelOf(pullBlocks(streamSource(stream, clip), 0, qint64(frameAt(endUs + kSecond / 5)), c.block), 0);
        expectSteadySound(left, clip.timelineStartUs, endUs, kChirpTo);
        // The frequency heard over 40 ms tells the source moment heard: the one the picture shows
        // there, within what time stretching blurs (its segments are some tens of milliseconds long:
        // of source time at low speeds, of timeline time at high ones).
        for (TimeUs t = clip.timelineStartUs + kSecond / 10; t < endUs - kSecond / 10; t += kSecond / 4) {
            const double heard = frequencyOf(left, frameAt(t - 20000), frameAt(t + 20000));
            const double heardSourceUs = (heard - kChirpFrom) / (kChirpTo - kChirpFrom) * kChirpSeconds * kSecond;
            const double errorUs = std::abs(heardSourceUs - double(clipSourceUsAt(clip, t)));
            const double speed = speedCurveSpeedAtTime(clip.speedCurve, t - clip.timelineStartUs, span);
            ASSERT_LT(std::min(errorUs, errorUs / speed), 60000.0) << "at " << t;
        }
    }
}

TEST(ClipAudioStream, RetimedClicksAreHeardWithTheirPictures)
{
    // 10 ms clicks every 0.65 s of source, mixed at constant speeds and under speed curves: each
    // click is heard where the picture shows its source moment, within one frame at 30 fps. (Time
    // stretching leaves out some short clicks above speed 1, and plays a moment twice below it: the
    // first hearing counts.)
    const double period = 0.65;
    const QString clicks = clicksFixture(60.0 / period, 16.0);
    struct Case {
        const char *name;
        double speed;
        QList<QPair<double, double>> curve;
        int block;
    };
    const Case cases[] = {
        {"half speed", 0.5, {}, 1024},
        {"speed 1", 1.0, {}, 441},
        {"double speed", 2.0, {}, 1024},
        {"three times", 3.0, {}, 960},
        {"curve from 1 to 2", 1.0, {{0.0, 1.0}, {1.0, 2.0}}, 1024},
        {"curve from 0.5 to 2 and back", 1.0, {{0.0, 0.5}, {0.5, 2.0}, {1.0, 0.5}}, 441},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TimeUs span = 12 * kSecond;
        Clip clip = mediaClip("c", clicks, kSecond / 3, 0, 2 * kSecond);
        clip.srcOutUs = clip.srcInUs + span;
        clip.speed = c.speed;
        if (!c.curve.isEmpty())
            clip.speedCurve = curveOf(c.curve);
        clip.timelineDurationUs = c.curve.isEmpty() ? TimeUs(std::llround(double(span) / c.speed))
                                                    : speedCurveTimelineDuration(clip.speedCurve, span);
        const TimeUs endUs = clip.timelineStartUs + clip.timelineDurationUs;
        TimelineAudioMixer mixer;
        mixer.setProject(snapshotOf({trackOf(TrackType::Audio, {clip})}));
        const std::vector<float> left = channelOf(
            pullBlocks([&mixer](TimeUs s, int n, int rate, float *o) { mixer.mixTimeline(s, n, rate, o); }, 0,
                       qint64(frameAt(endUs)), c.block),
            0);

        int expected = 0;
        int heard = 0;
        double worstUs = 0.0;
        for (int k = 0;; ++k) {
            const TimeUs sourceUs = TimeUs(std::llround(k * period * kSecond));
            if (sourceUs < clip.srcInUs + kSecond / 5)
                continue;
            if (sourceUs > clip.srcOutUs - kSecond / 5)
                break;
            // Where the picture shows the click's moment.
            TimeUs lo = clip.timelineStartUs;
            TimeUs hi = endUs;
            while (hi - lo > 1) {
                const TimeUs mid = (lo + hi) / 2;
                (clipSourceUsAt(clip, mid) < sourceUs ? lo : hi) = mid;
            }
            ++expected;
            for (std::size_t i = frameAt(hi - 150000); i < std::min(left.size(), frameAt(hi + 150000)); ++i) {
                if (std::fabs(left[i]) > 0.1f) {
                    ++heard;
                    const double offsetUs = double(i) * 1e6 / kMixRate - double(hi);
                    worstUs = std::max(worstUs, std::abs(offsetUs));
                    EXPECT_LT(std::abs(offsetUs), 1e6 / 30) << "the click of " << sourceUs << " heard at " << i;
                    break;
                }
            }
        }
        EXPECT_GE(expected, 15);
        // Above speed 1 the stretcher plays only 1 / speed of its input.
        EXPECT_GE(heard, expected / int(std::ceil(std::max(1.0, c.speed) + 0.5)));
        RecordProperty(c.name, QString::number(worstUs / 1000.0, 'f', 1).toStdString() + " ms");
    }
}

TEST(ClipAudioStream, ReversedClipPlaysBackwardsFromItsOutPoint)
{
    const QString chirp = chirpFixture(kChirpSeconds, "wav", kChirpFrom, kChirpTo, kAmplitude);
    for (const double speed : {1.0, 2.0}) {
        SCOPED_TRACE(speed);
        // srcIn 0, srcOut 6 s: the clip starts at the source's 6 s and runs back to 0.
        Clip clip = mediaClip("r", chirp, 0, TimeUs(6 * kSecond / speed), 0);
        clip.srcOutUs = 6 * kSecond;
        clip.speed = speed;
        clip.reverse = true;
        ClipAudioStream stream;
        const std::vector<float> left =
            channelOf(pullBlocks(streamSource(stream, clip), 0, qint64(frameAt(clip.timelineDurationUs)), 1024), 0);
        // Retimed sound is heard at its moments on average, each stretch of the stretcher reaching
        // a few milliseconds either side: the last one may reach the silence before the file's start.
        expectSteadySound(left, 0, clip.timelineDurationUs, kChirpTo, speed == 1.0 ? 48.0 : 240.0);
        for (TimeUs t = kSecond / 10; t < clip.timelineDurationUs - kSecond / 10; t += kSecond / 3) {
            const double expected = chirpFrequencyAt(6 * kSecond - TimeUs(double(t) * speed));
            ASSERT_NEAR(frequencyOf(left, frameAt(t - 20000), frameAt(t + 20000)), expected, 0.03 * expected) << t;
        }
    }
}

TEST(ClipAudioStream, JumpStartsAfreshAtTheRightMoment)
{
    const QString chirp = chirpFixture(kChirpSeconds, "wav", kChirpFrom, kChirpTo, kAmplitude);
    Clip clip = mediaClip("j", chirp, 0, 4 * kSecond, 0);
    clip.srcOutUs = 6 * kSecond;
    clip.speed = 1.5;
    ClipAudioStream stream;
    std::vector<float> block(2 * 2048);
    stream.read(clip, 0, 2048, kMixRate, block.data());
    EXPECT_EQ(stream.nextUs(), TimeUs(2048) * 1000000 / kMixRate);

    // Forwards past the end of the last read, then back: both start there at once, at full level and
    // at the right source moment.
    for (const TimeUs jump : {3 * kSecond, kSecond / 2}) {
        SCOPED_TRACE(jump);
        const std::vector<float> left = channelOf(
            pullBlocks(streamSource(stream, clip), jump, qint64(frameAt(kSecond / 5)), 1024), 0);
        const std::vector<double> levels = windowRms(left, 0, left.size(), 240);
        EXPECT_GT(*std::min_element(levels.begin(), levels.end()), 0.8 * kAmplitude / std::sqrt(2.0));
        const double expected = chirpFrequencyAt(clipSourceUsAt(clip, jump + 20000));
        EXPECT_NEAR(frequencyOf(left, 0, frameAt(40000)), expected, 0.03 * expected);
    }
}

TEST(ClipAudioStream, StartsWithinTwoMillisecondsContinue)
{
    const QString sine = audioFixture("sine", 12.0, "wav");
    Clip clip = mediaClip("s", sine, 0, 6 * kSecond, kSecond);
    clip.speed = 1.5;
    clip.srcOutUs = clip.srcInUs + 9 * kSecond;
    // One stream is asked at exact block starts, the other at starts up to 1.9 ms off, as a caller
    // adding truncated block lengths drifts: the sound is the same.
    ClipAudioStream exact;
    ClipAudioStream jittered;
    std::vector<float> a(2 * 960);
    std::vector<float> b(2 * 960);
    for (int i = 0; i < 200; ++i) {
        const TimeUs startUs = TimeUs(i) * 20000;
        const TimeUs offsetUs = (i % 2) * 1900;
        exact.read(clip, startUs, 960, kMixRate, a.data());
        jittered.read(clip, startUs + offsetUs, 960, kMixRate, b.data());
        ASSERT_EQ(a, b) << "block " << i;
    }
    // 3 ms off is a jump.
    const TimeUs expected = exact.nextUs();
    exact.read(clip, expected + 3000, 960, kMixRate, a.data());
    EXPECT_EQ(exact.nextUs(), expected + 3000 + 20000);
}

TEST(ClipAudioStream, SilentWhereTheClipDoesNotSound)
{
    const QString sine = audioFixture("sine", 4.0, "wav");
    const Clip clip = mediaClip("q", sine, kSecond, kSecond, 0);
    ClipAudioStream stream;
    // A block that starts 10 ms before the clip: 480 silent frames, then the clip.
    std::vector<float> out(2 * 2048, 1.0f);
    stream.read(clip, kSecond - 10000, 2048, kMixRate, out.data());
    const std::vector<float> left = channelOf(out, 0);
    EXPECT_EQ(peakOf(left, 0, 480), 0.0);
    EXPECT_GT(rmsOf(left, 480, 2048), 0.3);

    struct Case {
        const char *name;
        Clip clip;
        TimeUs startUs;
        int rate;
    };
    Clip noPath = clip;
    noPath.path.clear();
    Clip missing = clip;
    missing.path = "/nonexistent/file.wav";
    const Case cases[] = {
        {"before the clip", clip, 0, kMixRate},
        {"after the clip", clip, 2 * kSecond, kMixRate},
        {"no media", noPath, kSecond, kMixRate},
        {"a file that cannot be read", missing, kSecond, kMixRate},
        {"no rate", clip, kSecond, 0},
    };
    for (const Case &c : cases) {
        std::vector<float> block(2 * 1024, 1.0f);
        ClipAudioStream fresh;
        fresh.read(c.clip, c.startUs, 1024, c.rate, block.data());
        EXPECT_EQ(peakOf(block, 0, block.size()), 0.0) << c.name;
    }
}

TEST(ClipAudioStream, FollowsAClipEditedWhilePlaying)
{
    const QString chirp = chirpFixture(kChirpSeconds, "wav", kChirpFrom, kChirpTo, kAmplitude);
    Clip clip = mediaClip("e", chirp, 0, 3 * kSecond, kSecond);
    ClipAudioStream stream;
    std::vector<float> out(2 * 4800);
    stream.read(clip, 0, 4800, kMixRate, out.data());
    // The in point moves: the next block plays the new source moment.
    clip.srcInUs = 5 * kSecond;
    clip.srcOutUs = 8 * kSecond;
    stream.read(clip, 100000, 4800, kMixRate, out.data());
    const double expected = chirpFrequencyAt(5 * kSecond + 100000 + 50000);
    EXPECT_NEAR(frequencyOf(channelOf(out, 0), 0, 4800), expected, 0.03 * expected);
    // The end moves earlier: the sound stops there.
    clip.timelineDurationUs = 250000;
    stream.read(clip, 200000, 4800, kMixRate, out.data());
    const std::vector<float> left = channelOf(out, 0);
    EXPECT_GT(rmsOf(left, 0, 2400 - 48), 0.3);
    EXPECT_EQ(peakOf(left, 2400, 4800), 0.0);
}

