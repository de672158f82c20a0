#pragma once

#include "app/cliplistmodel.h"
#include "app/timelinemodel.h"
#include "controller/editorviews.h"

// The shell's side of what the editor controller drives: the track and clip list models and the
// image slots of the "segment" and "clippreview" providers. GUI thread.
class ShellViews : public EditorViews {
public:
    ShellViews();
    ~ShellViews() override;

    QAbstractItemModel *timelineModel() override { return &m_timeline; }
    QAbstractItemModel *clipListModel() override { return &m_clipList; }
    void setModelProject(tovel::Project *project) override;
    void refreshModels() override;
    void setClipListTrack(int trackIndex) override;

    void setSegmentFrameImage(const QImage &image) override;
    void setSegmentMaskImage(const QImage &image) override;
    void clearSegmentImages() override;
    void setClipPreviewFrame(const QImage &image) override;

private:
    TimelineModel m_timeline;
    ClipListModel m_clipList;
};
