#include "controller/staletemporaries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(QRegularExpression::escape(target.fileName()) + "\\.[A-Za-z]{6}"));
        const QDir dir = target.absoluteDir();
        const QFileInfoList entries =
            dir.entryInfoList({target.fileName() + ".??????"}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &entry : entries) {
            if (pattern.match(entry.fileName()).hasMatch() && ageMs(entry) > kSaveTemporaryAgeMs)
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
