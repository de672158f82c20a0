/*
 * Exercises undo and redo of project edits where each step holds a copy of the project from before
 * the edit and one from after it. An edit is applied to the live project first and then pushed, so
 * the stack's cursor and the live project move together from there on. Fixed scenarios cover plain
 * undo and redo, the restore mode that leaves view settings and descriptive data alone, and a
 * command without a project. A seeded random run then compares the live project with a recorded
 * state after each undo. The helpers above the tests make the edits and change the project in
 * place.
 */
#include "model/projectsnapshotcommand.h"
#include "model/subtitlecues.h"
#include "model/timelineedits.h"

#include "support/projectfixtures.h"

#include <gtest/gtest.h>

#include <QUndoStack>

#include <QMap>

#include <functional>
#include <random>

using namespace tovel;

namespace {

constexpr TimeUs kSec = 1000000;

// What the editor controller does for every undoable edit: copy, edit the live project, push.
template<typename Edit>
void recordEdit(QUndoStack &stack, Project &live, const QString &text, Edit edit)
{
    // The copy has to be taken before the edit runs, because the edit works on the live project
    // itself and would otherwise leave nothing to undo to.
    Project before = live;
    edit(live);
    // The stack takes ownership of the command, and push() calls redo() at once. That first redo
    // therefore applies the "after" snapshot to a project already in that state.
    stack.push(new ProjectSnapshotCommand(&live, std::move(before), live, text));
}

// One random edit of the kinds the controller makes.
void randomEdit(Project &p, std::mt19937 &rng)
{
    // Values 0 to 8 have their own case below and 9 falls to the default. A case that finds
    // nothing to work on changes nothing, yet the caller still records it as an undo step.
    std::uniform_int_distribution<int> pick(0, 9);
    // Needs at least one track, since an empty list would give the distribution an upper bound of
    // -1. The reference is valid only until the track list changes.
    const auto anyTrack = [&]() -> Track & {
        return p.tracks[std::uniform_int_distribution<int>(0, int(p.tracks.size()) - 1)(rng)];
    };
    switch (pick(rng)) {
    case 0: { // split every clip long enough at its middle
        for (Track &t : p.tracks) {
            // The size is read again on each pass because a split adds a clip. The extra ++i steps
            // over the new right half, so a clip is split at most once per edit.
            for (qsizetype i = 0; i < t.clips.size(); ++i) {
                Clip right;
                if (splitClipAt(t.clips[i], right, t.clips[i].timelineDurationUs / 2)) {
                    right.id += QStringLiteral("-r%1").arg(rng() % 1000);
                    t.clips.insert(i + 1, right);
                    ++i;
                }
            }
        }
        break;
    }
    case 1: { // move a clip to a free place
        Track &t = anyTrack();
        if (t.clips.isEmpty())
            break;
        const int i = std::uniform_int_distribution<int>(0, int(t.clips.size()) - 1)(rng);
        // The wished start is a whole second from 0 to 19. The index i names the clip being moved;
        // case 3 passes -1 because its clip is not in the track yet.
        t.clips[i].timelineStartUs = findFreeClipStart(p, t, i, TimeUs(rng() % 20) * kSec,
                                                       t.clips[i].timelineDurationUs, true, 0, {});
        break;
    }
    case 2: { // keyframe
        Track &t = anyTrack();
        if (!t.clips.isEmpty())
            setKeyframe(t.clips.first().opacity.keyframes, TimeUs(rng() % 1000) * 1000, (rng() % 100) / 100.0);
        break;
    }
    case 3: { // new clip on a fitting track
        Clip c;
        c.id = QStringLiteral("new-%1").arg(rng());
        c.type = ClipType(rng() % 6);
        c.timelineDurationUs = kSec;
        c.srcOutUs = kSec;
        // This call may add a track, so the result is an index and the track is looked up
        // afterwards.
        const int ti = findOrCreateTrackFor(p, c.type, rng() % 2);
        c.timelineStartUs = findFreeClipStart(p, p.tracks[ti], -1, 0, kSec, false, 0, {});
        p.tracks[ti].clips.append(c);
        break;
    }
    case 4: { // asset
        Asset a;
        a.name = QStringLiteral("asset %1").arg(rng());
        a.durationUs = TimeUs(rng() % 100) * kSec;
        addAsset(p, a);
        break;
    }
    case 5: // settings
        p.projectName = QStringLiteral("name %1").arg(rng() % 50);
        // Gives a width of 640, 960, 1280 or 1600. It must be set before the clips are conformed,
        // as the new canvas size is passed on from the project.
        p.width = 640 + int(rng() % 4) * 320;
        conformClipsToCanvas(p, p.width, p.height, double(rng() % 20), 0);
        break;
    case 6: // bookmark and background
        p.bookmarks.append({TimeUs(rng() % 100) * kSec, QStringLiteral("mark")});
        // Flips the value between 0 and 1.
        p.background.kind = 1 - p.background.kind;
        break;
    case 7: { // effect parameter
        for (Track &t : p.tracks) {
            for (Clip &c : t.clips) {
                if (!c.effects.isEmpty()) {
                    c.effects.first().parameters[QStringLiteral("amount")] = double(rng() % 10);
                    // Leaves the whole function, not just the inner loop, so one edit changes a
                    // single clip.
                    return;
                }
            }
        }
        break;
    }
    case 8: { // remove a clip
        Track &t = anyTrack();
        if (!t.clips.isEmpty())
            t.clips.removeAt(std::uniform_int_distribution<int>(0, int(t.clips.size()) - 1)(rng));
        break;
    }
    default: { // subtitle cue edit
        for (Track &t : p.tracks) {
            for (Clip &c : t.clips) {
                if (!c.subtitleCues.isEmpty()) {
                    c.subtitleCues.first().text = QStringLiteral("cue %1").arg(rng() % 100);
                    sortSubtitleCues(c.subtitleCues);
                    return;
                }
            }
        }
        break;
    }
    }
}

} // namespace

TEST(ProjectSnapshotCommand, UndoAndRedoSwapWholeSnapshots)
{
    Project live = test::makeRichProject();
    const Project first = live;
    QUndoStack stack;
    // Qt accepts an undo limit only while the stack is empty, so it is set before the first push.
    stack.setUndoLimit(50);

    recordEdit(stack, live, "Split at current time", [](Project &p) {
        Track &t = p.tracks[2];
        Clip right;
        // The offset counts from the clip's start. A failed ASSERT returns from this lambda only,
        // so the test goes on and the clip count below fails too.
        ASSERT_TRUE(splitClipAt(t.clips[0], right, 2 * kSec));
        right.id = "clip-a-2";
        t.clips.insert(1, right);
    });
    const Project afterSplit = live;
    EXPECT_EQ(live.tracks[2].clips.size(), 4);
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Split at current time");

    recordEdit(stack, live, "Project settings", [](Project &p) {
        p.width = 720;
        p.height = 1280;
        p.sampleRate = 96000;
        p.background.color = Qt::red;
        p.bookmarks.clear();
        p.assets.remove("asset-other");
        p.assetOrder.removeAll("asset-other");
    });
    const Project afterSettings = live;
    // Two commands never merge, whatever their texts.
    recordEdit(stack, live, "Project settings", [](Project &p) { p.fps = 60; });
    EXPECT_EQ(stack.count(), 3);

    stack.undo();
    // Compares entire projects, so a field the snapshot lost would show up here.
    EXPECT_EQ(live, afterSettings);
    stack.undo();
    EXPECT_EQ(live, afterSplit);
    stack.undo();
    EXPECT_EQ(live, first);
    EXPECT_FALSE(stack.canUndo());
    stack.redo();
    EXPECT_EQ(live, afterSplit);
    stack.redo();
    stack.redo();
    // Each snapshot holds the whole project, so the last one carries the width of the earlier edit
    // as well as its own frame rate.
    EXPECT_EQ(live.fps, 60);
    EXPECT_EQ(live.width, 720);

    // Editing the live project after an undo leaves the snapshots alone.
    stack.undo();
    // The next undo must overwrite these changes, and the redo after it must not bring them back.
    // Either would fail if the live project shared writable data with a snapshot.
    live.tracks[2].clips[0].opacity.keyframes.clear();
    live.projectName = "edited in place";
    stack.undo();
    EXPECT_EQ(live, afterSplit);
    stack.redo();
    EXPECT_EQ(live, afterSettings);
}

TEST(ProjectSnapshotCommand, RestoringTheEditedStateKeepsWhatNoEditRecords)
{
    // Three tracks told apart by their clips; the live project's view settings and descriptive data
    // were changed after each step, without one.
    Project live = test::makeRichProject();
    // The move from index 0 to 2 below needs three tracks.
    ASSERT_GE(live.tracks.size(), 3);
    for (qsizetype i = 0; i < live.tracks.size(); ++i) {
        Clip marker;
        // The marker is appended last, so it can be read back with constLast() and follows its
        // track through moves, where an index would not.
        marker.id = QStringLiteral("marker-%1").arg(i);
        live.tracks[i].clips.append(marker);
    }
    // Returns a pointer into the given project, or null if no track holds the marker. Look it up
    // again after each undo or redo, since those may replace the tracks.
    const auto viewOf = [](const Project &p, const QString &markerId) -> const Track * {
        for (const Track &t : p.tracks) {
            for (const Clip &clip : t.clips) {
                if (clip.id == markerId)
                    return &t;
            }
        }
        return nullptr;
    };
    QUndoStack stack;
    const auto record = [&](const QString &text, const std::function<void(Project &)> &edit) {
        Project before = live;
        edit(live);
        stack.push(new ProjectSnapshotCommand(&live, std::move(before), live, text,
                                              ProjectSnapshotCommand::Restore::EditedState));
    };
    record("Move track", [](Project &p) { p.tracks.move(0, 2); });
    record("Delete track", [](Project &p) { p.tracks.removeAt(1); });
    record("Edit clip", [](Project &p) { p.tracks[0].clips[0].name = "edited"; });
    const qsizetype count = live.tracks.size();
    // Starting from markers 0, 1, 2, the move gives 1, 2, 0 and the deletion leaves 1, 0. Marker 1
    // thus gets height 1.5 and marker 0 gets 2.5, so restoring heights by index would swap them
    // after the undos.
    for (qsizetype i = 0; i < count; ++i) {
        live.tracks[i].heightScale = 1.5 + double(i);
        live.tracks[i].showWaveform = true;
    }
    const QMap<QString, double> heights = [&] {
        QMap<QString, double> out;
        for (const Track &t : live.tracks)
            out.insert(t.clips.constLast().id, t.heightScale);
        return out;
    }();
    live.projectName = "renamed";
    live.author = "someone";
    live.description = "described";
    const QString id = live.id;

    for (int i = 0; i < 3; ++i)
        stack.undo();
    for (const auto &[marker, height] : heights.asKeyValueRange()) {
        const Track *track = viewOf(live, marker);
        ASSERT_TRUE(track) << marker.toStdString();
        EXPECT_EQ(track->heightScale, height) << marker.toStdString();
        EXPECT_TRUE(track->showWaveform);
    }
    // The deleted track comes back as it was when deleted.
    ASSERT_EQ(live.tracks.size(), count + 1);
    EXPECT_EQ(live.projectName, "renamed");
    EXPECT_EQ(live.author, "someone");
    EXPECT_EQ(live.description, "described");
    EXPECT_EQ(live.id, id);
    for (int i = 0; i < 3; ++i)
        stack.redo();
    EXPECT_EQ(live.tracks.at(0).clips.at(0).name, "edited");
    for (const auto &[marker, height] : heights.asKeyValueRange())
        EXPECT_EQ(viewOf(live, marker)->heightScale, height) << marker.toStdString();
    EXPECT_EQ(live.projectName, "renamed");
}

TEST(ProjectSnapshotCommand, NullProjectDoesNothing)
{
    Project before;
    Project after = before;
    after.projectName = "after";
    ProjectSnapshotCommand command(nullptr, before, after, "Nothing");
    command.redo();
    command.undo();
    EXPECT_EQ(command.text(), "Nothing");
    // QUndoCommand uses -1 for commands that take no part in merging.
    EXPECT_EQ(command.id(), -1);
    EXPECT_EQ(command.childCount(), 0);

    Project live = before;
    ProjectSnapshotCommand real(&live, before, after, "Rename");
    // No stack is involved here, so the first redo has to be called by hand.
    real.redo();
    EXPECT_EQ(live.projectName, "after");
    real.undo();
    EXPECT_EQ(live, before);
}

// Any sequence of edits: undoing all gives back the first project, redoing all the last; past the
// limit of 50 steps, undo goes back only as far as the stack holds.
TEST(ProjectSnapshotCommand, PropertyUndoAllRedoAll)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        Project live = test::makeRichProject();
        QUndoStack stack;
        stack.setUndoLimit(50);
        // Seeds 3, 6, 9 and 12 make 70 edits and so overrun the limit. The others make from 8
        // (seed 1) to 38 (seed 11) and stay below it.
        const int edits = seed % 3 == 0 ? 70 : 5 + int(seed) * 3;
        // Entry i is the project after i edits, so the list ends with edits + 1 entries.
        QList<Project> states = {live};
        for (int i = 0; i < edits; ++i) {
            recordEdit(stack, live, QStringLiteral("Edit %1").arg(i), [&](Project &p) { randomEdit(p, rng); });
            states.append(live);
        }
        const Project last = live;
        int undone = 0;
        while (stack.canUndo()) {
            stack.undo();
            ++undone;
            // With 70 edits the first undo must give state 69, and the fiftieth and last gives
            // state 20.
            ASSERT_EQ(live, states.at(edits - undone)) << "after " << undone << " undos";
        }
        EXPECT_EQ(undone, std::min(edits, 50));
        if (edits <= 50) {
            EXPECT_EQ(live, states.first());
        }
        while (stack.canRedo())
            stack.redo();
        EXPECT_EQ(live, last);
    }
}
