// The timeline session on its own: each edit, undo and redo is committed exactly once, after the
// stack was announced; a refused edit leaves the project and the history alone; a commit without a
// step says so; the transitions' upkeep belongs to the step that made it necessary.
#include "controller/controllerharness.h"
#include "controller/timelinesession.h"
#include "controller/transitionupkeep.h"

#include <gtest/gtest.h>

using namespace tovel;
using namespace tovel::test;

namespace {

// Both callbacks of the session write into this one list, so it shows their order relative to each
// other as well as their number.
struct Recorded {
    QStringList events; // "stack", "edit", "edit without step", "stack move"
};

class TimelineSessionTest : public ::testing::Test {
protected:
    // The first callback hears of commits and whether the undo stack moved with them, the second
    // of the stack itself. Both capture the fixture and only append a word, so a test can compare
    // the whole sequence.
    TimelineSessionTest()
        : session(
              [this](TimelineSession::CommitKind kind, bool stackMoved) {
                  if (kind == TimelineSession::CommitKind::StackMove)
                      rec.events << (stackMoved ? "stack move" : "stack move without step");
                  else
                      rec.events << (stackMoved ? "edit" : "edit without step");
              },
              [this] { rec.events << "stack"; })
    {
        // Assigned directly, not through edit(), so the history stays empty and nothing is
        // recorded. The clips run from 0 to 2 and from 2 to 4 seconds: they meet but do not
        // overlap.
        session.project() = ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").clip(2, 2, "b").build();
    }

    // Changes only the start, the length stays 2 seconds. A start of 3 leaves a gap after the
    // first clip, while 1.5 makes the clips overlap from 1.5 to 2. Returning true from the
    // function accepts the edit.
    bool moveSecondClip(double startSeconds)
    {
        return session.edit("Move clip", [=](Project &p) {
            p.tracks[0].clips[1].timelineStartUs = TimeUs(startSeconds * 1e6);
            return true;
        });
    }

    // Declared before the session, so it is built first and destroyed last; the session's
    // callbacks write into it.
    Recorded rec;
    TimelineSession session;
};

TEST_F(TimelineSessionTest, EditsUndoAndRedoAreEachCommittedOnceAfterTheStack)
{
    const Project before = session.project();
    ASSERT_TRUE(moveSecondClip(3));
    const Project after = session.project();
    EXPECT_EQ(rec.events, (QStringList{"stack", "edit"}));
    EXPECT_EQ(session.undoStack().count(), 1);
    EXPECT_EQ(session.undoStack().undoText(), "Move clip");

    // Pairs each move with the project it must lead to. The references bind to the two copies
    // above, which outlive the table. The order matters: redo has something to do only after the
    // undo.
    const struct {
        const char *name;
        void (TimelineSession::*move)();
        const Project &result;
    } moves[] = {{"undo", &TimelineSession::undo, before}, {"redo", &TimelineSession::redo, after}};
    for (const auto &move : moves) {
        SCOPED_TRACE(move.name);
        rec.events.clear();
        (session.*move.move)();
        EXPECT_EQ(rec.events, (QStringList{"stack", "stack move"}));
        EXPECT_EQ(session.project(), move.result);
        // Nothing more to move that way: nothing happens.
        rec.events.clear();
        (session.*move.move)();
        // The single step has already been moved, so the second call finds the end of the stack
        // and neither callback runs.
        EXPECT_TRUE(rec.events.isEmpty());
    }
}

TEST_F(TimelineSessionTest, ARefusedEditLeavesTheProjectAndTheHistoryAlone)
{
    const Project before = session.project();
    // The function removes a clip before it refuses, so the session must discard a change already
    // made, not merely skip the step.
    EXPECT_FALSE(session.edit("Half done", [](Project &p) {
        p.tracks[0].clips.removeFirst();
        return false;
    }));
    EXPECT_EQ(session.project(), before);
    EXPECT_EQ(session.undoStack().count(), 0);
    EXPECT_TRUE(rec.events.isEmpty());
}

TEST_F(TimelineSessionTest, ACommitWithoutAStepSaysSoAndUndoKeepsItsChange)
{
    ASSERT_TRUE(moveSecondClip(3));
    rec.events.clear();
    // Writes to the project behind the session's back; commitEdit() then reports the change
    // without adding a step, and the stack is not announced.
    session.project().projectName = "Renamed";
    session.commitEdit();
    EXPECT_EQ(rec.events, QStringList{"edit without step"});
    // A later step's commit is a step again.
    rec.events.clear();
    ASSERT_TRUE(moveSecondClip(2.5));
    EXPECT_EQ(rec.events, (QStringList{"stack", "edit"}));
    // Takes back both moves. The first was made before the renaming, yet the new name stays: undo
    // puts back what the step changed, not the whole project of that time.
    session.undo();
    session.undo();
    EXPECT_EQ(session.project().projectName, "Renamed");
}

TEST_F(TimelineSessionTest, TheUpkeepIsPartOfTheStepThatMadeItNecessary)
{
    // An overlap of half a second on a video track carries a crossfade from the edit on.
    ASSERT_TRUE(moveSecondClip(1.5));
    const Project overlapped = session.project();
    ASSERT_EQ(overlapped.tracks.at(0).transitions.size(), 1);
    session.undo();
    // One undo removes the crossfade together with the move; a separate step for the upkeep would
    // leave one of them behind.
    EXPECT_TRUE(session.project().tracks.at(0).transitions.isEmpty());
    session.redo();
    // The step's after-image holds the crossfade with its id.
    EXPECT_EQ(session.project(), overlapped);
}

// What the upkeep decides, without the ids it gives new crossfades: per track its clips and its
// transitions as (from, to, length, kind).
QList<QPair<QList<Clip>, QList<std::tuple<QString, QString, TimeUs, QString>>>> upkept(const Project &p)
{
    QList<QPair<QList<Clip>, QList<std::tuple<QString, QString, TimeUs, QString>>>> tracks;
    for (const Track &track : p.tracks) {
        QList<std::tuple<QString, QString, TimeUs, QString>> transitions;
        for (const Transition &t : track.transitions)
            transitions.append({t.fromClipId, t.toClipId, t.durationUs, t.kind});
        tracks.append({track.clips, transitions});
    }
    // Tracks and transitions keep their order, so the comparison also notices when they are the
    // same but in different places.
    return tracks;
}

// Runs a long chain of changes and compares the session after each one with a full
// syncTransitions() on a copy, or with the recorded project after an undo or redo.
TEST_F(TimelineSessionTest, TheUpkeepOfTheChangedTracksEndsWhereAFullUpkeepDoes)
{
    // Builds a clip with a fixed id. The steps apply their change twice, to the expected copy and
    // to the session, so both runs have to produce equal clips.
    const auto clipOf = [](const QString &id, double start, double duration) {
        Clip c;
        c.id = id;
        c.timelineStartUs = TimeUs(start * 1e6);
        c.timelineDurationUs = TimeUs(duration * 1e6);
        c.srcOutUs = c.timelineDurationUs;
        return c;
    };
    // Clips meeting on every track; the shape track overlaps from the start and lacks its crossfade.
    Project start = ProjectBuilder()
                        .track(TrackType::Video).clip(0, 2, "v0").clip(2, 2, "v1").clip(4, 2, "v2")
                        .track(TrackType::Video).clip(0, 3, "w0").clip(2.5, 2, "w1")
                        .track(TrackType::Audio).clip(0, 2, "a0").clip(1, 2, "a1")
                        .track(TrackType::Shape).clip(0, 2, "s0").clip(1.5, 2, "s1")
                        .build();
    // Set without a commit, so no upkeep has run. The first step touches only track 0, but the
    // comparison covers every track, so that commit must settle the shape track too.
    session.project() = start;

    enum class Kind { Edit, WithoutStep, Undo, Redo };
    using Change = std::function<void(Project &)>;
    // The steps build on each other, so inserting or removing one changes what the later indices
    // mean. The first two, for example, give an overlap of 0.5 seconds (1.5 to 2) and then 0.3
    // (1.5 to 1.8). Undo and redo have an empty function, which is not called.
    const struct {
        const char *what;
        Kind kind;
        Change change;
    } steps[] = {
        {"a move into an overlap", Kind::Edit, [](Project &p) { p.tracks[0].clips[1].timelineStartUs = 1500000; }},
        {"a trim that shortens the overlap", Kind::Edit,
         [](Project &p) { p.tracks[0].clips[0].timelineDurationUs = 1800000; }},
        {"a split of the overlapping clip", Kind::Edit,
         [&](Project &p) {
             Clip &left = p.tracks[1].clips[0];
             // Set before the insert, which may move the list's elements and leave the reference
             // invalid.
             left.timelineDurationUs = 1000000;
             // The clip from 0 to 3 becomes 0 to 1 and 1 to 3, so the overlap with the clip at 2.5
             // now belongs to the new right half.
             p.tracks[1].clips.insert(1, clipOf("w0b", 1, 2));
         }},
        {"a removed clip", Kind::Edit, [](Project &p) { p.tracks[0].clips.removeAt(1); }},
        {"an added overlapping clip", Kind::Edit,
         [&](Project &p) { p.tracks[0].clips.append(clipOf("v3", 5.2, 2)); }},
        {"a clip added to a sound track", Kind::Edit,
         [&](Project &p) { p.tracks[2].clips.append(clipOf("a2", 2.5, 2)); }},
        {"a track moved down", Kind::Edit, [](Project &p) { p.tracks.move(0, 2); }},
        {"undo of the move", Kind::Undo, {}},
        {"undo of the sound clip", Kind::Undo, {}},
        {"undo of the added clip", Kind::Undo, {}},
        {"an edit of another track after the undos", Kind::Edit,
         [](Project &p) { p.tracks[1].clips[1].timelineStartUs = 1200000; }},
        {"a track added with overlapping clips", Kind::Edit,
         [&](Project &p) {
             Track t;
             t.clips = {clipOf("n0", 0, 2), clipOf("n1", 1, 2)};
             // Shifts the later tracks by one, so the same index no longer means the same track
             // before and after the step.
             p.tracks.insert(1, t);
         }},
        {"a track removed", Kind::Edit, [](Project &p) { p.tracks.removeAt(0); }},
        {"undo of the removal", Kind::Undo, {}},
        {"redo of the removal", Kind::Redo, {}},
        {"tracks swapped", Kind::Edit, [](Project &p) { p.tracks.swapItemsAt(0, 3); }},
        {"a change made without a step", Kind::WithoutStep,
         [](Project &p) { p.tracks[0].clips[0].timelineStartUs = 800000; }},
        {"an edit after it elsewhere", Kind::Edit, [](Project &p) { p.tracks[2].clips[0].timelineDurationUs = 3000000; }},
    };
    // Entry i is the project after i steps, and "at" is the entry the session stands on.
    QList<Project> history{session.project()};
    int at = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        Project expected;
        switch (step.kind) {
        case Kind::Edit:
        case Kind::WithoutStep:
            expected = session.project();
            // The expectation starts from the session's present project and must be made before
            // the session itself is edited.
            step.change(expected);
            syncTransitions(expected);
            if (step.kind == Kind::Edit) {
                ASSERT_TRUE(session.edit(step.what, [&](Project &p) {
                    step.change(p);
                    return true;
                }));
                // A new edit drops the steps that could be redone. After the three undos "at" is 4
                // of entries 0 to 7; the edit makes it 5, keeps entries 0 to 4 and appends the new
                // project as entry 5.
                history.resize(++at);
                history.append(session.project());
            } else {
                step.change(session.project());
                session.commitEdit();
                // No step was added, so "at" stays and the changed project replaces the entry of
                // the present state.
                history[at] = session.project();
            }
            break;
        case Kind::Undo:
            session.undo();
            // No upkeep is computed here: an undo must bring back the recorded project with the
            // transitions it had.
            expected = history.at(--at);
            break;
        case Kind::Redo:
            session.redo();
            expected = history.at(++at);
            break;
        }
        EXPECT_EQ(upkept(session.project()), upkept(expected));
        // Nothing left for a full upkeep to do.
        Project again = session.project();
        // syncTransitions() works in place and returns whether it changed something, hence the
        // copy.
        EXPECT_FALSE(syncTransitions(again));
    }
}

TEST_F(TimelineSessionTest, ADetachedSessionCommitsNothing)
{
    session.detach();
    // The edit is still carried out and accepted after the detach; only the callbacks stay silent.
    ASSERT_TRUE(moveSecondClip(3));
    session.undo();
    EXPECT_TRUE(rec.events.isEmpty());
    // The index shows that the undo took effect; the count would still include the undone step.
    EXPECT_EQ(session.undoStack().index(), 0);
}

} // namespace
