#pragma once

#include "support/childprocess.h"
#include "support/eventwait.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tovel::test {

// The lock holder program (tests/controller/lockholder.cpp) beside a test: a live process that holds
// a lock file until it is told to let go, and lets go by itself after a minute, which tells that
// the test waited for it. It dies with the test.
class HeldLock {
public:
    HeldLock() = default;
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    ~HeldLock()
    {
        if (m_process.state() != QProcess::NotRunning)
            letGo();
    }

    // Starts the holder on the lock file ("qt": as Qt's lock file holds it; see the program for the
    // others); true once it says it holds it.
    bool hold(const QString &program, const QString &lockFile, const QStringList &how = {QStringLiteral("qt")})
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithThisProcess(m_process);
        m_process.start(program, QStringList{lockFile} + how);
        if (!m_process.waitForStarted())
            return false;
        QByteArray said;
        return waitUntil([&] {
            m_process.waitForReadyRead(10);
            said += m_process.readAllStandardOutput();
            return said.contains("held") || m_process.state() == QProcess::NotRunning;
        }) && said.contains("held");
    }

    // Whether it still holds the lock: it has not let go by itself, as it does once a call waited
    // for it.
    bool stillHolds() { return m_process.state() == QProcess::Running && !m_process.waitForFinished(0); }

    // Tells it to let go and waits for its end; true when it let go because it was told.
    bool letGo()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("go\n");
            m_process.closeWriteChannel();
        }
        return finishOrKill(m_process, 60000) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

} // namespace tovel::test
