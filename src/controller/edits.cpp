#include "controller/appcontroller.h"

#include "controller/editorviews.h"

#include <utility>

void AppController::undo()
{
    m_session.undo();
}

void AppController::redo()
{
    m_session.redo();
}

bool AppController::editProject(const QString &undoText, const std::function<bool(tovel::Project &)> &change)
{
    // A command made while a live gesture is open comes after it in the history: the gesture ends
    // first, so that an undo takes the command back before the gesture.
    if (m_previewGestureActive)
        commitPreviewDrag();
    return m_session.edit(undoText, change);
}

void AppController::pushUndoSnapshot(const tovel::Project &before, const QString &undoText)
{
    if (m_previewGestureActive && !m_committingGesture) {
        // The open gesture ends where the command began: its step first, then the command's.
        const tovel::Project after = m_project;
        m_project = before;
        m_session.pushStep(m_preGestureProject, m_gestureUndoText.isEmpty() ? QStringLiteral("Edit clip") : m_gestureUndoText);
        m_previewGestureActive = false;
        m_preGestureProject = tovel::Project();
        m_project = after;
    }
    m_session.pushStep(before, undoText);
}

void AppController::finishEdit()
{
    m_session.commitEdit();
}

void AppController::commitChange(CommitKind kind, bool stackMoved)
{
    const bool edit = kind == CommitKind::Edit;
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
