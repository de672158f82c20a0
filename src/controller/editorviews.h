#pragma once

#include "model/project.h"

#include <QImage>

class QAbstractItemModel;

// What the editor controller drives in the application shell above it: the two list models of the
// timeline (one row per track, one row per clip of one track) and the image slots that the shell's
// image providers serve to QML. The shell implements it and attaches it with
// AppController::setViews; without one the controller works the same and shows nothing. Every
// call runs on the GUI thread.
class EditorViews {
public:
    virtual ~EditorViews();

    // The models published as the controller's timelineModel and clipListModel.
    virtual QAbstractItemModel *timelineModel() = 0;
    virtual QAbstractItemModel *clipListModel() = 0;
    // Points both models at the live project (not owned) and resets them.
    virtual void setModelProject(tovel::Project *project) = 0;
    // Resets both models after the project changed.
    virtual void refreshModels() = 0;
    // Lists the clips of that track in the clip list model (a reset only when it differs).
    virtual void setClipListTrack(int trackIndex) = 0;

    // The subject cut-out window's frame and mask, served as "image://segment/frame" and ".../mask".
    virtual void setSegmentFrameImage(const QImage &image) = 0;
    virtual void setSegmentMaskImage(const QImage &image) = 0;
    virtual void clearSegmentImages() = 0;
    // The clip preview player's current picture, served as "image://clippreview/"; null clears it.
    virtual void setClipPreviewFrame(const QImage &image) = 0;
};
