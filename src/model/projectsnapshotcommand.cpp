#include "model/projectsnapshotcommand.h"

#include <utility>

namespace tovel {

namespace {

// Equal but for the view settings.
bool sameTrackContent(const Track &a, const Track &b)
{
    return a.type == b.type && a.muted == b.muted && a.hidden == b.hidden && a.locked == b.locked
        && a.clips == b.clips && a.transitions == b.transitions;
}

// Tracks have no identity of their own: each track of the image takes the view settings of the
// first live track not taken yet with the same content (so they follow a track that a step added
// before it, removed or moved), else of the live track at its place while both have as many tracks
// (the track the step edited). A track found in neither way keeps the image's settings.
void keepTrackViewSettings(const QList<Track> &live, QList<Track> &image)
{
    QList<bool> taken(live.size(), false);
    QList<qsizetype> source(image.size(), -1);
    for (qsizetype i = 0; i < image.size(); ++i) {
        for (qsizetype j = 0; j < live.size(); ++j) {
            if (!taken.at(j) && sameTrackContent(live.at(j), image.at(i))) {
                taken[j] = true;
                source[i] = j;
                break;
            }
        }
    }
    if (live.size() == image.size()) {
        for (qsizetype i = 0; i < image.size(); ++i) {
            if (source.at(i) < 0 && !taken.at(i))
                source[i] = i;
        }
    }
    for (qsizetype i = 0; i < image.size(); ++i) {
        if (source.at(i) < 0)
            continue;
        const Track &from = live.at(source.at(i));
        // Written only where they differ, so an unchanged track stays shared with the image.
        if (image.at(i).showWaveform != from.showWaveform || image.at(i).heightScale != from.heightScale) {
            image[i].showWaveform = from.showWaveform;
            image[i].heightScale = from.heightScale;
        }
    }
}

} // namespace

ProjectSnapshotCommand::ProjectSnapshotCommand(Project *live, Project before, Project after, const QString &text,
                                               Restore restore)
    : QUndoCommand(text)
    , live(live)
    , before(std::move(before))
    , after(std::move(after))
    , restore(restore)
{
}

ProjectSnapshotCommand::~ProjectSnapshotCommand() = default;

void ProjectSnapshotCommand::undo()
{
    if (live)
        restoreFrom(before);
}

void ProjectSnapshotCommand::redo()
{
    if (live)
        restoreFrom(after);
}

void ProjectSnapshotCommand::restoreFrom(const Project &image)
{
    if (restore == Restore::WholeProject) {
        *live = image;
        return;
    }
    Project next = image;
    next.id = live->id;
    next.projectName = live->projectName;
    next.author = live->author;
    next.description = live->description;
    next.createdAt = live->createdAt;
    next.modifiedAt = live->modifiedAt;
    keepTrackViewSettings(live->tracks, next.tracks);
    *live = std::move(next);
}

} // namespace tovel
