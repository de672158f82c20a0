#pragma once

#include "model/project.h"
#include "model/timelineedits.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <optional>

// The project being edited with its undo history and clip selection, and the one path by which a
// change of the project is recorded and committed: an edit changes the project, becomes one undo
// step with its before-image and is committed once; an undo, a redo or a cleared history is
// committed once as a move of the stack. What a commit sets off (caches, the engine's picture, the
// notifications) belongs to the owner, which passes it in.
class TimelineSession
{
public:
    enum class CommitKind { Edit, StackMove };
    // stackMoved: the commit follows a new step or a move of the stack (not a change made without
    // a step, which an undo keeps).
    using Commit = std::function<void(CommitKind kind, bool stackMoved)>;
    // Told of every move of the stack first, pushes included, before the commit that follows.
    using StackChanged = std::function<void()>;

    struct Selection {
        int track = -1;
        int clip = -1;
        QList<tovel::ClipLocation> pairs;
        int transitionTrack = -1;
        int transitionLeftClip = -1;
    };

    TimelineSession(Commit commit, StackChanged stackChanged);
    TimelineSession(const TimelineSession &) = delete;
    TimelineSession &operator=(const TimelineSession &) = delete;

    tovel::Project &project() { return m_project; }
    const tovel::Project &project() const { return m_project; }
    QUndoStack &undoStack() { return m_undoStack; }
    Selection &selection() { return m_selection; }
    const Selection &selection() const { return m_selection; }

    // One edit: `change` runs on the project; a refusal (false) leaves the project as it was,
    // also when the change had begun, and commits nothing.
    bool edit(const QString &undoText, const std::function<bool(tovel::Project &)> &change);
    // The pieces of an edit for commands that need them apart: records the step from `before` to
    // the project as it is (after the transitions' upkeep, so that a redo restores what the edit
    // ends in), then commits it. A commit without a step announces a change an undo keeps.
    void pushStep(const tovel::Project &before, const QString &undoText);
    void commitEdit();

    // An undo or a redo keeps the selection on the clips and the transition it held.
    void undo();
    void redo();
    // The next commit finds the selection, as it stood in `before`, again by the identity of its
    // clips and its transition: a change that moves clips to other indices (a split puts its right
    // parts after the cut clips) would otherwise leave it on whatever clips then hold its indices.
    void keepSelectionByIdentity(const tovel::Project &before);
    // No commit from here on: the owner is going away.
    void detach();

private:
    // The selection by identity, and what the project held when it was taken: a clip or transition
    // gone from the project leaves its address selected only where what now stands there is new.
    struct SelectionIdentity {
        Selection was;
        QString primary;
        QList<QString> pairs;
        QString transition;
        // The selected transition selected its left clip alone, which then goes with it.
        bool clipsGoWithTransition = false;
        QSet<QString> clipIds;
        QSet<QString> transitionIds;
    };

    void keepTransitionsInSync();
    void onIndexChanged();
    void findSelectionAgain();

    Commit m_commit;
    StackChanged m_stackChanged;
    tovel::Project m_project;
    // The tracks as the last transitions' upkeep left them, held so that their storage is not
    // reused: a track still sharing it needs no upkeep.
    QList<tovel::Track> m_tracksInSync;
    // After the project: its steps point to it.
    QUndoStack m_undoStack;
    Selection m_selection;
    bool m_pushingStep = false;
    bool m_stepPending = false;
    std::optional<SelectionIdentity> m_selectionToFind;
};
