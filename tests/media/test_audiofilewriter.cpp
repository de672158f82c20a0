/*
 * Writes FLAC files through the open, write, finish calls of the writer, then reads them back with
 * the editor's decoder to compare lengths and sample values. Encoded data goes to a ".part" file
 * beside the target, and a successful finish moves it to the final name. The tests therefore check
 * both names at each stage, including after a writer is dropped, aborted or fails its move. The
 * last test covers the denoise cache folder: how its file names are formed and which of them a
 * purge deletes.
 */
#include "media/audiofilewriter.h"
#include "media/clipdecoder.h"
#include "media/denoisecache.h"
#include "media/mediaprobe.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>
#include <random>
#include <vector>

using tovel::test::TempDirTest;

namespace {

// Each test works in a temporary folder from the base class, so fixed names such as "result.flac"
// don't collide with real files.
class AudioFileWriterTest : public TempDirTest {
protected:
    // The whole file as interleaved stereo float, through the editor's own decoder at the file's rate.
    static std::vector<float> decodeAll(const QString &path, int rate)
    {
        ClipDecoder decoder;
        EXPECT_TRUE(decoder.open(path));
        std::vector<float> all;
        std::vector<float> block(2 * 4096);
        qint64 frames = 0;
        for (;;) {
            // The position is recomputed from the total frame count, so rounding to microseconds
            // doesn't add up over blocks. At 44100 Hz the second block is asked for at 4096 *
            // 1000000 / 44100 = 92879 us, a fraction below the exact time, and the decoder has to
            // take that as frame 4096 for the comparisons to hold.
            const int got = decoder.decodeAudio(frames * 1'000'000 / rate, 4096, rate, block.data());
            // A decoding error ends the loop just as the end of the file does, so callers compare
            // the length of the result before its samples.
            if (got < 1)
                break;
            // The decoder counts frames while the block holds two floats per frame. Only the part
            // just filled is copied, because the last block is usually shorter than 4096 frames.
            all.insert(all.end(), block.begin(), block.begin() + got * 2);
            frames += got;
        }
        return all;
    }
};

TEST_F(AudioFileWriterTest, FileHoldsExactlyTheSamplesWritten)
{
    const int rate = 44100;
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // 10,000 frames is deliberately no multiple of the encoder's frame size: 2 * 4608 = 9216
    // leaves 784 for a short last frame.
    std::vector<float> samples(10'000 * 2);
    for (float &s : samples)
        s = value(random);
    const QString path = tempPath(QStringLiteral("clean.flac"));

    FlacWriterPtr writer = makeFlacWriter();
    QString error;
    ASSERT_TRUE(openFlacWriter(writer.get(), path, rate, 2, &error)) << error.toStdString();
    // The counts checked after the write rest on this frame size.
    EXPECT_EQ(writer->frameSize, 4608);
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".part")));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(writeFlacSamples(writer.get(), samples.data(), 10'000, &error)) << error.toStdString();
    // Timestamps count frames, not floats, so two encoded blocks put the next one at 9216.
    EXPECT_EQ(writer->nextPts, 2 * 4608);       // two whole frames encoded at once
    EXPECT_EQ(writer->pending.size(), 784u * 2); // the rest waits
    // Writing no frames succeeds and leaves the waiting samples for the finish.
    ASSERT_TRUE(writeFlacSamples(writer.get(), samples.data(), 0, &error));
    ASSERT_TRUE(finishFlacWriter(writer.get(), &error)) << error.toStdString();
    ASSERT_TRUE(finishFlacWriter(writer.get(), &error)); // a second finish does nothing
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));

    const MediaProbeResult probe = probeMedia(path);
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), 1);
    EXPECT_EQ(probe.streams[0].codecName, QStringLiteral("flac"));
    EXPECT_EQ(probe.streams[0].sampleRate, rate);
    EXPECT_EQ(probe.streams[0].channels, 2);

    const std::vector<float> decoded = decodeAll(path, rate);
    // The 784 waiting frames must come out as a short final block; padding to 4608 would give
    // 13,824 frames instead of 10,000.
    ASSERT_EQ(decoded.size(), samples.size()); // not padded to a whole frame
    // Within one least significant bit of the 16-bit value written.
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_LE(std::abs(decoded[i] * 32768.0f - samples[i] * 32767.0f), 1.0f) << i;
}

TEST_F(AudioFileWriterTest, SamplesAreClampedAndRoundedToSixteenBits)
{
    const float input[] = {1.5f, -1.5f, 0.5f, -0.5f, 0.0f, 1.0f, -1.0f, 0.25f};
    // Input is limited to -1 .. 1 and scaled by 32767, so -1.5 and -1 both give -32767 and -32768
    // isn't reached. For rounding, 0.5 * 32767 = 16383.5 becomes 16384, and 0.25 * 32767 = 8191.75
    // becomes 8192.
    const int expected[] = {32767, -32767, 16384, -16384, 0, 32767, -32767, 8192};
    // Long enough for more than one encoded frame, so that the reader can seek in the file.
    std::vector<float> samples(2 * 5000, 0.0f);
    std::copy(std::begin(input), std::end(input), samples.begin());
    const QString path = tempPath(QStringLiteral("levels.flac"));
    FlacWriterPtr writer = makeFlacWriter();
    ASSERT_TRUE(openFlacWriter(writer.get(), path, 48000, 2));
    ASSERT_TRUE(writeFlacSamples(writer.get(), samples.data(), 5000));
    ASSERT_TRUE(finishFlacWriter(writer.get()));
    const std::vector<float> decoded = decodeAll(path, 48000);
    ASSERT_EQ(decoded.size(), samples.size());
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(std::lround(decoded[i] * 32768.0f), expected[i]) << i;
}

TEST_F(AudioFileWriterTest, UnfinishedWritersLeaveNoFileBehind)
{
    const QString path = tempPath(QStringLiteral("result.flac"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous result");
    }
    // 6000 frames make one whole block of 4608 and leave 1392 waiting, so the writers below are
    // given up with data both encoded and pending.
    std::vector<float> samples(2 * 6000, 0.25f);
    {
        FlacWriterPtr dropped = makeFlacWriter();
        ASSERT_TRUE(openFlacWriter(dropped.get(), path, 48000, 2));
        ASSERT_TRUE(writeFlacSamples(dropped.get(), samples.data(), 6000));
        EXPECT_TRUE(QFile::exists(path + QStringLiteral(".part")));
    }
    // Leaving the scope destroyed the writer without a finish, and its cleanup removed the partial
    // file.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the previous result")); // replaced only by a finished file
    old.close();

    FlacWriterPtr aborted = makeFlacWriter();
    ASSERT_TRUE(openFlacWriter(aborted.get(), path, 48000, 2));
    ASSERT_TRUE(writeFlacSamples(aborted.get(), samples.data(), 6000));
    abortFlacWriter(aborted.get());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    QString error;
    // An aborted writer counts as closed: writing and finishing both fail, whereas finishing twice
    // after a success returns true.
    EXPECT_FALSE(writeFlacSamples(aborted.get(), samples.data(), 10, &error));
    EXPECT_EQ(error, QStringLiteral("Audio writer is not open"));
    EXPECT_FALSE(finishFlacWriter(aborted.get(), &error));
    EXPECT_EQ(error, QStringLiteral("Audio writer is not open"));

    FlacWriterPtr replacing = makeFlacWriter();
    ASSERT_TRUE(openFlacWriter(replacing.get(), path, 48000, 2));
    ASSERT_TRUE(writeFlacSamples(replacing.get(), samples.data(), 6000));
    ASSERT_TRUE(finishFlacWriter(replacing.get()));
    // Destroying the writer before decoding shows that its cleanup removes only unfinished output.
    replacing.reset(); // a finished writer's file stays
    EXPECT_EQ(decodeAll(path, 48000).size(), samples.size());
}

// The finished file replaces an older one in one step: when the move fails (here the ".part" file
// went missing), the older file is still there.
TEST_F(AudioFileWriterTest, FailedMoveKeepsTheOlderFile)
{
    const QString path = tempPath(QStringLiteral("kept.flac"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the previous result");
    }
    std::vector<float> samples(2 * 6000, 0.25f);
    FlacWriterPtr writer = makeFlacWriter();
    ASSERT_TRUE(openFlacWriter(writer.get(), path, 48000, 2));
    ASSERT_TRUE(writeFlacSamples(writer.get(), samples.data(), 6000));
    // The writer still has this file open. On Linux it can go on writing to the removed file, so
    // encoding the rest succeeds and only the move fails.
    ASSERT_TRUE(QFile::remove(path + QStringLiteral(".part")));
    QString error;
    EXPECT_FALSE(finishFlacWriter(writer.get(), &error));
    EXPECT_EQ(error, QStringLiteral("Could not move the audio file into place"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the previous result"));
}

TEST_F(AudioFileWriterTest, OpeningFailuresAreNamed)
{
    struct Case { QString path; int rate; int channels; const char *error; };
    // The first two cases are refused for their format although the path is usable. The third has
    // a valid format but a missing parent folder, which the writer doesn't create.
    const Case cases[] = {
        {tempPath(QStringLiteral("a.flac")), 0, 2, "Invalid audio format"},
        {tempPath(QStringLiteral("a.flac")), 48000, 0, "Invalid audio format"},
        {tempPath(QStringLiteral("no/such/folder/a.flac")), 48000, 2, "Could not open the audio file for writing"},
    };
    for (const Case &c : cases) {
        FlacWriterPtr writer = makeFlacWriter();
        QString error;
        EXPECT_FALSE(openFlacWriter(writer.get(), c.path, c.rate, c.channels, &error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        // A failed opening leaves the writer as if it had never been opened, with no half-built
        // context for a later call to use.
        EXPECT_EQ(writer->format, nullptr);
        EXPECT_EQ(writer->codec, nullptr);
    }
    FlacWriterPtr neverOpened = makeFlacWriter();
    QString error;
    const float one[2] = {0.f, 0.f};
    EXPECT_FALSE(writeFlacSamples(neverOpened.get(), one, 1, &error));
    EXPECT_EQ(error, QStringLiteral("Audio writer is not open"));
}

TEST_F(AudioFileWriterTest, DenoiseFolderAndItsStartUpPurge)
{
    const QString folder = denoiseCacheDir();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(folder, QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                          .filePath(QStringLiteral("denoised")));
    // Asking for the folder's path is enough to have it exist, so the files below can be created
    // without a mkpath.
    EXPECT_TRUE(QDir(folder).exists());

    // The pattern is anchored only at the start, leaving room for the suffix and extension. It
    // also rules out the braces that QUuid puts around its default text form.
    const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    const QString applied = newDenoiseCacheFile(QString());
    const QString preview = newDenoiseCacheFile(QStringLiteral("-preview"));
    const QString original = newDenoiseCacheFile(QStringLiteral("-original"));
    EXPECT_NE(applied, newDenoiseCacheFile(QString()));
    for (const QString &file : {applied, preview, original}) {
        EXPECT_EQ(QFileInfo(file).absolutePath(), folder);
        EXPECT_TRUE(uuid.match(QFileInfo(file).fileName()).hasMatch()) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".flac")));
    }
    EXPECT_TRUE(preview.endsWith(QStringLiteral("-preview.flac")));
    EXPECT_TRUE(original.endsWith(QStringLiteral("-original.flac")));

    const QString partial = applied + QStringLiteral(".part");
    const QString other = QDir(folder).filePath(QStringLiteral("notes.txt"));
    const QString otherAudio = QDir(folder).filePath(QStringLiteral("keep-preview.wav"));
    // The last two files test the limits of the purge: one has an unrelated name, the other
    // carries the "-preview" suffix but isn't a FLAC file.
    for (const QString &file : {applied, preview, original, partial, other, otherAudio}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The purge goes by the end of the name: "-preview.flac", "-original.flac" and ".part" files
    // are deleted, while a plain result stays even though its own partial file goes.
    purgeDenoiseCache();
    EXPECT_TRUE(QFile::exists(applied));
    EXPECT_FALSE(QFile::exists(preview));
    EXPECT_FALSE(QFile::exists(original));
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(QFile::exists(otherAudio));
}

} // namespace
