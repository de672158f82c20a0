// The controller's interface surface: its properties and signals against the meta-object, what a
// headless construction starts with, the connections made at construction and clean destruction.
#include "controller/controllerharness.h"
#include "controller/settingskeys.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

using namespace tovel;
using namespace tovel::test;

namespace {

// One expected property, held as text and compared with what QMetaProperty reports. The row
// {"playing", "bool", "read, write", "playingChanged"} asks for a writable, non-constant bool
// whose notify signal is called playingChanged.
struct PropertyRow {
    const char *name;
    const char *type;
    // Compared as a whole string, so the spacing matters: "read,write" would match neither
    // comparison in the test and would be taken for a read-only property.
    const char *access; // "constant", "read" or "read, write"
    // The bare signal name, because it is compared with QMetaMethod::name(). The entries of
    // kSignals below are full signatures with parentheses and parameter types instead.
    const char *notify; // "" for none
};

// Every property in the order of the meta-object.
const PropertyRow kProperties[] = {
    {"assetLibrary", "AssetLibraryBase*", "constant", ""},
    {"timelineModel", "QAbstractItemModel*", "constant", ""},
    {"clipListModel", "QAbstractItemModel*", "constant", ""},
    {"playback", "PlaybackEngine*", "constant", ""},
    {"tracks", "QVariantList", "read", "tracksChanged"},
    {"playheadSeconds", "double", "read, write", "playheadSecondsChanged"},
    {"durationSeconds", "double", "read", "tracksChanged"},
    {"playing", "bool", "read, write", "playingChanged"},
    {"snapEnabled", "bool", "read, write", "snapEnabledChanged"},
    {"rippleEnabled", "bool", "read, write", "rippleEnabledChanged"},
    {"autoKeyEnabled", "bool", "read, write", "autoKeyEnabledChanged"},
    {"keyframeGraphHiddenProperties", "QStringList", "read", "keyframeGraphVisibilityChanged"},
    {"beatAnalysis", "QVariantMap", "read", "beatAnalysisChanged"},
    {"beatAnalysisRunning", "bool", "read", "beatAnalysisChanged"},
    {"beatGridVisible", "bool", "read, write", "beatAnalysisChanged"},
    {"onsetsVisible", "bool", "read, write", "beatAnalysisChanged"},
    {"subtitleEditing", "bool", "read, write", "subtitleEditingChanged"},
    {"selectedSubtitleCue", "int", "read, write", "selectedSubtitleCueChanged"},
    {"undoAvailable", "bool", "read", "undoStackChanged"},
    {"redoAvailable", "bool", "read", "undoStackChanged"},
    {"exportInProgress", "bool", "read", "exportInProgressChanged"},
    {"exportProgress", "double", "read", "exportProgressChanged"},
    {"subtitleGenerating", "bool", "read", "subtitleGeneratingChanged"},
    {"subtitleGenProgress", "double", "read", "subtitleGenProgressChanged"},
    {"subtitleGenStatus", "QString", "read", "subtitleGenStatusChanged"},
    {"segmenting", "bool", "read", "segmentingChanged"},
    {"segmentProgress", "double", "read", "segmentProgressChanged"},
    {"segmentStatus", "QString", "read", "segmentStatusChanged"},
    {"denoising", "bool", "read", "denoisingChanged"},
    {"denoiseProgress", "double", "read", "denoiseProgressChanged"},
    {"denoiseStatus", "QString", "read", "denoiseStatusChanged"},
    {"segmentSessionActive", "bool", "read", "segmentSessionChanged"},
    {"segmentationForTemplate", "bool", "read", "segmentSessionChanged"},
    {"segmentEncoding", "bool", "read", "segmentSessionChanged"},
    {"segmentRevision", "int", "read", "segmentSessionChanged"},
    {"segmentPoints", "QVariantList", "read", "segmentSessionChanged"},
    {"segmentFrameSize", "QSize", "read", "segmentSessionChanged"},
    {"speedCurveSessionActive", "bool", "read", "speedCurveSessionChanged"},
    {"speedCurvePoints", "QVariantList", "read", "speedCurveChanged"},
    {"speedCurveRevision", "int", "read", "speedCurveFrameChanged"},
    {"speedCurveFrameSize", "QSize", "read", "speedCurveFrameChanged"},
    {"speedCurveSourceDuration", "double", "read", "speedCurveSessionChanged"},
    {"speedCurveRetimedDuration", "double", "read", "speedCurveChanged"},
    {"speedCurvePosition", "double", "read", "speedCurvePositionChanged"},
    {"speedCurveSourcePosition", "double", "read", "speedCurvePositionChanged"},
    {"speedCurvePlaying", "bool", "read", "speedCurvePlayingChanged"},
    {"speedCurveClipName", "QString", "read", "speedCurveSessionChanged"},
    {"speedCurveClipPath", "QString", "read", "speedCurveSessionChanged"},
    {"speedCurveFilmstripPath", "QString", "read", "speedCurveSessionChanged"},
    {"faceDetecting", "bool", "read", "faceDetectingChanged"},
    {"faceDetectProgress", "double", "read", "faceDetectProgressChanged"},
    {"faceDetectStatus", "QString", "read", "faceDetectStatusChanged"},
    {"selectedTrack", "int", "read", "selectionChanged"},
    {"selectedClip", "int", "read", "selectionChanged"},
    {"selection", "QVariantList", "read", "selectionChanged"},
    {"selectedClipsByTrack", "QStringList", "read", "selectionChanged"},
    {"selectedClipData", "QVariantMap", "read", "selectedClipDataChanged"},
    {"selectedClipEffects", "QVariantList", "read", "selectedClipDataChanged"},
    {"selectedClipAudioEffects", "QVariantList", "read", "selectedClipDataChanged"},
    {"selectedTransitionData", "QVariantMap", "read", "selectedTransitionDataChanged"},
    {"selectedTransitionTrack", "int", "read", "selectedTransitionDataChanged"},
    {"selectedTransitionLeftClip", "int", "read", "selectedTransitionDataChanged"},
    {"guidesEnabled", "bool", "read, write", "guidesChanged"},
    {"guideType", "QString", "read, write", "guidesChanged"},
    {"background", "QVariantMap", "read", "backgroundChanged"},
    {"canvasCropMode", "bool", "read, write", "canvasCropModeChanged"},
    {"inlineTextEditing", "bool", "read", "inlineTextEditingChanged"},
    {"actions", "QVariantList", "read", "shortcutsChanged"},
    {"bookmarks", "QVariantList", "read", "bookmarksChanged"},
    {"projectName", "QString", "read, write", "projectNameChanged"},
    {"projectMetadata", "QVariantMap", "read", "projectMetadataChanged"},
    {"packaging", "bool", "read", "packagingChanged"},
    {"packageProgress", "double", "read", "packageProgressChanged"},
    {"lastMessage", "QString", "read", "lastMessageChanged"},
    {"lastMessageIsError", "bool", "read", "lastMessageChanged"},
    {"draggingAssetIndex", "int", "read, write", "draggingAssetIndexChanged"},
    {"hasUnsavedChanges", "bool", "read", "dirtyChanged"},
    {"currentProjectPath", "QString", "read", "currentProjectPathChanged"},
    {"recoveryAvailable", "bool", "read", "recoveryChanged"},
    {"recoveryInfo", "QVariantMap", "read", "recoveryChanged"},
    {"recentProjects", "QVariantList", "read", "recentProjectsChanged"},
    {"separateAudioAvailable", "bool", "read", "editCapabilitiesChanged"},
    {"unlinkAvailable", "bool", "read", "editCapabilitiesChanged"},
    {"mergeAvailable", "bool", "read", "editCapabilitiesChanged"},
    {"projectLayoutChosen", "bool", "read", "projectLayoutChosenChanged"},
};

// Every signal in the order of the meta-object, as normalised signatures.
const char *const kSignals[] = {
    "inlineTextEditRequested(int,int)",
    "inlineTextEditingChanged()",
    "tracksChanged()",
    "playheadSecondsChanged()",
    "playingChanged()",
    "snapEnabledChanged()",
    "rippleEnabledChanged()",
    "autoKeyEnabledChanged()",
    "keyframeGraphVisibilityChanged()",
    "subtitleEditingChanged()",
    "selectedSubtitleCueChanged()",
    "undoStackChanged()",
    "exportInProgressChanged()",
    "exportProgressChanged()",
    "subtitleGeneratingChanged()",
    "subtitleGenProgressChanged()",
    "subtitleGenStatusChanged()",
    "subtitleGenerationFinished(bool,QString)",
    "segmentingChanged()",
    "segmentProgressChanged()",
    "segmentStatusChanged()",
    "segmentationFinished(bool,QString)",
    "denoisingChanged()",
    "denoiseProgressChanged()",
    "denoiseStatusChanged()",
    "denoisePreviewReady(QString,QString)",
    "denoiseFinished(bool,QString)",
    "segmentSessionChanged()",
    "openSegmentationWindowRequested(int,int,double,double)",
    "speedCurveSessionChanged()",
    "speedCurveChanged()",
    "speedCurveFrameChanged()",
    "speedCurvePositionChanged()",
    "speedCurvePlayingChanged()",
    "speedCurveApplied()",
    "faceDetectingChanged()",
    "faceDetectProgressChanged()",
    "faceDetectStatusChanged()",
    "faceDetectionFinished(bool,QString)",
    "selectionChanged()",
    "editCapabilitiesChanged()",
    "selectedClipDataChanged()",
    "selectedTransitionDataChanged()",
    "bookmarksChanged()",
    "projectNameChanged()",
    "projectMetadataChanged()",
    "packagingChanged()",
    "packageProgressChanged()",
    "packageFinished(bool,QString)",
    "missingAddons(QVariantList)",
    "lastMessageChanged()",
    "draggingAssetIndexChanged()",
    "exportFinished(bool)",
    "projectMutated()",
    "waveformReady(QString)",
    "waveformRangeReady(QString)",
    "filmstripTileReady(QString)",
    "subtitleWaveformReady(double,double,int)",
    "beatAnalysisChanged()",
    "guidesChanged()",
    "shortcutsChanged()",
    "canvasCropModeChanged()",
    "backgroundChanged()",
    "dirtyChanged()",
    "currentProjectPathChanged()",
    "recoveryChanged()",
    "recentProjectsChanged()",
    "projectLayoutChosenChanged()",
    "transformBlocked(QString)",
    "newProjectRequested()",
    "openRequested()",
    "saveRequested()",
};

// Adds nothing to ControllerTest; the separate type gives these tests a suite name of their own.
class ControllerSurface : public ControllerTest {};

// Rows and properties are paired by position, so adding, removing, renaming or moving a property
// in AppController needs the same change at the same place in kProperties.
TEST_F(ControllerSurface, PropertiesMatchTheMetaObjectInOrder)
{
    const QMetaObject &meta = AppController::staticMetaObject;
    // A meta-object numbers inherited properties first, so QObject's own count is the index of the
    // first property declared after it. Row i therefore belongs to index first + i.
    const int first = QObject::staticMetaObject.propertyCount();
    // Stops the test on a different count: one property more or less would shift the rows after
    // it, and the loop would then report a failure for nearly every one of them.
    ASSERT_EQ(meta.propertyCount() - first, int(std::size(kProperties)));
    for (int i = 0; i < int(std::size(kProperties)); ++i) {
        const PropertyRow &row = kProperties[i];
        const QMetaProperty p = meta.property(first + i);
        // Puts the row's name into failure messages from this pass; the boolean checks below would
        // otherwise not say which property they were about.
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(p.name(), row.name);
        EXPECT_STREQ(p.typeName(), row.type);
        const QString access = QString::fromLatin1(row.access);
        // Both flags are checked for every row, so each access text pins down two answers:
        // "constant" gives true and false, "read" gives false and false, "read, write" gives false
        // and true.
        EXPECT_EQ(p.isConstant(), access == "constant");
        EXPECT_EQ(p.isWritable(), access == "read, write");
        // An empty notify text starts with its terminating zero, which makes the expected value
        // false. A row such as assetLibrary thus fails if its property gains a notify signal.
        EXPECT_EQ(p.hasNotifySignal(), *row.notify != '\0');
        // Asks the property rather than the row, so a property lacking its expected signal is
        // reported once, by the check above, and not again as a wrong name.
        if (p.hasNotifySignal()) {
            EXPECT_EQ(p.notifySignal().name(), QByteArray(row.notify));
        }
    }
}

// Order counts here as well as content, so a new signal must go into kSignals at the position
// where the class declares it.
TEST_F(ControllerSurface, SignalsMatchTheMetaObjectInOrder)
{
    const QMetaObject &meta = AppController::staticMetaObject;
    QList<QByteArray> found;
    // Starts past QObject's methods, which leaves out inherited signals such as destroyed and
    // objectNameChanged. The method list also holds slots and invokable methods, hence the filter
    // on the method type.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            found.append(meta.method(i).methodSignature());
    }
    // Has to be an assertion that ends the test, because the loop below runs to found.size() and
    // also indexes kSignals with it; a longer list would read past the end of the array.
    ASSERT_EQ(found.size(), qsizetype(std::size(kSignals)));
    for (int i = 0; i < found.size(); ++i)
        EXPECT_EQ(found.at(i), QByteArray(kSignals[i])) << "signal " << i;
}

// Makes the controller with neither an asset library nor views, and checks state that has to be in
// place as soon as the constructor has returned, with no event processing in between.
TEST_F(ControllerSurface, HeadlessConstructionStartsWithTheDefaults)
{
    auto c = makeController();
    EXPECT_FALSE(c->guidesEnabled());
    EXPECT_EQ(c->guideType(), "thirds");
    EXPECT_FALSE(c->autoKeyEnabled());
    EXPECT_TRUE(c->snapEnabled());
    EXPECT_FALSE(c->rippleEnabled());
    EXPECT_FALSE(c->playing());
    EXPECT_EQ(c->playheadSeconds(), 0.0);
    // The same count is expected again in the stored-settings test, which shows that saved
    // shortcuts change entries of this list without adding or removing any.
    EXPECT_EQ(c->actions().size(), 20);
    EXPECT_TRUE(c->recentProjects().isEmpty());
    EXPECT_FALSE(c->recoveryAvailable());
    EXPECT_TRUE(c->recoveryInfo().isEmpty());
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_FALSE(c->undoAvailable());
    EXPECT_FALSE(c->redoAvailable());
    EXPECT_TRUE(c->lastMessage().isEmpty());
    // Selection and drag indexes use -1 for "nothing", since 0 is a valid track, clip, cue or
    // asset index.
    EXPECT_EQ(c->selectedTrack(), -1);
    EXPECT_EQ(c->selectedClip(), -1);
    EXPECT_EQ(c->selectedSubtitleCue(), -1);
    EXPECT_EQ(c->selectedTransitionTrack(), -1);
    EXPECT_EQ(c->draggingAssetIndex(), -1);
    EXPECT_FALSE(c->projectLayoutChosen());
    // The library and the models come from outside and are null when none is passed in, while the
    // playback engine exists even in a headless controller.
    EXPECT_EQ(c->assetLibrary(), nullptr);
    EXPECT_EQ(c->timelineModel(), nullptr);
    EXPECT_NE(c->playback(), nullptr);
    // Guards the dereference on the next line. That comparison is by value: it shows that the
    // engine's project has the same content, not that it is the same object.
    ASSERT_NE(c->playback()->project(), nullptr);
    EXPECT_EQ(*c->playback()->project(), c->project());

    // A reference into the controller, so it is valid only while c lives.
    const Project &p = c->project();
    EXPECT_EQ(p.projectName, "Untitled Project");
    EXPECT_EQ(p.fps, 30);
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 1080);
    // Ends the test before at(0) could index an empty list. The one starting track must equal a
    // default-constructed Track, so it holds no clips or settings beyond the defaults.
    ASSERT_EQ(p.tracks.size(), 1);
    EXPECT_EQ(p.tracks.at(0), Track());
    // Only checked for being present; unlike the other fields, the id is not compared with a fixed
    // value.
    EXPECT_FALSE(p.id.isEmpty());
    EXPECT_TRUE(p.author.isEmpty());

    // The controller as parent means the timer is deleted along with it. The interval is in
    // milliseconds, so 15000 fires every 15 seconds, repeatedly because the timer is not
    // single-shot.
    QTimer *timer = AppControllerTestAccess::autosaveTimer(*c);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->parent(), c.get());
    EXPECT_EQ(timer->interval(), 15000);
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    // Once 50 steps are stored, a 51st pushes out the oldest. QUndoStack's own default of 0 would
    // set no limit, so the number has to come from the controller.
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoLimit(), 50);
}

// The values must be stored before makeController(), because the test expects construction alone
// to pick them up.
TEST_F(ControllerSurface, ConstructionReadsTheStoredSettings)
{
    {
        QSettings s;
        s.setValue(settingskeys::authorName, "Ada");
        s.setValue(settingskeys::guidesEnabled, true);
        s.setValue(settingskeys::guideType, "safe");
        s.setValue(settingskeys::autoKeyEnabled, true);
        // Shortcuts are stored under "shortcuts/" followed by the action's id, whereas
        // shortcutFor() takes the id alone.
        s.setValue("shortcuts/split", "Ctrl+K");
        s.setValue("shortcuts/undo", "");         // empty: the default stays
        s.setValue("shortcuts/notAnAction", "X"); // not one of the actions: ignored
    }
    auto c = makeController();
    EXPECT_EQ(c->project().author, "Ada");
    EXPECT_TRUE(c->guidesEnabled());
    EXPECT_EQ(c->guideType(), "safe");
    EXPECT_TRUE(c->autoKeyEnabled());
    EXPECT_EQ(c->shortcutFor("split"), "Ctrl+K");
    EXPECT_EQ(c->shortcutFor("undo"), "Ctrl+Z");
    // An unknown id gives an empty string, even though a value is stored under that name.
    EXPECT_TRUE(c->shortcutFor("notAnAction").isEmpty());
    EXPECT_EQ(c->actions().size(), 20);
}

TEST_F(ControllerSurface, ConstructionBindsTheAssetLibraryAndTheViews)
{
    // Declared before the controller so that they are destroyed after it; the controller keeps
    // pointers to both objects.
    FixtureAssetLibrary assets;
    RecordingViews views;
    auto c = makeController(&assets, &views);
    EXPECT_EQ(c->assetLibrary(), &assets);
    // Compares addresses: the library must be given the controller's own project, so that it sees
    // later edits, and the line below requires that to happen exactly once.
    EXPECT_EQ(assets.project, &c->project());
    EXPECT_EQ(assets.setProjectCalls, 1);
    EXPECT_EQ(views.modelProject, &c->project());
    // The clip list starts on track 0 although nothing is selected, when selectedTrack() is -1.
    EXPECT_EQ(views.clipListTrack, 0);
    EXPECT_EQ(c->timelineModel(), &views.timeline);
    EXPECT_EQ(c->clipListModel(), &views.clipList);
    // Without an asset library nothing asks for one.
    auto bare = makeController();
    // A valid-looking index and a negative one both have to give false when there is no library to
    // look them up in.
    EXPECT_FALSE(bare->shouldConfigureProjectForAsset(0));
    EXPECT_FALSE(bare->shouldConfigureProjectForAsset(-1));
}

TEST_F(ControllerSurface, TracksChangedIsFollowedByEachRelayOnce)
{
    RecordingViews views;
    auto c = makeController(nullptr, &views);
    // As the preview does once laid out: the engine makes frames from then on.
    c->playback()->setPreviewRenderSize(64, 36);
    // Created after the setup calls, so the list compared below holds only what the emission
    // causes.
    SignalRecorder rec(c.get());
    // Waits for the compositor to become idle first. Work left over from setting the preview size
    // would otherwise satisfy the isBusy() check at the end, whether or not the project was handed
    // over again.
    ASSERT_TRUE(tovel::test::waitUntil([&] { return !c->playback()->compositorService().isBusy(); }));
    // Emits the signal directly, with no edit behind it, so what follows comes from the
    // connections alone.
    emit c->tracksChanged();
    // The relays run inside the emission, so they are recorded first.
    EXPECT_EQ(rec.names(), (QStringList{"editCapabilitiesChanged", "selectedClipDataChanged",
                                        "selectedTransitionDataChanged", "tracksChanged"}));
    // The count runs from the creation of the views, so it also shows that neither construction
    // nor setting the preview size refreshed the timeline.
    EXPECT_EQ(views.refreshCount, 1);
    EXPECT_TRUE(c->playback()->compositorService().isBusy()); // the project handed over again
}

TEST_F(ControllerSurface, SelectionChangedIsFollowedByItsRelaysAndTheClipListTrack)
{
    RecordingViews views;
    auto c = makeController(nullptr, &views);
    AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Video).clip(0, 2)
                                                 .track(TrackType::Audio).clip(0, 2).build());
    // Starts after the project is loaded, which keeps the signals of loading out of the list.
    SignalRecorder rec(c.get());
    c->addToSelection(1, 0);
    // The selection relays differ from those of tracksChanged: clip data comes before the edit
    // capabilities, and the transition data is not announced.
    EXPECT_EQ(rec.names(), (QStringList{"selectedClipDataChanged", "editCapabilitiesChanged", "selectionChanged"}));
    EXPECT_EQ(views.clipListTrack, 1);
    c->clearSelection();
    // With the selection empty the clip list goes back to track 0 and does not stay on the track
    // last selected.
    EXPECT_EQ(views.clipListTrack, 0);
}

// Emits the sources' signals by hand, so no media is decoded and the paths need not exist; only
// the forwarding and its arguments are tested.
TEST_F(ControllerSurface, CacheAndLibrarySignalsAreRelayed)
{
    FixtureAssetLibrary assets;
    auto c = makeController(&assets);
    QSignalSpy tiles(c.get(), &AppController::filmstripTileReady);
    QSignalSpy ranges(c.get(), &AppController::waveformRangeReady);
    QSignalSpy capabilities(c.get(), &AppController::editCapabilitiesChanged);
    emit AppControllerTestAccess::filmstripTiles(*c).tileReady("/media/a.mp4");
    emit AppControllerTestAccess::waveformBlocks(*c).rangeReady("/media/b.wav");
    // The asset id is dropped on the way: editCapabilitiesChanged() has no parameters, so only its
    // count can be checked.
    emit assets.assetMetadataChanged("asset-1");
    ASSERT_EQ(tiles.count(), 1);
    EXPECT_EQ(tiles.at(0).at(0).toString(), "/media/a.mp4");
    ASSERT_EQ(ranges.count(), 1);
    EXPECT_EQ(ranges.at(0).at(0).toString(), "/media/b.wav");
    EXPECT_EQ(capabilities.count(), 1);
}

TEST_F(ControllerSurface, TheClipPreviewPlayerFeedsTheSpeedCurveSignalsAndTheImageSlot)
{
    RecordingViews views;
    auto c = makeController(nullptr, &views);
    VideoFixture fixture;
    fixture.seconds = 1.0;
    const QString path = makeVideo(fixture);
    ASSERT_FALSE(path.isEmpty());
    Clip clip;
    clip.type = ClipType::Video;
    clip.path = path;
    // Source range and timeline length are both 1,000,000 microseconds, the fixture's one second.
    // The clip therefore plays at normal speed, and the retimed duration below is 1.0.
    clip.srcOutUs = 1000000;
    clip.timelineDurationUs = 1000000;

    // The spies are attached before open(), so signals sent while it is still running are counted
    // too.
    QSignalSpy frames(c.get(), &AppController::speedCurveFrameChanged);
    QSignalSpy durations(c.get(), &AppController::speedCurveChanged);
    QSignalSpy positions(c.get(), &AppController::speedCurvePositionChanged);
    AppControllerTestAccess::clipPreview(*c).open(clip, 48000, 25);
    // Waits for both results, since the revision and the picture in the view are separate outputs
    // and the checks below read each of them.
    ASSERT_TRUE(waitUntil([&] { return c->speedCurveRevision() > 0 && !views.clipPreviewFrame.isNull(); }));
    EXPECT_GE(frames.count(), c->speedCurveRevision()); // each new picture, and size changes besides
    EXPECT_GE(durations.count(), 1);
    EXPECT_EQ(c->speedCurveRetimedDuration(), 1.0);
    EXPECT_EQ(c->speedCurveFrameSize(), QSize(320, 180));
    EXPECT_EQ(views.clipPreviewFrame.size(), QSize(320, 180));

    // 500000 microseconds are reported as 0.5 seconds. There is no wait after the call, so the new
    // position and its signal must be there when seek() returns, and seeking must not start
    // playback.
    AppControllerTestAccess::clipPreview(*c).seek(500000);
    EXPECT_GE(positions.count(), 1);
    EXPECT_DOUBLE_EQ(c->speedCurvePosition(), 0.5);
    EXPECT_FALSE(c->speedCurvePlaying());
}

TEST_F(ControllerSurface, DestroysCleanlyWithUndoStepsAndAnEditPending)
{
    RecordingViews views;
    auto c = makeController(nullptr, &views);
    // Three steps set the description to "0", "1" and "2"; the undo below goes back to "1". The
    // stack then holds both applied steps and one that can be redone when the controller is
    // destroyed.
    for (int i = 0; i < 3; ++i)
        c->editProject("Rename", [i](Project &p) {
            p.description = QString::number(i);
            return true;
        });
    c->undo();
    bool pendingRan = false;
    // A job's completion still queued when the controller goes.
    QMetaObject::invokeMethod(c.get(), [&] { pendingRan = true; }, Qt::QueuedConnection);
    // Taken after the edits and the undo, whose refreshes are expected, so that any increase comes
    // from the destruction.
    const int refreshes = views.refreshCount;
    c.reset();
    // Gives the queued call its chance to run. Without this, the flag would still be false simply
    // because no events had been processed; Qt discards calls queued for an object when that
    // object is destroyed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pendingRan);
    // Deleting the stack's steps did not reach the controller.
    EXPECT_EQ(views.refreshCount, refreshes);
}

} // namespace
