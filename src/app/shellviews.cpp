/*
 * Forwards the controller's calls to the two list models and to the static image slots of the
 * providers, keeping no state beyond the models.
 */
#include "app/shellviews.h"

#include "app/clippreviewimageprovider.h"
#include "app/segmentimageprovider.h"

ShellViews::ShellViews() = default;

ShellViews::~ShellViews() = default;

void ShellViews::setModelProject(tovel::Project *project)
{
    // The timeline model keeps this raw pointer, so pass null or another project before the
    // current one is destroyed.
    m_timeline.setProject(project);
    m_clipList.setProject(project);
}

void ShellViews::refreshModels()
{
    m_timeline.refresh();
    m_clipList.refresh();
}

void ShellViews::setClipListTrack(int trackIndex)
{
    m_clipList.setTrackIndex(trackIndex);
}

void ShellViews::setSegmentFrameImage(const QImage &image)
{
    SegmentImageProvider::setFrameImage(image);
}

void ShellViews::setSegmentMaskImage(const QImage &image)
{
    SegmentImageProvider::setMaskImage(image);
}

void ShellViews::clearSegmentImages()
{
    SegmentImageProvider::clearImages();
}

void ShellViews::setClipPreviewFrame(const QImage &image)
{
    // A null image empties the slot.
    if (image.isNull())
        ClipPreviewImageProvider::clearFrame();
    else
        ClipPreviewImageProvider::setFrame(image);
}
