/*
 * Makes a folder refuse new files until release. It first removes the write permission, then
 * probes by creating a file, because modes do not bind a privileged user; if the probe succeeds,
 * it mounts the folder read-only over itself. The two flags record which steps release() has to
 * undo.
 */
#include "support/readonlyfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovel::test {

namespace {

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// 0 when a file could be made in the folder (and is gone again), else the error.
int creationError(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".read-only-probe")));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(QDir(path).absolutePath())
{
    const QByteArray name = QFile::encodeName(m_path);
    if (!QDir().mkpath(m_path)) {
        m_problem = QStringLiteral("cannot make %1").arg(m_path);
        return;
    }
    struct stat before {};
    if (::stat(name.constData(), &before) == 0 && ::chmod(name.constData(), 0555) == 0) {
        // Keeps the permission, set-id and sticky bits for release(), without the file type.
        m_mode = before.st_mode & 07777;
        m_modeChanged = true;
    }
    int refused = creationError(m_path);
    if (refused == 0) {
        if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_problem = QStringLiteral("modes do not hold, and a bind mount failed: %1").arg(systemText(errno));
            return;
        }
        m_mounted = true;
        // Linux ignores the read-only flag on the first bind mount, so a remount has to apply it.
        if (::mount(nullptr, name.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            m_problem = QStringLiteral("cannot mount read-only: %1").arg(systemText(errno));
            return;
        }
        refused = creationError(m_path);
    }
    if (refused == 0)
        m_problem = QStringLiteral("%1 is still writable").arg(m_path);
    else
        m_reason = systemText(refused);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    release();
}

void ReadOnlyFolder::release()
{
    const QByteArray name = QFile::encodeName(m_path);
    // The mount must go first, as chmod through a read-only mount fails. Each flag is cleared only
    // on success, so a repeated call, such as the destructor's, retries just what is left.
    if (m_mounted && ::umount2(name.constData(), MNT_DETACH) == 0)
        m_mounted = false;
    if (m_modeChanged && ::chmod(name.constData(), mode_t(m_mode)) == 0)
        m_modeChanged = false;
    m_problem = QStringLiteral("released");
}

} // namespace tovel::test
