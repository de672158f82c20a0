#include "controller/appcontroller.h"

#include "controller/settingskeys.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTimer>

namespace {

constexpr int kMaxRecentProjects = 10;
// How soon a list that another process kept from being written is tried again.
constexpr int kRecentListRetryMs = 500;

// Whether the settings can be written without waiting. Their library takes the lock itself as it
// writes and waits for as long as another process holds it; a free lock is taken and let go at once.
bool settingsLockFree()
{
    QLockFile lock(QSettings().fileName() + QStringLiteral(".lock"));
    if (lock.tryLock(0)) {
        lock.unlock();
        return true;
    }
    // A lock that cannot be made at all (a folder that cannot be written) fails the write at once.
    return lock.error() != QLockFile::LockFailedError;
}

} // namespace

QStringList AppController::recentProjectPaths() const
{
    if (m_pendingRecentProjects)
        return *m_pendingRecentProjects;
    return QSettings().value(settingskeys::recentProjects).toStringList();
}

QVariantList AppController::recentProjects() const
{
    QVariantList rows;
    const QStringList paths = recentProjectPaths();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        rows.append(QVariantMap{{QStringLiteral("path"), path},
                                {QStringLiteral("name"), info.fileName()},
                                {QStringLiteral("exists"), info.exists()}});
    }
    return rows;
}

void AppController::addRecentProject(const QString &path)
{
    if (path.isEmpty())
        return;
    // Paths are kept as given: two spellings of one file are two entries.
    QStringList paths = recentProjectPaths();
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kMaxRecentProjects)
        paths.removeLast();
    m_pendingRecentProjects = paths;
    storeRecentProjectsOrRetry();
    emit recentProjectsChanged();
}

bool AppController::storeRecentProjects()
{
    if (!m_pendingRecentProjects)
        return true;
    if (!settingsLockFree())
        return false;
    {
        QSettings settings;
        if (m_pendingRecentProjects->isEmpty())
            settings.remove(settingskeys::recentProjects);
        else
            settings.setValue(settingskeys::recentProjects, *m_pendingRecentProjects);
    }
    m_pendingRecentProjects.reset();
    return true;
}

void AppController::storeRecentProjectsOrRetry()
{
    if (storeRecentProjects())
        return;
    if (!m_recentListTimer) {
        m_recentListTimer = new QTimer(this);
        m_recentListTimer->setSingleShot(true);
        m_recentListTimer->setInterval(kRecentListRetryMs);
        connect(m_recentListTimer, &QTimer::timeout, this, &AppController::storeRecentProjectsOrRetry);
    }
    m_recentListTimer->start();
}

void AppController::openRecentProject(const QString &path)
{
    if (path.isEmpty())
        return;
    loadProject(QUrl::fromLocalFile(path));
}

void AppController::clearRecentProjects()
{
    // An empty list removes the key.
    m_pendingRecentProjects = QStringList();
    storeRecentProjectsOrRetry();
    emit recentProjectsChanged();
}
