// The selection: clips with their linked groups, the set and its primary, the selected transition,
// and the clip map the inspector reads.
#include "controller/controllerharness.h"

#include "controller/clipselection.h"
#include "model/keyframetrack.h"

#include <QSignalSpy>

#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

using Pairs = QList<ClipLocation>;

// All tests but the last work on the project built here, and addresses are written as {track,
// clip}. In seconds, track 0 holds v0 0-2, v1 2-4 and v2 4-6; track 1 holds a0 0-2 and a1 3-5;
// track 2 holds w0 0-3 and w1 3-6. The linked groups are thus {0,0} with {1,0} and {2,0} with
// {1,1}, while v1, v2 and w1 stand alone.
class Selection : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        // Track 0: v0 linked with the audio clip a0 of track 1; track 2: w0 and w1 butted with a
        // transition between them, w0 linked with a1.
        Project p = ProjectBuilder()
                        .track(TrackType::Video).clip(0, 2, "v0").clip(2, 2, "v1").clip(4, 2, "v2")
                        .track(TrackType::Audio).clip(0, 2, "a0").clip(3, 2, "a1")
                        .track(TrackType::Video).clip(0, 3, "w0").clip(3, 3, "w1")
                        .build();
        // Clips are partners when their linkId is equal, whichever tracks they are on.
        p.tracks[0].clips[0].linkId = "L1";
        p.tracks[1].clips[0].linkId = "L1";
        p.tracks[2].clips[0].linkId = "L2";
        p.tracks[1].clips[1].linkId = "L2";
        Transition t;
        t.id = "cut";
        t.fromClipId = p.tracks[2].clips[0].id;
        t.toClipId = p.tracks[2].clips[1].id;
        p.tracks[2].transitions.append(t);
        AppControllerTestAccess::loadProject(*c, p);
    }

    // Compares the list in order as well as content, because the order decides which pair some
    // commands make the primary.
    void expectSelection(int track, int clip, const Pairs &pairs)
    {
        EXPECT_EQ(c->selectedTrack(), track);
        EXPECT_EQ(c->selectedClip(), clip);
        EXPECT_EQ(c->selection(), clipRefs(pairs));
    }

    std::unique_ptr<AppController> c;
};

TEST_F(Selection, CommandsSelectClipsWithTheirLinkedGroups)
{
    struct Case {
        const char *name;
        std::function<void(AppController &)> run;
        int track, clip;
        Pairs pairs;
    };
    // Pairs are taken in the order given, each followed by its partners, and a pair already
    // present is skipped. For {1,0} {0,1} {0,0} {2,0}: a0 brings v0, v1 comes alone, v0 is there
    // already, and w0 brings a1. The result is {1,0} {0,0} {0,1} {2,0} {1,1}, with the last pair
    // as primary.
    const Case cases[] = {
        {"selectClip takes the partner along", [](AppController &a) { a.selectClip(0, 0); }, 0, 0, {{0, 0}, {1, 0}}},
        {"the named clip first, partners in track order", [](AppController &a) { a.selectClip(1, 0); }, 1, 0,
         {{1, 0}, {0, 0}}},
        {"a clip without link id alone", [](AppController &a) { a.selectClip(0, 2); }, 0, 2, {{0, 2}}},
        {"selectClip replaces the set",
         [](AppController &a) {
             a.selectClip(0, 1);
             a.selectClip(2, 1);
         },
         2, 1, {{2, 1}}},
        {"setSelection: the primary is the last pair, a partner",
         [](AppController &a) { a.setSelection(clipRefs({{0, 0}})); }, 1, 0, {{0, 0}, {1, 0}}},
        {"setSelection of two groups, no pair twice",
         [](AppController &a) { a.setSelection(clipRefs({{1, 0}, {0, 1}, {0, 0}, {2, 0}})); }, 1, 1,
         {{1, 0}, {0, 0}, {0, 1}, {2, 0}, {1, 1}}},
        {"a missing track reads as 0",
         [](AppController &a) { a.setSelection({QVariantMap{{"clip", 2}}}); }, 0, 2, {{0, 2}}},
        {"text and invalid addresses",
         [](AppController &a) {
             // The text "x" reads as 0 and "1" as 1, which gives v1. The addresses 9,0 and 0,-1
             // are dropped. The plain string yields an empty map whose missing numbers read as 0,
             // so it stands for v0 and brings a0.
             a.setSelection({QVariantMap{{"track", "x"}, {"clip", "1"}}, QVariantMap{{"track", 9}, {"clip", 0}},
                             QVariantMap{{"track", 0}, {"clip", -1}}, QString("not a map")});
         },
         1, 0, {{0, 1}, {0, 0}, {1, 0}}},
        {"setSelection of nothing", [](AppController &a) {
             // Something is selected first, so that the row shows an empty list clearing an
             // existing selection.
             a.selectClip(0, 0);
             a.setSelection({});
         }, -1, -1, {}},
        {"addToSelection appends the group and moves the primary",
         [](AppController &a) {
             // Here the primary is the clip that was named, {0,0}, even though its partner {1,0}
             // ends the list. setSelection would have made the last pair the primary.
             a.selectClip(0, 1);
             a.addToSelection(0, 0);
         },
         0, 0, {{0, 1}, {0, 0}, {1, 0}}},
        {"addToSelection of a selected clip moves only the primary",
         [](AppController &a) {
             // setSelection leaves v2 as the primary. Adding v1 again moves the primary back to
             // it, and the list keeps its order.
             a.setSelection(clipRefs({{0, 1}, {0, 2}}));
             a.addToSelection(0, 1);
         },
         0, 1, {{0, 1}, {0, 2}}},
        {"invalid addresses change nothing",
         [](AppController &a) {
             // Track 0 has clips 0 to 2 and the tracks run from 0 to 2, so 3 is the first invalid
             // number for both. The selection of v2 must survive all four calls that follow.
             a.selectClip(0, 2);
             a.selectClip(0, 3);
             a.selectClip(-1, 0);
             a.addToSelection(3, 0);
             a.addToSelection(0, -2);
         },
         0, 2, {{0, 2}}},
        {"selectClips takes the partners along, the primary last",
         [](AppController &a) { a.selectClips({0, 2, 2, 0}, false); }, 1, 1, {{0, 2}, {2, 0}, {1, 1}}},
        {"selectClips replaces the set",
         [](AppController &a) {
             // selectClips takes a flat list of alternating track and clip numbers; its second
             // argument says whether to add to the set or replace it. The primary is the last pair
             // after partners are added, so naming a0 makes v0 the primary.
             a.selectClip(0, 1);
             a.selectClips({1, 0}, false);
         },
         0, 0, {{1, 0}, {0, 0}}},
        {"selectClips adds after the set, no pair twice",
         [](AppController &a) {
             // The set starts as v1. The list then adds v0 with its partner a0, skips v1 as a
             // duplicate and ends with w1, which becomes the primary.
             a.selectClip(0, 1);
             a.selectClips({0, 0, 0, 1, 2, 1}, true);
         },
         2, 1, {{0, 1}, {0, 0}, {1, 0}, {2, 1}}},
        {"selectClips adding nothing keeps the set",
         [](AppController &a) {
             // The set stays the same but the primary does not: selectClip made it {0,0}, and
             // selectClips moves it to the last pair of the list, {1,0}.
             a.selectClip(0, 0);
             a.selectClips({}, true);
         },
         1, 0, {{0, 0}, {1, 0}}},
        {"selectClips of nothing",
         [](AppController &a) {
             a.selectClip(0, 0);
             a.selectClips({}, false);
         },
         -1, -1, {}},
        {"selectClips leaves out invalid places and a dangling number",
         [](AppController &a) { a.selectClips({9, 0, 0, -1, -1, 0, 0, 2, 1}, false); }, 0, 2, {{0, 2}}},
        {"selectAllClips: every clip in track and clip order", [](AppController &a) { a.selectAllClips(); }, 2, 1,
         {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 0}, {2, 1}}},
        {"clearSelection", [](AppController &a) {
             a.selectAllClips();
             a.clearSelection();
         }, -1, -1, {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The rows share one controller, so each must start without the previous row's selection.
        c->clearSelection();
        k.run(*c);
        expectSelection(k.track, k.clip, k.pairs);
        EXPECT_EQ(c->selectedTransitionTrack(), -1);
    }
}

TEST_F(Selection, EachCommandAnnouncesWhatItChanged)
{
    // Signals outside this list are ignored. The expected lists name them in a different order
    // from this one, and that order is part of the comparison.
    const QStringList watched{"selectionChanged", "selectedTransitionDataChanged", "selectedClipDataChanged"};
    struct Case {
        const char *name;
        // Prepares the state before recording starts; rows that can begin from an empty selection
        // leave it null.
        std::function<void(AppController &)> arrange;
        std::function<void(AppController &)> run;
        QStringList signalNames;
    };
    const QStringList both{"selectedClipDataChanged", "selectionChanged", "selectedTransitionDataChanged"};
    // selectClip and setSelection announce even when the result is empty, whereas selectClips
    // reports only a real change. A different order is one: after selectClip(1, 0) the list is
    // {1,0} {0,0}, and selectClips with {0,0} turns it into {0,0} {1,0}. In the last row the
    // selected transition holds w0 alone, so selectClips both adds a1 and ends the transition
    // selection.
    const Case cases[] = {
        {"selectClip", nullptr, [](AppController &a) { a.selectClip(0, 1); }, both},
        {"setSelection, also of nothing", nullptr, [](AppController &a) { a.setSelection({}); }, both},
        {"addToSelection leaves the transition alone", nullptr, [](AppController &a) { a.addToSelection(0, 1); },
         {"selectedClipDataChanged", "selectionChanged"}},
        {"clearSelection with nothing selected", nullptr, [](AppController &a) { a.clearSelection(); }, {}},
        {"clearSelection with only a transition selected",
         [](AppController &a) {
             // Selecting a transition also selects its left clip. The clip part is emptied
             // directly, which leaves a transition without selected clips, and clearSelection()
             // must still notice it.
             a.selectTransition(2, 0);
             AppControllerTestAccess::select(a, -1, -1, {});
         },
         [](AppController &a) { a.clearSelection(); }, both},
        {"clearTransitionSelection", [](AppController &a) { a.selectTransition(2, 0); },
         [](AppController &a) { a.clearTransitionSelection(); }, {"selectedTransitionDataChanged"}},
        {"clearTransitionSelection with none", nullptr, [](AppController &a) { a.clearTransitionSelection(); }, {}},
        {"selectTransition", nullptr, [](AppController &a) { a.selectTransition(2, 0); }, both},
        {"selectTransition where there is none", nullptr, [](AppController &a) { a.selectTransition(0, 0); }, {}},
        {"an invalid address", nullptr, [](AppController &a) { a.selectClip(5, 5); }, {}},
        {"selectClips", nullptr, [](AppController &a) { a.selectClips({0, 1}, false); },
         {"selectedClipDataChanged", "selectionChanged"}},
        {"selectClips of what is selected", [](AppController &a) { a.selectClip(0, 1); },
         [](AppController &a) { a.selectClips({0, 1}, false); }, {}},
        {"selectClips adding what is selected", [](AppController &a) { a.selectClips({0, 1, 0, 2}, false); },
         [](AppController &a) { a.selectClips({0, 2}, true); }, {}},
        {"selectClips of the same clips, another primary", [](AppController &a) { a.selectClip(1, 0); },
         [](AppController &a) { a.selectClips({0, 0}, false); }, {"selectedClipDataChanged", "selectionChanged"}},
        {"selectClips of the clip of the selected transition", [](AppController &a) { a.selectTransition(2, 0); },
         [](AppController &a) { a.selectClips({2, 0}, false); }, both},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c->clearSelection();
        if (k.arrange)
            k.arrange(*c);
        // Created after arrange, so the signals of the preparation are not recorded.
        SignalRecorder rec(c.get());
        k.run(*c);
        EXPECT_EQ(rec.only(watched), k.signalNames);
    }
}

// What each timeline row reads: its selected clips ascending, whatever order they were named in.
TEST_F(Selection, EachTrackReadsItsSelectedClips)
{
    struct Case {
        const char *name;
        QList<int> pairs;
        QStringList texts;
    };
    // There is one text per track, and each number has a comma on both sides, so a search for
    // ",1," cannot match clip 11. A track with nothing selected reads ",". In the last row w0
    // brings its partner a1, which is where the ",1," of track 1 comes from.
    const Case cases[] = {
        {"nothing", {}, {",", ",", ","}},
        {"partners on another track", {0, 0}, {",0,", ",0,", ","}},
        {"ascending in each row", {2, 1, 0, 2, 0, 1, 2, 0}, {",1,2,", ",1,", ",0,1,"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c->selectClips(k.pairs, false);
        EXPECT_EQ(c->selectedClipsByTrack(), k.texts);
        // Reads the same texts by property name through Qt's meta-object system, as a binding
        // would.
        EXPECT_EQ(c->property("selectedClipsByTrack").toStringList(), k.texts);
    }
}

// The rows' texts are kept from the last read: after each edit that moves, removes or restores the
// selected clips, or changes the tracks under them, they equal texts built afresh from the selection.
TEST_F(Selection, TheRowsTextsFollowEveryEditOfTheSelectionOrItsTracks)
{
    // The steps run in this order on one controller, each starting from what the one before left.
    // An undo here takes back the edit just above it, so steps cannot be moved or removed singly.
    const std::pair<const char *, std::function<void(AppController &)>> steps[] = {
        {"select a clip and a partnered one", [](AppController &a) { a.selectClips({2, 1, 0, 1}, false); }},
        {"read again unchanged", [](AppController &) {}},
        {"a track added above", [](AppController &a) { a.addTrack(QStringLiteral("text")); }},
        {"undo the track", [](AppController &a) { a.undo(); }},
        {"split a clip before the selected", [](AppController &a) { a.splitClipAt(2, 0, 1.0); }},
        {"undo the split", [](AppController &a) { a.undo(); }},
        {"remove the selected clips", [](AppController &a) { a.deleteSelectedClip(); }},
        {"undo the removal", [](AppController &a) { a.undo(); }},
        {"the first track removed", [](AppController &a) { a.removeTrack(0); }},
        {"clear", [](AppController &a) { a.clearSelection(); }},
    };
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        step(*c);
        // The expected texts are built from the public selection after the step. The test thus
        // makes no claim about which clips an edit leaves selected, only that the kept texts agree
        // with that selection.
        QList<ClipLocation> pairs;
        for (const QVariant &entry : c->selection()) {
            const QVariantMap map = entry.toMap();
            pairs.append({map.value(QStringLiteral("track")).toInt(), map.value(QStringLiteral("clip")).toInt()});
        }
        // The track count is passed too, because tracks without selected clips also have a text.
        // Adding or removing a track therefore changes the result even if the pairs stay equal.
        const QStringList fresh = ::selectedClipsByTrack(pairs, int(c->tracks().size()));
        EXPECT_EQ(c->selectedClipsByTrack(), fresh);
    }
}

TEST_F(Selection, ATransitionIsSelectedByTheClipBeforeIt)
{
    // Starting from a full selection shows that selecting the transition replaces the set instead
    // of adding to it.
    c->selectAllClips();
    c->selectTransition(2, 0);
    // The left clip alone, without its linked partner a1.
    expectSelection(2, 0, {{2, 0}});
    EXPECT_EQ(c->selectedTransitionTrack(), 2);
    EXPECT_EQ(c->selectedTransitionLeftClip(), 0);
    EXPECT_EQ(c->selectedTransitionData().value("id").toString(), "cut");
    EXPECT_EQ(c->selectedTransitionData(), c->transitionBetweenClips(2, 0));

    // No transition after v0 or after the last clip of a track: nothing changes.
    c->selectTransition(0, 0);
    // w1 is the last clip of its track, so no transition can start from it; track 7 does not
    // exist.
    c->selectTransition(2, 1);
    c->selectTransition(7, 0);
    EXPECT_EQ(c->selectedTransitionTrack(), 2);
    expectSelection(2, 0, {{2, 0}});

    // Selecting a clip ends the transition selection.
    c->selectClip(0, 1);
    EXPECT_EQ(c->selectedTransitionTrack(), -1);
    EXPECT_EQ(c->selectedTransitionLeftClip(), -1);
    EXPECT_TRUE(c->selectedTransitionData().isEmpty());

    // The transition is found again on each read, so it is gone once its clips part.
    c->selectTransition(2, 0);
    ASSERT_TRUE(c->editProject("Move clip", [](Project &p) {
        // w0 ends at 3 s and w1 moves from 3 s to 5 s, so the two no longer touch. The
        // transition's clip ids are not edited here.
        p.tracks[2].clips[1].timelineStartUs = 5000000;
        return true;
    }));
    // The selected address stays as it was; just the data looked up through it comes back empty.
    // Code reading the track number alone cannot tell whether the transition still applies.
    EXPECT_EQ(c->selectedTransitionTrack(), 2);
    EXPECT_TRUE(c->selectedTransitionData().isEmpty());
}

TEST_F(Selection, OnlyTheListCountsAsSelected)
{
    // Sets the primary and the list directly, so they can disagree and no partner is added. The
    // commands tested above would not leave w1 as primary with v0 alone in the list.
    AppControllerTestAccess::select(*c, 2, 1, {{0, 0}});
    EXPECT_TRUE(c->selectionContains(0, 0));
    EXPECT_FALSE(c->selectionContains(2, 1)); // the primary alone
    // The partner a0 is not in the list. Links are followed when a selection is made, not when it
    // is queried.
    EXPECT_FALSE(c->selectionContains(1, 0));
    EXPECT_FALSE(c->selectionContains(-1, -1));
}

TEST_F(Selection, TheInspectorReadsThePrimaryClipWithItsRotationAtThePlayhead)
{
    ASSERT_TRUE(c->editProject("Rotate", [](Project &p) {
        Clip &clip = p.tracks[0].clips[1]; // v1, from 2 s
        // Keyframe times are microseconds from the start of the clip. With v1 starting at 2 s, a
        // playhead at 3 s lies 1 s into the two-second span, halfway from 10 to 30, which gives
        // 20. At 0.5 s the playhead is before the clip and the first keyframe's 10 holds.
        setKeyframe(clip.rotation.keyframes, 0, 10);
        setKeyframe(clip.rotation.keyframes, 2000000, 30);
        return true;
    }));
    struct Case {
        const char *name;
        int track, clip;
        Pairs pairs;
        double playhead;
        const char *clipName; // empty for an empty map
        double rotation;
    };
    // A negative primary means nothing is selected, even with a valid pair in the list. An index
    // that is merely out of range, such as 9, falls back instead: {5,5} is skipped and {0,1} is
    // used, although {0,0} would be valid too.
    const Case cases[] = {
        {"nothing selected", -1, -1, {}, 0, "", 0},
        {"negative clip index", 0, -1, {{0, 1}}, 0, "", 0},
        {"halfway through the rotation", 0, 1, {{0, 1}}, 3.0, "v1", 20.0},
        {"playhead before the clip takes its start", 0, 1, {{0, 1}}, 0.5, "v1", 10.0},
        {"no rotation keyframes", 0, 0, {{0, 0}}, 3.0, "v0", 0.0},
        {"a stale primary falls back to the first valid pair", 0, 9, {{5, 5}, {0, 1}, {0, 0}}, 3.0, "v1", 20.0},
        {"no valid pair at all", 0, 9, {{5, 5}}, 3.0, "", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c->setPlayheadSeconds(k.playhead);
        AppControllerTestAccess::select(*c, k.track, k.clip, k.pairs);
        const QVariantMap data = c->selectedClipData();
        if (!*k.clipName) {
            EXPECT_TRUE(data.isEmpty());
            continue;
        }
        EXPECT_EQ(data.value("name").toString(), k.clipName);
        // An exact count, so adding a field to the clip map or dropping one means changing this
        // number. It includes rotationAtPlayhead.
        EXPECT_EQ(data.size(), 34);
        EXPECT_DOUBLE_EQ(data.value("rotationAtPlayhead").toDouble(), k.rotation);
        QVariantMap withoutRotation = data;
        withoutRotation.remove("rotationAtPlayhead");
        // Clip 9 marks the stale rows, where the fallback is the second pair. The row with a
        // single pair expects an empty map and has already left the loop body above, so at(1)
        // stays in range.
        const ClipLocation at = k.clip == 9 ? k.pairs.at(1) : ClipLocation(k.track, k.clip);
        // Apart from the rotation, the inspector's map must equal what clipAt() gives for the same
        // clip.
        EXPECT_EQ(withoutRotation, c->clipAt(at.first, at.second));
    }
}

TEST_F(Selection, SelectingATitleUnderThePlayheadLeavesItOutOfThePicture)
{
    Project p = ProjectBuilder().track(TrackType::Text).clip(0, 4, "title").clip(4, 4, "next").build();
    AppControllerTestAccess::loadProject(*c, p);
    // Set before selecting, because the title to hide is determined at the moment of selection: at
    // 1 s the playhead is within "title", which runs from 0 to 4 s.
    c->setPlayheadSeconds(1.0);
    c->selectClip(0, 0);
    EXPECT_EQ(c->playback()->renderOptions().hiddenClipId, p.tracks[0].clips[0].id);
    // Adding to the selection does not look again.
    c->addToSelection(0, 1);
    EXPECT_EQ(c->playback()->renderOptions().hiddenClipId, p.tracks[0].clips[0].id);
    // "next" runs from 4 to 8 s and is not under the playhead, so selecting it hides nothing and
    // also releases the title hidden before.
    c->setSelection(clipRefs({{0, 1}}));
    EXPECT_TRUE(c->playback()->renderOptions().hiddenClipId.isEmpty());
}

} // namespace
