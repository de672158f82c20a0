#include "controller/timelinesession.h"

#include "controller/transitionupkeep.h"
#include "model/projectsnapshotcommand.h"

#include <utility>

TimelineSession::TimelineSession(Commit commit, StackChanged stackChanged)
    : m_commit(std::move(commit))
    , m_stackChanged(std::move(stackChanged))
{
    QObject::connect(&m_undoStack, &QUndoStack::indexChanged, &m_undoStack, [this] { onIndexChanged(); });
}

bool TimelineSession::edit(const QString &undoText, const std::function<bool(tovel::Project &)> &change)
{
    tovel::Project before = m_project;
    if (!change(m_project)) {
        m_project = std::move(before);
        return false;
    }
    pushStep(before, undoText);
    commitEdit();
    return true;
}

void TimelineSession::keepTransitionsInSync()
{
    // Only the tracks changed since the last upkeep are worked on.
    syncTransitions(m_project, m_tracksInSync);
    m_tracksInSync = m_project.tracks;
}

void TimelineSession::pushStep(const tovel::Project &before, const QString &undoText)
{
    keepTransitionsInSync();
    // Descriptive data and the tracks' view settings are changed without steps: an undo keeps them.
    // The push announces the stack; the rest waits for the commit.
    m_pushingStep = true;
    m_undoStack.push(new tovel::ProjectSnapshotCommand(&m_project, before, m_project, undoText,
                                                       tovel::ProjectSnapshotCommand::Restore::EditedState));
    m_pushingStep = false;
}

void TimelineSession::commitEdit()
{
    const bool stackMoved = std::exchange(m_stepPending, false);
    // After a push this finds nothing left to do; it matters for the few changes made without a step.
    keepTransitionsInSync();
    if (m_commit)
        m_commit(CommitKind::Edit, stackMoved);
}

void TimelineSession::undo()
{
    if (m_undoStack.canUndo())
        m_undoStack.undo();
}

void TimelineSession::redo()
{
    if (m_undoStack.canRedo())
        m_undoStack.redo();
}

void TimelineSession::detach()
{
    m_commit = nullptr;
    m_stackChanged = nullptr;
}

void TimelineSession::onIndexChanged()
{
    // A cleared history comes with another project: the tracks of the last one are not held on to.
    if (m_undoStack.count() == 0)
        m_tracksInSync.clear();
    if (m_stackChanged)
        m_stackChanged();
    // A push is committed by the commitEdit that follows it.
    if (m_pushingStep) {
        m_stepPending = true;
        return;
    }
    if (m_commit)
        m_commit(CommitKind::StackMove, true);
}
