// Tracks added, removed and moved with every remembered track index following them, the track
// flags and heights, which media a track takes, and bookmarks.
#include "controller/controllerharness.h"

#include "support/mediafixtures.h"

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>

using namespace tovel;
using namespace tovel::test;

namespace {

using Pairs = QList<ClipLocation>;

// Each test starts from the same three tracks, and the clip names carry their track's digit, so a
// test can tell where a track went after its index has changed.
class Tracks : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController(&assets);
        // t1 (video), t2 (audio), t3 (shape), each clip named after its track.
        AppControllerTestAccess::loadProject(*c, ProjectBuilder()
                                                     .track(TrackType::Video).clip(0, 2, "t1a").clip(2, 2, "t1b")
                                                     .track(TrackType::Audio).clip(0, 3, "t2a")
                                                     .track(TrackType::Shape).clip(1, 2, "t3a").clip(3, 1, "t3b")
                                                     .build());
    }

    // Names each track by the first two characters of its first clip, so "t1a" gives "t1". A track
    // without clips is named by its type word instead, which is how a newly added text track shows
    // up as "text".
    QStringList trackOrder() const
    {
        QStringList names;
        for (const Track &t : c->project().tracks)
            names.append(t.clips.isEmpty() ? trackTypeToString(t.type) : t.clips.at(0).name.left(2));
        return names;
    }

    // Indexes out of range give an empty name rather than an access past the list, so a cleared
    // selection of -1 and -1 can be read here too.
    QString clipName(int track, int clip) const
    {
        const Project &p = c->project();
        if (track < 0 || track >= p.tracks.size() || clip < 0 || clip >= p.tracks.at(track).clips.size())
            return QString();
        return p.tracks.at(track).clips.at(clip).name;
    }

    // The selected clips by name, the primary first.
    QStringList selectedNames() const
    {
        // The primary comes from selectedTrack() and selectedClip(), the rest from the selection
        // list. A primary that is also in the list therefore appears twice, as in "t3a", "t3a",
        // "t2a", "t1b".
        QStringList names{clipName(c->selectedTrack(), c->selectedClip())};
        for (const QVariant &ref : c->selection())
            names.append(clipName(ref.toMap().value("track").toInt(), ref.toMap().value("clip").toInt()));
        return names;
    }

    // Reads the last step in the stack, not the one at the current undo position: a step that was
    // undone stays in the stack until another is pushed or the stack is cleared. An empty stack
    // gives an empty string.
    QString undoText() const
    {
        const QUndoStack &stack = AppControllerTestAccess::undoStack(*c);
        return stack.count() ? stack.text(stack.count() - 1) : QString();
    }

    // Declared before the controller, which is handed its address in SetUp. Members are destroyed
    // in reverse order, so the library outlives the controller.
    FixtureAssetLibrary assets;
    std::unique_ptr<AppController> c;
};

TEST_F(Tracks, AddTrackPutsANewTrackOfAKnownTypeOnTop)
{
    // The type matters only in rows where the word is accepted.
    struct Case {
        const char *word;
        bool added;
        TrackType type;
    };
    // The accepted words show that case and surrounding white space, a line break included, do not
    // matter. A misspelt word, an empty one and "image", which is no track type here, are refused.
    const Case cases[] = {
        {" Audio ", true, TrackType::Audio}, {"video", true, TrackType::Video},
        {"TEXT", true, TrackType::Text},     {"subtitle\n", true, TrackType::Subtitle},
        {"shape", true, TrackType::Shape},   {"vidoe", false, {}},
        {"", false, {}},                     {"image", false, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.word);
        const Project before = c->project();
        c->addTrack(k.word);
        // A refused word must leave no undo step either. That can be checked here because the
        // accepted rows undo and clear their own step.
        if (!k.added) {
            EXPECT_EQ(c->project(), before);
            EXPECT_FALSE(c->undoAvailable());
            continue;
        }
        ASSERT_EQ(c->project().tracks.size(), before.tracks.size() + 1);
        // Comparing with a Track that has nothing but its type set also catches an addTrack that
        // fills in some other field. The old tracks must follow unchanged, one index further down.
        Track want;
        want.type = k.type;
        EXPECT_EQ(c->project().tracks.at(0), want);
        EXPECT_EQ(c->project().tracks.mid(1), before.tracks);
        EXPECT_EQ(undoText(), "Add track");
        c->undo();
        EXPECT_EQ(c->project(), before);
        // The undone step would stay in the stack for a redo; clearing it lets the next word begin
        // with an empty history.
        AppControllerTestAccess::undoStack(*c).clear();
    }
}

TEST_F(Tracks, RememberedTrackIndexesFollowTheirTracks)
{
    // Selection: t3a as the primary, with t2a and t1b; the transition after t3a is selected.
    ASSERT_TRUE(c->editProject("Butt", [](Project &p) {
        p.tracks[2].clips[1].timelineStartUs = 3000000;
        // The transition names its two clips by id, so moving the track does not touch it. What
        // has to be adjusted is the controller's remembered track index of the selected
        // transition.
        Transition t;
        t.id = "fade";
        t.fromClipId = p.tracks[2].clips[0].id;
        t.toClipId = p.tracks[2].clips[1].id;
        p.tracks[2].transitions.append(t);
        return true;
    }));
    struct Case {
        const char *name;
        std::function<void(AppController &)> run;
        const char *undoText;
        QStringList order;
        // Example: when track 0 is removed, t1b leaves the list while t3a and t2a stay. The last
        // of these, t2a, becomes the primary, which reads as "t2a", "t3a", "t2a".
        QStringList selected; // primary first, then the list
        int transitionTrack;
    };
    const QStringList all{"t3a", "t3a", "t2a", "t1b"};
    // In the moves, the destination is the index the track has afterwards. Moving 0 to 2 turns t1,
    // t2, t3 into t2, t3, t1, so t3 slides from 2 to 1 and the selected transition must report
    // track 1. Moving 1 to 0 swaps the first two and leaves t3 at 2.
    const Case cases[] = {
        // Adding a track used to leave the indexes as they were, so they named the track above.
        {"a track added on top", [](AppController &a) { a.addTrack("text"); }, "Add track",
         {"text", "t1", "t2", "t3"}, all, 3},
        {"track 0 moved to 2", [](AppController &a) { a.moveTrack(0, 2); }, "Move track", {"t2", "t3", "t1"}, all, 1},
        {"track 2 moved to 0", [](AppController &a) { a.moveTrack(2, 0); }, "Move track", {"t3", "t1", "t2"}, all, 0},
        {"track 1 moved to 2", [](AppController &a) { a.moveTrack(1, 2); }, "Move track", {"t1", "t3", "t2"}, all, 1},
        {"track 1 moved to 0", [](AppController &a) { a.moveTrack(1, 0); }, "Move track", {"t2", "t1", "t3"}, all, 2},
        // Removing a track makes the last remaining pair the primary.
        {"the track above removed", [](AppController &a) { a.removeTrack(0); }, "Delete track", {"t2", "t3"},
         {"t2a", "t3a", "t2a"}, 1},
        {"the primary's track removed", [](AppController &a) { a.removeTrack(2); }, "Delete track", {"t1", "t2"},
         {"t1b", "t2a", "t1b"}, -1},
        {"the track below removed", [](AppController &a) { a.removeTrack(1); }, "Delete track", {"t1", "t3"},
         {"t1b", "t3a", "t1b"}, 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The selection is built again for each row instead of relying on what the previous edit
        // and its undo left behind. The last call names t3a, which makes it the primary; the list
        // holds it only once, in first place.
        c->selectTransition(2, 0);
        c->addToSelection(1, 0);
        c->addToSelection(0, 1);
        c->addToSelection(2, 0);
        ASSERT_EQ(selectedNames(), all);
        ASSERT_EQ(c->selectedTransitionTrack(), 2);
        const Project before = c->project();
        k.run(*c);
        EXPECT_EQ(undoText(), k.undoText);
        EXPECT_EQ(trackOrder(), k.order);
        EXPECT_EQ(selectedNames(), k.selected);
        EXPECT_EQ(c->selectedTransitionTrack(), k.transitionTrack);
        // This holds in the row that expects track -1 as well: there the left clip index stays 0,
        // so the track index is the one that tells whether a transition is selected.
        EXPECT_EQ(c->selectedTransitionLeftClip(), 0);
        if (k.transitionTrack >= 0) {
            EXPECT_EQ(c->selectedTransitionData().value("id").toString(), "fade");
        }
        c->undo();
        EXPECT_EQ(c->project(), before);
    }
}

TEST_F(Tracks, RemovingTheLastTracksLeavesNoneAndClearsTheSelection)
{
    // The selected clip is the only one on its track, so removing the track leaves no pair that
    // could become the primary, and both indexes fall back to -1.
    c->selectClip(1, 0);
    c->removeTrack(1);
    EXPECT_EQ(c->selectedTrack(), -1);
    EXPECT_EQ(c->selectedClip(), -1);
    EXPECT_TRUE(c->selection().isEmpty());
    c->removeTrack(0);
    // Index 0 is removed twice because the remaining track moves up after the first removal.
    c->removeTrack(0);
    EXPECT_TRUE(c->project().tracks.isEmpty());
    EXPECT_TRUE(c->tracks().isEmpty());
    // With no tracks left, index 0 is out of range too. The count of 3 below shows that this
    // fourth call records nothing.
    c->removeTrack(0);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 3);
}

TEST_F(Tracks, InvalidTrackCommandsDoNothing)
{
    const Project before = c->project();
    // Created after the project was loaded, so the signals of the loading are not among those it
    // records.
    SignalRecorder rec(c.get());
    // The valid indexes are 0 to 2, so -1 and 3 lie just outside at either end. Moving a track
    // onto itself and nudging by zero notches have valid indexes but nothing to change, and they
    // must be just as silent.
    c->removeTrack(-1);
    c->removeTrack(3);
    c->moveTrack(0, 0);
    c->moveTrack(0, 3);
    c->moveTrack(-1, 1);
    c->setTrackMuted(3, true);
    c->setTrackHidden(-1, true);
    c->setTrackShowWaveform(3, true);
    c->setTrackHeightScale(3, 2.0);
    c->nudgeTrackHeightScale(-1, 1);
    c->nudgeTrackHeightScale(0, 0);
    EXPECT_EQ(c->project(), before);
    EXPECT_TRUE(rec.names().isEmpty());
    // Reading from a track that does not exist gives neutral values: flags are off and the height
    // factor is 1.0.
    EXPECT_FALSE(c->trackMuted(3));
    EXPECT_FALSE(c->trackHidden(-1));
    EXPECT_FALSE(c->trackShowWaveform(3));
    EXPECT_EQ(c->trackHeightScale(3), 1.0);
    EXPECT_EQ(c->trackHeightScaleMin(), 0.6);
    EXPECT_EQ(c->trackHeightScaleMax(), 4.0);
}

TEST_F(Tracks, MuteAndVisibilityAreUndoableStepsTakenOnlyForAChange)
{
    c->setTrackMuted(0, true);
    // Setting the value a track already has must not push a second step, otherwise one undo would
    // appear to do nothing.
    c->setTrackMuted(0, true);
    EXPECT_TRUE(c->trackMuted(0));
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
    EXPECT_EQ(undoText(), "Track mute");
    c->setTrackHidden(1, true);
    c->setTrackHidden(1, true);
    EXPECT_TRUE(c->trackHidden(1));
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 2);
    EXPECT_EQ(undoText(), "Track visibility");
    // The list given to the interface must agree with the getter.
    EXPECT_TRUE(c->tracks().at(1).toMap().value("hidden").toBool());
    // The steps come back in reverse order, visibility first and then mute, so both flags are off
    // only after the second undo.
    c->undo();
    c->undo();
    EXPECT_FALSE(c->trackMuted(0));
    EXPECT_FALSE(c->trackHidden(1));
}

TEST_F(Tracks, WaveformDisplayAndHeightAreViewSettingsOutsideTheUndoHistory)
{
    struct Case {
        const char *name;
        std::function<void(AppController &)> run;
        // The factor expected after the run, which starts from 1.0.
        double height;
        bool announced;
    };
    // Factors are clamped to 0.6 to 4.0. Infinity ends at the upper limit and a value that is not
    // a number at the lower one, so neither is ever stored. A notch multiplies or divides by 1.18,
    // so two notches up give 1.3924.
    const Case cases[] = {
        {"above the range", [](AppController &a) { a.setTrackHeightScale(0, 10); }, 4.0, true},
        {"below the range", [](AppController &a) { a.setTrackHeightScale(0, 0.1); }, 0.6, true},
        {"not a number", [](AppController &a) { a.setTrackHeightScale(0, std::nan("")); }, 0.6, true},
        {"infinite", [](AppController &a) { a.setTrackHeightScale(0, std::numeric_limits<double>::infinity()); }, 4.0,
         true},
        {"the same factor within rounding", [](AppController &a) { a.setTrackHeightScale(0, 1.0 + 1e-14); }, 1.0,
         false},
        {"one notch down", [](AppController &a) { a.nudgeTrackHeightScale(0, -1); }, 1.0 / 1.18, true},
        {"two notches up", [](AppController &a) { a.nudgeTrackHeightScale(0, 2); }, 1.18 * 1.18, true},
        {"down until the lower limit",
         [](AppController &a) {
             // Three notches down give about 0.609 and the fourth would give about 0.516, so the
             // limit is reached there and the other six must keep the factor at 0.6.
             for (int i = 0; i < 10; ++i)
                 a.nudgeTrackHeightScale(0, -1);
         },
         0.6, true},
        {"far up", [](AppController &a) { a.nudgeTrackHeightScale(0, 50); }, 4.0, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Reset before the spy exists, so that the signal of the reset is not taken for one of the
        // run.
        c->setTrackHeightScale(0, 1.0);
        QSignalSpy tracks(c.get(), &AppController::tracksChanged);
        k.run(*c);
        EXPECT_DOUBLE_EQ(c->trackHeightScale(0), k.height);
        EXPECT_DOUBLE_EQ(c->tracks().at(0).toMap().value("heightScale").toDouble(), k.height);
        // Only whether a signal came is compared, because a run may consist of several changes,
        // such as the ten single notches.
        EXPECT_EQ(tracks.count() > 0, k.announced);
    }
    EXPECT_NEAR(1.0 / 1.18, 0.847457, 1e-6);

    QSignalSpy tracks(c.get(), &AppController::tracksChanged);
    c->setTrackShowWaveform(1, true);
    c->setTrackShowWaveform(1, true);
    // The second call sets what is already set and is not announced.
    EXPECT_EQ(tracks.count(), 1);
    EXPECT_TRUE(c->trackShowWaveform(1));
    EXPECT_TRUE(c->tracks().at(1).toMap().value("showWaveform").toBool());
    // Checked at the end so that it covers the height changes above as well as the waveform
    // switch.
    EXPECT_FALSE(c->undoAvailable());
    EXPECT_FALSE(c->hasUnsavedChanges());
}

TEST_F(Tracks, WhichTrackTakesWhichMedia)
{
    QString error;
    const QString video = makeVideo(VideoFixture{}, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    const QString sound = makeAudio(AudioFixture{}, &error);
    ASSERT_FALSE(sound.isEmpty()) << error.toStdString();
    const QString picture = makeImage(64, 48, "png", &error);
    ASSERT_FALSE(picture.isEmpty()) << error.toStdString();
    // Only the path is set; the asset was not probed and keeps the default type.
    Asset unreadable;
    unreadable.path = tempPath("notes.txt");
    // The order here gives the asset indexes used in the table: 0 the video, 1 the sound, 2 the
    // picture and 3 the unreadable file.
    for (const Asset &a : {probedAsset(video), probedAsset(sound), probedAsset(picture), unreadable})
        AppControllerTestAccess::addAsset(*c, a);
    c->addTrack("text");
    c->addTrack("subtitle");
    // Tracks now: subtitle, text, video, audio, shape.

    struct Case {
        int asset;
        const char *trackType;
        QList<bool> accepted; // by track index
    };
    // The flags are read by track index: asset 1 is a sound, and its single true stands at index
    // 3, the audio track. An index without an asset still reports "video" as its type, yet no
    // track accepts it.
    const Case cases[] = {
        {0, "video", {false, false, true, false, false}},
        {1, "audio", {false, false, false, true, false}},
        {2, "shape", {false, false, false, false, true}},
        {3, "video", {false, false, true, false, false}}, // an "other" asset is treated as video
        {4, "video", {false, false, false, false, false}}, // no such item
        {-1, "video", {false, false, false, false, false}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.asset);
        EXPECT_EQ(c->trackTypeForAsset(k.asset), k.trackType);
        for (int t = 0; t < k.accepted.size(); ++t)
            EXPECT_EQ(c->trackAcceptsAsset(t, k.asset), k.accepted.at(t)) << "track " << t;
        // There are five tracks, so 5 is the first index past the end.
        EXPECT_FALSE(c->trackAcceptsAsset(5, k.asset));
        EXPECT_FALSE(c->trackAcceptsAsset(-1, k.asset));
    }

    // Without a media library nothing is accepted and everything sizes as video.
    auto bare = makeController();
    // The same project is loaded, so track 2 is still the video track and only the absent library
    // explains the refusal. Asset 1 was "audio" above and is "video" here.
    AppControllerTestAccess::loadProject(*bare, c->project());
    EXPECT_FALSE(bare->trackAcceptsAsset(2, 0));
    EXPECT_EQ(bare->trackTypeForAsset(1), "video");
}

TEST_F(Tracks, TheTimelineHasPicturesWhenAnyClipIsNotSound)
{
    struct Case {
        const char *name;
        Project project;
        bool visual;
    };
    // Clips decide, not tracks: an empty video or text track shows nothing. A single title beside
    // a sound is enough to turn the answer to true.
    const Case cases[] = {
        {"no tracks", ProjectBuilder().build(), false},
        {"empty tracks", ProjectBuilder().track(TrackType::Video).track(TrackType::Text).build(), false},
        {"sound only", ProjectBuilder().track(TrackType::Audio).clip(0, 1).clip(1, 1).build(), false},
        {"a title", ProjectBuilder().track(TrackType::Audio).clip(0, 1).track(TrackType::Text).clip(0, 1).build(),
         true},
        {"a picture", ProjectBuilder().track(TrackType::Shape).clip(0, 1, ClipType::Image, "p").build(), true},
        {"a subtitle", ProjectBuilder().track(TrackType::Subtitle).clip(0, 1).build(), true},
        {"a video", ProjectBuilder().track(TrackType::Video).clip(0, 1).build(), true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::loadProject(*c, k.project);
        EXPECT_EQ(c->timelineHasVisualClips(), k.visual);
    }
}

// The single clip runs from 0 to 10 s and so sets the end of the timeline, which limits where a
// bookmark can take the playhead.
class Bookmarks : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Video).clip(0, 10).build());
    }

    std::unique_ptr<AppController> c;
};

TEST_F(Bookmarks, AddedInOrderWithTheirLabels)
{
    QSignalSpy announced(c.get(), &AppController::bookmarksChanged);
    // A negative time becomes 0 and an empty label becomes "Bookmark", but a label of blanks is
    // kept as it is. Times are rounded to whole microseconds: 3.0000019 s is 3000001.9 µs and
    // becomes 3.000002 s. Two bookmarks may share a time, and the one at 1 s stays last because
    // the list keeps the order of adding.
    c->addBookmark(-5, "");
    c->addBookmark(3.0000019, "   ");
    c->addBookmark(3.0000019, "verse");
    c->addBookmark(1, "intro");
    // Announced by each step's undo index change.
    EXPECT_EQ(announced.count(), 4);
    EXPECT_EQ(c->bookmarks(), (QVariantList{QVariantMap{{"seconds", 0.0}, {"label", "Bookmark"}},
                                            QVariantMap{{"seconds", 3.000002}, {"label", "   "}},
                                            QVariantMap{{"seconds", 3.000002}, {"label", "verse"}},
                                            QVariantMap{{"seconds", 1.0}, {"label", "intro"}}}));
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Add bookmark");
    EXPECT_TRUE(c->lastMessage().isEmpty());

    c->removeBookmark(1);
    EXPECT_EQ(c->bookmarks().size(), 3);
    EXPECT_EQ(c->bookmarks().at(1).toMap().value("label").toString(), "verse");
    // The four additions are steps 0 to 3, so the removal is step 4.
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(4), "Remove bookmark");
    // Three bookmarks remain, so index 3 is just past the end. Neither this call nor the next adds
    // a step.
    c->removeBookmark(3);
    c->removeBookmark(-1);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 5);
    c->undo();
    EXPECT_EQ(c->bookmarks().size(), 4);
}

TEST_F(Bookmarks, GoingToABookmarkMovesThePlayheadWithinTheTimeline)
{
    c->addBookmark(4.5, "a");
    c->addBookmark(60, "after the end");
    QSignalSpy moved(c.get(), &AppController::playheadSecondsChanged);
    c->goToBookmark(0);
    EXPECT_EQ(c->playheadSeconds(), 4.5);
    c->goToBookmark(1);
    // The bookmark at 60 s lies beyond the end of the clip, so the playhead stops at 10 s.
    EXPECT_EQ(c->playheadSeconds(), 10.0);
    c->goToBookmark(2);
    c->goToBookmark(-1);
    EXPECT_EQ(c->playheadSeconds(), 10.0);
    // Only the two valid jumps moved the playhead; the invalid indexes 2 and -1 announced nothing.
    EXPECT_EQ(moved.count(), 2);
    // The playback object must hold the same position, there in microseconds.
    EXPECT_EQ(c->playback()->playheadUs(), 10000000);
}

} // namespace
