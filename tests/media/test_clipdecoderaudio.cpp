#include "media/clipdecoder.h"
#include "media/mediatesthooks.h"
#include "mediatestutil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace tovel::test;
using mediatest::fitSine;

namespace {

class ClipDecoderAudioTest : public ::testing::Test {
protected:
    void SetUp() override { mediatesthooks::reset(); }

    static QString tone(int channels, double seconds, const char *format = "wav")
    {
        AudioFixture fixture;
        fixture.channels = channels;
        fixture.seconds = seconds;
        fixture.format = QString::fromLatin1(format);
        return mediatest::audio(fixture);
    }

    // Block after block from `fromUs`, as the mixer asks: each start computed from the frames so far.
    static std::vector<float> blocks(ClipDecoder &decoder, tovel::TimeUs fromUs, int blockFrames, int blockCount,
                                     int rate)
    {
        std::vector<float> all;
        std::vector<float> block(size_t(blockFrames) * 2);
        for (int k = 0; k < blockCount; ++k) {
            const tovel::TimeUs start = fromUs + qint64(k) * blockFrames * 1'000'000 / rate;
            const int got = decoder.decodeAudio(start, blockFrames, rate, block.data());
            EXPECT_EQ(got, blockFrames) << "block " << k;
            all.insert(all.end(), block.begin(), block.begin() + got * 2);
        }
        return all;
    }
};

TEST_F(ClipDecoderAudioTest, PhaseContinuousStereoFromEveryLayoutAtAnyRate)
{
    struct Source { int channels; const char *format; double worst; };
    const Source sources[] = {{1, "wav", 0.004}, {2, "wav", 0.004}, {6, "wav", 0.004}, {2, "m4a", 0.02}};
    for (const Source &source : sources) {
        const QString path = tone(source.channels, 3.0, source.format);
        for (int rate : {48000, 44100, 22050, 96000}) {
            SCOPED_TRACE(testing::Message() << source.channels << " channels " << source.format << " at " << rate);
            mediatesthooks::reset();
            ClipDecoder decoder;
            ASSERT_TRUE(decoder.open(path));
            const int blockFrames = 1000;
            const std::vector<float> all = blocks(decoder, 100'000, blockFrames, 2 * rate / blockFrames, rate);
            EXPECT_EQ(mediatesthooks::audioSeeks(), 1);
            for (int channel : {0, 1}) {
                // From the first sample: the frames before the seek's time are decoded too.
                const mediatest::SineFit fit = fitSine(all, channel, 440.0, rate);
                EXPECT_GT(fit.amplitude, 0.2);
                EXPECT_LT(fit.worstError, source.worst) << "channel " << channel;
            }
        }
    }
}

TEST_F(ClipDecoderAudioTest, WhenItContinuesAndWhenItSeeks)
{
    const QString path = tone(2, 6.0);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    std::vector<float> buffer(2048 * 2);
    ASSERT_EQ(decoder.decodeAudio(0, 1024, 48000, buffer.data()), 1024); // a first request always seeks
    EXPECT_EQ(mediatesthooks::audioSeeks(), 1);
    EXPECT_EQ(decoder.nextAudioUs, 21'333);
    ASSERT_EQ(decoder.decodeAudio(21'333, 1024, 48000, buffer.data()), 1024);
    EXPECT_EQ(mediatesthooks::audioSeeks(), 1);
    EXPECT_EQ(decoder.nextAudioUs, 42'666);

    // 30 ms behind continues from the running position; 60 ms behind seeks.
    ASSERT_EQ(decoder.decodeAudio(decoder.nextAudioUs - 30'000, 1024, 48000, buffer.data()), 1024);
    EXPECT_EQ(mediatesthooks::audioSeeks(), 1);
    EXPECT_EQ(decoder.nextAudioUs, 3 * 1024 * 1'000'000LL / 48000);
    ASSERT_EQ(decoder.decodeAudio(decoder.nextAudioUs - 60'000, 1024, 48000, buffer.data()), 1024);
    EXPECT_EQ(mediatesthooks::audioSeeks(), 2);

    // 1.5 s ahead decodes on (and lands on the time asked for); 2.5 s ahead seeks.
    const tovel::TimeUs ahead = decoder.nextAudioUs + 1'500'000;
    ASSERT_EQ(decoder.decodeAudio(ahead, 1024, 48000, buffer.data()), 1024);
    EXPECT_EQ(mediatesthooks::audioSeeks(), 2);
    EXPECT_NEAR(double(decoder.nextAudioUs), double(ahead + 21'333), 21.0);
    ASSERT_EQ(decoder.decodeAudio(decoder.nextAudioUs + 2'500'000, 1024, 48000, buffer.data()), 1024);
    EXPECT_EQ(mediatesthooks::audioSeeks(), 3);

    // Another output rate seeks and rebuilds the resampler.
    ASSERT_EQ(decoder.decodeAudio(decoder.nextAudioUs, 1024, 44100, buffer.data()), 1024);
    EXPECT_EQ(mediatesthooks::audioSeeks(), 4);
    EXPECT_EQ(decoder.resampleRate, 44100);
}

// A request ahead of the running position gives the sound of the time asked for, as a fresh reader
// seeking there does, and not the sound that followed the previous request. Clicks twice a second
// make every offset visible.
TEST_F(ClipDecoderAudioTest, RequestAheadSkipsToTheRequestedTime)
{
    AudioFixture clicks;
    clicks.signal = QStringLiteral("clicks");
    clicks.seconds = 5.0;
    const QString path = mediatest::audio(clicks);
    for (int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        const int frames = rate * 6 / 10; // 0.6 s: always holds a click
        for (tovel::TimeUs gap : {1'200'000LL, 7'000LL, 1'999'000LL, 130LL}) {
            SCOPED_TRACE(gap);
            mediatesthooks::reset();
            ClipDecoder running;
            ASSERT_TRUE(running.open(path));
            std::vector<float> first(4800 * 2);
            ASSERT_EQ(running.decodeAudio(300'000, 4800, rate, first.data()), 4800);
            const tovel::TimeUs target = running.nextAudioUs + gap;
            std::vector<float> continued(size_t(frames) * 2);
            ASSERT_EQ(running.decodeAudio(target, frames, rate, continued.data()), frames);
            EXPECT_EQ(mediatesthooks::audioSeeks(), 1);

            ClipDecoder fresh;
            ASSERT_TRUE(fresh.open(path));
            std::vector<float> sought(size_t(frames) * 2);
            ASSERT_EQ(fresh.decodeAudio(target, frames, rate, sought.data()), frames);
            EXPECT_NEAR(double(running.nextAudioUs), double(fresh.nextAudioUs), 1e6 / rate + 1);
            if (rate == 48000) {
                float worst = 0;
                for (size_t i = 0; i < continued.size(); ++i)
                    worst = std::max(worst, std::abs(continued[i] - sought[i]));
                EXPECT_LT(worst, 1e-4f);
            }
            // Both readers' output grids start at their own seek, so at another rate the clicks may
            // sit a sample apart; their edges ring differently, so compare where clicks begin.
            const auto onset = [](const std::vector<float> &stereo) {
                for (size_t i = 0; i < stereo.size() / 2; ++i) {
                    if (std::abs(stereo[i * 2]) > 0.05f)
                        return qint64(i);
                }
                return qint64(-1);
            };
            ASSERT_GE(onset(sought), 0);
            EXPECT_LE(std::abs(onset(continued) - onset(sought)), 1);
        }
    }
}

// The resampler holds the last milliseconds of the sound until it is flushed: the decoded length is
// the file's at every output rate.
TEST_F(ClipDecoderAudioTest, ResampledSoundKeepsTheFilesLength)
{
    const std::pair<int, int> rates[] = {{44100, 48000}, {48000, 44100}, {48000, 22050}, {22050, 96000},
                                         {48000, 48000}};
    for (const auto &[fileRate, rate] : rates) {
        SCOPED_TRACE(testing::Message() << fileRate << " Hz at " << rate << " Hz");
        AudioFixture fixture;
        fixture.sampleRate = fileRate;
        fixture.seconds = 2.0;
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(mediatest::audio(fixture)));
        std::vector<float> block(1000 * 2);
        qint64 frames = 0;
        for (int got = 1; got > 0; frames += got)
            got = decoder.decodeAudio(frames * 1'000'000 / rate, 1000, rate, block.data());
        EXPECT_NEAR(double(frames), 2.0 * rate, 1.0);
        EXPECT_EQ(mediatesthooks::audioSeeks(), 1);
        mediatesthooks::reset();
    }
}

// After a seek, codecs whose frames overlap their predecessors (AAC, AC-3, MP3, which also borrows
// bits from earlier frames) need those predecessors: the sound from any time, also from the very
// start with its encoder delay, is the sound of the ffmpeg command's decode of the whole file.
TEST_F(ClipDecoderAudioTest, SoundAfterASeekIsTheWholeFilesSound)
{
    for (const char *format : {"m4a", "mp3", "ac3", "wav"}) {
        SCOPED_TRACE(format);
        AudioFixture fixture;
        fixture.seconds = 2.0;
        fixture.format = QString::fromLatin1(format);
        const QString path = mediatest::audio(fixture);
        QTemporaryDir folder;
        const QString raw = folder.filePath(QStringLiteral("whole.f32"));
        ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("f32le"),
                               QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("48000"),
                               raw}));
        QFile file(raw);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::vector<float> whole(size_t(bytes.size()) / sizeof(float));
        memcpy(whole.data(), bytes.constData(), whole.size() * sizeof(float));

        ClipDecoder running; // one reader asked for every span in turn, seeking back and forth
        ASSERT_TRUE(running.open(path));
        for (const tovel::TimeUs start : {1'234'500LL, 0LL, 10'000LL, 500'000LL, 21'000LL}) {
            SCOPED_TRACE(start);
            const qint64 first = start * 48000 / 1'000'000;
            const int frames = 4800;
            ASSERT_LE(size_t(first + frames) * 2, whole.size());
            ClipDecoder fresh;
            ASSERT_TRUE(fresh.open(path));
            for (ClipDecoder *decoder : {&fresh, &running}) {
                std::vector<float> sound(size_t(frames) * 2);
                ASSERT_EQ(decoder->decodeAudio(start, frames, 48000, sound.data()), frames);
                float worst = 0;
                qsizetype worstAt = 0;
                for (size_t i = 0; i < sound.size(); ++i) {
                    const float difference = std::abs(sound[i] - whole[size_t(first) * 2 + i]);
                    if (difference > worst) {
                        worst = difference;
                        worstAt = qsizetype(i / 2);
                    }
                }
                EXPECT_LT(worst, 1e-4f) << (decoder == &fresh ? "fresh" : "running") << ", at frame " << worstAt;
            }
        }
    }
}

// Over many blocks whose length is no whole number of microseconds the position stays exact.
TEST_F(ClipDecoderAudioTest, RunningPositionIsAnExactSampleCount)
{
    const QString path = tone(2, 30.0);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    const int rate = 44100;
    const int blockFrames = 1023;
    std::vector<float> block(blockFrames * 2);
    std::vector<float> all;
    qint64 frames = 0;
    while (frames + blockFrames < 29 * rate) {
        const tovel::TimeUs start = frames * 1'000'000 / rate;
        ASSERT_EQ(decoder.decodeAudio(start, blockFrames, rate, block.data()), blockFrames);
        frames += blockFrames;
        ASSERT_EQ(decoder.nextAudioUs, frames * 1'000'000 / rate) << "after " << frames << " frames";
        if (frames > 27 * rate)
            all.insert(all.end(), block.begin(), block.end());
    }
    EXPECT_EQ(mediatesthooks::audioSeeks(), 1);
    EXPECT_LT(fitSine(all, 0, 440.0, rate).worstError, 0.004);
}

TEST_F(ClipDecoderAudioTest, EndOfStreamAndInvalidRequests)
{
    const QString path = tone(2, 1.0);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    std::vector<float> buffer(48000 * 2, 7.0f);
    const int got = decoder.decodeAudio(500'000, 48000, 48000, buffer.data());
    EXPECT_GT(got, 23000);
    EXPECT_LE(got, 24000);
    for (size_t i = size_t(got) * 2; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 7.0f) << i;
    EXPECT_EQ(decoder.decodeAudio(decoder.nextAudioUs, 1024, 48000, buffer.data()), 0);

    EXPECT_EQ(decoder.decodeAudio(0, 1024, 48000, nullptr), 0);
    EXPECT_EQ(decoder.decodeAudio(0, 0, 48000, buffer.data()), 0);
    EXPECT_EQ(decoder.decodeAudio(0, 1024, 0, buffer.data()), 0);

    VideoFixture silentVideo;
    silentVideo.seconds = 0.5;
    ClipDecoder video;
    ASSERT_TRUE(video.open(mediatest::video(silentVideo)));
    EXPECT_EQ(video.decodeAudio(0, 1024, 48000, buffer.data()), 0);
}

// Streams whose first timestamp is not zero: source time 0 is the file's time origin, the sound runs
// on without seeking again and reaches the end.
TEST_F(ClipDecoderAudioTest, StreamsStartingLateAreReadFromTheirStart)
{
    VideoFixture fixture;
    fixture.container = QStringLiteral("ts");
    fixture.startSeconds = 10.0;
    fixture.seconds = 3.0;
    fixture.withAudio = true;
    const QString path = mediatest::video(fixture);
    ClipDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    EXPECT_GT(decoder.startUs, 10'000'000);
    const std::vector<float> all = blocks(decoder, 0, 1024, 2 * 48000 / 1024, 48000);
    EXPECT_EQ(mediatesthooks::audioSeeks(), 1);
    const mediatest::SineFit fit = fitSine(all, 0, 440.0, 48000, 2048);
    EXPECT_GT(fit.amplitude, 0.08); // the fixture's tone: 1/8 full scale, spread over two channels
    EXPECT_LT(fit.worstError, 0.01);

    std::vector<float> tail(48000 * 2);
    const int got = decoder.decodeAudio(2'500'000, 48000, 48000, tail.data());
    EXPECT_GT(got, 20000);
    EXPECT_LT(got, 30000);
}

// A stream may change its channel count (AAC in MPEG-TS) or also its rate (MP3 files joined into
// one) at any frame: the sound goes on in the new format, at the right pitch, with the running
// position an exact sample count across the change.
TEST_F(ClipDecoderAudioTest, FormatChangeMidStreamIsFollowed)
{
    for (const char *format : {"ts", "mp3"}) {
        SCOPED_TRACE(format);
        mediatesthooks::reset();
        const QString path = mediatest::stereoThenMono(format);
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        const int rate = 48000;
        std::vector<float> all;
        std::vector<float> block(2 * 1024);
        qint64 frames = 0;
        for (int k = 0; k < 200; ++k) {
            const int got = decoder.decodeAudio(frames * 1'000'000 / rate, 1024, rate, block.data());
            all.insert(all.end(), block.begin(), block.begin() + got * 2);
            frames += got;
            ASSERT_EQ(decoder.nextAudioUs, frames * 1'000'000 / rate);
            if (got < 1024)
                break;
        }
        EXPECT_EQ(mediatesthooks::audioSeeks(), 1);
        EXPECT_NEAR(double(frames), 2.0 * rate, 0.1 * rate); // with each part's encoder delay and padding
        const auto window = [&](double from, double to) {
            return std::vector<float>(all.begin() + qsizetype(from * rate) * 2, all.begin() + qsizetype(to * rate) * 2);
        };
        for (const auto &[from, to] : {std::pair{0.1, 0.9}, std::pair{1.2, 1.8}}) {
            SCOPED_TRACE(from);
            const std::vector<float> part = window(from, to);
            for (int channel : {0, 1}) {
                const mediatest::SineFit fit = fitSine(part, channel, 440.0, rate);
                EXPECT_GT(fit.amplitude, 0.3) << "channel " << channel;
                EXPECT_LT(fit.worstError, 0.05) << "channel " << channel;
            }
        }

        // Straight into the second part.
        mediatesthooks::reset();
        ClipDecoder late;
        ASSERT_TRUE(late.open(path));
        std::vector<float> second(2 * 9600);
        ASSERT_EQ(late.decodeAudio(1'500'000, 9600, rate, second.data()), 9600);
        EXPECT_GT(fitSine(second, 1, 440.0, rate, 2048).amplitude, 0.3);
    }
}

// Sound that starts after the picture (here 50 ms, by its timestamps) keeps its place: silence up to
// its start, the first click at 50 ms, and reading in blocks gives the same samples as one read.
TEST_F(ClipDecoderAudioTest, SoundStartingAfterThePictureKeepsItsPlace)
{
    for (const char *container : {"mp4", "mkv", "ts"}) {
        SCOPED_TRACE(container);
        VideoFixture fixture;
        fixture.seconds = 2.0;
        fixture.container = QString::fromLatin1(container);
        fixture.withAudio = true;
        fixture.audioSignal = QStringLiteral("clicks");
        fixture.audioDelaySeconds = 0.05;
        const QString path = mediatest::video(fixture);
        const int blockFrames = 1024;
        const int blockCount = 40; // 0.85 s: two clicks
        ClipDecoder blocked;
        ASSERT_TRUE(blocked.open(path));
        const std::vector<float> inBlocks = blocks(blocked, 0, blockFrames, blockCount, 48000);
        ClipDecoder once;
        ASSERT_TRUE(once.open(path));
        std::vector<float> inOne(size_t(blockFrames) * blockCount * 2);
        ASSERT_EQ(once.decodeAudio(0, blockFrames * blockCount, 48000, inOne.data()), blockFrames * blockCount);
        ASSERT_EQ(inBlocks.size(), inOne.size());
        size_t differing = 0;
        for (size_t i = 0; i < inOne.size(); ++i)
            differing += inBlocks[i] != inOne[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);

        for (const std::vector<float> *sound : {&inBlocks, static_cast<const std::vector<float> *>(&inOne)}) {
            const qint64 onset = mediatest::onsetOf(*sound, 0.1f);
            ASSERT_GE(onset, 0);
            EXPECT_NEAR(onset * 1e6 / 48000, 50'000.0, 1'000.0);
            const std::vector<float> second(sound->begin() + 48000 * 2 * 4 / 10, sound->end());
            EXPECT_NEAR((mediatest::onsetOf(second, 0.1f) + 48000 * 4 / 10) * 1e6 / 48000, 550'000.0, 1'000.0);
            float before = 0;
            for (qint64 i = 0; i < 2 * 2000; ++i)
                before = std::max(before, std::abs((*sound)[size_t(i)]));
            EXPECT_LT(before, 0.01f); // silence before the sound's start
        }
    }
}

// Opus needs its pre-skip and pre-roll after a seek as at the start: in Matroska and WebM as in Ogg,
// the sound read after a seek is the sound read on from the start, sample for sample in place.
TEST_F(ClipDecoderAudioTest, OpusAfterASeekIsTheSoundReadFromTheStart)
{
    for (const char *format : {"webm", "opus"}) {
        SCOPED_TRACE(format);
        AudioFixture fixture;
        fixture.seconds = 3.0;
        fixture.format = QString::fromLatin1(format);
        const QString path = mediatest::audio(fixture);
        ClipDecoder running;
        ASSERT_TRUE(running.open(path));
        const std::vector<float> whole = blocks(running, 0, 1000, 120, 48000); // 2.5 s
        for (const tovel::TimeUs start : {1'234'500LL, 500'000LL, 60'000LL}) {
            SCOPED_TRACE(start);
            ClipDecoder fresh;
            ASSERT_TRUE(fresh.open(path));
            const int frames = 4800;
            std::vector<float> sound(size_t(frames) * 2);
            ASSERT_EQ(fresh.decodeAudio(start, frames, 48000, sound.data()), frames);
            const size_t first = size_t(start * 48000 / 1'000'000) * 2;
            // The decoder's state after its pre-roll differs a little from the running one's; a sound
            // one sample off already differs by 0.018 on average.
            float worst = 0;
            double sum = 0;
            for (size_t i = 0; i < sound.size(); ++i) {
                const float difference = std::abs(sound[i] - whole[first + i]);
                worst = std::max(worst, difference);
                sum += difference;
            }
            EXPECT_LT(sum / double(sound.size()), 0.008);
            EXPECT_LT(worst, 0.05f);
        }
    }
}

// Sound and picture count from one time origin, whatever first timestamps the container gives each
// stream (in MPEG-TS and Matroska the sound's is 21 ms earlier, by the AAC encoder's priming): the
// click of second 1 sounds with frame 25.
TEST_F(ClipDecoderAudioTest, SoundAndPictureShareOneTimeOrigin)
{
    for (const char *container : {"ts", "mkv", "mp4"}) {
        SCOPED_TRACE(container);
        VideoFixture fixture;
        fixture.seconds = 3.0;
        fixture.container = QString::fromLatin1(container);
        fixture.withAudio = true;
        fixture.audioSignal = QStringLiteral("clicks");
        const QString path = mediatest::video(fixture);
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        QImage picture;
        ASSERT_TRUE(decoder.decodeVideoWithFallback(1'000'000, picture, 0, 0));
        EXPECT_EQ(readFrameCounter(picture), 25);
        std::vector<float> sound(2 * 9600);
        ASSERT_EQ(decoder.decodeAudio(900'000, 9600, 48000, sound.data()), 9600);
        const qint64 onset = mediatest::onsetOf(sound, 0.1f);
        ASSERT_GE(onset, 0);
        EXPECT_NEAR(900'000.0 + onset * 1e6 / 48000, 1'000'000.0, 2'000.0);
    }
}

} // namespace

namespace {

// Sound whose timestamps jump ahead by `hole` seconds at 1 s (the frames after it stamped that much
// later than the samples before them reach): a quiet 440 Hz tone, and a click right after the hole,
// at 1 s + hole, then another second of the tone. Lossless, in Matroska, which keeps each block's
// time (an encoder that frames anew, as AAC's, would close the hole).
QString soundWithAHole(double hole)
{
    const QString path =
        QDir(fixtureDirectory()).filePath(QStringLiteral("hole-%1ms.mkv").arg(qRound(hole * 1000)));
    QString error;
    const QString made = makeWithFfmpeg(
        path,
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=exprs='if(between(t,1,1.01),0.5*sin(2*PI*1000*t),0.05*sin(2*PI*440*t))':"
                        "s=48000:c=stereo:n=480:d=2"),
         QStringLiteral("-af"), QStringLiteral("asetpts='PTS+if(gte(T,1),%1/TB,0)'").arg(hole),
         QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")},
        &error);
    EXPECT_FALSE(made.isEmpty()) << error.toStdString();
    return made;
}

float loudestIn(const std::vector<float> &stereo, double fromSeconds, double toSeconds)
{
    float loudest = 0;
    for (qint64 i = qint64(fromSeconds * 48000); i < qint64(toSeconds * 48000) && size_t(i) * 2 < stereo.size(); ++i)
        loudest = std::max(loudest, std::abs(stereo[size_t(i) * 2]));
    return loudest;
}

} // namespace

// Read on from the start, the sound after a hole in the file's timestamps lies at its timestamp, with
// silence in the hole, as it does when read after a seek into the hole or into the sound after it:
// the reads are equal, for a hole shorter and longer than the distance that decodes on instead of
// seeking.
TEST_F(ClipDecoderAudioTest, SoundAfterATimestampHoleIsInPlaceReadOnAsAfterASeek)
{
    for (const double hole : {0.1, 1.5, 3.0, 10.0}) {
        SCOPED_TRACE(testing::Message() << hole << " s hole");
        const QString path = soundWithAHole(hole);
        ASSERT_FALSE(path.isEmpty());
        const double end = 1.0 + hole; // where the sound after the hole begins
        ClipDecoder onward;
        ASSERT_TRUE(onward.open(path));
        const int blockCount = int(std::ceil((end + 0.3) * 48000 / 1024));
        const std::vector<float> read = blocks(onward, 0, 1024, blockCount, 48000);
        const qint64 click = mediatest::onsetOf(read, 0.2f);
        ASSERT_GE(click, 0);
        EXPECT_NEAR(double(click), end * 48000, 6.0) << "read on"; // the click reaches the threshold in 4 samples
        EXPECT_GT(loudestIn(read, 0.5, 0.99), 0.04f) << "the tone before the hole";
        EXPECT_LT(loudestIn(read, 1.003, end - 0.003), 1e-6f) << "silence in the hole";
        EXPECT_GT(loudestIn(read, end + 0.1, end + 0.3), 0.04f) << "the tone after the hole";

        for (const double from : {end - 0.05, end + 0.1}) {
            SCOPED_TRACE(testing::Message() << "after a seek to " << from << " s");
            ClipDecoder sought;
            ASSERT_TRUE(sought.open(path));
            const tovel::TimeUs fromUs = tovel::TimeUs(std::llround(from * 1e6));
            const std::vector<float> after = blocks(sought, fromUs, 1024, 4, 48000);
            const qint64 offset = fromUs * 48000 / 1'000'000;
            ASSERT_LE(size_t(offset) * 2 + after.size(), read.size());
            double largest = 0;
            for (size_t i = 0; i < after.size(); ++i)
                largest = std::max(largest, double(std::abs(after[i] - read[size_t(offset) * 2 + i])));
            EXPECT_LT(largest, 1e-6);
            if (from < end) {
                EXPECT_EQ(mediatest::onsetOf(after, 0.2f) + offset, click);
            }
        }
    }
}
