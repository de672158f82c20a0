#include "controller/appcontroller.h"

#include <QEventLoop>
#include <QTimer>

void AppController::stopFileJobsForQuit()
{
    if (!m_export.busy && !m_package.busy)
        return;
    if (m_export.busy)
        m_export.cancel.store(1);
    if (m_package.busy)
        m_package.cancel.store(1);
    // The jobs read the flag between frames and blocks, and end with a queued completion step on
    // this thread, which clears their busy flag.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (!m_export.busy && !m_package.busy)
            loop.quit();
    });
    poll.start();
    loop.exec();
}
