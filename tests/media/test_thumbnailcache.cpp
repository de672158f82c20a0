/*
 * Checks the picture cache for media files: thumbnails, filmstrip tiles and strips, and stills at
 * a given time. The tests put generated media into a temporary folder, ask the cache functions for
 * pictures, then load the returned files and check their size, colours or burnt-in frame counter.
 * Fixture videos run at 25 frames a second, so the picture at second s carries the number 25 * s.
 * The names of cached files start with a key made from the source, which lets a test write, link
 * or delete a cached file itself before asking for it again.
 */
#include "media/thumbnailcache.h"
#include "mediatestutil.h"

#include "support/qtprinters.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tovel::test;

namespace {

constexpr qint64 kSecond = 1'000'000;

// The helpers that return a path check with EXPECT, since gtest's ASSERT macros can leave a void
// function only. A failed copy or save is therefore reported, but the test goes on with the path
// it got.
class ThumbnailCacheTest : public TempDirTest {
protected:
    // A private copy, so that no other test's pictures of the same fixture count as cached.
    QString copyOf(const QString &fixture, const QString &name)
    {
        const QString path = tempPath(name);
        EXPECT_TRUE(QFile::copy(fixture, path));
        return path;
    }

    // The fixture is built by its properties and then copied under the given name. The name's
    // suffix is not derived from the container, so a caller that asks for "ts" has to choose a
    // matching name itself.
    QString video(const QString &name, double seconds, int width = 160, int height = 90, const char *container = "mp4",
                  double start = 0.0)
    {
        VideoFixture fixture;
        fixture.seconds = seconds;
        fixture.width = width;
        fixture.height = height;
        fixture.container = QString::fromLatin1(container);
        fixture.startSeconds = start;
        return copyOf(mediatest::video(fixture), name);
    }

    // An opaque picture of one colour, for tests that look at sizes alone. It is written as PNG
    // whatever suffix the name has.
    QString image(const QString &name, int width, int height)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = tempPath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }

    // Opening with WriteOnly empties an existing file and writes into it in place, so other hard
    // links to it would change too. The file is closed on return, and its new size can be read at
    // once. A failed ASSERT here leaves this helper, not the test that called it.
    static void writeBytes(const QString &file, qsizetype size)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
};

// No clip is created here: keys and paths have to be available for sources that do not exist.
TEST_F(ThumbnailCacheTest, NamesAndFolder)
{
    const QString folder = thumbnailCacheDir();
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/thumbnails"));
    EXPECT_TRUE(QDir(folder).exists());
    const QString path = tempPath(QStringLiteral("clip.mp4"));
    const QString key = thumbnailSourceKey(path);
    EXPECT_TRUE(key.endsWith(QStringLiteral("_v2")));
    EXPECT_EQ(key, thumbnailSourceKey(QDir(tempPath()).filePath(QStringLiteral("./clip.mp4")))); // absolute path
    EXPECT_NE(key, thumbnailSourceKey(tempPath(QStringLiteral("other.mp4"))));
    EXPECT_EQ(thumbnailFilePath(path), folder + QLatin1Char('/') + key + QStringLiteral(".jpg"));
    EXPECT_EQ(filmstripStripFilePath(path), folder + QLatin1Char('/') + key + QStringLiteral("_strip.jpg"));
    // The index is larger than 32 bits can hold, so a narrower type anywhere on the way to the
    // name would show up here.
    EXPECT_EQ(filmstripTilePath(path, 3, 1234567890123LL),
              folder + QLatin1Char('/') + key + QStringLiteral("_t3_1234567890123.jpg"));
}

TEST_F(ThumbnailCacheTest, NothingForMissingFilesAndOtherKinds)
{
    EXPECT_TRUE(thumbnailFor(QString(), QStringLiteral("video")).isEmpty());
    EXPECT_TRUE(thumbnailFor(tempPath(QStringLiteral("missing.mp4")), QStringLiteral("video")).isEmpty());
    EXPECT_TRUE(filmstripStripFor(tempPath(QStringLiteral("missing.mp4")), QStringLiteral("video")).isEmpty());
    EXPECT_TRUE(frameStillFor(tempPath(QStringLiteral("missing.mp4")), 1.0).isEmpty());
    // A missing source gives an empty list, not the indices that were asked for.
    EXPECT_TRUE(renderFilmstripTiles(tempPath(QStringLiteral("missing.mp4")), 0, {1, 2}).isEmpty());

    // The clip is real and readable, so an empty answer below can come only from the kind passed
    // in.
    const QString clip = video(QStringLiteral("kinds.mp4"), 1.0);
    EXPECT_TRUE(thumbnailFor(clip, QStringLiteral("audio")).isEmpty());
    EXPECT_TRUE(filmstripStripFor(clip, QStringLiteral("audio")).isEmpty());
    const QString made = thumbnailFor(clip, QStringLiteral("video"));
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(thumbnailFor(clip, QStringLiteral("audio")), made); // the cached file is looked for first
    // The strip has a file name of its own, so the thumbnail cached above does not count for it.
    EXPECT_TRUE(filmstripStripFor(clip, QStringLiteral("audio")).isEmpty());
}

// Whether a cached file is reused depends on its size: 100 bytes are made anew, 129 are taken as
// they are. The filler bytes are no picture, which shows that the content is not looked at.
TEST_F(ThumbnailCacheTest, SmallFilesCountAsMissing)
{
    const QString clip = video(QStringLiteral("small.mp4"), 1.0);
    const QString target = thumbnailFilePath(clip);
    writeBytes(target, 100);
    EXPECT_FALSE(isUsableCacheFile(target));
    EXPECT_EQ(thumbnailFor(clip, QStringLiteral("video")), target);
    EXPECT_GT(QFileInfo(target).size(), 128);
    EXPECT_FALSE(QImage(target).isNull());

    writeBytes(target, 129);
    EXPECT_TRUE(isUsableCacheFile(target));
    EXPECT_EQ(thumbnailFor(clip, QStringLiteral("video")), target);
    EXPECT_EQ(QFileInfo(target).size(), 129); // reused as it is
    EXPECT_FALSE(isUsableCacheFile(tempPath(QStringLiteral("none.jpg"))));
}

// Pictures are written under a temporary name and renamed into place: the old file (here seen
// through a second link to it) is never written into, and no temporary file is left behind.
TEST_F(ThumbnailCacheTest, PicturesAreRenamedIntoPlace)
{
    const QString clip = video(QStringLiteral("rename.mp4"), 2.0);
    // Tile 1 of level 0 lies at 1 s, inside the 2 s clip.
    const QStringList targets{thumbnailFilePath(clip), filmstripTilePath(clip, 0, 1)};
    for (const QString &target : targets) {
        writeBytes(target, 50); // a truncated picture, as a crash would leave it
        const QString link = tempPath(QFileInfo(target).fileName() + QStringLiteral(".link"));
        // A hard link is a second name for the same file. Writing into the target would change the
        // linked file's size as well, while a rename only points the target's name at a new file
        // and leaves the link at 50 bytes. Hard links cannot cross file systems, so the temporary
        // and the cache folder must share one.
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    }
    ASSERT_FALSE(thumbnailFor(clip, QStringLiteral("video")).isEmpty());
    ASSERT_EQ(renderFilmstripTiles(clip, 0, {1}), (QList<qint64>{1}));
    for (const QString &target : targets) {
        EXPECT_GT(QFileInfo(target).size(), 128);
        EXPECT_EQ(QFileInfo(tempPath(QFileInfo(target).fileName() + QStringLiteral(".link"))).size(), 50);
    }
    const QString key = thumbnailSourceKey(clip);
    // Filtered by this clip's key, since the cache folder may hold pictures of other sources.
    const QStringList left = QDir(thumbnailCacheDir()).entryList({key + QStringLiteral("*")}, QDir::Files);
    for (const QString &name : left)
        EXPECT_TRUE(name.endsWith(QStringLiteral(".jpg"))) << name.toStdString();
}

TEST_F(ThumbnailCacheTest, ImageThumbnailsFitAndTurnUpright)
{
    struct Case { int width; int height; QSize expected; };
    // The longer side is limited to 320 and smaller pictures are not enlarged. 1000x500 shrinks by
    // 0.32 to 320x160; 300x900 would be 106.67 wide, which is cut to 106.
    const Case cases[] = {{200, 100, {200, 100}}, {1000, 500, {320, 160}}, {300, 900, {106, 320}}};
    for (const Case &c : cases) {
        const QString path = image(QStringLiteral("image-%1x%2.png").arg(c.width).arg(c.height), c.width, c.height);
        const QString made = thumbnailFor(path, QStringLiteral("image"));
        ASSERT_FALSE(made.isEmpty());
        EXPECT_EQ(QImage(made).size(), c.expected);
        EXPECT_EQ(filmstripStripFor(path, QStringLiteral("image")), made); // an image's strip is its thumbnail
    }

    // A photo whose EXIF orientation says "turn 90 degrees clockwise": red on the left, blue on
    // the right as stored; shown upright the red half is on top.
    QImage stored(200, 100, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(stored.save(&buffer, "JPG", 95));
    }
    // The literal is split after its first four bytes for a reason: a hex escape takes in as many
    // hex digits as follow, so the E of "Exif" would otherwise become part of the escape before
    // it.
    const char exif[] = "\xFF\xE1\x00\x22"
                        "Exif\0\0"
                        "MM\x00\x2A\x00\x00\x00\x08"
                        "\x00\x01"
                        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                        "\x00\x00\x00\x00";
    // The block goes in behind the two-byte marker that opens a JPEG. The length is passed
    // explicitly because the data contains zero bytes, at which a plain C string would end; the 1
    // taken off is the terminator the compiler adds.
    jpeg.insert(2, QByteArray(exif, sizeof exif - 1));
    const QString photo = tempPath(QStringLiteral("photo.jpg"));
    QFile out(photo);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpeg);
    // Closed before the thumbnail is asked for, so that the buffered bytes are in the file when it
    // is read.
    out.close();
    const QImage upright(thumbnailFor(photo, QStringLiteral("image")));
    ASSERT_EQ(upright.size(), QSize(100, 200));
    // The upright picture is 200 high with its colours meeting at row 100. Rows 40 and 160 lie
    // well inside the two halves, away from JPEG blur at the border.
    EXPECT_GT(qRed(upright.pixel(50, 40)), 200);
    EXPECT_GT(qBlue(upright.pixel(50, 160)), 200);
}

// A 1-bit palette picture of fine stripes scales to even shades, as a picture in full colour does.
TEST_F(ThumbnailCacheTest, PalettePicturesScaleToShades)
{
    for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8}) {
        SCOPED_TRACE(int(format));
        QImage stripes(1000, 600, format);
        // In these formats setPixel() stores an index into the colour table, so both entries are
        // set up before the pixels are.
        stripes.setColorCount(2);
        stripes.setColor(0, qRgb(0, 0, 0));
        stripes.setColor(1, qRgb(255, 255, 255));
        for (int y = 0; y < stripes.height(); ++y) {
            for (int x = 0; x < stripes.width(); ++x)
                stripes.setPixel(x, y, x & 1);
        }
        const QString path = tempPath(QStringLiteral("stripes-%1.png").arg(int(format)));
        ASSERT_TRUE(stripes.save(path, "PNG"));
        const QImage thumbnail(thumbnailFor(path, QStringLiteral("image")));
        // 1000x600 shrinks by 0.32, so one thumbnail pixel covers 3.125 stripes.
        ASSERT_EQ(thumbnail.size(), QSize(320, 192));
        int darkest = 255;
        int lightest = 0;
        for (int y = 4; y < thumbnail.height() - 4; ++y) {
            for (int x = 4; x < thumbnail.width() - 4; ++x) {
                darkest = std::min(darkest, qGray(thumbnail.pixel(x, y)));
                lightest = std::max(lightest, qGray(thumbnail.pixel(x, y)));
            }
        }
        // Averaging 3.125 stripes gives greys of roughly 92 to 163, which these limits allow with
        // some room. Picking single source pixels instead would give plain black and white, 0 and
        // 255.
        EXPECT_GT(darkest, 60);
        EXPECT_LT(lightest, 195);
    }
}

// JPEG keeps no transparency: clear parts show a checkerboard of two light greys, as image viewers
// show them, not the colour the clear pixels hold; half-clear parts mix the two.
TEST_F(ThumbnailCacheTest, TransparentPicturesShowOverACheckerboard)
{
    // Three bands of 100 columns: opaque, half clear and fully clear. At 300x100 the picture is
    // not scaled, so the positions read below are the same as in the source.
    QImage sticker(300, 100, QImage::Format_ARGB32);
    for (int y = 0; y < sticker.height(); ++y) {
        for (int x = 0; x < sticker.width(); ++x)
            sticker.setPixel(x, y, qRgba(255, 0, 0, x < 100 ? 255 : x < 200 ? 128 : 0)); // red fading out
    }
    const QString path = tempPath(QStringLiteral("sticker.png"));
    ASSERT_TRUE(sticker.save(path, "PNG"));
    const QImage thumbnail(thumbnailFor(path, QStringLiteral("image")));
    ASSERT_EQ(thumbnail.size(), QSize(300, 100));
    const QRgb opaque = thumbnail.pixel(50, 50);
    EXPECT_GT(qRed(opaque), 230);
    EXPECT_LT(qGreen(opaque), 30);
    const QRgb half = thumbnail.pixel(150, 52);
    EXPECT_GT(qRed(half), 220);
    // Red at alpha 128 lets about half of the background through: over a grey of 200, green comes
    // to about 100 and red to about 228.
    EXPECT_GT(qGreen(half), 80);
    EXPECT_LT(qGreen(half), 130);
    QList<int> greys;
    // The points are 8 apart in both directions, in the order top left, top right, bottom left,
    // bottom right. The first and last are diagonal neighbours and must match, as must the middle
    // two. Another cell size would need other points.
    for (const QPoint cell : {QPoint(212, 4), QPoint(220, 4), QPoint(212, 12), QPoint(220, 12)}) {
        const QRgb clear = thumbnail.pixel(cell);
        // Nearly equal channels mean grey. The clear pixels hold red, which would show here if
        // their alpha were simply dropped.
        EXPECT_NEAR(qRed(clear), qGreen(clear), 8);
        EXPECT_NEAR(qBlue(clear), qGreen(clear), 8);
        EXPECT_GT(qGreen(clear), 180);
        greys.append(qGreen(clear));
    }
    EXPECT_GT(std::abs(greys[0] - greys[1]), 30); // neighbouring cells differ
    EXPECT_NEAR(greys[0], greys[3], 8);
    EXPECT_NEAR(greys[1], greys[2], 8);
}

// Rotated phone videos: the thumbnail, the tiles and the stills show the picture as displayed.
TEST_F(ThumbnailCacheTest, RotatedVideosShowAsDisplayed)
{
    for (const int tag : {90, 180, 270}) {
        SCOPED_TRACE(tag);
        const QString clip = copyOf(mediatest::rotatedVideo(tag), QStringLiteral("rotated-%1.mp4").arg(tag));
        const QImage shown = mediatest::shownFirstFrame(clip, tempPath());
        const QImage thumbnail(thumbnailFor(clip, QStringLiteral("video")));
        // Quarter turns swap the sides of the landscape picture; a half turn keeps them.
        ASSERT_EQ(thumbnail.size(), tag == 180 ? QSize(320, 180) : QSize(180, 320));
        EXPECT_LT(mediatest::meanDifference(thumbnail, shown), 6.0);
        ASSERT_EQ(renderFilmstripTiles(clip, 0, {0}), (QList<qint64>{0}));
        const QImage tile(filmstripTilePath(clip, 0, 0));
        // Tiles and stills have a fixed size whatever the video's shape, so the expected picture
        // is stretched to it without keeping its proportions. The limit is twice the thumbnail's.
        EXPECT_LT(mediatest::meanDifference(tile, shown.scaled(120, 68, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                  12.0);
        const QImage still(frameStillFor(clip, 0.0));
        EXPECT_LT(mediatest::meanDifference(still, shown.scaled(320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                  12.0);
    }
    // The pixel shape applies before the turn. In the last case 720 * 16 / 11 = 1047.27 becomes
    // the height, and 576 * 320 / 1047.27 = 176 the width.
    const struct {
        int w, h, sarNum, sarDen, rotation;
        QSize expected;
    } sizes[] = {{1920, 1080, 1, 1, 90, {180, 320}}, {1920, 1080, 1, 1, 270, {180, 320}},
                 {1920, 1080, 1, 1, 180, {320, 180}}, {720, 576, 16, 11, 90, {176, 320}}}; // 1047.27 wide, turned
    for (const auto &c : sizes)
        EXPECT_EQ(videoThumbnailSize(c.w, c.h, c.sarNum, c.sarDen, c.rotation), c.expected) << c.rotation;
}

TEST_F(ThumbnailCacheTest, VideoThumbnailKeepsTheDisplayShape)
{
    struct Case { int w, h, sarNum, sarDen; QSize expected; };
    // A pixel shape of 0/1 counts as square, and a video without a size gets 320x180. 2x1000 would
    // shrink to a width of 0.64, which is raised to 2; 200x100 is not enlarged.
    const Case cases[] = {{1920, 1080, 1, 1, {320, 180}}, {1080, 1920, 0, 1, {180, 320}},
                          {720, 576, 16, 11, {320, 176}},  {0, 0, 1, 1, {320, 180}},
                          {2, 1000, 1, 1, {2, 320}},       {200, 100, 1, 1, {200, 100}}};
    for (const Case &c : cases)
        EXPECT_EQ(videoThumbnailSize(c.w, c.h, c.sarNum, c.sarDen), c.expected) << c.w << "x" << c.h;

    for (const auto &[width, height, expected] :
         {std::tuple{640, 360, QSize(320, 180)}, std::tuple{360, 640, QSize(180, 320)}}) {
        const QString clip = video(QStringLiteral("shape-%1.mp4").arg(width), 0.5, width, height);
        const QImage thumbnail(thumbnailFor(clip, QStringLiteral("video")));
        EXPECT_EQ(thumbnail.size(), expected);
        EXPECT_EQ(readFrameCounter(thumbnail), 0); // the first frame
    }
    // This file exists but cannot be decoded, which must give an empty path just as a missing file
    // does.
    QFile text(tempPath(QStringLiteral("text.mp4")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a video");
    text.close();
    EXPECT_TRUE(thumbnailFor(text.fileName(), QStringLiteral("video")).isEmpty());
    EXPECT_TRUE(filmstripStripFor(text.fileName(), QStringLiteral("video")).isEmpty());
}

TEST_F(ThumbnailCacheTest, TilesShowTheKeyFrameAtTheirTime)
{
    const QString clip = video(QStringLiteral("tiles.mp4"), 20.0); // a key frame every second
    EXPECT_EQ(renderFilmstripTiles(clip, 0, {5, 0}), (QList<qint64>{0, 5}));
    EXPECT_EQ(renderFilmstripTiles(clip, 3, {2}), (QList<qint64>{2}));
    // Level, index and expected frame. A tile's time is index * 2^level seconds: tile 2 of level 3
    // lies at 2 * 8 = 16 s, which is frame 400.
    const std::tuple<int, qint64, int> shown[] = {{0, 5, 125}, {0, 0, 0}, {3, 2, 400}};
    for (const auto &[level, index, frame] : shown) {
        const QImage tile(filmstripTilePath(clip, level, index));
        EXPECT_EQ(tile.size(), QSize(120, 68));
        EXPECT_EQ(readFrameCounter(tile), frame) << level << "/" << index;
    }
    // Already cached first in the given order, then the new ones in ascending order.
    ASSERT_EQ(renderFilmstripTiles(clip, 1, {3}), (QList<qint64>{3}));
    // Tile 3 is cached, 7 and 9 are new. Plain sorting would give the same list, so the next
    // request tells the two orders apart.
    EXPECT_EQ(renderFilmstripTiles(clip, 1, {9, 3, 7}), (QList<qint64>{3, 7, 9}));
    QFile::remove(filmstripTilePath(clip, 1, 3));
    QFile::remove(filmstripTilePath(clip, 1, 9));
    // Now 7 alone is cached and comes first, although 3 is smaller; 3 and 9 are made again and
    // follow in ascending order.
    EXPECT_EQ(renderFilmstripTiles(clip, 1, {9, 3, 7}), (QList<qint64>{7, 3, 9}));
    // The clip ends at 20 s, so its last key frame is at 19 s, frame 475. The tile is still stored
    // and reported under the index asked for.
    ASSERT_EQ(renderFilmstripTiles(clip, 0, {100}), (QList<qint64>{100})); // after the end: the last key frame
    EXPECT_EQ(readFrameCounter(QImage(filmstripTilePath(clip, 0, 100))), 475);
}

TEST_F(ThumbnailCacheTest, StillsAndStrips)
{
    const QString clip = video(QStringLiteral("still.mp4"), 8.0, 160, 120); // 4:3
    const QString still = frameStillFor(clip, 2.5);
    ASSERT_FALSE(still.isEmpty());
    // The name holds the time asked for in milliseconds, not the time of the key frame that is
    // shown.
    EXPECT_TRUE(still.endsWith(thumbnailSourceKey(clip) + QStringLiteral("_2500.jpg")));
    const QImage picture(still);
    EXPECT_EQ(picture.size(), QSize(320, 180)); // stretched
    EXPECT_EQ(readFrameCounter(picture), 50);   // the key frame at 2 s
    // 1234.5 ms is cut to 1234, not rounded up.
    EXPECT_TRUE(frameStillFor(clip, 1.2345).endsWith(QStringLiteral("_1234.jpg")));

    const QString stripPath = filmstripStripFor(clip, QStringLiteral("video"));
    ASSERT_EQ(stripPath, filmstripStripFilePath(clip));
    const QImage strip(stripPath);
    // Eight slots of 120x68 side by side.
    ASSERT_EQ(strip.size(), QSize(960, 68));
    // The clip lasts 8 s, so the eight slots fall one second apart, on its key frames: slot 3
    // shows frame 75.
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(readFrameCounter(strip.copy(120 * slot, 0, 120, 68)), 25 * slot) << slot;
}

// Freeze frames: the frame shown at the time, between key frames and B-frames, as displayed and at the
// video's own size, without loss.
TEST_F(ThumbnailCacheTest, ExactStillsShowTheFrameAtTheirTimeAtFullSize)
{
    const QString clip = video(QStringLiteral("exact.mp4"), 4.0, 640, 360); // a key frame every second
    // A frame is shown until the next one starts: 2.97 s * 25 = 74.25 gives frame 74. 3.96 s is
    // the start of frame 99, the last of the 100.
    const struct {
        double seconds;
        int frame;
    } times[] = {{0.0, 0}, {1.64, 41}, {2.97, 74}, {3.96, 99}};
    for (const auto &t : times) {
        SCOPED_TRACE(t.seconds);
        const QString still = exactFrameStillFor(clip, t.seconds);
        ASSERT_FALSE(still.isEmpty());
        // Exact stills carry microseconds and "_still_" in their names, so they cannot be mistaken
        // for the key-frame stills, which carry milliseconds alone.
        EXPECT_TRUE(still.endsWith(thumbnailSourceKey(clip) +
                                   QStringLiteral("_still_%1.png").arg(qint64(t.seconds * 1e6))));
        const QImage picture(still);
        EXPECT_EQ(picture.size(), QSize(640, 360));
        EXPECT_EQ(readFrameCounter(picture), t.frame);
    }
    // Late-starting files count from their first frame; a turned video is shown upright at its turned size.
    const QString late = video(QStringLiteral("late-exact.ts"), 2.0, 160, 90, "ts", 10.0);
    // 1.5 s * 25 = 37.5, so frame 37, although the file's own timestamps begin at 10 s.
    EXPECT_EQ(readFrameCounter(QImage(exactFrameStillFor(late, 1.5))), 37);
    const QString turned = copyOf(mediatest::rotatedVideo(90), QStringLiteral("turned-exact.mp4"));
    const QImage upright(exactFrameStillFor(turned, 0.0));
    const QImage shown = mediatest::shownFirstFrame(turned, tempPath());
    ASSERT_EQ(upright.size(), shown.size());
    EXPECT_LT(mediatest::meanDifference(upright, shown), 6.0);

    EXPECT_TRUE(exactFrameStillFor(tempPath(QStringLiteral("missing.mp4")), 1.0).isEmpty());
    const QString text = tempPath(QStringLiteral("text.mp4"));
    // Filler bytes in a file that exists, so that opening it as media fails rather than finding
    // it.
    writeBytes(text, 4096);
    EXPECT_TRUE(exactFrameStillFor(text, 0.0).isEmpty());
}

// Files whose first timestamp is not zero: times count from their first frame.
TEST_F(ThumbnailCacheTest, LateStartingFilesShowTheRightMoment)
{
    for (const char *container : {"ts", "mp4"}) {
        SCOPED_TRACE(container);
        const QString clip = video(QStringLiteral("late.%1").arg(QLatin1String(container)), 4.0, 160, 90, container,
                                   10.0);
        ASSERT_EQ(renderFilmstripTiles(clip, 0, {2, 0}), (QList<qint64>{0, 2}));
        EXPECT_EQ(readFrameCounter(QImage(filmstripTilePath(clip, 0, 0))), 0);
        // Two seconds after the first frame, which is 12 s by the file's own timestamps. Taken as
        // a raw timestamp, 2 s would lie before the first frame.
        EXPECT_EQ(readFrameCounter(QImage(filmstripTilePath(clip, 0, 2))), 50);
        EXPECT_EQ(readFrameCounter(QImage(frameStillFor(clip, 3.0))), 75);
    }
}

// A file written anew over the same path (a re-export) is a new source: its pictures are made anew
// instead of the old file's being shown.
TEST_F(ThumbnailCacheTest, FileWrittenAnewGetsNewPictures)
{
    // The two versions differ in length and height, so that a tile and a thumbnail each tell which
    // one they were made from.
    const QString clip = video(QStringLiteral("export.mp4"), 2.0, 160, 90);
    const QString thumbnail = thumbnailFor(clip, QStringLiteral("video"));
    ASSERT_FALSE(thumbnail.isEmpty());
    EXPECT_EQ(QImage(thumbnail).size(), QSize(160, 90));
    ASSERT_EQ(renderFilmstripTiles(clip, 0, {3}), (QList<qint64>{3}));
    EXPECT_EQ(readFrameCounter(QImage(filmstripTilePath(clip, 0, 3))), 25); // after the end: the last key frame
    const QString strip = filmstripStripFor(clip, QStringLiteral("video"));
    ASSERT_FALSE(strip.isEmpty());
    const QString key = thumbnailSourceKey(clip);

    VideoFixture longer;
    longer.seconds = 6.0;
    longer.width = 160;
    longer.height = 120;
    const QString replacement = mediatest::video(longer);
    // QFile::copy() does not overwrite, so the old file has to go first.
    ASSERT_TRUE(QFile::remove(clip));
    ASSERT_TRUE(QFile::copy(replacement, clip));
    // The path is unchanged, so the key must also depend on something of the file itself.
    EXPECT_NE(thumbnailSourceKey(clip), key);
    const QString again = thumbnailFor(clip, QStringLiteral("video"));
    ASSERT_FALSE(again.isEmpty());
    EXPECT_NE(again, thumbnail);
    EXPECT_EQ(QImage(again).size(), QSize(160, 120));
    ASSERT_EQ(renderFilmstripTiles(clip, 0, {3}), (QList<qint64>{3}));
    // The path is worked out again from the new key. At 3 s the longer clip has a key frame of its
    // own, frame 75, where the old tile showed 25.
    EXPECT_EQ(readFrameCounter(QImage(filmstripTilePath(clip, 0, 3))), 75);
    EXPECT_NE(filmstripStripFor(clip, QStringLiteral("video")), strip);
}

TEST_F(ThumbnailCacheTest, PurgeRemovesTheOldestTilesOnly)
{
    const QString clip = video(QStringLiteral("purge.mp4"), 6.0);
    ASSERT_EQ(renderFilmstripTiles(clip, 0, {0, 1, 2, 3, 4, 5}).size(), 6);
    // These are made before the purge, so that finding them at the end shows they were spared.
    const QString thumbnail = thumbnailFor(clip, QStringLiteral("video"));
    const QString strip = filmstripStripFor(clip, QStringLiteral("video"));
    const QString still = frameStillFor(clip, 1.0);
    ASSERT_FALSE(thumbnail.isEmpty() || strip.isEmpty() || still.isEmpty());
    // Oldest first: tile 0 is made the oldest.
    const QString oldest = filmstripTilePath(clip, 0, 0);
    // Access and modification time, both set to 1,000,000 s after the start of 1970. The other
    // tiles were written moments apart, so tile 0 is the one whose place in the order is certain.
    const struct timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(oldest).constData(), times, 0), 0);

    qint64 total = 0;
    // Tiles of other sources are counted too, as the limit applies to the folder as a whole. The
    // pattern needs "_t" right after the version, which thumbnails, strips and stills do not have.
    for (const QFileInfo &tile :
         QDir(thumbnailCacheDir()).entryInfoList({QStringLiteral("*_v2_t*.jpg")}, QDir::Files))
        total += tile.size();
    // A total exactly at the limit removes nothing.
    purgeFilmstripTiles(total);
    for (qint64 i = 0; i < 6; ++i)
        EXPECT_TRUE(QFile::exists(filmstripTilePath(clip, 0, i)));
    // One byte too many: deleting the oldest tile is enough, and the purge must stop there.
    purgeFilmstripTiles(total - 1);
    EXPECT_FALSE(QFile::exists(oldest));
    EXPECT_TRUE(QFile::exists(filmstripTilePath(clip, 0, 1)));
    // A limit of zero clears out the tiles, yet the other pictures of the same clip stay.
    purgeFilmstripTiles(0);
    for (qint64 i = 0; i < 6; ++i)
        EXPECT_FALSE(QFile::exists(filmstripTilePath(clip, 0, i)));
    EXPECT_TRUE(QFile::exists(thumbnail));
    EXPECT_TRUE(QFile::exists(strip));
    EXPECT_TRUE(QFile::exists(still));
}

} // namespace
