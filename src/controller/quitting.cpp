#include "controller/appcontroller.h"

#include <QEventLoop>
#include <QTimer>

void AppController::stopFileJobsForQuit()
{
    if (!m_export.busy && !m_package.busy)
        return;
    if (m_export.busy)
        cancelExport();
    if (m_package.busy)
        cancelPackage();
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
