/*
 * Decides from the owners of an entry and its folder whether the sticky bit bars this process from
 * replacing the entry, and words the refusal.
 */
#include "files/stickyfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

QString stickyFolderRefusal(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    struct stat entry {};
    struct stat parent {};
    // lstat() takes the owner of a link itself, since a rename or removal acts on the link; the
    // folder is followed to the real directory.
    if (::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &entry) != 0
        || ::stat(QFile::encodeName(folder).constData(), &parent) != 0 || (parent.st_mode & S_ISVTX) == 0)
        return {};
    const uid_t user = ::geteuid();
    if (user == 0 || parent.st_uid == user || entry.st_uid == user)
        return {};
    return QStringLiteral("%1 belongs to another user, and the shared folder %2 lets only its owner replace it")
        .arg(QDir::toNativeSeparators(info.absoluteFilePath()), QDir::toNativeSeparators(folder));
}
