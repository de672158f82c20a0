#include "controller/appcontroller.h"

#include "controller/settingskeys.h"

#include <QFileInfo>
#include <QSettings>

namespace {

constexpr int kMaxRecentProjects = 10;

} // namespace

QVariantList AppController::recentProjects() const
{
    QVariantList rows;
    const QStringList paths = QSettings().value(settingskeys::recentProjects).toStringList();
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
    {
        QSettings settings;
        // Paths are kept as given: two spellings of one file are two entries.
        QStringList paths = settings.value(settingskeys::recentProjects).toStringList();
        paths.removeAll(path);
        paths.prepend(path);
        while (paths.size() > kMaxRecentProjects)
            paths.removeLast();
        settings.setValue(settingskeys::recentProjects, paths);
    }
    // Written out first: a binding reading the list while this write was still pending would
    // carry the write out itself, waiting on the settings lock.
    emit recentProjectsChanged();
}

void AppController::openRecentProject(const QString &path)
{
    if (path.isEmpty())
        return;
    loadProject(QUrl::fromLocalFile(path));
}

void AppController::clearRecentProjects()
{
    QSettings().remove(settingskeys::recentProjects);
    emit recentProjectsChanged();
}
