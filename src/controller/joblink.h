#pragma once

#include <QMutex>
#include <QObject>

#include <atomic>
#include <functional>

// The way back from a pool task to the object that started it. A post runs on the receiver's
// thread as a queued call; once the receiver has detached (first thing in its destructor) posts are
// dropped, and a cancel check answers "stop" without reading the receiver's flag, which may be gone.
// Tasks hold it by shared pointer, so it outlives both sides.
class JobLink {
public:
    explicit JobLink(QObject *receiver);

    void detach();
    // False when the receiver is gone and the call was dropped.
    bool post(std::function<void()> call);
    // True when the flag (a member of the receiver) is set or the receiver is gone.
    bool stopRequested(const std::atomic<int> &flag) const;

private:
    mutable QMutex m_mutex;
    QObject *m_receiver = nullptr;
};
