/*
 * Decodes the front of a package, from the fixed header to the end of the JSON metadata, and
 * refuses metadata that breaks the rules unpacking relies on. readPackageHeader checks the binary
 * fields, feeds the bytes to the caller's digest and passes the JSON to parsePackageMetadata,
 * which applies the id and path checks below to the names it finds. The device is then left at the
 * payload header, where installPackage reads on. platformTag gives the value that installPackage
 * compares with the metadata's platform.
 */
#include "files/packagefile.h"

#include "files/jsonuint64.h"
#include "files/printablename.h"

#include <QCryptographicHash>
#include <QDir>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QHash>
#include <QSysInfo>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// Callers may pass a null error when they only need the result.
void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace

bool isSafeAddonId(const QString &id)
{
    // A path such as "a/b" passes the first test, but an id has to be a single folder name.
    if (!isSafeRelativePath(id) || id.contains(QLatin1Char('/')))
        return false;
    // Letter case is ignored, as some file systems do.
    const QString lower = id.toLower();
    // The installer works beside the add-on's folder: replacing "foo" removes "foo.previous" and
    // unpacking clears "foo.partial", so an add-on with such an id would lose its files.
    return lower != QLatin1String("cache") && lower != QLatin1String("installed.json")
        && !lower.endsWith(QLatin1String(".partial")) && !lower.endsWith(QLatin1String(".previous"));
}

bool readPackageHeader(QIODevice *device, PackageMetadata *metadata, QCryptographicHash *digest,
                       QString *error)
{
    char headerBytes[kPackageHeaderSize];
    if (device->read(headerBytes, kPackageHeaderSize) < kPackageHeaderSize) {
        setError(error, QStringLiteral("file is too short to be a .tovelpkg"));
        return false;
    }
    PackageHeader header;
    // Each field is decoded from its byte offset, so neither struct padding nor the host's byte
    // order affects the result.
    std::memcpy(header.magic, headerBytes, 8);
    header.formatVersion = qFromLittleEndian<quint32>(headerBytes + 8);
    header.metadataLength = qFromLittleEndian<quint32>(headerBytes + 12);

    // Both words are copied from memory in the same way, so comparing them compares the eight
    // bytes on any host.
    quint64 magicWord = 0;
    quint64 expectedWord = 0;
    std::memcpy(&magicWord, header.magic, 8);
    std::memcpy(&expectedWord, "TOVELPKG", 8);
    if (magicWord != expectedWord) {
        setError(error, QStringLiteral("not a .tovelpkg (bad magic)"));
        return false;
    }
    if (header.formatVersion != 1) {
        setError(error,
                 QStringLiteral("package format version %1 is newer than this build understands — "
                                "update Tovel")
                     .arg(header.formatVersion));
        return false;
    }
    // This bound comes before the read that allocates the buffer. Length bytes 00 00 00 04 give
    // 0x4000000, which is just accepted; 01 00 00 04 is one too many.
    if (header.metadataLength < 1 || header.metadataLength > kPackageMaxMetadataLength) {
        setError(error, QStringLiteral("implausible metadata length"));
        return false;
    }
    // Do not allocate what the file cannot hold.
    if (!device->isSequential() && device->size() - device->pos() < qint64(header.metadataLength)) {
        setError(error, QStringLiteral("truncated metadata"));
        return false;
    }
    const QByteArray json = device->read(header.metadataLength);
    // A sequential device has no size to test beforehand, so a short read is caught here.
    if (json.size() < qsizetype(header.metadataLength)) {
        setError(error, QStringLiteral("truncated metadata"));
        return false;
    }
    // The stored digest covers the file from its first byte, so the bytes go in exactly as read
    // and in file order; the caller adds the payload header and payload after them. This happens
    // before parsing, so the digest has advanced even when the metadata is then refused.
    if (digest) {
        digest->addData(QByteArrayView(headerBytes, kPackageHeaderSize));
        digest->addData(json);
    }
    return parsePackageMetadata(json, metadata, error);
}

// The fields are stored before they are checked, so callers must not use the metadata after a
// failure; installPackage parses into a local object and hands it out only once the installation
// is complete.
bool parsePackageMetadata(const QByteArray &json, PackageMetadata *metadata, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        setError(error, QStringLiteral("metadata is not valid JSON: %1").arg(parseError.errorString()));
        return false;
    }
    const QJsonObject object = document.object();
    // A missing or non-numeric schema reads as 0 and is refused as well.
    if (object.value(QLatin1String("schema")).toInt(0) != 1) {
        setError(error, QStringLiteral("unsupported metadata schema"));
        return false;
    }

    metadata->raw = object;
    metadata->id = object.value(QLatin1String("id")).toString();
    metadata->version = object.value(QLatin1String("version")).toString();
    metadata->name = object.value(QLatin1String("name")).toString();
    metadata->description = object.value(QLatin1String("description")).toString();
    metadata->details = object.value(QLatin1String("details")).toString();
    metadata->author = object.value(QLatin1String("author")).toString();
    metadata->license = object.value(QLatin1String("license")).toString();
    metadata->minAppVersion = object.value(QLatin1String("minAppVersion")).toString();
    // installPackage compares this exactly with platformTag(), so " Linux-X64 " has to become
    // "linux-x64". An empty platform is accepted on every system.
    metadata->platform = object.value(QLatin1String("platform")).toString().trimmed().toLower();
    // Only shown to the user: a value that is no size reads as 0.
    const std::optional<quint64> installedSize = readJsonUInt64(object.value(QLatin1String("installedSize")));
    // A value of 2^63 or more would not fit the signed field, so it also becomes 0.
    metadata->installedSize =
        installedSize && *installedSize <= quint64(std::numeric_limits<qint64>::max()) ? qint64(*installedSize) : 0;

    if (metadata->id.isEmpty() || metadata->version.isEmpty()) {
        setError(error, QStringLiteral("metadata is missing id or version"));
        return false;
    }
    if (!isSafeAddonId(metadata->id)) {
        setError(error, QStringLiteral("unsafe add-on id in metadata: %1").arg(printableName(metadata->id)));
        return false;
    }

    // The entries are appended, so leftovers from an earlier parse into the same object must go
    // first.
    metadata->provides.clear();
    const QJsonArray provides = object.value(QLatin1String("provides")).toArray();
    for (const QJsonValue &value : provides) {
        const QJsonObject entry = value.toObject();
        PackageProvides provided;
        provided.kind = entry.value(QLatin1String("kind")).toString();
        provided.root = entry.value(QLatin1String("root")).toString();
        provided.items = entry.value(QLatin1String("items")).toInt(0);
        // A value that is no object reads as an empty one and fails here through its empty kind.
        // The root is later joined to the add-on's directory and must stay inside it.
        if (provided.kind.isEmpty() || !isSafeRelativePath(provided.root)) {
            setError(error, QStringLiteral("invalid provides entry"));
            return false;
        }
        metadata->provides.append(provided);
    }
    if (metadata->provides.isEmpty()) {
        setError(error, QStringLiteral("metadata declares no provides entries"));
        return false;
    }

    metadata->files.clear();
    const QJsonArray files = object.value(QLatin1String("files")).toArray();
    // The sum of the sizes so far, which the next offset must equal: sizes 10, 0 and 5 need
    // offsets 0, 10 and 10. PackageFileWriter cuts the stream by sizes alone, so the offsets must
    // describe that same back-to-back layout.
    quint64 expectedOffset = 0;
    // A second entry of one path would overwrite the first, and two that differ only in letter case
    // would on the file systems that ignore it.
    QHash<QString, QString> pathByFolded;
    for (const QJsonValue &value : files) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value(QLatin1String("path")).toString();
        const std::optional<quint64> offset = readJsonUInt64(entry.value(QLatin1String("offset")));
        const std::optional<quint64> size = readJsonUInt64(entry.value(QLatin1String("size")));
        const QByteArray sha256 =
            QByteArray::fromHex(entry.value(QLatin1String("sha256")).toString().toLatin1());
        if (!isSafeRelativePath(path)) {
            setError(error, QStringLiteral("unsafe file path in metadata: %1").arg(printableName(path)));
            return false;
        }
        const auto earlier = pathByFolded.constFind(path.toCaseFolded());
        if (earlier != pathByFolded.constEnd()) {
            setError(error, earlier.value() == path
                                ? QStringLiteral("%1 appears twice in the file table").arg(path)
                                : QStringLiteral("%1 appears twice in the file table, once as %2")
                                      .arg(path, earlier.value()));
            return false;
        }
        pathByFolded.insert(path.toCaseFolded(), path);
        // A SHA-256 is 32 bytes, or 64 hex digits; a missing one decodes to nothing.
        if (sha256.size() != 32) {
            setError(error, QStringLiteral("missing file hash for %1").arg(path));
            return false;
        }
        // A missing offset reads as 0, so it passes only while no bytes precede the file.
        if (!offset || *offset != expectedOffset) {
            setError(error, QStringLiteral("non-contiguous file table at %1").arg(path));
            return false;
        }
        // Keeps every offset and the running sum exact and within qint64.
        if (!size || *size > kPackageMaxFileBytes - expectedOffset) {
            setError(error, QStringLiteral("implausible file size for %1").arg(path));
            return false;
        }
        PackageFileEntry file;
        file.path = path;
        file.offset = qint64(*offset);
        file.size = qint64(*size);
        file.sha256 = sha256;
        // The size check keeps this sum at or below kPackageMaxFileBytes, so the subtraction in
        // that check cannot wrap for the next entry.
        expectedOffset += *size;
        metadata->files.append(file);
    }
    if (metadata->files.isEmpty()) {
        setError(error, QStringLiteral("metadata lists no files"));
        return false;
    }
    return true;
}

// Judges the text alone without looking at the disk, so paths can be checked before anything is
// unpacked.
bool isSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.size() > 512)
        return false;
    // A NUL ends the name that the system is given, so the file would land under a shorter one.
    if (path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')) || path.contains(QChar(0)))
        return false;
    if (!QDir::isRelativePath(path) || path.startsWith(QLatin1Char('/')))
        return false;
    // Empty parts are kept so that "a//b" and "a/" are refused. Components are compared whole, so
    // a name like "a..b" is still allowed.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

QString platformTag()
{
    // The operating system the program was built for: packages carry native code (runtimes,
    // execution providers), so a tag must never claim another system.
#if defined(Q_OS_WIN)
    const QString os = QStringLiteral("win");
#elif defined(Q_OS_MACOS)
    const QString os = QStringLiteral("macos");
#elif defined(Q_OS_LINUX)
    const QString os = QStringLiteral("linux");
#else
    const QString os = QSysInfo::kernelType();
#endif
    // The build's architecture is used, not the machine's: an x86-64 build running under emulation
    // on an ARM machine still needs x64 packages.
    const QString arch = QSysInfo::buildCpuArchitecture();
    if (arch == QLatin1String("x86_64") || arch == QLatin1String("amd64"))
        return os + QStringLiteral("-x64");
    if (arch == QLatin1String("arm64") || arch == QLatin1String("aarch64"))
        return os + QStringLiteral("-arm64");
    // Other architectures keep Qt's own name, so a 32-bit x86 build for Windows gives "win-i386".
    return os + QLatin1Char('-') + arch;
}
