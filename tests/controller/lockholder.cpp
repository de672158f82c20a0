// Holds a lock file as a live process does, for the lock tests. Says "held" once it holds it and
// lets it go (removing it, as its owner does) when a line arrives or its input ends, then ends with
// 0. After a minute it lets go by itself and ends with 4, so that nothing outlives a test that never
// asks and a test that waited on the lock sees that it did.
//   <lock file> qt: Qt's own lock file, as the settings library takes it.
//   <lock file> empty: created and locked, its owner line not yet written.
//   <lock file> owner <pid>: created and locked with an owner line naming that process on this host,
//     as an owner in another PID namespace names itself.
//   <lock file> young: created empty and not locked, as a kill between creating a lock and writing
//     it leaves one, and kept young (its modification time renewed) for as long as it is there, so
//     that the lock's own age check never takes it for stale: a writer that waits on it waits until
//     the holder lets go by itself. Removed as it lets go, if it is still the file it made.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <QElapsedTimer>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLongestHoldMs = 60000;

// Created, then locked as Qt's lock file locks it (flock and a record lock).
int createLocked(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_SETLK, &range) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the test asked before the time was up.
bool waitForRelease()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, kLongestHoldMs) > 0;
}

// The same, renewing the file's modification time meanwhile for as long as it is the one made; once
// it was seen gone, a file there now is someone else's (*mine turns false).
bool waitRenewing(const QByteArray &path, ino_t made, bool *mine)
{
    constexpr int kRenewMs = 200;
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < kLongestHoldMs) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, kRenewMs) > 0)
            return true;
        struct stat now {};
        *mine = *mine && ::lstat(path.constData(), &now) == 0 && now.st_ino == made;
        if (*mine)
            ::utimensat(AT_FDCWD, path.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    }
    return false;
}

constexpr int kLetGoByItself = 4;

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode = argv[2];
    if (mode == "qt") {
        QLockFile lock(path);
        if (!lock.tryLock(0))
            return 3;
        say("held");
        return waitForRelease() ? 0 : kLetGoByItself;
    }
    const QByteArray name = QFile::encodeName(path);
    if (mode == "young") {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        struct stat made {};
        if (fd < 0 || ::fstat(fd, &made) != 0)
            return 3;
        ::close(fd);
        say("held");
        bool mine = true;
        const bool asked = waitRenewing(name, made.st_ino, &mine);
        struct stat now {};
        if (mine && ::lstat(name.constData(), &now) == 0 && now.st_ino == made.st_ino)
            ::unlink(name.constData());
        return asked ? 0 : kLetGoByItself;
    }
    const int fd = createLocked(name);
    if (fd < 0)
        return 3;
    if (mode == "owner" && argc >= 4) {
        const QByteArray line = QByteArray(argv[3]) + "\ntovel\n" + QSysInfo::machineHostName().toUtf8() + "\n";
        if (::write(fd, line.constData(), size_t(line.size())) != line.size())
            return 3;
    } else if (mode != "empty") {
        return 2;
    }
    say("held");
    const bool asked = waitForRelease();
    ::unlink(name.constData());
    ::close(fd);
    return asked ? 0 : kLetGoByItself;
}
