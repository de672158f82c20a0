#include "controller/appcontroller.h"

#include "controller/saverecords.h"
#include "controller/settingskeys.h"
#include "files/settingsstore.h"

#include <QFileInfo>

#include <utility>

namespace {

constexpr int kMaxRecentProjects = 10;

} // namespace

QStringList AppController::recentProjectPaths() const
{
    return SettingsStore::value(settingskeys::recentProjects).toStringList();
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

void AppController::addRecentProject(const QString &path, const QString &saveRecord)
{
    if (path.isEmpty()) {
        clearSaveRecord(saveRecord);
        return;
    }
    // Paths are kept as given: two spellings of one file are two entries.
    QStringList paths = recentProjectPaths();
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kMaxRecentProjects)
        paths.removeLast();
    SettingsStore::setValue(settingskeys::recentProjects, paths);
    // Kept back by a held lock: a record names the file until the list on disk does, so that an end
    // or a kill before that leaves it for the next start. A save has its record already.
    QString record = saveRecord;
    if (record.isEmpty() && SettingsStore::keepsBack())
        record = recordSave(path);
    m_unwrittenRecentProjects.append({path, record});
    SettingsStore::whenWritten(this, [this] { settleRecentProjects(); });
    emit recentProjectsChanged();
}

void AppController::settleRecentProjects()
{
    // The list on disk names them now: their records have done their part.
    for (const UnwrittenRecentProject &entry : std::exchange(m_unwrittenRecentProjects, {}))
        clearSaveRecord(entry.saveRecord);
}

void AppController::adoptFinishedSaves()
{
    for (const SaveRecord &record : finishedSaveRecords())
        addRecentProject(record.path, record.record);
}

void AppController::openRecentProject(const QString &path)
{
    if (path.isEmpty())
        return;
    loadProject(QUrl::fromLocalFile(path));
}

void AppController::clearRecentProjects()
{
    SettingsStore::remove(settingskeys::recentProjects);
    // Cleared by the user: no later start brings the files back.
    settleRecentProjects();
    emit recentProjectsChanged();
}
