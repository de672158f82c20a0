/*
 * Names new files in the noise-removal folder and clears out its temporary ones; both go through
 * denoiseCacheDir, so either creates the folder.
 */
#include "media/denoisecache.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

QString denoiseCacheDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(QStringLiteral("denoised"));
    QDir().mkpath(folder);
    return folder;
}

QString newDenoiseCacheFile(const QString &tag)
{
    const QString folder = denoiseCacheDir();
    if (folder.isEmpty())
        return {};
    // The tag decides the file's lifetime: "<uuid>-preview.flac" matches a purge pattern below,
    // while "<uuid>.flac" from an empty tag does not and stays.
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + tag + QStringLiteral(".flac"));
}

void purgeDenoiseCache()
{
    const QString folder = denoiseCacheDir();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList patterns{QStringLiteral("*-preview.flac"), QStringLiteral("*-original.flac"),
                               QStringLiteral("*.flac.part")};
    // entryList gives bare names, so the folder is put back in front.
    for (const QString &name : dir.entryList(patterns, QDir::Files, QDir::Unsorted))
        QFile::remove(dir.filePath(name));
}
