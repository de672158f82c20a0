// Edit transactions: one step per edit, undo and redo, the dirty flag, outcome messages, the undo
// limit, selection repair and the transition upkeep that belongs to the step.
#include "controller/controllerharness.h"
#include "support/eventwait.h"

#include <QSignalSpy>

using namespace tovel;
using namespace tovel::test;

namespace {

class Edits : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController(nullptr, &views);
        // Two clips on a video track, one on an audio track.
        AppControllerTestAccess::loadProject(*c, ProjectBuilder()
                                                     .track(TrackType::Video).clip(0, 2, "a").clip(2, 2, "b")
                                                     .track(TrackType::Audio).clip(0, 3, "music")
                                                     .build());
    }

    bool moveClip(int track, int clip, double startSeconds)
    {
        return c->editProject("Move clip", [=](Project &p) {
            p.tracks[track].clips[clip].timelineStartUs = TimeUs(startSeconds * 1e6);
            return true;
        });
    }

    RecordingViews views;
    std::unique_ptr<AppController> c;
};

TEST_F(Edits, OneEditIsOneStepThatUndoesAndRedoes)
{
    const Project before = c->project();
    SignalRecorder rec(c.get());
    ASSERT_TRUE(moveClip(0, 1, 5));
    const Project after = c->project();
    EXPECT_EQ(after.tracks.at(0).clips.at(1).timelineStartUs, 5000000);
    EXPECT_TRUE(c->undoAvailable());
    EXPECT_FALSE(c->redoAvailable());
    EXPECT_TRUE(c->hasUnsavedChanges());
    EXPECT_TRUE(c->lastMessage().isEmpty());
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Move clip");
    // The stack announces itself before the project turns dirty.
    EXPECT_EQ(rec.only({"undoStackChanged", "dirtyChanged"}), (QStringList{"undoStackChanged", "dirtyChanged"}));

    c->undo();
    EXPECT_EQ(c->project(), before);
    EXPECT_TRUE(c->hasUnsavedChanges()); // undoing back never makes the project clean
    EXPECT_FALSE(c->undoAvailable());
    EXPECT_TRUE(c->redoAvailable());
    c->redo();
    EXPECT_EQ(c->project(), after);
    // Nothing more to redo: nothing happens.
    rec.clear();
    c->redo();
    EXPECT_TRUE(rec.names().isEmpty());
}

TEST_F(Edits, AnEditAnUndoAndALiveStepAreEachAnnouncedOnce)
{
    // The engine idle first, so that a composite in flight afterwards was asked for by the change.
    const auto engineIdle = [&] {
        return tovel::test::waitUntil([&] { return !c->playback()->compositorService().isBusy(); });
    };
    const QStringList stepSignals{"undoStackChanged",      "dirtyChanged",       "tracksChanged",
                                  "editCapabilitiesChanged", "selectedClipDataChanged",
                                  "selectedTransitionDataChanged", "bookmarksChanged",
                                  "projectNameChanged",    "selectionChanged",   "backgroundChanged",
                                  "lastMessageChanged"};
    struct Case {
        const char *name;
        std::function<void()> change;
        QStringList announced; // of stepSignals, in order
    };
    // The recorder listens after the controller's own relays: what tracksChanged relays is recorded
    // before it.
    const QStringList tracksAndRelays{"editCapabilitiesChanged", "selectedClipDataChanged",
                                      "selectedTransitionDataChanged", "tracksChanged"};
    const QStringList stepOrder =
        tracksAndRelays + QStringList{"bookmarksChanged", "projectNameChanged", "selectionChanged", "backgroundChanged"};
    const Case cases[] = {
        {"edit", [&] { ASSERT_TRUE(moveClip(0, 0, 6)); }, QStringList{"undoStackChanged", "dirtyChanged"} + stepOrder},
        {"undo", [&] { c->undo(); }, QStringList{"undoStackChanged"} + stepOrder},
        {"redo", [&] { c->redo(); }, QStringList{"undoStackChanged"} + stepOrder},
        {"live step",
         [&] { c->previewSetClipPosition(0, 1, 40, 20); },
         tracksAndRelays},
    };
    c->selectClip(0, 1);
    // As the preview does once laid out: the engine makes frames from then on.
    c->playback()->setPreviewRenderSize(64, 36);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(engineIdle());
        SignalRecorder rec(c.get());
        const int refreshes = views.refreshCount;
        k.change();
        EXPECT_EQ(rec.only(stepSignals), k.announced);
        // The models are reset once and the picture is asked for anew.
        EXPECT_EQ(views.refreshCount - refreshes, 1);
        EXPECT_TRUE(c->playback()->compositorService().isBusy());
    }
    c->commitPreviewDrag();
    EXPECT_EQ(c->durationSeconds(), 8.0);
}

TEST_F(Edits, ARefusedChangeLeavesEverythingAsItWas)
{
    const Project before = c->project();
    SignalRecorder rec(c.get());
    const bool accepted = c->editProject("Half done", [](Project &p) {
        p.tracks[0].clips[0].name = "changed on the way";
        return false;
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(c->project(), before);
    EXPECT_FALSE(c->undoAvailable());
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_TRUE(rec.names().isEmpty());
}

TEST_F(Edits, OutcomeMessagesAreAnnouncedOnlyWhenTheTextChanges)
{
    struct Case {
        const char *name;
        QStringList steps; // "refuse:<text>" or "edit"
        int announcements;
        const char *finalText;
    };
    const Case cases[] = {
        {"same refusal twice", {"refuse:Nothing to split", "refuse:Nothing to split"}, 1, "Nothing to split"},
        {"refusal, edit, refusal", {"refuse:Nothing to split", "edit", "refuse:Nothing to split"}, 3, "Nothing to split"},
        {"two different refusals", {"refuse:Nothing to split", "refuse:No clip selected"}, 2, "No clip selected"},
        {"edit alone", {"edit"}, 0, ""},
        {"refusal then edit", {"refuse:Could not paste", "edit"}, 2, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::refuse(*c, QString());
        QSignalSpy spy(c.get(), &AppController::lastMessageChanged);
        double start = 10;
        for (const QString &step : k.steps) {
            if (step == "edit")
                ASSERT_TRUE(moveClip(0, 1, start++));
            else
                AppControllerTestAccess::refuse(*c, step.mid(7));
        }
        EXPECT_EQ(spy.count(), k.announcements);
        EXPECT_EQ(c->lastMessage(), QString::fromLatin1(k.finalText));
    }
}

TEST_F(Edits, PastTheUndoLimitOnlyTheStackIsKept)
{
    for (int i = 1; i <= 51; ++i)
        ASSERT_TRUE(c->editProject("Rename clip", [i](Project &p) {
            p.tracks[0].clips[0].name = QString::number(i);
            return true;
        }));
    int undone = 0;
    while (c->undoAvailable()) {
        c->undo();
        ++undone;
    }
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(c->project().tracks.at(0).clips.at(0).name, "1"); // the first edit can no longer be undone
}

TEST_F(Edits, ANewEditAfterUndoDiscardsTheRedoStep)
{
    ASSERT_TRUE(moveClip(0, 1, 5));
    c->undo();
    ASSERT_TRUE(c->redoAvailable());
    ASSERT_TRUE(moveClip(0, 1, 7));
    EXPECT_FALSE(c->redoAvailable());
    c->undo();
    EXPECT_EQ(c->project().tracks.at(0).clips.at(1).timelineStartUs, 2000000);
}

TEST_F(Edits, UndoAndRedoKeepWhatWasNeverAStep)
{
    // Track 0 video (a, b), track 1 audio (music). Steps: a move, then a track added on top.
    ASSERT_TRUE(moveClip(0, 1, 5));
    const Project afterMove = c->project();
    c->addTrack("text");
    ASSERT_EQ(c->project().tracks.size(), 3);
    // Changed without steps: the name and the other descriptive data, the view settings of the
    // tracks (the music track is index 2 now).
    c->setProjectName("Renamed");
    c->setProjectMetadata("Renamed", "Noor", "notes");
    c->setTrackHeightScale(2, 2.0);
    c->setTrackShowWaveform(2, true);
    c->setTrackHeightScale(1, 1.5);

    const auto kept = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(c->projectName(), "Renamed");
        EXPECT_EQ(c->projectMetadata().value("author").toString(), "Noor");
        EXPECT_EQ(c->projectMetadata().value("description").toString(), "notes");
        // The settings follow their tracks through the track that comes and goes above them.
        const int music = int(c->project().tracks.size()) - 1;
        EXPECT_DOUBLE_EQ(c->trackHeightScale(music), 2.0);
        EXPECT_TRUE(c->trackShowWaveform(music));
        EXPECT_DOUBLE_EQ(c->trackHeightScale(music - 1), 1.5);
    };
    c->undo(); // the added track
    ASSERT_EQ(c->project().tracks.size(), 2);
    kept("undo of the added track");
    c->undo(); // the move
    EXPECT_EQ(c->project().tracks.at(0).clips.at(1).timelineStartUs, 2000000);
    kept("undo of the move");
    c->redo();
    EXPECT_EQ(c->project().tracks.at(0).clips, afterMove.tracks.at(0).clips);
    kept("redo of the move");
    c->redo();
    ASSERT_EQ(c->project().tracks.size(), 3);
    kept("redo of the added track");
    EXPECT_DOUBLE_EQ(c->trackHeightScale(0), 1.0);
}

TEST_F(Edits, SelectionIsRepairedAfterEditsAndUndo)
{
    struct Case {
        const char *name;
        int primaryTrack, primaryClip;
        QList<ClipLocation> pairs;
        int wantTrack, wantClip;
        QList<ClipLocation> wantPairs;
    };
    // The edit removes clip 1 of track 0.
    const Case cases[] = {
        {"primary gone, falls back to the last pair", 0, 1, {{0, 0}, {1, 0}, {0, 1}}, 1, 0, {{0, 0}, {1, 0}}},
        {"valid primary outside the list stays", 1, 0, {{0, 0}}, 1, 0, {{0, 0}}},
        {"everything gone", 0, 1, {{0, 1}}, -1, -1, {}},
        {"duplicates dropped", 0, 0, {{0, 0}, {0, 0}, {1, 0}}, 0, 0, {{0, 0}, {1, 0}}},
        {"empty list clears a valid primary", 0, 0, {}, -1, -1, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::select(*c, k.primaryTrack, k.primaryClip, k.pairs);
        ASSERT_TRUE(c->editProject("Delete", [](Project &p) {
            p.tracks[0].clips.removeAt(1);
            return true;
        }));
        EXPECT_EQ(c->selectedTrack(), k.wantTrack);
        EXPECT_EQ(c->selectedClip(), k.wantClip);
        QVariantList want;
        for (const ClipLocation &pair : k.wantPairs)
            want.append(QVariantMap{{"track", pair.first}, {"clip", pair.second}});
        EXPECT_EQ(c->selection(), want);
        c->undo();
    }

    // An undo that takes away a clip that was selected after the edit.
    ASSERT_TRUE(c->editProject("Add", [](Project &p) {
        Clip extra;
        extra.id = newId();
        extra.timelineStartUs = 4000000;
        extra.timelineDurationUs = 1000000;
        p.tracks[0].clips.append(extra);
        return true;
    }));
    c->selectClip(0, 2);
    QSignalSpy selection(c.get(), &AppController::selectionChanged);
    c->undo();
    EXPECT_EQ(c->selectedTrack(), -1);
    EXPECT_EQ(c->selectedClip(), -1);
    EXPECT_TRUE(c->selection().isEmpty());
    EXPECT_EQ(selection.count(), 1);
}

TEST_F(Edits, AnOverlapMadeByAnEditKeepsItsCrossfadeThroughUndoAndRedo)
{
    // Clip b moved to start 0.5 s before a ends: the upkeep adds a crossfade of the overlap.
    ASSERT_TRUE(moveClip(0, 1, 1.5));
    const Project edited = c->project();
    ASSERT_EQ(edited.tracks.at(0).transitions.size(), 1);
    const Transition &fade = edited.tracks.at(0).transitions.at(0);
    EXPECT_EQ(fade.kind, "crossfade");
    EXPECT_EQ(fade.durationUs, 500000);
    EXPECT_EQ(fade.fromClipId, edited.tracks.at(0).clips.at(0).id);
    EXPECT_EQ(fade.toClipId, edited.tracks.at(0).clips.at(1).id);

    c->undo();
    EXPECT_TRUE(c->project().tracks.at(0).transitions.isEmpty());
    c->redo();
    // Redo gives back exactly the state the edit ended in, crossfade and its id included.
    EXPECT_EQ(c->project(), edited);
}

TEST_F(Edits, UpkeepRemovesTransitionsInTheSameStepAndUndoDoesNotRunIt)
{
    ASSERT_TRUE(moveClip(0, 1, 1.5));
    const Project overlapped = c->project();
    ASSERT_EQ(overlapped.tracks.at(0).transitions.size(), 1);
    // Moving the incoming clip 2 s away removes the transition in the same edit.
    ASSERT_TRUE(moveClip(0, 1, 4));
    EXPECT_TRUE(c->project().tracks.at(0).transitions.isEmpty());
    const Project apart = c->project();
    c->undo();
    EXPECT_EQ(c->project(), overlapped);
    c->redo();
    EXPECT_EQ(c->project(), apart);
    // Audio tracks get no transitions; overlaps under 50 ms none either.
    ASSERT_TRUE(moveClip(0, 1, 1.97));
    EXPECT_TRUE(c->project().tracks.at(0).transitions.isEmpty());
}

TEST_F(Edits, DuringPlaybackAnEditLeavesTheEnginePlayheadAlone)
{
    c->setPlayheadSeconds(1.0);
    c->setPlaying(true);
    ASSERT_TRUE(c->playback()->isPlaying());
    // The engine has moved on by itself.
    emit c->playback()->playheadUsChanged(1500000);
    c->playback()->setPlayheadUs(1500000);
    ASSERT_TRUE(moveClip(0, 1, 5));
    EXPECT_EQ(c->playback()->playheadUs(), 1500000);
    c->setPlaying(false);
    // Paused, an edit puts the engine at the editor's playhead for the new still picture.
    c->playback()->setPlayheadUs(0);
    ASSERT_TRUE(moveClip(0, 1, 6));
    EXPECT_EQ(c->playback()->playheadUs(), AppControllerTestAccess::playheadUs(*c));
}

} // namespace
