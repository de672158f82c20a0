// Transitions: added, replaced, retimed, re-kinded and removed with their limits; the automatic
// crossfades where clips overlap and their pruning; the kinds and categories of the installed
// packages (the fixture packages "wipe" and "push").
#include "controller/controllerharness.h"

#include "compositor/transitioncatalog.h"
#include "controller/transitionupkeep.h"
#include "support/packagefixtures.h"

#include <QSignalSpy>

#include <functional>
#include <tuple>

using namespace tovel;
using namespace tovel::test;

namespace {

// Times in the project are whole microseconds, so one second is 1000000.
constexpr TimeUs kSec = 1000000;

// Leaves the clip type at its default. The fixture's load() sets it afterwards, while the upkeep
// test uses the clips as they are.
Clip clipAt(const QString &id, TimeUs start, TimeUs duration)
{
    Clip clip;
    clip.id = id;
    clip.timelineStartUs = start;
    clip.timelineDurationUs = duration;
    clip.srcOutUs = duration;
    return clip;
}

// Kind and parameters keep their defaults; a test that needs others sets them on the result.
Transition transitionBetween(const QString &id, const QString &from, const QString &to, TimeUs duration)
{
    Transition t;
    t.id = id;
    t.fromClipId = from;
    t.toClipId = to;
    t.durationUs = duration;
    return t;
}

// The transition catalog is shared by the whole process and is not owned by the controller. The
// fixture therefore fills it with the test packages before each test and empties it afterwards, so
// that tests running later do not see these kinds.
class Transitions : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        TransitionCatalog::reload({packageFixturePath("transitions"), packageFixturePath("transition-kinds")});
        c = makeController();
    }

    void TearDown() override
    {
        // Reloading from a folder without packages leaves the catalog empty.
        TransitionCatalog::reload({tempPath("none")});
        ControllerTest::TearDown();
    }

    // One track of the type holding clips "a", "b" (and more) at these starts and lengths.
    void load(TrackType type, const QList<QPair<TimeUs, TimeUs>> &spans, const QList<Transition> &transitions = {})
    {
        Project p = ProjectBuilder().track(type).build();
        // Ids follow the position in the list, not the time: the first span is "a" even if it
        // starts last.
        for (int i = 0; i < spans.size(); ++i) {
            Clip clip = clipAt(QString(QChar('a' + i)), spans.at(i).first, spans.at(i).second);
            // Audio and text tracks get video clips too, so where such a track takes no
            // transition, the reason is the track's type and not the clip's.
            clip.type = type == TrackType::Shape ? ClipType::Shape : ClipType::Video;
            p.tracks[0].clips.append(clip);
        }
        p.tracks[0].transitions = transitions;
        AppControllerTestAccess::loadProject(*c, p);
        // Rows of a table share one controller. Loading starts a fresh undo history and this call
        // drops the selection, so a row can expect zero steps and a selected track of -1 whatever
        // the row before it did.
        c->clearSelection();
    }

    // The reference points into the controller's current project. Read what is needed before the
    // next edit or undo and fetch it again afterwards, since either may replace the lists behind
    // it.
    const Track &track() const { return c->project().tracks.at(0); }
    // Counts the steps in the stack, including those that were undone and could be redone.
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }
    // Needs at least one recorded step, since the index is taken from the end of the stack.
    QString lastStep() { return AppControllerTestAccess::undoStack(*c).text(steps() - 1); }

    std::unique_ptr<AppController> c;
};

TEST_F(Transitions, AddedToTheNextAdjacentClip)
{
    // The same call is made for each row, and an empty "to" means that it must leave no trace in
    // the project, the history or the selection.
    struct Row {
        const char *what;
        TrackType type;
        QList<QPair<TimeUs, TimeUs>> spans;
        int clip;
        const char *kind;
        double seconds;
        // Expected: the incoming clip's id (empty: nothing added), the kind and the length.
        const char *to;
        const char *wantKind;
        TimeUs wantUs;
    };
    // A gap of 1000 µs still counts as adjacent, one of 2000 µs does not. For overlapping clips
    // the overlap replaces the requested length: with the first clip ending at 2 s and the next
    // starting at 1.2 s, 3 s becomes 0.8 s. With several clips starting inside, the earliest start
    // wins: "c" at 2 s comes before "b" at 3 s, and the length runs to the end of "a" at 4 s,
    // although "c" itself lasts only half a second. Kinds are matched with their case, so "Wipe"
    // is unknown.
    const Row rows[] = {
        {"butted", TrackType::Video, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, 0, "wipe", 0.75, "b", "wipe", 750000},
        {"1 ms apart", TrackType::Video, {{0, 2 * kSec}, {2 * kSec + 1000, 2 * kSec}}, 0, "push", 0.5, "b", "push",
         500000},
        {"2 ms apart", TrackType::Video, {{0, 2 * kSec}, {2 * kSec + 2000, 2 * kSec}}, 0, "wipe", 0.5, "", "", 0},
        {"the last clip", TrackType::Video, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, 1, "wipe", 0.5, "", "", 0},
        {"at least 0.1 s", TrackType::Video, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, 0, "wipe", 0.01, "b", "wipe",
         100000},
        {"an unknown kind is a crossfade", TrackType::Video, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, 0, "Wipe", 0.5,
         "b", "crossfade", 500000},
        {"overlapping: the overlap", TrackType::Video, {{0, 2 * kSec}, {1200000, 2 * kSec}}, 0, "wipe", 3, "b",
         "wipe", 800000},
        {"the first of several starting inside", TrackType::Video,
         {{0, 4 * kSec}, {3 * kSec, 2 * kSec}, {2 * kSec, 500000}}, 0, "wipe", 1, "c", "wipe", 2 * kSec},
        {"listed before in the track", TrackType::Video, {{5 * kSec, kSec}, {0, 5 * kSec}}, 1, "push", 1, "a", "push",
         kSec},
        {"a shape track", TrackType::Shape, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, 0, "wipe", 0.5, "b", "wipe",
         500000},
        {"an audio track", TrackType::Audio, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, 0, "wipe", 0.5, "", "", 0},
        {"a text track", TrackType::Text, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, 0, "wipe", 0.5, "", "", 0},
        {"no such clip", TrackType::Video, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, 2, "wipe", 0.5, "", "", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        load(row.type, row.spans);
        c->addTransition(0, row.clip, row.kind, row.seconds);
        // There is no track 1, so this second call must add nothing; the checks below still expect
        // a single transition and a single step.
        c->addTransition(1, row.clip, row.kind, row.seconds);
        if (QString(row.to).isEmpty()) {
            EXPECT_TRUE(track().transitions.isEmpty());
            EXPECT_EQ(steps(), 0);
            EXPECT_EQ(c->selectedTransitionTrack(), -1);
            continue;
        }
        ASSERT_EQ(track().transitions.size(), 1);
        const Transition &t = track().transitions.at(0);
        EXPECT_EQ(t.fromClipId, track().clips.at(row.clip).id);
        EXPECT_EQ(t.toClipId, row.to);
        EXPECT_EQ(t.kind, row.wantKind);
        EXPECT_EQ(t.durationUs, row.wantUs);
        EXPECT_TRUE(t.parameters.isEmpty());
        // 36 characters is the length of a UUID written with hyphens and without braces, so a new
        // id was generated.
        EXPECT_EQ(t.id.size(), 36);
        ASSERT_EQ(steps(), 1);
        EXPECT_EQ(lastStep(), "Add transition");
        // The new transition is selected.
        EXPECT_EQ(c->selectedTransitionTrack(), 0);
        EXPECT_EQ(c->selectedTransitionLeftClip(), row.clip);
        EXPECT_EQ(c->selectedTransitionData().value("id"), t.id);
    }
}

TEST_F(Transitions, ASecondAddReplacesKindAndLengthAndKeepsTheId)
{
    Transition old = transitionBetween("t-1", "a", "b", 300000);
    // The old transition has a kind and a parameter of its own, so the test can tell a replacement
    // that clears the parameters from one that only swaps kind and length.
    old.kind = "push";
    old.parameters = {{"angle", 180.0}};
    load(TrackType::Video, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, {old});
    c->addTransition(0, 0, "wipe", 1.25);
    ASSERT_EQ(track().transitions.size(), 1);
    const Transition &t = track().transitions.at(0);
    EXPECT_EQ(t.id, "t-1");
    EXPECT_EQ(t.kind, "wipe");
    EXPECT_EQ(t.durationUs, 1250000);
    EXPECT_TRUE(t.parameters.isEmpty());
    EXPECT_EQ(lastStep(), "Replace transition");
    c->undo();
    // Fetched again after the undo. Comparing the whole transition shows that the angle comes back
    // along with the kind and the length.
    EXPECT_EQ(track().transitions.at(0), old);
}

TEST_F(Transitions, LengthsOfOverlappingAndButtedTransitions)
{
    struct Row {
        const char *what;
        QList<QPair<TimeUs, TimeUs>> spans;
        double seconds;
        TimeUs want;
        // For overlapping clips this is the end of "a" minus the new length: 2 s - 1.2 s gives
        // 800000. For butted clips it is the old start, as the incoming clip stays where it is.
        TimeUs incomingStart;
    };
    // The upper limit for an overlap of clips of 2 s and 3 s is 2 s - 50 ms = 1950000. With clips
    // of 120 ms it would be 70 ms, below the minimum of 100 ms; the minimum wins, and "b" starts
    // at 120 - 100 = 20 ms. Butted clips have no upper limit, so 10 s is kept even though both
    // clips are shorter.
    const Row rows[] = {
        // The overlap follows the length and stays 50 ms short of the shorter clip.
        {"overlapping, too long", {{0, 2 * kSec}, {1500000, 3 * kSec}}, 10, 1950000, 50000},
        {"overlapping", {{0, 2 * kSec}, {1500000, 3 * kSec}}, 1.2, 1200000, 800000},
        {"overlapping, too short", {{0, 2 * kSec}, {1500000, 3 * kSec}}, 0.01, 100000, 1900000},
        {"overlapping clips too short for a margin", {{0, 120000}, {60000, 120000}}, 1, 100000, 20000},
        {"butted: no upper limit", {{0, 2 * kSec}, {2 * kSec, 3 * kSec}}, 10, 10 * kSec, 2 * kSec},
        {"butted, too short", {{0, 2 * kSec}, {2 * kSec, 3 * kSec}}, 0.01, 100000, 2 * kSec},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        load(TrackType::Video, row.spans, {transitionBetween("t-1", "a", "b", 500000)});
        c->selectTransition(0, 0);
        QSignalSpy selected(c.get(), &AppController::selectedTransitionDataChanged);
        c->setTransitionDuration(0, "t-1", row.seconds);
        EXPECT_EQ(track().transitions.at(0).durationUs, row.want);
        EXPECT_EQ(track().clips.at(1).timelineStartUs, row.incomingStart);
        // The overlap changes by moving the incoming clip, not by trimming it, so its length stays
        // that of the row.
        EXPECT_EQ(track().clips.at(1).timelineDurationUs, row.spans.at(1).second);
        EXPECT_EQ(lastStep(), "Transition duration");
        EXPECT_GE(selected.count(), 1);
        // What the inspector shows is the window the clips give.
        EXPECT_DOUBLE_EQ(c->selectedTransitionData().value("duration").toDouble(), double(row.want) / 1e6);
    }
    // The same length again is recorded too; another id changes nothing.
    c->setTransitionDuration(0, "t-1", 0.01);
    // One step comes from the last row, whose load began a new history, and one from the repeated
    // length.
    EXPECT_EQ(steps(), 2);
    c->setTransitionDuration(0, "t-2", 1);
    // The id exists but track 3 does not, so this does nothing either.
    c->setTransitionDuration(3, "t-1", 1);
    EXPECT_EQ(steps(), 2);
}

TEST_F(Transitions, RemovingATransitionUndoesTheOverlapThatMadeIt)
{
    // Overlapping: the incoming clip moves to the outgoing clip's end, so no crossfade comes back.
    load(TrackType::Video, {{0, 2 * kSec}, {1500000, 3 * kSec}, {5 * kSec, kSec}},
         {transitionBetween("t-1", "a", "b", 500000)});
    c->selectTransition(0, 0);
    ASSERT_EQ(c->selectedTransitionTrack(), 0);
    // Set up after the selection was made, so the first recorded name belongs to the removal.
    SignalRecorder rec(c.get());
    c->removeTransition(0, "t-1");
    EXPECT_TRUE(track().transitions.isEmpty());
    // "b" moves from 1.5 s to 2 s and keeps its 3 s. If it stayed, the overlap of half a second
    // would bring in an automatic crossfade again. It now ends at 5 s, exactly where "c" begins.
    EXPECT_EQ(track().clips.at(1).timelineStartUs, 2 * kSec);
    EXPECT_EQ(track().clips.at(1).timelineDurationUs, 3 * kSec);
    EXPECT_EQ(lastStep(), "Remove transition");
    EXPECT_EQ(c->selectedTransitionTrack(), -1);
    EXPECT_EQ(c->selectedTransitionLeftClip(), -1);
    // The selection is cleared and announced before the edit.
    EXPECT_EQ(rec.names().first(), "selectedTransitionDataChanged");
    c->undo();
    // One undo restores both the clip's place and the transition, so they were a single step.
    EXPECT_EQ(track().clips.at(1).timelineStartUs, 1500000);
    EXPECT_EQ(track().transitions.size(), 1);

    // Butted: the clips stay; a selected transition elsewhere stays selected.
    load(TrackType::Video, {{0, 2 * kSec}, {2 * kSec, 3 * kSec}, {5 * kSec, kSec}},
         {transitionBetween("t-1", "a", "b", 500000), transitionBetween("t-2", "b", "c", 500000)});
    // Selects the transition from "b" to "c", whose place in the list changes when the one before
    // it is removed.
    c->selectTransition(0, 1);
    c->removeTransition(0, "t-1");
    EXPECT_EQ(track().clips.at(1).timelineStartUs, 2 * kSec);
    ASSERT_EQ(track().transitions.size(), 1);
    EXPECT_EQ(track().transitions.at(0).id, "t-2");
    // The remembered left clip is still "b" at index 1, as no clip has moved.
    EXPECT_EQ(c->selectedTransitionLeftClip(), 1);
    // No such transition or track: nothing.
    c->removeTransition(0, "t-1");
    // "t-2" does exist, but on track 0; an id is looked up only on the track that is named.
    c->removeTransition(1, "t-2");
    // The one step is the removal of "t-1", since the second load began a new history.
    EXPECT_EQ(steps(), 1);
}

TEST_F(Transitions, KindAndParameters)
{
    load(TrackType::Video, {{0, 2 * kSec}, {2 * kSec, 2 * kSec}}, {transitionBetween("t-1", "a", "b", 500000)});
    // Gives the transition a parameter first, so that there is something for the change of kind to
    // clear.
    c->setTransitionParam(0, "t-1", "softness", 0.3);
    c->setTransitionKind(0, "t-1", "wipe");
    const Transition &t = track().transitions.at(0);
    EXPECT_EQ(t.kind, "wipe");
    EXPECT_TRUE(t.parameters.isEmpty()); // a new kind starts from its defaults
    EXPECT_EQ(lastStep(), "Transition kind");

    struct Row {
        const char *key;
        double value;
        // The value with the type it must be stored as: a bool for a switch of the package, a
        // double for anything else.
        QVariant stored;
    };
    // A switch turns on only above one half: 0.7 is stored as true and 0.5 as false. Other values
    // go in unchanged, even 9 for a parameter whose maximum is 0.5.
    const Row rows[] = {
        {"reverse", 0.7, true},  // a switch of the package
        {"reverse", 0.5, false},
        {"softness", 0.3, 0.3},
        {"softness", 9, 9.0},    // no range imposed
        {"elsewhere", 0.7, 0.7}, // not a parameter of the package
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        const int before = steps();
        c->setTransitionParam(0, "t-1", row.key, row.value);
        EXPECT_EQ(track().transitions.at(0).parameters.value(row.key), row.stored);
        // The type is compared separately because QVariant can treat a number and a bool of equal
        // value as equal.
        EXPECT_EQ(track().transitions.at(0).parameters.value(row.key).typeId(), row.stored.typeId());
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(lastStep(), "Edit transition");
    }
    // The same value again is a step of its own.
    c->setTransitionParam(0, "t-1", "softness", 9);
    // Taken after the repeated value, so that step is included and the ignored calls below can be
    // measured against it.
    const int recorded = steps();
    // What changes nothing records nothing.
    c->setTransitionParam(0, "t-1", "", 1);
    // No transition has this id.
    c->setTransitionParam(0, "t-9", "softness", 1);
    c->setTransitionKind(0, "t-1", "wipe");      // already
    c->setTransitionKind(0, "t-1", "dissolve");  // not installed
    c->setTransitionKind(0, "t-1", "");
    EXPECT_EQ(steps(), recorded);

    // The inspector's rows: every parameter of the package with its value.
    c->selectTransition(0, 0);
    // Rows come from the package's description, not from the stored parameters. That is why
    // "elsewhere", though stored above, is not listed and the list has just two entries.
    const QVariantList params = c->selectedTransitionData().value("params").toList();
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(params.at(0).toMap(), (QVariantMap{{"key", "softness"},
                                                  {"label", "Softness"},
                                                  {"min", 0.0},
                                                  {"max", 0.5},
                                                  {"default", 0.1},
                                                  {"isBoolean", false},
                                                  {"value", 9.0}}));
    // The last value sent for the switch was 0.5, which was stored as false.
    EXPECT_EQ(params.at(1).toMap().value("value"), QVariant(false));

    c->setTransitionKind(0, "t-1", "push");
    EXPECT_EQ(track().transitions.at(0).kind, "push");
    EXPECT_TRUE(track().transitions.at(0).parameters.isEmpty());

    // Back to the crossfade, which the compositor draws without a package: one step.
    c->setTransitionParam(0, "t-1", "angle", 45);
    // Counted after the angle was set, so the difference below is the change of kind alone.
    const int beforeCrossfade = steps();
    // Accepted although no installed package provides this kind, whereas "dissolve" was refused
    // above. The angle set for "push" must be cleared here as well.
    c->setTransitionKind(0, "t-1", "crossfade");
    EXPECT_EQ(track().transitions.at(0).kind, "crossfade");
    EXPECT_TRUE(track().transitions.at(0).parameters.isEmpty());
    EXPECT_EQ(steps(), beforeCrossfade + 1);
    EXPECT_EQ(lastStep(), "Transition kind");
}

TEST_F(Transitions, KindsAndCategoriesOfTheInstalledPackages)
{
    // Only the two fixture packages are listed; the crossfade is not among them, as it has no
    // package. "push" comes without a preview strip and so reports an empty path and zero frames.
    const QVariantList kinds = c->transitionKinds();
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds.at(0).toMap(),
              (QVariantMap{{"kind", "push"},
                           {"label", "Push"},
                           {"category", "basic"},
                           {"previewStripPath", ""},
                           {"previewFrames", 0},
                           {"params", QVariantList{QVariantMap{{"key", "angle"},
                                                               {"label", "Direction"},
                                                               {"min", 0.0},
                                                               {"max", 360.0},
                                                               {"default", 90.0},
                                                               {"isBoolean", false}}}}}));
    const QVariantMap wipe = kinds.at(1).toMap();
    EXPECT_EQ(wipe.value("kind"), "wipe");
    EXPECT_EQ(wipe.value("category"), "wipes");
    EXPECT_EQ(wipe.value("previewStripPath"), packageFixturePath("transitions/wipe/preview_strip.png"));
    EXPECT_EQ(wipe.value("previewFrames"), 10);
    ASSERT_EQ(wipe.value("params").toList().size(), 2);
    EXPECT_EQ(wipe.value("params").toList().at(1).toMap().value("isBoolean"), true);

    EXPECT_EQ(c->transitionCategories(), (QVariantList{QVariantMap{{"id", "basic"}, {"label", "Basic"}},
                                                        QVariantMap{{"id", "wipes"}, {"label", "Wipes"}}}));

    // The same controller answers with empty lists after this reload, so it reads the shared
    // catalog at each call and keeps no copy from its creation.
    TransitionCatalog::reload({tempPath("none")});
    EXPECT_TRUE(c->transitionKinds().isEmpty());
    EXPECT_TRUE(c->transitionCategories().isEmpty());
}

// Runs without the fixture: syncTransitions works on a bare Project and needs neither a controller
// nor installed packages.
TEST(TransitionUpkeep, CrossfadesFollowOverlapsAndGoWhenClipsPart)
{
    struct Row {
        const char *what;
        TrackType type;
        QList<Clip> clips;
        QList<Transition> transitions;
        // The transitions after the upkeep: (from, to, length); new ones are crossfades.
        QList<std::tuple<QString, QString, TimeUs>> want;
    };
    // An overlap of 50000 µs makes a crossfade; with "b" starting 1 µs later only 49999 µs remain
    // and none is made. In the row of three clips "a" and "c" overlap by half a second too, but
    // "b" lies between them in time, so only a-b and b-c get one. A transition already there
    // survives a gap of 1000 µs with its own length and is dropped at 1001 µs.
    const Row rows[] = {
        {"an overlap of 0.3 s", TrackType::Video, {clipAt("a", 0, 2 * kSec), clipAt("b", 1700000, kSec)}, {},
         {{"a", "b", 300000}}},
        {"an overlap of exactly 50 ms", TrackType::Shape, {clipAt("a", 0, 2 * kSec), clipAt("b", 1950000, kSec)}, {},
         {{"a", "b", 50000}}},
        {"an overlap just under 50 ms", TrackType::Video, {clipAt("a", 0, 2 * kSec), clipAt("b", 1950001, kSec)}, {},
         {}},
        {"on an audio track none", TrackType::Audio, {clipAt("a", 0, 2 * kSec), clipAt("b", kSec, kSec)}, {}, {}},
        {"listed out of time order", TrackType::Video, {clipAt("b", 1500000, kSec), clipAt("a", 0, 2 * kSec)}, {},
         {{"a", "b", 500000}}},
        {"only neighbours in time", TrackType::Video,
         {clipAt("a", 0, 3 * kSec), clipAt("b", 2 * kSec, 3 * kSec), clipAt("c", 2500000, 3 * kSec)}, {},
         {{"a", "b", kSec}, {"b", "c", 2500000}}},
        {"an existing transition takes the overlap's length", TrackType::Video,
         {clipAt("a", 0, 2 * kSec), clipAt("b", 1200000, kSec)}, {transitionBetween("t", "a", "b", 500000)},
         {{"a", "b", 800000}}},
        {"butted clips keep an explicit transition", TrackType::Video,
         {clipAt("a", 0, 2 * kSec), clipAt("b", 2 * kSec + 1000, kSec)}, {transitionBetween("t", "a", "b", 500000)},
         {{"a", "b", 500000}}},
        {"more than 1 ms apart it goes", TrackType::Video,
         {clipAt("a", 0, 2 * kSec), clipAt("b", 2 * kSec + 1001, kSec)}, {transitionBetween("t", "a", "b", 500000)},
         {}},
        {"a clip that is gone takes it along", TrackType::Video, {clipAt("a", 0, 2 * kSec)},
         {transitionBetween("t", "a", "b", 500000)}, {}},
        {"reversed clips are no neighbours", TrackType::Video, {clipAt("a", 2 * kSec, kSec), clipAt("b", 0, 2 * kSec)},
         {transitionBetween("t", "a", "b", 500000)}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Project p = ProjectBuilder().track(row.type).build();
        p.tracks[0].clips = row.clips;
        p.tracks[0].transitions = row.transitions;
        const Project before = p;
        const bool changed = syncTransitions(p);
        // The return value has to say exactly whether the project was altered, so it is compared
        // with a real difference and not with a fixed expectation for each row.
        EXPECT_EQ(changed, p != before);
        QList<std::tuple<QString, QString, TimeUs>> got;
        for (const Transition &t : p.tracks.at(0).transitions) {
            got.append({t.fromClipId, t.toClipId, t.durationUs});
            // The transitions given by the rows have the id "t", so any other id belongs to one
            // that the upkeep made.
            if (t.id != "t") {
                EXPECT_EQ(t.kind, "crossfade");
                EXPECT_EQ(t.id.size(), 36);
            }
        }
        EXPECT_EQ(got, row.want);
        // A second pass finds nothing to do.
        EXPECT_FALSE(syncTransitions(p));
    }
}

TEST_F(Transitions, AnEditThatMakesOrEndsAnOverlapCarriesItsCrossfadeInTheSameStep)
{
    load(TrackType::Video, {{0, 2 * kSec}, {3 * kSec, 2 * kSec}});
    // The edit itself changes nothing but the start of "b". Whatever happens to the transitions
    // comes from the controller's own upkeep during editProject.
    const auto moveB = [this](TimeUs start) {
        c->editProject("Move clip", [start](Project &p) {
            p.tracks[0].clips[1].timelineStartUs = start;
            return true;
        });
    };
    // "a" ends at 2 s, so the overlap is 2000000 - 1700000 = 300000 µs and the crossfade takes
    // that length.
    moveB(1700000);
    ASSERT_EQ(track().transitions.size(), 1);
    EXPECT_EQ(track().transitions.at(0).durationUs, 300000);
    // A copy, not a reference, so it still holds the overlapped state after the next move.
    const Project overlapped = c->project();
    moveB(4 * kSec); // apart: the crossfade goes in the same step
    EXPECT_TRUE(track().transitions.isEmpty());
    // A single undo must restore the clip's start and the crossfade together, with the same id, as
    // the whole project is compared.
    c->undo();
    EXPECT_EQ(c->project(), overlapped);
    // An overlap of 30 ms makes none.
    load(TrackType::Video, {{0, 2 * kSec}, {3 * kSec, 2 * kSec}});
    // 30 ms is below the 50 ms that an automatic crossfade needs, so the clips overlap without
    // one.
    moveB(1970000);
    EXPECT_TRUE(track().transitions.isEmpty());
}

} // namespace
