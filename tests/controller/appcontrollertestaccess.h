#pragma once

#include "controller/appcontroller.h"

#include <QList>
#include <QString>

class QTimer;

// The controller's internals that the tests reach: loading a prepared project, setting the
// selection and the inline-editing flag, and the internal steps of the edit transaction. Each is
// what a command of the controller does on its way; tests use them where the command itself
// belongs to another feature.
class AppControllerTestAccess {
public:
    // Replaces the live project like opening a document: empty undo stack, no gesture open, clean,
    // the engine and views pointed at it, tracksChanged emitted.
    static void loadProject(AppController &c, const tovel::Project &project);
    // Adds an asset to the live project's table (no undo step), as an import does.
    static void addAsset(AppController &c, const tovel::Asset &asset);
    // The selection as the selection commands leave it, with selectionChanged.
    static void select(AppController &c, int track, int clip, const QList<tovel::ClipLocation> &pairs);
    static void setInlineTextEditing(AppController &c, bool editing);
    static void refuse(AppController &c, const QString &message) { c.setLastMessage(message); }
    static void addRecentProject(AppController &c, const QString &path) { c.addRecentProject(path); }
    static tovel::TimeUs playheadUs(const AppController &c) { return c.m_playheadUs; }
    static QUndoStack &undoStack(AppController &c) { return c.m_undoStack; }
    static QTimer *autosaveTimer(const AppController &c) { return c.m_autosaveTimer; }
    // What the autosave timer's timeout runs.
    static void autosaveTick(AppController &c) { c.autosaveTick(); }
    static std::shared_ptr<JobLink> jobLink(const AppController &c) { return c.m_jobLink; }
    static WaveformBlockCache &waveformBlocks(AppController &c) { return c.m_waveformBlocks; }
    static FilmstripTileCache &filmstripTiles(AppController &c) { return c.m_filmstripTiles; }
    static ClipPreviewPlayer &clipPreview(AppController &c) { return c.m_clipPreview; }
    static int trimCursorSide(const AppController &c) { return c.m_trimCursorSide; }
    // A beat analysis as a finished job hands it in, for the project as it is now.
    static void setBeatResult(AppController &c, const OnsetAnalysis &result, double start, double duration)
    {
        c.setBeatAnalysisResult(result, start, duration, c.audioFingerprint());
    }
    static QList<tovel::TimeUs> snapMarks(const AppController &c) { return c.m_beat.snapMarks; }
    // The keyframe graph's hidden lanes as the graph's own commands leave them.
    static void setKeyframeGraphHiddenProperties(AppController &c, const QStringList &names)
    {
        c.m_keyframeGraphHiddenProperties = names;
    }
};
