#include "controller/appcontroller.h"

#include "controller/settingskeys.h"
#include "files/settingsstore.h"

void AppController::newProject()
{
    if (m_playing) {
        m_playing = false;
        m_playback.pause();
        emit playingChanged();
        syncHiddenClip();
    }

    // A new project starts blank (default name, canvas, rate, no bookmarks or media), not as a
    // copy of the old one's settings; only the author carries over, from the settings.
    m_project = tovel::Project();
    m_project.author = SettingsStore::value(settingskeys::authorName).toString();
    m_embeddedMediaPaths.clear();
    m_dropsAwaitingProbe.clear();
    if (m_assets)
        m_assets->setProject(&m_project);
    snapshotToEngine();

    m_undoStack.clear();
    dropPreviewGesture();
    clearSelection();

    if (m_playheadUs != 0) {
        m_playheadUs = 0;
        m_playback.setPlayheadUs(0);
        emit playheadSecondsChanged();
        if (!m_playing)
            syncHiddenClip();
    }
    if (!m_currentProjectPath.isEmpty()) {
        m_currentProjectPath.clear();
        emit currentProjectPathChanged();
    }
    setDirty(false);
    deleteAutosaveFile();

    // Always announced: the interface answers by offering the canvas layouts.
    m_projectLayoutChosen = false;
    emit projectLayoutChosenChanged();

    announceProjectReplaced();
    setLastMessage(QStringLiteral("New project"));
}

void AppController::announceProjectReplaced()
{
    emit snapEnabledChanged();
    emit rippleEnabledChanged();
    emit tracksChanged();
    emit bookmarksChanged();
    emit projectNameChanged();
    emit projectMetadataChanged();
    emit backgroundChanged();
}
