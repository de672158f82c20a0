#include "files/settingsstore.h"

#include <QCoreApplication>
#include <QList>
#include <QLockFile>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <optional>
#include <utility>

namespace {

// How soon a write that another process kept from the file is tried again.
constexpr int kRetryMs = 500;

struct Waiter {
    QPointer<QObject> context;
    std::function<void()> done;
};

struct State {
    QMutex mutex;
    // Key to value; no value: the key is removed.
    QMap<QString, std::optional<QVariant>> keptBack;
    QList<Waiter> waiters;
    bool retryScheduled = false;
    bool lastTryAdded = false;
};

State &state()
{
    static State s;
    return s;
}

// Whether the settings can be written without waiting. Their library takes the lock itself as it
// writes and waits for as long as another process holds it; a free lock is taken and let go at once
// (one whose owner is gone is removed on the way).
bool lockFree()
{
    QLockFile lock(QSettings().fileName() + QStringLiteral(".lock"));
    if (lock.tryLock(0)) {
        lock.unlock();
        return true;
    }
    // A lock that cannot be made at all (a folder that cannot be written) fails the write at once.
    return lock.error() != QLockFile::LockFailedError;
}

void run(const QList<Waiter> &waiters)
{
    for (const Waiter &waiter : waiters) {
        QObject *context = waiter.context.data();
        if (!context)
            continue;
        if (context->thread() == QThread::currentThread())
            waiter.done();
        else
            QMetaObject::invokeMethod(context, waiter.done, Qt::QueuedConnection);
    }
}

void lastTry()
{
    SettingsStore::writeKeptBack();
}

void writeOrRetry();

void retry()
{
    {
        QMutexLocker locker(&state().mutex);
        state().retryScheduled = false;
    }
    writeOrRetry();
}

void writeOrRetry()
{
    if (SettingsStore::writeKeptBack())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    QMutexLocker locker(&state().mutex);
    if (!app || state().retryScheduled)
        return;
    state().retryScheduled = true;
    if (!state().lastTryAdded) {
        state().lastTryAdded = true;
        qAddPostRoutine(lastTry);
    }
    QTimer::singleShot(kRetryMs, app, retry);
}

void keepBack(const QString &key, std::optional<QVariant> value)
{
    {
        QMutexLocker locker(&state().mutex);
        state().keptBack.insert(key, std::move(value));
    }
    writeOrRetry();
}

} // namespace

namespace SettingsStore {

QVariant value(const QString &key, const QVariant &fallback)
{
    {
        QMutexLocker locker(&state().mutex);
        const auto kept = state().keptBack.constFind(key);
        if (kept != state().keptBack.cend())
            return kept->value_or(fallback);
    }
    return QSettings().value(key, fallback);
}

void setValue(const QString &key, const QVariant &value)
{
    keepBack(key, value);
}

void remove(const QString &key)
{
    keepBack(key, std::nullopt);
}

bool writeKeptBack()
{
    QMutexLocker locker(&state().mutex);
    if (!state().keptBack.isEmpty()) {
        if (!lockFree())
            return false;
        QSettings settings;
        for (auto it = state().keptBack.cbegin(); it != state().keptBack.cend(); ++it) {
            if (it->has_value())
                settings.setValue(it.key(), **it);
            else
                settings.remove(it.key());
        }
        settings.sync();
        state().keptBack.clear();
    }
    const QList<Waiter> waiters = std::exchange(state().waiters, {});
    locker.unlock();
    run(waiters);
    return true;
}

bool keepsBack()
{
    QMutexLocker locker(&state().mutex);
    return !state().keptBack.isEmpty();
}

void whenWritten(QObject *context, std::function<void()> done)
{
    {
        QMutexLocker locker(&state().mutex);
        if (!state().keptBack.isEmpty()) {
            state().waiters.append({context, std::move(done)});
            return;
        }
    }
    run({{context, std::move(done)}});
}

} // namespace SettingsStore
