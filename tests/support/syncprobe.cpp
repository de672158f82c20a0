/*
 * Defines fsync for the whole binary: it makes the system call directly, then tells the current
 * observer, which a mutex guards, what was synced.
 */
#include "support/syncprobe.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tovel::test {
namespace {

std::mutex &observerMutex()
{
    static std::mutex mutex;
    return mutex;
}

SyncObserver &observer()
{
    static SyncObserver current;
    return current;
}

void tell(int fd)
{
    // Copied under the lock and called outside it, so that an observer may itself call
    // setSyncObserver without a deadlock.
    SyncObserver told;
    {
        const std::lock_guard<std::mutex> lock(observerMutex());
        told = observer();
    }
    if (!told)
        return;
    struct stat status {};
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    char path[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink writes no terminating zero, so the length bounds the path.
    const ssize_t length = ::readlink(link.constData(), path, sizeof(path));
    told(length > 0 ? QFile::decodeName(QByteArray(path, int(length))) : QString(), folder);
}

} // namespace

void setSyncObserver(SyncObserver next)
{
    const std::lock_guard<std::mutex> lock(observerMutex());
    observer() = std::move(next);
}

} // namespace tovel::test

extern "C" int fsync(int fd)
{
    const long result = ::syscall(SYS_fsync, fd);
    // Telling the observer can change errno, and the caller must see the sync's own.
    const int error = errno;
    tovel::test::tell(fd);
    errno = error;
    return int(result);
}
