/*
 * Checks the four image providers by the size, format and pixels of what they return, first by
 * calling requestImage() directly and then through a QQmlEngine that loads image URLs into an
 * Image item. Pictures made here are written to a temporary folder or put into the static slots of
 * the segment and clip preview providers, and are then asked for by id. Those slots are shared by
 * all instances and outlast a test, so a test that fills them has to clear them at its end.
 * Missing or unreadable sources are expected to give a null image and a size of -1 x -1.
 */
#include "app/clippreviewimageprovider.h"
#include "app/segmentimageprovider.h"
#include "app/textstylepreviewimageprovider.h"
#include "app/tovelimageprovider.h"
#include "graphics/styledtextrenderer.h"
#include "model/textstylepresets.h"
#include "support/mediafixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>
#include <vector>

using namespace tovel::test;

namespace {

// A strip of `tiles` tiles, each filled with its own grey level (tile i: 20 * (i + 1)), so a crop
// shows which tile it took.
QImage stripImage(int tiles, int tileWidth, int height)
{
    // The grey levels stay valid for at most 12 tiles: tile 11 gets 20 * 12 = 240, and a further
    // one would pass 255. Format_RGB32 has no alpha, so the fills read back exactly.
    QImage image(tiles * tileWidth, height, QImage::Format_RGB32);
    for (int i = 0; i < tiles; ++i) {
        // The painter lives for one pass only, so none is still active on the image when it is
        // returned.
        QPainter painter(&image);
        painter.fillRect(i * tileWidth, 0, tileWidth, height, QColor::fromRgb(20 * (i + 1), 20 * (i + 1), 20 * (i + 1)));
    }
    return image;
}

// Builds an id as the provider expects it: the percent-encoded path, then the query as it stands.
QString tovelId(const QString &path, const QString &query = QString())
{
    // Encoding turns the path's own '?', '#', '%' and '/' into escapes, so the first bare '?' is
    // where the query starts: "a b?.png" with "?frame=1" becomes "a%20b%3F.png?frame=1".
    return QString::fromLatin1(QUrl::toPercentEncoding(path)) + query;
}

// Gives each test a provider and two files to read: a strip of eight 40 x 30 tiles, and an opaque
// 400 x 200 picture for the scaling checks.
class TovelImageProviderTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        stripPath = tempPath(QStringLiteral("strip.png"));
        // A failed assertion here keeps the test body from running, so no test works on a strip
        // that was not written.
        ASSERT_TRUE(stripImage(8, 40, 30).save(stripPath));
        wide = tempPath(QStringLiteral("wide.jpg"));
        // Twice as wide as high, so that scaling to cover a square box and scaling to fit into it
        // give different sizes.
        QImage opaque(400, 200, QImage::Format_RGB32);
        opaque.fill(Qt::darkCyan);
        ASSERT_TRUE(opaque.save(wide));
    }

    // Asks the provider directly, without an engine, and hands on the size it reported when the
    // caller wants it.
    QImage request(const QString &id, QSize *size = nullptr, QSize requested = QSize())
    {
        // A size no picture here has: if the provider left the size unwritten, the comparison in
        // the test would fail instead of passing by chance.
        QSize out(12345, 12345);
        const QImage image = provider.requestImage(id, &out, requested);
        if (size)
            *size = out;
        return image;
    }

    TovelImageProvider provider;
    QString stripPath;
    QString wide;
};

} // namespace

TEST_F(TovelImageProviderTest, StripTiles)
{
    struct Case {
        const char *query;
        int width;     // of the answer
        int greyLevel; // of its first pixel
    };
    // With count=8 a tile is 320 / 8 = 40 pixels wide, so frame 3 starts at x = 120 and its first
    // pixel is 20 * (3 + 1) = 80. Frame 9 is held to tile 7, grey 160. With count=400 a tile would
    // be less than one pixel wide, so the whole strip comes back.
    const Case cases[] = {
        {"", 320, 20},                  // no query: the whole strip
        {"?frame=0&count=8", 40, 20},
        {"?frame=3&count=8", 40, 80},
        {"?frame=7&count=8", 40, 160},
        {"?frame=9&count=8", 40, 160},  // past the end: the last tile
        {"?frame=-1&count=8", 320, 20}, // negative frame: whole
        {"?count=8", 40, 20},           // no frame reads as 0: the first tile
        {"?frame=2", 320, 20},          // no count: whole
        {"?frame=x&count=8", 40, 20},   // malformed reads as 0
        {"?frame=1&count=400", 320, 20}, // narrower than count pixels: never cropped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        QSize size;
        const QImage image = request(tovelId(stripPath, QString::fromLatin1(c.query)), &size);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), 30);
        EXPECT_EQ(size, image.size());
        EXPECT_EQ(qRed(image.pixel(0, 0)), c.greyLevel);
    }
}

TEST_F(TovelImageProviderTest, PathsAndEmptyAnswers)
{
    // The file name holds '#' and '?' itself, so this passes only if the provider splits off the
    // query before it decodes the path.
    const QString spaced = tempPath(QStringLiteral("a folder with spaces/ünïcødé 图片 #1?.png"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(spaced).path()));
    ASSERT_TRUE(QFile::copy(stripPath, spaced));
    EXPECT_EQ(request(tovelId(spaced)).size(), QSize(320, 30));
    EXPECT_EQ(request(tovelId(spaced, QStringLiteral("?frame=1&count=8"))).size(), QSize(40, 30));

    // Resources are read as such, in both spellings (a picture that Qt Widgets carries).
    const QString resource = QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-apply-16.png");
    ASSERT_TRUE(QFile::exists(resource));
    const QSize resourceSize = QImage(resource).size();
    ASSERT_FALSE(resourceSize.isEmpty());
    EXPECT_EQ(request(tovelId(resource)).size(), resourceSize);
    // The prefix makes "qrc:/qt-project.org/..." out of ":/qt-project.org/...", the URL spelling
    // of the same resource.
    EXPECT_EQ(request(tovelId(QStringLiteral("qrc") + resource)).size(), resourceSize);

    const QString deleted = tempPath(QStringLiteral("gone.png"));
    // Copied and then removed, so the path is well formed and its folder exists; only the file is
    // missing.
    ASSERT_TRUE(QFile::copy(stripPath, deleted));
    ASSERT_TRUE(QFile::remove(deleted));
    const QString notAnImage = tempPath(QStringLiteral("text.png"));
    QFile text(notAnImage);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closed before it is read, so that the text has reached the disk and the provider meets real
    // content that no image reader accepts.
    text.close();

    // Five ways to have no picture: a missing file, a file that is not an image, an empty id, a
    // query without a path, and an unknown resource.
    for (const QString &id : {tovelId(deleted), tovelId(notAnImage), QString(), QStringLiteral("?frame=1&count=2"),
                              tovelId(QStringLiteral(":/no/such/resource.png"))}) {
        SCOPED_TRACE(id.toStdString());
        QSize size;
        EXPECT_TRUE(request(id, &size).isNull());
        EXPECT_EQ(size, QSize(-1, -1));
    }
    // A null size pointer is not written.
    EXPECT_TRUE(provider.requestImage(tovelId(deleted), nullptr, QSize()).isNull());
}

TEST_F(TovelImageProviderTest, SizesAndFormats)
{
    // Covering the requested box, keeping the aspect ratio.
    EXPECT_EQ(request(tovelId(wide), nullptr, QSize(100, 100)).size(), QSize(200, 100));
    // A box with a zero or negative side counts as no request, so the picture keeps its own 400 x
    // 200.
    EXPECT_EQ(request(tovelId(wide), nullptr, QSize(100, 0)).size(), QSize(400, 200));
    EXPECT_EQ(request(tovelId(wide), nullptr, QSize(-1, 50)).size(), QSize(400, 200));
    // The tile is cropped before scaling: a 40 x 30 tile covering 80 x 80.
    EXPECT_EQ(request(tovelId(stripPath, QStringLiteral("?frame=2&count=8")), nullptr, QSize(80, 80)).size(),
              QSize(106, 80));

    // A picture past Qt's allocation limit (a camera's photo) is read at the size asked for.
    QString error;
    const QString photo = makeLargePicture(8000, 6000, QStringLiteral("jpg"), &error);
    ASSERT_FALSE(photo.isEmpty()) << error.toStdString();
    QSize photoSize;
    // Covering 200 x 200 takes the larger factor, 200 / 6000, which gives 8000 / 30 = 266 by 200
    // with the fraction dropped. The reported size is that of the returned picture, not the file's
    // 8000 x 6000.
    const QImage shown = request(tovelId(photo), &photoSize, QSize(200, 200));
    EXPECT_EQ(shown.size(), QSize(266, 200));
    EXPECT_EQ(photoSize, QSize(266, 200));
    // The colours are compared with thresholds because JPEG does not keep exact values. Pixel
    // (100, 75) stands for about (3000, 2250) in the photo.
    EXPECT_GT(qRed(shown.pixel(100, 75)), 180); // the red square over the blue field
    EXPECT_GT(qBlue(shown.pixel(200, 150)), 160);
    // As a strip of four tiles, the second (a quarter to half across) at its tiles' size.
    const QImage tile = request(tovelId(photo, QStringLiteral("?frame=1&count=4")), nullptr, QSize(100, 100));
    // A tile is 8000 / 4 = 2000 by 6000, and covering 100 x 100 scales it by 1 / 20. Pixel (50,
    // 112) then lies at 2000 + 50 * 20 = 3000 across and 2240 down, the same red spot as above; at
    // (50, 250) the tile is already below the square.
    EXPECT_EQ(tile.size(), QSize(100, 300));
    EXPECT_GT(qRed(tile.pixel(50, 112)), 180);
    EXPECT_GT(qBlue(tile.pixel(50, 250)), 160);

    const QImage opaque = request(tovelId(wide));
    // Pictures without alpha are left in an opaque format; only translucent ones are turned into
    // the premultiplied one checked below.
    EXPECT_FALSE(opaque.hasAlphaChannel());
    EXPECT_NE(opaque.format(), QImage::Format_ARGB32_Premultiplied);

    QImage translucent(10, 10, QImage::Format_ARGB32);
    translucent.fill(QColor(255, 0, 0, 128));
    const QString translucentPath = tempPath(QStringLiteral("translucent.png"));
    ASSERT_TRUE(translucent.save(translucentPath));
    const QImage premultiplied = request(tovelId(translucentPath));
    EXPECT_EQ(premultiplied.format(), QImage::Format_ARGB32_Premultiplied);
    // Premultiplying stores 255 * 128 / 255 = 128 for red. Without the conversion the red would
    // still read 255.
    EXPECT_NEAR(qRed(premultiplied.pixel(5, 5)), 128, 1); // the stored, premultiplied value
    EXPECT_NEAR(qAlpha(premultiplied.pixel(5, 5)), 128, 1);
}

namespace {

// The providers as the QML engine calls them: an Image whose source is an image URL, loaded
// synchronously, so the id reaches the provider after the engine's own URL handling.
class ImageUrlRoundTripTest : public TempDirTest {
protected:
    // Loads the URL into an Image and gives its source size. QSize(-2, -2) means the item itself
    // could not be created, and QSize(-1, -1) that it exists but its picture did not load, so a
    // QML error is not taken for a missing picture.
    QSize loadedSize(const QString &url)
    {
        QQmlComponent component(&engine);
        // Loading synchronously makes the status final when the item is created, with no event
        // loop to run. Without the cache, a repeated URL asks the provider again instead of
        // getting an earlier picture.
        component.setData("import QtQuick\nImage { asynchronous: false; cache: false }", QUrl());
        std::unique_ptr<QObject> item(component.createWithInitialProperties({{QStringLiteral("source"), url}}));
        if (!item)
            return QSize(-2, -2);
        if (item->property("status").toInt() != 1) // Image.Ready
            return QSize(-1, -1);
        return item->property("sourceSize").toSize();
    }

    void SetUp() override
    {
        TempDirTest::SetUp();
        engine.addImageProvider(QStringLiteral("tovel"), new TovelImageProvider);
        engine.addImageProvider(QStringLiteral("segment"), new SegmentImageProvider);
        engine.addImageProvider(QStringLiteral("clippreview"), new ClipPreviewImageProvider);
        engine.addImageProvider(QStringLiteral("textstyle"), new TextStylePreviewImageProvider);
    }

    void TearDown() override
    {
        // The slots are static and do not go away with the engine, so a picture left in them would
        // show up in a later test that expects them empty.
        SegmentImageProvider::clearImages();
        ClipPreviewImageProvider::clearFrame();
    }

    QQmlEngine engine;
};

} // namespace

TEST_F(ImageUrlRoundTripTest, PathsSurviveTheEngine)
{
    // Each name carries characters that mean something in a URL or that the engine might decode or
    // re-encode on the way: spaces, non-ASCII letters, '%', '#', '?', '&', '+' and ';'.
    const QStringList names = {
        QStringLiteral("plain.png"),
        QStringLiteral("with spaces/and more spaces.png"),
        QStringLiteral("ünïcødé/图片 фото.png"),
        QStringLiteral("odd/100% #hash ?query &amp; +plus.png"),
        QStringLiteral("odd/semi;colon,comma=equals'quote.png"),
    };
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = tempPath(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(stripImage(8, 10, 6).save(path, "PNG"));
        const QString url = QStringLiteral("image://tovel/") + tovelId(path);
        // The strip is 8 * 10 = 80 pixels wide. The second load, 10 wide, shows that the query
        // still reaches the provider apart from the encoded path.
        EXPECT_EQ(loadedSize(url), QSize(80, 6));
        EXPECT_EQ(loadedSize(url + QStringLiteral("?frame=2&count=8")), QSize(10, 6));
    }
    EXPECT_EQ(loadedSize(QStringLiteral("image://tovel/") + tovelId(tempPath(QStringLiteral("missing.png")))),
              QSize(-1, -1));
}

TEST_F(ImageUrlRoundTripTest, SlotsAndCardsThroughTheEngine)
{
    QImage frame(64, 36, QImage::Format_RGB32);
    frame.fill(Qt::red);
    SegmentImageProvider::setFrameImage(frame);
    // Half the size of the segment frame, so the loaded size tells which of the two providers
    // answered.
    ClipPreviewImageProvider::setFrame(frame.scaled(32, 18));
    EXPECT_EQ(loadedSize(QStringLiteral("image://segment/frame?rev=3")), QSize(64, 36));
    // No mask was set, and the frame is not given in its place.
    EXPECT_EQ(loadedSize(QStringLiteral("image://segment/mask?rev=3")), QSize(-1, -1));
    EXPECT_EQ(loadedSize(QStringLiteral("image://clippreview/frame?rev=7")), QSize(32, 18));
    const QString preset = tovel::textStylePresets().first().id;
    EXPECT_EQ(loadedSize(QStringLiteral("image://textstyle/") + preset), QSize(240, 108));
}

TEST(SlotImageProviderTest, SegmentKeysAndSizes)
{
    // The slots are filled through static calls and read through this instance, which holds only
    // because instances share them.
    SegmentImageProvider provider;
    QImage frame(400, 200, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    QImage mask(400, 200, QImage::Format_Grayscale8);
    mask.fill(255);
    SegmentImageProvider::setFrameImage(frame);
    SegmentImageProvider::setMaskImage(mask);

    struct Case {
        const char *id;
        QSize requested;
        QSize expected; // -1 x -1: the empty answer
        QImage::Format format;
    };
    // The id up to '?' picks the slot and must match exactly, case included; the revision after it
    // changes nothing. Fitting 400 x 200 into 100 x 100 takes the smaller factor, 1 / 4, and gives
    // 100 x 50.
    const Case cases[] = {
        {"frame", QSize(), QSize(400, 200), QImage::Format_RGB32},
        {"frame?rev=12", QSize(), QSize(400, 200), QImage::Format_RGB32},
        {"mask?rev=1", QSize(), QSize(400, 200), QImage::Format_Grayscale8},
        {"frame", QSize(100, 100), QSize(100, 50), QImage::Format_RGB32}, // fitting, not covering
        {"frame", QSize(0, 100), QSize(400, 200), QImage::Format_RGB32},
        {"Frame", QSize(), QSize(-1, -1), QImage::Format_Invalid},
        {"masks", QSize(), QSize(-1, -1), QImage::Format_Invalid},
        {"", QSize(), QSize(-1, -1), QImage::Format_Invalid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // Starts at a size no case expects, so an answer that does not write it fails.
        QSize size(7, 7);
        const QImage image = provider.requestImage(QString::fromLatin1(c.id), &size, c.requested);
        EXPECT_EQ(size, c.expected);
        EXPECT_EQ(image.isNull(), c.expected.width() < 0);
        if (!image.isNull()) {
            EXPECT_EQ(image.size(), c.expected);
        }
        // A null image has Format_Invalid, so this check holds for the empty answers too.
        EXPECT_EQ(image.format(), c.format);
    }

    SegmentImageProvider::clearImages();
    QSize size;
    EXPECT_TRUE(provider.requestImage(QStringLiteral("frame"), &size, QSize()).isNull());
    EXPECT_TRUE(provider.requestImage(QStringLiteral("mask"), &size, QSize()).isNull());
    EXPECT_EQ(size, QSize(-1, -1));
}

TEST(SlotImageProviderTest, ClipPreviewServesOneFrameForEveryId)
{
    ClipPreviewImageProvider provider;
    QSize size;
    // Expects the slot to be empty at the start, which relies on the tests that ran before having
    // cleared it.
    EXPECT_TRUE(provider.requestImage(QStringLiteral("frame?rev=0"), &size, QSize()).isNull());
    EXPECT_EQ(size, QSize(-1, -1));

    QImage frame(400, 200, QImage::Format_RGB32);
    frame.fill(Qt::green);
    ClipPreviewImageProvider::setFrame(frame);
    for (const char *id : {"frame?rev=1", "frame", "anything"}) {
        EXPECT_EQ(provider.requestImage(QString::fromLatin1(id), &size, QSize()).size(), QSize(400, 200));
        EXPECT_EQ(size, QSize(400, 200));
    }
    EXPECT_EQ(provider.requestImage(QStringLiteral("frame"), &size, QSize(100, 100)).size(), QSize(100, 50));
    // The slot keeps its own picture when the writer paints over theirs.
    frame.fill(Qt::black);
    EXPECT_EQ(provider.requestImage(QStringLiteral("frame"), nullptr, QSize()).pixel(0, 0), QColor(Qt::green).rgb());

    ClipPreviewImageProvider::clearFrame();
    EXPECT_TRUE(provider.requestImage(QStringLiteral("frame"), &size, QSize()).isNull());
    EXPECT_EQ(size, QSize(-1, -1));
}

TEST(SlotImageProviderTest, SlotsAreSafeFromSeveralThreads)
{
    // Writers store pictures of many sizes while readers ask for them at once; every answer is one
    // whole picture of a size some writer stored (a torn or freed picture would not be).
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> served{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < 2; ++w) {
        // The writer's number is captured by value: the loop variable is gone by the time the
        // thread starts.
        threads.emplace_back(QThread::create([&, w] {
            for (int i = 0; !stop; ++i) {
                // Square pictures with sides from 8 to 23 that change on each round, fully opaque,
                // so that a reader can tell a whole picture by its shape, its size and its alpha.
                QImage image(8 + (i % 16), 8 + (i % 16), QImage::Format_ARGB32);
                image.fill(qRgba(i % 256, w * 100, 0, 255));
                SegmentImageProvider::setFrameImage(image);
                SegmentImageProvider::setMaskImage(image);
                ClipPreviewImageProvider::setFrame(image);
                // Emptying the slots now and then also lets readers meet a picture being dropped
                // while they ask for it.
                if (i % 7 == 0) {
                    SegmentImageProvider::clearImages();
                    ClipPreviewImageProvider::clearFrame();
                }
            }
        }));
    }
    for (int r = 0; r < 4; ++r) {
        threads.emplace_back(QThread::create([&] {
            SegmentImageProvider segment;
            ClipPreviewImageProvider preview;
            while (!stop) {
                for (const QImage &image :
                     {segment.requestImage(QStringLiteral("frame"), nullptr, QSize()),
                      segment.requestImage(QStringLiteral("mask"), nullptr, QSize(4, 4)),
                      preview.requestImage(QStringLiteral("frame"), nullptr, QSize())}) {
                    // A null image is a proper answer just after a clear, so it is neither checked
                    // nor counted as served.
                    if (image.isNull())
                        continue;
                    ++served;
                    const bool square = image.width() == image.height();
                    const bool sized = image.width() >= 4 && image.width() <= 23;
                    // The last pixel lies at the end of the pixel data, so reading it needs the
                    // whole picture to be there.
                    if (!square || !sized || qAlpha(image.pixel(image.width() - 1, image.height() - 1)) != 255)
                        ++wrong;
                }
            }
        }));
    }
    // Threads are started only once all of them exist, so that readers and writers overlap from
    // early on.
    for (auto &thread : threads)
        thread->start();
    // Until the readers have been answered often, however busy the machine is.
    const QDeadlineTimer deadline(30000);
    while (served.load() < 2000 && !deadline.hasExpired())
        QThread::msleep(5);
    // Must be set before the waits: the thread loops end on this flag alone.
    stop = true;
    for (auto &thread : threads)
        thread->wait();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(served.load(), 2000);
    // Done after the last writer has ended, as a running one would fill the slots again.
    SegmentImageProvider::clearImages();
    ClipPreviewImageProvider::clearFrame();
}

TEST(TextStylePreviewTest, CardsOfThePresets)
{
    TextStylePreviewImageProvider provider;
    EXPECT_EQ(TextStylePreviewImageProvider::sampleText(), QStringLiteral("Number of thumbnails that"));
    EXPECT_EQ(TextStylePreviewImageProvider::sampleText().size(), 25);

    struct Case {
        QSize requested;
        QSize expected;
    };
    // Width and height fall back separately: a side that is not positive takes its default of 240
    // or 108, while a positive one is used as given, without keeping the aspect ratio.
    const Case sizes[] = {
        {QSize(), QSize(240, 108)},
        {QSize(480, 0), QSize(480, 108)},
        {QSize(0, 200), QSize(240, 200)},
        {QSize(300, 150), QSize(300, 150)},
    };
    const tovel::TextStylePreset &first = tovel::textStylePresets().first();
    for (const Case &c : sizes) {
        QSize size;
        const QImage card = provider.requestImage(first.id, &size, c.requested);
        EXPECT_EQ(card.size(), c.expected);
        EXPECT_EQ(size, c.expected);
        EXPECT_EQ(card.format(), QImage::Format_ARGB32_Premultiplied);
    }

    // Every preset draws something on a transparent card, and its corners stay clear of a full
    // background unless the style draws one.
    for (const tovel::TextStylePreset &preset : tovel::textStylePresets()) {
        SCOPED_TRACE(preset.id.toStdString());
        const QImage card = provider.requestImage(preset.id, nullptr, QSize());
        ASSERT_EQ(card.size(), QSize(240, 108));
        // Counts the pixels that are not fully transparent. The upper bound, 240 * 108 = 25920,
        // demands that at least one pixel stays clear.
        int inked = 0;
        for (int y = 0; y < card.height(); ++y)
            for (int x = 0; x < card.width(); ++x)
                inked += qAlpha(card.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(inked, 100);
        EXPECT_LT(inked, card.width() * card.height());
    }

    // The added letter keeps the upper-cased id unknown even to a lookup that ignored case.
    for (const QString &id : {QString(), QStringLiteral("no-such-style"), first.id.toUpper() + QStringLiteral("X")}) {
        QSize size;
        EXPECT_TRUE(provider.requestImage(id, &size, QSize()).isNull());
        EXPECT_EQ(size, QSize(-1, -1));
    }
}

// Draws the expected card by the renderer itself and compares it pixel by pixel with the
// provider's, so the drawing below has to follow the provider's in format, background, scale and
// render hints.
TEST(TextStylePreviewTest, KaraokeStylesShowTheSecondWordAsCurrent)
{
    TextStylePreviewImageProvider provider;
    for (const char *id : {"karaoke-pop", "karaoke-highlight"}) {
        SCOPED_TRACE(id);
        const tovel::TextStyle *style = tovel::findTextStylePreset(QString::fromLatin1(id));
        ASSERT_NE(style, nullptr);
        tovel::Clip clip;
        clip.type = tovel::ClipType::Text;
        clip.textStyle = *style;
        // Draws the sample text with the given word as the current one, counted from 0; -1 makes
        // no word current.
        const auto drawn = [&](int word) {
            // The scale is 240 / 1080.0, about 0.22; dividing two integers would give 0.
            const tovel::StyledTextImage text = tovel::renderStyledText(
                clip, TextStylePreviewImageProvider::sampleText(), QRectF(0, 0, 240, 108), 240 / 1080.0, word);
            QImage card(240, 108, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, so without this fill the comparison would depend
            // on leftover memory.
            card.fill(Qt::transparent);
            QPainter painter(&card);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(text.rect.topLeft(), text.image);
            return card;
        };
        const QImage card = provider.requestImage(QString::fromLatin1(id), nullptr, QSize());
        EXPECT_EQ(card, drawn(1));
        // Shows that the current word changes the picture at all; otherwise the check above would
        // pass for a provider that marks no word.
        EXPECT_NE(card, drawn(-1));
    }
}
