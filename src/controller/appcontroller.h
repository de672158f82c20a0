#pragma once

#include "compositor/effecttemplate.h"
#include "controller/aiengines.h"
#include "controller/assetlibrarybase.h"
#include "controller/timelinesession.h"
#include "controller/trackmapcache.h"
#include "files/projectcontainerformat.h"
#include "media/filmstriptilecache.h"
#include "media/mediafileversion.h"
#include "media/onsetdetector.h"
#include "media/waveformblockcache.h"
#include "media/waveformpeaks.h"
#include "model/project.h"
#include "model/timelineedits.h"
#include "model/timeus.h"
#include "playback/clippreviewplayer.h"
#include "playback/playbackengine.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class EditorViews;
class JobLink;
class QAbstractItemModel;
class QTimer;

// The one object through which the interface reads and changes the open project: it owns the
// timeline session (the live project, its undo stack and selection, with the one commit path), the
// playback engine and the background caches, and carries every editing command, the long jobs and
// the project lifecycle. Lives on the GUI thread; long jobs run on the global thread pool with
// copies and report back by queued calls.
//
// The implementation is split by concern: appcontroller.cpp (construction, connections,
// destruction), edits.cpp (what a commit sets off, outcome messages), actions.cpp, newproject.cpp,
// recentprojects.cpp, projectmetadata.cpp, projectsetup.cpp, playbackcontrol.cpp, viewsettings.cpp,
// trimcursor.cpp, tracks.cpp, bookmarks.cpp, addclips.cpp, clipmoves.cpp, clipboard.cpp,
// splitmerge.cpp, linkedaudio.cpp, trims.cpp, clipsetters.cpp, selection.cpp, clipmaps.cpp,
// transitionmaps.cpp, transitions.cpp, keyframes.cpp, livegestures.cpp, clipmasks.cpp, canvascrop.cpp,
// speedcurvesession.cpp, subtitlegeneration.cpp, subtitleediting.cpp,
// beatanalysis.cpp, waveforms.cpp, freezeframe.cpp, projectsave.cpp, projectopen.cpp, autosave.cpp,
// exportjob.cpp, cutoutsession.cpp, cutoutjob.cpp, facedetection.cpp, noiseremoval.cpp, aimodelfolders.cpp,
// effecttemplates.cpp, textstyles.cpp, shapes.cpp, clipeffects.cpp and catalogentries.cpp.
class AppController : public QObject {
    Q_OBJECT
    Q_PROPERTY(AssetLibraryBase *assetLibrary READ assetLibrary CONSTANT)
    Q_PROPERTY(QAbstractItemModel *timelineModel READ timelineModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel *clipListModel READ clipListModel CONSTANT)
    Q_PROPERTY(PlaybackEngine *playback READ playback CONSTANT)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY tracksChanged)
    Q_PROPERTY(double playheadSeconds READ playheadSeconds WRITE setPlayheadSeconds NOTIFY playheadSecondsChanged)
    Q_PROPERTY(double durationSeconds READ durationSeconds NOTIFY tracksChanged)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool snapEnabled READ snapEnabled WRITE setSnapEnabled NOTIFY snapEnabledChanged)
    Q_PROPERTY(bool rippleEnabled READ rippleEnabled WRITE setRippleEnabled NOTIFY rippleEnabledChanged)
    Q_PROPERTY(bool autoKeyEnabled READ autoKeyEnabled WRITE setAutoKeyEnabled NOTIFY autoKeyEnabledChanged)
    Q_PROPERTY(QStringList keyframeGraphHiddenProperties READ keyframeGraphHiddenProperties
                   NOTIFY keyframeGraphVisibilityChanged)
    Q_PROPERTY(QVariantMap beatAnalysis READ beatAnalysis NOTIFY beatAnalysisChanged)
    Q_PROPERTY(bool beatAnalysisRunning READ beatAnalysisRunning NOTIFY beatAnalysisChanged)
    Q_PROPERTY(bool beatGridVisible READ beatGridVisible WRITE setBeatGridVisible NOTIFY beatAnalysisChanged)
    Q_PROPERTY(bool onsetsVisible READ onsetsVisible WRITE setOnsetsVisible NOTIFY beatAnalysisChanged)
    Q_PROPERTY(bool subtitleEditing READ subtitleEditing WRITE setSubtitleEditing NOTIFY subtitleEditingChanged)
    Q_PROPERTY(int selectedSubtitleCue READ selectedSubtitleCue WRITE setSelectedSubtitleCue
                   NOTIFY selectedSubtitleCueChanged)
    Q_PROPERTY(bool undoAvailable READ undoAvailable NOTIFY undoStackChanged)
    Q_PROPERTY(bool redoAvailable READ redoAvailable NOTIFY undoStackChanged)
    Q_PROPERTY(bool exportInProgress READ exportInProgress NOTIFY exportInProgressChanged)
    Q_PROPERTY(double exportProgress READ exportProgress NOTIFY exportProgressChanged)
    Q_PROPERTY(bool subtitleGenerating READ subtitleGenerating NOTIFY subtitleGeneratingChanged)
    Q_PROPERTY(double subtitleGenProgress READ subtitleGenProgress NOTIFY subtitleGenProgressChanged)
    Q_PROPERTY(QString subtitleGenStatus READ subtitleGenStatus NOTIFY subtitleGenStatusChanged)
    Q_PROPERTY(bool segmenting READ segmenting NOTIFY segmentingChanged)
    Q_PROPERTY(double segmentProgress READ segmentProgress NOTIFY segmentProgressChanged)
    Q_PROPERTY(QString segmentStatus READ segmentStatus NOTIFY segmentStatusChanged)
    Q_PROPERTY(bool denoising READ denoising NOTIFY denoisingChanged)
    Q_PROPERTY(double denoiseProgress READ denoiseProgress NOTIFY denoiseProgressChanged)
    Q_PROPERTY(QString denoiseStatus READ denoiseStatus NOTIFY denoiseStatusChanged)
    Q_PROPERTY(bool segmentSessionActive READ segmentSessionActive NOTIFY segmentSessionChanged)
    Q_PROPERTY(bool segmentationForTemplate READ segmentationForTemplate NOTIFY segmentSessionChanged)
    Q_PROPERTY(bool segmentEncoding READ segmentEncoding NOTIFY segmentSessionChanged)
    Q_PROPERTY(int segmentRevision READ segmentRevision NOTIFY segmentSessionChanged)
    Q_PROPERTY(QVariantList segmentPoints READ segmentPoints NOTIFY segmentSessionChanged)
    Q_PROPERTY(QSize segmentFrameSize READ segmentFrameSize NOTIFY segmentSessionChanged)
    Q_PROPERTY(bool speedCurveSessionActive READ speedCurveSessionActive NOTIFY speedCurveSessionChanged)
    Q_PROPERTY(QVariantList speedCurvePoints READ speedCurvePoints NOTIFY speedCurveChanged)
    Q_PROPERTY(int speedCurveRevision READ speedCurveRevision NOTIFY speedCurveFrameChanged)
    Q_PROPERTY(QSize speedCurveFrameSize READ speedCurveFrameSize NOTIFY speedCurveFrameChanged)
    Q_PROPERTY(double speedCurveSourceDuration READ speedCurveSourceDuration NOTIFY speedCurveSessionChanged)
    Q_PROPERTY(double speedCurveRetimedDuration READ speedCurveRetimedDuration NOTIFY speedCurveChanged)
    Q_PROPERTY(double speedCurvePosition READ speedCurvePosition NOTIFY speedCurvePositionChanged)
    Q_PROPERTY(double speedCurveSourcePosition READ speedCurveSourcePosition NOTIFY speedCurvePositionChanged)
    Q_PROPERTY(bool speedCurvePlaying READ speedCurvePlaying NOTIFY speedCurvePlayingChanged)
    Q_PROPERTY(QString speedCurveClipName READ speedCurveClipName NOTIFY speedCurveSessionChanged)
    Q_PROPERTY(QString speedCurveClipPath READ speedCurveClipPath NOTIFY speedCurveSessionChanged)
    Q_PROPERTY(QString speedCurveFilmstripPath READ speedCurveFilmstripPath NOTIFY speedCurveSessionChanged)
    Q_PROPERTY(bool faceDetecting READ faceDetecting NOTIFY faceDetectingChanged)
    Q_PROPERTY(double faceDetectProgress READ faceDetectProgress NOTIFY faceDetectProgressChanged)
    Q_PROPERTY(QString faceDetectStatus READ faceDetectStatus NOTIFY faceDetectStatusChanged)
    Q_PROPERTY(int selectedTrack READ selectedTrack NOTIFY selectionChanged)
    Q_PROPERTY(int selectedClip READ selectedClip NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedClipsByTrack READ selectedClipsByTrack NOTIFY selectionChanged)
    Q_PROPERTY(QVariantMap selectedClipData READ selectedClipData NOTIFY selectedClipDataChanged)
    Q_PROPERTY(QVariantList selectedClipEffects READ selectedClipEffects NOTIFY selectedClipDataChanged)
    Q_PROPERTY(QVariantList selectedClipAudioEffects READ selectedClipAudioEffects NOTIFY selectedClipDataChanged)
    Q_PROPERTY(QVariantMap selectedTransitionData READ selectedTransitionData NOTIFY selectedTransitionDataChanged)
    Q_PROPERTY(int selectedTransitionTrack READ selectedTransitionTrack NOTIFY selectedTransitionDataChanged)
    Q_PROPERTY(int selectedTransitionLeftClip READ selectedTransitionLeftClip NOTIFY selectedTransitionDataChanged)
    Q_PROPERTY(bool guidesEnabled READ guidesEnabled WRITE setGuidesEnabled NOTIFY guidesChanged)
    Q_PROPERTY(QString guideType READ guideType WRITE setGuideType NOTIFY guidesChanged)
    Q_PROPERTY(QVariantMap background READ background NOTIFY backgroundChanged)
    Q_PROPERTY(bool canvasCropMode READ canvasCropMode WRITE setCanvasCropMode NOTIFY canvasCropModeChanged)
    Q_PROPERTY(bool inlineTextEditing READ inlineTextEditing NOTIFY inlineTextEditingChanged)
    Q_PROPERTY(QVariantList actions READ actions NOTIFY shortcutsChanged)
    Q_PROPERTY(QVariantList bookmarks READ bookmarks NOTIFY bookmarksChanged)
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY projectNameChanged)
    Q_PROPERTY(QVariantMap projectMetadata READ projectMetadata NOTIFY projectMetadataChanged)
    Q_PROPERTY(bool packaging READ packaging NOTIFY packagingChanged)
    Q_PROPERTY(double packageProgress READ packageProgress NOTIFY packageProgressChanged)
    Q_PROPERTY(QString lastMessage READ lastMessage NOTIFY lastMessageChanged)
    Q_PROPERTY(bool lastMessageIsError READ lastMessageIsError NOTIFY lastMessageChanged)
    Q_PROPERTY(int draggingAssetIndex READ draggingAssetIndex WRITE setDraggingAssetIndex
                   NOTIFY draggingAssetIndexChanged)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY dirtyChanged)
    Q_PROPERTY(QString currentProjectPath READ currentProjectPath NOTIFY currentProjectPathChanged)
    Q_PROPERTY(bool recoveryAvailable READ recoveryAvailable NOTIFY recoveryChanged)
    Q_PROPERTY(QVariantMap recoveryInfo READ recoveryInfo NOTIFY recoveryChanged)
    Q_PROPERTY(QVariantList recentProjects READ recentProjects NOTIFY recentProjectsChanged)
    Q_PROPERTY(bool separateAudioAvailable READ separateAudioAvailable NOTIFY editCapabilitiesChanged)
    Q_PROPERTY(bool unlinkAvailable READ unlinkAvailable NOTIFY editCapabilitiesChanged)
    Q_PROPERTY(bool mergeAvailable READ mergeAvailable NOTIFY editCapabilitiesChanged)
    Q_PROPERTY(bool projectLayoutChosen READ projectLayoutChosen NOTIFY projectLayoutChosenChanged)

public:
    // The asset library is not owned and may be null.
    explicit AppController(AssetLibraryBase *assets, QObject *parent = nullptr);
    ~AppController() override;

    // Attaches the shell's views (not owned; null detaches them): their models are pointed at the
    // live project at once. The shell attaches them before QML reads the controller and detaches
    // them before they are destroyed.
    void setViews(EditorViews *views);

    // ---- interface surface (appcontroller.cpp)
    AssetLibraryBase *assetLibrary() const { return m_assets; }
    QAbstractItemModel *timelineModel() const;
    QAbstractItemModel *clipListModel() const;
    PlaybackEngine *playback() { return &m_playback; }
    const tovel::Project &project() const { return m_project; }
    // The AI engines later jobs call; an empty slot takes the process-wide engine. A job already
    // running keeps the engine it started with.
    void setAiEngines(const AiEngines &engines);

    // ---- edit transactions, undo and outcome messages (edits.cpp)
    bool undoAvailable() const { return m_undoStack.canUndo(); }
    bool redoAvailable() const { return m_undoStack.canRedo(); }
    bool hasUnsavedChanges() const { return m_dirty; }
    QString lastMessage() const { return m_lastMessage; }
    // The message reports a failure (the interface shows it as an error), not a refusal or a result.
    bool lastMessageIsError() const { return m_lastMessageIsError; }
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // One undoable edit: change runs on the live project and returns whether it changed anything;
    // when it did, the step is recorded under undoText and the after-edit refresh runs; when it did
    // not, the project is put back as it was and nothing is recorded. Returns what change returned.
    bool editProject(const QString &undoText, const std::function<bool(tovel::Project &)> &change);

    // ---- actions and shortcuts (actions.cpp)
    QVariantList actions() const;
    Q_INVOKABLE QString shortcutFor(const QString &actionId) const;
    Q_INVOKABLE void setShortcut(const QString &actionId, const QString &keys);
    Q_INVOKABLE void triggerAction(const QString &actionId);

    // ---- new project, recent projects, project metadata (newproject.cpp, recentprojects.cpp,
    // projectmetadata.cpp)
    Q_INVOKABLE void newProject();
    QVariantList recentProjects() const;
    Q_INVOKABLE void openRecentProject(const QString &path);
    Q_INVOKABLE void clearRecentProjects();
    QString projectName() const { return m_project.projectName; }
    void setProjectName(const QString &name);
    QVariantMap projectMetadata() const;
    Q_INVOKABLE void setProjectMetadata(const QString &title, const QString &author, const QString &description);
    QString currentProjectPath() const { return m_currentProjectPath; }

    // ---- project setup (projectsetup.cpp)
    Q_INVOKABLE int projectWidth() const { return m_project.width; }
    Q_INVOKABLE int projectHeight() const { return m_project.height; }
    Q_INVOKABLE int projectFps() const { return m_project.fps; }
    Q_INVOKABLE void setProjectSetup(int width, int height, int fps);
    Q_INVOKABLE void setProjectResolution(int width, int height);
    Q_INVOKABLE bool shouldConfigureProjectForAsset(int assetIndex) const;
    Q_INVOKABLE QVariantMap suggestedProjectSetupForAsset(int assetIndex) const;
    Q_INVOKABLE void markProjectLayoutChosen();
    bool projectLayoutChosen() const { return m_projectLayoutChosen; }

    // ---- playback control (playbackcontrol.cpp)
    double playheadSeconds() const { return double(m_playheadUs) / 1000000.0; }
    void setPlayheadSeconds(double seconds);
    double durationSeconds() const;
    bool playing() const { return m_playing; }
    void setPlaying(bool value);
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE double snapTime(double seconds) const;
    // The same for a gesture that moves or trims the given clips ({"track", "clip"} rows): their
    // edges, and their linked partners', are no snap targets, nor the playhead where it stands on
    // one of those edges.
    Q_INVOKABLE double snapTime(double seconds, const QVariantList &movingClips) const;
    // The same, with the playhead left out in any case when leavePlayheadOut is set: a scrub moves
    // it, and a key dragged from under it would be pulled back to where it began.
    Q_INVOKABLE double snapTime(double seconds, const QVariantList &movingClips, bool leavePlayheadOut) const;

    // ---- view settings (viewsettings.cpp, trimcursor.cpp)
    bool snapEnabled() const { return m_snapEnabled; }
    void setSnapEnabled(bool value);
    bool rippleEnabled() const { return m_rippleEnabled; }
    void setRippleEnabled(bool value);
    bool autoKeyEnabled() const { return m_autoKeyEnabled; }
    void setAutoKeyEnabled(bool value);
    bool guidesEnabled() const { return m_guidesEnabled; }
    void setGuidesEnabled(bool value);
    QString guideType() const { return m_guideType; }
    void setGuideType(const QString &value);
    bool canvasCropMode() const { return m_canvasCropMode; }
    void setCanvasCropMode(bool value);
    bool beatGridVisible() const { return m_beat.gridVisible; }
    void setBeatGridVisible(bool value);
    bool onsetsVisible() const { return m_beat.onsetsVisible; }
    void setOnsetsVisible(bool value);
    bool subtitleEditing() const { return m_subtitleEditing; }
    void setSubtitleEditing(bool value);
    int draggingAssetIndex() const { return m_draggingAssetIndex; }
    void setDraggingAssetIndex(int index);
    Q_INVOKABLE void setTimelineTrimCursor(int side, int heightPx);
    Q_INVOKABLE void setTimelineTrimCursor(int side);

    // ---- tracks and bookmarks (tracks.cpp, bookmarks.cpp)
    QVariantList tracks() const;
    Q_INVOKABLE void addTrack(const QString &type);
    Q_INVOKABLE void removeTrack(int trackIndex);
    Q_INVOKABLE void moveTrack(int fromIndex, int toIndex);
    Q_INVOKABLE void setTrackMuted(int trackIndex, bool muted);
    Q_INVOKABLE void setTrackHidden(int trackIndex, bool hidden);
    Q_INVOKABLE void setTrackShowWaveform(int trackIndex, bool show);
    Q_INVOKABLE void setTrackHeightScale(int trackIndex, double scale);
    Q_INVOKABLE void nudgeTrackHeightScale(int trackIndex, int steps);
    Q_INVOKABLE bool trackMuted(int trackIndex) const;
    Q_INVOKABLE bool trackHidden(int trackIndex) const;
    Q_INVOKABLE bool trackShowWaveform(int trackIndex) const;
    Q_INVOKABLE double trackHeightScale(int trackIndex) const;
    Q_INVOKABLE double trackHeightScaleMin() const { return 0.6; }
    Q_INVOKABLE double trackHeightScaleMax() const { return 4.0; }
    Q_INVOKABLE bool trackAcceptsAsset(int trackIndex, int assetIndex) const;
    Q_INVOKABLE QString trackTypeForAsset(int assetIndex) const;
    Q_INVOKABLE bool timelineHasVisualClips() const;
    QVariantList bookmarks() const;
    Q_INVOKABLE void addBookmark(double seconds, const QString &label);
    Q_INVOKABLE void removeBookmark(int index);
    Q_INVOKABLE void goToBookmark(int index);

    // ---- adding clips (addclips.cpp); times in timeline seconds, below 0 for the playhead where
    // the interface passes -1
    Q_INVOKABLE void addClipFromAsset(int assetIndex);
    Q_INVOKABLE void addClipFromAssetAt(int assetIndex, int trackIndex, double atSeconds);
    Q_INVOKABLE void addClipFromAssetOnNewTrack(int assetIndex, double atSeconds);
    Q_INVOKABLE void addEmojiClip(const QString &emoji, const QString &name, double atSeconds);
    Q_INVOKABLE void addStickerClip(const QString &stickerId, double atSeconds);
    Q_INVOKABLE void addShapeClip(const QString &shapeKind, double atSeconds);
    Q_INVOKABLE void addShapeClipAt(const QString &shapeId, int trackIndex, double atSeconds);
    Q_INVOKABLE void addTextClip(const QString &text, double atSeconds);
    Q_INVOKABLE void addSubtitleClip(double atSeconds);

    // ---- selection (selection.cpp)
    int selectedTrack() const { return m_selection.track; }
    int selectedClip() const { return m_selection.clip; }
    QVariantList selection() const;
    // Each track's selected clips as ",c1,c2," ("," for none), for the timeline's rows.
    QStringList selectedClipsByTrack() const;
    QVariantMap selectedClipData() const;
    int selectedSubtitleCue() const { return m_selectedSubtitleCue; }
    void setSelectedSubtitleCue(int index);
    int selectedTransitionTrack() const { return m_selection.transitionTrack; }
    int selectedTransitionLeftClip() const { return m_selection.transitionLeftClip; }
    QVariantMap selectedTransitionData() const;
    Q_INVOKABLE void selectClip(int trackIndex, int clipIndex);
    Q_INVOKABLE void addToSelection(int trackIndex, int clipIndex);
    Q_INVOKABLE void setSelection(const QVariantList &pairs);
    // The clips named by `trackClipPairs` (track, clip, track, clip, ...) as setSelection selects
    // them, after the selection there is when `additive`; announces only a change.
    Q_INVOKABLE void selectClips(const QList<int> &trackClipPairs, bool additive);
    Q_INVOKABLE void selectAllClips();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void clearTransitionSelection();
    Q_INVOKABLE void selectTransition(int trackIndex, int leftClipIndex);
    Q_INVOKABLE bool selectionContains(int trackIndex, int clipIndex) const;

    // ---- clip data maps and clip queries (clipmaps.cpp)
    Q_INVOKABLE QVariantMap clipAt(int trackIndex, int clipIndex) const;
    Q_INVOKABLE QVariantMap activeVideoClipAtPlayhead() const;
    Q_INVOKABLE QVariantMap activeAudioClipAtPlayhead() const;
    // What keeps the picture of the uppermost clip under the playhead from showing, as a sentence
    // ("“a.mp4” is missing", "“b.jpg” cannot be read: …"); empty when every clip there can be read.
    Q_INVOKABLE QString mediaProblemAtPlayhead() const;
    Q_INVOKABLE QVariantList previewClipsAtPlayhead() const;
    // "image://tovel/" and the path's UTF-8 bytes percent-encoded (all but letters, digits and
    // "-._~"); empty for an empty path.
    Q_INVOKABLE QString imageUrl(const QString &path) const;
    Q_INVOKABLE QUrl fileUrl(const QString &path) const;
    Q_INVOKABLE QString filmstripFrameUrl(const QString &path, int frame, int count) const;
    // Empty while the tile is not rendered; the cache then queues it and filmstripTileReady follows.
    Q_INVOKABLE QString filmstripTileUrl(const QString &path, int level, double index);

    // ---- moving clips, the clipboard, deleting and duplicating (clipmoves.cpp, clipboard.cpp); times
    // in timeline seconds. Commands that act on the selection take the selection list, or the
    // primary clip alone when the list is empty.
    Q_INVOKABLE void moveClip(int trackIndex, int clipIndex, double newStart);
    Q_INVOKABLE void moveClipToTrack(int trackIndex, int clipIndex, int newTrackIndex, double newStart);
    Q_INVOKABLE void nudgeSelection(double deltaSeconds);
    Q_INVOKABLE void deleteSelectedClip();
    Q_INVOKABLE void duplicateSelectedClip();
    Q_INVOKABLE void copySelection();
    Q_INVOKABLE void cutSelection();
    Q_INVOKABLE void pasteAtPlayhead();

    // ---- split and merge (splitmerge.cpp), separate audio and unlink (linkedaudio.cpp)
    Q_INVOKABLE void splitAtPlayhead();
    Q_INVOKABLE void splitClipAt(int trackIndex, int clipIndex, double seconds);
    Q_INVOKABLE void splitClipLeftAt(int trackIndex, int clipIndex, double seconds);
    Q_INVOKABLE void splitClipRightAt(int trackIndex, int clipIndex, double seconds);
    Q_INVOKABLE void splitSelectedClipLeft();
    Q_INVOKABLE void splitSelectedClipRight();
    Q_INVOKABLE void alignSelectedClipLeft();
    Q_INVOKABLE void alignSelectedClipRight();
    Q_INVOKABLE void mergeSelectedClips();
    Q_INVOKABLE bool canMergeSelection() const;
    Q_INVOKABLE void unlinkSelectedClips();
    Q_INVOKABLE bool canUnlinkSelection() const;
    Q_INVOKABLE void separateAudioFromSelection();
    Q_INVOKABLE bool canSeparateAudioSelection() const;
    bool mergeAvailable() const { return canMergeSelection(); }
    bool unlinkAvailable() const { return canUnlinkSelection(); }
    bool separateAudioAvailable() const { return canSeparateAudioSelection(); }

    // ---- trims (trims.cpp) and clip property setters (clipsetters.cpp). The two trims are live:
    // the timeline calls them on every pointer move of a trim handle; they record no undo step of
    // their own. setClipTrim takes source seconds.
    Q_INVOKABLE void trimClipLeft(int trackIndex, int clipIndex, double newStart);
    Q_INVOKABLE void trimClipRight(int trackIndex, int clipIndex, double newEnd);
    Q_INVOKABLE void setClipStart(int trackIndex, int clipIndex, double start);
    Q_INVOKABLE void setClipDuration(int trackIndex, int clipIndex, double duration);
    Q_INVOKABLE void setClipTrim(int trackIndex, int clipIndex, double inPoint, double outPoint);
    Q_INVOKABLE void setClipSpeed(int trackIndex, int clipIndex, double speed);
    Q_INVOKABLE void setClipReverse(int trackIndex, int clipIndex, bool reverse);
    Q_INVOKABLE void setClipFade(int trackIndex, int clipIndex, double fadeInSeconds, double fadeOutSeconds);
    Q_INVOKABLE void setClipFadeCurve(int trackIndex, int clipIndex, const QString &curve);
    Q_INVOKABLE void setClipBlendMode(int trackIndex, int clipIndex, const QString &mode);
    Q_INVOKABLE void setClipFlip(int trackIndex, int clipIndex, bool flipH, bool flipV);
    Q_INVOKABLE void setClipRotationSnap(int trackIndex, int clipIndex, double degrees);
    Q_INVOKABLE void resetClipTransform(int trackIndex, int clipIndex);
    Q_INVOKABLE void setClipTextContent(int trackIndex, int clipIndex, const QString &text);

    // ---- text styles (textstyles.cpp): partial patches of a text or subtitle clip's style, presets
    Q_INVOKABLE void setTextStyle(int trackIndex, int clipIndex, const QVariantMap &style);
    Q_INVOKABLE void applyTextPreset(int trackIndex, int clipIndex, const QString &presetId);
    Q_INVOKABLE QVariantList textPresets() const;

    // ---- shape styles, built-in shapes and stickers (shapes.cpp)
    Q_INVOKABLE void setShapeStyle(int trackIndex, int clipIndex, const QVariantMap &style);
    Q_INVOKABLE QVariantList builtinShapeCategories() const;
    Q_INVOKABLE QVariantList builtinShapes() const;
    Q_INVOKABLE QVariantList builtinStickerCategories() const;
    Q_INVOKABLE QVariantList builtinStickers() const;
    // The outline of a preset or shape kind in a 100 x 100 view box, as SVG path commands.
    Q_INVOKABLE QString shapeSvgPath(const QString &shapeId) const;

    // ---- clip masks (clipmasks.cpp): the whole mask from its map
    Q_INVOKABLE void setClipMask(int trackIndex, int clipIndex, const QVariantMap &mask);

    // ---- video and audio effects on clips (clipeffects.cpp); effects are named by their index
    QVariantList selectedClipEffects() const;
    QVariantList selectedClipAudioEffects() const;
    Q_INVOKABLE void addEffect(int trackIndex, int clipIndex, const QString &effectId);
    Q_INVOKABLE void removeEffect(int trackIndex, int clipIndex, int effectIndex);
    Q_INVOKABLE void setEffectParam(int trackIndex, int clipIndex, int effectIndex, const QString &key, double value);
    Q_INVOKABLE void addAudioEffect(int trackIndex, int clipIndex, const QString &effectId);
    Q_INVOKABLE void removeAudioEffect(int trackIndex, int clipIndex, int effectIndex);
    Q_INVOKABLE void setAudioEffectParam(int trackIndex, int clipIndex, int effectIndex, const QString &key,
                                         double value);

    // ---- catalogue rows (catalogentries.cpp): fonts, emoji, effects, templates and audio effects as
    // the pickers and browsers list them, read from the catalogues on every call
    Q_INVOKABLE QVariantList fontCatalog() const;
    Q_INVOKABLE QVariantList fontCategories() const;
    Q_INVOKABLE QVariantList emojiCatalog() const;
    Q_INVOKABLE QStringList emojiGroups() const;
    Q_INVOKABLE QString emojiFontFamily() const;
    Q_INVOKABLE QVariantList effectCatalog() const;
    Q_INVOKABLE QVariantList effectCategories() const;
    Q_INVOKABLE QVariantList effectTemplateCatalog() const;
    Q_INVOKABLE QVariantList effectTemplateCategories() const;
    Q_INVOKABLE QVariantList audioEffectCatalog() const;
    Q_INVOKABLE QVariantList audioEffectCategories() const;

    // ---- keyframe commands and queries (keyframes.cpp); prop is a property name (keyframeproperties.h),
    // times are timeline seconds
    Q_INVOKABLE void setClipKeyframe(int trackIndex, int clipIndex, const QString &prop, double atSeconds, double value);
    Q_INVOKABLE void removeClipKeyframe(int trackIndex, int clipIndex, const QString &prop, double atSeconds);
    Q_INVOKABLE void setKeyframeHold(int trackIndex, int clipIndex, const QString &prop, double atSeconds, bool hold);
    // mode "hold", "ease" or anything else for linear, on the keyframe at the playhead.
    Q_INVOKABLE void setKeyframeInterpolation(int trackIndex, int clipIndex, const QString &prop, const QString &mode);
    // Tangent dx values in seconds.
    Q_INVOKABLE void setKeyframeTangents(int trackIndex, int clipIndex, const QString &prop, double atSeconds,
                                         double inDx, double inDy, double outDx, double outDy, bool corner);
    Q_INVOKABLE void setClipPropertyKeyframesEnabled(int trackIndex, int clipIndex, const QString &prop, bool enabled);
    Q_INVOKABLE void toggleClipPropertyKeyframesEnabled(int trackIndex, int clipIndex, const QString &prop);
    Q_INVOKABLE QVariantList clipKeyframes(int trackIndex, int clipIndex, const QString &prop) const;
    Q_INVOKABLE bool clipPropertyKeyframesEnabled(int trackIndex, int clipIndex, const QString &prop) const;
    Q_INVOKABLE QStringList clipAnimatedProperties(int trackIndex, int clipIndex) const;
    Q_INVOKABLE double propertyBaseValue(int trackIndex, int clipIndex, const QString &prop, double fallback) const;
    Q_INVOKABLE double propertyBaseValue(int trackIndex, int clipIndex, const QString &prop) const;
    Q_INVOKABLE double propertyValueAt(int trackIndex, int clipIndex, const QString &prop, double atSeconds,
                                       double fallback) const;
    Q_INVOKABLE void showKeyframeGraphProperty(const QString &prop);
    Q_INVOKABLE void toggleKeyframeGraphPropertyVisible(const QString &prop);

    // ---- live preview gestures (livegestures.cpp): the live operations change the project without
    // undo steps; the gesture they belong to becomes one step at commitPreviewDrag
    Q_INVOKABLE void beginPreviewDrag(const QString &undoText);
    Q_INVOKABLE void beginPreviewDrag();
    Q_INVOKABLE void commitPreviewDrag();
    Q_INVOKABLE void cancelPreviewDrag();
    Q_INVOKABLE void previewSetClipPosition(int trackIndex, int clipIndex, double xPixels, double yPixels);
    Q_INVOKABLE void previewSetClipRect(int trackIndex, int clipIndex, double xPixels, double yPixels,
                                        double widthPixels, double heightPixels);
    Q_INVOKABLE void previewSetClipSize(int trackIndex, int clipIndex, double widthPixels, double heightPixels);
    Q_INVOKABLE void previewSetClipRotation(int trackIndex, int clipIndex, double degrees);
    Q_INVOKABLE void previewSetTextRect(int trackIndex, int clipIndex, double xPixels, double yPixels,
                                        double widthPixels, double heightPixels, int pixelSize);
    Q_INVOKABLE void previewSetClipKeyframe(int trackIndex, int clipIndex, const QString &prop, double atSeconds,
                                            double value);
    Q_INVOKABLE void previewMoveClipKeyframe(int trackIndex, int clipIndex, const QString &prop, double fromSeconds,
                                             double toSeconds, double value);
    Q_INVOKABLE void previewSetKeyframeTangents(int trackIndex, int clipIndex, const QString &prop, double atSeconds,
                                                double inDx, double inDy, double outDx, double outDy, bool corner);
    Q_INVOKABLE void previewSetClipFade(int trackIndex, int clipIndex, double fadeInSeconds, double fadeOutSeconds);
    Q_INVOKABLE void previewSetClipSpeed(int trackIndex, int clipIndex, double speed);
    Q_INVOKABLE void previewSetClipTextContent(int trackIndex, int clipIndex, const QString &text);
    Q_INVOKABLE void previewSetClipMask(int trackIndex, int clipIndex, const QVariantMap &mask);
    Q_INVOKABLE void previewSetSubtitleCues(int trackIndex, int clipIndex, const QVariantList &cues);
    Q_INVOKABLE void previewSetEffectParam(int trackIndex, int clipIndex, int effectIndex, const QString &key,
                                           double value);
    Q_INVOKABLE void previewSetAudioEffectParam(int trackIndex, int clipIndex, int effectIndex, const QString &key,
                                                double value);
    Q_INVOKABLE void previewSetTransitionParam(int trackIndex, const QString &transitionId, const QString &key,
                                               double value);
    Q_INVOKABLE void beginTextEdit(int trackIndex, int clipIndex);
    Q_INVOKABLE void commitTextEdit(int trackIndex, int clipIndex, const QString &text);
    Q_INVOKABLE void endTextEdit();

    // ---- transitions (transitions.cpp, transitionmaps.cpp)
    Q_INVOKABLE void addTransition(int trackIndex, int clipIndex, const QString &kind, double durationSeconds);
    Q_INVOKABLE void removeTransition(int trackIndex, const QString &transitionId);
    Q_INVOKABLE void setTransitionDuration(int trackIndex, const QString &transitionId, double durationSeconds);
    Q_INVOKABLE void setTransitionKind(int trackIndex, const QString &transitionId, const QString &kind);
    Q_INVOKABLE void setTransitionParam(int trackIndex, const QString &transitionId, const QString &key, double value);
    Q_INVOKABLE QVariantMap transitionBetweenClips(int trackIndex, int clipIndex) const;
    Q_INVOKABLE QVariantList transitionKinds() const;
    Q_INVOKABLE QVariantList transitionCategories() const;

    // ---- canvas crop and background (canvascrop.cpp)
    // The rectangle in canvas pixels of the current frame becomes the frame.
    Q_INVOKABLE void applyCanvasCrop(double x, double y, double width, double height);
    QVariantMap background() const;
    // A partial patch: only the keys present ("kind", "color", "blurStrength") are read.
    Q_INVOKABLE void setBackground(const QVariantMap &background);

    // ---- job and session state, set by the jobs' own files
    bool exportInProgress() const { return m_export.busy; }
    double exportProgress() const { return m_export.progress; }
    bool subtitleGenerating() const { return m_subtitleGen.busy; }
    double subtitleGenProgress() const { return m_subtitleGen.progress; }
    QString subtitleGenStatus() const { return m_subtitleGen.status; }
    bool segmenting() const { return m_segment.busy; }
    double segmentProgress() const { return m_segment.progress; }
    QString segmentStatus() const { return m_segment.status; }
    bool denoising() const { return m_denoise.busy; }
    double denoiseProgress() const { return m_denoise.progress; }
    QString denoiseStatus() const { return m_denoise.status; }
    bool faceDetecting() const { return m_faceDetect.busy; }
    double faceDetectProgress() const { return m_faceDetect.progress; }
    QString faceDetectStatus() const { return m_faceDetect.status; }
    bool packaging() const { return m_package.busy; }
    double packageProgress() const { return m_package.progress; }
    bool segmentSessionActive() const { return m_segmentSession.active; }
    bool segmentationForTemplate() const { return m_segmentSession.forTemplate; }
    bool segmentEncoding() const { return m_segmentSession.encoding; }
    int segmentRevision() const { return m_segmentSession.revision; }
    QSize segmentFrameSize() const { return m_segmentSession.frameSize; }
    bool speedCurveSessionActive() const { return m_speedCurve.active; }
    int speedCurveRevision() const { return m_speedCurve.revision; }
    QVariantMap beatAnalysis() const { return m_beat.analysis; }
    bool beatAnalysisRunning() const { return m_beat.running; }
    QStringList keyframeGraphHiddenProperties() const { return m_keyframeGraphHiddenProperties; }
    bool inlineTextEditing() const { return m_inlineTextEditing; }
    bool recoveryAvailable() const { return m_recoveryAvailable; }
    QVariantMap recoveryInfo() const { return m_recoveryInfo; }

    // ---- subject cut-out session (cutoutsession.cpp) and job (cutoutjob.cpp)
    QVariantList segmentPoints() const { return m_segmentSession.points; }
    Q_INVOKABLE void beginSegmentationSession(int trackIndex, int clipIndex, double seconds, bool forTemplate);
    Q_INVOKABLE void beginSegmentationSession(int trackIndex, int clipIndex, double seconds);
    Q_INVOKABLE void setSegmentationFrame(double seconds);
    Q_INVOKABLE void addSegmentationPoint(double x, double y, bool include);
    Q_INVOKABLE void removeSegmentationPoint(int index);
    Q_INVOKABLE void clearSegmentationPoints();
    Q_INVOKABLE void runSegmentationSession(const QString &outputMode);
    Q_INVOKABLE void endSegmentationSession();
    Q_INVOKABLE void segmentClip(int trackIndex, int clipIndex, const QVariantList &points, const QString &outputMode);
    Q_INVOKABLE void cancelSegmentation();
    Q_INVOKABLE bool segmentationAvailable() const;
    Q_INVOKABLE QString segmentationModelVariant() const;

    // ---- face detection (facedetection.cpp)
    Q_INVOKABLE void detectFacesForClip(int trackIndex, int clipIndex);
    Q_INVOKABLE void cancelFaceDetection();
    Q_INVOKABLE void clearFaceTrack(int trackIndex, int clipIndex);
    Q_INVOKABLE bool faceDetectionAvailable() const;

    // ---- noise removal (noiseremoval.cpp)
    Q_INVOKABLE void previewDenoise(int trackIndex, int clipIndex, double atSeconds);
    Q_INVOKABLE void applyDenoise(int trackIndex, int clipIndex);
    Q_INVOKABLE void cancelDenoise();
    Q_INVOKABLE bool denoiseAvailable() const;

    // ---- where the AI tools find their files (aimodelfolders.cpp)
    // For the kind "onnxruntime" or a model's add-on kind ("denoise-model", "whisper-model",
    // "face-model", "sam2-model"): {"variable", "folders" (in search order), "files", "userFolder"
    // (the searched folder under the user's data), "userFolderExists", "userFolderUrl"}; empty for
    // another kind.
    Q_INVOKABLE QVariantMap aiModelFolders(const QString &kind) const;
    // Makes the user's folder of the kind (with its parents); whether it exists after. Reports
    // the outcome in lastMessage.
    Q_INVOKABLE bool makeAiModelFolder(const QString &kind);

    // ---- effect templates (effecttemplates.cpp)
    Q_INVOKABLE void applyEffectTemplate(int trackIndex, int clipIndex, const QString &templateId);

    // ---- quitting (quitting.cpp)
    // Cancels a running export and shareable copy and waits, handling events, until their
    // completion steps have run: nothing renders or writes any more when the interface and the GL
    // thread go down, and the jobs have removed their unfinished files. Returns at once when
    // neither runs.
    void stopFileJobsForQuit();

    // ---- speed-curve session (speedcurvesession.cpp)
    QVariantList speedCurvePoints() const;
    Q_INVOKABLE void beginSpeedCurveSession(int trackIndex, int clipIndex);
    Q_INVOKABLE void endSpeedCurveSession();
    Q_INVOKABLE void setSpeedCurvePoints(const QVariantList &points);
    Q_INVOKABLE void playSpeedCurvePreview();
    Q_INVOKABLE void pauseSpeedCurvePreview();
    Q_INVOKABLE void seekSpeedCurvePreview(double seconds);
    Q_INVOKABLE void seekSpeedCurvePreviewAtSource(double position);
    Q_INVOKABLE void applySpeedCurve();
    Q_INVOKABLE void clearClipSpeedCurve(int trackIndex, int clipIndex);
    QSize speedCurveFrameSize() const;
    double speedCurveSourceDuration() const;
    double speedCurveRetimedDuration() const;
    double speedCurvePosition() const;
    double speedCurveSourcePosition() const;
    bool speedCurvePlaying() const;
    QString speedCurveClipName() const;
    QString speedCurveClipPath() const;
    QString speedCurveFilmstripPath() const;

    // ---- subtitle generation (subtitlegeneration.cpp)
    Q_INVOKABLE void generateSubtitlesForClip(int trackIndex, int clipIndex, const QString &language);
    Q_INVOKABLE void generateSubtitlesForClip(int trackIndex, int clipIndex);
    Q_INVOKABLE void cancelSubtitleGeneration();
    Q_INVOKABLE QVariantList whisperLanguages() const;
    // Whether the speech engine finds a model; loads nothing.
    Q_INVOKABLE bool whisperAvailable() const;

    // ---- subtitle cues and SubRip files (subtitleediting.cpp)
    Q_INVOKABLE void setSubtitleCues(int trackIndex, int clipIndex, const QVariantList &cues);
    Q_INVOKABLE void upsertSubtitleCueAtPlayhead(int trackIndex, int clipIndex, const QString &text);
    Q_INVOKABLE bool importSubtitleFile(const QUrl &url, double atSeconds);
    Q_INVOKABLE bool importSubtitleFile(const QUrl &url);
    Q_INVOKABLE bool importSubtitleFileIntoClip(int trackIndex, int clipIndex, const QUrl &url);
    Q_INVOKABLE bool exportSubtitleFile(int trackIndex, int clipIndex, const QUrl &url);
    Q_INVOKABLE double subtitleLocalPlayheadSeconds(int trackIndex, int clipIndex) const;
    Q_INVOKABLE void seekToSubtitleCue(int trackIndex, int clipIndex, int cueIndex);
    Q_INVOKABLE QVariantList subtitleWaveformPeaks(double startSeconds, double durSeconds, int sampleCount);
    Q_INVOKABLE QVariantList subtitleWaveformPeaks(double startSeconds, double durSeconds);

    // ---- beat analysis (beatanalysis.cpp)
    Q_INVOKABLE void analyzeBeats(double startSeconds, double durSeconds);
    Q_INVOKABLE void clearBeatAnalysis();

    // ---- waveform peaks (waveforms.cpp) and freeze frame (freezeframe.cpp)
    Q_INVOKABLE QVariantList waveformPeaks(const QString &path);
    Q_INVOKABLE QVariantList waveformPeaksRange(const QString &path, double startSeconds, double durSeconds, int buckets);
    Q_INVOKABLE void freezeFrameAtPlayhead();
    // The source time (seconds) of the playhead in a clip map: through the clip's speed curve when
    // it has one, else by its constant speed (not clamped to the clip), backwards for a reversed clip.
    Q_INVOKABLE double sourceTimeForClip(const QVariantMap &clip) const;
    Q_INVOKABLE double sourceTimeAtPlayhead() const;

    // ---- save and shareable copy (projectsave.cpp)
    Q_INVOKABLE void saveProject(const QUrl &url);
    Q_INVOKABLE void packageProject(const QUrl &url);
    Q_INVOKABLE void cancelPackage();
    // The version of the project document in the file at url when a newer version of the program
    // wrote it, so that a save over it would leave out what this one does not know; 0 otherwise
    // (no such file, no project, a document of this version or older).
    Q_INVOKABLE int newerDocumentVersionAt(const QUrl &url) const;
    // The project document with the interface state (playhead, snapping, ripple), indented JSON.
    QByteArray projectJsonWithUiState() const;

    // ---- opening a project (projectopen.cpp)
    Q_INVOKABLE void loadProject(const QUrl &url);
    // Makes a project document with interface state the open project: clean, no undo steps, no
    // selection. False with the reason for bytes that are not a JSON object.
    bool applyProjectJson(const QByteArray &json, QString *error);

    // ---- autosave and recovery (autosave.cpp)
    Q_INVOKABLE void restoreAutosave();
    Q_INVOKABLE void discardAutosave();
    Q_INVOKABLE void discardUnsavedChanges();

    // ---- export (exportjob.cpp)
    Q_INVOKABLE QVariantList exportPresets() const;
    Q_INVOKABLE QVariantList exportScaleOptions() const;
    Q_INVOKABLE QVariantList exportVideoCodecs() const;
    Q_INVOKABLE QVariantList exportAudioCodecs() const;
    Q_INVOKABLE QVariantMap exportDefaultSettings() const;
    Q_INVOKABLE QString exportPreferredContainer(const QString &videoCodecId, const QString &audioCodecId) const;
    Q_INVOKABLE QStringList exportSaveFilters(const QString &container) const;
    Q_INVOKABLE QString exportDefaultSuffix(const QString &container) const;
    Q_INVOKABLE void exportProject(const QUrl &outputUrl);
    Q_INVOKABLE void exportWithPreset(const QUrl &outputUrl, const QString &presetId);
    Q_INVOKABLE void exportWithSettings(const QUrl &outputUrl, const QVariantMap &settings);
    Q_INVOKABLE void cancelExport();
    // The sentence naming the project's media files that are gone or cannot be read, shown before
    // an export starts (their clips export as black and silent); empty when every file can be read.
    Q_INVOKABLE QString missingMediaWarning() const;


signals:
    void inlineTextEditRequested(int trackIndex, int clipIndex);
    void inlineTextEditingChanged();
    void tracksChanged();
    void playheadSecondsChanged();
    void playingChanged();
    void snapEnabledChanged();
    void rippleEnabledChanged();
    void autoKeyEnabledChanged();
    void keyframeGraphVisibilityChanged();
    void subtitleEditingChanged();
    void selectedSubtitleCueChanged();
    void undoStackChanged();
    void exportInProgressChanged();
    void exportProgressChanged();
    void subtitleGeneratingChanged();
    void subtitleGenProgressChanged();
    void subtitleGenStatusChanged();
    void subtitleGenerationFinished(bool ok, QString message);
    void segmentingChanged();
    void segmentProgressChanged();
    void segmentStatusChanged();
    void segmentationFinished(bool ok, QString message);
    void denoisingChanged();
    void denoiseProgressChanged();
    void denoiseStatusChanged();
    void denoisePreviewReady(QString originalPath, QString cleanPath);
    void denoiseFinished(bool ok, QString message);
    void segmentSessionChanged();
    void openSegmentationWindowRequested(int trackIndex, int clipIndex, double startSeconds, double durationSeconds);
    void speedCurveSessionChanged();
    void speedCurveChanged();
    void speedCurveFrameChanged();
    void speedCurvePositionChanged();
    void speedCurvePlayingChanged();
    void speedCurveApplied();
    void faceDetectingChanged();
    void faceDetectProgressChanged();
    void faceDetectStatusChanged();
    void faceDetectionFinished(bool ok, QString message);
    void selectionChanged();
    void editCapabilitiesChanged();
    void selectedClipDataChanged();
    void selectedTransitionDataChanged();
    void bookmarksChanged();
    void projectNameChanged();
    void projectMetadataChanged();
    void packagingChanged();
    void packageProgressChanged();
    void packageFinished(bool ok, QString message);
    void missingAddons(QVariantList addons);
    void lastMessageChanged();
    void draggingAssetIndexChanged();
    void exportFinished(bool success);
    void projectMutated();
    void waveformReady(QString path);
    void waveformRangeReady(QString path);
    void filmstripTileReady(QString path);
    void subtitleWaveformReady(double startSeconds, double durSeconds, int sampleCount);
    void beatAnalysisChanged();
    void guidesChanged();
    void shortcutsChanged();
    void canvasCropModeChanged();
    void backgroundChanged();
    void dirtyChanged();
    void currentProjectPathChanged();
    void recoveryChanged();
    void recentProjectsChanged();
    void projectLayoutChosenChanged();
    void transformBlocked(QString reason);
    void newProjectRequested();
    void openRequested();
    void saveRequested();

protected:
    // The cached whole-file peaks of a path (valid until the cache changes; use it at once), or null
    // while they are not known; the first ask starts the one job for that path.
    const MediaWaveform::Dense *densePeaksFor(const QString &path);

private:
    friend class AppControllerTestAccess;

    // ---- appcontroller.cpp
    void makeConnections();
    void onTracksChanged();
    void onSelectionChanged();
    // Hands the engine an immutable snapshot of the live project; it shares the project's storage,
    // so it costs next to nothing, and later edits copy only what they change.
    void snapshotToEngine();

    // ---- edits.cpp: the pieces of the edit transaction, for commands that need them apart
    // Records the step from before to the live project (after transition upkeep on the live
    // project, so the after-image holds what the edit ends in).
    void pushUndoSnapshot(const tovel::Project &before, const QString &undoText);
    // Records a clip timing change as one step, or nothing when the tracks are as before.
    void recordTimingEdit(const tovel::Project &before, const QString &undoText);
    // The after-edit refresh: transition upkeep, selection repair, a new still picture at the
    // playhead when paused, stale caches dropped, the change signals, lastMessage cleared. After a
    // push it is the one commit of the step: the push itself announces only the stack.
    void finishEdit();
    // The one upkeep and announcement of a change of the live project, called by the session's
    // commit: after a command's change (Edit) or after undo, redo or clearing moved the stack
    // (StackMove). Each signal, relayed ones included, is emitted once, the models are reset once
    // and the engine gets one snapshot.
    using CommitKind = TimelineSession::CommitKind;
    void commitChange(CommitKind kind, bool stackMoved);
    // Emits a relayed signal, unless the running commit emitted it already.
    static constexpr unsigned kRelaySelectedClipData = 1;
    static constexpr unsigned kRelayEditCapabilities = 2;
    void relayOnce(unsigned bit, void (AppController::*signal)());
    // error: the text reports a failure (lastMessageIsError).
    void setLastMessage(const QString &text, bool error = false);
    void setDirty(bool dirty);
    // Drops selected pairs that no longer exist and moves an invalid primary to the last pair.
    void normalizeSelection();

    // ---- selection.cpp
    // The clip followed by its linked partners in track and clip order; empty for an invalid address.
    QList<tovel::ClipLocation> linkedSelectionFor(int trackIndex, int clipIndex) const;
    // The primary becomes the last selected pair, or none when the list is empty.
    void makeLastPairPrimary();

    // ---- tracks.cpp
    // Points every track index the controller keeps (the primary, the selected pairs, the selected
    // transition) through remap, after tracks were inserted, removed or reordered; remap gives -1
    // for a track that is gone. Negative indexes stay as they are.
    void remapStoredTrackIndexes(const std::function<int(int)> &remap);
    // An undoable change of one of the track's flags, recorded only when the value differs.
    void setTrackFlag(int trackIndex, bool tovel::Track::*flag, bool value, const QString &undoText);

    // ---- addclips.cpp
    enum class AssetTrackChoice { FirstAccepting, Given, NewAtTop };
    void addAssetClip(int assetIndex, AssetTrackChoice choice, int trackIndex, tovel::TimeUs desiredStart);
    // A clip asked for while its media was still being probed waits for the probe, so that it is
    // laid down as long as its media; an asset that turned out unreadable drops the request.
    struct DropAwaitingProbe {
        QString assetId;
        AssetTrackChoice choice = AssetTrackChoice::FirstAccepting;
        int trackIndex = -1;
        tovel::TimeUs desiredStart = 0;
    };
    void placeDropsAwaitingProbe();
    // An image clip showing a picture file (an emoji's rendering, a sticker).
    void addPictureClip(const QString &picture, const QString &name, const QString &emoji, double atSeconds,
                        const QString &undoText);
    // A clip of that type and length at the start the placement rule finds on that track, with its
    // box; the caller fills in the rest.
    tovel::Clip newPlacedClip(int trackIndex, tovel::ClipType type, tovel::TimeUs desiredStart,
                              tovel::TimeUs lengthUs, const QRectF &box) const;
    // The common end of every add command: the clip goes to the end of the track's list, the step
    // is recorded from before (taken before any track was made for it), and the clip is selected.
    // Returns the new clip's index.
    int commitAddedClip(const tovel::Project &before, int trackIndex, tovel::Clip clip, const QString &undoText);
    // The playhead for a negative time, else the time.
    tovel::TimeUs desiredStartUs(double atSeconds) const;

    // ---- clipmoves.cpp, splitmerge.cpp, linkedaudio.cpp, trims.cpp
    // The selection list, or the primary alone when the list is empty and the primary is set;
    // entries are not checked.
    QList<tovel::ClipLocation> workingSet() const;
    // Splits the clip at that address at t: the left part keeps its place and id, the right part
    // (a new id) goes right after it; a linked clip's partners under t are split too, their right
    // parts linked among themselves. Returns the right part's index, -1 when the model refuses.
    int splitInPlace(int trackIndex, int clipIndex, tovel::TimeUs t);
    // Keeps one part of the clip cut at t in its place (keepRight: the right part, with a new id),
    // partners untouched, and selects it.
    void splitClipKeeping(int trackIndex, int clipIndex, tovel::TimeUs t, bool keepRight);
    // The two entries of the working set that a merge joins, first and second in time.
    bool mergePair(tovel::ClipLocation *first, tovel::ClipLocation *second) const;
    // A video clip whose sound can go to a clip of its own; an asset whose audio is not known yet
    // is probed by the library, which then asks the interface again.
    bool separableAudio(const tovel::Clip &clip) const;
    // The end of a live trim: partners follow, transitions are kept up, the timeline redraws. Outside
    // a gesture bracket the trim is an edit of its own from before.
    void finishLiveTrim(int trackIndex, int clipIndex, const tovel::Project &before);

    // ---- playbackcontrol.cpp: the one snapping rule of every snapped gesture
    // The ids of the clips that a move or a trim of those clips changes: they and their partners.
    QSet<QString> movingClipIds(const QList<tovel::ClipLocation> &moving) const;
    // Whether the playhead stands on an edge of one of those clips as the gesture found them (before
    // an open live gesture changed them): there it marks where they were, and pulls nothing.
    bool playheadOnEdgeOf(const QSet<QString> &clipIds) const;
    // t snapped as the snapping setting says, to 0, the playhead (unless left out), the beat marks
    // shown and every clip edge but those of the moving clips.
    tovel::TimeUs snappedUs(tovel::TimeUs t, const QSet<QString> &movingIds = {}, bool leavePlayheadOut = false) const;

    // ---- clipmaps.cpp: the one builder of the clip data map, used by every reader of clips
    QVariantMap clipMap(const tovel::Clip &clip) const;
    QVariantMap previewClipMap(int trackIndex, int clipIndex, const tovel::Clip &clip) const;

    // ---- transitionmaps.cpp
    // The transition with its outgoing and incoming clips (null when missing from the track).
    static QVariantMap transitionMap(const tovel::Transition &transition, const tovel::Clip *from,
                                     const tovel::Clip *to);

    // ---- textstyles.cpp: the style's map and the readers of its nested maps, which change only
    // the fields whose keys the map holds
    static QVariantMap textStyleMap(const tovel::TextStyle &style);
    static QVariantMap textBoxMap(const tovel::TextHighlightBox &box);
    static QVariantMap wordAccentMap(const tovel::TextAccent &accent);
    static QVariantMap textAnimationMap(const tovel::TextAnimation &animation);
    static void applyTextBox(tovel::TextHighlightBox &box, const QVariantMap &map);
    static void applyWordAccent(tovel::TextAccent &accent, const QVariantMap &map);
    static void applyTextAnimation(tovel::TextAnimation &animation, const QVariantMap &map);

    // ---- shapes.cpp
    static QVariantMap shapeStyleMap(const tovel::ShapeStyle &style);

    // ---- clipeffects.cpp
    static QVariantMap effectMap(const tovel::EffectInstance &effect, int index, tovel::TimeUs clipStartUs);
    static QVariantMap audioEffectMap(const tovel::EffectInstance &effect);
    // Appends the effect to the clip's list (video or audio) in one step and selects the clip alone.
    void appendEffect(int trackIndex, int clipIndex, QList<tovel::EffectInstance> tovel::Clip::*list,
                      const tovel::EffectInstance &effect, const QString &undoText);
    // Keeps the hidden keyframe graph lanes naming the effects they named before the removal.
    void renumberHiddenEffectProperties(int removedIndex);

    // ---- keyframes.cpp
    // The clip's seven transform and level tracks by name, each {"points": keyframe maps}.
    static QVariantMap clipKeyframesToMap(const tovel::Clip &clip);

    // ---- clipmasks.cpp: the mask as the interface reads it and sends it back (whole, never merged)
    static QVariantMap maskToMap(const tovel::ClipMask &mask);
    // A whole mask from its map: absent keys take the default mask's values, nothing is clamped.
    static tovel::ClipMask maskFromMap(const QVariantMap &map);
    // Replaces the mask by the one the map gives. The map does not carry the matte of a cut-out,
    // so a matte mask keeps the matte file and offset it had.
    static void applyMaskEdit(tovel::ClipMask &mask, const QVariantMap &map);

    // ---- livegestures.cpp
    // One live change of the project: change says whether it was accepted (it changes nothing when
    // it was not). An accepted change opens the gesture, when none is open, with implicitUndoText
    // and the project before the change as its base, then the preview follows.
    bool applyLiveChange(const QString &implicitUndoText, const std::function<bool(tovel::Project &)> &change);
    // The same for a change of the clip at the address (nothing for an invalid address); a change
    // the "Auto keyframes" rule refused is announced with transformBlocked(blockedReason) unless
    // that is empty.
    bool applyLiveClipChange(int trackIndex, int clipIndex, const QString &implicitUndoText,
                             const QString &blockedReason, const std::function<bool(tovel::Clip &)> &change);
    // The preview follows a change made without an undo step: a new still at the playhead when
    // paused, the timeline re-read, a new composite.
    void livePreviewChanged();
    // A replaced project ends an open gesture (its base belongs to the old project) and the canvas
    // text editor, without a step.
    void dropPreviewGesture();

    // ---- transitions.cpp
    // The value stored for a transition parameter: a switch of the package as a bool (above 0.5),
    // anything else as the number.
    static QVariant transitionParamValue(const QString &kind, const QString &key, double value);

    // ---- playbackcontrol.cpp
    void setPlayheadUs(tovel::TimeUs us);
    // Keeps the selected text clip under the stopped playhead out of the preview picture.
    void syncHiddenClip();
    void onPlaybackPlayhead(qulonglong us);
    void onPlaybackStopped();

    // ---- actions.cpp
    void loadShortcuts();

    // ---- newproject.cpp: the change signals of a project that replaced the open one, in their order.
    void announceProjectReplaced();

    // ---- recentprojects.cpp: the path goes to the front of the list, which keeps the ten newest. A
    // save's record (saverecords.h) is cleared once the list on disk names its file; while a held
    // settings lock keeps the list back, an opened file gets a record too.
    void addRecentProject(const QString &path, const QString &saveRecord = QString());
    // The list as the interface sees it, also while a held settings lock keeps it from the disk.
    QStringList recentProjectPaths() const;
    // The list on disk names the entries added: their records go.
    void settleRecentProjects();
    // Puts the files of finished saves whose records a killed or ended session left into the list.
    void adoptFinishedSaves();

    // ---- subtitlegeneration.cpp
    void onSubtitleGenProgress(double progress, const QString &status);
    // error: the message reports a failure (not a cancel).
    void finishSubtitleJob(bool ok, bool error, const QString &message, const QList<tovel::SubtitleCue> &cues,
                           tovel::TimeUs timelineStartUs, tovel::TimeUs durationUs);
    void finalizeSubtitles(tovel::TimeUs timelineStartUs, tovel::TimeUs durationUs,
                           const QList<tovel::SubtitleCue> &cues);

    // ---- freezeframe.cpp: the still as a five-second picture clip where the playhead was.
    void addFreezeFrame(const QString &still, tovel::TimeUs atUs);

    // ---- subtitleediting.cpp
    // The interface's cue rows (maps of "start" and "end" in seconds from the clip's start, and
    // "text"): every row becomes a cue, missing keys read 0 and empty, no time clamped, an end before
    // its start kept as it came; sorted by start and end.
    static QList<tovel::SubtitleCue> subtitleCuesFromList(const QVariantList &list);
    // The same rows from cues, in list order (also the clip map's "subtitleCues").
    static QVariantList subtitleCuesToList(const QList<tovel::SubtitleCue> &cues);
    // A subtitle clip of that length at the start the placement rule finds on the track: the
    // canvas's lower band, the "subtitle" text style, the cues and the name they give.
    tovel::Clip newSubtitleClip(int trackIndex, tovel::TimeUs desiredStart, tovel::TimeUs lengthUs,
                                const QList<tovel::SubtitleCue> &cues) const;
    // The subtitle clip at the address, or null (any other clip, an address out of range).
    const tovel::Clip *subtitleClipAt(int trackIndex, int clipIndex) const;
    void dropSubtitleWaveformCache();
    void onSubtitleWaveformDone(const QString &key, const QVariantList &peaks, double startSeconds,
                                double durSeconds, int sampleCount, quint64 editGeneration);

    // ---- beatanalysis.cpp
    QByteArray audioFingerprint() const;
    void startBeatAnalysis(double startSeconds, double durSeconds);
    void onBeatAnalysisDone(const OnsetAnalysis &result, double startSeconds, double durSeconds, qint64 generation,
                            const QByteArray &fingerprint, bool outOfMemory);
    // The completion of an analysis: publishes it, keeps it for templates and snapping.
    void setBeatAnalysisResult(const OnsetAnalysis &result, double rangeStart, double rangeDuration,
                               const QByteArray &fingerprint);
    // Drops a stored analysis whose audio an edit changed.
    void beatAnalysisUpkeep();
    void clearBeatState();
    void rebuildSnapMarks();

    // ---- cutoutsession.cpp
    // Opens a session on the clip (a video clip at a valid address) and asks for the frame at seconds.
    void openSegmentationSession(int trackIndex, int clipIndex, double seconds, bool forTemplate);
    // Where the session's clip is now, found by its id; (-1, -1) when it is gone.
    tovel::ClipLocation segmentSessionLocation() const;
    void requestSegmentationMask();
    void runSegmentationSeed(int generation);
    void onSegmentationFrame(const QImage &image, const std::shared_ptr<const Sam2Embedding> &embedding,
                             const QString &error, int generation);
    void onSegmentationMask(const Sam2MaskResult &result, int generation);

    // ---- cutoutjob.cpp
    void onSegmentProgress(double progress, const QString &status);
    // error: the message reports a failure (not a cancel).
    void onSegmentationDone(bool ok, bool error, const QString &message, const QString &mattePath,
                            const QString &clipId, tovel::TimeUs srcInUs, const QString &outputMode);
    // A matte made for a clip: the clip keeps only the subject ("mask") or gets a subject and a
    // background copy above it (any other mode).
    // False (the matte deleted) when the clip is gone.
    bool finishCutout(const QString &clipId, const QString &mattePath, tovel::TimeUs srcInUs,
                      const QString &outputMode);

    // ---- facedetection.cpp
    void onFaceDetectProgress(double progress, const QString &status);
    void onFaceDetectionDone(bool ok, bool error, const QString &message, const QString &trackPath,
                             const QString &clipId, tovel::TimeUs startSrcUs);
    // Attaches the track to the clip; false (the file deleted) when the clip is gone.
    bool finalizeFaceDetection(const QString &clipId, const QString &trackPath, tovel::TimeUs startSrcUs);

    // ---- noiseremoval.cpp
    // The checks both noise-removal commands start with; the clip, or null when refused.
    const tovel::Clip *denoiseSourceClip(int trackIndex, int clipIndex);
    void onDenoiseProgress(double progress, const QString &status);
    // error: the message reports a failure (not a cancel).
    void onDenoisePreviewDone(bool ok, bool error, const QString &message, const QString &cleanPath,
                              const QString &originalPath);
    void onDenoiseApplyDone(bool ok, bool error, const QString &message, const QString &outputPath,
                            const QString &clipId, tovel::TimeUs srcInUs, tovel::TimeUs srcOutUs);
    // The cleaned file of the source range [srcInUs, srcOutUs] of the clip, added as an audio clip.
    void finalizeDenoise(const QString &clipId, const QString &outputPath, tovel::TimeUs srcInUs,
                         tovel::TimeUs srcOutUs);

    // ---- effecttemplates.cpp
    // The edit of one template application, one undo step.
    void applyEffectTemplateSteps(int trackIndex, int clipIndex, const EffectTemplate &tpl, const QString &mattePath,
                                  tovel::TimeUs matteSrcOffsetUs);
    // Whether the stored beat analysis serves the clip's range for that sync.
    bool beatAnalysisCovers(const tovel::Clip &clip, const QString &sync) const;
    void beginTemplateSegmentation(int trackIndex, int clipIndex);
    void storePendingEffectTemplate(const tovel::Clip &clip, const QString &templateId);
    // Where the pending template's clip is now, found by its id; (-1, -1) when it is gone or none is set.
    tovel::ClipLocation pendingEffectTemplateLocation() const;
    // After a stored beat analysis.
    void resumePendingEffectTemplate();
    // After a cut-out for the pending template; false when no template took the matte.
    bool resumeEffectTemplateWithMatte(const QString &mattePath, tovel::TimeUs matteSrcOffsetUs);

    // ---- the clip with that id, first in track then clip order; (-1, -1) when there is none
    tovel::ClipLocation locateClip(const QString &clipId) const;

    // ---- projectsave.cpp
    // The document with interface state as an object.
    QJsonObject projectDocumentWithUiState() const;
    void buildProjectDocument(ProjectSaveRequest *out, bool forShareable);
    // Gives the open project the id its file is saved under, so that every save keeps one id.
    void adoptSavedProjectId();
    void rememberEmbeddedMedia(const QList<ProjectMediaEntry> &media);
    // The saved file becomes the open project: no autosave (removed first, so that a kill from here
    // on leaves nothing to offer), path, recent list (which clears the save's record once it is on
    // disk), clean. Dirty and the autosave stay when the project changed after the save's copy was
    // taken.
    void becomeSavedProject(const QString &path, const QList<ProjectMediaEntry> &media, quint64 changesAtCopy,
                            const QString &saveRecord);
    void finishPackage(bool ok, const QString &error, const QString &path, const ProjectSaveRequest &request,
                       quint64 changesAtStart, const QString &saveRecord);

    // ---- projectopen.cpp
    // One open on its way: the file, its manifest and the open's generation.
    struct ProjectLoadRequest {
        QString path;
        ProjectManifestInfo manifest;
        int generation = 0;
        // The count of changes when the open began: a change made while the media unpack would be
        // lost by applying the opened project.
        quint64 changesAtStart = 0;
    };
    void finishProjectLoad(const ProjectLoadRequest &request, const QHash<QString, QString> &pathMap,
                           const QString &error, bool ok);
    void applyProjectDocument(const QJsonObject &document);
    void applyMediaPathMap();
    void fillMissingFilmstripPaths();
    void reportMissingCatalogItems();
    void reportMissingAddons(const QList<ProjectAddonRef> &refs);
    // Names, in one message after the open's own, the media files that are gone or shorter than the
    // clips using them; measured on the pool, dropped when another project came meanwhile.
    void reportChangedMedia(int generation);
    // Before a project is applied: the readers open again the files that changed on disk since they
    // opened them, and the filmstrip tiles and waveforms made of such files are forgotten, so that
    // what shows and sounds is the file as it is now (nothing, for a file that is gone).
    void forgetChangedMedia();

    // ---- autosave.cpp
    void autosaveTick();
    void writeAutosave();
    void deleteAutosaveFile();
    void probeRecovery();
    // Removes the unpacked media folders that no recent project, no autosave and not the open
    // project needs.
    void sweepUnpackedMedia();
    // Removes the temporary copies that a killed session's saves left beside the files this
    // program writes: the recent projects and the one the recovery came from, the autosave and
    // the settings, and the files of the saves whose records a killed session left.
    void sweepStaleTemporaries();

    // ---- exportjob.cpp
    void finishExport(bool ok, const QString &error);

    // The state of a long job with a busy flag (export, subtitles, cut-out, noise removal, face
    // detection, shareable copy); the task reads only the cancel flag.
    struct JobState {
        bool busy = false;
        double progress = 0.0;
        QString status;
        std::atomic<int> cancel{0};
    };

    using Selection = TimelineSession::Selection;

    struct SegmentSession {
        bool active = false;
        bool forTemplate = false;
        bool encoding = false;
        int revision = 0;
        // The clip being cut out, by id: edits while the window is open may move it.
        QString clipId;
        // Raised by every frame request, every new session and the session's end; a frame result of
        // another generation is dropped.
        int frameGeneration = 0;
        // Raised by every point command and the session's end; a mask of another one is superseded.
        int seedGeneration = 0;
        bool seedRunning = false;
        QImage frame;
        QSize frameSize;
        std::shared_ptr<const Sam2Embedding> embedding; // null until a frame is encoded
        QVariantList points;
    };

    struct SpeedCurveSession {
        bool active = false;
        int revision = 0;
        int track = -1;
        int clip = -1;
        // The copy being retimed; its speed curve is the session's curve.
        tovel::Clip workingClip;
    };

    struct BeatState {
        QVariantMap analysis;
        bool running = false;
        bool gridVisible = false;
        bool onsetsVisible = false;
        // Raised on every start, clear and invalidation; a result of another generation is dropped.
        qint64 generation = 0;
        OnsetAnalysis result;
        QByteArray fingerprint; // of the project when the stored analysis started
        QList<tovel::TimeUs> snapMarks;
    };

    struct WaveformState {
        QHash<QString, MediaWaveform::Dense> dense; // whole files, kept while the file stays as it was
        QHash<QString, MediaFileVersion> denseVersions; // of each file when its peaks were made
        QSet<QString> denseRunning;
        QHash<QString, QVariantList> subtitlePeaks; // by "start:duration:count", dropped by every edit
        QSet<QString> subtitlePending;
    };

    // A template waiting for its beat analysis or cut-out. The clip is held by id, since jobs take
    // minutes and edits meanwhile may move it to another address.
    struct PendingEffectTemplate {
        QString clipId;
        QString templateId;
        bool hasValue = false;
        bool usable() const { return hasValue && !clipId.isEmpty() && !templateId.isEmpty(); }
        void clear() { *this = PendingEffectTemplate(); }
    };

    // ---- jobprogress.cpp: the busy flag, progress and status of a long job, each with its signal
    using JobSignal = void (AppController::*)();
    struct JobSignals {
        JobSignal busy;
        JobSignal progress;
        JobSignal status;
    };
    // Cancel flag cleared, progress 0, the status, busy.
    void startJobState(JobState &job, const QString &status, const JobSignals &notify);
    // The status is taken only when it is not empty and differs.
    void setJobProgress(JobState &job, double progress, const QString &status, const JobSignals &notify);
    // Not busy; progress 1 and doneStatus on success, else 0 and the message.
    void endJobState(JobState &job, bool ok, const QString &doneStatus, const QString &message,
                     const JobSignals &notify);
    static const JobSignals kSubtitleGenSignals;
    static const JobSignals kSegmentSignals;
    static const JobSignals kFaceDetectSignals;
    static const JobSignals kDenoiseSignals;

    // Owned objects, in construction order (destroyed in reverse, so the engine goes before the
    // project it points to and the undo stack before the project its commands point to).
    AssetLibraryBase *m_assets = nullptr;
    EditorViews *m_views = nullptr;
    // The project with its undo history and selection, and the one commit path; the commands
    // read and change them as m_project, m_undoStack and m_selection.
    TimelineSession m_session;
    tovel::Project &m_project = m_session.project();
    PlaybackEngine m_playback;
    QUndoStack &m_undoStack = m_session.undoStack();
    // The speed-curve window's player; its position is read through the clock, hence mutable.
    mutable ClipPreviewPlayer m_clipPreview;
    // The maps of the last `tracks` read, kept for the next one.
    mutable TrackMapCache m_trackMaps;
    tovel::Project m_preGestureProject;
    bool m_committingGesture = false;
    QString m_gestureUndoText = QStringLiteral("Edit clip");
    WaveformBlockCache m_waveformBlocks;
    FilmstripTileCache m_filmstripTiles;
    QTimer *m_autosaveTimer = nullptr; // child of the controller
    // The last autosave failed, and said so.
    bool m_autosaveFailing = false;
    // The entries added to the recent list that the list on disk may not name yet, with the records
    // that name them meanwhile.
    struct UnwrittenRecentProject {
        QString path;
        QString saveRecord;
    };
    QList<UnwrittenRecentProject> m_unwrittenRecentProjects;

    // Editing state shared by many commands.
    tovel::TimeUs m_playheadUs = 0;
    bool m_playing = false;
    bool m_snapEnabled = true;
    bool m_rippleEnabled = false;
    bool m_autoKeyEnabled = false;
    QStringList m_keyframeGraphHiddenProperties;
    bool m_subtitleEditing = false;
    int m_selectedSubtitleCue = -1;
    Selection &m_selection = m_session.selection();
    // The rows' texts of the last selection read: every row of the timeline reads them after each
    // change, and building them walks the whole selection.
    mutable QList<tovel::ClipLocation> m_rowTextsPairs;
    mutable int m_rowTextsTrackCount = -1;
    mutable QStringList m_rowTexts;
    // Whole copies of clips with the type of the track each came from; not part of the project.
    struct ClipboardEntry {
        tovel::Clip clip;
        tovel::TrackType trackType = tovel::TrackType::Video;
    };
    QList<ClipboardEntry> m_clipboard;
    QList<DropAwaitingProbe> m_dropsAwaitingProbe;
    int m_trimCursorSide = 0;
    int m_trimCursorHeight = 0;
    bool m_guidesEnabled = false;
    bool m_canvasCropMode = false;
    QString m_guideType = QStringLiteral("thirds");
    QHash<QString, QString> m_shortcuts;
    int m_draggingAssetIndex = -1;
    QString m_lastMessage;
    bool m_lastMessageIsError = false;
    bool m_inlineTextEditing = false;
    bool m_previewGestureActive = false;
    bool m_dirty = false;
    QString m_currentProjectPath;
    bool m_recoveryAvailable = false;
    QVariantMap m_recoveryInfo;
    bool m_projectLayoutChosen = false;
    QSet<QString> m_embeddedMediaPaths;
    // Counts the changes that made the project unsaved; a save of a copy taken earlier leaves the
    // project dirty when it moved on.
    quint64 m_unsavedChangeCount = 0;
    int m_loadGeneration = 0;
    // Media paths as the document names them, mapped to their unpacked files; only while applying.
    QHash<QString, QString> m_mediaPathMap;

    // Jobs and sessions. Every task holds the link; results of a job that depend on the project
    // carry the edit generation they started at, raised by every change of the project.
    std::shared_ptr<JobLink> m_jobLink;
    AiEngines m_ai;
    quint64 m_editGeneration = 0;
    // The commit: a push under way (its index change waits for finishEdit), a step pushed and not
    // yet committed, a commit announcing and the relayed signals it has emitted.
    bool m_committing = false;
    unsigned m_commitRelayed = 0;
    JobState m_export;
    JobState m_subtitleGen;
    JobState m_segment;
    JobState m_denoise;
    JobState m_faceDetect;
    JobState m_package;
    // The preview pair of noise removal (cleaned snippet, the same snippet untouched); empty until a
    // preview succeeds.
    QString m_denoisePreviewPath;
    QString m_denoiseOriginalPath;
    SegmentSession m_segmentSession;
    SpeedCurveSession m_speedCurve;
    BeatState m_beat;
    WaveformState m_waveforms;
    PendingEffectTemplate m_pendingEffectTemplate;
};
