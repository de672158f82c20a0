/*
 * Takes a snapshot of a file's state from its metadata and compares stored snapshots with fresh
 * ones, without reading any content.
 */
#include "media/mediafileversion.h"

#include <QDateTime>
#include <QFileInfo>

MediaFileVersion MediaFileVersion::of(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return {};
    const QDateTime born = info.fileTime(QFileDevice::FileBirthTime);
    return {true, info.size(), born.isValid() ? born.toMSecsSinceEpoch() : 0,
            info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
            info.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch()};
}

QStringList takeChangedFiles(QHash<QString, MediaFileVersion> &versions)
{
    QStringList changed;
    for (auto it = versions.begin(); it != versions.end(); ++it) {
        const MediaFileVersion now = MediaFileVersion::of(it.key());
        if (now == it.value())
            continue;
        // Storing the new state reports a change once: a deleted file is listed on the first call,
        // then equals the default version until it reappears.
        it.value() = now;
        changed.append(it.key());
    }
    return changed;
}
