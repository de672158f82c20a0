#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace tovel::test {

// How many times longer a deadline is in this build. A deadline only ends a wait whose condition
// would never hold, and ThreadSanitizer runs the code under test up to forty times slower.
#if defined(__SANITIZE_THREAD__)
constexpr int kDeadlineScale = 10;
#else
constexpr int kDeadlineScale = 1;
#endif

// Runs the calling thread's event loop until the condition holds or the time is up (the deadline
// given, times kDeadlineScale); true when it held.
inline bool waitUntil(const std::function<bool()> &condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    milliseconds *= kDeadlineScale;
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
        QThread::msleep(2);
    } while (timer.elapsed() < milliseconds);
    return false;
}

} // namespace tovel::test
