#include "files/replacingfile.h"

#include "files/stickyfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kInfix = QStringLiteral(".tovel-save-");
const QString kSuffix = QStringLiteral(".tmp");
constexpr int kRandomLength = 6;
constexpr int kAttempts = 64;
// What a temporary adds to its stem, all ASCII: one byte a character.
const qsizetype kTailBytes = kInfix.size() + kRandomLength + kSuffix.size();
// As many links in a row as the system itself follows.
constexpr int kMaxLinks = 40;
// The limit of the usual file systems, for a folder that tells none.
constexpr long kDefaultNameMax = 255;

QString randomLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < kRandomLength; ++i)
        out += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return out;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The start of a temporary's name: the target's whole name where the temporary's name stays within
// the folder's limit, otherwise its longest start (in whole characters) that leaves room for our
// own tail. The same name always gives the same stem, so the clean-up finds it again.
QString temporaryStem(const QString &name, long nameMax)
{
    const qsizetype room = qsizetype(nameMax) - kTailBytes;
    if (QFile::encodeName(name).size() <= room)
        return name;
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        const qsizetype width =
            name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate() ? 2 : 1;
        const qsizetype size = QFile::encodeName(name.mid(end, width)).size();
        if (bytes + size > room)
            break;
        bytes += size;
        end += width;
    }
    return name.left(end);
}

// Whether the user may change path (a file's content, a folder's entries): the system's answer for
// this process (modes, access lists, a read-only mount). The superuser passes every mode check, so
// for it a file or folder that nobody at all may write counts as protected: a file the user made
// read-only stays as it is, whoever saves.
bool userMayWrite(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0)
        return errno != EACCES && errno != EPERM && errno != EROFS;
    if (::geteuid() != 0)
        return true;
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return true;
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Writes the folder's entries out, the rename among them. A folder that cannot be opened for it
// (no read permission) is left to the system; a file system that cannot sync a folder says so with
// EINVAL, and there is nothing more to do.
bool syncFolder(const QString &folder, QString *reason)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced)
        *reason = systemReason(error);
    return synced;
}

} // namespace

ReplacingFile::ReplacingFile(const QString &target, QObject *parent)
    : QFile(parent)
    , m_target(QFileInfo(target).absoluteFilePath())
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

QString ReplacingFile::replacedPath(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        current = info.symLinkTarget();
    }
    return current;
}

long ReplacingFile::nameMaxIn(const QString &folder)
{
    const long max = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return max > 0 ? max : kDefaultNameMax;
}

bool ReplacingFile::open(OpenMode mode)
{
    m_refused = false;
    if (isOpen() || (mode & ~(WriteOnly | Unbuffered | Truncate)) != 0 || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("a replacing file opens only once, for writing"));
        return false;
    }
    // Renaming onto a link would put a plain file in its place and leave the file it points to old.
    m_replaced = replacedPath(m_target);
    const QFileInfo replaced(m_replaced);
    if (replaced.isSymLink()) {
        setErrorString(systemReason(ELOOP));
        return false;
    }
    const QString folder = replaced.absolutePath();
    // A rename needs only the folder: without this check a file the user protected is replaced.
    // In a shared folder the rename is the owner's alone, which the modes do not show: without
    // that check the whole temporary is written before the rename fails.
    QString refusal;
    if (replaced.exists() && !userMayWrite(m_replaced))
        refusal = QStringLiteral("%1 is read-only").arg(QDir::toNativeSeparators(m_replaced));
    else if (QFileInfo(folder).isDir() && !userMayWrite(folder))
        refusal = QStringLiteral("the folder %1 is read-only").arg(QDir::toNativeSeparators(folder));
    else
        refusal = stickyFolderRefusal(m_replaced);
    if (!refusal.isEmpty()) {
        m_refused = true;
        setErrorString(refusal);
        return false;
    }
    const QString stem = temporaryStem(replaced.fileName(), nameMaxIn(folder));
    // NewOnly: created by us (with the usual permissions for new files), never someone else's.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        setFileName(QDir(folder).filePath(stem + kInfix + randomLetters() + kSuffix));
        if (QFile::open(mode | NewOnly))
            return true;
        if (QFile::exists(fileName()))
            continue;
        return false;
    }
    return false;
}

bool ReplacingFile::commit()
{
    if (!isOpen())
        return false;
    // Closing the temporary forgets the device's error: its text is kept for the caller.
    const auto failWith = [this](const QString &reason) {
        discard();
        setErrorString(reason);
        return false;
    };
    if (!flush())
        return failWith(errorString());
    if (::fsync(int(handle())) != 0)
        return failWith(systemReason(errno));
    // A file replaced keeps its permissions.
    const QFileInfo target(m_replaced);
    if (target.exists() && !setPermissions(target.permissions()))
        return failWith(errorString());
    QFile::close();
    // rename() replaces the target in one step, unlike QFile::rename.
    if (std::rename(QFile::encodeName(fileName()).constData(), QFile::encodeName(m_replaced).constData()) != 0) {
        const QString reason = systemReason(errno);
        QFile::remove(fileName());
        setFileName(QString());
        setErrorString(reason);
        return false;
    }
    setFileName(QString());
    // Until the folder's new entry is on the disk, a power loss can bring the old file back.
    QString reason;
    if (!syncFolder(target.absolutePath(), &reason)) {
        setErrorString(reason);
        return false;
    }
    return true;
}

void ReplacingFile::cancelWriting()
{
    discard();
}

void ReplacingFile::close()
{
    discard();
}

void ReplacingFile::discard()
{
    if (isOpen())
        QFile::close();
    if (!fileName().isEmpty() && fileName() != m_target && fileName() != m_replaced) {
        QFile::remove(fileName());
        setFileName(QString());
    }
}

bool ReplacingFile::isTemporaryOf(const QString &fileName, const QString &targetFileName, long nameMax)
{
    static const QRegularExpression tail(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kInfix) + QStringLiteral("[A-Za-z0-9]{%1}").arg(kRandomLength)
        + QRegularExpression::escape(kSuffix)));
    if (fileName.size() < kTailBytes || !tail.match(fileName.right(kTailBytes)).hasMatch())
        return false;
    const QString stem = fileName.chopped(kTailBytes);
    return stem == targetFileName || stem == temporaryStem(targetFileName, nameMax);
}
