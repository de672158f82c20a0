/*
 * Checks asset import on two levels: the plain functions that turn a duration, a path or a probe
 * result into stored facts, and the list model that shows a project's assets. The model tests
 * share a fixture whose library works directly on the fixture's own project, so a test can change
 * a record from outside and then look at either side. An import puts its rows in at once and
 * leaves the reading to jobs on the global thread pool, whose answers return as queued calls. A
 * test therefore checks the state right after the import, calls settle(), and then checks what was
 * applied. Signal spies have to be created before the step they count, and several keep their
 * totals through a whole test.
 */
#include "app/assetfacts.h"
#include "app/assetlibrary.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QThreadPool>
#include <QUrl>

using namespace tovel::test;

namespace {

// A JPEG whose EXIF block says "turn 90 degrees clockwise to show" (orientation 6).
QByteArray jpegWithOrientation6(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    {
        // The inner scope ends the buffer before the encoded bytes are cut apart below.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    // APP1 "Exif": a little-endian TIFF header and one IFD holding Orientation (0x0112, SHORT) = 6.
    const QByteArray tiff = QByteArray("II*\0\x08\0\0\0", 8) + QByteArray("\x01\0", 2)
        + QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12) + QByteArray("\0\0\0\0", 4);
    // The explicit lengths here and in the TIFF block matter: both hold zero bytes, and a
    // QByteArray made from a plain literal would stop at the first one.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two bytes but not the marker. The TIFF block has 8 + 2
    // + 12 + 4 = 26 bytes and the Exif prefix 6, so the length is 32 + 2 = 34.
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    // Segment lengths are stored high byte first, even though the TIFF data inside is
    // little-endian: 34 becomes 0x00 0x22.
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    // The first two bytes are the start-of-image marker. The new segment goes right behind it, and
    // the encoded image follows unchanged.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Replaces a file that already exists, and reports false if it can't be opened or takes fewer
// bytes than given. The QFile closes on return, so the next reader can open the path at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Binds a library to an emptied project before each test body runs, so row numbers in the tests
// start at 0 with the first asset added.
class AssetLibraryTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // A default Project is not taken to be empty. The order list and the record map are
        // separate containers and must be cleared together, before the library gets to see the
        // project.
        project.assetOrder.clear();
        project.assets.clear();
        library.setProject(&project);
    }

    // Waits until every job has handed its result back and it was applied.
    void settle()
    {
        // Finished jobs are not enough: their answers still wait in this thread's event queue. The
        // first pass below delivers them, the second handles what that delivery may have queued in
        // turn. If the pool is not done after 120 seconds, the assertion leaves only this helper,
        // and the test goes on, marked as failed.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(120000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The rows come in the order of the paths, which the tests rely on when they address an asset
    // by its row.
    void import(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        library.importUrls(urls);
    }

    // An asset record straight in the project, as a loaded project brings it.
    QString addRecord(const QString &name, tovel::AssetKind kind, const QString &path = QString())
    {
        tovel::Asset asset;
        asset.name = name;
        asset.kind = kind;
        // Without a path the record points into the temp directory, at a file that need not exist.
        // The record goes in behind the model's back, so no row signal is sent; most tests call
        // setProject() again afterwards to let the model see it.
        asset.path = path.isEmpty() ? tempPath(name) : path;
        return tovel::addAsset(project, asset);
    }

    // Gives a copy, so changing it does not touch the project; tests that want to alter a record
    // go through project.assets. The row must exist, since at() does not accept one out of range.
    tovel::Asset record(int row) const { return project.assets.value(project.assetOrder.at(row)); }

    // The order of these three members matters. The library holds a pointer to the project and the
    // tester one to the library, and members are destroyed in reverse, so each goes before the one
    // it points to.
    tovel::Project project;
    AssetLibrary library;
    // Not used by name in the tests: it listens to the model's signals and checks its consistency
    // at each one. In Fatal mode a broken model rule ends the whole test program, not just the
    // current test.
    QAbstractItemModelTester tester{&library, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

TEST(AssetFactsTest, DurationTexts)
{
    // Seconds are cut, not rounded: 59900000 us is 59.9 s and gives "00:59". The hour appears from
    // 3600 s on, without a leading zero. Zero and negative values give an empty text, while a
    // positive value under one second still gives "00:00".
    const struct {
        qint64 us;
        const char *text;
    } cases[] = {
        {0, ""},
        {-5, ""},
        {999999, "00:00"},
        {1000000, "00:01"},
        {59900000, "00:59"},
        {75000000, "01:15"},
        {3599999999, "59:59"},
        {3600000000, "1:00:00"},
        {3725000000, "1:02:05"},
        {36000000000 + 61000000, "10:01:01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatAssetDuration(c.us), QString::fromLatin1(c.text)) << c.us;
}

TEST(AssetFactsTest, SuffixTests)
{
    // Only the last suffix counts, in either case: "b.png.mov" is neither picture nor sound. A dot
    // in a folder name, as in "/a.png/b", has no effect, and a name that is nothing but a suffix,
    // ".wav", still counts as sound.
    const struct {
        const char *path;
        bool image;
        bool audio;
    } cases[] = {
        {"/a/b.PNG", true, false},   {"/a/b.jpeg", true, false}, {"/a/b.svg", true, false},
        {"/a/b.tif", true, false},   {"/a/b.webp", true, false}, {"/a/b.MP3", false, true},
        {"/a/b.aif", false, true},   {"/a/b.m4a", false, true},  {"/a/b.mp4", false, false},
        {"/a/b.png.mov", false, false}, {"/a/b", false, false},  {"/a.png/b", false, false},
        {"/a/b.", false, false},     {"/a/.wav", false, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isImageFile(QString::fromLatin1(c.path)), c.image) << c.path;
        EXPECT_EQ(isAudioFile(QString::fromLatin1(c.path)), c.audio) << c.path;
    }
}

TEST(AssetFactsTest, KindsAndFactsFromAProbe)
{
    // In these stream records kind 0 is a picture stream, 1 sound and 2 subtitles. Cover art is
    // also of kind 0, so only attachedPicture sets it apart from a real video stream.
    MediaStreamInfo cover;
    cover.kind = 0;
    cover.attachedPicture = true;
    cover.width = 64;
    cover.height = 64;
    cover.codecName = QStringLiteral("png");
    MediaStreamInfo sound;
    sound.kind = 1;
    sound.codecName = QStringLiteral("mp3");
    sound.sampleRate = 44100;
    sound.channels = 2;
    MediaStreamInfo picture;
    picture.kind = 0;
    picture.width = 1920;
    picture.height = 1080;
    picture.fps = 29.97;
    picture.rotationDegrees = 90;
    picture.codecName = QStringLiteral("h264");
    MediaStreamInfo subtitle;
    subtitle.kind = 2;
    subtitle.codecName = QStringLiteral("subrip");

    MediaProbeResult probe;
    probe.ok = true;
    // 3725000000 us is 3725 s, that is 1 h 2 min 5 s, hence the "1:02:05" below.
    probe.durationUs = 3725000000;

    // The cover comes first on purpose of the check: a rule that took the first picture stream as
    // video would make this song a film of 64 x 64.
    probe.streams = {cover, sound};
    tovel::Asset song = assetFromProbe(QStringLiteral("/no/song.mp3"), QStringLiteral("song.mp3"), probe);
    EXPECT_EQ(song.kind, tovel::AssetKind::Audio);
    EXPECT_EQ(song.duration, QStringLiteral("1:02:05"));
    EXPECT_EQ(song.width, 0); // cover art gives no picture size
    EXPECT_EQ(song.codecName, QStringLiteral("mp3"));
    EXPECT_TRUE(song.hasAudio && song.hasAudioKnown);
    EXPECT_EQ(song.sampleRate, 44100);
    EXPECT_TRUE(song.thumbnailPath.isEmpty() && song.filmstripPath.isEmpty()); // no such file

    // The sound comes first here, so the result can't depend on stream order: size, frame rate,
    // rotation and codec come from the picture, the channels from the sound.
    probe.streams = {sound, picture};
    const tovel::Asset film = assetFromProbe(QStringLiteral("/no/film.mov"), QStringLiteral("film.mov"), probe);
    EXPECT_EQ(film.kind, tovel::AssetKind::Video);
    EXPECT_EQ(film.width, 1920);
    EXPECT_EQ(film.height, 1080);
    EXPECT_DOUBLE_EQ(film.fps, 29.97);
    EXPECT_EQ(film.rotationDegrees, 90);
    EXPECT_EQ(film.codecName, QStringLiteral("h264")); // the picture's codec wins over the sound's
    EXPECT_EQ(film.channels, 2);

    // With neither picture nor sound the kind is Other. A probe that succeeded still settles the
    // question of audio, so hasAudioKnown is true while hasAudio is false.
    probe.streams = {subtitle};
    const tovel::Asset cues = assetFromProbe(QStringLiteral("/no/cues.mkv"), QStringLiteral("cues.mkv"), probe);
    EXPECT_EQ(cues.kind, tovel::AssetKind::Other);
    EXPECT_FALSE(cues.hasAudio);
    EXPECT_TRUE(cues.hasAudioKnown);

    // A picture suffix decides, whatever the streams; pictures have no duration text.
    probe.streams = {picture};
    const tovel::Asset still = assetFromProbe(QStringLiteral("/no/still.png"), QStringLiteral("still.png"), probe);
    EXPECT_EQ(still.kind, tovel::AssetKind::Image);
    // The probe's microseconds are stored even for a picture; only the text made from them is left
    // out.
    EXPECT_EQ(still.durationUs, 3725000000);
    EXPECT_TRUE(still.duration.isEmpty());
}

TEST_F(AssetLibraryTest, ImportOfGeneratedMedia)
{
    QString error;
    VideoFixture videoFixture;
    videoFixture.withAudio = true;
    const QString video = makeVideo(videoFixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    AudioFixture mp3Spec;
    mp3Spec.format = QStringLiteral("mp3");
    mp3Spec.coverArt = true;
    const QString mp3 = makeAudio(mp3Spec, &error);
    ASSERT_FALSE(mp3.isEmpty()) << error.toStdString();
    AudioFixture m4aSpec;
    m4aSpec.format = QStringLiteral("m4a");
    m4aSpec.channels = 1;
    m4aSpec.sampleRate = 44100;
    const QString m4a = makeAudio(m4aSpec, &error);
    ASSERT_FALSE(m4a.isEmpty()) << error.toStdString();

    // The copies get names that put the path handling to work, with spaces and a letter outside
    // ASCII.
    const QString film = tempPath(QStringLiteral("clip with sound ü.mp4"));
    const QString song = tempPath(QStringLiteral("song.mp3"));
    // Sound alone under a video suffix: the row has to start as video, judged by the suffix, and
    // become audio once the streams are known.
    const QString soundOnly = tempPath(QStringLiteral("sound only.mp4"));
    ASSERT_TRUE(QFile::copy(video, film));
    ASSERT_TRUE(QFile::copy(mp3, song));
    ASSERT_TRUE(QFile::copy(m4a, soundOnly));

    // A Matroska file with nothing but subtitles. Its last cue ends at 4 s, which is where the
    // expected "00:04" comes from.
    const QString cuesSource = tempPath(QStringLiteral("cues.srt"));
    ASSERT_TRUE(writeFile(cuesSource, "1\n00:00:00,500 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nWorld\n"));
    const QString cues = tempPath(QStringLiteral("cues.mkv"));
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), cuesSource, QStringLiteral("-c:s"), QStringLiteral("srt"), cues}, &error))
        << error.toStdString();

    const QString photo = tempPath(QStringLiteral("phone photo.jpg"));
    ASSERT_TRUE(writeFile(photo, jpegWithOrientation6(64, 32)));

    // The first 4096 bytes of a good film make a file with the right suffix that the probe can't
    // read.
    QFile whole(film);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString truncated = tempPath(QStringLiteral("truncated.mp4"));
    ASSERT_TRUE(writeFile(truncated, whole.read(4096)));
    const QString fakePicture = tempPath(QStringLiteral("notes.png"));
    ASSERT_TRUE(writeFile(fakePicture, "these are words, not pixels"));

    QSignalSpy removed(&library, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&library, &QAbstractItemModel::dataChanged);
    QSignalSpy metadata(&library, &AssetLibrary::assetMetadataChanged);
    QSignalSpy counts(&library, &AssetLibrary::countChanged);

    import({film, song, soundOnly, cues, photo, truncated, fakePicture});
    // Rows come at once, before any probe, with the kind the suffix suggests.
    ASSERT_EQ(library.count(), 7);
    // The count is announced once per row, not once per import.
    EXPECT_EQ(counts.size(), 7);
    EXPECT_EQ(library.data(library.index(1), AssetLibrary::KindRole).toString(), QStringLiteral("audio"));
    EXPECT_EQ(library.data(library.index(2), AssetLibrary::KindRole).toString(), QStringLiteral("video"));
    EXPECT_EQ(library.data(library.index(6), AssetLibrary::KindRole).toString(), QStringLiteral("image"));
    // 36 characters is the length of a UUID written without braces: 32 digits and 4 hyphens.
    EXPECT_EQ(library.assetIdAt(0).size(), 36);
    for (int row = 0; row < 7; ++row)
        EXPECT_TRUE(library.data(library.index(row), AssetLibrary::ReadingRole).toBool()) << row;

    settle();
    // The truncated file and the words with a picture suffix are gone again.
    ASSERT_EQ(library.count(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(library.assetAt(row).value(QStringLiteral("reading")).toBool()) << row;
    // The totals add up over both phases: 7 rows inserted and 2 removed make 9 count signals. The
    // 5 files that stay send one data change and one metadata signal each; the two removed ones
    // send neither.
    EXPECT_EQ(removed.size(), 2);
    EXPECT_EQ(counts.size(), 9);
    EXPECT_EQ(changed.size(), 5);
    EXPECT_EQ(metadata.size(), 5);
    for (const QList<QVariant> &arguments : changed) {
        const QList<int> roles = arguments.at(2).value<QList<int>>();
        // The eight roles run from 258 to 265. Role 257, the id, is not among them, because
        // reading a file leaves the id as it was.
        EXPECT_EQ(roles, (QList<int>{258, 259, 260, 261, 262, 263, 264, 265}));
    }

    // One line per surviving row, in import order. The photo is encoded as 64 x 32 but expected as
    // 32 x 64, since its orientation turns it by 90 degrees; files without a video stream or
    // picture have size 0 x 0.
    const struct {
        QString name;
        const char *kind;
        int width;
        int height;
        const char *duration;
        bool thumbnail;
        bool hasAudio;
    } expected[] = {
        {QStringLiteral("clip with sound ü.mp4"), "video", 320, 180, "00:02", true, true},
        {QStringLiteral("song.mp3"), "audio", 0, 0, "00:02", false, true},
        {QStringLiteral("sound only.mp4"), "audio", 0, 0, "00:02", false, true},
        {QStringLiteral("cues.mkv"), "other", 0, 0, "00:04", false, false},
        {QStringLiteral("phone photo.jpg"), "image", 32, 64, "", true, false},
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(expected[row].name.toStdString());
        const QVariantMap asset = library.assetAt(row);
        const tovel::Asset &stored = record(row);
        EXPECT_EQ(asset.value("name").toString(), expected[row].name);
        EXPECT_EQ(asset.value("kind").toString(), QString::fromLatin1(expected[row].kind));
        EXPECT_EQ(asset.value("width").toInt(), expected[row].width);
        EXPECT_EQ(asset.value("height").toInt(), expected[row].height);
        EXPECT_EQ(asset.value("duration").toString(), QString::fromLatin1(expected[row].duration));
        EXPECT_EQ(asset.value("assetIndex").toInt(), row);
        EXPECT_EQ(asset.value("id").toString(), library.assetIdAt(row));
        EXPECT_EQ(asset.value("path").toString(), QFileInfo(tempPath(expected[row].name)).absoluteFilePath());
        // The audio flags are read from the project's record, not from the map the model hands
        // out.
        EXPECT_EQ(stored.hasAudio, expected[row].hasAudio);
        EXPECT_TRUE(stored.hasAudioKnown);
        const QString thumbnail = library.thumbnailAt(row);
        EXPECT_EQ(!thumbnail.isEmpty() && QFileInfo::exists(thumbnail), expected[row].thumbnail);
        // A thumbnail is the filmstrip of anything but a video, which has a strip of its own.
        if (asset.value("kind") == QStringLiteral("video")) {
            EXPECT_NE(library.filmstripAt(row), thumbnail);
            EXPECT_EQ(QImage(library.filmstripAt(row)).size(), QSize(960, 68));
        } else {
            EXPECT_EQ(library.filmstripAt(row), thumbnail);
        }
    }
    // The length of an encoded file need not be exactly two seconds, so a tenth of a second is
    // allowed either way.
    EXPECT_NEAR(library.assetAt(0).value("durationSeconds").toDouble(), 2.0, 0.1);
    EXPECT_DOUBLE_EQ(library.assetAt(0).value("fps").toDouble(), 25.0);
    EXPECT_EQ(record(0).codecName, QStringLiteral("h264"));
    EXPECT_EQ(record(0).sampleRate, 48000);
    EXPECT_EQ(record(2).sampleRate, 44100);
    EXPECT_EQ(record(2).channels, 1);
    // The photo's thumbnail is turned as it is shown.
    const QImage thumbnail(library.thumbnailAt(4));
    // The pixels in the file are wider than high, so a thumbnail higher than wide shows that the
    // turn was applied to the image itself and not just to the reported size.
    EXPECT_GT(thumbnail.height(), thumbnail.width());
}

TEST_F(AssetLibraryTest, PicturesEveryReaderOfTheSetUpOpens)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    QStringList paths;
    for (const char *format : {"webp", "tiff", "gif", "bmp"}) {
        const QString path = tempPath(QStringLiteral("picture.") + QLatin1String(format));
        if (QByteArray(format) != "gif") { // Qt writes no GIF; an empty one is no picture
            // WebP and TIFF come from Qt's image format plugins; where those are not installed,
            // the save fails and the test stops here.
            ASSERT_TRUE(picture.save(path, format)) << format;
        }
        paths.append(path);
    }
    const QString svg = tempPath(QStringLiteral("drawing.svg"));
    ASSERT_TRUE(writeFile(svg, "<svg xmlns='http://www.w3.org/2000/svg' width='50' height='20'>"
                               "<rect width='50' height='20' fill='red'/></svg>"));
    // Index 2 is the GIF path, for which no file was written. The number depends on the order of
    // the format list above, so the two have to change together. What remains is webp, tiff, bmp
    // and then svg, matching the sizes below.
    paths.removeAt(2);
    paths.append(svg);

    import(paths);
    settle();
    ASSERT_EQ(library.count(), 4);
    // The drawing has no pixels of its own; its 50 x 20 comes from the width and height attributes
    // of the svg element.
    const QSize sizes[] = {QSize(40, 30), QSize(40, 30), QSize(40, 30), QSize(50, 20)};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(paths.at(row).toStdString());
        EXPECT_EQ(library.assetAt(row).value("kind").toString(), QStringLiteral("image"));
        EXPECT_EQ(QSize(library.assetAt(row).value("width").toInt(), library.assetAt(row).value("height").toInt()),
                  sizes[row]);
    }
}

TEST_F(AssetLibraryTest, WhatIsImportedAndWhatNot)
{
    const QString picture = tempPath(QStringLiteral("still.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString other = tempPath(QStringLiteral("other still.png"));
    ASSERT_TRUE(image.save(other));
    // A folder with a picture suffix, so the name alone would pass as an image.
    ASSERT_TRUE(QDir().mkpath(tempPath(QStringLiteral("folder.png"))));

    QSignalSpy edited(&library, &AssetLibrary::projectAssetsEdited);
    library.importUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(picture), QUrl(),
                        QUrl::fromLocalFile(tempPath(QStringLiteral("missing.png"))),
                        QUrl::fromLocalFile(tempPath(QStringLiteral("folder.png"))),
                        QUrl(QStringLiteral("https://example.invalid/clip.mp4"))});
    // One row for the file given twice; nothing for a missing file, a folder, an empty or a web URL.
    // The project changes once the file is read.
    EXPECT_EQ(library.count(), 1);
    EXPECT_EQ(edited.size(), 0);
    settle();
    EXPECT_EQ(edited.size(), 1);

    // The file again, also as upper-case "FILE://" text and a relative path: still one row.
    library.importUrls({QUrl(QStringLiteral("FILE://") + picture)});
    // The relative path becomes a URL without a scheme, and is resolved against the current
    // directory. It has to lead to the same file as the absolute one to be recognised as already
    // imported.
    const QString relative = QDir::current().relativeFilePath(picture);
    library.importUrls({QUrl(relative)});
    EXPECT_EQ(library.count(), 1);
    settle();
    // Giving a known file again is no edit, so the total stays at 1 from the first import.
    EXPECT_EQ(edited.size(), 1);

    library.importUrls({QUrl(QStringLiteral("file://") + other)});
    EXPECT_EQ(library.count(), 2);
    settle();
    EXPECT_EQ(library.count(), 2);
    EXPECT_EQ(edited.size(), 2);

    // Without a project nothing happens at all.
    library.setProject(nullptr);
    library.importUrls({QUrl::fromLocalFile(picture)});
    EXPECT_EQ(library.count(), 0);
    EXPECT_EQ(edited.size(), 2);
    EXPECT_TRUE(library.assetAt(0).isEmpty());
    EXPECT_EQ(library.indexOfId(QStringLiteral("x")), -1);
}

TEST_F(AssetLibraryTest, FilesThatCannotBeReadAreNamedWithTheReadersReasonAndChangeNothing)
{
    QString error;
    const QString video = makeVideo(VideoFixture(), &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    QFile whole(video);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QString truncated = tempPath(QStringLiteral("cut short.mp4"));
    // A third of the film keeps its beginning but not the rest, unlike the text file, which has no
    // media data at all.
    ASSERT_TRUE(writeFile(truncated, whole.read(whole.size() / 3)));
    const QString text = tempPath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeFile(text, "not a video, only words\n"));
    const QString picture = tempPath(QStringLiteral("broken.png"));
    // The eight signature bytes are those of a real PNG, so the file looks right at its start and
    // fails only when the reader goes on.
    ASSERT_TRUE(writeFile(picture, "\x89PNG\r\n\x1a\n and then nothing"));
    // A picture whose header claims 65000 x 65000: no reader can allocate it, even reduced, so it
    // would only ever show as nothing.
    const QString oversized = makeOversizedJpeg(65000, 65000, &error);
    ASSERT_FALSE(oversized.isEmpty()) << error.toStdString();
    const QString huge = tempPath(QStringLiteral("huge.jpg"));
    ASSERT_TRUE(QFile::copy(oversized, huge));

    QSignalSpy edited(&library, &AssetLibrary::projectAssetsEdited);
    QSignalSpy failed(&library, &AssetLibrary::importFailed);
    import({text, truncated, picture, huge});
    settle();
    EXPECT_EQ(library.count(), 0);
    EXPECT_EQ(edited.size(), 0) << "an import that added nothing changed the project";
    // Jobs may finish in any order. The map sorts by file name, so the comparison below does not
    // depend on which failure came first. Argument 1 of the signal is the name, argument 2 the
    // reason.
    QMap<QString, QString> reasons;
    for (const QList<QVariant> &signal : failed)
        reasons.insert(signal.at(1).toString(), signal.at(2).toString());
    EXPECT_EQ(reasons.keys(), (QList<QString>{"broken.png", "cut short.mp4", "huge.jpg", "notes.txt"}));
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << it.key().toStdString();
    EXPECT_EQ(reasons.value("huge.jpg"), QString::fromUtf8("too large to read, at 65000\u00d765000 pixels"));

    import({text, video});
    settle();
    EXPECT_EQ(library.count(), 1);
    EXPECT_EQ(edited.size(), 1);
}

TEST_F(AssetLibraryTest, ResultsForAnotherProjectAreDropped)
{
    QString error;
    const QString video = makeVideo(VideoFixture(), &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    import({video});
    ASSERT_EQ(library.count(), 1);
    const QString id = library.assetIdAt(0);

    // The project changes before the probe's answer is applied (answers are queued calls).
    tovel::Project next;
    next.assetOrder.clear();
    next.assets.clear();
    library.setProject(&next);
    // The spies start after the switch, so that what setProject() itself may send is not counted.
    QSignalSpy changed(&library, &QAbstractItemModel::dataChanged);
    QSignalSpy metadata(&library, &AssetLibrary::assetMetadataChanged);
    settle();
    EXPECT_EQ(library.count(), 0);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(metadata.isEmpty());
    // The old project keeps the row as it was made.
    EXPECT_EQ(project.assets[id].width, 0);
    EXPECT_TRUE(project.assets[id].thumbnailPath.isEmpty());

    // A failed probe for a project that is gone removes nothing from the new one.
    library.setProject(&project);
    const QString broken = tempPath(QStringLiteral("broken.mov"));
    ASSERT_TRUE(writeFile(broken, "no container"));
    import({broken});
    ASSERT_EQ(library.count(), 2);
    // The switch comes before settle(), so the failure arrives while the other project is set.
    library.setProject(&next);
    tovel::Asset keep;
    // Gives the new project a record at row 0, so there is something that a misdirected removal
    // could take away.
    keep.name = QStringLiteral("keep");
    tovel::addAsset(next, keep);
    settle();
    EXPECT_EQ(next.assetOrder.size(), 1);
    // The old project keeps both rows, the broken file's too, since the failure that would have
    // removed it was dropped.
    EXPECT_EQ(project.assetOrder.size(), 2);
}

TEST_F(AssetLibraryTest, ThumbnailsAreMadeAgainWhenTheirFilesGo)
{
    QString error;
    const QString video = makeVideo(VideoFixture(), &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    const QString picture = tempPath(QStringLiteral("still.png"));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    import({video, picture});
    settle();
    ASSERT_EQ(library.count(), 2);
    // The paths are kept from before the deletion, to check later that the files come back under
    // exactly these names.
    const QString thumbnail = library.thumbnailAt(0);
    const QString strip = library.filmstripAt(0);
    ASSERT_TRUE(QFileInfo::exists(thumbnail) && QFileInfo::exists(strip));

    // Everything in place: no job, no signal.
    QSignalSpy changed(&library, &QAbstractItemModel::dataChanged);
    QSignalSpy metadata(&library, &AssetLibrary::assetMetadataChanged);
    // With both records complete and their files present, the check for the whole library finds
    // nothing to do.
    library.ensureAllMedia();
    settle();
    EXPECT_TRUE(changed.isEmpty());

    // The cache was emptied: the pictures come back, under the same names.
    ASSERT_TRUE(QFile::remove(thumbnail));
    ASSERT_TRUE(QFile::remove(strip));
    library.ensureMedia(0);
    library.ensureMedia(0); // one job at a time per asset
    library.ensureMedia(5); // out of range: nothing
    settle();
    EXPECT_TRUE(QFileInfo::exists(thumbnail));
    EXPECT_TRUE(QFileInfo::exists(strip));
    // The same paths again change nothing the views show.
    EXPECT_TRUE(changed.isEmpty());

    // A picture whose filmstrip path went astray takes its thumbnail again.
    project.assets[library.assetIdAt(1)].filmstripPath.clear();
    // The path is copied from the record's thumbnail at once, without a job, so the signal is
    // checked before any settle(). It names role 264 alone, the filmstrip path.
    library.ensureMedia(1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(), QList<int>{264});
    EXPECT_EQ(library.filmstripAt(1), library.thumbnailAt(1));
    EXPECT_TRUE(metadata.isEmpty());

    // An asset of a loaded project without pictures yet gets them.
    const QString id = addRecord(QStringLiteral("loaded.mp4"), tovel::AssetKind::Video, video);
    library.setProject(&project);
    library.ensureMedia(library.indexOfId(id));
    settle();
    EXPECT_FALSE(project.assets[id].thumbnailPath.isEmpty());
    EXPECT_FALSE(project.assets[id].filmstripPath.isEmpty());
    // The spy was still empty before this asset, so the one signal belongs to it.
    EXPECT_EQ(metadata.count(), 1);
}

TEST_F(AssetLibraryTest, AudioPresence)
{
    QString error;
    VideoFixture silentFixture;
    const QString silent = makeVideo(silentFixture, &error);
    ASSERT_FALSE(silent.isEmpty()) << error.toStdString();
    VideoFixture soundFixture;
    soundFixture.withAudio = true;
    const QString sound = makeVideo(soundFixture, &error);
    ASSERT_FALSE(sound.isEmpty()) << error.toStdString();

    const QString quiet = addRecord(QStringLiteral("quiet"), tovel::AssetKind::Video, silent);
    const QString loud = addRecord(QStringLiteral("loud"), tovel::AssetKind::Video, sound);
    const QString known = addRecord(QStringLiteral("known"), tovel::AssetKind::Video, silent);
    // The record claims two channels while its file is silent. A probe would answer "no audio", so
    // hasAudio being true below shows that the stored number decided.
    project.assets[known].channels = 2;
    const QString gone = addRecord(QStringLiteral("gone"), tovel::AssetKind::Video, tempPath(QStringLiteral("gone.mp4")));
    library.setProject(&project);

    QSignalSpy metadata(&library, &AssetLibrary::assetMetadataChanged);
    // Channels already stored tell at once, without a probe.
    library.ensureAudioPresence(known);
    EXPECT_EQ(metadata.size(), 1);
    EXPECT_TRUE(project.assets[known].hasAudio && project.assets[known].hasAudioKnown);

    // Loud is asked for twice while its first job may still run, gone has no file, and the last
    // two ids match no record. Three answers follow, for quiet, loud and gone; with the one for
    // known that makes 4.
    for (const QString &id : {quiet, loud, loud, gone, QString(), QStringLiteral("no-such-id")})
        library.ensureAudioPresence(id);
    settle();
    EXPECT_EQ(metadata.size(), 4);
    EXPECT_FALSE(project.assets[quiet].hasAudio);
    EXPECT_TRUE(project.assets[quiet].hasAudioKnown);
    EXPECT_TRUE(project.assets[loud].hasAudio);
    EXPECT_EQ(project.assets[loud].sampleRate, 48000);
    EXPECT_EQ(project.assets[loud].channels, 2);
    EXPECT_FALSE(project.assets[gone].hasAudio); // a failed probe: no audio
    EXPECT_TRUE(project.assets[gone].hasAudioKnown);

    // Known stays known: no second probe.
    library.ensureAudioPresence(loud);
    settle();
    EXPECT_EQ(metadata.size(), 4);
}

TEST_F(AssetLibraryTest, Sorting)
{
    QSignalSpy resets(&library, &QAbstractItemModel::modelReset);
    QSignalSpy counts(&library, &AssetLibrary::countChanged);
    // Sorting is tried with no asset and then with one: neither may reset the model.
    library.sortByName();
    library.sortByKind();
    addRecord(QStringLiteral("only"), tovel::AssetKind::Video);
    library.sortByName();
    library.sortByKind();
    EXPECT_TRUE(resets.isEmpty()); // fewer than two assets: nothing

    // The library lets go of the project while its containers are emptied, so the model is not
    // attached to rows that vanish without a signal.
    library.setProject(nullptr);
    project.assetOrder.clear();
    project.assets.clear();
    library.setProject(&project);
    // Cleared so that the totals at the end count the two sorts and not the changes of project.
    resets.clear();
    counts.clear();

    const struct {
        const char *name;
        tovel::AssetKind kind;
    } rows[] = {
        {"b", tovel::AssetKind::Video}, {"A", tovel::AssetKind::Image}, {"c", tovel::AssetKind::Audio},
        {"Ärger", tovel::AssetKind::Other}, {"a2", tovel::AssetKind::Video}, {"B1", tovel::AssetKind::Audio},
    };
    for (const auto &row : rows)
        addRecord(QString::fromUtf8(row.name), row.kind);
    const auto names = [&] {
        QStringList list;
        for (int i = 0; i < library.count(); ++i)
            list.append(library.data(library.index(i), AssetLibrary::NameRole).toString());
        return list;
    };

    library.sortByName();
    // Case is ignored, so "A" and "a2" come before "b" and "B1". The umlaut sorts behind "c" and
    // not next to "A", so this is no dictionary order of a language.
    EXPECT_EQ(names(), (QStringList{"A", "a2", "b", "B1", "c", "Ärger"}));
    library.sortByKind();
    // The kinds follow each other as audio, image, other, video, and within a kind the names are
    // in order. The list was already sorted by name, so this does not tell whether the sort
    // compares names itself or keeps the earlier order.
    EXPECT_EQ(names(), (QStringList{"B1", "c", "A", "Ärger", "a2", "b"}));
    // Each effective sort sends one reset and one count signal, although the number of rows stays
    // the same.
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(counts.size(), 2);
}

TEST_F(AssetLibraryTest, QueriesOutOfRange)
{
    const QString id = addRecord(QStringLiteral("clip.mp4"), tovel::AssetKind::Video);
    project.assets[id].durationUs = 0;
    // An id in the order without a record is counted, with empty data.
    project.assetOrder.append(QStringLiteral("orphan"));
    library.setProject(&project);
    ASSERT_EQ(library.count(), 2);

    // Qt::UserRole is 256 and the model's roles run from 257 to 265, so 256 and 266 are the
    // nearest values outside on either side.
    EXPECT_FALSE(library.data(library.index(0), Qt::UserRole).isValid());
    EXPECT_FALSE(library.data(library.index(0), Qt::UserRole + 10).isValid());
    EXPECT_FALSE(library.data(library.index(0), Qt::DisplayRole).isValid());
    EXPECT_TRUE(library.data(library.index(0), AssetLibrary::IdRole).isValid());
    // A duration of 0 is a valid number but has an empty text.
    EXPECT_DOUBLE_EQ(library.data(library.index(0), AssetLibrary::DurationSecondsRole).toDouble(), 0.0);
    EXPECT_TRUE(library.data(library.index(0), AssetLibrary::DurationRole).toString().isEmpty());
    EXPECT_FALSE(library.data(library.index(1), AssetLibrary::IdRole).isValid());
    EXPECT_TRUE(library.assetAt(1).isEmpty());
    // The id is read from the order list, so it can be found for a row whose record is missing,
    // though the data for the id role is invalid there.
    EXPECT_EQ(library.assetIdAt(1), QStringLiteral("orphan"));
    EXPECT_EQ(library.indexOfId(QStringLiteral("orphan")), 1);
    // With two rows, -1 and 2 are the values just outside the range.
    for (int row : {-1, 2}) {
        EXPECT_TRUE(library.assetAt(row).isEmpty());
        EXPECT_TRUE(library.assetIdAt(row).isEmpty());
        EXPECT_TRUE(library.thumbnailAt(row).isEmpty());
        EXPECT_TRUE(library.filmstripAt(row).isEmpty());
    }
    EXPECT_EQ(library.roleNames().size(), 9);
    // These numbers are also written out in the role lists checked by the import and thumbnail
    // tests, so a role inserted before others shifts them and breaks those checks too.
    EXPECT_EQ(library.roleNames().value(257), QByteArray("id"));
    EXPECT_EQ(library.roleNames().value(264), QByteArray("filmstripPath"));
    EXPECT_EQ(library.roleNames().value(265), QByteArray("reading"));
    // The model is a flat list: a row used as parent has no children.
    EXPECT_EQ(library.rowCount(library.index(0)), 0);
}
