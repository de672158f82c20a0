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
    m_undoStack.push(new tovel::ProjectSnapshotCommand(&m_project, before, m_project, undoText,
                                                       tovel::ProjectSnapshotCommand::Restore::EditedState));
}

void AppController::finishEdit()
{
    // After a push this finds nothing left to do; it matters for the few changes made without a step.
    syncTransitions(m_project);
    normalizeSelection();
    // A style edit may decide whether the selected title is left out of the picture.
    syncHiddenClip();
    if (!m_playback.isPlaying())
        m_playback.setPlayheadUs(m_playheadUs);
    ++m_editGeneration;
    dropSubtitleWaveformCache();
    beatAnalysisUpkeep();
    emit tracksChanged();
    emit selectionChanged();
    emit selectedClipDataChanged();
    setLastMessage(QString());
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
    if (m_views)
        m_views->refreshModels();
    normalizeSelection();
    syncHiddenClip();
    // Undo and redo change the project as much as the edit did: what was worked out from the
    // project before is as stale.
    ++m_editGeneration;
    dropSubtitleWaveformCache();
    beatAnalysisUpkeep();
    setDirty(true);
    emit tracksChanged();
    emit bookmarksChanged();
    emit projectNameChanged();
    emit selectionChanged();
    emit backgroundChanged();
}
