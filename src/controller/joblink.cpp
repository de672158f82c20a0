#include "controller/joblink.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <utility>

JobLink::JobLink(QObject *receiver)
    : m_receiver(receiver)
{
}

void JobLink::detach()
{
    QMutexLocker lock(&m_mutex);
    m_receiver = nullptr;
}

bool JobLink::post(std::function<void()> call)
{
    // Posting under the lock: the receiver cannot finish detaching, and so cannot be destroyed,
    // while its event is being queued. Events queued before it goes are discarded with it.
    QMutexLocker lock(&m_mutex);
    if (!m_receiver)
        return false;
    QMetaObject::invokeMethod(m_receiver, std::move(call), Qt::QueuedConnection);
    return true;
}

bool JobLink::stopRequested(const std::atomic<int> &flag) const
{
    QMutexLocker lock(&m_mutex);
    return !m_receiver || flag.load(std::memory_order_relaxed) != 0;
}
