#include "controller/staletemporaries.h"

#include "files/replacingfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr qint64 kSaveTemporaryAgeMs = 60 * 1000;
constexpr qint64 kLockAgeMs = 5 * 1000;

qint64 ageMs(const QFileInfo &info)
{
    return info.lastModified().msecsTo(QDateTime::currentDateTime());
}

// A lock names its owner by the process id on its first line.
bool namesOwner(const QString &lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0;
}

} // namespace

void removeStaleSaveTemporaries(const QStringList &files)
{
    QSet<QString> seen;
    for (const QString &file : files) {
        if (file.isEmpty())
            continue;
        const QFileInfo target(file);
        const QString key = target.absoluteFilePath();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // Only the names our saves write: anything else beside the file is the user's.
        const QFileInfoList entries =
            target.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &entry : entries) {
            if (ReplacingFile::isTemporaryOf(entry.fileName(), target.fileName())
                && ageMs(entry) > kSaveTemporaryAgeMs)
                QFile::remove(entry.absoluteFilePath());
        }
    }
}

void removeOwnerlessSettingsLock(const QString &settingsFile)
{
    if (settingsFile.isEmpty())
        return;
    const QFileInfo lock(settingsFile + QStringLiteral(".lock"));
    if (!lock.isFile() || lock.isSymLink() || ageMs(lock) <= kLockAgeMs)
        return;
    if (!namesOwner(lock.absoluteFilePath()))
        QFile::remove(lock.absoluteFilePath());
}
