// The global actions: their rows, rebinding and its persistence, and what each id runs.
#include "controller/controllerharness.h"
#include "controller/settingskeys.h"

#include <QSettings>
#include <QSignalSpy>

using namespace tovel;
using namespace tovel::test;

namespace {

// Checks the controller's global actions against a fixed table of ids, labels and default keys,
// then rebinds keys and runs actions by id. Each test makes its own controller on the fixture's
// empty settings, so the defaults hold at the start. The persistence tests destroy one controller
// and make a second, which leaves the stored settings as the link between the two. The command
// tests judge an action by the project, selection, signals and settings it leaves behind.
class Actions : public ControllerTest {};

// One expected row of the actions list. The members are plain C strings, compared as text with
// what the controller returns.
struct ActionRow {
    const char *id;
    const char *label;
    const char *keys;
};

// The order counts as well as the content: rows are compared index by index, and the rebinding
// tests read "split" at index 11, counted from 0. A row added above it shifts that index.
const ActionRow kRows[] = {
    {"newProject", "New project", "Ctrl+N"},
    {"open", "Open project", "Ctrl+O"},
    {"save", "Save project", "Ctrl+S"},
    {"playPause", "Play/Pause", "Space"},
    {"delete", "Delete selection", "Delete"},
    {"undo", "Undo", "Ctrl+Z"},
    {"redo", "Redo", "Ctrl+Shift+Z"},
    {"copy", "Copy selection", "Ctrl+C"},
    {"cut", "Cut selection", "Ctrl+X"},
    {"paste", "Paste at current time", "Ctrl+V"},
    {"duplicate", "Duplicate selected clip", "Ctrl+D"},
    {"split", "Split at current time", "S"},
    {"merge", "Merge adjacent clips", "Ctrl+M"},
    {"separateAudio", "Separate audio", "Ctrl+Shift+S"},
    {"unlink", "Unlink audio", "Ctrl+Shift+U"},
    {"clearSelection", "Clear selection", "Escape"},
    {"selectAll", "Select all clips", "Ctrl+A"},
    {"nudgeLeft", "Move selection left a little", "Alt+Left"},
    {"nudgeRight", "Move selection right a little", "Alt+Right"},
    {"toggleGuides", "Toggle guides", "G"},
};

TEST_F(Actions, RowsCarryIdLabelAndTheDefaultKeys)
{
    auto c = makeController();
    const QVariantList rows = c->actions();
    // An assertion that ends the test, because the loop below indexes kRows by the row number and
    // would read past its end if the controller returned more rows.
    ASSERT_EQ(rows.size(), qsizetype(std::size(kRows)));
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        SCOPED_TRACE(kRows[i].id);
        // A QVariantMap gives its keys sorted, so the expected list must be in alphabetical order.
        // The exact comparison also fails on an additional key.
        EXPECT_EQ(row.keys(), (QStringList{"id", "label", "shortcut"}));
        EXPECT_EQ(row.value("id").toString(), kRows[i].id);
        EXPECT_EQ(row.value("label").toString(), kRows[i].label);
        EXPECT_EQ(row.value("shortcut").toString(), kRows[i].keys);
        EXPECT_EQ(c->shortcutFor(kRows[i].id), kRows[i].keys);
    }
    EXPECT_TRUE(c->shortcutFor("Split").isEmpty()); // ids are compared exactly
    EXPECT_TRUE(c->shortcutFor("").isEmpty());
}

TEST_F(Actions, RebindingShowsAtOnceAndLastsAcrossControllers)
{
    {
        auto c = makeController();
        QSignalSpy changed(c.get(), &AppController::shortcutsChanged);
        c->setShortcut("split", "Ctrl+K");
        // The spy is never cleared, so the counts add up: 1 after the first binding, 2 after the
        // second.
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(c->actions().at(11).toMap().value("shortcut").toString(), "Ctrl+K");
        // The same text again still announces itself.
        c->setShortcut("split", "Ctrl+K");
        EXPECT_EQ(changed.count(), 2);
        // A clash with another action is accepted: both rows carry the keys.
        c->setShortcut("merge", "Ctrl+S");
        EXPECT_EQ(c->shortcutFor("merge"), "Ctrl+S");
        EXPECT_EQ(c->shortcutFor("save"), "Ctrl+S");
        // Keys are stored as given, without normalising.
        c->setShortcut("paste", "ctrl+shift+v");
    }
    // The first controller is gone by now, so the bindings below can only come from the settings.
    // "undo" was never rebound and still shows its default.
    auto next = makeController();
    EXPECT_EQ(next->shortcutFor("split"), "Ctrl+K");
    EXPECT_EQ(next->shortcutFor("merge"), "Ctrl+S");
    EXPECT_EQ(next->shortcutFor("save"), "Ctrl+S");
    EXPECT_EQ(next->shortcutFor("paste"), "ctrl+shift+v");
    EXPECT_EQ(next->shortcutFor("undo"), "Ctrl+Z");
}

TEST_F(Actions, AnEmptyBindingLastsForTheSessionOnly)
{
    {
        auto c = makeController();
        c->setShortcut("split", "");
        EXPECT_TRUE(c->shortcutFor("split").isEmpty());
        EXPECT_TRUE(c->actions().at(11).toMap().value("shortcut").toString().isEmpty());
    }
    // The key was written, yet the next controller shows the default S: a stored entry alone does
    // not decide what is shown after a restart.
    EXPECT_TRUE(QSettings().contains("shortcuts/split"));
    auto next = makeController();
    EXPECT_EQ(next->shortcutFor("split"), "S");
}

TEST_F(Actions, UnknownIdsWriteNothingAndRunNothing)
{
    auto c = makeController();
    // Connected once the controller is built, so signals sent during its construction are not
    // counted.
    SignalRecorder rec(c.get());
    c->setShortcut("frobnicate", "Ctrl+F");
    c->triggerAction("frobnicate");
    // Differs from the real id "undo" only in its capital letter, so it must count as unknown.
    c->triggerAction("Undo");
    EXPECT_TRUE(rec.names().isEmpty());
    QSettings settings;
    // Within the group, childKeys lists just the stored bindings. It also shows that making a
    // controller does not write the defaults out.
    settings.beginGroup(settingskeys::shortcutsGroup);
    EXPECT_TRUE(settings.childKeys().isEmpty());
    EXPECT_TRUE(c->lastMessage().isEmpty());
}

TEST_F(Actions, EachActionRunsItsCommand)
{
    auto c = makeController();
    // Clips of one file with sound, so that they can be merged and have their sound separated.
    Project p = ProjectBuilder().track(TrackType::Video).clip(0, 4).clip(4, 1).build();
    Asset media;
    media.id = "media";
    media.kind = AssetKind::Video;
    media.durationUs = 60000000;
    media.hasAudio = media.hasAudioKnown = true;
    addAsset(p, media);
    // Both clips get the same asset id and path, which ties them to the one file registered above.
    for (Clip &clip : p.tracks[0].clips) {
        clip.assetId = "media";
        clip.path = "/media/take.mp4";
    }
    AppControllerTestAccess::loadProject(*c, p);
    // Returns a copy of the track's clips, read anew at each call, so no check looks at clips from
    // before the command.
    const auto clips = [&] { return c->project().tracks.at(0).clips; };

    // One step: an optional preparation, the action's id, and a check made right after the action
    // ran.
    struct Case {
        const char *id;
        std::function<void()> arrange;
        std::function<bool()> happened;
    };
    // These spies live through the whole sequence. Each of the three ids is triggered once, hence
    // the expected count of 1.
    QSignalSpy newRequested(c.get(), &AppController::newProjectRequested);
    QSignalSpy openRequested(c.get(), &AppController::openRequested);
    QSignalSpy saveRequested(c.get(), &AppController::saveRequested);
    // Gives "undo" an edit to take back. The "redo" step after it restores the same bookmark.
    const auto describe = [&] {
        c->editProject("Add bookmark", [](Project &p) {
            p.bookmarks.append({0, "x"});
            return true;
        });
    };
    // The steps share one controller and build on each other, so their order matters. The clips
    // start as 0-4 s and 4-5 s; the duplicate lands at 5 s and is deleted again. The 1 s clip is
    // pasted at 5 s, and the 4 s clip is cut and pasted there too, covering 5-9 s. Splitting at 6
    // s leaves 1 s at index 2, and merging brings back 4 s.
    const Case cases[] = {
        {"newProject", nullptr, [&] { return newRequested.count() == 1; }},
        {"open", nullptr, [&] { return openRequested.count() == 1; }},
        {"save", nullptr, [&] { return saveRequested.count() == 1; }},
        {"playPause", nullptr, [&] { return c->playing() && c->playback()->isPlaying(); }},
        {"playPause", nullptr, [&] { return !c->playing() && !c->playback()->isPlaying(); }},
        {"undo", describe, [&] { return c->project().bookmarks.isEmpty() && c->redoAvailable(); }},
        {"redo", nullptr, [&] { return c->project().bookmarks.size() == 1; }},
        {"toggleGuides", nullptr,
         [&] { return c->guidesEnabled() && QSettings().value(settingskeys::guidesEnabled).toBool(); }},
        {"toggleGuides", nullptr,
         [&] { return !c->guidesEnabled() && !QSettings().value(settingskeys::guidesEnabled).toBool(); }},
        {"selectAll", nullptr, [&] { return c->selection().size() == 2 && c->selectedClip() == 1; }},
        {"clearSelection", [&] { c->selectClip(0, 0); },
         [&] { return c->selectedClip() == -1 && c->selection().isEmpty(); }},
        {"duplicate", [&] { c->selectClip(0, 0); },
         [&] { return clips().size() == 3 && clips().at(2).timelineStartUs == 5000000 && c->selectedClip() == 2; }},
        {"delete", nullptr, [&] { return clips().size() == 2 && c->selectedClip() == -1; }},
        {"copy", [&] { c->selectClip(0, 1); }, [&] { return clips().size() == 2; }},
        {"paste", [&] { c->setPlayheadSeconds(5); },
         [&] { return clips().size() == 3 && clips().at(2).timelineStartUs == 5000000; }},
        {"cut", [&] { c->selectClip(0, 0); },
         [&] { return clips().size() == 2 && clips().at(0).timelineStartUs == 4000000; }},
        {"paste", nullptr, [&] { return clips().size() == 3 && clips().at(2).timelineDurationUs == 4000000; }},
        {"nudgeRight", [&] { c->selectClip(0, 0); }, [&] { return clips().at(0).timelineStartUs == 4100000; }},
        {"nudgeLeft", nullptr, [&] { return clips().at(0).timelineStartUs == 4000000; }},
        {"split", [&] { c->setPlayheadSeconds(6); },
         [&] { return clips().size() == 4 && clips().at(2).timelineDurationUs == 1000000; }},
        {"merge", [&] { c->selectClip(0, 2); },
         [&] { return clips().size() == 3 && clips().at(2).timelineDurationUs == 4000000; }},
        {"separateAudio", [&] { c->selectClip(0, 2); },
         [&] { return c->project().tracks.size() == 2 && c->project().tracks.at(1).clips.size() == 1; }},
        {"unlink", nullptr, [&] { return clips().at(2).linkId.isEmpty() && clips().at(2).suppressEmbeddedAudio; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.id);
        // A step with nullptr holds an empty std::function, and calling that would throw.
        if (k.arrange)
            k.arrange();
        c->triggerAction(k.id);
        EXPECT_TRUE(k.happened());
    }
    // Only the signal: the interface runs the new-project flow, asking about unsaved changes first.
    EXPECT_EQ(c->project().bookmarks.size(), 1);
}

TEST_F(Actions, UndoAndRedoOnAnEmptyStackAndCutWithNothingSelectedDoNothing)
{
    auto c = makeController();
    // A copy, so that it keeps the starting state while the actions run on the controller.
    const Project before = c->project();
    SignalRecorder rec(c.get());
    // "split" is left out because it reports a message, which the check for no signals would
    // catch.
    for (const char *id : {"undo", "redo", "cut", "copy", "delete", "paste", "nudgeLeft", "nudgeRight", "merge",
                           "duplicate", "separateAudio", "unlink"})
        c->triggerAction(id);
    EXPECT_EQ(c->project(), before);
    EXPECT_FALSE(c->undoAvailable());
    EXPECT_FALSE(c->hasUnsavedChanges());
    EXPECT_TRUE(rec.names().isEmpty());

    // A split with no clip under the playhead says so, and does nothing else.
    c->triggerAction("split");
    EXPECT_EQ(c->project(), before);
    EXPECT_FALSE(c->undoAvailable());
    // The recorder was silent until here, so this one name is all that the split emitted.
    EXPECT_EQ(rec.names(), QStringList{"lastMessageChanged"});
    EXPECT_EQ(c->lastMessage(), QString::fromUtf8("Nothing to split here \u2014 move to a clip first"));
    EXPECT_TRUE(c->lastMessageIsError());
}

} // namespace
