#include "controller/staletemporaries.h"

#include "files/replacingfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kSaveTemporaryAgeMs = 60 * 1000;
// How long a lock just created may stay without its owner's line: it is written right after.
constexpr int kLockWritingMs = 200;
constexpr int kLockPollMs = 10;

qint64 ageMs(const QFileInfo &info)
{
    return info.lastModified().msecsTo(QDateTime::currentDateTime());
}

// A lock names its owner by the process id on its first line and the host on its third.
struct LockOwner {
    qint64 pid = 0;
    QString host;
};

std::optional<LockOwner> lockOwner(const QString &lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    LockOwner owner;
    owner.pid = file.readLine(32).trimmed().toLongLong(&ok);
    if (!ok || owner.pid <= 0 || owner.pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    file.readLine(4096);
    owner.host = QString::fromUtf8(file.readLine(4096).trimmed());
    return owner;
}

bool processIsGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The lock file opened with the advisory locks that a live lock file's owner holds on it (flock, and
// a record lock for network file systems), as the lock's own stale check takes them before it
// removes one; -1 while another process holds them. Whatever its content says, an owner that still
// runs holds them: one in another PID namespace, or one between creating the file and writing it.
int openLocked(const QString &lockPath)
{
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_SETLK, &range) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool heldByAnotherProcess(const QString &lockPath)
{
    const int fd = openLocked(lockPath);
    if (fd < 0)
        return QFileInfo::exists(lockPath);
    ::close(fd);
    return false;
}

// Removes the lock while holding it, so that no owner can take it meanwhile, and only the file that
// was locked.
void removeUnheld(const QString &lockPath)
{
    const int fd = openLocked(lockPath);
    if (fd < 0)
        return;
    struct stat locked {};
    struct stat named {};
    const QByteArray name = QFile::encodeName(lockPath);
    if (::fstat(fd, &locked) == 0 && ::lstat(name.constData(), &named) == 0 && locked.st_dev == named.st_dev
        && locked.st_ino == named.st_ino)
        ::unlink(name.constData());
    ::close(fd);
}

} // namespace

void removeStaleSaveTemporaries(const QStringList &files)
{
    QSet<QString> seen;
    for (const QString &file : files) {
        if (file.isEmpty())
            continue;
        // A save through a link writes beside the file the link points to.
        const QFileInfo target(ReplacingFile::replacedPath(file));
        const QString key = target.absoluteFilePath();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // Only the names our saves write: anything else beside the file is the user's.
        const QFileInfoList entries =
            target.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        const long nameMax = ReplacingFile::nameMaxIn(target.absolutePath());
        for (const QFileInfo &entry : entries) {
            if (ReplacingFile::isTemporaryOf(entry.fileName(), target.fileName(), nameMax)
                && ageMs(entry) > kSaveTemporaryAgeMs)
                QFile::remove(entry.absoluteFilePath());
        }
    }
}

void removeOwnerlessSettingsLock(const QString &settingsFile)
{
    if (settingsFile.isEmpty())
        return;
    const QString path = settingsFile + QStringLiteral(".lock");
    const auto present = [&] {
        const QFileInfo lock(path);
        return lock.isFile() && !lock.isSymLink();
    };
    if (!present() || heldByAnotherProcess(path))
        return;
    std::optional<LockOwner> owner = lockOwner(path);
    // One being created this moment gets its owner's line at once; one that stays without it was
    // left by a kill between the two.
    QElapsedTimer waited;
    waited.start();
    while (!owner && waited.elapsed() < kLockWritingMs) {
        QThread::msleep(kLockPollMs);
        if (!present())
            return;
        owner = lockOwner(path);
    }
    if (!owner) {
        removeUnheld(path);
        return;
    }
    // An owner on another host cannot be asked; that is left to the lock's own age check.
    if (owner->host == QSysInfo::machineHostName() && processIsGone(owner->pid))
        removeUnheld(path);
}
