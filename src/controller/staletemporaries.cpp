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
#include <signal.h>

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
    if (!present())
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
        QFile::remove(path);
        return;
    }
    // An owner on another host cannot be asked; that is left to the lock's own age check.
    if (owner->host == QSysInfo::machineHostName() && processIsGone(owner->pid))
        QFile::remove(path);
}
