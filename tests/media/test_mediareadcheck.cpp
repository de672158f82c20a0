// Whether media files can be read the way they will be, with the reader's reason when not, and the
// answer remembered per version of the file.
#include "media/mediareadcheck.h"
#include "mediatestutil.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tovel::test;

namespace {

class MediaReadCheckTest : public TempDirTest {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(tempPath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    }

    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// Files that are there but cannot be read are told apart from those that can, with what the reader
// says: FFmpeg's words for a container it cannot open (a video cut to 30 % has no index), the
// image reader's for a picture no reader takes, and "too large to read" for a picture whose header
// claims 65000 x 65000 (no reader can allocate it, even reduced). A large picture that its reader
// reads reduced can be read; a missing file is not this check's to name.
TEST_F(MediaReadCheckTest, UnreadableFilesAreNamedWithTheReadersReason)
{
    QString error;
    const QString video = mediatest::video(VideoFixture());
    const QString picture = makeImage(64, 36, QStringLiteral("jpg"), &error);
    const QString oversized = makeOversizedJpeg(65000, 65000, &error);
    ASSERT_FALSE(oversized.isEmpty()) << error.toStdString();
    const QString large = makeLargePicture(12000, 12000, QStringLiteral("png"), &error);
    ASSERT_FALSE(large.isEmpty()) << error.toStdString();
    const QByteArray whole = bytesOf(video);
    const QString cut = write(QStringLiteral("cut.mp4"), whole.left(whole.size() * 3 / 10));
    const QString words = write(QStringLiteral("words.mp4"), "not a video, only words\n");
    const QString brokenPng = write(QStringLiteral("broken.png"), "\x89PNG\r\n\x1a\n and then nothing");

    struct Case {
        QString path;
        MediaReading reading;
        const char *problem; // empty: readable
    };
    const Case cases[] = {
        {video, MediaReading::Stream, ""},
        {cut, MediaReading::Stream, "Invalid data found when processing input"},
        {words, MediaReading::Stream, "Invalid data found when processing input"},
        {picture, MediaReading::Picture, ""},
        {large, MediaReading::Picture, ""},
        {oversized, MediaReading::Picture, "too large to read, at 65000\u00d765000 pixels"},
        {brokenPng, MediaReading::Picture, "Unable to read image data"},
        {tempPath(QStringLiteral("gone.mp4")), MediaReading::Stream, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mediaReadProblem(c.path, c.reading).toStdString(), c.problem) << c.path.toStdString();
}

// The answer holds for as long as the file is unchanged, and is found again once it changes: cut
// short, the same name cannot be read; whole again, it can.
TEST_F(MediaReadCheckTest, TheAnswerFollowsTheFile)
{
    const QByteArray whole = bytesOf(mediatest::video(VideoFixture()));
    const QString path = write(QStringLiteral("shot.mp4"), whole);
    EXPECT_EQ(mediaReadProblem(path, MediaReading::Stream), QString());
    ASSERT_TRUE(QFile::remove(path));
    write(QStringLiteral("shot.mp4"), whole.left(whole.size() / 3));
    EXPECT_EQ(mediaReadProblem(path, MediaReading::Stream), QStringLiteral("Invalid data found when processing input"));
    EXPECT_EQ(mediaReadProblem(path, MediaReading::Stream), QStringLiteral("Invalid data found when processing input"));
    ASSERT_TRUE(QFile::remove(path));
    write(QStringLiteral("shot.mp4"), whole);
    EXPECT_EQ(mediaReadProblem(path, MediaReading::Stream), QString());
}

} // namespace
