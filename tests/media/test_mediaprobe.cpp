/*
 * Feeds generated media files to probeMedia() and compares the container fields and stream list it
 * returns with the settings the files were made from. Inputs are made on the spot by the media
 * test helpers or written as a few bytes into temporary files. Streams are looked up by kind, not
 * by position: the tests use 0 for pictures, 1 for sound and 2 for subtitles. Times are in
 * microseconds. A failed probe is reported inside the result, as ok being false together with an
 * error text.
 */
#include "media/mediaprobe.h"
#include "mediatestutil.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTransform>

using namespace tovel::test;

namespace {

class MediaProbeTest : public TempDirTest {};

const MediaStreamInfo *firstOfKind(const MediaProbeResult &result, int kind)
{
    for (const MediaStreamInfo &stream : result.streams) {
        if (stream.kind == kind)
            return &stream;
    }
    return nullptr;
}

// Fields that do not apply to a kind must read zero, such as the sample rate of the picture or the
// width of the sound.
TEST_F(MediaProbeTest, VideoWithSoundAndSubtitles)
{
    VideoFixture fixture;
    fixture.seconds = 2.0;
    fixture.frameRate = QStringLiteral("30000/1001");
    fixture.withAudio = true;
    fixture.subtitles = true;
    for (const char *container : {"mp4", "mkv"}) {
        SCOPED_TRACE(container);
        fixture.container = QString::fromLatin1(container);
        const QString path = mediatest::video(fixture);
        const MediaProbeResult result = probeMedia(path);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(result.path, path);
        // The length need not be exactly 2 s: a frame lasts 1001/30000 s, or 33.4 ms, so 60 frames
        // make 2.002 s. The tolerance of 60 ms is a little under two frames.
        EXPECT_NEAR(double(result.durationUs), 2'000'000.0, 60'000.0);
        ASSERT_EQ(result.streams.size(), 3);

        const MediaStreamInfo *video = firstOfKind(result, 0);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(video->codecName, QStringLiteral("h264"));
        EXPECT_EQ(video->width, 320);
        EXPECT_EQ(video->height, 180);
        EXPECT_NEAR(video->fps, 29.97, 0.01);
        EXPECT_EQ(video->rotationDegrees, 0);
        EXPECT_FALSE(video->attachedPicture);
        EXPECT_EQ(video->sampleRate, 0);
        EXPECT_NEAR(double(video->durationUs), 2'000'000.0, 60'000.0);

        const MediaStreamInfo *sound = firstOfKind(result, 1);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->codecName, QStringLiteral("aac"));
        EXPECT_EQ(sound->sampleRate, 48000);
        EXPECT_EQ(sound->channels, 2);
        EXPECT_EQ(sound->width, 0);

        const MediaStreamInfo *cues = firstOfKind(result, 2);
        ASSERT_NE(cues, nullptr);
        // MP4 stores text subtitles as mov_text, while Matroska can hold SubRip as it is. The
        // std::string makes this a comparison of text; == on two char pointers would compare
        // addresses.
        EXPECT_EQ(cues->codecName, QString::fromLatin1(std::string(container) == "mkv" ? "subrip" : "mov_text"));
        EXPECT_GT(cues->durationUs, 0);
        EXPECT_EQ(cues->width, 0);
        EXPECT_EQ(cues->sampleRate, 0);
        EXPECT_EQ(cues->channels, 0);
        EXPECT_EQ(cues->fps, 0.0);
    }
}

TEST_F(MediaProbeTest, StreamWithoutItsOwnDurationTakesTheContainers)
{
    VideoFixture fixture;
    fixture.container = QStringLiteral("mkv"); // Matroska stores no per-stream duration
    fixture.seconds = 1.0;
    const MediaProbeResult result = probeMedia(mediatest::video(fixture));
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.streams.size(), 1);
    // Without this check the next one would also pass with both durations at 0.
    EXPECT_GT(result.durationUs, 0);
    EXPECT_EQ(result.streams[0].durationUs, result.durationUs);
}

// The rotation is the clockwise turn that shows the picture upright, as FFmpeg's own player applies
// it: our decoded frame turned by it must match the frame the ffmpeg command rotates by itself.
TEST_F(MediaProbeTest, DisplayRotationIsTheClockwiseTurnToShowIt)
{
    // FFmpeg 5.1 writes the "rotate" tag as a counter-clockwise matrix (see VideoFixture).
    const std::pair<int, int> cases[] = {{90, 270}, {180, 180}, {270, 90}};
    for (const auto &[tag, clockwise] : cases) {
        SCOPED_TRACE(tag);
        VideoFixture fixture;
        fixture.seconds = 0.5;
        fixture.rotation = tag;
        const QString path = mediatest::video(fixture);
        const MediaProbeResult result = probeMedia(path);
        ASSERT_TRUE(result.ok);
        ASSERT_FALSE(result.streams.isEmpty());
        EXPECT_EQ(result.streams[0].rotationDegrees, clockwise);
        EXPECT_EQ(result.streams[0].width, 320); // the coded size, not the displayed one

        const QString shown = tempPath(QStringLiteral("shown-%1.png").arg(tag));
        const QString coded = tempPath(QStringLiteral("coded-%1.png").arg(tag));
        // ffmpeg applies the rotation by itself for the first picture. For the second,
        // -noautorotate keeps the frame as coded; it is an input option and has to stand before
        // the -i it applies to.
        ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"), shown}));
        ASSERT_TRUE(runFfmpeg({QStringLiteral("-noautorotate"), QStringLiteral("-i"), path, QStringLiteral("-frames:v"),
                               QStringLiteral("1"), coded}));
        // Image coordinates have y pointing down, so a positive QTransform angle turns clockwise,
        // the same sense as rotationDegrees.
        const QImage upright = QImage(coded).transformed(QTransform().rotate(result.streams[0].rotationDegrees));
        const QImage expected = QImage(shown).convertToFormat(QImage::Format_RGB32);
        // The loop reads both pictures at the same coordinates, so their sizes must agree first:
        // 320 x 180 turned by 90 or 270 degrees becomes 180 x 320. Size cannot tell 90 from 270,
        // nor 180 from no turn at all; the pixels decide that.
        ASSERT_EQ(upright.size(), expected.size());
        const QImage got = upright.convertToFormat(QImage::Format_RGB32);
        qint64 difference = 0;
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x)
                difference += std::abs(qGray(got.pixel(x, y)) - qGray(expected.pixel(x, y)));
        }
        // This is the mean difference per pixel on a gray scale of 0 to 255, so the limit does not
        // depend on the picture's size.
        EXPECT_LT(double(difference) / (got.width() * got.height()), 2.0);
    }
}

TEST_F(MediaProbeTest, AudioOnlyAndCoverArt)
{
    struct Case { const char *format; bool cover; const char *codec; int channels; };
    const Case cases[] = {{"wav", false, "pcm_s16le", 1}, {"flac", false, "flac", 6}, {"mp3", true, "mp3", 2},
                          {"m4a", true, "aac", 2}, {"flac", true, "flac", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.cover ? " with cover" : ""));
        AudioFixture fixture;
        fixture.format = QString::fromLatin1(c.format);
        fixture.channels = c.channels;
        fixture.coverArt = c.cover;
        fixture.sampleRate = 44100;
        fixture.seconds = 1.0;
        const MediaProbeResult result = probeMedia(mediatest::audio(fixture));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        const MediaStreamInfo *sound = firstOfKind(result, 1);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->codecName, QString::fromLatin1(c.codec));
        EXPECT_EQ(sound->sampleRate, 44100);
        EXPECT_EQ(sound->channels, c.channels);
        // Compressed sound comes in whole frames, 1152 samples or 26 ms for MP3 at 44,100 Hz, so
        // the length can differ from 1 s by some of them.
        EXPECT_NEAR(double(sound->durationUs), 1'000'000.0, 80'000.0);
        const MediaStreamInfo *picture = firstOfKind(result, 0);
        // Cover art shows up as a stream of the picture kind, told from a real video only by
        // attachedPicture. This fails both when a cover is missed and when one is reported for a
        // file without it.
        EXPECT_EQ(picture != nullptr, c.cover);
        if (picture) {
            EXPECT_TRUE(picture->attachedPicture);
            EXPECT_EQ(picture->codecName, QStringLiteral("png"));
            EXPECT_EQ(picture->width, 64);
            EXPECT_EQ(picture->height, 64);
        }
        EXPECT_EQ(result.streams.size(), c.cover ? 2 : 1);
    }
}

// A still image is probed like a video with one stream. JPEG goes by FFmpeg's decoder name, mjpeg,
// and attachedPicture stays false because the picture is the content itself, not a cover.
TEST_F(MediaProbeTest, StillImage)
{
    for (const char *format : {"png", "jpg"}) {
        SCOPED_TRACE(format);
        QString error;
        const QString path = makeImage(200, 100, QString::fromLatin1(format), &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        const MediaProbeResult result = probeMedia(path);
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(result.streams.size(), 1);
        const MediaStreamInfo &still = result.streams[0];
        EXPECT_EQ(still.kind, 0);
        EXPECT_EQ(still.codecName, QString::fromLatin1(std::string(format) == "png" ? "png" : "mjpeg"));
        EXPECT_EQ(still.width, 200);
        EXPECT_EQ(still.height, 100);
        EXPECT_FALSE(still.attachedPicture);
        EXPECT_EQ(still.rotationDegrees, 0);
    }
}

TEST_F(MediaProbeTest, FailuresCarryFfmpegsText)
{
    const MediaProbeResult missing = probeMedia(tempPath(QStringLiteral("nothing-here.mp4")));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, QStringLiteral("No such file or directory"));
    EXPECT_TRUE(missing.streams.isEmpty());
    EXPECT_EQ(missing.durationUs, 0);

    // The name promises a video but the content is text, so the error has to come from looking at
    // the bytes.
    const QString text = tempPath(QStringLiteral("readme.mp4"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Just a few words of plain text, not a film.\n");
    // QFile buffers what is written; closing it puts the text on disk before the probe opens the
    // same path.
    file.close();
    const MediaProbeResult notMedia = probeMedia(text);
    EXPECT_FALSE(notMedia.ok);
    EXPECT_EQ(notMedia.error, QStringLiteral("Invalid data found when processing input"));
    EXPECT_EQ(notMedia.path, text);
    EXPECT_TRUE(notMedia.streams.isEmpty());

    const QString empty = tempPath(QStringLiteral("empty.mkv"));
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.close();
    const MediaProbeResult nothing = probeMedia(empty);
    EXPECT_FALSE(nothing.ok);
    // For an empty file only the presence of a text is required, not its wording.
    EXPECT_FALSE(nothing.error.isEmpty());
}

} // namespace
