#include "controller/appcontroller.h"

#include "controller/catalogresourcelookups.h"
#include "controller/joblink.h"
#include "controller/saverecords.h"
#include "files/projectcontainer.h"
#include "files/projectresources.h"
#include "model/projectdocument.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThreadPool>

namespace {

const QString kInvalidSaveLocation = QStringLiteral("That save location isn\u2019t valid");

} // namespace

QJsonObject AppController::projectDocumentWithUiState() const
{
    QJsonObject document = tovel::projectToJson(m_project);
    document.insert(QStringLiteral("playheadUs"), double(m_playheadUs));
    document.insert(QStringLiteral("snapEnabled"), m_snapEnabled);
    document.insert(QStringLiteral("rippleEnabled"), m_rippleEnabled);
    return document;
}

QByteArray AppController::projectJsonWithUiState() const
{
    return QJsonDocument(projectDocumentWithUiState()).toJson(QJsonDocument::Indented);
}

void AppController::adoptSavedProjectId()
{
    // The file gets a canonical UUID as its id; the open project takes the same one, so that a
    // project with another id is not saved under a new id (and unpacked into a new folder) each time.
    const QString id = ProjectContainer::savedProjectId(m_project.id);
    if (id != m_project.id)
        m_project.id = id;
}

void AppController::buildProjectDocument(ProjectSaveRequest *out, bool forShareable)
{
    *out = ProjectSaveRequest();
    out->document = projectDocumentWithUiState();
    out->id = m_project.id;
    out->title = m_project.projectName;
    out->author = m_project.author;
    out->description = m_project.description;
    out->createdAt = m_project.createdAt;
    out->modifiedAt = m_project.modifiedAt;
    const ProjectResourceLookups lookups = catalogResourceLookups();
    out->addons = collectProjectAddons(m_project, lookups);
    out->media = collectProjectResourceFiles(m_project, forShareable, lookups);
    if (!forShareable) {
        // Media that came embedded stay embedded: a self-contained project stays self-contained.
        for (ProjectMediaEntry &entry : out->media) {
            if (m_embeddedMediaPaths.contains(entry.originalPath))
                entry.embedded = true;
        }
    }
}

void AppController::rememberEmbeddedMedia(const QList<ProjectMediaEntry> &media)
{
    m_embeddedMediaPaths.clear();
    for (const ProjectMediaEntry &entry : media) {
        if (entry.embedded)
            m_embeddedMediaPaths.insert(entry.originalPath);
    }
}

void AppController::becomeSavedProject(const QString &path, const QList<ProjectMediaEntry> &media,
                                       quint64 changesAtCopy, const QString &saveRecord)
{
    // A change made after the copy was taken is not in the file: it stays unsaved, and so does its
    // autosave.
    const bool holdsEverything = m_unsavedChangeCount == changesAtCopy;
    // Nothing is left to recover once the file is in place; until the autosave is gone, the save's
    // record tells the next start which file to compare it with.
    if (holdsEverything)
        deleteAutosaveFile();
    rememberEmbeddedMedia(media);
    if (m_currentProjectPath != path) {
        m_currentProjectPath = path;
        emit currentProjectPathChanged();
    }
    // Until the list on disk names the file, the record does, for the next start.
    addRecentProject(path, saveRecord);
    if (holdsEverything)
        setDirty(false);
    emit projectMetadataChanged();
}

void AppController::saveProject(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty()) {
        setLastMessage(kInvalidSaveLocation, true);
        return;
    }
    if (m_package.busy) {
        setLastMessage(QStringLiteral("Already saving"), true);
        return;
    }
    m_project.modifiedAt = QDateTime::currentDateTimeUtc();
    adoptSavedProjectId();
    ProjectSaveRequest request;
    buildProjectDocument(&request, false);
    QString error;
    const QString record = recordSave(path);
    if (!ProjectContainer::save(path, request, {}, &error)) {
        clearSaveRecord(record);
        setLastMessage(error, true);
        return;
    }
    becomeSavedProject(path, request.media, m_unsavedChangeCount, record);
    setLastMessage(QStringLiteral("Project saved"));
}

void AppController::packageProject(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty()) {
        setLastMessage(kInvalidSaveLocation, true);
        return;
    }
    if (m_package.busy)
        return;
    m_project.modifiedAt = QDateTime::currentDateTimeUtc();
    adoptSavedProjectId();
    m_package.cancel.store(0);
    m_package.busy = true;
    m_package.progress = 0.0;
    emit packagingChanged();
    emit packageProgressChanged();

    ProjectSaveRequest request;
    buildProjectDocument(&request, true);
    const quint64 changesAtStart = m_unsavedChangeCount;
    const QString record = recordSave(path);
    QThreadPool::globalInstance()->start([this, link = m_jobLink, path, request, changesAtStart, record] {
        QString error;
        const bool ok = ProjectContainer::save(
            path, request,
            [this, &link](qint64 done, qint64 total) {
                if (link->stopRequested(m_package.cancel))
                    return false;
                const double value = total < 1 ? 0.0 : double(done) / double(total);
                link->post([this, value] {
                    m_package.progress = value;
                    emit packageProgressChanged();
                });
                return true;
            },
            &error);
        link->post([this, ok, error, path, request, changesAtStart, record] {
            finishPackage(ok, error, path, request, changesAtStart, record);
        });
    });
}

void AppController::cancelPackage()
{
    m_package.cancel.store(1);
}

int AppController::newerDocumentVersionAt(const QUrl &url) const
{
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return 0;
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, nullptr);
    if (!info)
        return 0;
    const int version = tovel::projectDocumentVersion(info->document);
    return version > tovel::kProjectDocumentVersion ? version : 0;
}

void AppController::finishPackage(bool ok, const QString &error, const QString &path,
                                  const ProjectSaveRequest &request, quint64 changesAtStart, const QString &saveRecord)
{
    m_package.busy = false;
    emit packagingChanged();
    if (!ok || m_project.id != request.id)
        clearSaveRecord(saveRecord);
    if (!ok) {
        // A cancel the user asked for is no failure.
        setLastMessage(error, m_package.cancel.load() == 0);
        emit packageFinished(false, error);
        return;
    }
    m_package.progress = 1.0;
    emit packageProgressChanged();
    // A project made or opened meanwhile is another project: the copy is not its file.
    if (m_project.id == request.id)
        becomeSavedProject(path, request.media, changesAtStart, saveRecord);
    const QString message = QStringLiteral("Shareable copy ready");
    setLastMessage(message);
    emit packageFinished(true, message);
}
