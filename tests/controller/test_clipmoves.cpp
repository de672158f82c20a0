// Moving clips in time and between tracks, nudging, deleting, duplicating, and the clipboard; linked
// clips kept together on the way.
#include "controller/controllerharness.h"

#include <QSet>

#include <cmath>
#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr TimeUs kSec = 1000000;

TimeUs startOf(const AppController &c, const char *name)
{
    return clipNamed(c.project(), name).timelineStartUs;
}

class ClipMoves : public LoadedControllerTest {
protected:
    void SetUp() override
    {
        LoadedControllerTest::SetUp();
        // Track 0: v0 (linked with a0 on the audio track 1), v1, v2; track 2: w0; track 3: s0.
        Project p = ProjectBuilder()
                        .track(TrackType::Video).clip(0, 2, "v0").clip(3, 2, "v1").clip(6, 2, "v2")
                        .track(TrackType::Audio).clip(0, 2, "a0").clip(2, 2, "a1").clip(4, 2, "a2")
                        .track(TrackType::Video).clip(10, 2, "w0")
                        .track(TrackType::Shape).clip(0, 1, ClipType::Image, "s0")
                        .build();
        Clip &v0 = p.tracks[0].clips[0];
        v0.linkId = "L1";
        v0.srcInUs = 5 * kSec;
        v0.srcOutUs = 7 * kSec;
        v0.speed = 1.0;
        v0.fadeInUs = 300000;
        p.tracks[1].clips[0].linkId = "L1";
        // Sound transitions: the upkeep leaves audio tracks alone, so only a delete removes them.
        for (const auto &[from, to] : {std::pair{0, 1}, std::pair{1, 2}}) {
            Transition t;
            t.id = QString("a%1a%2").arg(from).arg(to);
            t.fromClipId = p.tracks[1].clips[from].id;
            t.toClipId = p.tracks[1].clips[to].id;
            p.tracks[1].transitions.append(t);
        }
        load(p);
    }

    // The names of the clips of a track in list order.
    QStringList names(int track) const
    {
        QStringList list;
        for (const Clip &clip : c->project().tracks.at(track).clips)
            list.append(clip.name);
        return list;
    }

    void expectTiming(const Clip &a, const Clip &b)
    {
        EXPECT_EQ(a.timelineStartUs, b.timelineStartUs);
        EXPECT_EQ(a.timelineDurationUs, b.timelineDurationUs);
        EXPECT_EQ(a.srcInUs, b.srcInUs);
        EXPECT_EQ(a.srcOutUs, b.srcOutUs);
        EXPECT_EQ(a.fadeInUs, b.fadeInUs);
    }
};

TEST_F(ClipMoves, MovingInTimeTakesTheSelectionAndLinkedPartnersAlong)
{
    struct Case {
        const char *name;
        std::function<void(AppController &)> run;
        QList<std::pair<const char *, TimeUs>> starts; // clips whose start changed
    };
    const Case cases[] = {
        {"one of three selected moves all three (and the partner selected with v0)",
         [](AppController &a) {
             a.setSelection(clipRefs({{0, 0}, {0, 1}, {0, 2}}));
             a.moveClip(0, 1, 5.0);
         },
         {{"v0", 2 * kSec}, {"a0", 2 * kSec}, {"v1", 5 * kSec}, {"v2", 8 * kSec}}},
        {"an unselected clip moves alone", [](AppController &a) {
             a.selectClip(0, 2);
             a.moveClip(0, 1, 4.25);
         },
         {{"v1", 4250000}}},
        {"an unselected linked clip brings its partner", [](AppController &a) { a.moveClip(0, 0, 1.5); },
         {{"v0", 1500000}, {"a0", 1500000}}},
        {"before 0 the moved clip stops at 0, the others keep the full delta",
         [](AppController &a) {
             a.setSelection(clipRefs({{0, 1}, {0, 2}}));
             a.moveClip(0, 2, 1.0);
         },
         {{"v1", 0}, {"v2", kSec}}},
        {"onto an occupied range of the same track: no check, the clips overlap",
         [](AppController &a) { a.moveClip(0, 2, 3.5); }, {{"v2", 3500000}}},
        {"no snapping: the caller snaps", [](AppController &a) { a.moveClip(0, 2, 5.05); }, {{"v2", 5050000}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::loadProject(*c, original);
        c->clearSelection();
        k.run(*c);
        QSet<QString> changed;
        for (const auto &[name, start] : k.starts) {
            EXPECT_EQ(startOf(*c, name), start) << name;
            changed.insert(name);
        }
        for (const Track &track : original.tracks) {
            for (const Clip &clip : track.clips) {
                if (!changed.contains(clip.name)) {
                    EXPECT_EQ(startOf(*c, clip.name.toUtf8().constData()), clip.timelineStartUs)
                        << clip.name.toStdString();
                }
            }
        }
        // Everything but the starts as it was, the track lists in their order.
        EXPECT_EQ(names(0), (QStringList{"v0", "v1", "v2"}));
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Clip moved");
        c->undo();
        EXPECT_EQ(c->project(), original);
    }
}

TEST_F(ClipMoves, AMovedLinkedClipGivesItsPartnerItsWholeTiming)
{
    c->moveClip(0, 0, 1.0);
    const Clip &v0 = clipNamed(c->project(), "v0");
    const Clip &a0 = clipNamed(c->project(), "a0");
    EXPECT_EQ(v0.timelineStartUs, kSec);
    expectTiming(a0, v0);
    EXPECT_EQ(a0.speed, 1.0);
    // It stays on its own track, in its place.
    EXPECT_EQ(locationOf(c->project(), "a0"), ClipLocation(1, 0));

    // Moving the partner moves the video in turn.
    c->moveClip(1, 0, 0.5);
    expectTiming(clipNamed(c->project(), "v0"), clipNamed(c->project(), "a0"));
    EXPECT_EQ(startOf(*c, "v0"), 500000);

    // A move by nothing is still a step.
    const int steps = AppControllerTestAccess::undoStack(*c).count();
    c->moveClip(0, 1, 3.0);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), steps + 1);
}

TEST_F(ClipMoves, MovingToAnotherTrackPlacesTheClipAtAFreeStart)
{
    c->moveClipToTrack(0, 0, 2, 10.5);
    // w0 holds 10-12 s, so v0 goes to its end; the partner follows.
    EXPECT_EQ(names(0), (QStringList{"v1", "v2"}));
    EXPECT_EQ(names(2), (QStringList{"w0", "v0"}));
    EXPECT_EQ(startOf(*c, "v0"), 12 * kSec);
    expectTiming(clipNamed(c->project(), "a0"), clipNamed(c->project(), "v0"));
    EXPECT_EQ(c->selectedTrack(), 2);
    EXPECT_EQ(c->selectedClip(), 1);
    EXPECT_EQ(c->selection(), clipRefs({{2, 1}, {1, 0}}));
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Clip moved");

    // Onto a free place it lands where asked; snapping takes it to a near edge.
    c->moveClipToTrack(2, 1, 0, 20.0);
    EXPECT_EQ(startOf(*c, "v0"), 20 * kSec);
    c->moveClipToTrack(0, 2, 2, 12.1);
    EXPECT_EQ(startOf(*c, "v0"), 12 * kSec);
    c->setSnapEnabled(false);
    c->moveClipToTrack(2, 1, 0, 8.1);
    EXPECT_EQ(startOf(*c, "v0"), 8100000);

    // The same track: taken out and put back at the end of its list.
    c->moveClipToTrack(0, 0, 0, 30.0);
    EXPECT_EQ(names(0), (QStringList{"v2", "v0", "v1"}));
    EXPECT_EQ(startOf(*c, "v1"), 30 * kSec);

    c->undo();
    c->undo();
    c->undo();
    c->undo();
    c->undo();
    EXPECT_EQ(c->project(), original);
}

TEST_F(ClipMoves, MovesThatCannotHappenChangeNothing)
{
    struct Case {
        const char *name;
        std::function<void(AppController &)> run;
    };
    const Case cases[] = {
        {"a video clip onto the audio track", [](AppController &a) { a.moveClipToTrack(0, 0, 1, 5); }},
        {"an image onto a video track", [](AppController &a) { a.moveClipToTrack(3, 0, 0, 5); }},
        {"a target track out of range", [](AppController &a) { a.moveClipToTrack(0, 0, 4, 5); }},
        {"a negative target track", [](AppController &a) { a.moveClipToTrack(0, 0, -1, 5); }},
        {"a clip out of range", [](AppController &a) { a.moveClipToTrack(0, 3, 2, 5); }},
        {"move: a track out of range", [](AppController &a) { a.moveClip(4, 0, 5); }},
        {"move: a clip out of range", [](AppController &a) { a.moveClip(0, -1, 5); }},
        {"nudge by nothing", [](AppController &a) {
             a.selectClip(0, 1);
             a.nudgeSelection(0.0);
             a.nudgeSelection(1e-13);
             a.nudgeSelection(std::nan(""));
         }},
        {"nudge without a selection", [](AppController &a) { a.nudgeSelection(1.0); }},
        {"delete without a selection", [](AppController &a) { a.deleteSelectedClip(); }},
        {"duplicate without a primary clip", [](AppController &a) { a.duplicateSelectedClip(); }},
        {"duplicate of a stale primary", [](AppController &a) {
             AppControllerTestAccess::select(a, 0, 7, {});
             a.duplicateSelectedClip();
         }},
        {"paste with an empty clipboard", [](AppController &a) { a.pasteAtPlayhead(); }},
        {"paste after copying nothing", [](AppController &a) {
             a.selectClip(0, 0);
             a.copySelection();
             a.clearSelection();
             a.copySelection();
             a.pasteAtPlayhead();
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto fresh = makeController();
        AppControllerTestAccess::loadProject(*fresh, original);
        k.run(*fresh);
        EXPECT_EQ(fresh->project(), original);
        EXPECT_FALSE(fresh->undoAvailable());
        EXPECT_TRUE(fresh->lastMessage().isEmpty());
    }
}

TEST_F(ClipMoves, NudgingMovesTheWorkingSetOnly)
{
    // The selection list: v1 and v2 (a linked partner not in it stays).
    c->setSelection(clipRefs({{0, 1}, {0, 2}}));
    c->nudgeSelection(-3.5);
    EXPECT_EQ(startOf(*c, "v1"), 0);
    EXPECT_EQ(startOf(*c, "v2"), 2500000);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Nudge selection");

    // The primary alone when the list is empty; partners are not followed (a0 would have been
    // selected with v0 by any selection command).
    AppControllerTestAccess::select(*c, 0, 0, {});
    c->triggerAction("nudgeRight");
    EXPECT_EQ(startOf(*c, "v0"), 100000);
    EXPECT_EQ(startOf(*c, "a0"), 0);
    AppControllerTestAccess::select(*c, 0, 0, {});
    c->triggerAction("nudgeLeft");
    EXPECT_EQ(startOf(*c, "v0"), 0);

    // An entry out of range is passed over.
    AppControllerTestAccess::select(*c, 0, 1, {{0, 9}, {0, 1}});
    c->nudgeSelection(1);
    EXPECT_EQ(startOf(*c, "v1"), kSec);
}

TEST_F(ClipMoves, DeletingTakesPartnersAndTheirTransitions)
{
    c->selectClip(0, 0); // v0 with a0
    c->triggerAction("delete");
    EXPECT_EQ(names(0), (QStringList{"v1", "v2"}));
    EXPECT_EQ(names(1), (QStringList{"a1", "a2"}));
    // The transition that touched a0 went with it; a1 to a2 stays.
    ASSERT_EQ(c->project().tracks.at(1).transitions.size(), 1);
    EXPECT_EQ(c->project().tracks.at(1).transitions.at(0).id, "a1a2");
    // The gap stays: nothing after it moved.
    EXPECT_EQ(startOf(*c, "v1"), 3 * kSec);
    EXPECT_EQ(c->selectedTrack(), -1);
    EXPECT_TRUE(c->selection().isEmpty());
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Clip deleted");
    EXPECT_TRUE(c->lastMessage().isEmpty());
    c->undo();
    EXPECT_EQ(c->project(), original);

    // An empty list with a primary deletes the primary.
    AppControllerTestAccess::select(*c, 2, 0, {});
    c->deleteSelectedClip();
    EXPECT_TRUE(names(2).isEmpty());

    // Several clips, in any order of the list, each removed once.
    c->undo();
    c->setSelection(clipRefs({{0, 2}, {1, 1}, {0, 1}, {1, 2}}));
    c->deleteSelectedClip();
    EXPECT_EQ(names(0), (QStringList{"v0"}));
    EXPECT_EQ(names(1), (QStringList{"a0"}));
    EXPECT_TRUE(c->project().tracks.at(1).transitions.isEmpty());
}

TEST_F(ClipMoves, DuplicateLandsAfterItsSourceOrInTheNextGapLongEnough)
{
    struct Case {
        const char *name;
        QList<std::pair<double, double>> others; // clips already on the track besides the source
        TimeUs expected;
    };
    const Case cases[] = {
        {"14-18 s free", {}, 14 * kSec},
        {"14-16 s taken: at the end of that clip", {{14, 2}}, 16 * kSec},
        {"the next gap is too short: further right", {{14, 2}, {19, 1}}, 20 * kSec},
        {"a clip just before the source does not count", {{8, 2}}, 14 * kSec},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ProjectBuilder b;
        b.track(TrackType::Video).clip(10, 4, "source");
        for (const auto &[start, length] : k.others)
            b.clip(start, length, "other");
        Project p = b.build();
        p.tracks[0].clips[0].linkId = "group";
        AppControllerTestAccess::loadProject(*c, p);
        c->selectClip(0, 0);
        c->setSnapEnabled(false);
        c->duplicateSelectedClip();
        const QList<Clip> &clips = c->project().tracks.at(0).clips;
        ASSERT_EQ(clips.size(), k.others.size() + 2);
        const Clip &copy = clips.constLast();
        EXPECT_EQ(copy.timelineStartUs, k.expected);
        EXPECT_EQ(copy.timelineDurationUs, 4 * kSec);
        EXPECT_NE(copy.id, clips.at(0).id);
        EXPECT_EQ(copy.name, "source");
        // A lone copy belongs to no group (its source keeps its own) and is selected alone.
        EXPECT_EQ(copy.linkId, "");
        EXPECT_EQ(clips.at(0).linkId, "group");
        EXPECT_EQ(c->selectedClip(), int(clips.size() - 1));
        EXPECT_EQ(c->selection(), clipRefs({{0, int(clips.size() - 1)}}));
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Clip duplicated");
    }
}

class Clipboard : public ClipMoves {};

TEST_F(Clipboard, PastedClipsKeepTheirDistancesOnTheFirstTracksOfTheirTypes)
{
    // The first video track (0) receives what came from track 2, the audio track what came from it.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(0, 40, "x")
                    .track(TrackType::Audio).clip(6, 1, "sound")
                    .track(TrackType::Video).clip(5, 1, "five").clip(7, 2, "seven")
                    .build();
    p.tracks[2].clips[0].linkId = "L";
    p.tracks[1].clips[0].linkId = "L";
    AppControllerTestAccess::loadProject(*c, p);
    c->setSelection(clipRefs({{2, 0}, {2, 1}})); // five and its partner, then seven
    c->copySelection();
    EXPECT_FALSE(c->undoAvailable()); // copying is no edit
    c->setPlayheadSeconds(20);
    c->pasteAtPlayhead();

    ASSERT_EQ(c->project().tracks.at(0).clips.size(), 3);
    const Clip five = c->project().tracks.at(0).clips.at(1);
    const Clip seven = c->project().tracks.at(0).clips.at(2);
    const Clip sound = c->project().tracks.at(1).clips.at(1);
    EXPECT_EQ(five.name, "five");
    EXPECT_EQ(five.timelineStartUs, 20 * kSec);
    EXPECT_EQ(sound.name, "sound");
    EXPECT_EQ(sound.timelineStartUs, 21 * kSec);
    EXPECT_EQ(seven.name, "seven");
    EXPECT_EQ(seven.timelineStartUs, 22 * kSec);
    EXPECT_EQ(seven.timelineDurationUs, 2 * kSec);
    // New ids; the copied pair is linked to each other under a link id of its own, and the lone
    // copy of seven to nothing.
    EXPECT_NE(five.id, p.tracks[2].clips[0].id);
    EXPECT_FALSE(five.linkId.isEmpty());
    EXPECT_NE(five.linkId, "L");
    EXPECT_EQ(sound.linkId, five.linkId);
    EXPECT_EQ(seven.linkId, "");
    // The pasted clips are the selection, in paste order; the primary is the last.
    EXPECT_EQ(c->selection(), clipRefs({{0, 1}, {1, 1}, {0, 2}}));
    EXPECT_EQ(c->selectedTrack(), 0);
    EXPECT_EQ(c->selectedClip(), 2);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Paste");

    // The clipboard stays: the same clips again, overlapping what is there.
    c->setPlayheadSeconds(21);
    c->pasteAtPlayhead();
    ASSERT_EQ(c->project().tracks.at(0).clips.size(), 5);
    EXPECT_EQ(c->project().tracks.at(0).clips.at(3).timelineStartUs, 21 * kSec);
    EXPECT_NE(c->project().tracks.at(0).clips.at(3).id, five.id);
    // A second paste is a group of its own again.
    const QString secondLink = c->project().tracks.at(0).clips.at(3).linkId;
    EXPECT_FALSE(secondLink.isEmpty());
    EXPECT_NE(secondLink, five.linkId);
    EXPECT_EQ(c->project().tracks.at(1).clips.at(2).linkId, secondLink);

    // The earliest clip lands on the playhead even when that is before where it came from; none
    // goes below 0.
    c->setPlayheadSeconds(0);
    c->pasteAtPlayhead();
    EXPECT_EQ(c->project().tracks.at(0).clips.at(5).timelineStartUs, 0);
    EXPECT_EQ(c->project().tracks.at(0).clips.at(6).timelineStartUs, 2 * kSec);
}

TEST_F(Clipboard, APasteWithoutATrackOfItsTypeMakesOneAtTheTop)
{
    // w0 from a video track, then s0, an image from the shape track.
    c->setSelection(clipRefs({{2, 0}, {3, 0}}));
    c->copySelection();
    // The clipboard outlives the project.
    AppControllerTestAccess::loadProject(
        *c, ProjectBuilder().track(TrackType::Video).clip(0, 20, "a").track(TrackType::Video).clip(0, 1, "b").build());
    c->selectClip(1, 0);
    c->setPlayheadSeconds(3);
    c->pasteAtPlayhead();

    ASSERT_EQ(c->project().tracks.size(), 3);
    EXPECT_EQ(c->project().tracks.at(0).type, TrackType::Shape);
    EXPECT_EQ(names(0), (QStringList{"s0"}));
    EXPECT_EQ(startOf(*c, "s0"), 3 * kSec);
    // w0 went to the first video track, which the new track then moved down; the selection says so.
    EXPECT_EQ(names(1), (QStringList{"a", "w0"}));
    EXPECT_EQ(startOf(*c, "w0"), 13 * kSec);
    EXPECT_EQ(c->selection(), clipRefs({{1, 1}, {0, 0}}));
    EXPECT_EQ(c->selectedTrack(), 0);
    c->undo();
    EXPECT_EQ(c->project().tracks.size(), 2);
}

TEST_F(Clipboard, CutIsCopyAndDeleteInOneStep)
{
    c->selectClip(0, 0); // v0 with a0
    c->triggerAction("cut");
    EXPECT_EQ(names(0), (QStringList{"v1", "v2"}));
    EXPECT_EQ(names(1), (QStringList{"a1", "a2"}));
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
    c->setPlayheadSeconds(11);
    c->triggerAction("paste");
    EXPECT_EQ(names(0), (QStringList{"v1", "v2", "v0"}));
    EXPECT_EQ(names(1), (QStringList{"a1", "a2", "a0"}));
    EXPECT_EQ(startOf(*c, "v0"), 11 * kSec);
    EXPECT_EQ(startOf(*c, "a0"), 11 * kSec);
    EXPECT_FALSE(clipNamed(c->project(), "a0").linkId.isEmpty());
    EXPECT_EQ(clipNamed(c->project(), "a0").linkId, clipNamed(c->project(), "v0").linkId);
}

TEST_F(Clipboard, CopiesOfLinkedClipsNeverDragTheirSourcesAlong)
{
    // v0 (0-2 s) linked with a0. Trimming or moving a copy leaves the sources where they were.
    const Clip v0 = clipNamed(c->project(), "v0");
    const Clip a0 = clipNamed(c->project(), "a0");
    const auto sourcesUnchanged = [&] {
        EXPECT_EQ(c->project().tracks.at(0).clips.at(0), v0);
        EXPECT_EQ(c->project().tracks.at(1).clips.at(0), a0);
    };
    c->setSnapEnabled(false);
    {
        SCOPED_TRACE("duplicate");
        c->selectClip(0, 0);
        c->duplicateSelectedClip();
        const int copy = c->selectedClip();
        const TimeUs copyStart = c->project().tracks.at(0).clips.at(copy).timelineStartUs;
        c->trimClipRight(0, copy, double(copyStart) / kSec + 1.5);
        EXPECT_EQ(c->project().tracks.at(0).clips.at(copy).timelineDurationUs, 1500000);
        c->moveClip(0, copy, 20);
        sourcesUnchanged();
    }
    {
        SCOPED_TRACE("paste");
        c->selectClip(0, 0);
        c->copySelection();
        c->setPlayheadSeconds(15);
        c->pasteAtPlayhead();
        const int copy = int(c->project().tracks.at(0).clips.size() - 1);
        ASSERT_EQ(c->project().tracks.at(0).clips.at(copy).timelineStartUs, 15 * kSec);
        c->trimClipRight(0, copy, 15.5);
        sourcesUnchanged();
        // The pasted sound follows its pasted picture.
        const Clip &sound = c->project().tracks.at(1).clips.constLast();
        EXPECT_EQ(sound.timelineStartUs, 15 * kSec);
        EXPECT_EQ(sound.timelineDurationUs, 500000);
    }
}

} // namespace
