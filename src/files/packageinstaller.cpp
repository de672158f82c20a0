#include "files/packageinstaller.h"

#include "files/packagefile.h"
#include "files/packagesignature.h"
#include "files/stickyfolder.h"
#include "files/treeremoval.h"
#include "files/writefailure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 kChunkSize = 1048576;

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Removes the scratch directory on every way out except a completed installation.
struct PartialDirGuard {
    QString path;
    bool armed = false;
    bool committed = false;

    ~PartialDirGuard()
    {
        if (armed && !committed)
            removeTree(path);
    }
};

// Renames without following a link at either name; false with the system's reason.
bool renameEntry(const QString &from, const QString &to, QString *reason)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Hands the decompressed payload out to the files of the table, in table order, and checks each
// file against its digest as soon as it is complete.
class PackageFileWriter {
public:
    PackageFileWriter(const QString &scratchDir, const QList<PackageFileEntry> &files)
        : m_dir(scratchDir), m_files(files)
    {
    }

    bool write(const char *data, qint64 length, QString *error)
    {
        while (length > 0) {
            if (m_index >= m_files.size()) {
                setError(error, QStringLiteral("payload is larger than the file table"));
                return false;
            }
            if (!m_out.isOpen() && !openCurrent(error))
                return false;
            const PackageFileEntry &entry = m_files.at(m_index);
            const qint64 count = std::min(length, entry.size - m_written);
            if (count > 0) {
                if (m_out.write(data, count) != count) {
                    setError(error, writeFailure());
                    return false;
                }
                m_hash.addData(QByteArrayView(data, count));
                m_written += count;
                data += count;
                length -= count;
            }
            if (m_written == entry.size) {
                if (!closeCurrent(error))
                    return false;
                ++m_index;
            }
        }
        return true;
    }

    // The files the payload did not reach: the empty files at the end of the table, and any file
    // still open, which must be complete by now.
    bool finish(QString *error)
    {
        for (; m_index < m_files.size(); ++m_index) {
            if (!m_out.isOpen() && !openCurrent(error))
                return false;
            const PackageFileEntry &entry = m_files.at(m_index);
            if (m_written != entry.size) {
                setError(error, QStringLiteral("payload ended mid-file at %1").arg(entry.path));
                return false;
            }
            if (!closeCurrent(error))
                return false;
        }
        return true;
    }

    // The table's path of the file the payload has reached (the one being written, or the next).
    QString currentPath() const
    {
        return m_index < m_files.size() ? m_files.at(m_index).path : QString();
    }

private:
    bool openCurrent(QString *error)
    {
        const PackageFileEntry &entry = m_files.at(m_index);
        const QString path = QDir(m_dir).filePath(entry.path);
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent)) {
            setError(error, QStringLiteral("cannot create %1").arg(parent));
            return false;
        }
        m_out.setFileName(path);
        if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            setError(error, QStringLiteral("cannot write %1: %2").arg(path, m_out.errorString()));
            return false;
        }
        m_hash.reset();
        m_written = 0;
        return true;
    }

    // The file being written and what went wrong, while the device still knows.
    QString writeFailure() const
    {
        return QStringLiteral("write failed: %1: %2")
            .arg(QDir::toNativeSeparators(m_out.fileName()), writeFailureReason(m_out.fileName(), m_out));
    }

    bool closeCurrent(QString *error)
    {
        const PackageFileEntry &entry = m_files.at(m_index);
        if (!m_out.flush()) {
            setError(error, writeFailure());
            m_out.close();
            return false;
        }
        m_out.close();
        if (m_hash.result() != entry.sha256) {
            setError(error, QStringLiteral("checksum mismatch for %1").arg(entry.path));
            return false;
        }
        return true;
    }

    QString m_dir;
    QList<PackageFileEntry> m_files;
    qsizetype m_index = 0;
    QFile m_out;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    qint64 m_written = 0;
};

// Moves the verified scratch directory into the target's place. An existing installation is moved
// aside first and put back when the new one cannot take its place. Nothing here follows a link: a
// link at the aside name is removed as a link.
bool replaceTarget(const QString &scratch, const QString &target, QString *error)
{
    const QString previous = target + QStringLiteral(".previous");
    const bool hadTarget = pathEntryExists(target);
    QString reason;
    if (hadTarget) {
        removeTree(previous);
        if (!renameEntry(target, previous, &reason)) {
            setError(error, QStringLiteral("cannot replace %1: %2").arg(target, reason));
            return false;
        }
    }
    const QString parent = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(parent)) {
        if (hadTarget)
            renameEntry(previous, target, &reason);
        setError(error, QStringLiteral("cannot create the parent of %1").arg(target));
        return false;
    }
    if (!renameEntry(scratch, target, &reason)) {
        const QString moveReason = reason;
        if (hadTarget)
            renameEntry(previous, target, &reason);
        setError(error, QStringLiteral("cannot move %1 into place: %2").arg(scratch, moveReason));
        return false;
    }
    if (hadTarget)
        removeTree(previous);
    return true;
}

// Why the installation cannot take the names it clears, moves aside or replaces, before anything
// is unpacked; empty when it can. A link in the add-on's place is refused: replacing it would leave
// the add-on where the user did not put it, and going through it would write outside the add-ons
// folder. A shared folder's rule keeps another user's entries from us.
QString refusalOf(const QString &scratch, const QString &target)
{
    if (QFileInfo(target).isSymLink())
        return QStringLiteral("cannot replace %1: it is a symbolic link to %2")
            .arg(target, QFileInfo(target).symLinkTarget());
    for (const QString &path : {target, target + QStringLiteral(".previous")}) {
        const QString sticky = stickyFolderRefusal(path);
        if (!sticky.isEmpty())
            return QStringLiteral("cannot replace %1: %2").arg(target, sticky);
    }
    const QString sticky = stickyFolderRefusal(scratch);
    if (!sticky.isEmpty())
        return QStringLiteral("cannot create %1: %2").arg(scratch, sticky);
    return {};
}

} // namespace

bool installPackage(const QString &packagePath, const QString &targetDir,
                    const std::function<bool(qint64 doneBytes, qint64 totalBytes)> &progress,
                    PackageMetadata *metadata, QString *error)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(packagePath, file.errorString()));
        return false;
    }

    QCryptographicHash digest(QCryptographicHash::Sha256);
    PackageMetadata parsed;
    if (!readPackageHeader(&file, &parsed, &digest, error))
        return false;

    if (!parsed.platform.isEmpty() && parsed.platform != platformTag()) {
        setError(error, QStringLiteral("%1 is built for %2, but this is %3")
                            .arg(parsed.id, parsed.platform, platformTag()));
        return false;
    }

    char payloadHeaderBytes[kPackagePayloadHeaderSize];
    if (file.read(payloadHeaderBytes, kPackagePayloadHeaderSize) < kPackagePayloadHeaderSize) {
        setError(error, QStringLiteral("truncated payload header"));
        return false;
    }
    digest.addData(QByteArrayView(payloadHeaderBytes, kPackagePayloadHeaderSize));
    PackagePayloadHeader payload;
    payload.storedSize = qFromLittleEndian<quint64>(payloadHeaderBytes);
    payload.rawSize = qFromLittleEndian<quint64>(payloadHeaderBytes + 8);

    // The metadata parser keeps the table's sum within 2^53, so it cannot wrap.
    quint64 tableBytes = 0;
    for (const PackageFileEntry &entry : std::as_const(parsed.files))
        tableBytes += quint64(entry.size);
    if (tableBytes != payload.rawSize) {
        setError(error, QStringLiteral("file table does not account for the whole payload"));
        return false;
    }
    const qint64 rawSize = qint64(payload.rawSize);

    const qint64 payloadStart = file.pos();
    const qint64 fileSize = file.size();
    const qint64 trailerSize = kPackageDigestSize + kPackageSignatureSize;
    if (fileSize - payloadStart < trailerSize
        || payload.storedSize != quint64(fileSize - payloadStart - trailerSize)) {
        setError(error, QStringLiteral("package is truncated or has trailing garbage"));
        return false;
    }

    // Verify the whole file before a single byte of it is unpacked. The payload's own digest is
    // kept, so that the unpacking pass can tell when the file changed in between.
    QCryptographicHash payloadDigest(QCryptographicHash::Sha256);
    for (quint64 remaining = payload.storedSize; remaining > 0;) {
        const QByteArray chunk = file.read(qint64(std::min<quint64>(remaining, kChunkSize)));
        if (chunk.isEmpty()) {
            setError(error, QStringLiteral("truncated payload"));
            return false;
        }
        digest.addData(chunk);
        payloadDigest.addData(chunk);
        remaining -= quint64(chunk.size());
        if (progress && !progress(0, rawSize)) {
            setError(error, QStringLiteral("cancelled"));
            return false;
        }
    }
    const QByteArray computedDigest = digest.result();
    const QByteArray storedDigest = file.read(kPackageDigestSize);
    const QByteArray signature = file.read(kPackageSignatureSize);
    const QByteArray verifiedPayloadDigest = payloadDigest.result();
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing builds alone go on past the digest and signature, so that the unpacking is fuzzed as
    // well; they keep what a fuzzed file may write small.
    Q_UNUSED(computedDigest);
    Q_UNUSED(signature);
    if (payload.rawSize > quint64(16) * 1024 * 1024) {
        setError(error, QStringLiteral("file table does not account for the whole payload"));
        return false;
    }
#else
    if (storedDigest != computedDigest) {
        setError(error, QStringLiteral("package contents do not match its digest"));
        return false;
    }
    if (!verifyPackageSignature(storedDigest, signature)) {
        setError(error, QStringLiteral("package signature is not valid for this build of Tovel"));
        return false;
    }
#endif

    const QString target = QDir::cleanPath(targetDir);
    // The registry finds an add-on by the folder its id names: in any other folder it would replace
    // or pose as another add-on.
    if (QFileInfo(target).fileName() != parsed.id) {
        setError(error, QStringLiteral("%1 is not the folder of add-on %2").arg(target, parsed.id));
        return false;
    }
    PartialDirGuard guard;
    guard.path = target + QStringLiteral(".partial");
    const QString refusal = refusalOf(guard.path, target);
    if (!refusal.isEmpty()) {
        setError(error, refusal);
        return false;
    }
    // A stale scratch folder (or a link in its place, which is removed as a link) that could not
    // be removed would carry its files into the add-on.
    QString removal;
    if (!removeTree(guard.path, &removal) || !QDir().mkpath(guard.path)) {
        setError(error, removal.isEmpty() ? QStringLiteral("cannot create %1").arg(guard.path)
                                          : QStringLiteral("cannot create %1: %2").arg(guard.path, removal));
        return false;
    }
    guard.armed = true;

    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!context) {
        setError(error, QStringLiteral("cannot create a zstd context"));
        return false;
    }
    if (!file.seek(payloadStart)) {
        setError(error, QStringLiteral("truncated payload"));
        return false;
    }

    PackageFileWriter writer(guard.path, parsed.files);
    QByteArray output(qsizetype(ZSTD_DStreamOutSize()), Qt::Uninitialized);
    QCryptographicHash rereadDigest(QCryptographicHash::Sha256);
    qint64 decompressed = 0;
    for (quint64 remaining = payload.storedSize; remaining > 0;) {
        const QByteArray chunk = file.read(qint64(std::min<quint64>(remaining, kChunkSize)));
        if (chunk.isEmpty()) {
            setError(error, QStringLiteral("truncated payload"));
            return false;
        }
        rereadDigest.addData(chunk);
        remaining -= quint64(chunk.size());

        ZSTD_inBuffer in{chunk.constData(), size_t(chunk.size()), 0};
        ZSTD_outBuffer out{output.data(), size_t(output.size()), 0};
        do {
            out.pos = 0;
            const size_t result = ZSTD_decompressStream(context.get(), &out, &in);
            if (ZSTD_isError(result)) {
                setError(error, QStringLiteral("zstd error: %1").arg(QString::fromUtf8(ZSTD_getErrorName(result))));
                return false;
            }
            if (out.pos > 0) {
                if (!writer.write(output.constData(), qint64(out.pos), error))
                    return false;
                decompressed += qint64(out.pos);
            }
            // A full output buffer may leave decoded bytes inside the decoder: ask again.
        } while (in.pos < in.size || out.pos == out.size);

        if (progress && !progress(decompressed, rawSize)) {
            setError(error, QStringLiteral("cancelled"));
            return false;
        }
    }
    // The file was verified above; it must still be the same file.
    if (rereadDigest.result() != verifiedPayloadDigest) {
        setError(error, QStringLiteral("package contents do not match its digest"));
        return false;
    }
    if (decompressed != rawSize) {
        setError(error, QStringLiteral("payload decompressed to the wrong size: %1 bytes where the file table of %2 "
                                       "lists %3 (%4 is cut short)")
                            .arg(QString::number(decompressed), parsed.id, QString::number(rawSize),
                                 writer.currentPath()));
        return false;
    }
    if (!writer.finish(error))
        return false;

    if (!replaceTarget(guard.path, target, error))
        return false;
    guard.committed = true;
    if (metadata)
        *metadata = parsed;
    return true;
}
