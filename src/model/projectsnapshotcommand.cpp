#include "model/projectsnapshotcommand.h"

#include <utility>

namespace tovel {

ProjectSnapshotCommand::ProjectSnapshotCommand(Project *live, Project before, Project after, const QString &text)
    : QUndoCommand(text)
    , live(live)
    , before(std::move(before))
    , after(std::move(after))
{
}

ProjectSnapshotCommand::~ProjectSnapshotCommand() = default;

void ProjectSnapshotCommand::undo()
{
    if (live)
        *live = before;
}

void ProjectSnapshotCommand::redo()
{
    if (live)
        *live = after;
}

} // namespace tovel
