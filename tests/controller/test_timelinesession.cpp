// The timeline session on its own: each edit, undo and redo is committed exactly once, after the
// stack was announced; a refused edit leaves the project and the history alone; a commit without a
// step says so; the transitions' upkeep belongs to the step that made it necessary.
#include "controller/controllerharness.h"
#include "controller/timelinesession.h"

#include <gtest/gtest.h>

using namespace tovel;
using namespace tovel::test;

namespace {

struct Recorded {
    QStringList events; // "stack", "edit", "edit without step", "stack move"
};

class TimelineSessionTest : public ::testing::Test {
protected:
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
        session.project() = ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").clip(2, 2, "b").build();
    }

    bool moveSecondClip(double startSeconds)
    {
        return session.edit("Move clip", [=](Project &p) {
            p.tracks[0].clips[1].timelineStartUs = TimeUs(startSeconds * 1e6);
            return true;
        });
    }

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
        EXPECT_TRUE(rec.events.isEmpty());
    }
}

TEST_F(TimelineSessionTest, ARefusedEditLeavesTheProjectAndTheHistoryAlone)
{
    const Project before = session.project();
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
    session.project().projectName = "Renamed";
    session.commitEdit();
    EXPECT_EQ(rec.events, QStringList{"edit without step"});
    // A later step's commit is a step again.
    rec.events.clear();
    ASSERT_TRUE(moveSecondClip(2.5));
    EXPECT_EQ(rec.events, (QStringList{"stack", "edit"}));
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
    EXPECT_TRUE(session.project().tracks.at(0).transitions.isEmpty());
    session.redo();
    // The step's after-image holds the crossfade with its id.
    EXPECT_EQ(session.project(), overlapped);
}

TEST_F(TimelineSessionTest, ADetachedSessionCommitsNothing)
{
    session.detach();
    ASSERT_TRUE(moveSecondClip(3));
    session.undo();
    EXPECT_TRUE(rec.events.isEmpty());
    EXPECT_EQ(session.undoStack().index(), 0);
}

} // namespace
