#include "controller/appcontroller.h"

#include "controller/autosavepath.h"
#include "controller/projectmediafolders.h"
#include "controller/saverecords.h"
#include "controller/staletemporaries.h"
#include "files/projectcontainer.h"
#include "files/replacingfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString kRecoveryKey = QStringLiteral("__recovery");
const QString kEmbeddedMediaKey = QStringLiteral("embeddedMedia");

QJsonObject readAutosaveObject()
{
    QFile file(autosaveFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The project's own state in a document: what the save stamps (the time it was made) and the
// view's state left out, which no save or autosave is needed for.
QJsonObject editedState(QJsonObject document)
{
    document.remove(kRecoveryKey);
    for (const char *key : {"modifiedAt", "playheadUs", "snapEnabled", "rippleEnabled"})
        document.remove(QLatin1String(key));
    return document;
}

// Whether the file the autosave was made from already holds its work, as when a save completed
// but the session was killed before it removed the autosave.
bool savedFileHolds(const QString &path, const QJsonObject &autosave)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, nullptr);
    return info && editedState(info->document) == editedState(autosave);
}

// The writer's reason without the autosave's paths in it ("the folder <folder> is read-only"): the
// message names the folder once.
QString withoutPaths(QString reason, const QString &file, const QString &folder)
{
    reason.replace(QDir::toNativeSeparators(file), QFileInfo(file).fileName());
    reason.replace(QLatin1Char(' ') + QDir::toNativeSeparators(folder), QString());
    return reason;
}

} // namespace

void AppController::autosaveTick()
{
    if (m_dirty)
        writeAutosave();
}

void AppController::writeAutosave()
{
    const QString path = autosaveFilePath();
    const QString folder = QFileInfo(path).path();
    QDir().mkpath(folder);
    QJsonObject document = projectDocumentWithUiState();
    // Which media came embedded, so that the recovered project saves self-contained as it was.
    QStringList embedded(m_embeddedMediaPaths.cbegin(), m_embeddedMediaPaths.cend());
    embedded.sort();
    document.insert(kRecoveryKey,
                    QJsonObject{{QStringLiteral("originalPath"), m_currentProjectPath},
                                {QStringLiteral("projectName"), m_project.projectName},
                                {QStringLiteral("savedAt"),
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
                                {kEmbeddedMediaKey, QJsonArray::fromStringList(embedded)}});
    // The previous autosave is replaced only by a complete new one, in one rename: a full disk or a
    // crash while writing leaves it as it was. Unbuffered, so that a short write (the disk filled up
    // part way) shows in the count written, which is all a partial write reports.
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    ReplacingFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        failure = file.errorString();
    } else if (file.write(bytes) != bytes.size()) {
        failure = file.errorString();
        file.cancelWriting();
    } else if (!file.commit()) {
        failure = file.errorString();
    } else {
        if (m_autosaveFailing) {
            m_autosaveFailing = false;
            setLastMessage(QStringLiteral("Autosave works again"));
        }
        return;
    }
    // Said once: the timer goes on trying, and the work is at risk until one succeeds.
    if (m_autosaveFailing)
        return;
    m_autosaveFailing = true;
    if (failure.isEmpty())
        failure = QStringLiteral("the system gave no reason");
    // The reason first, so that a long folder does not push it out of the card.
    setLastMessage(QStringLiteral("Could not autosave: %1 (%2)")
                       .arg(withoutPaths(failure, path, folder), QDir::toNativeSeparators(folder)),
                   true);
}

void AppController::deleteAutosaveFile()
{
    const QString path = autosaveFilePath();
    if (QFileInfo::exists(path))
        QFile::remove(path);
    if (m_recoveryAvailable) {
        m_recoveryAvailable = false;
        m_recoveryInfo.clear();
        emit recoveryChanged();
    }
}

void AppController::probeRecovery()
{
    QFile file(autosaveFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A file that opens is offered even when its content is no project.
    const QJsonObject autosave = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const QJsonObject recovery = autosave.value(kRecoveryKey).toObject();
    const QString originalPath = recovery.value(QLatin1String("originalPath")).toString();
    // The autosave names the file its project came from; a save killed before it removed the
    // autosave may have written another (a first save, a copy to a new place): its record says which.
    QStringList saved = recordedSaveTargets();
    saved.prepend(originalPath);
    const bool holds = !autosave.isEmpty() && std::any_of(saved.cbegin(), saved.cend(), [&](const QString &path) {
        return savedFileHolds(path, autosave);
    });
    if (holds) {
        // Nothing to recover: it is all in the saved file.
        QFile::remove(autosaveFilePath());
        return;
    }
    m_recoveryInfo = QVariantMap{
        {QStringLiteral("originalPath"), originalPath},
        {QStringLiteral("projectName"), recovery.value(QLatin1String("projectName")).toString()},
        {QStringLiteral("savedAt"), recovery.value(QLatin1String("savedAt")).toString()},
    };
    m_recoveryAvailable = true;
    emit recoveryChanged();
}

void AppController::restoreAutosave()
{
    QFile file(autosaveFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        setLastMessage(QStringLiteral("No recovery file found"), true);
        return;
    }
    const QByteArray json = file.readAll();
    file.close();
    const QString originalPath = m_recoveryInfo.value(QStringLiteral("originalPath")).toString();

    QString error;
    if (!applyProjectJson(json, &error)) {
        setLastMessage(error, true);
        return;
    }
    m_embeddedMediaPaths.clear();
    const QJsonArray embedded = QJsonDocument::fromJson(json)
                                    .object()
                                    .value(kRecoveryKey)
                                    .toObject()
                                    .value(kEmbeddedMediaKey)
                                    .toArray();
    for (const QJsonValue &path : embedded) {
        if (path.isString())
            m_embeddedMediaPaths.insert(path.toString());
    }
    if (m_currentProjectPath != originalPath) {
        m_currentProjectPath = originalPath;
        emit currentProjectPathChanged();
    }
    // The recovered work is unsaved; the next tick writes the autosave again from it.
    setDirty(true);
    m_recoveryAvailable = false;
    m_recoveryInfo.clear();
    emit recoveryChanged();
    if (!m_projectLayoutChosen) {
        m_projectLayoutChosen = true;
        emit projectLayoutChosenChanged();
    }
    setLastMessage(QStringLiteral("Recovered unsaved work"));
}

void AppController::discardAutosave()
{
    newProject();
    setLastMessage(QStringLiteral("Started new session"));
}

void AppController::discardUnsavedChanges()
{
    setDirty(false);
    deleteAutosaveFile();
}

void AppController::sweepUnpackedMedia()
{
    const QString root = projectsFolder();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return;
    QSet<QString> keep;
    const QStringList recent = recentProjectPaths();
    for (const QString &path : recent) {
        if (const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, nullptr))
            keep.insert(info->id);
    }
    // The work a pending recovery holds may use the media of a project that left the recent list,
    // and so may the open project.
    const QString autosavedId = readAutosaveObject().value(QLatin1String("id")).toString();
    if (ProjectContainer::isValidProjectId(autosavedId))
        keep.insert(autosavedId);
    keep.insert(m_project.id);
    removeUnpackedProjectsExcept(keep);
}

void AppController::sweepStaleTemporaries()
{
    QStringList written = recentProjectPaths();
    written << m_recoveryInfo.value(QStringLiteral("originalPath")).toString() << autosaveFilePath();
    // Files not in the recent list too: those of saves killed while they wrote.
    written << recordedSaveTargets();
    removeStaleSaveTemporaries(written);
    // The records of files the list on disk does not name yet stay until it does.
    QStringList kept;
    for (const UnwrittenRecentProject &entry : std::as_const(m_unwrittenRecentProjects))
        kept << entry.saveRecord;
    dropSettledSaveRecords(kept);
}
