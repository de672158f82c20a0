#pragma once

#include "model/project.h"

#include <QString>
#include <QUndoCommand>

namespace tovel {

// An undoable edit as two whole snapshots of the project. Undo and redo assign one of them to the
// live project; the copies share everything the edit did not touch, so a command costs about the
// size of the change. Commands never merge.
class ProjectSnapshotCommand : public QUndoCommand {
public:
    // What undo and redo take from the snapshot.
    enum class Restore {
        WholeProject,
        // All but what no edit records, which stays as the live project has it: the id, the
        // descriptive data (name, author, description, the two times) and each track's view
        // settings (waveform display, height scale), which follow their track.
        EditedState,
    };

    // live is not owned and may be null (then undo and redo do nothing).
    ProjectSnapshotCommand(Project *live, Project before, Project after, const QString &text,
                           Restore restore = Restore::WholeProject);
    ~ProjectSnapshotCommand() override;

    void undo() override;
    void redo() override;

private:
    void restoreFrom(const Project &image);

    Project *live;
    Project before;
    Project after;
    Restore restore;
};

} // namespace tovel
