#include "controller/appcontroller.h"

#include "controller/editorviews.h"
#include "controller/transitionupkeep.h"
#include "model/projectsnapshotcommand.h"

#include <utility>

void AppController::undo()
{
    if (m_undoStack.canUndo())
        m_undoStack.undo();
}

void AppController::redo()
{
    if (m_undoStack.canRedo())
        m_undoStack.redo();
}

bool AppController::editProject(const QString &undoText, const std::function<bool(tovel::Project &)> &change)
{
    tovel::Project before = m_project;
    if (!change(m_project)) {
        // A refusal leaves the project as it was, also when the change had begun.
        m_project = std::move(before);
        return false;
    }
    pushUndoSnapshot(before, undoText);
    finishEdit();
    return true;
}

void AppController::pushUndoSnapshot(const tovel::Project &before, const QString &undoText)
{
    // Upkeep first, so that the after-image is the state the edit ends in and a redo restores it.
    syncTransitions(m_project);
    // Descriptive data and the tracks' view settings are changed without steps: an undo keeps them.
    // The push announces the stack; the rest waits for the commit in finishEdit.
    m_pushingStep = true;
    m_undoStack.push(new tovel::ProjectSnapshotCommand(&m_project, before, m_project, undoText,
                                                       tovel::ProjectSnapshotCommand::Restore::EditedState));
    m_pushingStep = false;
}

void AppController::finishEdit()
{
    commitChange(CommitKind::Edit);
}

void AppController::commitChange(CommitKind kind)
{
    const bool edit = kind == CommitKind::Edit;
    // An edit after a push is that step's commit; one without a push announces the tracks only.
    const bool stackMoved = !edit || std::exchange(m_stepPending, false);
    // After a push this finds nothing left to do; it matters for the few changes made without a step.
    if (edit)
        syncTransitions(m_project);
    normalizeSelection();
    // A style edit, an undo or a redo may decide whether the selected title is left out of the picture.
    syncHiddenClip();
    if (edit && !m_playback.isPlaying())
        m_playback.setPlayheadUs(m_playheadUs);
    // What was worked out from the project before is stale, after undo and redo as after an edit.
    ++m_editGeneration;
    dropSubtitleWaveformCache();
    beatAnalysisUpkeep();
    if (stackMoved)
        setDirty(true);
    // The models are current before anyone hears of the change.
    if (m_views)
        m_views->refreshModels();
    const bool outerCommitting = std::exchange(m_committing, true);
    const unsigned outerRelayed = std::exchange(m_commitRelayed, 0u);
    emit tracksChanged();
    if (stackMoved) {
        emit bookmarksChanged();
        emit projectNameChanged();
    }
    emit selectionChanged();
    if (stackMoved)
        emit backgroundChanged();
    relayOnce(kRelaySelectedClipData, &AppController::selectedClipDataChanged);
    m_committing = outerCommitting;
    m_commitRelayed = outerRelayed;
    if (edit)
        setLastMessage(QString());
}

void AppController::relayOnce(unsigned bit, void (AppController::*signal)())
{
    if (m_committing) {
        if (m_commitRelayed & bit)
            return;
        m_commitRelayed |= bit;
    }
    emit(this->*signal)();
}

void AppController::setLastMessage(const QString &text, bool error)
{
    // An empty text is never an error.
    error = error && !text.isEmpty();
    if (text == m_lastMessage && error == m_lastMessageIsError)
        return;
    m_lastMessage = text;
    m_lastMessageIsError = error;
    emit lastMessageChanged();
}

void AppController::setDirty(bool dirty)
{
    // Counted while already dirty too: a save of a copy taken before this change must not clear it.
    if (dirty)
        ++m_unsavedChangeCount;
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    emit dirtyChanged();
}

void AppController::onUndoIndexChanged()
{
    // A push is committed by the finishEdit that follows it.
    if (m_pushingStep) {
        m_stepPending = true;
        return;
    }
    commitChange(CommitKind::StackMove);
}
