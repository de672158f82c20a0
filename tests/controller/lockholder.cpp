// Holds a lock file as a live process does, for the lock tests. Says "held" once it holds it and
// lets it go (removing it, as its owner does) when a line arrives or its input ends, then ends with
// 0. After a minute it lets go by itself and ends with 4, so that nothing outlives a test that never
// asks and a test that waited on the lock sees that it did.
//   <lock file> qt: Qt's own lock file, as the settings library takes it.
//   <lock file> empty: created and locked, its owner line not yet written.
//   <lock file> owner <pid>: created and locked with an owner line naming that process on this host,
//     as an owner in another PID namespace names itself.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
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
