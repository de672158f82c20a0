#include "files/writefailure.h"

#include "files/replacingfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

QString writeFailureReason(const QString &path, const QFileDevice &device)
{
    const QFileInfo folder(QFileInfo(ReplacingFile::replacedPath(path)).absolutePath());
    const QString folderName = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.exists())
        return QStringLiteral("the folder %1 does not exist").arg(folderName);
    if (!folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(folderName);
    if (device.error() == QFileDevice::PermissionsError || !folder.isWritable())
        return QStringLiteral("no permission to write in %1").arg(folderName);
    const QString system = device.errorString();
    // The device keeps only the system's text; a disk that still has a few bytes free can be as full
    // for a write as one that has none.
    const QStorageInfo storage(folder.absoluteFilePath());
    if ((storage.isValid() && storage.bytesAvailable() == 0)
        || system == QString::fromLocal8Bit(std::strerror(ENOSPC)))
        return QStringLiteral("no space left on the disk");
    return system.isEmpty() ? QStringLiteral("the system gave no reason") : system;
}
