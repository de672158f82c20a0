#pragma once

#include "model/project.h"

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>

// The media library as the editor controller sees it. The application shell's asset library
// (the list model of the project's media, published to QML) derives from this and fills in the
// calls; the controller keeps no other knowledge of it. Every call runs on the GUI thread.
class AssetLibraryBase : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    ~AssetLibraryBase() override;

    // Resets the model and lists the asset table of that project (not owned; null empties it);
    // forgets the jobs it was waiting for.
    virtual void setProject(tovel::Project *project) = 0;
    // The asset at that position of the project's asset order as a map with the keys "id", "name",
    // "kind" ("video", "audio", "image", "other"), "duration", "durationSeconds", "path", "width",
    // "height", "fps", "rotationDegrees", "thumbnailPath", "filmstripPath" and "assetIndex"; empty
    // without a project or for an index out of range.
    virtual QVariantMap assetAt(int index) const = 0;
    virtual QString assetIdAt(int index) const = 0;
    // Image paths of the asset; empty while they are not made yet.
    virtual QString thumbnailAt(int index) const = 0;
    virtual QString filmstripAt(int index) const = 0;
    // Starts the thumbnail and filmstrip job of the asset when its images are missing; returns at once.
    virtual void ensureMedia(int index) = 0;
    // Starts a probe for an audio stream when the asset's audio presence is still unknown and no
    // probe is pending for it.
    virtual void ensureAudioPresence(const QString &assetId) = 0;
    // Whether the asset's file is still being probed, so that its kind and length are not known
    // yet; false where nothing probes (a library that lists known assets only).
    virtual bool isBeingRead(const QString &assetId) const;

signals:
    // A probe result, a thumbnail, a filmstrip or the audio presence of that asset arrived.
    void assetMetadataChanged(QString assetId);
    // The library changed what the project saves: an import added media to its asset table.
    void projectAssetsEdited();
};
