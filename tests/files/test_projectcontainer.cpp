/*
 * Saves projects to container files, reads them back and unpacks them, comparing bytes, messages
 * and folder listings with fixed expectations. Data runs from a ProjectSaveRequest through
 * ProjectContainer::save into a file, then through readInfo for the manifest and load for the
 * media, which fills a hash from original path to unpacked path. Rejection tests go round the
 * writer: assembleContainer frames a hand-made manifest with a correct header, and readError and
 * loadError turn the outcome into one string that a table can compare. The layout (52-byte header,
 * compressed manifest, blobs, one 32-byte digest per blob) stands in the helpers as plain numbers,
 * so a format change has to be followed there.
 */
#include "files/projectcontainer.h"
#include "files/replacingfile.h"
#include "files/zstdcodec.h"
#include "model/projectdocument.h"

#include "support/mediafixtures.h"
#include "support/qtprinters.h"
#include "support/smalldisk.h"
#include "support/tempdirtest.h"
#include "testpackagebuilder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>

#include <zstd.h>

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tovel::test;

namespace {

// Already in the form the reader accepts: 36 characters, lower-case hex. ManifestChecks derives
// its bad ids from it, for instance by replacing the first character with "g", so a new value must
// stay a valid UUID.
const QString kProjectId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Gives the 32 raw digest bytes, not hex text, because the header and the trailer hold digests in
// that form and are compared byte by byte.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The same size and seed give the same bytes on each run, so failures repeat. The bytes barely
// compress, which the full-disk test relies on, and different seeds keep two media from being
// mistaken for each other.
QByteArray pseudoRandom(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    // The buffer starts out undefined; the loop below has to write every index before it is
    // returned.
    QByteArray bytes(size, Qt::Uninitialized);
    // bounded(256) yields 0 to 255, and the cast to char keeps the bit pattern, so all byte values
    // can occur, NUL included.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

// Has no "id" member. The round-trip test expects it back unchanged, so a save under an id that is
// already valid may not add anything to the document.
QJsonObject sampleDocument()
{
    return QJsonObject{{"version", 3},
                       {"name", "Holiday"},
                       {"tracks", QJsonArray{QJsonObject{{"type", "video"}, {"clips", QJsonArray()}}}},
                       {"playheadUs", 1500000.0},
                       {"snapEnabled", true},
                       {"rippleEnabled", false}};
}

// A request without media, which saves as header and manifest alone; tests append their own media
// and change single fields.
ProjectSaveRequest sampleRequest()
{
    ProjectSaveRequest request;
    request.document = sampleDocument();
    request.id = kProjectId;
    request.title = "Holiday";
    request.author = "Ana";
    request.description = "Two weeks by the sea";
    // Both times are UTC and in whole seconds, so the exact comparison after reading does not
    // depend on the machine's time zone or on how fractions are written.
    request.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::UTC);
    request.modifiedAt = QDateTime(QDate(2024, 5, 2), QTime(11, 30, 15), Qt::UTC);
    // The order matters: the round trip looks at index 1 and expects "fx-pack" with both kinds,
    // which also covers an entry with an empty text.
    request.addons = {ProjectAddonRef{"fonts-latin", "1.2.0", "Latin fonts", {"fonts"}},
                      ProjectAddonRef{"fx-pack", "3.0.0", "", {"effects", "transitions"}}};
    return request;
}

// Leaves blob and file name at their defaults, since the writer assigns both. The path is not
// checked here: embedded is a wish, and a file that is missing at save time ends up as a
// reference.
ProjectMediaEntry media(const QString &path, bool embedded, ProjectMediaRole role = ProjectMediaRole::Source)
{
    ProjectMediaEntry entry;
    entry.originalPath = path;
    entry.role = role;
    entry.embedded = embedded;
    return entry;
}

// The regions of a container file as a test sees them.
struct ContainerBytes {
    // Length of the compressed manifest, from header offset 12. The blob area starts at 52 plus
    // this value.
    quint32 storedSize = 0;
    // Length of the manifest after decompression, from header offset 16; zstdDecompress needs it
    // as the expected size.
    quint32 manifestSize = 0;
    QJsonObject manifest;
    // The stored blobs back to back. The offsets in the manifest's blob table count from the start
    // of this area, not from the start of the file.
    QByteArray blobArea;
    // One 32-byte SHA-256 per blob, in blob table order, so digest i begins at 32 * i.
    QByteArray trailer;
};

// Cuts a file by its own header and needs at least 52 bytes, because the sizes are read without a
// length check. With a manifest stored in 300 bytes and one blob of 5000, the file has 52 + 300 +
// 5000 + 32 = 5384 bytes, and the blob area is the 5000 bytes from position 352.
ContainerBytes splitContainer(const QByteArray &file)
{
    ContainerBytes c;
    c.storedSize = qFromLittleEndian<quint32>(file.constData() + 12);
    c.manifestSize = qFromLittleEndian<quint32>(file.constData() + 16);
    QByteArray json;
    // EXPECT and not ASSERT, here and in the other helpers that return a value: a gtest ASSERT
    // returns without a value and compiles in void functions only.
    EXPECT_TRUE(zstdDecompress(file.mid(52, c.storedSize), c.manifestSize, &json, nullptr));
    c.manifest = QJsonDocument::fromJson(json).object();
    // The trailer does not state its own length, so the manifest has to be decoded before the end
    // of the blob area can be found.
    const qsizetype blobCount = c.manifest["blobs"].toArray().size();
    c.blobArea = file.mid(52 + c.storedSize, file.size() - 52 - c.storedSize - 32 * blobCount);
    c.trailer = file.right(32 * blobCount);
    return c;
}

// A container from hand-made parts, with a correct header for the given manifest text.
QByteArray assembleContainer(const QByteArray &manifestJson, const QByteArray &blobArea = {},
                             const QByteArray &trailer = {})
{
    // Kept in a variable because the header needs the compressed length before the bytes
    // themselves are appended.
    const QByteArray stored = zstdCompress(manifestJson, 3);
    QByteArray header(52, '\0');
    // Copies the eight letters without the literal's terminating NUL; the revision number follows
    // directly at offset 8.
    std::memcpy(header.data(), "TOVELPRJ", 8);
    qToLittleEndian<quint32>(1, header.data() + 8);
    qToLittleEndian<quint32>(quint32(stored.size()), header.data() + 12);
    qToLittleEndian<quint32>(quint32(manifestJson.size()), header.data() + 16);
    // The digest covers the manifest text before compression. A reader can therefore compare it
    // only after decompressing, which is why damaged compressed bytes and a damaged digest give
    // different messages in HeaderChecksInOrder.
    std::memcpy(header.data() + 20, sha256(manifestJson).constData(), 32);
    // Blob area and trailer are appended as given. Nothing checks that they match the manifest, so
    // a test can leave out the trailer or pass a digest of other bytes.
    return header + stored + blobArea + trailer;
}

// Serialises compactly, as the writer does, and hands over to the text version. Manifests that are
// not JSON objects have to use the text version directly.
QByteArray assembleContainer(const QJsonObject &manifest, const QByteArray &blobArea = {},
                             const QByteArray &trailer = {})
{
    return assembleContainer(QJsonDocument(manifest).toJson(QJsonDocument::Compact), blobArea, trailer);
}

// A manifest with one raw blob holding content, named by one embedded entry.
QJsonObject oneBlobManifest(const QByteArray &content, const QString &fileName = "clip.mp4")
{
    // Valid as it stands when it is joined with the content and its digest, so a test that changes
    // one field knows which rule was broken. For "0123456789" the blob has offset 0 and both sizes
    // 10, because a raw blob is stored at its full size.
    return QJsonObject{
        {"format", QJsonObject{{"version", "1.0.0"}, {"app", "Tovel"}, {"appVersion", "0.1.1"}}},
        {"project", QJsonObject{{"id", kProjectId}, {"title", "T"}}},
        {"addons", QJsonArray()},
        {"blobs", QJsonArray{QJsonObject{{"offset", 0},
                                         {"storedSize", double(content.size())},
                                         {"size", double(content.size())},
                                         {"codec", "raw"}}}},
        {"media", QJsonArray{QJsonObject{{"originalPath", "/home/ana/clip.mp4"},
                                         {"role", "source"},
                                         {"storage", "embedded"},
                                         {"fileName", fileName},
                                         {"blob", 0}}}},
        {"document", sampleDocument()}};
}

// Keeps source media below "media/" and containers directly in the temporary folder. A listing of
// the plain files there then shows the containers and whatever a save left beside them, which the
// cancel test uses.
class ProjectContainerTest : public TempDirTest {
protected:
    // The relative name may hold folders: "shots/clip.mp4" becomes media/shots/clip.mp4. A second
    // call with the same name replaces the content, and the path is returned even when the write
    // failed and was reported.
    QString writeMedia(const QString &relative, const QByteArray &bytes)
    {
        const QString path = tempPath("media/" + relative);
        EXPECT_TRUE(writeTestFile(path, bytes));
        return path;
    }

    // For saves that must succeed; tests that expect a refusal call ProjectContainer::save
    // themselves. The default name makes repeated saves in one test replace the same file.
    QString save(const ProjectSaveRequest &request, const ProjectContainer::Progress &progress = {},
                 const QString &name = "project.tovel")
    {
        QString error;
        const QString path = tempPath(name);
        EXPECT_TRUE(ProjectContainer::save(path, request, progress, &error)) << error.toStdString();
        return path;
    }

    // Returns "<ok>" for a file that is accepted, so one table can hold good and bad cases. Each
    // call overwrites crafted.tovel, and only the manifest is read, no media are unpacked.
    QString readError(const QByteArray &bytes)
    {
        const QString path = tempPath("crafted.tovel");
        EXPECT_TRUE(writeTestFile(path, bytes));
        QString error;
        return ProjectContainer::readInfo(path, &error) ? QStringLiteral("<ok>") : error;
    }

    // Like readError, but unpacks into dest, so that a test can look at what is left in the folder
    // after a failure. The paths argument may stay null.
    QString loadError(const QByteArray &bytes, const QString &dest, QHash<QString, QString> *paths = nullptr)
    {
        const QString path = tempPath("crafted.tovel");
        EXPECT_TRUE(writeTestFile(path, bytes));
        QString error;
        return ProjectContainer::load(path, dest, {}, paths, &error) ? QStringLiteral("<ok>") : error;
    }
};

} // namespace

// Checks the format twice: first the raw regions with splitContainer and plain zstd calls, then
// the same file through the reader. A mistake that writer and reader share would pass the second
// half, but not the first.
TEST_F(ProjectContainerTest, EmbeddedMediaRoundTripByteForByte)
{
    QString error;
    VideoFixture videoFixture;
    videoFixture.width = 1280;
    videoFixture.height = 720;
    videoFixture.seconds = 4.0;
    videoFixture.withAudio = true;
    const QString video = makeVideo(videoFixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    AudioFixture audioFixture;
    audioFixture.seconds = 12.0;
    const QString wav = makeAudio(audioFixture, &error);
    ASSERT_FALSE(wav.isEmpty()) << error.toStdString();
    const QString image = makeImage(640, 360, "png", &error);
    ASSERT_FALSE(image.isEmpty()) << error.toStdString();
    // Two full MiB and five bytes more, so the last piece of the copy is a short one.
    const QString bin = writeMedia("noise.bin", pseudoRandom(2 * 1048576 + 5, 3));
    QByteArray faceJson = "{\"fps\":25,\"frames\":[";
    // The first frame gets no comma before it, which keeps the text valid JSON; 2000 equal frames
    // make it compress well.
    for (int i = 0; i < 2000; ++i)
        faceJson += QByteArray(i ? "," : "") + "[{\"x\":0.5,\"y\":0.4}]";
    faceJson += "]}";
    // The suffix .dat says nothing about text. This file is compressed because of its FaceTrack
    // role, while the matte below stays raw.
    const QString face = writeMedia("face-1-2.dat", faceJson);
    const QString matte = writeMedia("matte.mp4", pseudoRandom(70000, 4));

    ProjectSaveRequest request = sampleRequest();
    // The fifth entry is a mere reference, so entry and blob indices part from there on: the matte
    // is media[5] but blob 4, and seven entries share six blobs.
    request.media = {media(video, true),
                     media(wav, true),
                     media(image, true),
                     media(bin, true),
                     media("/home/ana/elsewhere.mov", false),
                     media(matte, true, ProjectMediaRole::Matte),
                     media(face, true, ProjectMediaRole::FaceTrack)};
    const QString path = save(request);

    // The file's regions, as the format lays them out.
    const QByteArray file = readTestFile(path);
    // Must stop the test when it fails, since the lines below read header fields at fixed
    // positions.
    ASSERT_GT(file.size(), 52);
    EXPECT_EQ(file.left(8), "TOVELPRJ");
    EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 8), 1u);
    const ContainerBytes parts = splitContainer(file);
    QByteArray json;
    // Decompressed once more because splitContainer keeps the parsed object only, while the digest
    // and the next comparison need the exact text.
    ASSERT_TRUE(zstdDecompress(file.mid(52, parts.storedSize), parts.manifestSize, &json, nullptr));
    EXPECT_EQ(file.mid(20, 32), sha256(json));
    // Parsing and writing the manifest again gives the same bytes, so the stored text is Qt's
    // compact form without extra spaces or line breaks.
    EXPECT_EQ(json, QJsonDocument(parts.manifest).toJson(QJsonDocument::Compact));
    // The zstd frame states the uncompressed size itself, and it has to agree with the header's
    // field.
    EXPECT_EQ(ZSTD_getFrameContentSize(file.constData() + 52, parts.storedSize), parts.manifestSize);

    // The embedded sources in entry order without the reference, which is also the order of the
    // blobs; codecs below runs in step with it.
    const QList<QString> sources{video, wav, image, bin, matte, face};
    const QList<QString> codecs{"raw", "zstd", "raw", "raw", "raw", "zstd"};
    const QJsonArray blobs = parts.manifest["blobs"].toArray();
    ASSERT_EQ(blobs.size(), 6);
    quint64 offset = 0;
    qint64 totalSize = 0;
    for (int i = 0; i < 6; ++i) {
        const QByteArray content = readTestFile(sources[i]);
        const QJsonObject blob = blobs[i].toObject();
        EXPECT_EQ(blob["codec"].toString(), codecs[i]) << i;
        // Each blob starts where the previous one ended. The running offset grows by storedSize,
        // the length in the file, and not by the length of the content.
        EXPECT_EQ(quint64(blob["offset"].toDouble()), offset) << i;
        EXPECT_EQ(qint64(blob["size"].toDouble()), content.size()) << i;
        const QByteArray stored = parts.blobArea.mid(qsizetype(offset), qsizetype(blob["storedSize"].toDouble()));
        if (codecs[i] == "raw") {
            EXPECT_EQ(stored, content) << i;
        } else {
            QByteArray unpacked;
            ASSERT_TRUE(zstdDecompress(stored, content.size(), &unpacked, nullptr));
            EXPECT_EQ(unpacked, content) << i;
            EXPECT_LT(stored.size(), content.size()) << i;
        }
        // The digest is taken of the unpacked content for both codecs, so it also catches a block
        // that decompresses without error to something else.
        EXPECT_EQ(parts.trailer.mid(32 * i, 32), sha256(content)) << i;
        offset += quint64(blob["storedSize"].toDouble());
        totalSize += content.size();
    }
    // Header, manifest, blobs and six digests account for the whole file: there is no padding and
    // nothing after the trailer.
    EXPECT_EQ(file.size(), qsizetype(52 + parts.storedSize + offset + 32 * 6));
    EXPECT_GT(totalSize, 3 * 1048576);

    // Read back: manifest, document and every unpacked file.
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    EXPECT_EQ(info->formatVersion, "1.0.0");
    EXPECT_EQ(info->appVersion, "0.1.1");
    EXPECT_EQ(info->id, kProjectId);
    EXPECT_EQ(info->title, "Holiday");
    EXPECT_EQ(info->author, "Ana");
    EXPECT_EQ(info->description, "Two weeks by the sea");
    EXPECT_EQ(info->createdAt, request.createdAt);
    EXPECT_EQ(info->modifiedAt, request.modifiedAt);
    ASSERT_EQ(info->addons.size(), 2);
    EXPECT_EQ(info->addons[1].id, "fx-pack");
    EXPECT_EQ(info->addons[1].kinds, QStringList({"effects", "transitions"}));
    EXPECT_EQ(info->document, request.document);
    // Counts content before compression, so it tells what unpacking will need and not how large
    // the container is.
    EXPECT_EQ(info->embeddedBytes, totalSize);
    ASSERT_EQ(info->media.size(), 7);
    EXPECT_FALSE(info->media[4].embedded);
    // A reference names no blob, and -1 marks that; 0 would be the first blob.
    EXPECT_EQ(info->media[4].blob, -1);
    EXPECT_EQ(info->media[5].role, ProjectMediaRole::Matte);
    EXPECT_EQ(info->media[6].role, ProjectMediaRole::FaceTrack);

    // Neither folder exists yet; load has to create both levels.
    const QString dest = tempPath("unpacked/media");
    QHash<QString, QString> paths;
    std::vector<std::pair<qint64, qint64>> calls;
    ASSERT_TRUE(ProjectContainer::load(path, dest,
                                       [&](qint64 done, qint64 total) {
                                           calls.emplace_back(done, total);
                                           return true;
                                       },
                                       &paths, &error))
        << error.toStdString();
    // Only embedded media get an entry. The reference is missing from the hash, so a caller keeps
    // using its original path.
    EXPECT_EQ(paths.size(), 6);
    EXPECT_FALSE(paths.contains("/home/ana/elsewhere.mov"));
    for (const QString &source : sources) {
        ASSERT_TRUE(paths.contains(source)) << source.toStdString();
        // Unpacked files lie side by side in dest, whatever folders they came from. The names
        // survive unchanged here because no two of them are equal.
        EXPECT_EQ(QFileInfo(paths[source]).absolutePath(), QDir(dest).absolutePath());
        EXPECT_EQ(QFileInfo(paths[source]).fileName(), QFileInfo(source).fileName());
        EXPECT_EQ(readTestFile(paths[source]), readTestFile(source)) << source.toStdString();
    }
    ASSERT_FALSE(calls.empty());
    // Progress ends with done equal to total, both in unpacked bytes, although two of the blobs
    // are stored shorter.
    EXPECT_EQ(calls.back(), std::make_pair(totalSize, totalSize));
}

TEST_F(ProjectContainerTest, ProgressCountsMediaBytesAndCancelKeepsTheOldFile)
{
    // Three full MiB and 100 bytes, so the raw copy reports four times.
    const QString big = writeMedia("big.mp4", pseudoRandom(3 * 1048576 + 100, 1));
    // Fourteen bytes 5000 times make 70000, less than one compression step. The suffix .txt
    // selects compression.
    const QString text = writeMedia("notes.txt", QByteArray("subtitle line\n").repeated(5000));
    ProjectSaveRequest request = sampleRequest();
    // The raw file comes first in the request, yet the first report below is for the text:
    // compression is done before the blobs are written.
    request.media = {media(big, true), media(text, true)};
    // 3145728 + 100 + 70000 = 3215828, the total that each report has to carry.
    const qint64 total = 3 * 1048576 + 100 + 14 * 5000;

    std::vector<std::pair<qint64, qint64>> calls;
    const QString path = save(request, [&](qint64 done, qint64 all) {
        calls.emplace_back(done, all);
        return true;
    });
    // The compressed blob as it is compressed (one step for its 70000 bytes), then four chunks of
    // the raw blob.
    ASSERT_EQ(calls.size(), 5u);
    // Strictly growing: no step is reported twice, and writing the compressed blob adds no report
    // of its own.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i].first, calls[i - 1].first);
    EXPECT_EQ(calls.front(), std::make_pair(qint64(70000), total));
    EXPECT_EQ(calls[1], std::make_pair(qint64(70000 + 1048576), total));
    EXPECT_EQ(calls.back(), std::make_pair(total, total));

    const QByteArray before = readTestFile(path);
    // The callback returns false on call number stopAt. Call 1 falls into the compression, call 4
    // into the raw copy, and call 5 comes when all bytes are counted; a refusal there still has to
    // cancel the save.
    for (const int stopAt : {1, 4, 5}) {
        int count = 0;
        QString error;
        // Gives the second save other content, so that a file replaced by mistake would differ
        // from the bytes kept in before.
        request.title = "Changed";
        EXPECT_FALSE(ProjectContainer::save(path, request, [&](qint64, qint64) { return ++count < stopAt; }, &error));
        EXPECT_EQ(error, "Cancelled");
        // No further report follows once the callback has refused.
        EXPECT_EQ(count, stopAt);
        EXPECT_EQ(readTestFile(path), before) << stopAt;
        // A temporary left beside the project would appear here. The source media lie in a
        // subfolder and are not listed.
        EXPECT_EQ(QDir(tempPath()).entryList(QDir::Files), QStringList({"project.tovel"})) << stopAt;
    }
    QString error;
    // Without an older file at the target, a cancelled save must not create one.
    EXPECT_FALSE(ProjectContainer::save(tempPath("new.tovel"), request, [](qint64, qint64) { return false; }, &error));
    EXPECT_FALSE(QFileInfo::exists(tempPath("new.tovel")));
}

// Compressing large text-like media takes a while before anything is written: it reports progress
// step by step and can be cancelled there.
TEST_F(ProjectContainerTest, CompressionReportsProgressAndCanBeCancelled)
{
    const qint64 size = 3 * 1048576 + 5;
    // The text has 22 bytes; size / 22 + 1 repeats give at least the wanted length, and left cuts
    // it to 3145733 bytes exactly.
    const QString wav = writeMedia("long.wav", QByteArray("RIFF and some samples ").repeated(size / 22 + 1).left(size));
    ProjectSaveRequest request = sampleRequest();
    request.media = {media(wav, true)};

    std::vector<std::pair<qint64, qint64>> calls;
    const QString path = save(request, [&](qint64 done, qint64 all) {
        calls.emplace_back(done, all);
        return true;
    });
    // Three full steps and one of five bytes, all from the compression. The exact list also shows
    // that writing the finished blob does not count the same bytes again.
    EXPECT_EQ(calls, (std::vector<std::pair<qint64, qint64>>{
                         {1048576, size}, {2 * 1048576, size}, {3 * 1048576, size}, {size, size}}));
    QString error;
    QHash<QString, QString> paths;
    ASSERT_TRUE(ProjectContainer::load(path, tempPath("dest"), {}, &paths, &error)) << error.toStdString();
    EXPECT_EQ(readTestFile(paths.value(wav)), readTestFile(wav));

    const QByteArray before = readTestFile(path);
    // Refuses the second of four steps, at a point where nothing has been written yet.
    int count = 0;
    request.title = "Changed";
    EXPECT_FALSE(ProjectContainer::save(path, request, [&](qint64, qint64) { return ++count < 2; }, &error));
    EXPECT_EQ(error, "Cancelled");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(readTestFile(path), before);
}

// A compressed file written to between the planning and its reading is stored as it is read, longer
// or shorter; the total follows, so that done still ends at the total.
TEST_F(ProjectContainerTest, CompressedMediaChangedWhileSavingAreStoredAsRead)
{
    // The subtitle file has 36 * 50 = 1800 bytes when the save is planned. It then becomes 18000
    // or 5 bytes long, so both directions are covered.
    for (const QByteArray &later : {QByteArray("grown ").repeated(3000), QByteArray("short")}) {
        SCOPED_TRACE(later.size());
        const QString first = writeMedia("first.txt", QByteArray("first ").repeated(2000));
        const QString second = writeMedia("second.srt", QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n\n").repeated(50));
        ProjectSaveRequest request = sampleRequest();
        request.media = {media(first, true), media(second, true)};
        std::vector<std::pair<qint64, qint64>> calls;
        const QString path = save(request, [&](qint64 done, qint64 total) {
            // The first report comes while first.txt is being compressed: the sizes are planned by
            // then, but second.srt has not been read. The check for empty calls makes the change
            // happen once.
            if (calls.empty()) {
                EXPECT_TRUE(writeTestFile(second, later)); // while the first file is compressed
            }
            calls.emplace_back(done, total);
            return true;
        });
        ASSERT_FALSE(calls.empty());
        // 12000 + 18000 = 30000 in the first round and 12000 + 5 = 12005 in the second, not the
        // 13800 that was planned. A progress bar would otherwise stop short or run past its end.
        EXPECT_EQ(calls.back(), std::make_pair(qint64(12000 + later.size()), qint64(12000 + later.size())));
        QString error;
        QHash<QString, QString> paths;
        ASSERT_TRUE(ProjectContainer::load(path, tempPath("dest"), {}, &paths, &error)) << error.toStdString();
        // Compared with the text written during the save, since the file as it was planned no
        // longer exists.
        EXPECT_EQ(readTestFile(paths.value(second)), later);
        EXPECT_EQ(readTestFile(paths.value(first)), readTestFile(first));
    }
}

// Runs the same data through zstdCompress with and without a progress callback, because both ways
// must give a frame that fits its memory, states its size and unpacks to the input.
TEST(ZstdCodec, CompressedBlocksHoldNoMoreThanTheirSize)
{
    // 8 * 131072 = 1048576 bytes, exactly one step, so an extra empty step at the end would show
    // in the list of steps.
    const QByteArray data = QByteArray("abcdefgh").repeated(1 << 17);
    for (const bool stepped : {false, true}) {
        std::vector<qint64> steps;
        // Stays empty in the first round; an empty function means compression without reports.
        std::function<bool(qint64)> progress;
        if (stepped)
            progress = [&](qint64 consumed) {
                steps.push_back(consumed);
                return true;
            };
        const QByteArray compressed = zstdCompress(data, 10, progress);
        ASSERT_FALSE(compressed.isEmpty()) << stepped;
        EXPECT_LT(compressed.size(), data.size() / 100) << stepped;
        // The result holds no spare memory. A buffer sized for the worst case would keep about a
        // MiB for a few stored bytes, for as long as the save holds the block.
        EXPECT_EQ(compressed.capacity(), compressed.size()) << stepped;
        EXPECT_EQ(ZSTD_getFrameContentSize(compressed.constData(), size_t(compressed.size())), quint64(data.size()));
        QByteArray back;
        ASSERT_TRUE(zstdDecompress(compressed, data.size(), &back, nullptr));
        EXPECT_EQ(back, data);
        if (stepped) {
            // The callback receives the bytes consumed of the input, not the compressed bytes
            // produced.
            EXPECT_EQ(steps, std::vector<qint64>({data.size()}));
        }
    }
    // Stopped at the first step.
    EXPECT_TRUE(zstdCompress(data + data, 10, [](qint64) { return false; }).isEmpty());
    // Empty input still gives a frame with a header, which differs from the empty array that a
    // cancelled call returns.
    const QByteArray empty = zstdCompress(QByteArray(), 3);
    // Starts out filled, so that the check below shows that decompressing replaces old content
    // even when the result is empty.
    QByteArray back = "x";
    ASSERT_TRUE(zstdDecompress(empty, 0, &back, nullptr));
    EXPECT_TRUE(back.isEmpty());
}

// Covers a save in which no blob remains, for both reasons: an entry that was meant as a
// reference, and an embedded one whose file does not exist.
TEST_F(ProjectContainerTest, ReferenceOnlyProjectIsHeaderAndManifest)
{
    ProjectSaveRequest request = sampleRequest();
    request.media = {media("/home/ana/a.mp4", false), media(tempPath("deleted.mp4"), true)};
    bool called = false;
    const QString path = save(request, [&](qint64, qint64) {
        called = true;
        return true;
    });
    // There are no media bytes to count, so the callback is not called and cannot cancel such a
    // save.
    EXPECT_FALSE(called);
    const QByteArray file = readTestFile(path);
    const ContainerBytes parts = splitContainer(file);
    // No blobs also means no trailer: the file ends with the compressed manifest.
    EXPECT_EQ(file.size(), qsizetype(52 + parts.storedSize));
    EXPECT_TRUE(parts.manifest["blobs"].toArray().isEmpty());
    // The embedded file that was gone is written as a reference, silently.
    const QJsonObject second = parts.manifest["media"].toArray()[1].toObject();
    EXPECT_EQ(second["storage"].toString(), "reference");
    // The keys are left out and not set to an empty or null value, so a reference does not look
    // like a damaged embedded entry.
    EXPECT_FALSE(second.contains("fileName"));
    EXPECT_FALSE(second.contains("blob"));

    QString error;
    QHash<QString, QString> paths;
    ASSERT_TRUE(ProjectContainer::load(path, tempPath("dest/media"), {}, &paths, &error)) << error.toStdString();
    // The folder is created even though nothing goes into it; a caller can count on it after a
    // successful load.
    EXPECT_TRUE(QFileInfo(tempPath("dest/media")).isDir());
    EXPECT_TRUE(QDir(tempPath("dest/media")).isEmpty());
    EXPECT_TRUE(paths.isEmpty());
}

// The writer recognises one file by what a path leads to and not by its text, yet keeps each path
// as it was given, so that every clip finds its medium again.
TEST_F(ProjectContainerTest, OneFileBehindSeveralPathsIsStoredOnce)
{
    const QByteArray content = pseudoRandom(5000, 2);
    const QString clip = writeMedia("shots/clip.mp4", content);
    // Names the same file with ".." and "." in the path. The text differs, so a comparison of
    // strings would store the clip twice.
    const QString viaDots = tempPath("media/shots/../shots/./clip.mp4");
    const QString link = tempPath("media/link.mp4");
    // The link has another name and below gets another role; neither may lead to a second blob.
    ASSERT_TRUE(QFile::link(clip, link));
    ProjectSaveRequest request = sampleRequest();
    request.media = {media(clip, true), media(viaDots, true), media(link, true, ProjectMediaRole::Matte)};
    std::vector<qint64> totals;
    const QString path = save(request, [&](qint64, qint64 total) {
        totals.push_back(total);
        return true;
    });
    // One report for 5000 bytes: the shared content enters the total of a save once.
    EXPECT_EQ(totals, std::vector<qint64>({5000}));

    QString error;
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    ASSERT_EQ(info->media.size(), 3);
    for (const ProjectMediaEntry &entry : info->media) {
        EXPECT_EQ(entry.blob, 0);
        // The entry for link.mp4 is named clip.mp4 too, because the name belongs to the blob, and
        // a reader refuses one blob with two names.
        EXPECT_EQ(entry.fileName, "clip.mp4");
    }
    // Shared blobs are counted once per entry here, but unpacked once.
    EXPECT_EQ(info->embeddedBytes, 15000);
    QHash<QString, QString> paths;
    std::vector<std::pair<qint64, qint64>> calls;
    ASSERT_TRUE(ProjectContainer::load(path, tempPath("dest"),
                                       [&](qint64 done, qint64 total) {
                                           calls.emplace_back(done, total);
                                           return true;
                                       },
                                       &paths, &error));
    // Checked before the lookups below: operator[] on a QHash that is not const inserts an empty
    // value for a missing key, and two missing paths would then compare equal.
    EXPECT_EQ(paths.size(), 3);
    EXPECT_EQ(paths[clip], paths[link]);
    EXPECT_EQ(paths[clip], paths[viaDots]);
    EXPECT_EQ(QDir(tempPath("dest")).entryList(QDir::Files), QStringList({"clip.mp4"}));
    // Unpacking counts 5000 bytes and not the 15000 of embeddedBytes, since the blob is written
    // once.
    EXPECT_EQ(calls, (std::vector<std::pair<qint64, qint64>>{{5000, 5000}}));
}

// Names are given out in request order, so the table's order is part of the test, and moving a row
// changes the expected numbers.
TEST_F(ProjectContainerTest, BlobNamesAreUniqueSafeAndReopen)
{
    // With ".mov" the name has 254 units, one below the limit of 255. The second such file needs
    // "-2" as well, so its stem is cut: 249 + 2 + 4 = 255.
    const QString longBase(250, QLatin1Char('n'));
    // A number is tried until the name is free. clip-2.mp4 is taken by the first row, so the
    // second clip.mp4 becomes clip-3.mp4 and the next clip-4.mp4. Clip.MP4 clashes as well,
    // because letter case is ignored, and becomes Clip-5.MP4 with its own spelling kept. The
    // number goes before the last suffix.
    struct File {
        QString relative;
        QString expectedName;
    } files[] = {
        {"a/clip-2.mp4", "clip-2.mp4"},
        {"b/clip.mp4", "clip.mp4"},
        {"c/clip.mp4", "clip-3.mp4"},
        {"d/clip.mp4", "clip-4.mp4"},
        {"e/Clip.MP4", "Clip-5.MP4"},
        {"f/archive.tar.gz", "archive.tar.gz"},
        {"g/archive.tar.gz", "archive.tar-2.gz"},
        {"h/README", "README"},
        {"i/README", "README-2"},
        // Linux allows these; the unpacking side must not see separators or drive letters.
        {"j/take 1: sunrise\\v2.mov", "take 1_ sunrise_v2.mov"},
        {"k/" + longBase + ".mov", longBase + ".mov"},
        {"l/" + longBase + ".mov", longBase.left(249) + "-2.mov"},
    };
    ProjectSaveRequest request = sampleRequest();
    // Each file gets its own content, so a name paired with the wrong blob shows up when the
    // unpacked files are compared.
    for (int i = 0; i < int(std::size(files)); ++i)
        request.media.append(media(writeMedia(files[i].relative, "content " + QByteArray::number(i)), true));
    const QString path = save(request);

    QString error;
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
    ASSERT_TRUE(info.has_value()) << error.toStdString();
    QHash<QString, QString> paths;
    ASSERT_TRUE(ProjectContainer::load(path, tempPath("dest"), {}, &paths, &error)) << error.toStdString();
    for (int i = 0; i < int(std::size(files)); ++i) {
        EXPECT_EQ(info->media[i].fileName, files[i].expectedName) << i;
        // The limit is counted in UTF-16 units, as QString::size does, and not in bytes.
        EXPECT_LE(info->media[i].fileName.size(), 255);
        const QString unpacked = paths.value(request.media[i].originalPath);
        EXPECT_EQ(QFileInfo(unpacked).fileName(), files[i].expectedName) << i;
        EXPECT_EQ(readTestFile(unpacked), "content " + QByteArray::number(i)) << i;
    }
}

TEST_F(ProjectContainerTest, CodecChoice)
{
    using R = ProjectMediaRole;
    // 256 MiB, and the limit itself still counts as allowed: a face track of exactly this size is
    // compressed, one byte more is stored raw.
    const qint64 maxZstd = 268435456;
    // The codec follows from role, suffix and size. The size limit beats the other two, a
    // FaceTrack role needs no known suffix, and other roles go by the last suffix in any letter
    // case. "json" without a dot has no suffix, and a.json.mp4 counts as mp4.
    struct Case {
        R role;
        QString path;
        qint64 size;
        ProjectBlobCodec codec;
    } cases[] = {
        {R::FaceTrack, "/t/face.bin", maxZstd, ProjectBlobCodec::Zstd},
        {R::FaceTrack, "/t/face.json", maxZstd + 1, ProjectBlobCodec::Raw},
        {R::Source, "/t/a.wav", 300 * 1048576LL, ProjectBlobCodec::Raw},
        {R::Source, "/t/A.WAV", 1000, ProjectBlobCodec::Zstd},
        {R::Source, "/t/a.aiff", 1000, ProjectBlobCodec::Zstd},
        {R::Source, "/t/a.bmp", 1000, ProjectBlobCodec::Zstd},
        {R::Source, "/t/subs.SRT", 10, ProjectBlobCodec::Zstd},
        {R::Matte, "/t/m.svg", 10, ProjectBlobCodec::Zstd},
        {R::Source, "/t/a.mp4", 10, ProjectBlobCodec::Raw},
        {R::Source, "/t/a.png", 10, ProjectBlobCodec::Raw},
        {R::Source, "/t/json", 10, ProjectBlobCodec::Raw},
        {R::Source, "/t/a.json.mp4", 10, ProjectBlobCodec::Raw},
    };
    // None of these paths needs to exist: the choice is made from the three arguments, without
    // opening a file.
    for (const Case &c : cases)
        EXPECT_EQ(ProjectContainer::blobCodecFor(c.role, c.path, c.size), c.codec) << c.path.toStdString();
}

// Damages one place of a good file at a time. Each expected message tells which check answers
// first, so changing the order of the reader's checks changes results here.
TEST_F(ProjectContainerTest, HeaderChecksInOrder)
{
    ProjectSaveRequest request = sampleRequest();
    // Ten bytes stored raw keep the file small; the part after the manifest is 10 + 32 bytes.
    request.media = {media(writeMedia("a.mp4", "0123456789"), true)};
    const QByteArray good = readTestFile(save(request));
    // Overwrites four bytes in little-endian order. The manifest's digest does not cover the
    // header, so the other checks still see their original values.
    auto patched = [&](int offset, quint32 value) {
        QByteArray b = good;
        qToLittleEndian(value, b.data() + offset);
        return b;
    };
    // Flips one bit, which changes the byte whatever it was. At offset 3 it turns the E of
    // TOVELPRJ into e, so the magic is compared with its letter case.
    auto flipped = [&](int offset) {
        QByteArray b = good;
        b[offset] = char(b[offset] ^ 0x20);
        return b;
    };
    // Needed to hit the compressed manifest near its end: position 52 + storedSize - 4 is the
    // first of its last four bytes.
    const quint32 storedSize = qFromLittleEndian<quint32>(good.constData() + 12);
    // The size limit comes before the comparison with the file's length. 0x10000001 is one above
    // 256 MiB and implausible; 0x10000000 is allowed as a size and fails only because the file is
    // shorter. A file cut to 52 bytes passes the length check and is then truncated, since its
    // manifest is missing.
    struct Case {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), "file is too short to be a Tovel project"},
        {"51 bytes", good.left(51), "file is too short to be a Tovel project"},
        {"header only", good.left(52), "project file is truncated"},
        {"bad magic", flipped(3), "not a Tovel project (bad magic)"},
        {"package magic", "TOVELPKG" + good.mid(8), "not a Tovel project (bad magic)"},
        {"revision 2", patched(8, 2), "unsupported container revision"},
        {"revision 0", patched(8, 0), "unsupported container revision"},
        {"stored size 0", patched(12, 0), "project manifest has an implausible size"},
        {"stored size above 256 MiB", patched(12, 0x10000001), "project manifest has an implausible size"},
        {"manifest size above 256 MiB", patched(16, 0x10000001), "project manifest has an implausible size"},
        {"stored size past the end", patched(12, 0x10000000), "project file is truncated"},
        {"manifest size wrong", patched(16, 0x1000), "compressed block is corrupt"},
        {"manifest bytes changed", flipped(52 + int(storedSize) - 4), "compressed block is corrupt"},
        {"manifest digest changed", flipped(30), "project manifest is corrupt"},
        {"appended byte", good + 'x', "project file is truncated or has trailing data"},
        {"last byte missing", good.chopped(1), "project file is truncated or has trailing data"},
        {"good", good, "<ok>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readError(c.bytes), c.message) << c.what;
    QString error;
    // A file that cannot be opened is reported by its name without the folder.
    EXPECT_FALSE(ProjectContainer::readInfo(tempPath("nothing-here.tovel"), &error));
    EXPECT_EQ(error, "cannot open nothing-here.tovel");
}

// Each case changes one thing in a valid manifest and frames it with a matching header, so it gets
// past the header checks and fails on the rule under test.
TEST_F(ProjectContainerTest, ManifestChecks)
{
    const QByteArray content = "0123456789";
    const QByteArray trailer = sha256(content);
    // Builds a container with one value changed: an empty section means a top-level key, "blob"
    // and "media" mean the first element of their tables, and any other name means an object such
    // as "format" or "project".
    auto with = [&](const QString &section, const QString &key, const QJsonValue &value) {
        QJsonObject m = oneBlobManifest(content);
        if (section.isEmpty()) {
            m.insert(key, value);
        } else if (section == "blob" || section == "media") {
            const QString table = section == "blob" ? "blobs" : "media";
            QJsonArray array = m[table].toArray();
            QJsonObject first = array[0].toObject();
            // An undefined value stands for a missing key, which lets the table ask for an entry
            // without a blob index.
            if (value.isUndefined())
                first.remove(key);
            else
                first.insert(key, value);
            // toObject and toArray return copies, so the changed element has to be put back into
            // the array, and the array into the manifest.
            array[0] = first;
            m.insert(table, array);
        } else {
            QJsonObject o = m[section].toObject();
            o.insert(key, value);
            m.insert(section, o);
        }
        // Blob bytes and digest stay those of the unchanged content. Cases that alter sizes or
        // offsets therefore disagree with the file on purpose.
        return assembleContainer(m, content, trailer);
    };
    QJsonObject noFormat = oneBlobManifest(content);
    noFormat.remove("format");
    // The second blob follows without a gap at offset 10, but the file holds neither its one byte
    // nor its digest.
    QJsonObject twoBlobs = oneBlobManifest(content);
    twoBlobs.insert("blobs", QJsonArray{twoBlobs["blobs"].toArray()[0],
                                        QJsonObject{{"offset", 10}, {"storedSize", 1}, {"size", 1}}});
    // One byte above 256 MiB for a blob of ten stored bytes. Without the limit, a tiny file could
    // ask the reader for a huge buffer.
    QJsonObject bigZstd = oneBlobManifest(content);
    bigZstd.insert("blobs", QJsonArray{QJsonObject{{"offset", 0}, {"storedSize", 10}, {"size", 268435457.0},
                                                   {"codec", "zstd"}}});
    // Two raw blobs of five bytes each, named by two embedded entries.
    auto twoEntries = [&](const QString &firstName, int firstBlob, const QString &secondName, int secondBlob) {
        QJsonObject m = oneBlobManifest(content);
        m.insert("blobs", QJsonArray{QJsonObject{{"offset", 0}, {"storedSize", 5}, {"size", 5}, {"codec", "raw"}},
                                     QJsonObject{{"offset", 5}, {"storedSize", 5}, {"size", 5}, {"codec", "raw"}}});
        auto entry = [](const QString &path, const QString &name, int blob) {
            return QJsonObject{{"originalPath", path}, {"role", "source"}, {"storage", "embedded"},
                               {"fileName", name}, {"blob", blob}};
        };
        m.insert("media", QJsonArray{entry("/home/ana/a.mp4", firstName, firstBlob),
                                     entry("/home/ana/b.mp4", secondName, secondBlob)});
        // Two digests, for "01234" and "56789", because the trailer needs one per blob, whatever
        // the entries name.
        return assembleContainer(m, content, sha256(content.left(5)) + sha256(content.mid(5)));
    };
    const QByteArray hundred(100, 'h');
    // Claims 100 stored bytes for a content of zero bytes, more than zstd needs for empty input,
    // so the table is refused before anything is decompressed.
    QJsonObject looseZstd = oneBlobManifest(hundred);
    looseZstd.insert("blobs", QJsonArray{QJsonObject{{"offset", 0}, {"storedSize", 100}, {"size", 0},
                                                     {"codec", "zstd"}}});

    // The rows also fix the order of checks. A stored size of 1e15 is a possible number and fails
    // against the file's length, while 1e30 fits no 64-bit integer and is implausible. A raw blob
    // must have equal sizes, so 9 against 10 is refused. Any format 1.x is read, 2.0.0 asks for an
    // update, and 0.9.0 counts as no version.
    struct Case {
        const char *what;
        QByteArray bytes;
        // The full expected text, with one exception: a message for invalid JSON that ends in ": "
        // is compared as a beginning.
        QString message;
    } cases[] = {
        {"good", assembleContainer(oneBlobManifest(content), content, trailer), "<ok>"},
        {"not JSON", assembleContainer(QByteArray("{\"format\":")), "project manifest is not valid JSON: "},
        {"array", assembleContainer(QByteArray("[]")), "project manifest is not valid JSON: no error occurred"},
        {"no format", assembleContainer(noFormat, content, trailer), "project manifest has no format version"},
        {"empty version", with("format", "version", ""), "project manifest has no format version"},
        {"version 0.9", with("format", "version", "0.9.0"), "project manifest has no format version"},
        {"version words", with("format", "version", "one.two"), "project manifest has no format version"},
        {"version 2", with("format", "version", "2.0.0"),
         "this project was saved by a newer version of Tovel (format 2.0.0) — update to open it"},
        {"version 1.7.3", with("format", "version", "1.7.3"), "<ok>"},
        {"version 1", with("format", "version", "1"), "<ok>"},
        {"id climbing out", with("project", "id", "../../.config/autostart"),
         "project manifest has an invalid project id"},
        {"id empty", with("project", "id", ""), "project manifest has an invalid project id"},
        {"id with braces", with("project", "id", "{" + kProjectId + "}"), "project manifest has an invalid project id"},
        {"id not hex", with("project", "id", QString(kProjectId).replace(0, 1, "g")),
         "project manifest has an invalid project id"},
        {"id upper case", with("project", "id", kProjectId.toUpper()), "<ok>"},
        {"gap in blob table", with("blob", "offset", 1), "project blob table is not contiguous"},
        {"negative offset", with("blob", "offset", -1), "project blob table is implausible"},
        {"negative size", with("blob", "size", -10), "project blob table is implausible"},
        {"huge stored size", with("blob", "storedSize", 1e15), "project file is truncated or has trailing data"},
        {"stored size beyond 2^64", with("blob", "storedSize", 1e30), "project blob table is implausible"},
        {"raw size beyond the file", with("blob", "size", 1e12), "project blob table is implausible"},
        {"raw size short of the stored size", with("blob", "size", 9), "project blob table is implausible"},
        {"two blobs, two names", twoEntries("a.mp4", 0, "b.mp4", 1), "<ok>"},
        {"one blob, one name, twice", twoEntries("a.mp4", 0, "a.mp4", 0), "<ok>"},
        {"two blobs, one name", twoEntries("a.mp4", 0, "a.mp4", 1), "two project blobs share one file name: a.mp4"},
        {"two blobs, one name in other letter case", twoEntries("a.mp4", 0, "A.MP4", 1),
         "two project blobs share one file name: A.MP4"},
        {"one blob, two names", twoEntries("a.mp4", 0, "b.mp4", 0), "one project blob has two file names: a.mp4, b.mp4"},
        {"zstd above 256 MiB", assembleContainer(bigZstd, content, trailer), "project blob table is implausible"},
        {"zstd frame larger than its bound", assembleContainer(looseZstd, hundred, trailer),
         "project blob table is implausible"},
        {"second blob past the end", assembleContainer(twoBlobs, content, trailer),
         "project file is truncated or has trailing data"},
        {"blob index too large", with("media", "blob", 1), "project media entry names no blob"},
        {"blob index missing", with("media", "blob", QJsonValue::Undefined), "project media entry names no blob"},
        {"name climbing out", with("media", "fileName", "../../evil.desktop"),
         "unsafe file name in project: ../../evil.desktop"},
        {"absolute name", with("media", "fileName", "/etc/passwd"), "unsafe file name in project: /etc/passwd"},
        {"backslash", with("media", "fileName", "a\\b"), "unsafe file name in project: a\\b"},
        {"colon", with("media", "fileName", "c:x"), "unsafe file name in project: c:x"},
        {"dot dot", with("media", "fileName", ".."), "unsafe file name in project: .."},
        {"dot", with("media", "fileName", "."), "unsafe file name in project: ."},
        {"empty name", with("media", "fileName", ""), "unsafe file name in project: "},
        {"long name", with("media", "fileName", QString(256, 'x')), "unsafe file name in project: " + QString(256, 'x')},
        // The name is shown whole, the NUL written out.
        {"NUL", with("media", "fileName", QStringLiteral("clip") + QChar(0) + QStringLiteral(".desktop")),
         "unsafe file name in project: clip\\u0000.desktop"},
        {"255 units", with("media", "fileName", QString(255, 'x')), "<ok>"},
        {"reference entries unchecked", with("media", "storage", "reference"), "<ok>"},
        {"no document", with("", "document", QJsonObject()), "project file contains no timeline"},
        {"document not an object", with("", "document", "x"), "project file contains no timeline"},
        {"trailer missing", assembleContainer(oneBlobManifest(content), content),
         "project file is truncated or has trailing data"},
    };
    for (const Case &c : cases) {
        const QString error = readError(c.bytes);
        // The rest of that message comes from Qt's JSON parser and is left open. Testing for the
        // ending alone would not do, as the message for an empty file name ends in ": " too and
        // has to match exactly.
        if (c.message.endsWith(": ") && c.message.startsWith("project manifest is not valid JSON"))
            EXPECT_TRUE(error.startsWith(c.message)) << c.what << ": " << error.toStdString();
        else
            EXPECT_EQ(error, c.message) << c.what;
    }
}

// Separates two kinds of failure. Damage to a blob shows while unpacking, after earlier files have
// been written; a forbidden name is found in the manifest, before the folder is even created.
TEST_F(ProjectContainerTest, UnpackingVerifiesEveryBlobAndStaysInItsFolder)
{
    const QByteArray first = pseudoRandom(3000, 5);
    // Longer than two MiB, so that the damage below can lie in its second MiB, after part of the
    // blob has been read without a difference.
    const QByteArray second = pseudoRandom(2 * 1048576 + 9, 6);
    const QByteArray text = QByteArray("line\n").repeated(4000);
    ProjectSaveRequest request = sampleRequest();
    request.media = {media(writeMedia("first.mp4", first), true), media(writeMedia("second.mp4", second), true),
                     media(writeMedia("notes.txt", text), true)};
    const QByteArray good = readTestFile(save(request));
    const ContainerBytes parts = splitContainer(good);
    // Where the first blob starts in the file; all positions below are counted from here.
    const qsizetype area = 52 + parts.storedSize;

    // A changed byte in the second raw blob: the first file stays, the second is not created.
    QByteArray bad = good;
    // Skips the 3000 bytes of the first blob and one MiB of the second, and changes one bit there.
    bad[area + 3000 + 1048576 + 7] = char(bad[area + 3000 + 1048576 + 7] ^ 1);
    const QString dest = tempPath("dest");
    EXPECT_EQ(loadError(bad, dest), "second.mp4 is corrupt in this project");
    EXPECT_EQ(readTestFile(QDir(dest).filePath("first.mp4")), first);
    // Hidden files are listed as well, so a half-written temporary for second.mp4 would be
    // noticed.
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden), QStringList({"first.mp4"}));

    // A changed byte inside the compressed blob.
    bad = good;
    // The third blob begins after both raw ones, whose stored length is their real length.
    const qsizetype zstdStart = area + 3000 + second.size();
    bad[zstdStart + 20] = char(bad[zstdStart + 20] ^ 0x55);
    const QString error = loadError(bad, tempPath("dest2"));
    // Both messages are right: the changed byte may break the zstd frame, or the frame may decode
    // to other bytes that then fail the digest.
    EXPECT_TRUE(error == "compressed block is corrupt" || error == "notes.txt is corrupt in this project") << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tempPath("dest2/notes.txt")));

    // A changed digest in the trailer.
    bad = good;
    // The last byte of the file belongs to the last digest, that of notes.txt. Content and frame
    // are intact here, so the digest alone causes the refusal.
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
    EXPECT_EQ(loadError(bad, tempPath("dest3")), "notes.txt is corrupt in this project");

    // Nothing at all lands outside the folder, even when the manifest asks for it.
    const QByteArray escape =
        assembleContainer(oneBlobManifest("evil", "../escaped.sh"), QByteArray("evil"), sha256("evil"));
    EXPECT_EQ(loadError(escape, tempPath("dest4/media")), "unsafe file name in project: ../escaped.sh");
    // The target folder itself is missing, which shows that the name was refused before load
    // touched the disk.
    EXPECT_FALSE(QFileInfo::exists(tempPath("dest4")));
    EXPECT_FALSE(QFileInfo::exists(tempPath("dest4/escaped.sh")));
    // Nor under the start of a name that a NUL would cut short.
    const QByteArray cut = assembleContainer(
        oneBlobManifest("evil", QStringLiteral("run") + QChar(0) + QStringLiteral(".txt")), QByteArray("evil"),
        sha256("evil"));
    // System calls end a path at the first NUL, so the name would have created a file called
    // "run". The message writes the NUL out and shows the whole name.
    EXPECT_EQ(loadError(cut, tempPath("dest5")), "unsafe file name in project: run\\u0000.txt");
    EXPECT_FALSE(QFileInfo::exists(tempPath("dest5")));
}

// An unpacked file is kept when its content is that of the blob. Size and name do not suffice, and
// the time stamp shows whether a file was written again.
TEST_F(ProjectContainerTest, UnpackedFilesAreReusedOnlyWhenTheirContentMatches)
{
    const QByteArray a = pseudoRandom(4000, 8);
    const QByteArray b = pseudoRandom(6000, 9);
    ProjectSaveRequest request = sampleRequest();
    // One raw and one compressed medium, the latter because of .json, so reuse is tested for both
    // codecs.
    request.media = {media(writeMedia("a.mp4", a), true), media(writeMedia("b.json", b), true)};
    const QString path = save(request);
    const QString dest = tempPath("dest");
    QString error;
    ASSERT_TRUE(ProjectContainer::load(path, dest, {}, nullptr, &error)) << error.toStdString();

    // Same size, other content: an edited file must not pass for the blob.
    QByteArray edited = a;
    // Inverts one byte and leaves the length at 4000, so a check of the size alone would take the
    // edited file for the blob.
    edited[100] = char(edited[100] ^ 0xff);
    ASSERT_TRUE(writeTestFile(QDir(dest).filePath("a.mp4"), edited));
    // An untouched file keeps its time stamp: it is not written again.
    const QString bPath = QDir(dest).filePath("b.json");
    QFile bFile(bPath);
    // ReadWrite opens the file without emptying it, and setFileTime needs an open file.
    ASSERT_TRUE(bFile.open(QIODevice::ReadWrite));
    // Far enough in the past that any new write would give a clearly different time.
    const QDateTime old(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    ASSERT_TRUE(bFile.setFileTime(old, QFileDevice::FileModificationTime));
    bFile.close();

    std::vector<qint64> done;
    ASSERT_TRUE(ProjectContainer::load(path, dest,
                                       [&](qint64 d, qint64) {
                                           done.push_back(d);
                                           return true;
                                       },
                                       nullptr, &error))
        << error.toStdString();
    EXPECT_EQ(readTestFile(QDir(dest).filePath("a.mp4")), a);
    EXPECT_EQ(QFileInfo(bPath).lastModified().toUTC(), old);
    // 4000 + 6000: the file that was left alone counts as done too, so progress still reaches the
    // total.
    EXPECT_EQ(done.back(), 10000);

    // A file of the wrong size is rewritten as well.
    ASSERT_TRUE(writeTestFile(bPath, "short"));
    ASSERT_TRUE(ProjectContainer::load(path, dest, {}, nullptr, &error));
    EXPECT_EQ(readTestFile(bPath), b);
}

// Documents from older versions or edited by hand may hold any project id, which the reader keeps;
// the container names the unpack folder by the id and accepts only the 36-character form. Such a
// project saves under the canonical spelling of its UUID, or under a new UUID, in the manifest and
// in the document alike, and reopens with its media under that id's folder.
TEST_F(ProjectContainerTest, ProjectsWithOtherIdsSaveUnderAValidOne)
{
    // The lower-case form without braces, to which the other spellings of the same UUID below must
    // lead.
    const QString canonical = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    const struct {
        QString id;
        // The first four rows spell one UUID with other letter case or braces and keep it. Text
        // that merely contains a UUID, such as one with an ending or an unclosed brace, gets a new
        // one, and so does the null UUID, which would put unrelated projects into one folder.
        QString savedAs; // empty: a new UUID
    } cases[] = {
        {canonical, canonical},
        {"{7C9E6679-7425-40DE-944B-E07FC1F90AE7}", canonical},
        {"7C9E6679-7425-40de-944B-e07fc1f90ae7", canonical},
        {"{7c9e6679-7425-40de-944b-e07fc1f90ae7}", canonical},
        {"project-1", {}},
        {"../../.config/autostart", {}},
        {"7c9e6679-7425-40de-944b-e07fc1f90ae7-and-more", {}},
        {"{7c9e6679-7425-40de-944b-e07fc1f90ae7", {}},
        {"00000000-0000-0000-0000-000000000000", {}},
    };
    const QByteArray clip = pseudoRandom(5000, 21);
    const QString clipPath = writeMedia("clip.mp4", clip);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const tovel::Project project = tovel::projectFromJson(QJsonObject{{"version", 3}, {"id", c.id}}, nullptr);
        ASSERT_EQ(project.id, c.id); // the document reader keeps any id
        ProjectSaveRequest request = sampleRequest();
        request.id = project.id;
        // The id is now in the request and in the document. Both have to change together, or the
        // document would name another id than the manifest.
        request.document = tovel::projectToJson(project);
        request.media = {media(clipPath, true)};
        const QString path = save(request);

        QString error;
        const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
        ASSERT_TRUE(info) << error.toStdString();
        EXPECT_TRUE(ProjectContainer::isValidProjectId(info->id));
        // The reader would also take upper case, as ManifestChecks shows, but the writer settles
        // on lower case, so one project does not get two folders.
        EXPECT_EQ(info->id, info->id.toLower());
        if (!c.savedAs.isEmpty()) {
            EXPECT_EQ(info->id, c.savedAs);
        }
        EXPECT_EQ(tovel::projectFromJson(info->document, nullptr).id, info->id);

        const QString folder = ProjectContainer::unpackDirFor(info->id);
        // An empty result is how unpackDirFor refuses an id, so this must hold before the folder
        // is handed to load.
        ASSERT_FALSE(folder.isEmpty());
        QHash<QString, QString> unpacked;
        ASSERT_TRUE(ProjectContainer::load(path, folder, {}, &unpacked, &error)) << error.toStdString();
        // The hash is still keyed by the path from the request; the new id changes the folder
        // only.
        EXPECT_EQ(unpacked.value(clipPath), QDir(folder).filePath("clip.mp4"));
        EXPECT_EQ(readTestFile(QDir(folder).filePath("clip.mp4")), clip);
    }
    // Every other id gets an id of its own.
    EXPECT_NE(ProjectContainer::savedProjectId("project-1"), ProjectContainer::savedProjectId("project-1"));

}

// The reason is checked in words, since a bare "cannot write" does not tell a missing folder from
// a closed one. Each message starts with the file's name and then names the folder or file in the
// way.
TEST_F(ProjectContainerTest, AFailedWriteSaysWhy)
{
    const ProjectSaveRequest request = sampleRequest();
    const QString notAFolder = tempPath("plain file");
    ASSERT_TRUE(writeTestFile(notAFolder, "x"));
    const QString closed = tempPath("closed");
    ASSERT_TRUE(QDir().mkpath(closed));
    // Read and enter, but not write: the folder can be listed and searched, and yet no file may be
    // created in it.
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::ExeOwner));
    const struct {
        const char *name;
        QString path;
        QString error;
    } cases[] = {
        {"missing folder", tempPath("no-such-folder/x.tovel"),
         "cannot write x.tovel: the folder " + tempPath("no-such-folder") + " does not exist"},
        {"a file where the folder should be", notAFolder + "/x.tovel",
         "cannot write x.tovel: " + notAFolder + " is not a folder"},
        // Refused before anything is written, also for the superuser, whom the system lets write.
        {"a folder nobody may write", closed + "/x.tovel", "cannot write x.tovel: the folder " + closed + " is read-only"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(ProjectContainer::save(c.path, request, {}, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A disk that fills up while a project is written or unpacked: the message names the file and says
// that the disk is full, wherever the write stops, and nothing half-written is left.
TEST_F(ProjectContainerTest, AFullDiskIsNamedWithTheFile)
{
    // Needs a mounted file system of 64 KiB, which not every machine allows; the test is then
    // skipped with the reason.
    SmallDisk disk(tempPath("small-disk"), 64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.problem().toStdString();
    // One MiB of bytes that do not compress, sixteen times the size of the disk, so the save stops
    // while media data are written.
    ProjectSaveRequest withMedia = sampleRequest();
    withMedia.media = {media(writeMedia("clip.mp4", pseudoRandom(1048576, 12)), true)};
    // A manifest that does not compress below the disk's size.
    ProjectSaveRequest largeManifest = sampleRequest();
    // 300000 random bytes give 400000 base64 letters. Each letter carries six bits, so compression
    // gets back to about 300000 bytes at best, still far above 65536, and the manifest itself does
    // not fit.
    largeManifest.document.insert("notes", QString::fromLatin1(pseudoRandom(300000, 13).toBase64()));
    const struct {
        const char *what;
        ProjectSaveRequest request;
        QString error;
    } cases[] = {
        {"media", withMedia, "cannot write project data to x.tovel: no space left on the disk"},
        {"manifest", largeManifest, "cannot write the project manifest to x.tovel: no space left on the disk"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(ProjectContainer::save(disk.path() + "/x.tovel", c.request, {}, &error));
        EXPECT_EQ(error, c.error);
        // Hidden entries count too, so a temporary that outlived the failed save would be seen.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Saved to the roomy temporary folder first, so that the failure below comes from unpacking
    // alone.
    const QString saved = save(withMedia);
    QString error;
    EXPECT_FALSE(ProjectContainer::load(saved, disk.path() + "/media", {}, nullptr, &error));
    // While unpacking, the message names the medium that did not fit and not the project file.
    EXPECT_EQ(error, "cannot write clip.mp4: no space left on the disk");
    EXPECT_EQ(QDir(disk.path() + "/media").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// Where a save lands and what it may replace: through links the file they lead to is written, in
// that file's folder, and every link stays a link; a file or folder that is read-only is refused with
// nothing on disk changed; names as long as the file system takes save, as do files on another file
// system. A medium is embedded, so that the write is looked at half way: one temporary, beside the
// file written, known as its temporary by the start-up clean-up's rule.
TEST_F(ProjectContainerTest, ASaveWritesWhereTheUserMeantAndOnlyWhereTheyMay)
{
    const QString clip = writeMedia("clip.mp4", pseudoRandom(256 * 1024, 7));
    // The two requests differ in their title, which later tells whether the file holds the old or
    // the new project.
    ProjectSaveRequest old = sampleRequest();
    old.title = "Old";
    ProjectSaveRequest next = sampleRequest();
    next.title = "New";
    next.media = {media(clip, true)};

    const QString here = tempPath("here");
    const QString there = tempPath("there");
    const QString closed = tempPath("closed");
    for (const QString &folder : {here, there, closed})
        ASSERT_TRUE(QDir().mkpath(folder));
    // Two paths lie on one file system when their device numbers are equal. A path that cannot be
    // examined yields 0.
    const auto device = [](const QString &path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_dev : dev_t(0);
    };
    // Another file system where the machine has one: a folder on tmpfs.
    QTemporaryDir shmDir(QStringLiteral("/dev/shm/tovel-writer-XXXXXX"));
    // False where /dev/shm is missing or on the same device as the test folder; the cases that
    // need two file systems are then passed over.
    const bool otherFileSystem = shmDir.isValid() && device(shmDir.path()) != device(tempPath());
    const QString shm = shmDir.path();
    // 249 + 6 = 255 bytes, the longest name common Linux file systems take. Nothing can be
    // appended to it, so the temporary's name has to be a shortened one.
    const QString longName = QString(249, QLatin1Char('n')) + ".tovel";
    // The character takes three bytes in UTF-8, so 83 of them and ".tovel" make 255 bytes but only
    // 89 characters. A limit counted in characters would let the temporary's name grow too long.
    const QString wideName = QString(83, QChar(0x5F71)) + ".tovel";
    ASSERT_EQ(QFile::encodeName(longName).size(), 255);
    ASSERT_EQ(QFile::encodeName(wideName).size(), 255);

    // An ASSERT in this lambda leaves the lambda and not the test; the failure is recorded and the
    // case goes on.
    const auto saveOld = [&](const QString &path) {
        QString error;
        ASSERT_TRUE(ProjectContainer::save(path, old, {}, &error)) << error.toStdString();
    };
    // The target is stored exactly as written, so a relative one is resolved from the folder of
    // the link and not from the working directory.
    const auto link = [](const QString &target, const QString &path) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    };
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // Looks for the writer's temporaries by the marker in their names, with hidden files included
    // because the name may begin with a dot.
    const auto temporariesIn = [](const QString &folder) {
        return QDir(folder).entryList({"*.tovel-save-*"}, QDir::Files | QDir::Hidden | QDir::System);
    };
    // Takes the names in all four folders with their paths, so a file that turns up in the wrong
    // folder makes a refusal fail as well.
    const auto listing = [&] {
        QStringList names;
        for (const QString &folder : {here, there, closed, shm})
            for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
                names << folder + "/" + name;
        return names;
    };

    struct Case {
        const char *name;
        // Runs just before its own case, and what it makes stays for the cases after it. "A new
        // file in a read-only folder" has nothing to prepare because the case before it closed the
        // folder, so the two must keep their order.
        std::function<void()> prepare;
        // The path handed to save. Error messages start with this name, even when a link leads to
        // a file called something else.
        QString saveTo;
        // The file that holds the new project afterwards; empty when the save is refused.
        QString written;
        // Empty when the save is expected to succeed; the loop derives the expected result from
        // that.
        QString error;
        // Still links afterwards, to where they led before.
        QStringList links;
        // What a refusal keeps as it was, content and permissions.
        QString kept;
        // Marks cases that mean something only with two file systems; a rename cannot cross from
        // one to the other, so the temporary must be on the target's side.
        bool onOtherFileSystem = false;
    };
    const QList<Case> cases = {
        {"a link beside its file", [&] { saveOld(here + "/real1.tovel"); link("real1.tovel", here + "/link1.tovel"); },
         here + "/link1.tovel", here + "/real1.tovel", "", {here + "/link1.tovel"}, ""},
        {"a link into another folder",
         [&] { saveOld(there + "/real2.tovel"); link(there + "/real2.tovel", here + "/link2.tovel"); },
         here + "/link2.tovel", there + "/real2.tovel", "", {here + "/link2.tovel"}, ""},
        {"a chain of links",
         [&] {
             // link3 leads to mid3 in the same folder, and mid3 with a relative target to end3 in
             // the other. Following one link only would replace mid3 with a plain file.
             saveOld(there + "/end3.tovel");
             link("../there/end3.tovel", here + "/mid3.tovel");
             link("mid3.tovel", here + "/link3.tovel");
         },
         here + "/link3.tovel", there + "/end3.tovel", "", {here + "/link3.tovel", here + "/mid3.tovel"}, ""},
        {"a link to a file not there yet", [&] { link(there + "/new4.tovel", here + "/link4.tovel"); },
         here + "/link4.tovel", there + "/new4.tovel", "", {here + "/link4.tovel"}, ""},
        {"a link to a file on another file system",
         [&] { saveOld(shm + "/real5.tovel"); link(shm + "/real5.tovel", here + "/link5.tovel"); },
         here + "/link5.tovel", shm + "/real5.tovel", "", {here + "/link5.tovel"}, "", true},
        {"a file on another file system", [&] { saveOld(shm + "/plain6.tovel"); }, shm + "/plain6.tovel",
         shm + "/plain6.tovel", "", {}, "", true},
        {"a read-only file",
         [&] {
             saveOld(here + "/ro7.tovel");
             // Made read-only after saveOld has written it; the other way round there would be no
             // old project to protect.
             ASSERT_TRUE(QFile::setPermissions(here + "/ro7.tovel", readOnly));
         },
         here + "/ro7.tovel", "", "cannot write ro7.tovel: " + here + "/ro7.tovel is read-only", {},
         here + "/ro7.tovel"},
        {"a read-only file behind a link",
         [&] {
             saveOld(there + "/ro8.tovel");
             ASSERT_TRUE(QFile::setPermissions(there + "/ro8.tovel", readOnly));
             // The refusal has to come from the file behind the link: the message starts with
             // link8.tovel but gives the path of ro8.tovel.
             link(there + "/ro8.tovel", here + "/link8.tovel");
         },
         here + "/link8.tovel", "", "cannot write link8.tovel: " + there + "/ro8.tovel is read-only",
         {here + "/link8.tovel"}, there + "/ro8.tovel"},
        {"a file in a read-only folder",
         [&] {
             saveOld(closed + "/c9.tovel");
             // The file itself stays writable. The refusal comes from the folder, in which the
             // temporary would have to be created and renamed.
             ASSERT_TRUE(QFile::setPermissions(closed, readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
         },
         closed + "/c9.tovel", "", "cannot write c9.tovel: the folder " + closed + " is read-only", {},
         closed + "/c9.tovel"},
        {"a new file in a read-only folder", [] {}, closed + "/new10.tovel", "",
         "cannot write new10.tovel: the folder " + closed + " is read-only", {}, ""},
        {"a name of 255 bytes", [&] { saveOld(here + "/" + longName); }, here + "/" + longName,
         here + "/" + longName, "", {}, ""},
        {"a name of 255 bytes in a three-byte script", [&] { saveOld(here + "/" + wideName); },
         here + "/" + wideName, here + "/" + wideName, "", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onOtherFileSystem && !otherFileSystem)
            continue;
        c.prepare();
        // Recorded before the save, so that a link that was replaced or turned elsewhere can be
        // told from one left alone.
        QHash<QString, QString> linkTargets;
        for (const QString &path : c.links)
            linkTargets.insert(path, QFileInfo(path).symLinkTarget());
        const QByteArray keptBytes = c.kept.isEmpty() ? QByteArray() : readTestFile(c.kept);
        const QFileDevice::Permissions keptPermissions =
            c.kept.isEmpty() ? QFileDevice::Permissions() : QFile::permissions(c.kept);
        // Taken after prepare and before the save, so the case's own files are not mistaken for
        // changes.
        const QStringList before = listing();

        QStringList halfWay;
        bool recognised = false;
        // Runs while the new project is being written and looks into the folder of the final file,
        // not that of the link. Exactly one temporary must be there, and ReplacingFile must
        // recognise it from the final file's name and the longest name the folder allows.
        const auto progress = [&](qint64, qint64) {
            const QFileInfo target(c.written);
            halfWay = temporariesIn(target.absolutePath());
            recognised = halfWay.size() == 1
                         && ReplacingFile::isTemporaryOf(halfWay.first(), target.fileName(),
                                                         ReplacingFile::nameMaxIn(target.absolutePath()));
            return true;
        };
        QString error;
        const bool saved = ProjectContainer::save(c.saveTo, next, progress, &error);
        EXPECT_EQ(saved, c.error.isEmpty());
        EXPECT_EQ(error, c.error);
        if (saved) {
            EXPECT_TRUE(recognised) << halfWay.join(' ').toStdString();
            const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(c.written, &error);
            ASSERT_TRUE(info) << error.toStdString();
            EXPECT_EQ(info->title, "New");
            // The new project has to be in a real file at the end of the links, not behind one
            // more link.
            EXPECT_FALSE(QFileInfo(c.written).isSymLink());
        } else {
            // Filled by the progress callback, so an empty list means that no temporary was seen
            // for a save that had to be refused from the start.
            EXPECT_TRUE(halfWay.isEmpty()) << "written although refused";
            // Compares names; that the protected file kept its content and permissions is checked
            // separately below.
            EXPECT_EQ(listing(), before);
        }
        for (const QString &path : c.links) {
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << path.toStdString();
            EXPECT_EQ(QFileInfo(path).symLinkTarget(), linkTargets.value(path)) << path.toStdString();
        }
        if (!c.kept.isEmpty()) {
            EXPECT_EQ(readTestFile(c.kept), keptBytes);
            EXPECT_EQ(QFile::permissions(c.kept), keptPermissions);
        }
        // All four folders are searched, because a temporary could also have been left beside the
        // link and not beside the file.
        for (const QString &folder : {here, there, closed, shm})
            EXPECT_TRUE(temporariesIn(folder).isEmpty()) << folder.toStdString();
    }
    // Removable again.
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The superuser passes every permission check; an ordinary user is refused by the system's own
// answer (modes, owners, access lists, read-only mounts). Run as root, this runs the writer as the
// user "nobody" in a folder of its own, where a rename alone would replace its protected file and
// another user's file that it may not write.
TEST_F(ProjectContainerTest, AnOrdinaryUsersProtectedFilesAreRefusedToo)
{
    // Null when the system has no such user. The result points to memory owned by the C library,
    // which a later lookup may overwrite.
    const passwd *nobody = ::getpwnam("nobody");
    // Root is needed to give files away and to start a process as another user.
    if (::geteuid() != 0 || !nobody)
        GTEST_SKIP() << "needs to run as root, with a user \"nobody\" to become";
    // The other user must be able to pass through each folder above the target, so this one is
    // made in the system's temporary folder and opened with mode 0755 further down.
    QTemporaryDir home(QDir::tempPath() + "/tovel-nobody-XXXXXX");
    ASSERT_TRUE(home.isValid());
    const QString folder = home.path();
    const QString own = folder + "/own.tovel";
    const QString theirs = folder + "/theirs.tovel";
    const QString closed = folder + "/closed";
    ASSERT_TRUE(QDir().mkpath(closed));
    QString error;
    // All starting files are written by root, and owners and modes are set afterwards; whatever is
    // not given away stays root's, as theirs.tovel does.
    ASSERT_TRUE(ProjectContainer::save(own, sampleRequest(), {}, &error)) << error.toStdString();
    ASSERT_TRUE(ProjectContainer::save(theirs, sampleRequest(), {}, &error)) << error.toStdString();
    ASSERT_TRUE(ProjectContainer::save(closed + "/c.tovel", sampleRequest(), {}, &error)) << error.toStdString();
    // Makes nobody the owner and then sets the mode, so each refusal below follows from the mode
    // or from a file that was deliberately not passed on.
    const auto give = [&](const QString &path, mode_t mode) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    // A shared folder (mode 1777) of root's, in which only a file's owner may replace it: root's
    // file is open to everyone's writes, and still not nobody's to replace.
    const QString shared = folder + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(ProjectContainer::save(shared + "/other.tovel", sampleRequest(), {}, &error)) << error.toStdString();
    ASSERT_TRUE(ProjectContainer::save(shared + "/mine.tovel", sampleRequest(), {}, &error)) << error.toStdString();
    // The leading 1 is the sticky bit: everyone may create files here, but only the owner of a
    // file, the folder's owner or root may rename over it or delete it.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared + "/other.tovel").constData(), 0666), 0);
    // nobody owns this folder and may rename over any file in it, theirs.tovel included. The
    // system would allow the replacement, so the writer has to look at the file's own permissions.
    give(folder, 0755);
    give(own, 0444);
    give(closed, 0555);
    // Writable for its owner inside a folder that is not, so the message must blame the folder.
    give(closed + "/c.tovel", 0644);
    give(shared + "/mine.tovel", 0644);
    const QByteArray ownBytes = readTestFile(own);
    const QByteArray theirBytes = readTestFile(theirs);
    const QByteArray otherBytes = readTestFile(shared + "/other.tovel");

    // Starts a separate program, because giving up root cannot be undone within the test process.
    // It gets the target as its argument and prints "saved" or the error message, which is
    // returned without the line end.
    const auto saveAsNobody = [&](const QString &target) {
        QProcess writer;
        const uid_t uid = nobody->pw_uid;
        const gid_t gid = nobody->pw_gid;
        // Runs in the child between fork and exec. The groups are dropped first and the user last,
        // since after setuid the process may no longer change its groups. If a step fails, the
        // child exits instead of running the writer as root, where all refusals would vanish.
        writer.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(125);
        });
        // TOVEL_WRITER_SESSION is a string macro with the program to start and has to be defined
        // by the build.
        writer.start(QStringLiteral(TOVEL_WRITER_SESSION), {target});
        EXPECT_TRUE(writer.waitForFinished(60000));
        return QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(saveAsNobody(own), "cannot write own.tovel: " + own + " is read-only");
    EXPECT_EQ(readTestFile(own), ownBytes);
    EXPECT_EQ(saveAsNobody(theirs), "cannot write theirs.tovel: " + theirs + " is read-only");
    EXPECT_EQ(readTestFile(theirs), theirBytes);
    EXPECT_EQ(saveAsNobody(closed + "/c.tovel"), "cannot write c.tovel: the folder " + closed + " is read-only");
    const QStringList sharedBefore = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden);
    // Mode 0666 lets nobody write into the file, but the sticky folder forbids replacing it. The
    // writer has to find this out beforehand and say so, as the rename at the end would fail.
    EXPECT_EQ(saveAsNobody(shared + "/other.tovel"), "cannot write other.tovel: " + shared
                                                         + "/other.tovel belongs to another user, and the shared "
                                                           "folder "
                                                         + shared + " lets only its owner replace it");
    EXPECT_EQ(readTestFile(shared + "/other.tovel"), otherBytes);
    // The listing is unchanged, so the refusal came without leaving a temporary in the shared
    // folder.
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden), sharedBefore);
    // What it may write, it writes.
    EXPECT_EQ(saveAsNobody(folder + "/new.tovel"), "saved");
    // The same shared folder lets nobody replace this file, because it is nobody's own.
    EXPECT_EQ(saveAsNobody(shared + "/mine.tovel"), "saved");
    EXPECT_EQ(saveAsNobody(shared + "/new.tovel"), "saved");
    EXPECT_EQ(QDir(folder).entryList({"*.tovel-save-*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(shared).entryList({"*.tovel-save-*"}, QDir::Files | QDir::Hidden), QStringList());
}

// The id becomes a folder name, so text that is not a valid id gives an empty path and not one
// that leads elsewhere. Callers have to test for empty before they unpack.
TEST_F(ProjectContainerTest, UnpackFolderNamesOnlyValidIds)
{
    EXPECT_TRUE(ProjectContainer::unpackDirFor(kProjectId).endsWith("/projects/" + kProjectId + "/media"));
    EXPECT_TRUE(ProjectContainer::unpackDirFor("../../.config/autostart").isEmpty());
    EXPECT_TRUE(ProjectContainer::unpackDirFor("").isEmpty());
}

// Checks the writer's naming functions against the reader's rule directly: a name the writer gives
// out but the reader refuses would make a project that saves and does not open again.
TEST(ProjectContainerNames, WriterNamesAlwaysPassTheReadersRule)
{
    // Longer than the limit of 255 units, both as a stem and as a suffix.
    const QString long300(300, QLatin1Char('x'));
    // Empty, "." and ".." become "media". A long stem is cut and the suffix kept: 251 + 4 = 255. A
    // suffix of 300 units cannot be kept, so the whole name is cut at 255. In the last row a cut
    // at 255 would split the emoji's surrogate pair, so both halves go and 254 units remain.
    struct Case {
        QString fileName;
        QString expected;
    } cases[] = {
        {"clip.mp4", "clip.mp4"},
        {"", "media"},
        {".", "media"},
        {"..", "media"},
        {"a:b\\c.wav", "a_b_c.wav"},
        {long300 + ".mov", long300.left(251) + ".mov"},
        {long300 + "." + long300, (long300 + "." + long300).left(255)},
        {QString(254, 'e') + QString::fromUtf8("\xF0\x9F\x98\x80"), QString(254, 'e')},
    };
    for (const Case &c : cases) {
        const QString name = embeddedFileNameFor(c.fileName);
        EXPECT_EQ(name, c.expected) << c.fileName.left(20).toStdString();
        EXPECT_TRUE(isSafeEmbeddedFileName(name));
        // One, two and five digits. A name that already has 255 units must give up part of its
        // stem for the number, more for 12345 than for 2, and still be accepted.
        for (int n : {2, 10, 12345}) {
            const QString numbered = numberedEmbeddedFileName(name, n);
            EXPECT_TRUE(isSafeEmbeddedFileName(numbered)) << numbered.toStdString();
            EXPECT_TRUE(numbered.contains(QStringLiteral("-%1").arg(n)));
        }
    }
    EXPECT_EQ(numberedEmbeddedFileName("archive.tar.gz", 2), "archive.tar-2.gz");
    // Without a suffix the number goes to the end of the name.
    EXPECT_EQ(numberedEmbeddedFileName("README", 3), "README-3");
}
