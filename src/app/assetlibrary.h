#pragma once

#include "controller/assetlibrarybase.h"
#include "model/project.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

// The project's media library as a list model: one row per id of the project's asset order, read
// straight from its asset table (no copies). Imports add a row at once and probe the file, make its
// thumbnail and filmstrip and find out about its sound on the global thread pool; every result comes
// back as a queued call and is applied here, on the GUI thread, only while its asset is still in
// the project that is set. QML reaches it as "AssetLibrary"; the editor controller points it at the
// live project.
//
// assetlibrary.cpp holds the model and its queries, assetimport.cpp the import and the media jobs.
class AssetLibrary : public AssetLibraryBase {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        KindRole,
        DurationRole,
        DurationSecondsRole,
        PathRole,
        ThumbnailPathRole,
        FilmstripPathRole,
        ReadingRole,
    };
    Q_ENUM(Role)

    explicit AssetLibrary(QObject *parent = nullptr);
    ~AssetLibrary() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }

    // Resets the model onto that project (not owned; null empties it) and forgets every running job:
    // results that arrive later for assets the project does not hold are dropped.
    void setProject(tovel::Project *project) override;

    // The row as a map with the keys "id", "name", "kind", "duration", "durationSeconds", "path",
    // "width", "height", "fps", "rotationDegrees", "thumbnailPath", "filmstripPath", "assetIndex",
    // "reading" (its file is still being probed);
    // empty for a row out of range or without a record.
    Q_INVOKABLE QVariantMap assetAt(int index) const override;
    Q_INVOKABLE QString assetIdAt(int index) const override;
    Q_INVOKABLE int indexOfId(const QString &id) const;
    Q_INVOKABLE QString thumbnailAt(int index) const override;
    Q_INVOKABLE QString filmstripAt(int index) const override;
    // Starts the thumbnail job of the row when its pictures are missing and none runs for it.
    Q_INVOKABLE void ensureMedia(int index) override;
    Q_INVOKABLE void ensureAllMedia();
    // Reorder the project's asset order (case-insensitive names; kinds by their text, then names).
    // Not an edit: no undo step, the project is not marked changed.
    Q_INVOKABLE void sortByName();
    Q_INVOKABLE void sortByKind();
    // Adds a row for every local file not in the library yet and starts its import; a file already
    // there only gets its pictures made again when they are gone. Files that turn out unreadable
    // leave again when their probe answers.
    Q_INVOKABLE void importUrls(const QList<QUrl> &urls);

    // Makes sure the asset's audio presence becomes known, probing the file when nothing tells yet.
    void ensureAudioPresence(const QString &assetId) override;
    // True from the import until the probe's answer arrives.
    bool isBeingRead(const QString &assetId) const override;

signals:
    void countChanged();
    // An imported file's row leaves because its reader could not take it; reason is the reader's.
    void importFailed(const QString &assetId, const QString &fileName, const QString &reason);

private:
    // Lets pool jobs hand their results back for as long as the library exists.
    struct JobGate;

    // The record of the row, or null.
    const tovel::Asset *recordAt(int index) const;
    void sortBy(bool (*less)(const tovel::Asset &, const tovel::Asset &));

    // ---- assetimport.cpp
    void importPaths(const QStringList &paths);
    int indexOfPath(const QString &path) const;
    void startImportJob(const QString &path, const QString &id, bool isImage);
    void applyImportResult(const QString &id, const tovel::Asset &record, bool ok, const QString &reason);
    void startThumbJob(const QString &assetId);
    void applyThumbResult(const QString &id, const QString &thumbnail, const QString &filmstrip);
    void applyAudioResult(const QString &id, bool hasAudio, int sampleRate, int channels);
    // Runs the job on the global pool; what it returns is called on the GUI thread with the
    // library, unless the library is gone by then.
    void runJob(std::function<std::function<void(AssetLibrary *)>()> job);

    tovel::Project *m_project = nullptr;
    QSet<QString> m_pendingImportIds;
    QSet<QString> m_pendingThumbIds;
    QSet<QString> m_pendingAudioIds;
    std::shared_ptr<JobGate> m_gate;
};
