/*
 * Saves and loads a project as one container: header, compressed JSON manifest, blob area, and a
 * trailer with one SHA-256 digest per blob. save() plans the blobs before writing anything,
 * because the manifest in front of them states their offsets and sizes, and commits the output
 * last. readHeaderAndManifest() checks the header, the manifest and the exact file length for both
 * readInfo() and load(). load() then uses the file it left open to unpack the embedded media,
 * checking each against the trailer. A progress callback that returns false ends the work with the
 * message "Cancelled".
 */
#include "files/projectcontainer.h"

#include "files/jsonuint64.h"
#include "files/printablename.h"
#include "files/replacingfile.h"
#include "files/writefailure.h"
#include "files/zstdcodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>
#include <QtEndian>

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Raw blobs are copied in pieces of at most this many bytes, which bounds the memory they need and
// sets how often progress is reported and a cancel can take effect.
constexpr qint64 kChunkSize = 1048576;
constexpr int kZstdLevel = 10;

// Returns false so that a caller can set the message and leave in one statement. A null error
// drops the message.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Adds the reason writeFailureReason() finds for the path and device. The device must be the
// output that failed; inputs that cannot be read go through fail().
bool failWrite(QString *error, const QString &what, const QString &path, const QFileDevice &device)
{
    return fail(error, QStringLiteral("%1: %2").arg(what, writeFailureReason(path, device)));
}

// Both arguments must be zero or more: with a negative b the subtraction itself would overflow. At
// a = max - 5 and b = 10, a is above max - 10 and the result is max instead of a wrapped negative
// number.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

QString roleName(ProjectMediaRole role)
{
    switch (role) {
    case ProjectMediaRole::Matte:
        return QStringLiteral("matte");
    case ProjectMediaRole::FaceTrack:
        return QStringLiteral("facetrack");
    case ProjectMediaRole::Source:
        break;
    }
    return QStringLiteral("source");
}

// The inverse of roleName(). An unknown or missing role reads as Source and does not fail the
// load.
ProjectMediaRole roleFromName(const QString &name)
{
    if (name == QLatin1String("matte"))
        return ProjectMediaRole::Matte;
    if (name == QLatin1String("facetrack"))
        return ProjectMediaRole::FaceTrack;
    return ProjectMediaRole::Source;
}

// Puts the magic at bytes 0 to 7, the revision at 8, the stored size at 12, the plain size at 16
// and the digest at 20 to 51; whatever follows stays zero. decodeHeader() reads the same
// positions, so the two must change together. manifestSha256 must hold 32 bytes, as that many are
// copied.
QByteArray encodeHeader(const ProjectContainerHeader &header)
{
    QByteArray bytes(kProjectContainerHeaderSize, '\0');
    std::memcpy(bytes.data(), header.magic, 8);
    qToLittleEndian(header.revision, bytes.data() + 8);
    qToLittleEndian(header.manifestStoredSize, bytes.data() + 12);
    qToLittleEndian(header.manifestSize, bytes.data() + 16);
    std::memcpy(bytes.data() + 20, header.manifestSha256.constData(), 32);
    return bytes;
}

// Checks nothing: the caller has to test magic, revision and sizes before using them. Reading
// through qFromLittleEndian() makes the result independent of the host's byte order and of the
// buffer's alignment.
ProjectContainerHeader decodeHeader(const char (&bytes)[kProjectContainerHeaderSize])
{
    ProjectContainerHeader header;
    std::memcpy(header.magic, bytes, 8);
    header.revision = qFromLittleEndian<quint32>(bytes + 8);
    header.manifestStoredSize = qFromLittleEndian<quint32>(bytes + 12);
    header.manifestSize = qFromLittleEndian<quint32>(bytes + 16);
    header.manifestSha256 = QByteArray(bytes + 20, 32);
    return header;
}

// The writer's plan: which file goes into which blob, with which codec and under which name. The
// blobs to compress are compressed here, which for large text-like media takes a while: progress
// counts their bytes as they are compressed (the copying of raw blobs counts later), and *done
// gets the bytes counted by the end.
bool planBlobs(QList<ProjectMediaEntry> &media, QList<ProjectBlob> &blobs, qint64 *total,
               const ProjectContainer::Progress &progress, qint64 *done, QString *error)
{
    // Two entries that reach one file through different spellings or links have the same canonical
    // path and so share one blob.
    QHash<QString, int> blobByCanonicalPath;
    // Names are unique regardless of letter case, so that they stay apart on file systems that
    // ignore it.
    QSet<QString> usedNames;
    *total = 0;
    *done = 0;

    for (ProjectMediaEntry &entry : media) {
        if (!entry.embedded)
            continue;
        const QFileInfo info(entry.originalPath);
        if (!info.isFile() || !info.isReadable()) {
            // A file that is gone or unreadable does not fail the save here: its entry becomes a
            // reference, and manifestObject() then writes no blob or file name for it.
            entry.embedded = false;
            continue;
        }
        const QString canonical = info.canonicalFilePath();
        const auto known = blobByCanonicalPath.constFind(canonical);
        if (known != blobByCanonicalPath.constEnd()) {
            // The blob's name is taken over as well, since the reader refuses one blob under two
            // names. The codec stays the one chosen for the first entry.
            entry.blob = known.value();
            entry.fileName = blobs.at(known.value()).name;
            continue;
        }

        ProjectBlob blob;
        blob.sourcePath = info.absoluteFilePath();
        blob.size = quint64(info.size());
        blob.codec = ProjectContainer::blobCodecFor(entry.role, entry.originalPath, info.size());
        // Final for a raw blob; for a compressed one the second loop replaces it with the
        // compressed length.
        blob.storedSize = blob.size;
        // Opened here as a trial: at this point the entry can still turn into a reference, while a
        // failed open in the second loop ends the save.
        if (blob.codec == ProjectBlobCodec::Zstd && !QFile(blob.sourcePath).open(QIODevice::ReadOnly)) {
            entry.embedded = false;
            continue;
        }

        QString name = embeddedFileNameFor(info.fileName());
        if (usedNames.contains(name.toLower())) {
            const QString taken = name;
            // Numbering starts from the name first taken, so numbers do not pile up: a third file
            // of the same name finds 2 used and asks for 3 from that same base.
            for (int n = 2;; ++n) {
                name = numberedEmbeddedFileName(taken, n);
                if (!usedNames.contains(name.toLower()))
                    break;
            }
        }
        usedNames.insert(name.toLower());
        blob.name = name;
        entry.blob = int(blobs.size());
        entry.fileName = name;
        blobByCanonicalPath.insert(canonical, entry.blob);
        *total += qint64(blob.size);
        blobs.append(blob);
    }

    // Offsets count from the start of the blob area and can be given out only as the compressed
    // lengths become known. Stored sizes of 100, 40 and 7 give offsets 0, 100 and 140, the gapless
    // order the reader demands.
    quint64 offset = 0;
    for (ProjectBlob &blob : blobs) {
        if (blob.codec == ProjectBlobCodec::Zstd) {
            const QString fileName = QFileInfo(blob.sourcePath).fileName();
            QFile file(blob.sourcePath);
            if (!file.open(QIODevice::ReadOnly))
                return fail(error, QStringLiteral("cannot read %1").arg(blob.sourcePath));
            const QByteArray content = file.readAll();
            // A file written to since its size was taken (a log, a subtitle being edited) is stored
            // as read: its sizes and digest are the content's, and the total follows.
            if (quint64(content.size()) != blob.size) {
                *total += qint64(content.size()) - qint64(blob.size);
                blob.size = quint64(content.size());
            }
            bool cancelled = false;
            const qint64 before = *done;
            const QByteArray compressed = zstdCompress(content, kZstdLevel, [&](qint64 consumed) {
                if (progress && !progress(before + consumed, *total))
                    cancelled = true;
                return !cancelled;
            });
            // Tested before the empty result, so that a cancel is not reported as a failed
            // compression.
            if (cancelled)
                return fail(error, QStringLiteral("Cancelled"));
            if (compressed.isEmpty())
                return fail(error, QStringLiteral("cannot compress %1").arg(fileName));
            *done += qint64(blob.size);
            // Taken over the uncompressed bytes, because load() hashes what it has decompressed.
            blob.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
            blob.storedSize = quint64(compressed.size());
            // Kept in memory until save() writes it; raw blobs are read from sourcePath at that
            // time instead.
            blob.data = compressed;
        }
        blob.offset = offset;
        offset += blob.storedSize;
    }
    return true;
}

// Expects the media list as planBlobs() left it, with blob indexes and names filled in, not the
// one in the request.
QJsonObject manifestObject(const ProjectSaveRequest &request, const QString &id, const QList<ProjectMediaEntry> &media,
                           const QList<ProjectBlob> &blobs)
{
    QJsonObject format{{QStringLiteral("version"), QStringLiteral("%1.%2.%3").arg(1).arg(0).arg(0)},
                       {QStringLiteral("app"), QStringLiteral("Tovel")},
                       {QStringLiteral("appVersion"), QStringLiteral("0.1.1")}};
    QJsonObject project{{QStringLiteral("id"), id},
                        {QStringLiteral("title"), request.title},
                        {QStringLiteral("author"), request.author},
                        {QStringLiteral("description"), request.description},
                        {QStringLiteral("createdAt"), request.createdAt.toString(Qt::ISODate)},
                        {QStringLiteral("modifiedAt"), request.modifiedAt.toString(Qt::ISODate)}};
    QJsonArray addons;
    for (const ProjectAddonRef &addon : request.addons)
        addons.append(writeProjectAddon(addon));
    QJsonArray blobTable;
    for (const ProjectBlob &blob : blobs) {
        // No digest is listed: raw blobs are hashed only while they are copied, after the manifest
        // has been written, so the digests go into the trailer.
        blobTable.append(QJsonObject{
            {QStringLiteral("offset"), double(blob.offset)},
            {QStringLiteral("storedSize"), double(blob.storedSize)},
            {QStringLiteral("size"), double(blob.size)},
            {QStringLiteral("codec"),
             blob.codec == ProjectBlobCodec::Zstd ? QStringLiteral("zstd") : QStringLiteral("raw")}});
    }
    QJsonArray mediaTable;
    for (const ProjectMediaEntry &entry : media) {
        QJsonObject object{{QStringLiteral("originalPath"), entry.originalPath},
                           {QStringLiteral("role"), roleName(entry.role)},
                           {QStringLiteral("storage"),
                            entry.embedded ? QStringLiteral("embedded") : QStringLiteral("reference")}};
        if (entry.embedded) {
            object.insert(QStringLiteral("fileName"), entry.fileName);
            object.insert(QStringLiteral("blob"), entry.blob);
        }
        mediaTable.append(object);
    }
    // The document names the project by the id it is saved under, so that it opens with that id.
    QJsonObject document = request.document;
    // A document carrying some other id than the request's is left as it is. A missing id reads as
    // empty, so it is filled in when request.id is empty too.
    if (id != request.id && document.value(QLatin1String("id")).toString() == request.id)
        document.insert(QStringLiteral("id"), id);
    return QJsonObject{{QStringLiteral("format"), format},
                       {QStringLiteral("project"), project},
                       {QStringLiteral("addons"), addons},
                       {QStringLiteral("blobs"), blobTable},
                       {QStringLiteral("media"), mediaTable},
                       {QStringLiteral("document"), document}};
}

// The file's content digest, read in chunks; empty when it cannot be read.
QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    // load() compares the result with a 32-byte digest, which an empty one cannot equal, so an
    // unreadable file counts as changed and is written anew.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

ProjectBlobCodec ProjectContainer::blobCodecFor(ProjectMediaRole role, const QString &path, qint64 size)
{
    static const QSet<QString> compressedSuffixes{
        QStringLiteral("json"), QStringLiteral("txt"), QStringLiteral("srt"),
        QStringLiteral("vtt"),  QStringLiteral("xml"), QStringLiteral("svg"),
        QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("bmp")};
    // The size limit comes first and overrules role and suffix, because the reader refuses larger
    // zstd blobs and both sides hold a compressed blob whole in memory. Within it, a face track is
    // compressed whatever its suffix, mix.final.WAV is compressed because its last suffix lowers
    // to wav, and a source clip.mp4 stays raw.
    if (size > kProjectZstdBlobMaxBytes)
        return ProjectBlobCodec::Raw;
    if (role == ProjectMediaRole::FaceTrack)
        return ProjectBlobCodec::Zstd;
    if (compressedSuffixes.contains(QFileInfo(path).suffix().toLower()))
        return ProjectBlobCodec::Zstd;
    return ProjectBlobCodec::Raw;
}

// Accepts 36 characters with dashes at positions 8, 13, 18 and 23 and hexadecimal digits of either
// case elsewhere. Braces, dots and slashes fail, which matters because unpackDirFor() makes the id
// a folder name.
bool ProjectContainer::isValidProjectId(const QString &id)
{
    if (id.size() != 36)
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                     || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

QString ProjectContainer::savedProjectId(const QString &id)
{
    const QUuid uuid = QUuid::fromString(id);
    const QString canonical = uuid.toString(QUuid::WithoutBraces);
    const QString spelled = id.toLower();
    // Comparing the text again lets through just the plain and the braced spelling, in any letter
    // case, whatever else the parser may accept. A braced upper-case id comes back in lower case
    // without braces.
    if (!uuid.isNull() && (spelled == canonical || spelled == uuid.toString(QUuid::WithBraces)))
        return canonical;
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString ProjectContainer::unpackDirFor(const QString &projectId)
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The id is checked before it enters the path, so ../x cannot lead out of the projects folder.
    // Callers must be ready for an empty result.
    if (!isValidProjectId(projectId) || appData.isEmpty())
        return {};
    return QDir(appData).filePath(QStringLiteral("projects/%1/media").arg(projectId));
}

// Planning and compressing come before the target is opened, so a failure there does not touch it.
// After that, a failed read or write or a cancel returns without reaching commit(), the last step.
bool ProjectContainer::save(const QString &path, const ProjectSaveRequest &request, const Progress &progress,
                            QString *error)
{
    // Our own reader accepts only the 36-character id form (it names the unpack folder), while
    // documents from older versions or edited by hand may hold any id: such a project is saved under
    // the canonical spelling of its UUID, or under a new one.
    const QString id = savedProjectId(request.id);

    QList<ProjectMediaEntry> media = request.media;
    QList<ProjectBlob> blobs;
    qint64 total = 0;
    qint64 done = 0;
    if (!planBlobs(media, blobs, &total, progress, &done, error))
        return false;

    const QByteArray json = QJsonDocument(manifestObject(request, id, media, blobs)).toJson(QJsonDocument::Compact);
    // The reader applies this limit to the plain and to the compressed manifest, so both are
    // tested here before a file is written that could not be opened again.
    if (json.size() > kProjectManifestMaxBytes)
        return fail(error, QStringLiteral("project is too large to save"));
    const QByteArray compressed = zstdCompress(json, kZstdLevel);
    if (compressed.isEmpty())
        return fail(error, QStringLiteral("cannot compress the project manifest"));
    if (compressed.size() > kProjectManifestMaxBytes)
        return fail(error, QStringLiteral("project is too large to save"));

    const QString targetName = QFileInfo(path).fileName();
    ReplacingFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (out.refused())
            return fail(error, QStringLiteral("cannot write %1: %2").arg(targetName, out.errorString()));
        return failWrite(error, QStringLiteral("cannot write %1").arg(targetName), path, out);
    }

    ProjectContainerHeader header;
    std::memcpy(header.magic, kProjectContainerMagic, 8);
    header.revision = kProjectContainerRevision;
    header.manifestStoredSize = quint32(compressed.size());
    header.manifestSize = quint32(json.size());
    header.manifestSha256 = QCryptographicHash::hash(json, QCryptographicHash::Sha256);
    if (out.write(encodeHeader(header)) != kProjectContainerHeaderSize
        || out.write(compressed) != compressed.size())
        return failWrite(error, QStringLiteral("cannot write the project manifest to %1").arg(targetName), path, out);

    const QString dataFailure = QStringLiteral("cannot write project data to %1").arg(targetName);
    QByteArray trailer;
    trailer.reserve(qsizetype(blobs.size()) * kProjectBlobDigestSize);
    QByteArray chunk;
    for (const ProjectBlob &blob : std::as_const(blobs)) {
        if (blob.codec == ProjectBlobCodec::Raw) {
            QFile in(blob.sourcePath);
            if (!in.open(QIODevice::ReadOnly))
                return fail(error, QStringLiteral("cannot read %1").arg(blob.sourcePath));
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // Exactly the planned size is copied, because the manifest already states it and the
            // offsets after it. A source that grew is cut off there; one that shrank runs out
            // early and fails. With full reads, 2,500,000 bytes go as two chunks of 1,048,576 and
            // one of 402,848.
            for (quint64 remaining = blob.size; remaining > 0;) {
                chunk = in.read(qint64(std::min<quint64>(remaining, kChunkSize)));
                if (chunk.isEmpty())
                    return fail(error, QStringLiteral("%1 changed while saving").arg(blob.sourcePath));
                hash.addData(chunk);
                if (out.write(chunk) != chunk.size())
                    return failWrite(error, dataFailure, path, out);
                remaining -= quint64(chunk.size());
                // done starts with the bytes planBlobs() counted for compressed blobs, so it
                // reaches total after the last raw one.
                done += chunk.size();
                if (progress && !progress(done, total))
                    return fail(error, QStringLiteral("Cancelled"));
            }
            trailer += hash.result();
        } else {
            // Its bytes were counted while it was compressed.
            if (out.write(blob.data) != blob.data.size())
                return failWrite(error, dataFailure, path, out);
            trailer += blob.sha256;
        }
    }
    if (out.write(trailer) != trailer.size())
        return failWrite(error, dataFailure, path, out);
    if (!out.commit())
        return failWrite(error, QStringLiteral("cannot finish writing %1").arg(targetName), path, out);
    return true;
}

// Opens file and, on success, leaves it open for load() to read the blobs. On failure info and
// blobs may be partly filled and must not be used. blobAreaOffset may be null, as readInfo()
// passes it, and is set on success alone.
bool ProjectContainer::readHeaderAndManifest(const QString &path, QFile &file, ProjectManifestInfo &info,
                                             QList<ProjectBlob> &blobs, qint64 *blobAreaOffset, QString *error)
{
    if (file.isOpen())
        file.close();
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open %1").arg(QFileInfo(path).fileName()));
    const qint64 fileSize = file.size();

    char headerBytes[kProjectContainerHeaderSize];
    if (file.read(headerBytes, kProjectContainerHeaderSize) < kProjectContainerHeaderSize)
        return fail(error, QStringLiteral("file is too short to be a Tovel project"));
    const ProjectContainerHeader header = decodeHeader(headerBytes);
    // The magic is tested first and the revision next, so that a foreign file gets a fitting
    // message and no size is used from a layout this code does not know.
    if (std::memcmp(header.magic, kProjectContainerMagic, 8) != 0)
        return fail(error, QStringLiteral("not a Tovel project (bad magic)"));
    if (header.revision != kProjectContainerRevision)
        return fail(error, QStringLiteral("unsupported container revision"));
    if (header.manifestStoredSize == 0 || header.manifestStoredSize > kProjectManifestMaxBytes
        || header.manifestSize > kProjectManifestMaxBytes)
        return fail(error, QStringLiteral("project manifest has an implausible size"));
    // Nothing is allocated for more than the file holds.
    if (fileSize - kProjectContainerHeaderSize < qint64(header.manifestStoredSize))
        return fail(error, QStringLiteral("project file is truncated"));
    const QByteArray stored = file.read(header.manifestStoredSize);
    if (stored.size() < qsizetype(header.manifestStoredSize))
        return fail(error, QStringLiteral("project file is truncated"));
    const qint64 areaOffset = kProjectContainerHeaderSize + qint64(header.manifestStoredSize);

    QByteArray json;
    if (!zstdDecompress(stored, header.manifestSize, &json, error))
        return false;
    if (QCryptographicHash::hash(json, QCryptographicHash::Sha256) != header.manifestSha256)
        return fail(error, QStringLiteral("project manifest is corrupt"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject())
        return fail(error, QStringLiteral("project manifest is not valid JSON: %1").arg(parseError.errorString()));
    json.clear();
    const QJsonObject manifest = document.object();

    const QJsonObject format = manifest.value(QLatin1String("format")).toObject();
    info.formatVersion = format.value(QLatin1String("version")).toString();
    info.appVersion = format.value(QLatin1String("appVersion")).toString();
    bool isNumber = false;
    // Only the first part decides: 1.4.2 gives 1 and is accepted, 2.0.0 gives 2 and is refused as
    // newer, and an empty or non-numeric text fails as no version.
    const int major = info.formatVersion.section(QLatin1Char('.'), 0, 0).toInt(&isNumber, 10);
    if (!isNumber || major <= 0)
        return fail(error, QStringLiteral("project manifest has no format version"));
    if (major >= 2)
        return fail(error, QStringLiteral("this project was saved by a newer version of Tovel (format %1) — "
                                          "update to open it")
                               .arg(info.formatVersion));

    const QJsonObject project = manifest.value(QLatin1String("project")).toObject();
    info.id = project.value(QLatin1String("id")).toString();
    info.title = project.value(QLatin1String("title")).toString();
    info.author = project.value(QLatin1String("author")).toString();
    info.description = project.value(QLatin1String("description")).toString();
    info.createdAt = QDateTime::fromString(project.value(QLatin1String("createdAt")).toString(), Qt::ISODate);
    info.modifiedAt = QDateTime::fromString(project.value(QLatin1String("modifiedAt")).toString(), Qt::ISODate);
    // The id names the folder the media are unpacked into.
    if (!isValidProjectId(info.id))
        return fail(error, QStringLiteral("project manifest has an invalid project id"));

    info.addons.clear();
    const QJsonArray addons = manifest.value(QLatin1String("addons")).toArray();
    for (const QJsonValue &value : addons)
        info.addons.append(readProjectAddon(value.toObject()));

    blobs.clear();
    const QJsonArray blobTable = manifest.value(QLatin1String("blobs")).toArray();
    // Cannot be negative, as the whole stored manifest was read. The trailer still lies within
    // this limit, so the exact length is settled by the check after the media.
    const quint64 blobAreaLimit = quint64(fileSize - areaOffset);
    quint64 sum = 0;
    for (const QJsonValue &value : blobTable) {
        const QJsonObject object = value.toObject();
        const std::optional<quint64> offset = readJsonUInt64(object.value(QLatin1String("offset")));
        const std::optional<quint64> storedSize = readJsonUInt64(object.value(QLatin1String("storedSize")));
        const std::optional<quint64> size = readJsonUInt64(object.value(QLatin1String("size")));
        ProjectBlob blob;
        // Any codec name but zstd reads as raw and must then meet the raw rules below, stored size
        // equal to size among them.
        blob.codec = object.value(QLatin1String("codec")).toString() == QLatin1String("zstd") ? ProjectBlobCodec::Zstd
                                                                                             : ProjectBlobCodec::Raw;
        if (!offset || !storedSize || !size)
            return fail(error, QStringLiteral("project blob table is implausible"));
        // With neither gaps nor overlaps, the end of the last blob is the end of the area, which
        // is how load() finds the trailer.
        if (*offset != sum)
            return fail(error, QStringLiteral("project blob table is not contiguous"));
        // The size is limited before it reaches ZSTD_compressBound(), and no compressed form
        // should need more than that bound. Together they cap what load() holds in memory for one
        // blob.
        if (blob.codec == ProjectBlobCodec::Zstd
            && (*size > quint64(kProjectZstdBlobMaxBytes) || *storedSize > ZSTD_compressBound(size_t(*size))))
            return fail(error, QStringLiteral("project blob table is implausible"));
        // A raw blob is the file's bytes: it cannot be longer than the container.
        if (blob.codec == ProjectBlobCodec::Raw && *size > quint64(fileSize))
            return fail(error, QStringLiteral("project blob table is implausible"));
        // Blobs beyond the end of the file: stop before the sum can wrap.
        if (*storedSize > blobAreaLimit - sum)
            return fail(error, QStringLiteral("project file is truncated or has trailing data"));
        // The unpacker copies size bytes of a raw blob: any other stored size shifts every later one.
        if (blob.codec == ProjectBlobCodec::Raw && *storedSize != *size)
            return fail(error, QStringLiteral("project blob table is implausible"));
        blob.offset = *offset;
        blob.storedSize = *storedSize;
        blob.size = *size;
        // sum stays within blobAreaLimit, which keeps blobAreaLimit - sum from wrapping in the
        // next round.
        sum += *storedSize;
        blobs.append(blob);
    }

    info.media.clear();
    info.embeddedBytes = 0;
    // Every blob is unpacked under one name and every name holds one blob: otherwise one file would
    // overwrite another, or an entry would point at a file that is never written. Names are told
    // apart regardless of letter case, as the writer does.
    QHash<int, QString> nameByBlob;
    QHash<QString, int> blobByName;
    const QJsonArray media = manifest.value(QLatin1String("media")).toArray();
    for (const QJsonValue &value : media) {
        const QJsonObject object = value.toObject();
        ProjectMediaEntry entry;
        entry.originalPath = object.value(QLatin1String("originalPath")).toString();
        entry.fileName = object.value(QLatin1String("fileName")).toString();
        entry.role = roleFromName(object.value(QLatin1String("role")).toString());
        entry.embedded = object.value(QLatin1String("storage")).toString() == QLatin1String("embedded");
        // A missing or non-integer index becomes -1, which matters for embedded entries alone; the
        // writer gives references none.
        entry.blob = object.value(QLatin1String("blob")).toInt(-1);
        if (entry.embedded) {
            if (entry.blob < 0 || entry.blob >= blobs.size())
                return fail(error, QStringLiteral("project media entry names no blob"));
            if (!isSafeEmbeddedFileName(entry.fileName))
                return fail(error,
                            QStringLiteral("unsafe file name in project: %1").arg(printableName(entry.fileName)));
            // Several entries may share a blob under the same name. After blob 0 as a.wav, blob 0
            // as b.wav fails here and blob 1 as A.wav fails at the next check.
            const auto named = nameByBlob.constFind(entry.blob);
            if (named != nameByBlob.constEnd() && named.value() != entry.fileName)
                return fail(error, QStringLiteral("one project blob has two file names: %1, %2")
                                       .arg(named.value(), entry.fileName));
            const auto holder = blobByName.constFind(entry.fileName.toLower());
            if (holder != blobByName.constEnd() && holder.value() != entry.blob)
                return fail(error, QStringLiteral("two project blobs share one file name: %1").arg(entry.fileName));
            nameByBlob.insert(entry.blob, entry.fileName);
            blobByName.insert(entry.fileName.toLower(), entry.blob);
            info.embeddedBytes = saturatingAdd(info.embeddedBytes, qint64(blobs.at(entry.blob).size));
        }
        info.media.append(entry);
    }

    info.document = manifest.value(QLatin1String("document")).toObject();
    if (info.document.isEmpty())
        return fail(error, QStringLiteral("project file contains no timeline"));

    const quint64 trailerSize = quint64(blobs.size()) * kProjectBlobDigestSize;
    // The parts must fill the file exactly. With the area at 500, blobs of 100 and 40 bytes and
    // two 32-byte digests, the file must be 704 bytes long.
    if (quint64(fileSize) != quint64(areaOffset) + sum + trailerSize)
        return fail(error, QStringLiteral("project file is truncated or has trailing data"));

    if (blobAreaOffset)
        *blobAreaOffset = areaOffset;
    return true;
}

// Reads no blob data and checks no blob digest, so a project whose media are damaged can still be
// described.
std::optional<ProjectManifestInfo> ProjectContainer::readInfo(const QString &path, QString *error)
{
    QFile file;
    ProjectManifestInfo info;
    QList<ProjectBlob> blobs;
    if (!readHeaderAndManifest(path, file, info, blobs, nullptr, error))
        return std::nullopt;
    return info;
}

// Files committed before a failure or cancel stay in destDir, and a later call finds them by
// digest and keeps them. extractedPaths may be null; it is filled along the way, so it is sure to
// be complete only when the result is true.
bool ProjectContainer::load(const QString &path, const QString &destDir, const Progress &progress,
                            QHash<QString, QString> *extractedPaths, QString *error)
{
    QFile file;
    ProjectManifestInfo info;
    QList<ProjectBlob> blobs;
    qint64 areaOffset = 0;
    if (!readHeaderAndManifest(path, file, info, blobs, &areaOffset, error))
        return false;

    if (!QDir().mkpath(destDir))
        return fail(error, QStringLiteral("cannot create %1").arg(destDir));
    const QDir dest(destDir);

    const qint64 trailerOffset =
        blobs.isEmpty() ? areaOffset : areaOffset + qint64(blobs.last().offset + blobs.last().storedSize);
    if (!file.seek(trailerOffset))
        return fail(error, QStringLiteral("project file is truncated"));
    const QByteArray trailer = file.read(qint64(blobs.size()) * kProjectBlobDigestSize);
    if (trailer.size() < blobs.size() * kProjectBlobDigestSize)
        return fail(error, QStringLiteral("project file is truncated"));

    qint64 total = 0;
    {
        // Each blob counts once however many entries name it, as the loop below handles it once;
        // blobs no entry names are left out. So done ends at total.
        QSet<int> counted;
        for (const ProjectMediaEntry &entry : std::as_const(info.media)) {
            if (entry.embedded && !counted.contains(entry.blob)) {
                counted.insert(entry.blob);
                total = saturatingAdd(total, qint64(blobs.at(entry.blob).size));
            }
        }
    }

    qint64 done = 0;
    QSet<int> handled;
    for (const ProjectMediaEntry &entry : std::as_const(info.media)) {
        if (!entry.embedded)
            continue;
        // The reader let only plain names through, so the target lies directly in destDir.
        const QString target = dest.absoluteFilePath(entry.fileName);
        // Recorded before the test for handled blobs, so that entries sharing a blob all get their
        // path.
        if (extractedPaths)
            extractedPaths->insert(entry.originalPath, target);
        if (handled.contains(entry.blob))
            continue;
        handled.insert(entry.blob);

        const ProjectBlob &blob = blobs.at(entry.blob);
        // Found by the blob's index, not the entry's: with 32-byte digests, blob 2 has bytes 64 to
        // 95.
        const QByteArray digest = trailer.mid(qsizetype(entry.blob) * kProjectBlobDigestSize, kProjectBlobDigestSize);

        // A file from an earlier opening is kept only when it still is this blob; one edited in the
        // meantime, even to the same size, is written anew.
        const QFileInfo existing(target);
        // The cheap size test runs first and spares hashing a file that cannot match.
        if (existing.isFile() && quint64(existing.size()) == blob.size && fileSha256(target) == digest) {
            done = saturatingAdd(done, qint64(blob.size));
            if (progress && !progress(done, total))
                return fail(error, QStringLiteral("Cancelled"));
            continue;
        }

        if (!file.seek(areaOffset + qint64(blob.offset)))
            return fail(error, QStringLiteral("project file is truncated"));
        // QSaveFile writes to a temporary file and replaces the target at commit(). A return
        // before that drops the new bytes and leaves an earlier file in place.
        QSaveFile out(target);
        const auto failWriting = [&](const QString &what) {
            return failWrite(error, what.arg(entry.fileName), target, out);
        };
        if (!out.open(QIODevice::WriteOnly))
            return failWriting(QStringLiteral("cannot write %1"));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (blob.codec == ProjectBlobCodec::Raw) {
            for (quint64 remaining = blob.size; remaining > 0;) {
                const QByteArray chunk = file.read(qint64(std::min<quint64>(remaining, kChunkSize)));
                if (chunk.isEmpty())
                    return fail(error, QStringLiteral("project file is truncated"));
                hash.addData(chunk);
                if (out.write(chunk) != chunk.size())
                    return failWriting(QStringLiteral("cannot write %1"));
                remaining -= quint64(chunk.size());
                done = saturatingAdd(done, chunk.size());
                if (progress && !progress(done, total))
                    return fail(error, QStringLiteral("Cancelled"));
            }
        } else {
            // A compressed blob is read and unpacked whole, so progress moves once for it, by its
            // full size.
            const QByteArray stored = file.read(qint64(blob.storedSize));
            if (quint64(stored.size()) < blob.storedSize)
                return fail(error, QStringLiteral("project file is truncated"));
            QByteArray content;
            if (!zstdDecompress(stored, qint64(blob.size), &content, error))
                return false;
            hash.addData(content);
            if (out.write(content) != content.size())
                return failWriting(QStringLiteral("cannot write %1"));
            done = saturatingAdd(done, qint64(blob.size));
            if (progress && !progress(done, total))
                return fail(error, QStringLiteral("Cancelled"));
        }
        // Checked before commit(), so corrupt content does not take the target's name.
        if (hash.result() != digest)
            return fail(error, QStringLiteral("%1 is corrupt in this project").arg(entry.fileName));
        if (!out.commit())
            return failWriting(QStringLiteral("cannot finish writing %1"));
    }
    return true;
}
