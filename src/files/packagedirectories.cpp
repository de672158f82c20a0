#include "files/packagedirectories.h"

#include <QDir>
#include <QFileInfo>

QStringList packageDirectories(const QStringList &dirs, const QString &manifestName)
{
    QStringList packageDirs;
    for (const QString &dir : dirs) {
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            continue;
        const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString packageDir = entry.absoluteFilePath();
            if (QFileInfo::exists(QDir(packageDir).filePath(manifestName)))
                packageDirs.append(packageDir);
        }
    }
    return packageDirs;
}
