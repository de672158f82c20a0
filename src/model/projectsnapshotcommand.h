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
    // live is not owned and may be null (then undo and redo do nothing).
    ProjectSnapshotCommand(Project *live, Project before, Project after, const QString &text);
    ~ProjectSnapshotCommand() override;

    void undo() override;
    void redo() override;

private:
    Project *live;
    Project before;
    Project after;
};

} // namespace tovel
