/*
 * Deletes a file, link or whole folder tree depth first, working through open folder descriptors
 * instead of full paths below the top. removeTree sorts out what lies at the path and hands a
 * folder to Removal, which empties it recursively; the emptied folder is then removed by its
 * parent's step. One Removal serves the whole run, so its error text also decides the result.
 */
#include "files/treeremoval.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Removal {
    QString error;

    // Keeps the first failure only. A file that cannot be removed makes each folder above it fail
    // as "not empty" afterwards, and those later messages must not hide the cause.
    void note(const QString &path, int code)
    {
        if (error.isEmpty())
            error = QStringLiteral("cannot remove %1: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(code)));
    }

    // Empties the folder open as fd (named path, for messages) and closes fd. Every entry is looked
    // at without following it, and a sub-folder is opened so that it cannot be a link by then: a
    // link put in a folder's place meanwhile is not gone into.
    void empty(int fd, const QString &path)
    {
        // On success the stream owns fd and closedir() closes it; only on failure is fd closed by
        // hand.
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            note(path, errno);
            ::close(fd);
            return;
        }
        // The names are gathered before anything is removed, because changing a folder while
        // readdir() walks it leaves open which entries it still returns.
        QList<QByteArray> names;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
        }
        for (const QByteArray &name : std::as_const(names)) {
            const QString child = path + QLatin1Char('/') + QFile::decodeName(name);
            struct stat status {};
            if (::fstatat(fd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                // ENOENT means that something else removed the entry first, which is the wanted
                // outcome and no failure.
                if (errno != ENOENT)
                    note(child, errno);
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                const int sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) {
                    note(child, errno);
                    continue;
                }
                empty(sub, child);
                if (::unlinkat(fd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                    note(child, errno);
            } else if (::unlinkat(fd, name.constData(), 0) != 0 && errno != ENOENT) {
                note(child, errno);
            }
        }
        ::closedir(dir);
    }
};

} // namespace

bool removeTree(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    Removal removal;
    struct stat status {};
    if (::lstat(native.constData(), &status) != 0) {
        if (errno == ENOENT)
            return true;
        removal.note(path, errno);
    } else if (!S_ISDIR(status.st_mode)) {
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            removal.note(path, errno);
    } else {
        // O_NOFOLLOW makes the open fail if a link has taken the folder's place since lstat().
        const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            removal.note(path, errno);
        } else {
            removal.empty(fd, path);
            if (::rmdir(native.constData()) != 0 && errno != ENOENT)
                removal.note(path, errno);
        }
    }
    if (!removal.error.isEmpty() && error)
        *error = removal.error;
    // Looks again, since something may have been created at path in the meantime.
    return removal.error.isEmpty() && !pathEntryExists(path);
}

bool pathEntryExists(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}
