/*
 * Mounts a tmpfs of the given size on a folder, which it makes if needed, and detaches it at the
 * end; an empty m_problem is the record that there is a mount to undo.
 */
#include "support/smalldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace tovel::test {

// Made absolute so that the unmount finds the same folder even if the working directory has
// changed.
SmallDisk::SmallDisk(const QString &path, qint64 bytes) : m_path(QDir(path).absolutePath())
{
    if (!QDir().mkpath(m_path)) {
        m_problem = QStringLiteral("cannot make %1").arg(m_path);
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tovel-small-disk", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0)
        m_problem = QStringLiteral("cannot mount a small disk: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisk::~SmallDisk()
{
    if (m_problem.isEmpty())
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

} // namespace tovel::test
