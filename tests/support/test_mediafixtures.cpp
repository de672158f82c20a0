/*
 * Tests the makers of video, audio and picture fixtures by reading their files back. Frames and
 * large pictures go through the ffmpeg command into a PNG in the test's temporary folder, which is
 * then examined as a QImage; the start time is read with ffprobe. Both commands must therefore be
 * installed where these tests run.
 */
#include "support/framecounter.h"
#include "support/mediafixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>

using namespace tovel::test;

namespace {

// Decodes one frame with the ffmpeg command, independently of the editor's own decoders.
QImage frameAt(const QString &path, int index, const QString &outDir)
{
    const QString png = outDir + QStringLiteral("/frame-%1.png").arg(index);
    QString error;
    // The backslash keeps the comma inside the select expression, where ffmpeg would otherwise
    // take it as the start of the next filter. Passthrough stops ffmpeg from repeating or dropping
    // frames to hold a steady rate, so the one frame written is the one selected, counted from 0.
    const bool ok = runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-vf"),
                               QStringLiteral("select=eq(n\\,%1)").arg(index), QStringLiteral("-frames:v"),
                               QStringLiteral("1"), QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), png},
                              &error);
    EXPECT_TRUE(ok) << error.toStdString();
    // A failed run does not stop the test here; without a readable file the image is null, which
    // the caller checks.
    return QImage(png);
}

class MediaFixturesTest : public TempDirTest {};

} // namespace

TEST_F(MediaFixturesTest, VideoCounterNamesEachFrame)
{
    struct Case { const char *codec; const char *container; int width; int height; };
    const Case cases[] = {{"h264", "mp4", 320, 180}, {"mpeg4", "mkv", 256, 144}, {"vp9", "webm", 320, 180},
                          {"h264", "ts", 320, 180}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.codec) + "/" + c.container);
        VideoFixture fixture;
        fixture.codec = QString::fromLatin1(c.codec);
        fixture.container = QString::fromLatin1(c.container);
        fixture.width = c.width;
        fixture.height = c.height;
        fixture.seconds = 1.0;
        QString error;
        const QString path = makeVideo(fixture, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        // The first two frames would show a count that is off by one, the later ones a drift.
        // Index 24 needs at least 25 frames in the fixture's one second.
        for (int index : {0, 1, 7, 24}) {
            const QImage frame = frameAt(path, index, tempPath());
            // Size and counter mean nothing on a null image, so the test ends here.
            ASSERT_FALSE(frame.isNull());
            EXPECT_EQ(frame.size(), QSize(c.width, c.height));
            EXPECT_EQ(readFrameCounter(frame), index);
            // Still readable after scaling down, as decoders return requested sizes.
            EXPECT_EQ(readFrameCounter(frame.scaled(c.width / 2, c.height / 2)), index);
        }
    }
}

TEST_F(MediaFixturesTest, FixturesAreCachedAndKeyedBySpec)
{
    AudioFixture tone;
    tone.seconds = 0.5;
    QString error;
    const QString first = makeAudio(tone, &error);
    ASSERT_FALSE(first.isEmpty()) << error.toStdString();
    const QDateTime made = QFileInfo(first).lastModified();
    EXPECT_EQ(makeAudio(tone), first);
    // The same path alone could also come from making the file again; the unchanged time shows
    // that it was reused.
    EXPECT_EQ(QFileInfo(first).lastModified(), made);

    AudioFixture mono = tone;
    mono.channels = 1;
    // One differing field must lead to another file, or a test would be handed stereo sound for
    // mono.
    EXPECT_NE(makeAudio(mono), first);
}

TEST_F(MediaFixturesTest, AudioAndImagesInEveryFormat)
{
    for (const char *format : {"wav", "wavf32", "m4a", "flac", "mp3"}) {
        for (int channels : {1, 2, 6}) {
            if (QString::fromLatin1(format) == QLatin1String("mp3") && channels == 6)
                continue; // MP3 carries at most two channels
            AudioFixture fixture;
            fixture.format = QString::fromLatin1(format);
            fixture.channels = channels;
            fixture.seconds = 0.25;
            QString error;
            EXPECT_FALSE(makeAudio(fixture, &error).isEmpty()) << format << " " << channels << ": " << error.toStdString();
        }
    }
    for (const char *format : {"png", "jpg"}) {
        QString error;
        const QString path = makeImage(64, 48, QString::fromLatin1(format), &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        EXPECT_EQ(QImage(path).size(), QSize(64, 48));
    }
}

// Large pictures are stored at their full size (past Qt's image allocation limit, as camera photos
// are), with the red square where the makers' note says, as the ffmpeg command decodes them.
TEST_F(MediaFixturesTest, LargePicturesHoldTheirSizeAndSquare)
{
    const std::pair<QSize, const char *> cases[] = {{QSize(8000, 6000), "jpg"}, {QSize(12000, 12000), "png"}};
    for (const auto &[size, format] : cases) {
        SCOPED_TRACE(format);
        QString error;
        const QString path = makeLargePicture(size.width(), size.height(), QString::fromLatin1(format), &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        // The reader takes the size from the file's header without decoding the picture, so Qt's
        // allocation limit does not come into play. 12000 x 12000 at 4 bytes a pixel would be
        // 576,000,000 bytes.
        EXPECT_EQ(QImageReader(path).size(), size);
        EXPECT_LT(QFileInfo(path).size(), 4 * 1024 * 1024);
        const QString png = tempPath(QStringLiteral("small-%1.png").arg(QLatin1String(format)));
        // Scaled to 80 x 80 whatever the shape, so that the same two points serve both sizes.
        // Point (30, 30) stands for about (3000, 2250) in the 8000 x 6000 picture and (4500, 4500)
        // in the 12000 x 12000 one.
        ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-vf"), QStringLiteral("scale=80:80"), png},
                              &error))
            << error.toStdString();
        const QImage small(png);
        ASSERT_EQ(small.size(), QSize(80, 80));
        const QColor square = small.pixelColor(30, 30), field = small.pixelColor(60, 60);
        // Wide bounds rather than exact colours, as JPEG compression and scaling shift the values
        // a little.
        EXPECT_GT(square.red(), 200);
        EXPECT_LT(square.blue(), 60);
        EXPECT_LT(field.red(), 80);
        EXPECT_GT(field.blue(), 160);
    }
}

TEST_F(MediaFixturesTest, StartOffsetReachesTheFile)
{
    VideoFixture fixture;
    fixture.container = QStringLiteral("ts");
    fixture.startSeconds = 10.0;
    fixture.seconds = 0.5;
    QString error;
    const QString path = makeVideo(fixture, &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();

    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=start_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    ASSERT_TRUE(probe.waitForFinished(30000));
    // A lower bound, since the container may start somewhat later than asked. If ffprobe prints
    // nothing, the text converts to 0 and the check fails.
    EXPECT_GE(probe.readAllStandardOutput().trimmed().toDouble(), 10.0);
}
