// The live trims of a clip's edges, the inspector's timing setters with ripple, and every clip
// property setter's arithmetic.
#include "controller/controllerharness.h"

#include "model/keyframetrack.h"

#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

using namespace tovel;
using namespace tovel::test;

namespace {

// The setters take seconds as doubles while the model stores whole microseconds, so a case reads
// `1.5` on the way in and `1500000` or `3 * kSec` on the way out.
constexpr TimeUs kSec = 1000000;

// A clip of kind on a track that takes it, [start, start + length) seconds.
struct ClipSetup {
    // The defaults fit together: 4 s at 2-6 s of the timeline play 1-5 s of the source at speed 1.
    // That leaves 1 s of the file before the in point and 5 s after the out point, so either edge
    // can be extended. A case that changes the speed sets `srcOut` or `length` as well where the
    // two should still agree, as 1-9 s at speed 2 again lasts 4 s.
    ClipType type = ClipType::Video;
    double start = 2;
    double length = 4;
    TimeUs srcIn = kSec;
    TimeUs srcOut = 5 * kSec;
    double speed = 1.0;
    bool reverse = false;
    double curveFrom = 0; // a speed curve from this speed (at the source start) to curveTo, when above 0
    double curveTo = 0;
    bool withAsset = true; // plays the 10-second file "media"
};

// Two points make the curve, one at each end of the position range 0 to 1. They go in through
// `setSpeedCurvePoints`, and the tests call this same helper to work out expected lengths, so the
// clip and the expectation share one curve.
SpeedCurve rampCurve(double from, double to)
{
    SpeedCurve curve;
    QList<SpeedCurvePoint> points(2);
    points[0].pos = 0;
    points[0].speed = from;
    points[1].pos = 1;
    points[1].speed = to;
    setSpeedCurvePoints(curve, points);
    return curve;
}

// Builds a project whose single clip is always at track 0, index 0, with the id "clip". The media
// file is added even when the clip doesn't use it, so `withAsset = false` means a clip with no
// reference to it, not a project without assets.
Project projectWith(const ClipSetup &s)
{
    // Indexed by the integer value of `ClipType`, so the order must follow that enum. A type added
    // there needs an entry here too, or the lookup reads past the end of the table.
    static const TrackType kTrackFor[] = {TrackType::Video, TrackType::Audio, TrackType::Shape,
                                          TrackType::Text,  TrackType::Subtitle, TrackType::Shape};
    Project p = ProjectBuilder().track(kTrackFor[int(s.type)]).clip(s.start, s.length, s.type, "clip").build();
    Asset media;
    media.id = "media";
    media.path = "/media/take.mp4";
    media.kind = AssetKind::Video;
    media.durationUs = 10 * kSec;
    addAsset(p, media);
    Clip &clip = p.tracks[0].clips[0];
    // Written straight into the clip and not through the controller's setters, so values that a
    // setter would clamp, such as speed 0 or 1e308, reach the code under test as they are.
    clip.srcInUs = s.srcIn;
    clip.srcOutUs = s.srcOut;
    clip.speed = s.speed;
    clip.reverse = s.reverse;
    if (s.withAsset) {
        clip.assetId = "media";
        clip.path = media.path;
    }
    // A start speed of 0, the default, means no curve at all; `curveTo` is then ignored.
    if (s.curveFrom > 0)
        clip.speedCurve = rampCurve(s.curveFrom, s.curveTo);
    return p;
}

// Fixture for all three suites below. `Trims`, `TimingSetters` and `PropertySetters` are aliases
// of it, so they share these helpers while the tests are still reported under three names.
class ClipEditing : public LoadedControllerTest {
protected:
    // The reference points into the controller's own project, so the tests fetch it again after an
    // edit and don't hold it across one. The defaults address the clip that `projectWith` builds.
    const Clip &clip(int track = 0, int index = 0) const { return c->project().tracks.at(track).clips.at(index); }
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }
    // Empty when there is nothing to undo, which lets a test check "no step" and the step's text
    // with one comparison.
    QString undoText() { return AppControllerTestAccess::undoStack(*c).undoText(); }
};

// Expected timing after a command: start, length, source in and out (microseconds).
struct Timing {
    // In timeline and source order, so the cases can list the four numbers without names. The end
    // on the timeline is start plus length and isn't stored.
    TimeUs start, length, srcIn, srcOut;
};

// Compares to the exact microsecond, so expected values must be rounded the way the controller
// rounds. The checks don't stop at the first mismatch: a failing case shows all four numbers,
// under the name its caller put in the trace.
void expectTiming(const Clip &clip, const Timing &t)
{
    EXPECT_EQ(clip.timelineStartUs, t.start);
    EXPECT_EQ(clip.timelineDurationUs, t.length);
    EXPECT_EQ(clip.srcInUs, t.srcIn);
    EXPECT_EQ(clip.srcOutUs, t.srcOut);
}

using Trims = ClipEditing;

TEST_F(Trims, TheLeftEdge)
{
    // The same curve as in the cases with `curveFrom = 1, curveTo = 4`. Their expected values come
    // from the model's own curve functions, so these cases check which speed and which range the
    // controller feeds into them, not the curve's arithmetic.
    const SpeedCurve ramp = rampCurve(1, 4);
    struct Case {
        const char *name;
        ClipSetup setup;
        double newStart;
        // The left edge refuses what it can't do in full, where the right edge, tested below, goes
        // as far as it can. A refusal must leave the project equal to the loaded one.
        std::optional<Timing> result; // none: refused
    };
    // At speed 2, moving the start from 2 to 3 s skips 2 s of source, so the in point goes from 1
    // to 3 s and the 6 s left play in 3 s. With the curve, 0.5 s more at its start speed 1 takes
    // 0.5 s of source (in point 2 to 1.5 s); reversed, the same 0.5 s meets the end speed 4 and
    // takes 2 s (out point 6 to 8 s). The title that grows by 0.1 s from 299.95 s would last
    // 300.05 s, just over the limit.
    const Case cases[] = {
        {"shortening moves the in point", {}, 3, Timing{3 * kSec, 3 * kSec, 2 * kSec, 5 * kSec}},
        {"shortening at speed 2 uses twice the source", {.srcOut = 9 * kSec, .speed = 2}, 3,
         Timing{3 * kSec, 3 * kSec, 3 * kSec, 9 * kSec}},
        {"speed 0 reads as 1", {.speed = 0}, 3, Timing{3 * kSec, 3 * kSec, 2 * kSec, 5 * kSec}},
        {"extending takes the source before the in point", {}, 1.5, Timing{1500000, 4500000, 500000, 5 * kSec}},
        {"extending 0.1 s with the in point at 0 is refused", {.srcIn = 0, .srcOut = 4 * kSec}, 1.9, std::nullopt},
        {"a reversed clip extends into the source after its out point",
         {.srcIn = 0, .srcOut = 4 * kSec, .reverse = true}, 1.9, Timing{1900000, 4100000, 0, 4100000}},
        {"a reversed clip cannot extend past the end of its source",
         {.srcIn = 6 * kSec, .srcOut = 10 * kSec, .reverse = true}, 1.9, std::nullopt},
        {"a reversed clip shortens at its out point", {.reverse = true}, 3, Timing{3 * kSec, 3 * kSec, kSec, 4 * kSec}},
        {"down to the shortest length", {}, 5.9, Timing{5900000, 100000, 4900000, 5 * kSec}},
        {"below the shortest length is refused", {}, 5.95, std::nullopt},
        {"past the clip's end is refused", {}, 7, std::nullopt},
        {"with a curve, extending uses the curve's speed at the source start",
         {.srcIn = 2 * kSec, .srcOut = 6 * kSec, .curveFrom = 1, .curveTo = 4}, 1.5,
         Timing{1500000, speedCurveTimelineDuration(ramp, 4500000), 1500000, 6 * kSec}},
        {"reversed with a curve, at the source end",
         {.srcIn = 2 * kSec, .srcOut = 6 * kSec, .reverse = true, .curveFrom = 1, .curveTo = 4}, 1.5,
         Timing{1500000, speedCurveTimelineDuration(ramp, 6 * kSec), 2 * kSec, 8 * kSec}},
        {"with a curve, shortening maps the cut through the curve",
         {.srcIn = 2 * kSec, .srcOut = 6 * kSec, .curveFrom = 1, .curveTo = 4}, 3,
         Timing{3 * kSec, speedCurveTimelineDuration(ramp, 4 * kSec - mapSpeedCurveTime(ramp, kSec, 4 * kSec)),
                2 * kSec + mapSpeedCurveTime(ramp, kSec, 4 * kSec), 6 * kSec}},
        {"a title: the source is reset to its new length", {.type = ClipType::Text, .withAsset = false}, 1,
         Timing{kSec, 5 * kSec, 0, 5 * kSec}},
        {"an image at speed 2 gets twice its length of source", {.type = ClipType::Image, .speed = 2}, 3,
         Timing{3 * kSec, 3 * kSec, 0, 6 * kSec}},
        {"a title below the shortest length is refused", {.type = ClipType::Text, .withAsset = false}, 5.95,
         std::nullopt},
        {"a title beyond 300 s is refused", {.type = ClipType::Text, .start = 1, .length = 299.95, .withAsset = false},
         0.9, std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh load for each case, so no case starts from what the one before it left behind.
        load(projectWith(k.setup));
        // With snapping on, an edge could land on a nearby snap point and not where the case puts
        // it.
        c->setSnapEnabled(false);
        // Inside the timeline's drag of the handle.
        c->beginPreviewDrag("Trim clip");
        // Created after the load and the start of the drag, so the count holds only what the trim
        // itself announces.
        SignalRecorder rec(c.get());
        c->trimClipLeft(0, 0, k.newStart);
        if (!k.result) {
            // A refused trim is silent as well: the views are not told to redraw.
            EXPECT_EQ(c->project(), original);
            EXPECT_EQ(rec.count("tracksChanged"), 0);
            continue;
        }
        expectTiming(clip(), *k.result);
        // Live: the timeline redraws, but there is no step and nothing unsaved until the drag ends.
        EXPECT_EQ(rec.count("tracksChanged"), 1);
        // The open drag holds the step back. The same trim without `beginPreviewDrag` records one
        // at once, as `ATrimOutsideADragIsAnEditOfItsOwn` shows.
        EXPECT_FALSE(c->undoAvailable());
        EXPECT_FALSE(c->hasUnsavedChanges());
    }

    // A subtitle clip's cues keep their places on the timeline.
    Project p = projectWith({.type = ClipType::Subtitle, .withAsset = false});
    // Cue times count from the clip's start, so a moving start has to shift them the other way.
    // The first cue is at 2 + 0.5 = 2.5 s on the timeline; with the start at 1 s it must read 1.5
    // s, and with the start at 2.5 s it must read 0. The second stays at 4-5 s throughout.
    p.tracks[0].clips[0].subtitleCues = {{500000, kSec, "one"}, {2 * kSec, 3 * kSec, "two"}};
    load(p);
    c->trimClipLeft(0, 0, 1);
    EXPECT_EQ(clip().subtitleCues, (QList<SubtitleCue>{{1500000, 2 * kSec, "one"}, {3 * kSec, 4 * kSec, "two"}}));
    c->trimClipLeft(0, 0, 2.5);
    EXPECT_EQ(clip().subtitleCues, (QList<SubtitleCue>{{0, 500000, "one"}, {1500000, 2500000, "two"}}));
    // Where it is: nothing at all.
    SignalRecorder rec(c.get());
    // Asks for the start the clip already has, after a new recorder was set up, so even one signal
    // would show.
    c->trimClipLeft(0, 0, 2.5);
    EXPECT_EQ(rec.count("tracksChanged"), 0);
}

TEST_F(Trims, TheRightEdge)
{
    const SpeedCurve ramp = rampCurve(1, 4);
    struct Case {
        const char *name;
        ClipSetup setup;
        double newEnd;
        // No `optional` here, because the right edge is clamped where the left one is refused: an
        // end at 1 s, before the clip's start, gives the shortest length of 0.1 s, and an end at
        // 20 s stops where the source does.
        Timing result;
    };
    // From the in point at 1 s, the 10 s file has 9 s to give: 9 s of clip at speed 1, 4.5 s at
    // speed 2. A reversed clip plays its out point first, so its right edge moves the in point:
    // ending at 4 s leaves 2 s, which puts the in point at 6 - 2 = 4 s, and it can go no further
    // than 0, which is 6 s of clip.
    const Case cases[] = {
        {"the out point follows", {}, 7, {2 * kSec, 5 * kSec, kSec, 6 * kSec}},
        {"shorter", {}, 3, {2 * kSec, kSec, kSec, 2 * kSec}},
        {"past the end of the source it stops there", {}, 20, {2 * kSec, 9 * kSec, kSec, 10 * kSec}},
        {"at speed 2", {.srcOut = 9 * kSec, .speed = 2}, 5, {2 * kSec, 3 * kSec, kSec, 7 * kSec}},
        {"at speed 2 the source ends sooner", {.srcOut = 9 * kSec, .speed = 2}, 20,
         {2 * kSec, 4500000, kSec, 10 * kSec}},
        {"reversed: the in point moves", {.srcIn = 2 * kSec, .srcOut = 6 * kSec, .reverse = true}, 4,
         {2 * kSec, 2 * kSec, 4 * kSec, 6 * kSec}},
        {"reversed: as far as the source start", {.srcIn = 2 * kSec, .srcOut = 6 * kSec, .reverse = true}, 20,
         {2 * kSec, 6 * kSec, 0, 6 * kSec}},
        {"before the start: the shortest length", {}, 1, {2 * kSec, 100000, kSec, 1100000}},
        {"a title stops at 300 s", {.type = ClipType::Text, .srcIn = 0, .srcOut = 4 * kSec, .withAsset = false}, 400,
         {2 * kSec, 300 * kSec, 0, 300 * kSec}},
        {"a shape's source is 5 s but it may last longer", {.type = ClipType::Shape, .srcIn = 0, .withAsset = false},
         12, {2 * kSec, 10 * kSec, 0, 10 * kSec}},
        {"with a curve the source follows the curve",
         {.srcIn = 2 * kSec, .srcOut = 6 * kSec, .curveFrom = 1, .curveTo = 4}, 3,
         {2 * kSec, speedCurveTimelineDuration(ramp, mapSpeedCurveTime(ramp, kSec, 4 * kSec)), 2 * kSec,
          2 * kSec + mapSpeedCurveTime(ramp, kSec, 4 * kSec)}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        load(projectWith(k.setup));
        c->setSnapEnabled(false);
        c->beginPreviewDrag("Trim clip");
        c->trimClipRight(0, 0, k.newEnd);
        expectTiming(clip(), k.result);
        EXPECT_FALSE(c->undoAvailable());
    }

    // Applied also when nothing changes: in a drag the timeline is told all the same.
    load(projectWith({}));
    // The load above dropped the last case's state, so the drag has to be opened again. It matters
    // here, since outside a drag a right trim that changes nothing records nothing.
    c->beginPreviewDrag("Trim clip");
    SignalRecorder rec(c.get());
    c->trimClipRight(0, 0, 6);
    EXPECT_EQ(c->project(), original);
    EXPECT_EQ(rec.count("tracksChanged"), 1);
    // Out of range: nothing.
    c->trimClipRight(0, 1, 9);
    // The first call names a second clip on track 0, this one a second track; neither exists in
    // this project. The count stays at the 1 from before.
    c->trimClipLeft(1, 0, 1);
    EXPECT_EQ(rec.count("tracksChanged"), 1);
}

TEST_F(Trims, SnapPartnersAndOverlaps)
{
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(2, 4, "clip").clip(6, 3, "next")
                    .track(TrackType::Audio).clip(2, 4, "sound")
                    .build();
    // Borrows the 10 s file from `projectWith`, since the builder is used directly here. Without
    // an asset and a source range, the video clip would have no known source to extend into.
    addAsset(p, projectWith({}).assets.value("media"));
    p.tracks[0].clips[0].assetId = "media";
    p.tracks[0].clips[0].srcInUs = kSec;
    p.tracks[0].clips[0].srcOutUs = 5 * kSec;
    // Equal link ids are what makes the two clips partners. They sit on different tracks and the
    // trims below name only the video clip.
    p.tracks[0].clips[0].linkId = "L";
    p.tracks[1].clips[0].linkId = "L";
    load(p);

    // A linked clip's partner is trimmed the same way.
    c->setSnapEnabled(false);
    // Extending by 0.5 s moves the in point from 1 to 0.5 s. The partner must end with the same
    // four numbers, although no call addresses it.
    c->trimClipLeft(0, 0, 1.5);
    expectTiming(clip(1, 0), {1500000, 4500000, 500000, 5 * kSec});
    expectTiming(clip(0, 0), {1500000, 4500000, 500000, 5 * kSec});

    // Snapping takes the edge to the nearest snap point within 0.15 s: here the playhead and the
    // next clip's start.
    c->setSnapEnabled(true);
    // The playhead is 0.05 s from the start asked for. The clip now starts at 1.5 s with its in
    // point at 0.5 s, so the 0.45 s of source needed to reach 1.05 s is there and the trim isn't
    // refused for another reason.
    c->setPlayheadSeconds(1.05);
    c->trimClipLeft(0, 0, 1.1);
    EXPECT_EQ(clip().timelineStartUs, 1050000);
    c->trimClipRight(0, 0, 5.9);
    EXPECT_EQ(clip().timelineStartUs + clip().timelineDurationUs, 6 * kSec);

    // Trims stop at no neighbour: half a second into the next clip gives a crossfade that long.
    c->setSnapEnabled(false);
    // The end at 6.5 s lies 0.5 s inside the next clip, which starts at 6 s. The crossfade is
    // derived from that overlap and is taken away again when the end goes back to 5.5 s.
    c->trimClipRight(0, 0, 6.5);
    ASSERT_EQ(c->project().tracks.at(0).transitions.size(), 1);
    EXPECT_EQ(c->project().tracks.at(0).transitions.at(0).durationUs, 500000);
    EXPECT_EQ(c->project().tracks.at(0).transitions.at(0).fromClipId, clip().id);
    c->trimClipRight(0, 0, 5.5);
    EXPECT_TRUE(c->project().tracks.at(0).transitions.isEmpty());
}

// A trim with snapping on pulls the edge onto a point that stays put (another clip's edge, a beat
// mark shown, the playhead) within 0.15 s, never back onto the trimmed clip's own edges or its
// partner's, which move with it; without such a point, or with snapping off, the edge lands where
// it was dragged. The clip lies at 1-3 s with its sound linked on an audio track.
TEST_F(Trims, SnappingPullsAnEdgeOnlyOntoWhatStaysPut)
{
    // The playhead standing on the dragged edge marks where it began, and pulls nothing either.
    enum Near { Nothing, BeatMark, ClipEdge, PlayheadOnTheEdge };
    const char *const nearNames[] = {"nothing near", "a beat mark near", "another clip's edge near",
                                     "the playhead on the edge"};
    // Kept outside the loops because only the list of beats changes, to the single point of each
    // case.
    OnsetAnalysis beats;
    beats.bpm = 120;
    for (const bool snap : {true, false}) {
        for (const int side : {-1, 1}) {
            for (const double delta : {-0.4, -0.12, -0.06, 0.06, 0.12, 0.4}) {
                for (const Near near : {Nothing, BeatMark, ClipEdge, PlayheadOnTheEdge}) {
                    const double edge = side < 0 ? 1 : 3;
                    // For the start edge and a delta of -0.12, the edge is dragged from 1 to 0.88
                    // s and the point lies at 0.83 s. The edge's old place is within 0.15 s for
                    // the deltas of 0.06 and 0.12 and out of reach for 0.4, so the runs with
                    // nothing near would show a pull back onto it.
                    const double wanted = edge + delta;
                    // The point lies 0.05 s beyond where the edge is dragged to.
                    const double point = wanted + (delta > 0 ? 0.05 : -0.05);
                    SCOPED_TRACE(QStringLiteral("%1 edge by %2 s, %3, snapping %4")
                                     .arg(side < 0 ? "start" : "end").arg(delta).arg(nearNames[near])
                                     .arg(snap ? "on" : "off").toStdString());
                    Project p = projectWith({.start = 1, .length = 2, .srcOut = 3 * kSec});
                    // Set before the clip is copied to the audio track, so the copy carries the
                    // same link id and becomes its partner. Only the id and the type are changed
                    // afterwards.
                    p.tracks[0].clips[0].linkId = "L";
                    p.tracks.append(Track());
                    p.tracks.last().type = TrackType::Audio;
                    p.tracks.last().clips.append(p.tracks[0].clips[0]);
                    p.tracks.last().clips[0].id = "sound";
                    p.tracks.last().clips[0].type = ClipType::Audio;
                    // The other clip lasts 0.5 s, so its far edge is out of snapping reach. The
                    // lowest point is 1 - 0.4 - 0.05 = 0.55 s, which still lets it start at 0.05 s
                    // and not below 0. Its track goes last, so the partner stays on track 1.
                    if (near == ClipEdge) {
                        // On a track of its own, ending (start edge) or starting (end edge) there.
                        Project other = ProjectBuilder().track(TrackType::Video).clip(point < 2 ? point - 0.5 : point, 0.5, "other").build();
                        p.tracks.append(other.tracks.at(0));
                    }
                    load(p);
                    // Inside the clip, away from every edge, or on the edge dragged.
                    c->setPlayheadSeconds(near == PlayheadOnTheEdge ? edge : 2);
                    if (near == BeatMark) {
                        beats.beats = {point};
                        AppControllerTestAccess::setBeatResult(*c, beats, 0, 10);
                        c->setBeatGridVisible(true);
                        // Checked before the trim: if the mark were not shown, the missing pull
                        // would look like a fault in snapping.
                        ASSERT_EQ(AppControllerTestAccess::snapMarks(*c).size(), 1);
                    }
                    c->setSnapEnabled(snap);
                    c->beginPreviewDrag();
                    // As the handle sends it, one small step after another.
                    for (int step = 1; step <= 10; ++step) {
                        // The steps are a tenth of the delta, from 0.006 to 0.04 s, all shorter
                        // than the snapping reach. An edge that snapped to its own old place would
                        // be held there from the first step on. The last step uses `wanted`
                        // itself, so that no rounding from the division gets into the expected
                        // value.
                        const double to = step == 10 ? wanted : edge + delta * step / 10;
                        if (side < 0)
                            c->trimClipLeft(0, 0, to);
                        else
                            c->trimClipRight(0, 0, to);
                    }
                    // The playhead on the dragged edge is left out on purpose: it counts as the
                    // place where the edge began, and the edge must land where it was dragged.
                    const bool pulled = snap && (near == BeatMark || near == ClipEdge);
                    const TimeUs expected = TimeUs(std::llround((pulled ? point : wanted) * 1e6));
                    const Clip &trimmed = clip();
                    const TimeUs landed = side < 0 ? trimmed.timelineStartUs
                                                   : trimmed.timelineStartUs + trimmed.timelineDurationUs;
                    // One microsecond of tolerance, since the position passes through doubles in
                    // seconds before it is rounded.
                    EXPECT_NEAR(double(landed), double(expected), 1.0);
                    // The other edge stays, and the partner takes the same timing.
                    EXPECT_EQ(side < 0 ? trimmed.timelineStartUs + trimmed.timelineDurationUs : trimmed.timelineStartUs,
                              (side < 0 ? 3 : 1) * kSec);
                    EXPECT_EQ(clip(1, 0).timelineStartUs, trimmed.timelineStartUs);
                    EXPECT_EQ(clip(1, 0).timelineDurationUs, trimmed.timelineDurationUs);
                    c->commitPreviewDrag();
                    // Ten trims within one drag, on two linked clips, still make a single step.
                    EXPECT_EQ(steps(), 1);
                }
            }
        }
    }
}

// The snap query of a gesture leaves out the clips it moves with their partners; other clips'
// edges, the beat marks shown and the playhead still pull, and a move to another track snaps so too.
TEST_F(Trims, TheSnapOfAMoveLeavesOutWhatMoves)
{
    // The addresses used below: "clip" is (0, 0), "other" is (0, 1) at 5-7 s, "sound" is (1, 0),
    // and track 2 is empty for the moves at the end.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(1, 2, "clip").clip(5, 2, "other")
                    .track(TrackType::Audio).clip(1, 2, "sound")
                    .track(TrackType::Video)
                    .build();
    p.tracks[0].clips[0].linkId = "L";
    p.tracks[1].clips[0].linkId = "L";
    load(p);
    OnsetAnalysis beats;
    beats.bpm = 120;
    beats.beats = {4.0};
    AppControllerTestAccess::setBeatResult(*c, beats, 0, 10);
    c->setBeatGridVisible(true);
    // Halfway between 6 and 7 s and at least 0.5 s from any clip edge, so a pull to 6.5 s can only
    // come from the playhead.
    c->setPlayheadSeconds(6.5);
    const QVariantList clipMoving = clipRefs({{0, 0}});
    // Names only the partner. The exclusion has to follow the link in this direction too, from the
    // sound to the video clip.
    const QVariantList soundMoving = clipRefs({{1, 0}});
    // In each case the value is within 0.15 s of exactly the point in question: 2.9 is 0.1 s from
    // the old end at 3, 4.92 is 0.08 s from the other clip's start, 6.4 is 0.1 s from the
    // playhead. An expected value equal to `t` means that this point was passed over.
    const struct {
        const char *name;
        double t;
        QVariantList moving;
        double snapped;
    } cases[] = {
        {"the moving clip's old start pulls nothing", 1.06, clipMoving, 1.06},
        {"nor its old end", 2.9, clipMoving, 2.9},
        {"nor its partner's, when the partner is the one named", 1.06, soundMoving, 1.06},
        {"another clip's start pulls", 4.92, clipMoving, 5},
        {"a beat mark pulls", 4.06, clipMoving, 4},
        {"the playhead pulls", 6.4, clipMoving, 6.5},
        {"without a moving clip every edge pulls", 1.06, {}, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(c->snapTime(k.t, k.moving), k.snapped, 1e-6);
    }
    // The playhead standing on an edge of what moves marks where it was, and pulls nothing.
    const struct {
        const char *name;
        double playhead, t;
        QVariantList moving;
        double snapped;
    } playheadCases[] = {
        {"on the moving clip's start", 1, 1.06, clipMoving, 1.06},
        {"on its end", 3, 2.94, clipMoving, 2.94},
        {"on its partner's start", 1, 1.06, soundMoving, 1.06},
        {"with nothing moving", 1, 1.06, {}, 1},
    };
    for (const auto &k : playheadCases) {
        SCOPED_TRACE(k.name);
        c->setPlayheadSeconds(k.playhead);
        EXPECT_NEAR(c->snapTime(k.t, k.moving), k.snapped, 1e-6);
    }
    // Takes the playhead away from 1 s again, so the pull in the next line comes from a clip's
    // edge. Leaving out the second argument means that nothing is moving.
    c->setPlayheadSeconds(6.5);
    EXPECT_NEAR(c->snapTime(1.06), 1.0, 1e-6);
    c->setSnapEnabled(false);
    EXPECT_NEAR(c->snapTime(4.06, clipMoving), 4.06, 1e-6);
    c->setSnapEnabled(true);

    // Moved to the empty track 0.06 s on: its partner's old start there pulls nothing.
    c->moveClipToTrack(0, 0, 2, 1.06);
    EXPECT_EQ(clipNamed(c->project(), "clip").timelineStartUs, 1060000);
    EXPECT_EQ(clipNamed(c->project(), "sound").timelineStartUs, 1060000);
    // Undone before the next move, because with "clip" on track 2 the address (0, 0) would mean
    // "other". The checks look the clips up by name for the same reason.
    c->undo();
    // 0.06 s from the start of "other" on track 0, while the target is track 2: a point pulls
    // whichever track it lies on.
    c->moveClipToTrack(0, 0, 2, 4.94);
    EXPECT_EQ(clipNamed(c->project(), "clip").timelineStartUs, 5 * kSec);
    c->undo();
    // Nor the playhead standing on its start.
    c->setPlayheadSeconds(1);
    c->moveClipToTrack(0, 0, 2, 1.06);
    EXPECT_EQ(clipNamed(c->project(), "clip").timelineStartUs, 1060000);
}

TEST_F(Trims, ATrimOutsideADragIsAnEditOfItsOwn)
{
    // Linked with a sound partner on track 1.
    Project p = projectWith({});
    // The partner is a copy of the clip, made before either has a link id, so the id is set on
    // both afterwards.
    p.tracks.append(Track{.type = TrackType::Audio});
    p.tracks[1].clips.append(p.tracks[0].clips[0]);
    p.tracks[1].clips[0].id = "partner";
    p.tracks[1].clips[0].type = ClipType::Audio;
    p.tracks[0].clips[0].linkId = "L";
    p.tracks[1].clips[0].linkId = "L";
    load(p);
    c->setSnapEnabled(false);
    // A precondition: if the loaded project already counted as changed, the check after the trim
    // would prove nothing.
    ASSERT_FALSE(c->hasUnsavedChanges());

    c->trimClipRight(0, 0, 4);
    // A copy, not a reference, since it is compared with later states after an undo and a redo.
    const Project right = c->project();
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(undoText(), "Trim clip");
    EXPECT_TRUE(c->hasUnsavedChanges());
    c->trimClipLeft(0, 0, 2.5);
    EXPECT_EQ(steps(), 2);
    EXPECT_EQ(undoText(), "Trim clip");
    EXPECT_EQ(clip(1, 0).timelineStartUs, 2500000);
    // A trim that changes nothing records nothing.
    c->trimClipRight(0, 0, double(clip().timelineStartUs + clip().timelineDurationUs) / kSec);
    EXPECT_EQ(steps(), 2);

    c->undo();
    EXPECT_EQ(c->project(), right);
    c->undo();
    EXPECT_EQ(c->project(), original);
    c->redo();
    EXPECT_EQ(c->project(), right);
}

TEST_F(Trims, ADragOfAnEdgeIsOneStepOrNothing)
{
    // The timeline brackets a drag of a handle; the trims on each pointer move change the project.
    Project p = projectWith({});
    // The second clip lies at 6.5-9.5 s, 0.5 s after the first one ends, so the drag below crosses
    // into it and comes partly back.
    p.tracks[0].clips.append(projectWith({.start = 6.5, .length = 3}).tracks[0].clips[0]);
    p.tracks[0].clips[1].id = "next";
    load(p);
    c->setSnapEnabled(false);
    // Opens the drag but leaves it open; the caller commits or cancels it. The last end, 6.8 s,
    // gives 4.8 s with the out point at 5.8 s; the last start, 2.5 s, takes 0.5 s off the front,
    // which leaves 4.3 s and an in point at 1.5 s. The earlier values must leave no trace.
    auto drag = [&] {
        c->beginPreviewDrag("Trim clip");
        for (double end : {6.2, 6.6, 7.0, 6.8})
            c->trimClipRight(0, 0, end);
        for (double start : {1.5, 2.5})
            c->trimClipLeft(0, 0, start);
    };
    drag();
    expectTiming(clip(), {2500000, 4300000, 1500000, 5800000});
    // Taken while the drag is still open. The redo must come back to this exact project, which
    // shows that the commit itself changes nothing more.
    const Project dragged = c->project();
    EXPECT_FALSE(c->undoAvailable());
    c->commitPreviewDrag();
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(undoText(), "Trim clip");
    // The overlap with the next clip carries its crossfade after the step too.
    ASSERT_EQ(c->project().tracks.at(0).transitions.size(), 1);
    // The end at 6.8 s reaches 0.3 s into the clip that starts at 6.5 s.
    EXPECT_EQ(c->project().tracks.at(0).transitions.at(0).durationUs, 300000);
    c->undo();
    EXPECT_EQ(c->project(), original);
    c->redo();
    EXPECT_EQ(c->project(), dragged);

    // Cancelled: exactly the project before the drag, and no step.
    load(p);
    c->setSnapEnabled(false);
    drag();
    // Has to undo every trim of the drag, along with the crossfade that the overlap brought about.
    c->cancelPreviewDrag();
    EXPECT_EQ(c->project(), original);
    EXPECT_FALSE(c->undoAvailable());

    // A second begin restarts from where the drag is; an empty text reads "Edit clip".
    drag();
    // The state at this second begin becomes the one that the step's undo returns to. The undo
    // below therefore gives the clip ending at 6.8 s, and not the project as loaded.
    c->beginPreviewDrag("");
    c->trimClipRight(0, 0, 6);
    c->commitPreviewDrag();
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(undoText(), "Edit clip");
    c->undo();
    expectTiming(clip(), {2500000, 4300000, 1500000, 5800000});
}

using TimingSetters = ClipEditing;

TEST_F(TimingSetters, Duration)
{
    struct Case {
        const char *name;
        ClipSetup setup;
        double duration;
        Timing result;
    };
    // A duration is clamped, not refused. At speed 2 from an in point at 1 s, the 9 s of source
    // left last 4.5 s; reversed, with the out point at 8 s, the 8 s before it last 4 s. The case
    // with a curve takes 2 s of source for 2 s of clip, as at speed 1. Without an asset the length
    // of the file isn't known, so the present out point is the limit and the clip stays at 4 s.
    const Case cases[] = {
        {"speed 2: as long as the source allows", {.length = 2, .speed = 2}, 10, {2 * kSec, 4500000, kSec, 10 * kSec}},
        {"shorter", {}, 2, {2 * kSec, 2 * kSec, kSec, 3 * kSec}},
        {"speed 0 reads as 1", {.speed = 0}, 3, {2 * kSec, 3 * kSec, kSec, 4 * kSec}},
        {"0.05 s gives the shortest length", {}, 0.05, {2 * kSec, 100000, kSec, 1100000}},
        {"reversed: the in point moves", {.srcIn = 4 * kSec, .srcOut = 8 * kSec, .reverse = true}, 2,
         {2 * kSec, 2 * kSec, 6 * kSec, 8 * kSec}},
        {"reversed at speed 2: as long as the source before the out point allows",
         {.length = 2, .srcIn = 4 * kSec, .srcOut = 8 * kSec, .speed = 2, .reverse = true}, 10,
         {2 * kSec, 4 * kSec, 0, 8 * kSec}},
        {"a curve is not consulted", {.curveFrom = 1, .curveTo = 4}, 2, {2 * kSec, 2 * kSec, kSec, 3 * kSec}},
        {"a title of 400 s gives 300 s", {.type = ClipType::Text, .withAsset = false}, 400,
         {2 * kSec, 300 * kSec, 0, 300 * kSec}},
        {"an image's source starts at 0", {.type = ClipType::Image, .speed = 2}, 3, {2 * kSec, 3 * kSec, 0, 6 * kSec}},
        {"media without an asset reach as far as the clip does", {.withAsset = false}, 9,
         {2 * kSec, 4 * kSec, kSec, 5 * kSec}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        load(projectWith(k.setup));
        c->setClipDuration(0, 0, k.duration);
        expectTiming(clip(), k.result);
        // A duration the clip already has records no step.
        if (c->project() == original) {
            EXPECT_EQ(steps(), 0);
            continue;
        }
        EXPECT_EQ(undoText(), "Duration updated");
        c->undo();
        EXPECT_EQ(c->project(), original);
    }
}

TEST_F(TimingSetters, SourceInAndOutPoints)
{
    struct Case {
        const char *name;
        ClipSetup setup;
        double in, out;
        Timing result;
    };
    // The range is kept inside the 10 s file and at least 0.1 s long. An in point at 9.99 s leaves
    // too little before the end, so it moves back to 9.9 s. In the curve case the clip's plain
    // speed is 1 and the curve is a steady 2: 4 s of source last 2 s, so it is the curve that
    // counts.
    const Case cases[] = {
        {"in 9.99 s of a 10 s file", {}, 9.99, 10, {2 * kSec, 100000, 9900000, 10 * kSec}},
        {"a range: the length follows, the start stays", {}, 2, 5, {2 * kSec, 3 * kSec, 2 * kSec, 5 * kSec}},
        {"at speed 2", {.speed = 2}, 2, 6, {2 * kSec, 2 * kSec, 2 * kSec, 6 * kSec}},
        {"out before in: the shortest range after in", {}, 5, 3, {2 * kSec, 100000, 5 * kSec, 5100000}},
        {"limited to the file", {}, -1, 20, {2 * kSec, 10 * kSec, 0, 10 * kSec}},
        {"with a curve, the length the curve plays", {.curveFrom = 2, .curveTo = 2}, 2, 6,
         {2 * kSec, 2 * kSec, 2 * kSec, 6 * kSec}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        load(projectWith(k.setup));
        c->setClipTrim(0, 0, k.in, k.out);
        expectTiming(clip(), k.result);
        EXPECT_EQ(undoText(), "Trim updated");
    }
}

// A value the clip already has, or a move the track refuses, records no step and announces nothing.
TEST_F(TimingSetters, NoStepWhenTheClipStaysAsItWas)
{
    Project p = projectWith({});
    p.tracks[0].clips.append(p.tracks[0].clips[0]);
    p.tracks[0].clips[1].id = "other";
    // Directly after the first clip, which ends at 6 s. Asking for a start at 5 s in the last case
    // overlaps it, and the push to the next free place ends at 6 s, where the clip already was.
    p.tracks[0].clips[1].timelineStartUs = 6 * kSec;
    // The edits capture by reference and run only after the load in the loop, so they act on the
    // project of their own case.
    const struct {
        const char *name;
        std::function<void()> edit;
    } cases[] = {
        {"the trim it has", [&] { c->setClipTrim(0, 0, 1, 5); }},
        {"the duration it has", [&] { c->setClipDuration(0, 0, 4); }},
        {"the start it has", [&] { c->setClipStart(0, 0, 2); }},
        {"a start that the clip after pushes back to where it is", [&] { c->setClipStart(0, 1, 5); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        load(p);
        int announced = 0;
        const QMetaObject::Connection counter =
            QObject::connect(c.get(), &AppController::tracksChanged, [&] { ++announced; });
        k.edit();
        // Disconnected before the loop goes round, since the lambda writes to `announced`, which
        // ends with this pass.
        QObject::disconnect(counter);
        EXPECT_EQ(c->project(), original);
        EXPECT_EQ(steps(), 0);
        EXPECT_EQ(announced, 0);
    }
}

TEST_F(TimingSetters, StartPlacementAndSnapping)
{
    Project p = ProjectBuilder().track(TrackType::Video).clip(2, 2, "clip").clip(6, 3, "other").build();
    load(p);
    struct Case {
        const char *name;
        bool snap;
        double start;
        TimeUs result;
    };
    // The first clip lasts 2 s and the other lies at 6-9 s, so any start between 4 and 9 s would
    // overlap it and becomes 9 s. Snapping comes before that check: 5.95 is pulled to 6, which
    // overlaps, and only then is the clip placed at 9 s. Unlike a dragged edge, a start that is
    // set also snaps to the clip's own old place, so 2.1 falls back to 2.
    const Case cases[] = {
        {"onto another clip: right after it", false, 7, 9 * kSec},
        {"overlapping the other's start: after it too", false, 5, 9 * kSec},
        {"a free place", false, 0.5, 500000},
        {"snapping: 0.1 s after its own start, it stays", true, 2.1, 2 * kSec},
        {"without snapping it moves 0.1 s", false, 2.1, 2100000},
        {"snapped to the other's start it would overlap, so after it", true, 5.95, 9 * kSec},
        {"before 0", false, -3, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        load(p);
        c->setSnapEnabled(k.snap);
        c->setClipStart(0, 0, k.start);
        EXPECT_EQ(clip().timelineStartUs, k.result);
        EXPECT_EQ(clip(0, 1).timelineStartUs, 6 * kSec);
        // A start that stays where it was is no step.
        EXPECT_EQ(undoText(), k.result == 2 * kSec ? QString() : QStringLiteral("Start updated"));
    }
}

TEST_F(TimingSetters, RippleShiftsWhatLiesLaterInTimeWhateverItsPlaceInTheList)
{
    // The list order is not the time order: d (9 s), b (3 s), a (0 s), c (6 s). b is linked with
    // "partner" on track 1, which "later" follows there; "later" is linked with "chained" on track 2.
    Project p = ProjectBuilder()
                    .track(TrackType::Video).clip(9, 1, "d").clip(3, 2, "b").clip(0, 2, "a").clip(6, 2, "c")
                    .track(TrackType::Audio).clip(8, 1, "later").clip(3, 2, "partner").clip(0, 1, "before")
                    .track(TrackType::Audio).clip(20, 1, "chained").clip(2, 1, "alone")
                    .build();
    p.tracks[0].clips[1].linkId = "L";
    p.tracks[1].clips[1].linkId = "L";
    p.tracks[1].clips[0].linkId = "M";
    p.tracks[2].clips[0].linkId = "M";
    struct Case {
        const char *name;
        bool ripple;
        bool listInTimeOrder; // a, b, c, d in the list too
        int clipIndex;
        double start;
        // Clips are checked by name, because their places in the list say nothing about time here.
        // A clip that isn't listed isn't checked in that case.
        QList<std::pair<const char *, TimeUs>> starts;
    };
    // When b goes from 3 to 4 s, the shift of 1 s goes to c and d on its track, over the link to
    // "partner", from there to "later", which follows on track 1, and over the second link to
    // "chained", from 20 to 21 s. "before" and "alone" lie earlier than the clips that move on
    // their tracks and are linked with nothing, so they stay.
    const Case cases[] = {
        {"b 1 s later takes c and d along, not a (earlier in time, later in the list), and its partner with "
         "what follows that",
         true, false, 1, 4,
         {{"a", 0}, {"b", 4 * kSec}, {"c", 7 * kSec}, {"d", 10 * kSec}, {"before", 0}, {"partner", 4 * kSec},
          {"later", 9 * kSec}, {"chained", 21 * kSec}, {"alone", 2 * kSec}}},
        {"without ripple only b moves", false, false, 1, 4,
         {{"a", 0}, {"b", 4 * kSec}, {"c", 6 * kSec}, {"d", 9 * kSec}, {"partner", 3 * kSec}, {"later", 8 * kSec},
          {"chained", 20 * kSec}}},
        {"the second of four in list and time order", true, true, 1, 4,
         {{"a", 0}, {"b", 4 * kSec}, {"c", 7 * kSec}, {"d", 10 * kSec}, {"partner", 4 * kSec}, {"later", 9 * kSec},
          {"chained", 21 * kSec}}},
        {"earlier: the later clips follow", true, false, 1, 2.5,
         {{"a", 0}, {"b", 2500000}, {"c", 5500000}, {"d", 8500000}, {"before", 0}, {"partner", 2500000},
          {"later", 7500000}, {"chained", 19500000}}},
        {"the first clip in time takes all the others along", true, false, 2, 0.5,
         {{"a", 500000}, {"b", 3500000}, {"c", 6500000}, {"d", 9500000}, {"before", 0}, {"partner", 3500000},
          {"later", 8500000}, {"chained", 20500000}, {"alone", 2 * kSec}}},
        {"the last clip in time moves alone", true, false, 0, 12,
         {{"a", 0}, {"b", 3 * kSec}, {"c", 6 * kSec}, {"d", 12 * kSec}, {"partner", 3 * kSec}, {"later", 8 * kSec}}},
        {"where it is: nothing shifts", true, false, 1, 3,
         {{"a", 0}, {"b", 3 * kSec}, {"c", 6 * kSec}, {"d", 9 * kSec}, {"partner", 3 * kSec}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Project q = p;
        // A copy, so that putting the list in time order doesn't carry over to the next case.
        // Index 1 is b in both orders.
        if (k.listInTimeOrder)
            q.tracks[0].clips = {p.tracks[0].clips[2], p.tracks[0].clips[1], p.tracks[0].clips[3],
                                 p.tracks[0].clips[0]};
        load(q);
        c->setSnapEnabled(false);
        c->setRippleEnabled(k.ripple);
        c->setClipStart(0, k.clipIndex, k.start);
        for (const auto &[name, start] : k.starts)
            EXPECT_EQ(clipNamed(c->project(), name).timelineStartUs, start) << name;
        // Where it is already, nothing is recorded.
        EXPECT_EQ(steps(), c->project() == original ? 0 : 1);
    }

    // A clip starting where the moved one started counts as after it.
    const Project stacked =
        ProjectBuilder().track(TrackType::Video).clip(3, 2, "b").clip(3, 1, "with").clip(1, 1, "a").build();
    // "b" and "with" both start at 3 s, so comparing starts with "later than" alone would leave
    // "with" behind. Both move by 3 s and end up at 6 s together.
    load(stacked);
    c->setSnapEnabled(false);
    c->setRippleEnabled(true);
    c->setClipStart(0, 0, 6);
    EXPECT_EQ(clipNamed(c->project(), "with").timelineStartUs, 6 * kSec);
    EXPECT_EQ(clipNamed(c->project(), "b").timelineStartUs, 6 * kSec);
    EXPECT_EQ(clipNamed(c->project(), "a").timelineStartUs, kSec);
}

using PropertySetters = ClipEditing;

TEST_F(PropertySetters, Speed)
{
    struct Case {
        const char *name;
        ClipSetup setup;
        double speed;
        // The speed is held within 0.25 to 4, and a value that is not a number ends at the lower
        // limit.
        double stored;
        Timing result;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The clip keeps its length and the out point moves: 2 s at speed 4 take 8 s of source, at
    // 0.25 they take 0.5 s. Only when the file runs out does the length give way: from an in point
    // at 6 s there are 4 s left, which at speed 4 last 1 s. A reversed clip moves its out point as
    // well, although its right edge is the in point.
    const Case cases[] = {
        {"10 gives 4", {.length = 2, .srcIn = 0, .srcOut = 2 * kSec}, 10, 4.0, {2 * kSec, 2 * kSec, 0, 8 * kSec}},
        {"0 gives 0.25", {.length = 2, .srcIn = 0, .srcOut = 2 * kSec}, 0, 0.25, {2 * kSec, 2 * kSec, 0, 500000}},
        {"not a number gives 0.25", {.length = 2, .srcIn = 0, .srcOut = 2 * kSec}, nan, 0.25,
         {2 * kSec, 2 * kSec, 0, 500000}},
        {"an absurd speed gives 4", {.length = 2, .srcIn = 0, .srcOut = 2 * kSec}, 1e308, 4.0,
         {2 * kSec, 2 * kSec, 0, 8 * kSec}},
        {"at 4 a 2 s clip with 4 s of source left becomes 1 s", {.length = 2, .srcIn = 6 * kSec, .srcOut = 8 * kSec}, 4,
         4.0, {2 * kSec, kSec, 6 * kSec, 10 * kSec}},
        {"reversed: the out point moves too", {.length = 2, .srcIn = 2 * kSec, .srcOut = 4 * kSec, .reverse = true}, 2,
         2.0, {2 * kSec, 2 * kSec, 2 * kSec, 6 * kSec}},
        {"an audio clip", {.type = ClipType::Audio, .length = 2, .srcIn = 0, .srcOut = 2 * kSec}, 0.5, 0.5,
         {2 * kSec, 2 * kSec, 0, kSec}},
        {"the same speed is still a step", {}, 1, 1.0, {2 * kSec, 4 * kSec, kSec, 5 * kSec}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Project p = projectWith(k.setup);
        // A keyframe at 1 s, so that a speed change which stretched or shifted the keyframes along
        // with the source would be noticed.
        setKeyframe(p.tracks[0].clips[0].opacity.keyframes, kSec, 0.5);
        load(p);
        c->setClipSpeed(0, 0, k.speed);
        EXPECT_EQ(clip().speed, k.stored);
        expectTiming(clip(), k.result);
        EXPECT_EQ(clip().opacity, p.tracks[0].clips[0].opacity); // keyframes stay where they were
        EXPECT_EQ(undoText(), "Speed changed");
        EXPECT_EQ(steps(), 1);
    }
    // A curve is left as it is, and a still has no speed to set.
    load(projectWith({.curveFrom = 1, .curveTo = 4}));
    c->setClipSpeed(0, 0, 2);
    EXPECT_EQ(clip().speedCurve, original.tracks[0].clips[0].speedCurve);
    load(projectWith({.type = ClipType::Image}));
    // An image plays no source at a speed of its own, so the call must leave both the project and
    // the undo stack alone.
    c->setClipSpeed(0, 0, 2);
    EXPECT_EQ(c->project(), original);
    EXPECT_EQ(steps(), 0);
}

TEST_F(PropertySetters, AbsurdSpeedsInADocumentOverflowNoLength)
{
    // Speeds no setter stores, as an edited document may carry them: every length stays a length.
    struct Case {
        const char *name;
        std::function<void(AppController &)> run;
    };
    const Case cases[] = {
        {"trim left shorter", [](AppController &a) { a.trimClipLeft(0, 0, 3); }},
        {"trim left longer", [](AppController &a) { a.trimClipLeft(0, 0, 1); }},
        {"trim right", [](AppController &a) { a.trimClipRight(0, 0, 7); }},
        {"duration", [](AppController &a) { a.setClipDuration(0, 0, 3); }},
        {"source range", [](AppController &a) { a.setClipTrim(0, 0, 2, 5); }},
        {"split", [](AppController &a) { a.splitClipAt(0, 0, 4); }},
    };
    // Multiplying a length by 1e308 leaves the range of a double, and dividing by 1e-300 gives a
    // number far beyond 64 bits. The timing has to be limited before it is turned into whole
    // microseconds.
    for (const double speed : {1e308, std::numeric_limits<double>::infinity(), 1e-300}) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.name) + " at speed " + QString::number(speed).toStdString());
            load(projectWith({.speed = speed}));
            c->setSnapEnabled(false);
            // Cleared right before the call, so that flags raised while loading don't count.
            std::feclearexcept(FE_ALL_EXCEPT);
            k.run(*c);
            // Turning an infinite, undefined or far too large double into an integer raises this
            // flag, even where the resulting number happens to look plausible. Overflow to
            // infinity on the way is allowed and isn't checked.
            EXPECT_FALSE(std::fetestexcept(FE_INVALID));
            // Goes over all clips on the track, since the split may leave two, and both halves
            // must keep to the limits.
            for (const Clip &each : c->project().tracks.at(0).clips) {
                // No longer than the whole file at the slowest speed a setter stores.
                EXPECT_GE(each.timelineDurationUs, 100000);
                // The 10 s file at the lowest speed of 0.25 lasts 40 s.
                EXPECT_LE(each.timelineDurationUs, 40 * kSec);
                EXPECT_GE(each.srcInUs, 0);
                EXPECT_LE(each.srcOutUs, 10 * kSec);
                EXPECT_LE(each.srcInUs, each.srcOutUs);
            }
        }
    }
}

TEST_F(PropertySetters, ReverseFlipAndBlending)
{
    struct Case {
        const char *name;
        ClipType type;
        std::function<void(AppController &)> run;
        std::function<bool(const Clip &)> changed; // null: nothing happens
        const char *undoText;
    };
    const Case cases[] = {
        {"reverse on", ClipType::Video, [](AppController &a) { a.setClipReverse(0, 0, true); },
         [](const Clip &c) { return c.reverse && c.srcInUs == kSec && c.srcOutUs == 5 * kSec; }, "Reverse on"},
        {"reverse off", ClipType::Audio,
         [](AppController &a) {
             // Switched on first, because switching off what is already off records no step, as
             // the next case shows.
             a.setClipReverse(0, 0, true);
             a.setClipReverse(0, 0, false);
         },
         [](const Clip &c) { return !c.reverse; }, "Reverse off"},
        {"reverse as it is", ClipType::Video, [](AppController &a) { a.setClipReverse(0, 0, false); }, nullptr, ""},
        {"reverse of an image", ClipType::Image, [](AppController &a) { a.setClipReverse(0, 0, true); }, nullptr, ""},
        {"flip", ClipType::Image, [](AppController &a) { a.setClipFlip(0, 0, true, false); },
         [](const Clip &c) { return c.flipH && !c.flipV; }, "Flip changed"},
        {"flip both", ClipType::Text, [](AppController &a) { a.setClipFlip(0, 0, true, true); },
         [](const Clip &c) { return c.flipH && c.flipV; }, "Flip changed"},
        {"flip as it is", ClipType::Video, [](AppController &a) { a.setClipFlip(0, 0, false, false); }, nullptr, ""},
        {"flip of a sound", ClipType::Audio, [](AppController &a) { a.setClipFlip(0, 0, true, true); }, nullptr, ""},
        {"blend mode", ClipType::Video, [](AppController &a) { a.setClipBlendMode(0, 0, "multiply"); },
         [](const Clip &c) { return c.blendMode == BlendMode::Multiply; }, "Blend mode changed"},
        {"blend mode by another name is normal", ClipType::Shape,
         [](AppController &a) {
             // Checked after the second name. "Screen" with a capital is not taken for the screen
             // mode, so names have to match exactly.
             a.setClipBlendMode(0, 0, "lighten");
             a.setClipBlendMode(0, 0, "Screen");
         },
         [](const Clip &c) { return c.blendMode == BlendMode::Normal; }, "Blend mode changed"},
        {"blend mode as it is is still a step", ClipType::Audio,
         [](AppController &a) { a.setClipBlendMode(0, 0, "normal"); },
         [](const Clip &c) { return c.blendMode == BlendMode::Normal; }, "Blend mode changed"},
        {"fade curve", ClipType::Video, [](AppController &a) { a.setClipFadeCurve(0, 0, "equalPower"); },
         [](const Clip &c) { return c.fadeCurve == FadeCurve::EqualPower; }, "Fade curve changed"},
        {"fade curve by another name is smooth, as it was", ClipType::Video,
         [](AppController &a) { a.setClipFadeCurve(0, 0, "cubic"); }, nullptr, ""},
        {"fade curve linear", ClipType::Audio, [](AppController &a) { a.setClipFadeCurve(0, 0, "linear"); },
         [](const Clip &c) { return c.fadeCurve == FadeCurve::Linear; }, "Fade curve changed"},
        {"an address out of range", ClipType::Video,
         [](AppController &a) {
             // The project has one track with one clip, so each of these addresses misses by a
             // clip index of 1 or -1 or a track index of 1 or -1. All of the setters run in one
             // case, and none of them may change the project.
             a.setClipBlendMode(0, 1, "add");
             a.setClipFlip(1, 0, true, true);
             a.setClipReverse(-1, 0, true);
             a.setClipFadeCurve(0, -1, "linear");
             a.setClipFade(0, 1, 1, 1);
             a.setClipSpeed(0, 1, 2);
             a.setClipStart(0, 1, 2);
             a.setClipDuration(1, 0, 2);
             a.setClipTrim(0, 1, 2, 3);
             a.setClipRotationSnap(0, 1, 90);
             a.resetClipTransform(0, 1);
             a.setClipTextContent(0, 1, "x");
         },
         nullptr, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        load(projectWith({.type = k.type}));
        k.run(*c);
        // An empty `std::function` throws when called, so this has to come before the check below.
        if (!k.changed) {
            EXPECT_EQ(c->project(), original);
            EXPECT_FALSE(c->undoAvailable());
            continue;
        }
        EXPECT_TRUE(k.changed(clip()));
        EXPECT_EQ(undoText(), k.undoText);
        // A setter that succeeds shows no message to the user.
        EXPECT_TRUE(c->lastMessage().isEmpty());
    }
}

TEST_F(PropertySetters, Fades)
{
    struct Case {
        const char *name;
        ClipType type;
        TimeUs fadeIn, fadeOut; // before
        double in, out;
        bool changes;
        TimeUs expectedIn, expectedOut;
        FadeCurve curve;
    };
    // The fade-in is limited to the clip's length first and the fade-out gets what remains: 3 and
    // 3 on 4 s give 3 and 1, 5 and 5 give 4 and 0. The last case asks for 0.0000001 s, which is
    // less than a microsecond and rounds to 0, so it is neither a change nor a first fade.
    const Case cases[] = {
        {"3 s and 3 s on a 4 s clip: the fade-in first", ClipType::Video, 0, 0, 3, 3, true, 3 * kSec, kSec,
         FadeCurve::Smooth},
        {"5 s and 5 s on a 4 s clip", ClipType::Image, 0, 0, 5, 5, true, 4 * kSec, 0, FadeCurve::Smooth},
        {"below 0 is 0", ClipType::Video, kSec, kSec, -1, -2, true, 0, 0, FadeCurve::Smooth},
        {"as they are: nothing", ClipType::Video, kSec, 500000, 1, 0.5, false, kSec, 500000, FadeCurve::Smooth},
        {"a sound's first fade fades at equal power", ClipType::Audio, 0, 0, 1, 0, true, kSec, 0,
         FadeCurve::EqualPower},
        {"a sound's first fade-out too", ClipType::Audio, 0, 0, 0, 0.5, true, 0, 500000, FadeCurve::EqualPower},
        {"a sound that already fades keeps its curve", ClipType::Audio, 0, 200000, 1, 0, true, kSec, 0,
         FadeCurve::Smooth},
        {"a sound without fades that gets none", ClipType::Audio, 0, 0, 0.0000001, 0, false, 0, 0, FadeCurve::Smooth},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Project p = projectWith({.type = k.type});
        // Set on the clip directly, since going through `setClipFade` would already count as a
        // sound's first fade and switch its curve.
        p.tracks[0].clips[0].fadeInUs = k.fadeIn;
        p.tracks[0].clips[0].fadeOutUs = k.fadeOut;
        load(p);
        c->setClipFade(0, 0, k.in, k.out);
        EXPECT_EQ(clip().fadeInUs, k.expectedIn);
        EXPECT_EQ(clip().fadeOutUs, k.expectedOut);
        EXPECT_EQ(clip().fadeCurve, k.curve);
        EXPECT_EQ(c->undoAvailable(), k.changes);
        if (k.changes) {
            EXPECT_EQ(undoText(), "Fade updated");
        }
    }
    // A later change of a sound's fades leaves the curve the user chose; fading again after all
    // fades were taken away counts as a first fade.
    load(projectWith({.type = ClipType::Audio}));
    // This first fade switches the curve to equal power, so the linear curve chosen next is a real
    // change. Taking away only the fade-in keeps it, and so does taking away both; only the fade
    // added after that, from a clip with none, switches the curve again.
    c->setClipFade(0, 0, 1, 0);
    c->setClipFadeCurve(0, 0, "linear");
    c->setClipFade(0, 0, 2, 0.5);
    c->setClipFade(0, 0, 0, 0.5);
    EXPECT_EQ(clip().fadeCurve, FadeCurve::Linear);
    c->setClipFade(0, 0, 0, 0);
    EXPECT_EQ(clip().fadeCurve, FadeCurve::Linear);
    c->setClipFade(0, 0, 0, 1);
    EXPECT_EQ(clip().fadeCurve, FadeCurve::EqualPower);
}

TEST_F(PropertySetters, RotationSnapAndTransformReset)
{
    // Angles are brought into the range above -180 up to and including 180 by whole turns: 540 -
    // 360 = 180, 190 - 360 = -170, -190 + 360 = 170. Since -180 is outside the range, it becomes
    // 180.
    const struct {
        double degrees, angle;
    } angles[] = {{540, 180}, {-180, 180}, {190, -170}, {45, 45}, {-190, 170}, {720, 0}, {180, 180}, {-179.5, -179.5}};
    for (const auto &a : angles) {
        SCOPED_TRACE(a.degrees);
        Project p = projectWith({.type = ClipType::Image});
        // Two keyframes on a track that is switched off, so the test can see the snap replace the
        // animation with a single keyframe at 0 and switch the track on again.
        setKeyframe(p.tracks[0].clips[0].rotation.keyframes, 0, 10);
        setKeyframe(p.tracks[0].clips[0].rotation.keyframes, kSec, 20);
        p.tracks[0].clips[0].rotation.enabled = false;
        load(p);
        c->setClipRotationSnap(0, 0, a.degrees);
        const KeyframeTrack &rotation = clip().rotation;
        EXPECT_TRUE(rotation.enabled);
        ASSERT_EQ(rotation.keyframes.size(), 1);
        EXPECT_EQ(rotation.keyframes.firstKey(), 0);
        EXPECT_EQ(rotation.keyframes.first().value, a.angle);
        EXPECT_EQ(undoText(), "Rotation snapped");
    }
    // No number, no angle; a sound has none.
    for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        load(projectWith({.type = ClipType::Video}));
        c->setClipRotationSnap(0, 0, bad);
        // Compares the whole project, so the bad value may not reach the clip in any form.
        EXPECT_EQ(c->project(), original);
    }
    load(projectWith({.type = ClipType::Audio}));
    c->setClipRotationSnap(0, 0, 90);
    c->resetClipTransform(0, 0);
    EXPECT_FALSE(c->undoAvailable());

    // Reset: the box is the canvas again, unturned and opaque; level, mask, blending and effects stay.
    Project p = projectWith({.type = ClipType::Video});
    // The canvas size is set to known values because the reset takes the box's width and height
    // from it.
    p.width = 1280;
    p.height = 720;
    // Refers to the local project and not to the controller's, so after the reset it still holds
    // the values from before, for the parts that must stay the same.
    Clip &v = p.tracks[0].clips[0];
    // Gives each track two keyframes and switches it off, so every one of them differs from its
    // state after a reset. The volume gets the same, to show that it is left alone, its
    // switched-off state included.
    for (KeyframeTrack *track : {&v.opacity, &v.x, &v.y, &v.width, &v.height, &v.rotation, &v.volume}) {
        setKeyframe(track->keyframes, 0, 0.5);
        setKeyframe(track->keyframes, kSec, 2);
        track->enabled = false;
    }
    v.flipH = v.flipV = true;
    v.blendMode = BlendMode::Screen;
    v.mask.shape = MaskShape::Ellipse;
    EffectInstance effect;
    effect.name = "glow";
    v.effects.append(effect);
    load(p);
    c->resetClipTransform(0, 0);
    const Clip &reset = clip();
    EXPECT_TRUE(reset.opacity.keyframes.isEmpty());
    EXPECT_TRUE(reset.rotation.keyframes.isEmpty());
    EXPECT_TRUE(reset.opacity.enabled);
    EXPECT_TRUE(reset.rotation.enabled);
    // The box tracks keep one keyframe at 0 each, while opacity and rotation are left with none.
    const struct {
        const KeyframeTrack *track;
        double value;
    } boxes[] = {{&reset.x, 0}, {&reset.y, 0}, {&reset.width, 1280}, {&reset.height, 720}};
    for (const auto &b : boxes) {
        EXPECT_TRUE(b.track->enabled);
        ASSERT_EQ(b.track->keyframes.size(), 1);
        EXPECT_EQ(b.track->keyframes.firstKey(), 0);
        EXPECT_EQ(b.track->keyframes.first().value, b.value);
    }
    EXPECT_FALSE(reset.flipH);
    EXPECT_FALSE(reset.flipV);
    EXPECT_EQ(reset.volume, v.volume);
    EXPECT_EQ(reset.blendMode, BlendMode::Screen);
    EXPECT_EQ(reset.mask, v.mask);
    EXPECT_EQ(reset.effects, v.effects);
    EXPECT_EQ(undoText(), "Reset transform");
}

TEST_F(PropertySetters, TextContent)
{
    struct Case {
        const char *name;
        ClipType type;
        QString text;
        bool changes;
        QString content, clipName;
    };
    // 40 characters, 8 more than the clip's name takes, so the text and the name have to come out
    // different.
    const QString forty = QString("0123456789").repeated(4);
    const Case cases[] = {
        {"trimmed of blanks", ClipType::Text, "  Hello there \n", true, "Hello there", "Hello there"},
        {"a long text names the clip by its first 32 characters", ClipType::Text, forty, true, forty, forty.left(32)},
        {"an empty text is allowed", ClipType::Text, "   ", true, "", ""},
        {"a subtitle clip changes through its cues", ClipType::Subtitle, "Hello", false, "", "clip"},
        {"a video clip has no text", ClipType::Video, "Hello", false, "", "clip"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Loaded without an asset for all types, the video clip included, so only the type decides
        // whether the text is taken.
        load(projectWith({.type = k.type, .withAsset = false}));
        c->setClipTextContent(0, 0, k.text);
        EXPECT_EQ(clip().textContent, k.content);
        EXPECT_EQ(clip().name, k.clipName);
        EXPECT_EQ(c->undoAvailable(), k.changes);
        if (k.changes) {
            EXPECT_EQ(undoText(), "Text updated");
        }
    }
    // The same text again is still a step.
    c->setClipTextContent(0, 0, "Hello");
    load(projectWith({.type = ClipType::Text, .withAsset = false}));
    c->setClipTextContent(0, 0, "Same");
    c->setClipTextContent(0, 0, "Same");
    // Two calls, two steps: the text setter doesn't compare with the present text, unlike the
    // reverse, flip and fade setters above.
    EXPECT_EQ(steps(), 2);
}

} // namespace
