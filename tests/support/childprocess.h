#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tovel::test {

// Makes the process that `process` starts end with this test process, however this one ends (a
// timeout of the test runner kills it without a chance to clean up): the system sends it SIGKILL.
inline void endWithThisProcess(QProcess &process, pid_t parent = ::getpid())
{
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone between the fork and the call.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

// Waits up to timeoutMs for the process to end by itself; when it does not, kills it and reaps it,
// so that nothing is left running. Returns whether it ended by itself.
inline bool finishOrKill(QProcess &process, int timeoutMs)
{
    if (process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs))
        return true;
    process.kill();
    process.waitForFinished(-1);
    return false;
}

} // namespace tovel::test
