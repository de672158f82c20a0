/*
 * Drives MatteWriter through open, writeFrame, finish and abort in a temporary folder, and decodes
 * the finished files with mattereader::read to compare them with the masks that went in. Frames
 * collect in a file with the final name plus ".part"; finish moves it into place, while abort, or
 * destroying an unfinished writer, removes it. Before a successful open a frame is refused with
 * "Matte writer is not open", and so it is after finish.
 */
#include "ai/mattewriter.h"
#include "mattereader.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

using MatteWriterTest = tovel::test::TempDirTest;

// A mask using every grey level, different in each frame.
QImage levels(QSize size, int frame)
{
    // The value wraps at 256: pixel (10, 3) of frame 1 gets 40 + 15 + 17 = 72. Frames differ by a
    // step of 17 at the same pixel, so masks that were swapped or repeated would not compare
    // equal.
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x)
            line[x] = uchar((x * 4 + y * 5 + frame * 17) % 256);
    }
    return image;
}

QByteArray lumaOf(const QImage &grey)
{
    // Copied row by row because QImage pads scan lines to a multiple of four bytes. The result is
    // packed, width times height bytes, which is the layout the decoded luma is compared in.
    QByteArray bytes;
    for (int y = 0; y < grey.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
    return bytes;
}

TEST_F(MatteWriterTest, MasksDecodeBackToTheirExactGreyLevelsAsKeyFrames)
{
    struct Case {
        QSize size;
        int numerator;
        int denominator;
    };
    // The numerator names the file, so it has to differ between the cases. 30000/1001 covers a
    // rate that is not a whole number of frames per second.
    for (const Case &c : {Case{{64, 48}, 30, 1}, Case{{320, 180}, 25, 1}, Case{{96, 64}, 30000, 1001}}) {
        SCOPED_TRACE(c.numerator);
        const QString path = tempPath(QStringLiteral("m%1.mp4").arg(c.numerator));
        QList<QImage> masks;
        {
            // The inner scope destroys the writer before the file is read, so this also shows that
            // destruction after finish leaves the matte in place.
            MatteWriter writer;
            QString error;
            ASSERT_TRUE(writer.open(path, c.size, c.numerator, c.denominator, &error)) << error.toStdString();
            EXPECT_TRUE(QFile::exists(path + QStringLiteral(".part")));
            for (int i = 0; i < 3; ++i) {
                masks.append(levels(c.size, i));
                ASSERT_TRUE(writer.writeFrame(masks.last(), &error)) << error.toStdString();
            }
            ASSERT_TRUE(writer.finish(&error)) << error.toStdString();
        }
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
        const mattereader::Matte matte = mattereader::read(path);
        ASSERT_TRUE(matte.error.isEmpty()) << matte.error.toStdString();
        EXPECT_EQ(matte.codec, QStringLiteral("h264"));
        EXPECT_EQ(QSize(matte.width, matte.height), c.size);
        EXPECT_EQ(matte.pixelFormat, AV_PIX_FMT_YUV420P);
        // The fractions are compared by cross-multiplying, so a container that stores the same
        // rate in other terms still passes, for example 60/2 for 30/1: 60 * 1 equals 2 * 30.
        EXPECT_EQ(matte.frameRate.num * c.denominator, matte.frameRate.den * c.numerator);
        ASSERT_EQ(matte.packets.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Timestamps count frames: mask i starts at i and lasts 1. With a key frame for each
            // mask, a reader can decode one without the masks before it.
            EXPECT_EQ(matte.packets[i].pts, i);
            EXPECT_EQ(matte.packets[i].duration, 1);
            EXPECT_TRUE(matte.packets[i].key) << i;
        }
        ASSERT_EQ(matte.pictures.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(matte.pictures[i].luma, lumaOf(masks[i])) << "frame " << i;
            // 128 is neutral chroma, so the picture is pure grey and the mask lives in the luma
            // plane alone. The size is taken from the decoded plane; only the values are checked.
            EXPECT_EQ(matte.pictures[i].chroma, QByteArray(matte.pictures[i].chroma.size(), char(128)));
        }
    }
}

TEST_F(MatteWriterTest, MasksOfOtherFormatsAndSizesAreConvertedAndScaled)
{
    const QString path = tempPath(QStringLiteral("scaled.mp4"));
    const QSize size(64, 32);
    MatteWriter writer;
    QString error;
    ASSERT_TRUE(writer.open(path, size, 30, 1, &error)) << error.toStdString();
    // A 32-bit grey mask twice the size: left half 200, right half 40.
    QImage rgb(128, 64, QImage::Format_RGB32);
    rgb.fill(QColor(200, 200, 200));
    for (int y = 0; y < 64; ++y) {
        for (int x = 64; x < 128; ++x)
            rgb.setPixel(x, y, qRgb(40, 40, 40));
    }
    ASSERT_TRUE(writer.writeFrame(rgb, &error)) << error.toStdString();
    ASSERT_TRUE(writer.finish(&error)) << error.toStdString();

    const mattereader::Matte matte = mattereader::read(path);
    ASSERT_EQ(matte.pictures.size(), 1);
    const QByteArray &luma = matte.pictures[0].luma;
    ASSERT_EQ(luma.size(), 64 * 32);
    // Away from the edge between the halves, the levels are the mask's.
    for (int y = 0; y < 32; ++y) {
        // In the 64 pixel wide result the halves meet at column 32. Columns 5 and 58 are more than
        // 25 pixels away from there, out of reach of the smoothing that scaling may cause at the
        // edge.
        EXPECT_EQ(uchar(luma[y * 64 + 5]), 200);
        EXPECT_EQ(uchar(luma[y * 64 + 58]), 40);
    }
}

TEST_F(MatteWriterTest, OpeningRefusesBadSizesAndRatesAndWhatTheEncoderRefuses)
{
    struct Case {
        QSize size;
        int numerator;
        int denominator;
        const char *message;
    };
    // The first six cases fail the writer's own check of size and rate. 853 x 481 is positive and
    // passes it, so the refusal comes from the encoder and carries a different message.
    const Case cases[] = {
        {{0, 10}, 30, 1, "Invalid matte dimensions or frame rate"},
        {{10, 0}, 30, 1, "Invalid matte dimensions or frame rate"},
        {{-4, 10}, 30, 1, "Invalid matte dimensions or frame rate"},
        {{64, 48}, 0, 1, "Invalid matte dimensions or frame rate"},
        {{64, 48}, 30, 0, "Invalid matte dimensions or frame rate"},
        {{64, 48}, 30, -1, "Invalid matte dimensions or frame rate"},
        // 4:2:0 needs even sides in this encoder.
        {{853, 481}, 30, 1, "Could not open the matte encoder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const QString path = tempPath(QStringLiteral("refused.mp4"));
        {
            MatteWriter writer;
            QString error;
            EXPECT_FALSE(writer.open(path, c.size, c.numerator, c.denominator, &error));
            EXPECT_EQ(error, QLatin1String(c.message));
            // The writer stays empty.
            EXPECT_FALSE(writer.writeFrame(levels({64, 48}, 0), &error));
            EXPECT_EQ(error, QStringLiteral("Matte writer is not open"));
        }
        // A refused open must leave neither name behind. The cases share one path, so a leftover
        // from one of them would also show up in the next.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    }
}

TEST_F(MatteWriterTest, AWriterThatIsNotOpenWritesNothing)
{
    MatteWriter writer;
    QString error;
    EXPECT_FALSE(writer.writeFrame(levels({64, 48}, 0), &error));
    EXPECT_EQ(error, QStringLiteral("Matte writer is not open"));
    // Cleared so that the next check cannot pass on the text left by writeFrame.
    error.clear();
    EXPECT_FALSE(writer.finish(&error));
    EXPECT_EQ(error, QStringLiteral("Matte writer is not open"));
    // Without an error output, and giving up, are both harmless.
    EXPECT_FALSE(writer.writeFrame(levels({64, 48}, 0), nullptr));
    writer.abort();
    // None of the refused calls, nor abort, may have created a file in the folder.
    EXPECT_TRUE(QDir(tempPath()).isEmpty());
}

TEST_F(MatteWriterTest, FinishingTwiceAndGivingUpAfterwardsKeepTheFile)
{
    const QString path = tempPath(QStringLiteral("done.mp4"));
    // An older file at the final name is replaced.
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older matte");
    }
    {
        MatteWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, {64, 48}, 30, 1, &error));
        ASSERT_TRUE(writer.writeFrame(levels({64, 48}, 0), &error));
        ASSERT_TRUE(writer.finish(&error));
        const qint64 size = QFileInfo(path).size();
        // Finishing again reports success without touching the file, with or without an error
        // output. The size taken before is compared below to show that nothing was appended.
        EXPECT_TRUE(writer.finish(&error));
        EXPECT_TRUE(writer.finish(nullptr));
        EXPECT_EQ(QFileInfo(path).size(), size);
        // The encoder is gone once finished.
        EXPECT_FALSE(writer.writeFrame(levels({64, 48}, 1), &error));
        EXPECT_EQ(error, QStringLiteral("Matte writer is not open"));
        writer.abort();
    }
    // One picture proves two things: the old text file was replaced by a real matte, and the frame
    // offered after finish was not added.
    EXPECT_EQ(mattereader::read(path).pictures.size(), 1);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

TEST_F(MatteWriterTest, ThePartFileIsWrittenReplacedAndRemoved)
{
    const QString path = tempPath(QStringLiteral("cut.mp4"));
    const QString part = path + QStringLiteral(".part");

    // A stale ".part" file is replaced by the new header.
    {
        QFile stale(part);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(100000, 'x'));
    }
    {
        MatteWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, {64, 48}, 30, 1, &error));
        // Read while the writer is still open and before the first frame, so the header must
        // already have reached the disk when open returns.
        QFile written(part);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // An MP4 file starts with a four byte box size followed by the box type, hence eight bytes
        // read and the first four dropped.
        EXPECT_EQ(written.read(8).mid(4), QByteArray("ftyp"));
        // The stale file had 100000 bytes. A smaller size shows that it was truncated and not just
        // overwritten at its start.
        EXPECT_LT(written.size(), 100000);
        ASSERT_TRUE(writer.writeFrame(levels({64, 48}, 0), &error));
        writer.abort();
        EXPECT_FALSE(QFile::exists(part));
        EXPECT_FALSE(QFile::exists(path));
        // Given up for good.
        EXPECT_FALSE(writer.finish(&error));
        EXPECT_EQ(error, QStringLiteral("Matte writer is not open"));
    }

    // Destroyed unfinished: the partial file goes.
    {
        MatteWriter writer;
        ASSERT_TRUE(writer.open(path, {64, 48}, 30, 1, nullptr));
        ASSERT_TRUE(writer.writeFrame(levels({64, 48}, 0), nullptr));
        EXPECT_TRUE(QFile::exists(part));
    }
    EXPECT_FALSE(QFile::exists(part));

    // A final name that cannot be replaced (a folder with something in it): finish fails, the ".part"
    // file stays until the writer gives up, and the folder is left alone.
    ASSERT_TRUE(QDir().mkpath(QDir(path).filePath(QStringLiteral("inside"))));
    {
        MatteWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, {64, 48}, 30, 1, &error));
        ASSERT_TRUE(writer.writeFrame(levels({64, 48}, 0), &error));
        // The final name is now a folder that is not empty, which a rename cannot replace. The
        // frames are encoded by then, so the failure comes from the last step, the move.
        EXPECT_FALSE(writer.finish(&error));
        EXPECT_EQ(error, QStringLiteral("Could not move the matte into place"));
        EXPECT_TRUE(QFile::exists(part));
        writer.abort();
        EXPECT_FALSE(QFile::exists(part));
    }
    EXPECT_TRUE(QFileInfo(QDir(path).filePath(QStringLiteral("inside"))).isDir());
}

TEST_F(MatteWriterTest, NewPathsAreUuidsInTheMatteFolder)
{
    const QString first = MatteWriter::newMattePath();
    const QString second = MatteWriter::newMattePath();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    const QFileInfo info(first);
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                               .filePath(QStringLiteral("mattes"));
    // The folder is compared with the application data location directly, and must exist once a
    // path has been handed out, so that a writer can open its file there without further
    // preparation.
    EXPECT_EQ(info.absolutePath(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The name is a UUID in lower-case hexadecimal without braces.
    const QRegularExpression name(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.mp4$"));
    EXPECT_TRUE(name.match(info.fileName()).hasMatch()) << info.fileName().toStdString();
}

} // namespace
