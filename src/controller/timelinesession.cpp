/*
 * Runs each change of the project through the undo stack and a single commit, and puts the
 * selection back on the same clips and transition afterwards. An edit pushes a snapshot step,
 * whose stack signal is only noted, and then commits; an undo or redo commits from the stack
 * signal itself. The selection is stored as indices, so it is first recorded as ids and looked up
 * again just before the commit callback runs.
 */
#include "controller/timelinesession.h"

#include "controller/transitionupkeep.h"
#include "model/projectsnapshotcommand.h"

#include <QHash>

#include <utility>

namespace {

// Any address outside the project, including the {-1, -1} of an empty selection, gives an empty
// id, which the callers read as no clip.
QString clipIdAt(const tovel::Project &project, const tovel::ClipLocation &at)
{
    if (at.first < 0 || at.first >= project.tracks.size())
        return {};
    const QList<tovel::Clip> &clips = project.tracks.at(at.first).clips;
    return at.second >= 0 && at.second < clips.size() ? clips.at(at.second).id : QString();
}

// The id of the transition from the clip to its partner, as the selection resolves it; empty for none.
QString transitionIdAt(const tovel::Project &project, int trackIndex, int leftClip)
{
    if (trackIndex < 0 || trackIndex >= project.tracks.size())
        return {};
    const tovel::Track &track = project.tracks.at(trackIndex);
    const int next = nextAdjacentClipIndex(track, leftClip);
    if (next < 0)
        return {};
    for (const tovel::Transition &transition : track.transitions) {
        // Both ends must match: a transition from the left clip to a clip that is no longer its
        // neighbour does not count.
        if (transition.fromClipId == track.clips.at(leftClip).id && transition.toClipId == track.clips.at(next).id)
            return transition.id;
    }
    return {};
}

} // namespace

TimelineSession::TimelineSession(Commit commit, StackChanged stackChanged)
    : m_commit(std::move(commit))
    , m_stackChanged(std::move(stackChanged))
{
    // The session is not a QObject, so the stack serves as the context object and the connection
    // ends with it.
    QObject::connect(&m_undoStack, &QUndoStack::indexChanged, &m_undoStack, [this] { onIndexChanged(); });
}

bool TimelineSession::edit(const QString &undoText, const std::function<bool(tovel::Project &)> &change)
{
    // The copy serves twice: it restores the project after a refusal, and it is the before-image
    // of the step.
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
    // Taken after the upkeep, so that the next run compares with its result and not with the
    // tracks it started from.
    m_tracksInSync = m_project.tracks;
}

void TimelineSession::pushStep(const tovel::Project &before, const QString &undoText)
{
    keepTransitionsInSync();
    // Descriptive data and the tracks' view settings are changed without steps: an undo keeps them.
    // The push announces the stack; the rest waits for the commit.
    m_pushingStep = true;
    // The stack takes ownership of the command and emits indexChanged during the push, so
    // m_pushingStep must already be set; otherwise onIndexChanged would commit a stack move as
    // well.
    m_undoStack.push(new tovel::ProjectSnapshotCommand(&m_project, before, m_project, undoText,
                                                       tovel::ProjectSnapshotCommand::Restore::EditedState));
    m_pushingStep = false;
}

void TimelineSession::commitEdit()
{
    // Taking the flag also resets it. After a push it is true; a commitEdit without a push reports
    // false, as does a second one after the same push.
    const bool stackMoved = std::exchange(m_stepPending, false);
    // After a push this finds nothing left to do; it matters for the few changes made without a step.
    keepTransitionsInSync();
    findSelectionAgain();
    if (m_commit)
        m_commit(CommitKind::Edit, stackMoved);
}

void TimelineSession::undo()
{
    if (!m_undoStack.canUndo())
        return;
    // The ids must be read before the stack changes the project. The undo then emits indexChanged,
    // and onIndexChanged finds the selection and commits before this method returns.
    keepSelectionByIdentity(m_project);
    m_undoStack.undo();
    // Drops an identity that was not used up, so that a later commit cannot apply an old
    // selection.
    m_selectionToFind.reset();
}

void TimelineSession::redo()
{
    if (!m_undoStack.canRedo())
        return;
    keepSelectionByIdentity(m_project);
    m_undoStack.redo();
    m_selectionToFind.reset();
}

void TimelineSession::keepSelectionByIdentity(const tovel::Project &before)
{
    SelectionIdentity identity;
    identity.was = m_selection;
    identity.primary = clipIdAt(before, {m_selection.track, m_selection.clip});
    // An address without a clip adds an empty id, which keeps this list in step with was.pairs;
    // findSelectionAgain reads both by the same index.
    for (const tovel::ClipLocation &pair : std::as_const(m_selection.pairs))
        identity.pairs.append(clipIdAt(before, pair));
    const tovel::ClipLocation transitionLeft{m_selection.transitionTrack, m_selection.transitionLeftClip};
    identity.transition = transitionIdAt(before, transitionLeft.first, transitionLeft.second);
    identity.clipsGoWithTransition = !identity.transition.isEmpty() && m_selection.pairs.size() == 1
                                     && m_selection.pairs.constFirst() == transitionLeft
                                     && m_selection.track == transitionLeft.first
                                     && m_selection.clip == transitionLeft.second;
    // Collects the ids of the whole project, not just the selected ones, to tell later whether a
    // clip at an old address is new or merely moved there.
    for (const tovel::Track &track : before.tracks) {
        for (const tovel::Clip &clip : track.clips)
            identity.clipIds.insert(clip.id);
        for (const tovel::Transition &transition : track.transitions)
            identity.transitionIds.insert(transition.id);
    }
    m_selectionToFind = std::move(identity);
}

void TimelineSession::findSelectionAgain()
{
    if (!m_selectionToFind)
        return;
    const SelectionIdentity identity = std::move(*m_selectionToFind);
    // Cleared at once, so each recorded identity is used for one commit only.
    m_selectionToFind.reset();
    const Selection &was = identity.was;

    QHash<QString, tovel::ClipLocation> where;
    for (int t = 0; t < m_project.tracks.size(); ++t) {
        const QList<tovel::Clip> &clips = m_project.tracks.at(t).clips;
        for (int c = 0; c < clips.size(); ++c)
            where.insert(clips.at(c).id, {t, c});
    }
    const tovel::ClipLocation nowhere{-1, -1};
    // If the selected clip moved from {0, 1} to {0, 2}, its id leads to {0, 2}. If it is gone, {0,
    // 1} stays selected only for a clip whose id was not in the project before.
    const auto place = [&](const QString &id, const tovel::ClipLocation &address) {
        if (!id.isEmpty()) {
            const auto found = where.constFind(id);
            if (found != where.constEnd())
                return *found;
        }
        // Gone: its address stays selected only when what stands there now is new to the project,
        // as the clip that an undo brings back in place of the part that replaced it.
        const QString now = clipIdAt(m_project, address);
        return !now.isEmpty() && !identity.clipIds.contains(now) ? address : nowhere;
    };

    QList<tovel::ClipLocation> pairs;
    for (int i = 0; i < was.pairs.size(); ++i) {
        const tovel::ClipLocation at = place(identity.pairs.at(i), was.pairs.at(i));
        if (at != nowhere)
            pairs.append(at);
    }
    const tovel::ClipLocation primary = place(identity.primary, {was.track, was.clip});

    // Without a recorded transition, the transition fields of the selection stay as they are.
    if (!identity.transition.isEmpty()) {
        tovel::ClipLocation left = nowhere;
        for (int t = 0; t < m_project.tracks.size() && left == nowhere; ++t) {
            for (const tovel::Transition &transition : m_project.tracks.at(t).transitions) {
                if (transition.id != identity.transition)
                    continue;
                const tovel::ClipLocation from = where.value(transition.fromClipId, nowhere);
                // The left clip must lie on the track that holds the transition; otherwise the
                // address check below decides.
                if (from.first == t)
                    left = from;
                break;
            }
        }
        if (left == nowhere) {
            const QString now = transitionIdAt(m_project, was.transitionTrack, was.transitionLeftClip);
            if (!now.isEmpty() && !identity.transitionIds.contains(now))
                left = {was.transitionTrack, was.transitionLeftClip};
        }
        m_selection.transitionTrack = left.first;
        m_selection.transitionLeftClip = left.second;
        // The transition may have been found at another left clip, so the clip selection follows
        // it there instead of using the places worked out above.
        if (identity.clipsGoWithTransition && left != nowhere) {
            m_selection.pairs = {left};
            m_selection.track = left.first;
            m_selection.clip = left.second;
            return;
        }
    }
    m_selection.pairs = pairs;
    m_selection.track = primary.first;
    m_selection.clip = primary.second;
}

// Both callbacks are tested before each call, so later stack signals still update the session but
// announce nothing.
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
        // commitEdit reads this flag to report that the stack moved.
        m_stepPending = true;
        return;
    }
    findSelectionAgain();
    if (m_commit)
        m_commit(CommitKind::StackMove, true);
}
