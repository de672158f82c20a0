// Splitting at the playhead and at a time (linked groups split together), keeping one side of a
// cut, merging pieces of one file again, separating a video's sound and unlinking.
#include "controller/controllerharness.h"

#include "model/keyframetrack.h"

#include <QSignalSpy>

#include <cfenv>
#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// Times in the model are whole microseconds, while the builder and most controller calls take
// seconds as doubles.
constexpr TimeUs kSec = 1000000;
// The dash is outside ASCII, so the literal is decoded explicitly as UTF-8. The refusal is
// compared with this text character by character.
const QString kNothingToSplit = QString::fromUtf8("Nothing to split here \u2014 move to a clip first");

// The clip plays the file "media" from srcIn on, at speed 1.
void fromMedia(Clip &clip, TimeUs srcIn)
{
    clip.assetId = "media";
    clip.path = "/media/take.mp4";
    clip.srcInUs = srcIn;
    // Source range and timeline length are equal only at speed 1, so the clip needs its final
    // length before the call and any other speed must be set afterwards. A 4 s clip from source
    // second 2 gets the range 2 to 6 s.
    clip.srcOutUs = srcIn + clip.timelineDurationUs;
}

// Id and path match what fromMedia() writes into a clip, so a clip made there finds this asset.
// The sound is marked as known, so no probing is needed.
Asset mediaAsset()
{
    Asset asset;
    asset.id = "media";
    asset.path = "/media/take.mp4";
    asset.kind = AssetKind::Video;
    asset.durationUs = 60 * kSec;
    asset.hasAudio = true;
    asset.hasAudioKnown = true;
    return asset;
}

// Names come in the order of the list, not of time. The tests rely on this to see where a new part
// was inserted.
QStringList names(const AppController &c, int track)
{
    QStringList list;
    for (const Clip &clip : c.project().tracks.at(track).clips)
        list.append(clip.name);
    return list;
}

using Split = LoadedControllerTest;

TEST_F(Split, AtThePlayheadOnlyClipsStrictlyUnderItWithRoomOnBothSides)
{
    struct Case {
        const char *name;
        double start, length, playhead;
        bool split;
    };
    // The cases close in on the shortest part allowed: 0.1 s on both sides passes, while a part of
    // 0.05 or 0.06 s is refused. A cut exactly on an edge would leave an empty part and is refused
    // too.
    const Case cases[] = {
        {"in the middle", 1, 4, 3, true},
        {"exactly at the start", 1, 4, 1, false},
        {"exactly at the end", 1, 4, 5, false},
        {"0.06 s into a 0.15 s clip: the left part too short", 1, 0.15, 1.06, false},
        {"0.1 s into a 0.2 s clip: both parts just long enough", 1, 0.2, 1.1, true},
        {"0.05 s before the end: the right part too short", 1, 4, 4.95, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        load(ProjectBuilder().track(TrackType::Video).clip(k.start, k.length, "clip").build());
        c->setPlayheadSeconds(k.playhead);
        c->splitAtPlayhead();
        if (!k.split) {
            // A refusal leaves three traces to check: the project is equal to the one loaded,
            // there is nothing to undo, and the user is told why.
            EXPECT_EQ(c->project(), original);
            EXPECT_FALSE(c->undoAvailable());
            EXPECT_EQ(c->lastMessage(), kNothingToSplit);
            continue;
        }
        const QList<Clip> &clips = c->project().tracks.at(0).clips;
        // Asserted, because the lines below read the second clip.
        ASSERT_EQ(clips.size(), 2);
        const TimeUs cut = TimeUs(k.playhead * 1e6);
        // The left part goes on as the same clip, so its id must survive; the right part is a new
        // clip and needs an id of its own.
        EXPECT_EQ(clips.at(0).id, original.tracks[0].clips[0].id);
        // The left part ends where the right part starts, to the microsecond. A rounding
        // difference would leave a gap or an overlap.
        EXPECT_EQ(clips.at(0).timelineStartUs + clips.at(0).timelineDurationUs, cut);
        EXPECT_EQ(clips.at(1).timelineStartUs, cut);
        EXPECT_NE(clips.at(1).id, clips.at(0).id);
        // The source has no gap either: played forwards, the right part begins on the moment where
        // the left part stopped.
        EXPECT_EQ(clips.at(1).srcInUs, clips.at(0).srcOutUs);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Split at current time");
        EXPECT_TRUE(c->lastMessage().isEmpty());
    }
}

TEST_F(Split, EveryClipUnderThePlayheadInOneStepTheRightPartsRightAfterTheirClips)
{
    // The clips are listed out of time order on purpose. At 2.5 s only "early" (0 to 4 s) and
    // "title" (1 to 4 s) are under the playhead; "short" starts at 3 s and stays whole.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(5, 2, "late").clip(0, 4, "early").clip(4, 3, "next")
                    .track(TrackType::Text).clip(1, 3, "title")
                    .track(TrackType::Audio).clip(3, 1, "short")
                    .build();
    Clip &early = p.tracks[0].clips[1];
    early.fadeInUs = 500000;
    early.fadeOutUs = 700000;
    // This key at 3 s lies beyond the cut at 2.5 s, so the left part keeps a key that is past its
    // own end.
    setKeyframe(early.opacity.keyframes, 3 * kSec, 0.25);
    EffectInstance blur;
    blur.name = "blur";
    early.effects.append(blur);
    load(p);
    c->selectClip(0, 0);
    c->setPlayheadSeconds(2.5);
    c->splitAtPlayhead();

    // The right part goes directly behind its left part in the list. Appending it to the track or
    // sorting by time would give another order.
    EXPECT_EQ(names(*c, 0), (QStringList{"late", "early", "early", "next"}));
    EXPECT_EQ(names(*c, 1), (QStringList{"title", "title"}));
    EXPECT_EQ(names(*c, 2), (QStringList{"short"}));
    // Two clips on two tracks were cut, yet one undo must take back both.
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
    // Fades, keyframes and effects are not divided: both parts keep the clip's own.
    const Clip &left = c->project().tracks.at(0).clips.at(1);
    // Both references point into the live project, so they are used only up to the undo below,
    // which replaces the clips.
    const Clip &right = c->project().tracks.at(0).clips.at(2);
    EXPECT_EQ(left.timelineDurationUs, 2500000);
    EXPECT_EQ(right.timelineStartUs, 2500000);
    EXPECT_EQ(right.timelineDurationUs, 1500000);
    for (const Clip *part : {&left, &right}) {
        EXPECT_EQ(part->fadeInUs, 500000);
        EXPECT_EQ(part->fadeOutUs, 700000);
        EXPECT_EQ(part->opacity, original.tracks[0].clips[1].opacity);
        EXPECT_EQ(part->effects, original.tracks[0].clips[1].effects);
    }
    // The selection is left to the repair after the edit.
    EXPECT_EQ(c->selectedTrack(), 0);
    // "late" was selected and stands before the insertion, so its index does not change.
    EXPECT_EQ(c->selectedClip(), 0);
    c->undo();
    EXPECT_EQ(c->project(), original);
}

TEST_F(Split, ALinkedPairSplitsIntoTwoPairs)
{
    // "other" comes before "sound" in the list and starts at 3.9 s, so it is not cut. It makes the
    // two partners sit at different indices, 0 and 1.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(0, 4, "video")
                    .track(TrackType::Audio).clip(3.9, 0.2, "other").clip(0, 4, "sound")
                    .build();
    p.tracks[0].clips[0].linkId = "L";
    p.tracks[0].clips[0].suppressEmbeddedAudio = true;
    p.tracks[1].clips[1].linkId = "L";
    load(p);
    c->setPlayheadSeconds(1.5);
    // Goes through the named action instead of the method, so the way from a menu or shortcut is
    // covered as well.
    c->triggerAction("split");

    const QList<Clip> &video = c->project().tracks.at(0).clips;
    const QList<Clip> &audio = c->project().tracks.at(1).clips;
    ASSERT_EQ(video.size(), 2);
    ASSERT_EQ(audio.size(), 3);
    EXPECT_EQ(names(*c, 1), (QStringList{"other", "sound", "sound"}));
    // The left parts keep their ids and the old link; the right parts share a new one.
    EXPECT_EQ(video.at(0).id, original.tracks[0].clips[0].id);
    EXPECT_EQ(audio.at(1).id, original.tracks[1].clips[1].id);
    EXPECT_EQ(video.at(0).linkId, "L");
    EXPECT_EQ(audio.at(1).linkId, "L");
    // The right parts need a link of their own. If they kept "L", all four parts would be one
    // group, and selecting or moving one would take along the other side of the cut.
    const QString rightLink = video.at(1).linkId;
    EXPECT_FALSE(rightLink.isEmpty());
    EXPECT_NE(rightLink, "L");
    EXPECT_EQ(audio.at(2).linkId, rightLink);
    EXPECT_NE(video.at(1).id, video.at(0).id);
    EXPECT_NE(audio.at(2).id, audio.at(1).id);
    // The right video part must stay silent like the left one, since its sound is still in the
    // separate clip; otherwise it would be heard twice.
    EXPECT_TRUE(video.at(1).suppressEmbeddedAudio);
    EXPECT_FALSE(audio.at(2).suppressEmbeddedAudio);
    for (const Clip *right : {&video.at(1), &audio.at(2)}) {
        EXPECT_EQ(right->timelineStartUs, 1500000);
        EXPECT_EQ(right->timelineDurationUs, 2500000);
    }
    // Selecting a right part selects its partner, not the left parts.
    c->selectClip(0, 1);
    // The partner is found by its link, not by its index: clip 1 on track 0 belongs to clip 2 on
    // track 1.
    EXPECT_EQ(c->selection(), clipRefs({{0, 1}, {1, 2}}));
}

TEST_F(Split, PartnersAreSplitWhereTheyCanBe)
{
    struct Case {
        const char *name;
        double partnerStart, partnerLength;
        QStringList partnerTrack; // names on track 1 after the split
        bool partnerSplit;
    };
    // With the playhead at 2 s, a partner from 3 s is not touched, one from 1.95 s would leave a
    // left part of 0.05 s, and one from 1 to 3 s can be cut into two halves of 1 s.
    const Case cases[] = {
        {"a partner not under the playhead stays whole", 3, 1, {"partner"}, false},
        {"a partner whose left part would be too short stays whole", 1.95, 1, {"partner"}, false},
        {"a partner under the playhead is split", 1, 2, {"partner", "partner"}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Project p = ProjectBuilder()
                        .track(TrackType::Video).clip(0, 4, "clip")
                        .track(TrackType::Video).clip(k.partnerStart, k.partnerLength, "partner")
                        .build();
        p.tracks[0].clips[0].linkId = "L";
        p.tracks[1].clips[0].linkId = "L";
        load(p);
        c->setPlayheadSeconds(2);
        c->splitAtPlayhead();
        // The clip itself is split in every case; a partner that cannot be cut does not hold it
        // back.
        EXPECT_EQ(names(*c, 0), (QStringList{"clip", "clip"}));
        EXPECT_EQ(names(*c, 1), k.partnerTrack);
        const QString rightLink = c->project().tracks.at(0).clips.at(1).linkId;
        EXPECT_NE(rightLink, "L");
        // The last clip on the track is the right part if there was a split, and else the whole
        // partner. A whole partner keeps "L" and so stays with the left part.
        EXPECT_EQ(c->project().tracks.at(1).clips.constLast().linkId, k.partnerSplit ? rightLink : QString("L"));
    }

    // Linked clips on one track: each split once, though the walk meets the partner later.
    Project p = ProjectBuilder().track(TrackType::Video).clip(0, 4, "a").clip(1, 4, "b").build();
    p.tracks[0].clips[0].linkId = "L";
    p.tracks[0].clips[1].linkId = "L";
    load(p);
    c->setPlayheadSeconds(2);
    c->splitAtPlayhead();
    // Cutting "a" inserts its right part at index 1 and moves "b" from index 1 to 2. Counting "b"
    // twice, or going by the old index, would show up here as extra or misplaced parts.
    EXPECT_EQ(names(*c, 0), (QStringList{"a", "a", "b", "b"}));
    const QList<Clip> &clips = c->project().tracks.at(0).clips;
    // The right parts of one group share a link even when they lie on the same track.
    EXPECT_EQ(clips.at(1).linkId, clips.at(3).linkId);
    EXPECT_EQ(clips.at(0).linkId, "L");
    EXPECT_EQ(clips.at(2).linkId, "L");
    EXPECT_EQ(clips.at(3).timelineStartUs, 2 * kSec);
}

TEST_F(Split, AnAbsurdSpeedIsRefusedWithoutOverflowingTheCut)
{
    // A document may hold any speed; the cut in the source must not go past what a time can hold.
    Project p = ProjectBuilder().track(TrackType::Video).clip(0, 4, "clip").build();
    // 2 s into the clip, the source offset would be 2000000 times 1e308, which is beyond the range
    // of a double and becomes infinity. Turning that into an integer time is undefined.
    p.tracks[0].clips[0].speed = 1e308;
    load(p);
    c->setPlayheadSeconds(2);
    // The floating-point flags stay set until cleared, so anything raised while loading must go
    // first.
    std::feclearexcept(FE_ALL_EXCEPT);
    c->splitAtPlayhead();
    c->splitClipAt(0, 0, 1.0);
    c->splitClipLeftAt(0, 0, 1.0);
    // FE_INVALID is what the conversion of an infinite or too large double to an integer raises.
    // An overflow to infinity alone is not checked, only that it never reaches the conversion.
    EXPECT_FALSE(std::fetestexcept(FE_INVALID));
    EXPECT_EQ(c->project(), original);
    EXPECT_FALSE(c->undoAvailable());
    // The message comes from the split at the playhead; the two calls with a given time refuse
    // without one.
    EXPECT_EQ(c->lastMessage(), kNothingToSplit);
}

TEST_F(Split, AtATimeAndKeepingOneSide)
{
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(2, 4, "clip").clip(8, 1, "after")
                    .track(TrackType::Audio).clip(2, 4, "partner")
                    .build();
    p.tracks[0].clips[0].linkId = "L";
    p.tracks[1].clips[0].linkId = "L";
    // The clip lies at 2 to 6 s and plays source seconds 10 to 14, so timeline second 3 is source
    // second 11.
    fromMedia(p.tracks[0].clips[0], 10 * kSec);
    // Remembered to tell the left part, which keeps this id, from the right part, which gets a new
    // one.
    const QString id = p.tracks[0].clips[0].id;

    struct Case {
        const char *name;
        std::function<void(AppController &)> run;
        QString undoText;
        int clipsOnTrack0;
        TimeUs start, length, srcIn;
        bool sameId;
        bool partnerSplit;
    };
    // A cut at 3.0 s is 1 s into the clip: 1 s remains on the left from source second 10, and 3 s
    // on the right from 11. A cut at 4.5 s gives 2.5 s on the left, and 1.5 s on the right from
    // source 12.5.
    const Case cases[] = {
        {"split clip: both parts, partners too", [](AppController &a) { a.splitClipAt(0, 0, 3.0); }, "Split clip", 3,
         2 * kSec, kSec, 10 * kSec, true, true},
        {"split left: the right part alone, with a new id and the cut as its start",
         [](AppController &a) { a.splitClipLeftAt(0, 0, 3.0); }, "Split left", 2, 3 * kSec, 3 * kSec, 11 * kSec, false,
         false},
        {"split right: the left part alone, with its id and the cut as its end",
         [](AppController &a) { a.splitClipRightAt(0, 0, 3.0); }, "Split right", 2, 2 * kSec, kSec, 10 * kSec, true,
         false},
        {"split selected clip left at the playhead",
         [](AppController &a) {
             a.selectClip(0, 0);
             a.setPlayheadSeconds(4.5);
             a.splitSelectedClipLeft();
         },
         "Split left", 2, 4500000, 1500000, 12500000, false, false},
        {"align right is split right", [](AppController &a) {
             a.selectClip(0, 0);
             a.setPlayheadSeconds(4.5);
             a.alignSelectedClipRight();
         },
         "Split right", 2, 2 * kSec, 2500000, 10 * kSec, true, false},
        {"align left is split left", [](AppController &a) {
             a.selectClip(0, 0);
             a.setPlayheadSeconds(4.5);
             a.alignSelectedClipLeft();
         },
         "Split left", 2, 4500000, 1500000, 12500000, false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        load(p);
        k.run(*c);
        ASSERT_EQ(c->project().tracks.at(0).clips.size(), k.clipsOnTrack0);
        // After a full split index 0 is the left part; after a one-sided cut it is the only part
        // left. The one check therefore serves both.
        const Clip &kept = c->project().tracks.at(0).clips.at(0);
        EXPECT_EQ(kept.timelineStartUs, k.start);
        EXPECT_EQ(kept.timelineDurationUs, k.length);
        EXPECT_EQ(kept.srcInUs, k.srcIn);
        EXPECT_EQ(kept.id == id, k.sameId);
        EXPECT_EQ(kept.linkId, "L"); // the part kept stays in its group
        // Only the full split reaches linked partners. Cutting off one side changes just the clip
        // addressed, so the partner may then be longer than it.
        EXPECT_EQ(c->project().tracks.at(1).clips.size(), k.partnerSplit ? 2 : 1);
        if (!k.partnerSplit) {
            EXPECT_EQ(c->project().tracks.at(1), p.tracks[1]);
        }
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), k.undoText);
        // The one-sided cuts select the part they keep. The full split is left out, as it makes no
        // choice between its parts.
        if (k.undoText != "Split clip") {
            EXPECT_EQ(c->selectedTrack(), 0);
            EXPECT_EQ(c->selectedClip(), 0);
        }
    }

    struct Refusal {
        const char *name;
        std::function<void(AppController &)> run;
    };
    // The clip covers 2 to 6 s, so both edges, a time beyond them and a left part of 0.05 s are
    // refused. Track 0 has clips 0 and 1 and the project has tracks 0 and 1, so index 2 is the
    // first one out of range in both.
    const Refusal refusals[] = {
        {"split clip at the start", [](AppController &a) { a.splitClipAt(0, 0, 2.0); }},
        {"split clip at the end", [](AppController &a) { a.splitClipAt(0, 0, 6.0); }},
        {"split clip outside", [](AppController &a) { a.splitClipAt(0, 0, 7.0); }},
        {"split clip with a part too short", [](AppController &a) { a.splitClipAt(0, 0, 2.05); }},
        {"split left at the start", [](AppController &a) { a.splitClipLeftAt(0, 0, 2.0); }},
        {"split right at the start: the left part would be empty",
         [](AppController &a) { a.splitClipRightAt(0, 0, 2.0); }},
        {"split right at the end", [](AppController &a) { a.splitClipRightAt(0, 0, 6.0); }},
        {"an address out of range", [](AppController &a) { a.splitClipAt(0, 2, 8.5); }},
        {"a track out of range", [](AppController &a) { a.splitClipLeftAt(2, 0, 3.0); }},
        {"split selected without a primary clip", [](AppController &a) {
             a.setPlayheadSeconds(3);
             a.splitSelectedClipLeft();
             a.splitSelectedClipRight();
         }},
    };
    for (const Refusal &k : refusals) {
        SCOPED_TRACE(k.name);
        load(p);
        // The last row needs a state without a primary clip, so a selection left by the row before
        // must not remain.
        c->clearSelection();
        k.run(*c);
        EXPECT_EQ(c->project(), p);
        EXPECT_FALSE(c->undoAvailable());
        // Calls that name a clip and a time refuse silently, unlike the split at the playhead,
        // which tells the user.
        EXPECT_TRUE(c->lastMessage().isEmpty());
    }
}

// A split puts its right parts after their clips, so that the clips behind move to higher indices:
// the selection stays on the clips and the transition it held, through the split, its undo and
// its redo. Clips are named by name and start ("b@3"), transitions by id.
TEST_F(Split, TheSelectionStaysOnItsClipsAndItsTransition)
{
    // Track 0: a 0-2, b 2-4, c 4-6 with transitions a to b and b to c; track 1: d 1-5, f 5-6;
    // track 2 (sound): e 0-6.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(0, 2, "a").clip(2, 2, "b").clip(4, 2, "c")
                    .track(TrackType::Video).clip(1, 4, "d").clip(5, 1, "f")
                    .track(TrackType::Audio).clip(0, 6, "e")
                    .build();
    // Looks up the clips' ids by name, because the builder makes new ids. The project is captured
    // by reference, so its clips must already be there when this is called.
    const auto between = [&p](const QString &id, const QString &from, const QString &to) {
        Transition t;
        t.id = id;
        t.fromClipId = clipNamed(p, from).id;
        t.toClipId = clipNamed(p, to).id;
        t.durationUs = 500000;
        return t;
    };
    // Index 0 is "ab" and index 1 is "bc"; the rows select transitions by these indices.
    p.tracks[0].transitions = {between("ab", "a", "b"), between("bc", "b", "c")};
    // Turns an address into a name and start, so that a row says which clip is meant and not where
    // it is in the list. A left part and its right part share a name, and only the start tells
    // them apart.
    const auto nameAt = [this](int track, int clip) {
        // A negative index stands for no selection and must not be used to index into the lists.
        if (track < 0 || clip < 0)
            return QString("-");
        const Clip &at = c->project().tracks.at(track).clips.at(clip);
        return QStringLiteral("%1@%2").arg(at.name).arg(double(at.timelineStartUs) / kSec);
    };
    // The primary clip, the selected set and the selected transition.
    const auto selected = [&] {
        // Read anew from the controller at each call, so the same function serves before the
        // split, after it, and after undo and redo.
        QStringList pairs;
        for (const QVariant &ref : c->selection())
            pairs.append(nameAt(ref.toMap().value("track").toInt(), ref.toMap().value("clip").toInt()));
        return QStringList{nameAt(c->selectedTrack(), c->selectedClip()), pairs.join(','),
                           c->selectedTransitionData().value("id").toString()};
    };

    // The first entry of each list is the primary clip, the second the selected set, the third the
    // id of the selected transition, empty if there is none.
    struct Row {
        const char *what;
        std::function<void(AppController &)> select;
        std::function<void(AppController &)> split;
        QStringList before, after;
    };
    // Cutting "b" alone keeps the selection on its left part, b@2. With "bc" selected it goes to
    // b@3, since that part now touches "c" and so carries the transition. Cutting "a" only raises
    // the indices of "b" and "c", so the names must not change.
    const Row rows[] = {
        {"the selected clip split: its left part", [](AppController &a) { a.selectClip(0, 1); },
         [](AppController &a) { a.splitClipAt(0, 1, 3.0); }, {"b@2", "b@2", ""}, {"b@2", "b@2", ""}},
        {"an earlier clip split: a later clip", [](AppController &a) { a.selectClip(0, 2); },
         [](AppController &a) { a.splitClipAt(0, 0, 1.0); }, {"c@4", "c@4", ""}, {"c@4", "c@4", ""}},
        {"an earlier clip split: a later transition", [](AppController &a) { a.selectTransition(0, 1); },
         [](AppController &a) { a.splitClipAt(0, 0, 1.0); }, {"b@2", "b@2", "bc"}, {"b@2", "b@2", "bc"}},
        {"the transition's left clip split: the transition goes to the right part, and its clip with it",
         [](AppController &a) { a.selectTransition(0, 1); }, [](AppController &a) { a.splitClipAt(0, 1, 3.0); },
         {"b@2", "b@2", "bc"}, {"b@3", "b@3", "bc"}},
        {"a transition and another clip: each kept",
         [](AppController &a) {
             a.selectTransition(0, 1);
             a.addToSelection(0, 2);
         },
         [](AppController &a) { a.splitClipAt(0, 0, 1.0); }, {"c@4", "b@2,c@4", "bc"}, {"c@4", "b@2,c@4", "bc"}},
        {"at the playhead across tracks: later clips of two tracks",
         [](AppController &a) { a.setSelection(clipRefs({{0, 2}, {1, 1}})); },
         [](AppController &a) {
             // At 1.5 s "a", "d" and "e" are all cut, so "c" moves from index 2 to 3 on its track
             // and "f" from 1 to 2 on the other. Both have to be followed in one edit.
             a.setPlayheadSeconds(1.5);
             a.splitAtPlayhead();
         },
         {"f@5", "c@4,f@5", ""}, {"f@5", "c@4,f@5", ""}},
        {"at the playhead across tracks: a clip that is cut and a later clip of another track",
         [](AppController &a) {
             a.selectClip(2, 0);
             a.addToSelection(1, 1);
         },
         [](AppController &a) {
             // At 3 s "e" is cut and keeps its left part selected, while "f" moves to index 2
             // because "d" before it is cut too.
             a.setPlayheadSeconds(3.0);
             a.splitAtPlayhead();
         },
         {"f@5", "e@0,f@5", ""}, {"f@5", "e@0,f@5", ""}},
        {"at the playhead: the selected transition's left clip cut",
         [](AppController &a) { a.selectTransition(0, 0); },
         [](AppController &a) {
             // At 1 s "a" is cut into a@0 and a@1, and "ab" leaves from a@1, where "a" meets "b".
             // "d" starts exactly at 1 s and is not cut.
             a.setPlayheadSeconds(1.0);
             a.splitAtPlayhead();
         },
         {"a@0", "a@0", "ab"}, {"a@1", "a@1", "ab"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        load(p);
        c->clearSelection();
        row.select(*c);
        // Asserted first: if the selection were not what the row assumes, the results after the
        // split would say nothing.
        ASSERT_EQ(selected(), row.before);
        const int steps = AppControllerTestAccess::undoStack(*c).count();
        row.split(*c);
        // Measured against the count before, so that the check holds whatever the stack contained
        // after loading.
        ASSERT_EQ(AppControllerTestAccess::undoStack(*c).count(), steps + 1) << "split";
        EXPECT_EQ(selected(), row.after);
        c->undo();
        // Undo has to bring back the selection as well as the clips: one that went to b@3 with its
        // transition returns to b@2, as b@3 no longer exists.
        EXPECT_EQ(selected(), row.before) << "undone";
        c->redo();
        EXPECT_EQ(selected(), row.after) << "redone";
    }
}

class Merge : public Split {
protected:
    // Three pieces of one file, listed out of time order: c3 (4-6 s), c1 (0-2 s), c2 (2-4 s).
    Project pieces() const
    {
        Project p = ProjectBuilder()
                        .track(TrackType::Video).clip(4, 2, "c3").clip(0, 2, "c1").clip(2, 2, "c2")
                        .track(TrackType::Video).clip(6, 2, "elsewhere")
                        .build();
        // Source and timeline times are the same for every piece, so neighbours in time are also
        // neighbours in the file. "elsewhere" would continue "c3" in both respects, but it is on
        // another track.
        fromMedia(p.tracks[0].clips[0], 4 * kSec);
        fromMedia(p.tracks[0].clips[1], 0);
        fromMedia(p.tracks[0].clips[2], 2 * kSec);
        fromMedia(p.tracks[1].clips[0], 6 * kSec);
        // Only this piece has a fade, so undoing a merge must bring back a detail that is not the
        // same in all the pieces.
        p.tracks[0].clips[2].fadeOutUs = 250000;
        return p;
    }
};

TEST_F(Merge, APieceJoinsThePieceThatContinuesIt)
{
    struct Case {
        const char *name;
        QList<ClipLocation> selected;
        bool merges;
        QStringList track0;
        TimeUs start, length, srcIn, srcOut;
        int selectedClip;
    };
    // The merged clip keeps the name of the piece that is earlier in time but takes the lower of
    // the two indices. "c2" at 2 joined by "c3" at 0 ends up at index 0, giving "c2", "c1". The
    // order in which the two were selected makes no difference.
    const Case cases[] = {
        {"one entry: the piece that continues it", {{0, 1}}, true, {"c3", "c1"}, 0, 4 * kSec, 0, 4 * kSec, 1},
        {"one entry continued by a piece earlier in the list", {{0, 2}}, true, {"c2", "c1"}, 2 * kSec, 4 * kSec,
         2 * kSec, 6 * kSec, 0},
        {"one entry that nothing continues", {{0, 0}}, false, {}, 0, 0, 0, 0, 0},
        {"two entries, later first", {{0, 2}, {0, 1}}, true, {"c3", "c1"}, 0, 4 * kSec, 0, 4 * kSec, 1},
        {"two entries that do not meet", {{0, 1}, {0, 0}}, false, {}, 0, 0, 0, 0, 0},
        {"two entries on different tracks", {{0, 0}, {1, 0}}, false, {}, 0, 0, 0, 0, 0},
        {"three entries", {{0, 0}, {0, 1}, {0, 2}}, false, {}, 0, 0, 0, 0, 0},
        {"an entry out of range", {{0, 1}, {0, 5}}, false, {}, 0, 0, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        load(pieces());
        // Sets the selection directly, with the last entry as the primary clip, so that an entry
        // such as {0, 5}, which points to no clip, can be tried too.
        AppControllerTestAccess::select(*c, k.selected.constLast().first, k.selected.constLast().second, k.selected);
        EXPECT_EQ(c->canMergeSelection(), k.merges);
        // The check itself and the property shown to the interface must agree, and the merge below
        // must do what both promised.
        EXPECT_EQ(c->mergeAvailable(), k.merges);
        c->mergeSelectedClips();
        if (!k.merges) {
            EXPECT_EQ(c->project(), original);
            EXPECT_FALSE(c->undoAvailable());
            continue;
        }
        EXPECT_EQ(names(*c, 0), k.track0);
        // The index is that of the merged clip after the edit, which may be lower than the index
        // selected before.
        const Clip &merged = c->project().tracks.at(0).clips.at(k.selectedClip);
        EXPECT_EQ(merged.timelineStartUs, k.start);
        EXPECT_EQ(merged.timelineDurationUs, k.length);
        EXPECT_EQ(merged.srcInUs, k.srcIn);
        EXPECT_EQ(merged.srcOutUs, k.srcOut);
        // The merged clip is left selected, so the selection does not point to the piece that was
        // removed.
        EXPECT_EQ(c->selectedTrack(), 0);
        EXPECT_EQ(c->selectedClip(), k.selectedClip);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Clips merged");
        c->undo();
        EXPECT_EQ(c->project(), original);
    }
}

TEST_F(Merge, PiecesThatDoNotContinueEachOtherStayApart)
{
    struct Case {
        const char *name;
        std::function<void(Clip &first, Clip &second)> change;
    };
    // Each row breaks one condition only. Speeds and times are compared exactly: a ten-millionth
    // in speed or 1 us of gap is enough to refuse. Two clips without an asset do not count as the
    // same file, and a curve bars the merge even when it is constant at 1.0.
    const Case cases[] = {
        {"speeds 1.0 and 1.0000001", [](Clip &, Clip &b) { b.speed = 1.0000001; }},
        {"a gap of 1 us on the timeline", [](Clip &, Clip &b) { b.timelineStartUs += 1; }},
        {"a gap in the source", [](Clip &, Clip &b) { b.srcInUs += 1; }},
        {"no asset", [](Clip &a, Clip &b) { a.assetId.clear(); b.assetId.clear(); }},
        {"another file", [](Clip &, Clip &b) { b.path = "/media/other.mp4"; }},
        {"one reversed", [](Clip &, Clip &b) { b.reverse = true; }},
        {"a speed curve", [](Clip &a, Clip &) { a.speedCurve = constantSpeedCurve(1.0); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Project p = pieces();
        // Indices 1 and 2 are "c1" and "c2", which would merge if nothing were changed.
        k.change(p.tracks[0].clips[1], p.tracks[0].clips[2]);
        load(p);
        c->setSelection(clipRefs({{0, 1}, {0, 2}}));
        EXPECT_FALSE(c->canMergeSelection());
        // The action may be triggered although merging is not possible, so it has to check for
        // itself and leave the project alone.
        c->triggerAction("merge");
        EXPECT_EQ(c->project(), p);
    }
}

TEST_F(Merge, AReversedClipSplitAndMergedIsWholeAgain)
{
    Project p = ProjectBuilder().track(TrackType::Video).clip(1, 4, "reversed").build();
    Clip &clip = p.tracks[0].clips[0];
    // Called after the length is known: the clip lies at 1 to 5 s and plays source seconds 2 to 6,
    // backwards.
    fromMedia(clip, 2 * kSec);
    clip.reverse = true;
    clip.fadeInUs = 200000;
    clip.fadeOutUs = 300000;
    load(p);
    c->setPlayheadSeconds(3);
    c->splitAtPlayhead();
    const QList<Clip> &parts = c->project().tracks.at(0).clips;
    ASSERT_EQ(parts.size(), 2);
    // The left part plays the end of the range, backwards; the right part the beginning.
    EXPECT_EQ(parts.at(0).srcInUs, 4 * kSec);
    EXPECT_EQ(parts.at(0).srcOutUs, 6 * kSec);
    EXPECT_EQ(parts.at(1).srcInUs, 2 * kSec);
    EXPECT_EQ(parts.at(1).srcOutUs, 4 * kSec);

    // The right part is given first. For reversed clips the merge must also accept that the later
    // piece has the earlier source range.
    c->setSelection(clipRefs({{0, 1}, {0, 0}}));
    ASSERT_TRUE(c->canMergeSelection());
    c->mergeSelectedClips();
    // Whole equality works because the left part kept the id and both parts kept the fades;
    // anything lost in the split or the merge would show here.
    EXPECT_EQ(c->project(), original);
    // The merge is an edit of its own and not an undo of the split, so there are two steps.
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 2);
}

class LinkedAudio : public Split {
protected:
    void SetUp() override
    {
        // Goes to ControllerTest::SetUp() directly, because here the controller is made with the
        // fixture's library, which records the requests to probe for sound.
        ControllerTest::SetUp();
        c = makeController(&library);
    }

    // One video clip of the file "media" on a video track, and nothing else.
    Project videoOnly(const Asset &asset = mediaAsset()) const
    {
        Project p = ProjectBuilder().track(TrackType::Video).clip(1, 3, "take").build();
        addAsset(p, asset);
        Clip &v = p.tracks[0].clips[0];
        // Must come before the speed is set: it takes the 3 s length as the source range, 5 to 8
        // s.
        fromMedia(v, 5 * kSec);
        v.speed = 1.5;
        v.reverse = true;
        v.fadeInUs = 100000;
        v.fadeOutUs = 200000;
        v.fadeCurve = FadeCurve::Linear;
        // The volume key should go along to the audio clip and the opacity key should not. The two
        // different values tell a wrongly copied track from a right one.
        setKeyframe(v.volume.keyframes, 0, 0.5);
        setKeyframe(v.opacity.keyframes, 0, 0.8);
        v.speedCurve = constantSpeedCurve(1.5);
        EffectInstance effect;
        effect.name = "glow";
        v.effects.append(effect);
        // The same effect is put on the picture and on the sound, so that the test can see that
        // neither list is copied.
        v.audioEffects.append(effect);
        return p;
    }

    FixtureAssetLibrary library;
};

TEST_F(LinkedAudio, SeparatingMakesALinkedAudioClipWithTheVideosTiming)
{
    load(videoOnly());
    c->selectClip(0, 0);
    EXPECT_TRUE(c->separateAudioAvailable());
    c->triggerAction("separateAudio");

    // The project had no audio track, so one was added behind the video track.
    ASSERT_EQ(c->project().tracks.size(), 2);
    EXPECT_EQ(c->project().tracks.at(1).type, TrackType::Audio);
    ASSERT_EQ(c->project().tracks.at(1).clips.size(), 1);
    const Clip &video = c->project().tracks.at(0).clips.at(0);
    const Clip &audio = c->project().tracks.at(1).clips.at(0);
    const Clip &before = original.tracks[0].clips[0];
    // From now on the sound comes from the new clip. Without this flag the video would play it a
    // second time.
    EXPECT_TRUE(video.suppressEmbeddedAudio);
    EXPECT_FALSE(video.linkId.isEmpty());
    // The video had no link before, so a new one is made and written to both clips.
    EXPECT_EQ(audio.linkId, video.linkId);
    EXPECT_NE(audio.id, video.id);
    EXPECT_EQ(audio.type, ClipType::Audio);
    EXPECT_FALSE(audio.suppressEmbeddedAudio);
    EXPECT_EQ(audio.assetId, "media");
    EXPECT_EQ(audio.name, "take");
    EXPECT_EQ(audio.path, before.path);
    EXPECT_EQ(audio.timelineStartUs, before.timelineStartUs);
    EXPECT_EQ(audio.timelineDurationUs, before.timelineDurationUs);
    EXPECT_EQ(audio.srcInUs, before.srcInUs);
    EXPECT_EQ(audio.srcOutUs, before.srcOutUs);
    // Speed, direction and source range are copied together. If one of them were missing, the
    // sound would run apart from the picture.
    EXPECT_EQ(audio.speed, 1.5);
    EXPECT_TRUE(audio.reverse);
    EXPECT_EQ(audio.fadeInUs, 100000);
    EXPECT_EQ(audio.fadeOutUs, 200000);
    EXPECT_EQ(audio.fadeCurve, FadeCurve::Linear);
    EXPECT_EQ(audio.volume, before.volume);
    // What only the picture has stays with the video.
    EXPECT_TRUE(audio.speedCurve.points.isEmpty());
    EXPECT_TRUE(audio.opacity.keyframes.isEmpty());
    EXPECT_TRUE(audio.effects.isEmpty());
    EXPECT_TRUE(audio.audioEffects.isEmpty());
    // The video is selected with its sound.
    EXPECT_EQ(c->selection(), clipRefs({{0, 0}, {1, 0}}));
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Audio separated");

    // A second time there is nothing to separate.
    EXPECT_FALSE(c->canSeparateAudioSelection());
    c->separateAudioFromSelection();
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
    c->undo();
    EXPECT_EQ(c->project(), original);
}

TEST_F(LinkedAudio, WhetherAClipHasSoundToSeparate)
{
    // Builds an asset from just the four values that decide whether there is sound; the id stays
    // "media", so the clip still finds it.
    const auto asset = [](bool known, bool has, int rate, int channels) {
        Asset a = mediaAsset();
        a.hasAudioKnown = known;
        a.hasAudio = has;
        a.sampleRate = rate;
        a.channels = channels;
        return a;
    };
    struct Case {
        const char *name;
        Asset asset;
        std::function<void(Project &)> change;
        bool separable;
        bool probeAsked;
    };
    // A known answer wins even over a sample rate. If nothing is known, a sample rate or a channel
    // count alone is enough to assume sound. Only when both are 0 is the library asked, and until
    // it answers the clip cannot be separated.
    const Case cases[] = {
        {"known to have sound", asset(true, true, 0, 0), nullptr, true, false},
        {"known to have none, whatever the rate says", asset(true, false, 48000, 2), nullptr, false, false},
        {"not known, a sample rate", asset(false, false, 48000, 0), nullptr, true, false},
        {"not known, channels", asset(false, false, 0, 1), nullptr, true, false},
        {"not known at all: the library probes it", asset(false, false, 0, 0), nullptr, false, true},
        {"its sound already separated", asset(true, true, 0, 0),
         [](Project &p) { p.tracks[0].clips[0].suppressEmbeddedAudio = true; }, false, false},
        {"no file", asset(true, true, 0, 0), [](Project &p) { p.tracks[0].clips[0].path.clear(); }, false, false},
        {"an asset the project lacks", asset(true, true, 0, 0),
         [](Project &p) { p.tracks[0].clips[0].assetId = "gone"; }, false, false},
        {"an audio clip", asset(true, true, 0, 0),
         [](Project &p) {
             p.tracks[0].type = TrackType::Audio;
             p.tracks[0].clips[0].type = ClipType::Audio;
         },
         false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Project p = videoOnly(k.asset);
        // An empty std::function throws when called, so rows without a change are skipped here.
        if (k.change)
            k.change(p);
        load(p);
        // Cleared after loading, so that only requests caused by the selection and the check below
        // are counted.
        library.ensureAudioCalls.clear();
        c->selectClip(0, 0);
        EXPECT_EQ(c->canSeparateAudioSelection(), k.separable);
        // Both sides are booleans: the list must be empty exactly when no probe is expected, so a
        // needless request fails as well.
        EXPECT_EQ(library.ensureAudioCalls.isEmpty(), !k.probeAsked);
        if (k.probeAsked) {
            EXPECT_EQ(library.ensureAudioCalls.constFirst(), "media");
        }
        c->separateAudioFromSelection();
        // Separating is tried in each case, also when the check said no; an undo step may then not
        // appear.
        EXPECT_EQ(c->undoAvailable(), k.separable);
    }
}

TEST_F(LinkedAudio, TheFirstAudioTrackTakesTheSoundAndALinkedClipKeepsItsLink)
{
    Project p = videoOnly();
    p.tracks.append(Track());
    p.tracks[1].type = TrackType::Text;
    p.tracks.append(Track());
    p.tracks[2].type = TrackType::Audio;
    p.tracks.append(Track());
    p.tracks[3].type = TrackType::Audio;
    // Copied before the link is set below, so this clip shares the times and the file of "take"
    // but is not in its group.
    Clip there = p.tracks[0].clips[0];
    there.type = ClipType::Audio;
    there.name = "there";
    there.id = newId();
    p.tracks[2].clips.append(there);
    p.tracks[0].clips[0].linkId = "mine";
    // A second video clip of the same file, selected too.
    Clip second = p.tracks[0].clips[0];
    second.id = newId();
    // The copy took over "mine" from the first clip. Without clearing it the two videos would be
    // one group and the second would get no new link.
    second.linkId.clear();
    second.name = "second";
    second.timelineStartUs = 10 * kSec;
    p.tracks[0].clips.append(second);
    load(p);
    // The last entry is the primary clip, here "take", although it is first on its track.
    c->setSelection(clipRefs({{0, 1}, {0, 0}}));
    c->separateAudioFromSelection();

    // An audio track exists, so none is added. The first one is used even though it already has a
    // clip at that time and the next one is empty.
    EXPECT_EQ(c->project().tracks.size(), 4);
    // The new clips are appended in the order of the selection, "second" before "take", and not in
    // the order of the track.
    EXPECT_EQ(names(*c, 2), (QStringList{"there", "second", "take"}));
    EXPECT_TRUE(c->project().tracks.at(3).clips.isEmpty());
    EXPECT_EQ(c->project().tracks.at(2).clips.at(2).linkId, "mine");
    EXPECT_EQ(c->project().tracks.at(0).clips.at(0).linkId, "mine");
    const QString secondLink = c->project().tracks.at(0).clips.at(1).linkId;
    // A clip without a link gets a new one, while "take" keeps "mine"; each sound is thus tied to
    // its own video.
    EXPECT_FALSE(secondLink.isEmpty());
    EXPECT_EQ(c->project().tracks.at(2).clips.at(1).linkId, secondLink);
    // The primary (take, the last pair) is selected with its new sound.
    EXPECT_EQ(c->selection(), clipRefs({{0, 0}, {2, 2}}));
    // The new clip may overlap what was on the track.
    EXPECT_EQ(c->project().tracks.at(2).clips.at(2).timelineStartUs, there.timelineStartUs);
}

TEST_F(LinkedAudio, UnlinkingOneClipDissolvesItsWholeGroup)
{
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(0, 2, "v").clip(3, 2, "other")
                    .track(TrackType::Audio).clip(0, 2, "a")
                    .track(TrackType::Video).clip(0, 2, "w")
                    .build();
    p.tracks[0].clips[0].linkId = "G";
    p.tracks[0].clips[0].suppressEmbeddedAudio = true;
    p.tracks[1].clips[0].linkId = "G";
    p.tracks[2].clips[0].linkId = "G";
    // A group of one with another id, lying on the same track as a member of "G"; it must come
    // through untouched.
    p.tracks[0].clips[1].linkId = "H";
    load(p);
    c->selectClip(1, 0);
    // Selecting the sound brings in both videos through the link. The unlinking is thus started
    // from a clip that is not the first of its group.
    ASSERT_EQ(c->selection().size(), 3);
    EXPECT_TRUE(c->unlinkAvailable());
    // Made after the selection, so that signals from selecting do not count towards the check at
    // the end.
    QSignalSpy capabilities(c.get(), &AppController::editCapabilitiesChanged);
    c->triggerAction("unlink");

    // The link is cleared on every member, including "w" on a third track. A link left on one or
    // two of them would keep part of the group alive.
    for (const char *name : {"v", "a", "w"})
        EXPECT_TRUE(clipNamed(c->project(), name).linkId.isEmpty()) << name;
    EXPECT_EQ(clipNamed(c->project(), "other").linkId, "H");
    // A video whose sound was separated stays silent.
    EXPECT_TRUE(clipNamed(c->project(), "v").suppressEmbeddedAudio);
    // Without the link the partners drop out of the selection, and only the clip that was chosen
    // remains.
    EXPECT_EQ(c->selection(), clipRefs({{1, 0}}));
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), "Clips unlinked");
    EXPECT_FALSE(c->unlinkAvailable());
    EXPECT_GE(capabilities.count(), 1);

    // Nothing linked: nothing to do.
    c->unlinkSelectedClips();
    // The call above found no link on the selected clip, so the count is still the one step of the
    // first unlinking, and a single undo restores the project.
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
    c->undo();
    EXPECT_EQ(c->project(), original);
}

} // namespace
