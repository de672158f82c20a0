/*
 * Exercises the editing rules for clips, tracks and transitions on small projects built in memory.
 * A few builders make the input, and many tests run a table of cases through one function and
 * compare the results as microseconds. Clips and transition windows are half-open, so a clip from
 * 0 to 5 s does not contain 5 s. Splitting, conforming and track insertion change their argument
 * in place, so several tests keep a copy to show what stayed untouched.
 */
#include "model/timelineedits.h"

#include "model/subtitlecues.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cfenv>
#include <cmath>
#include <limits>

using namespace tovel;

namespace {

constexpr TimeUs kSec = 1000000;

// The source range ends at the duration and starts at the Clip default, so timeline and source
// have the same length and the clip plays at normal speed until a test changes it. No type is set,
// so the default type applies.
Clip clipAt(const char *id, TimeUs start, TimeUs duration)
{
    Clip c;
    c.id = QLatin1String(id);
    c.timelineStartUs = start;
    c.timelineDurationUs = duration;
    c.srcOutUs = duration;
    return c;
}

Track trackOf(QList<Clip> clips)
{
    Track t;
    t.clips = std::move(clips);
    return t;
}

// The clip ids are not looked up, so a test can name a clip that the track lacks, such as "gone"
// in TransitionWindows.
Transition transition(const char *from, const char *to, TimeUs durationUs)
{
    Transition t;
    t.id = QStringLiteral("%1-%2").arg(QLatin1String(from), QLatin1String(to));
    t.fromClipId = QLatin1String(from);
    t.toClipId = QLatin1String(to);
    t.durationUs = durationUs;
    return t;
}

Project projectWith(QList<Track> tracks)
{
    Project p;
    p.tracks = std::move(tracks);
    return p;
}

} // namespace

// The argument order matters. With b starting at -1 the two share time, yet the answers are no,
// because b does not start inside a. The overlap runs from b's start to a's end whatever b's own
// length: at start 0 it is 5 s although b lasts 1 s. Adjacency tolerates a gap of 1000 us but not
// 1001.
TEST(TimelineEdits, ClipRelations)
{
    const Clip a = clipAt("a", 0, 5 * kSec);
    const struct {
        TimeUs bStart;
        bool inside;
        TimeUs overlap;
        bool adjacent;
    } cases[] = {
        {0, true, 5 * kSec, true},
        {4 * kSec, true, kSec, true},
        {5 * kSec - 1, true, 1, true},
        {5 * kSec, false, 0, true},
        {5 * kSec + 1000, false, 0, true},
        {5 * kSec + 1001, false, 0, false},
        {-1, false, 0, false},
    };
    for (const auto &c : cases) {
        const Clip b = clipAt("b", c.bStart, kSec);
        EXPECT_EQ(clipStartsInside(a, b), c.inside) << c.bStart;
        EXPECT_EQ(clipOverlapUs(a, b), c.overlap) << c.bStart;
        EXPECT_EQ(clipsAreAdjacent(a, b), c.adjacent) << c.bStart;
    }

    // The id x occurs twice: the first match in list order is returned, as a pointer into the
    // track's own list, so changing the list can invalidate it. Ids are case-sensitive.
    const Track t = trackOf({clipAt("x", 0, 1), clipAt("y", 1, 1), clipAt("x", 2, 1)});
    EXPECT_EQ(findClipInTrack(t, "x"), &t.clips.at(0));
    EXPECT_EQ(findClipInTrack(t, "y"), &t.clips.at(1));
    EXPECT_EQ(findClipInTrack(t, "X"), nullptr);
}

// The window follows one of two rules. If the incoming clip starts inside the outgoing one, it is
// the span from the incoming start to the outgoing end, and the stored duration is ignored.
// Otherwise the duration is centred on the outgoing end: 500000 around 5 s gives 4750000 to
// 5250000. Halving truncates, so 500001 gives the same window, and a duration of 0 gives none.
TEST(TimelineEdits, TransitionWindows)
{
    struct Case {
        const char *name;
        TimeUs toStart;
        TimeUs duration;
        bool exists;
        TimeUs start, end;
    };
    const Case cases[] = {
        {"overlap: the overlap, whatever the duration", 4 * kSec, 500000, true, 4 * kSec, 5 * kSec},
        {"overlap with zero duration", 4 * kSec, 0, true, 4 * kSec, 5 * kSec},
        {"butted", 5 * kSec, 500000, true, 4750000, 5250000},
        {"butted, odd duration truncates", 5 * kSec, 500001, true, 4750000, 5250000},
        {"butted, no duration", 5 * kSec, 0, false, 0, 0},
        {"apart: still centred on the outgoing end", 7 * kSec, 1 * kSec, true, 4500000, 5500000},
        {"incoming starts with the outgoing", 0, 1 * kSec, true, 0, 5 * kSec},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Track track = trackOf({clipAt("a", 0, 5 * kSec), clipAt("b", c.toStart, 3 * kSec)});
        track.transitions = {transition("a", "b", c.duration)};
        TimeUs s = -1, e = -1;
        EXPECT_EQ(transitionWindow(track, track.transitions.first(), &s, &e), c.exists);
        if (c.exists) {
            EXPECT_EQ(s, c.start);
            EXPECT_EQ(e, c.end);
            // The times around the two borders check that the window includes its start and
            // excludes its end. Null output pointers are accepted.
            EXPECT_EQ(transitionAt(track, c.start, &s, &e), &track.transitions.first());
            EXPECT_EQ(transitionAt(track, c.end - 1, nullptr, nullptr), &track.transitions.first());
            EXPECT_EQ(transitionAt(track, c.end, nullptr, nullptr), nullptr);
            EXPECT_EQ(transitionAt(track, c.start - 1, nullptr, nullptr), nullptr);
        } else {
            EXPECT_EQ(transitionAt(track, 5 * kSec, nullptr, nullptr), nullptr);
        }
    }

    // Missing clips give no window; transitionAt skips such transitions and finds the next one.
    Track track = trackOf({clipAt("a", 0, 5 * kSec), clipAt("b", 5 * kSec, 3 * kSec), clipAt("c", 8 * kSec, kSec)});
    // The first entry names a missing clip and the second has no duration, so 5 s must reach index
    // 2, whose window is 4.5 to 5.5 s. The last is centred on 8 s, where b ends.
    track.transitions = {transition("a", "gone", 2 * kSec), transition("a", "b", 0), transition("a", "b", kSec),
                         transition("b", "c", kSec)};
    EXPECT_FALSE(transitionWindow(track, track.transitions.at(0), nullptr, nullptr));
    TimeUs s = 0, e = 0;
    EXPECT_EQ(transitionAt(track, 5 * kSec, &s, &e), &track.transitions.at(2));
    EXPECT_EQ(s, 4500000);
    EXPECT_EQ(e, 5500000);
    EXPECT_EQ(transitionAt(track, 8 * kSec, &s, &e), &track.transitions.at(3));
}

TEST(TimelineEdits, TransitionProgressAndWeights)
{
    // Progress is the share of the window that has passed, limited to 0 to 1: 15 in 10 to 20 gives
    // 0.5 and 25 gives 1. An empty or inverted window gives 0, so its length must not be used as a
    // divisor.
    const struct {
        TimeUs t, start, end;
        double progress;
    } progress[] = {{5, 5, 5, 0}, {0, 10, 5, 0}, {0, 10, 20, 0}, {15, 10, 20, 0.5}, {25, 10, 20, 1}, {10, 10, 20, 0}};
    for (const auto &p : progress)
        EXPECT_DOUBLE_EQ(transitionProgress(p.t, p.start, p.end), p.progress) << p.t << " " << p.start << " " << p.end;

    // dip fades out over the first half (1 - 2p) and in over the second (2p - 1): 0.25 gives 0.5
    // and 0, and the middle shows neither clip. hold keeps both weights at 1. The other kinds
    // here, including the differently cased Hold, get 1 - p and p with p limited to 0 to 1. NaN
    // counts as 0.
    const struct {
        const char *kind;
        double p;
        double out, in;
    } weights[] = {
        {"dip", 0.25, 0.5, 0},     {"dip", 0.75, 0, 0.5},       {"dip", 0.5, 0, 0},      {"dip", 0, 1, 0},
        {"dip", 1, 0, 1},          {"hold", 0, 1, 1},           {"hold", 0.6, 1, 1},     {"hold", 7, 1, 1},
        {"crossfade", 0.3, 0.7, 0.3}, {"wipe.linear", 0.3, 0.7, 0.3}, {"Hold", 0.3, 0.7, 0.3}, {"", 1.5, 0, 1},
        {"crossfade", -2, 1, 0},   {"crossfade", std::nan(""), 1, 0}, {"dip", std::nan(""), 1, 0},
    };
    for (const auto &w : weights) {
        const auto [out, in] = transitionWeights(QLatin1String(w.kind), w.p);
        EXPECT_DOUBLE_EQ(out, w.out) << w.kind << " " << w.p;
        EXPECT_DOUBLE_EQ(in, w.in) << w.kind << " " << w.p;
    }
}

// Candidates rank in a fixed order: zero, playhead, clip edges, extra points. A later one must be
// strictly nearer to win: at 1 s the playhead at 1.1 s and the clip start at 0.9 s are both 100000
// away, and the playhead is taken. A candidate counts when it is less than 150000 away. The result
// is at least 0 even with snapping off.
TEST(TimelineEdits, SnappingAndItsTieOrder)
{
    // One clip [0.9 s, 2 s) on one track, one [3 s, 4 s) on another.
    const Project p = projectWith({trackOf({clipAt("a", 900000, 1100000)}), trackOf({clipAt("b", 3 * kSec, kSec)})});
    struct Case {
        const char *name;
        TimeUs t;
        bool enabled;
        std::optional<TimeUs> playhead;
        QList<TimeUs> extra;
        TimeUs expected;
        // Ids of the clips being moved. Their own edges would otherwise hold them in place: 950000
        // would go back to a's start at 900000.
        QSet<QString> moving = {};
    };
    const Case cases[] = {
        {"playhead and clip edge tie: the playhead comes first", kSec, true, 1100000, {}, 1100000},
        {"a playhead left out is no candidate", 5 * kSec + 100000, true, std::nullopt, {}, 5 * kSec + 100000},
        {"without it the clip edge wins the tie", kSec, true, std::nullopt, {}, 900000},
        {"every other candidate still is", 3 * kSec + 100, true, std::nullopt, {}, 3 * kSec},
        {"nearer clip edge wins", kSec, true, 1120000, {}, 900000},
        {"zero before everything", 100000, true, 100000 + 200000, {}, 0},
        {"zero and playhead tie: zero", 50000, true, 100000, {}, 0},
        {"exactly 150000 away never snaps", 3 * kSec - 150000, true, 10 * kSec, {}, 3 * kSec - 150000},
        {"one microsecond closer snaps", 3 * kSec - 149999, true, 10 * kSec, {}, 3 * kSec},
        {"clip end", 4 * kSec + 100, true, 10 * kSec, {}, 4 * kSec},
        {"clip edges before extra points on a tie", 2 * kSec + 50, true, 10 * kSec, {2 * kSec + 100}, 2 * kSec},
        {"extra point nearer", 6 * kSec, true, 10 * kSec, {6 * kSec + 10}, 6 * kSec + 10},
        {"nothing near", 7 * kSec, true, 10 * kSec, {}, 7 * kSec},
        {"negative time snaps up to zero", -100000, true, 10 * kSec, {}, 0},
        {"far negative time clamps to zero", -5 * kSec, true, 10 * kSec, {}, 0},
        {"snapping off", kSec + 1, false, kSec, {}, kSec + 1},
        {"snapping off, negative", -5, false, 0, {}, 0},
        {"a moving clip's edges are no candidates", 950000, true, 10 * kSec, {}, 950000, {"a"}},
        {"the other clips' edges still are", 3 * kSec + 100, true, 10 * kSec, {}, 3 * kSec, {"a"}},
        {"the extra points still are", 2 * kSec + 50, true, 10 * kSec, {2 * kSec + 100},
         2 * kSec + 100, {"a"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(snapTime(p, c.t, c.enabled, c.playhead, c.extra, c.moving), c.expected) << c.name;
}

TEST(TimelineEdits, FindFreeClipStart)
{
    // Clips fill 0 to 4 s and 6 to 7 s, leaving a gap of exactly 2 s. A colliding start moves
    // later to the first place where the whole duration fits: 1 s with a length of 2 s goes to 4
    // s, and one microsecond more skips the gap and lands at 7 s.
    const Track busy = trackOf({clipAt("a", 0, 3 * kSec), clipAt("b", 3 * kSec, kSec), clipAt("c", 6 * kSec, kSec)});
    const Project p = projectWith({busy});
    // This track is not part of p. Blocking clips come from the track argument and snap candidates
    // from the project, so b's end at 4 s could still pull a clip here unless b is listed as
    // moving.
    const Track empty;
    struct Case {
        const char *name;
        const Track *track;
        // Index into the track's clips of the one that does not block, or -1 for none.
        int excluded;
        TimeUs desired, duration;
        bool snap;
        TimeUs expected;
        QSet<QString> moving = {};
    };
    const Case cases[] = {
        {"overlapping a run of clips lands after the run", &busy, -1, kSec, 2 * kSec, false, 4 * kSec},
        {"fits in the gap", &busy, -1, 4 * kSec, 2 * kSec, false, 4 * kSec},
        {"too long for the gap", &busy, -1, 4 * kSec, 2 * kSec + 1, false, 7 * kSec},
        {"empty track keeps the wanted start", &empty, -1, kSec, 2 * kSec, false, kSec},
        {"excluded clip does not block", &busy, 0, kSec, 2 * kSec, false, kSec},
        {"snapped first, then placed", &busy, -1, 4 * kSec + 100000, 2 * kSec, true, 4 * kSec},
        {"the moving clips' edges pull nothing", &empty, -1, 4 * kSec + 100000, kSec, true, 4 * kSec + 100000,
         {"b"}},
        {"negative wanted start", &empty, -1, -kSec, kSec, false, 0},
        {"after the last clip", &busy, -1, 6500000, kSec, false, 7 * kSec},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findFreeClipStart(p, *c.track, c.excluded, c.desired, c.duration, c.snap, 100 * kSec, {}, c.moving),
                  c.expected)
            << c.name;
}

// The clip starts at 2 s, lasts 5 s and uses source 10 to 20 s. The cut in the source is offset
// times speed: 1 s at speed 2 consumes 2 s, so the left part keeps 10 to 12 s. Reversed playback
// starts from the source end, so the left part gets 18 to 20 s instead. Both parts must last at
// least 100000 us and keep some source: 4 s at speed 2.5 reaches the source end exactly and is
// refused.
TEST(TimelineEdits, SplitAtSpeedTwoAndReversed)
{
    struct Case {
        const char *name;
        double speed;
        bool reverse;
        TimeUs offset;
        bool ok;
        TimeUs leftIn, leftOut, rightIn, rightOut;
        TimeUs leftDuration, rightStart, rightDuration;
    };
    const TimeUs s = kSec;
    const Case cases[] = {
        {"speed 2", 2.0, false, s, true, 10 * s, 12 * s, 12 * s, 20 * s, s, 3 * s, 4 * s},
        {"speed 2 reversed", 2.0, true, s, true, 18 * s, 20 * s, 10 * s, 18 * s, s, 3 * s, 4 * s},
        {"speed 0 counts as 1", 0.0, false, s, true, 10 * s, 11 * s, 11 * s, 20 * s, s, 3 * s, 4 * s},
        {"negative speed counts as 1", -3.0, false, 2 * s, true, 10 * s, 12 * s, 12 * s, 20 * s, 2 * s, 4 * s, 3 * s},
        {"left part too short", 2.0, false, 99999, false, 0, 0, 0, 0, 0, 0, 0},
        {"right part too short", 2.0, false, 5 * s - 99999, false, 0, 0, 0, 0, 0, 0, 0},
        {"cut past the source range", 3.0, false, 4 * s, false, 0, 0, 0, 0, 0, 0, 0},
        {"cut exactly at the source end", 2.5, false, 4 * s, false, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Clip clip = clipAt("clip", 2 * s, 5 * s);
        clip.srcInUs = 10 * s;
        clip.srcOutUs = 20 * s;
        clip.speed = c.speed;
        clip.reverse = c.reverse;
        clip.linkId = "link";
        clip.fadeInUs = 100;
        clip.fadeOutUs = 200;
        clip.opacity.keyframes.insert(3 * s, Keyframe{0.5});
        const Clip original = clip;
        Clip right;
        ASSERT_EQ(splitClipAt(clip, right, c.offset), c.ok);
        if (!c.ok) {
            // A refused split must leave the clip exactly as it was, with no half-applied change.
            EXPECT_EQ(clip, original);
            continue;
        }
        EXPECT_EQ(clip.srcInUs, c.leftIn);
        EXPECT_EQ(clip.srcOutUs, c.leftOut);
        EXPECT_EQ(right.srcInUs, c.rightIn);
        EXPECT_EQ(right.srcOutUs, c.rightOut);
        EXPECT_EQ(clip.timelineStartUs, 2 * s);
        EXPECT_EQ(clip.timelineDurationUs, c.leftDuration);
        EXPECT_EQ(right.timelineStartUs, c.rightStart);
        EXPECT_EQ(right.timelineDurationUs, c.rightDuration);
        // Everything else is copied to the right part unchanged, the id and the fades included.
        EXPECT_EQ(right.id, "clip");
        EXPECT_EQ(right.linkId, "link");
        EXPECT_EQ(right.fadeInUs, 100);
        EXPECT_EQ(right.fadeOutUs, 200);
        EXPECT_EQ(right.opacity, original.opacity);
        EXPECT_EQ(clip.opacity, original.opacity);
    }

    // The shortest allowed parts.
    Clip shortClip = clipAt("short", 0, 200000);
    Clip right;
    ASSERT_TRUE(splitClipAt(shortClip, right, 100000));
    EXPECT_EQ(shortClip.timelineDurationUs, 100000);
    EXPECT_EQ(right.timelineDurationUs, 100000);
    EXPECT_EQ(right.srcInUs, 100000);
}

TEST(TimelineEdits, SplitRefusesSpeedsThatTakeTheCutBeyondAnyTime)
{
    // A document may carry any speed; the cut in the source is checked before it is rounded, so
    // no rounding runs out of range.
    for (const double speed : {1e308, std::numeric_limits<double>::infinity(), 1e300, 1e13}) {
        SCOPED_TRACE(speed);
        // 2000000 us times 1e308 overflows to infinity, while 1e13 gives 2e19, finite but beyond
        // the 64-bit maximum of about 9.2e18. Both kinds must be refused before conversion to an
        // integer.
        Clip clip = clipAt("clip", 0, 4 * kSec);
        clip.speed = speed;
        const Clip original = clip;
        Clip right;
        // Floating-point flags stay set until cleared, so earlier arithmetic could otherwise be
        // blamed. Converting an out-of-range double to an integer raises FE_INVALID under IEEE
        // rules, so a clear flag shows that no such conversion happened.
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_FALSE(splitClipAt(clip, right, 2 * kSec));
        EXPECT_FALSE(std::fetestexcept(FE_INVALID));
        EXPECT_EQ(clip, original);
    }
    // A tiny speed cuts before the first microsecond of the source.
    Clip slow = clipAt("slow", 0, 4 * kSec);
    // The cut rounds to 0, which would leave the left part without source.
    slow.speed = 1e-300;
    Clip right;
    EXPECT_FALSE(splitClipAt(slow, right, 2 * kSec));
}

// The speed rises from 1 to 4 along the source, so the clip's length is computed from the curve
// before the split, and mapSpeedCurveTime() turns the cut at half the timeline into a source
// position.
TEST(TimelineEdits, SplitWithASpeedCurve)
{
    Clip clip = clipAt("ramp", 0, 0);
    clip.srcInUs = 0;
    clip.srcOutUs = 10 * kSec;
    QList<SpeedCurvePoint> points(2);
    points[0].pos = 0;
    points[0].speed = 1;
    points[1].pos = 1;
    points[1].speed = 4;
    setSpeedCurvePoints(clip.speedCurve, points);
    clip.timelineDurationUs = speedCurveTimelineDuration(clip.speedCurve, 10 * kSec);
    // Copied before the split, which replaces clip.speedCurve with the left section.
    const SpeedCurve whole = clip.speedCurve;
    const TimeUs offset = clip.timelineDurationUs / 2;
    const TimeUs played = mapSpeedCurveTime(whole, offset, 10 * kSec);

    Clip right;
    ASSERT_TRUE(splitClipAt(clip, right, offset));
    EXPECT_EQ(clip.srcOutUs, played);
    EXPECT_EQ(right.srcInUs, played);
    ASSERT_EQ(clip.speedCurve.points.size(), 33);
    ASSERT_EQ(right.speedCurve.points.size(), 33);
    // Curve positions are fractions of the source range, so the cut is expressed as the played
    // share of the 10 s source, not as the share of the timeline.
    const double f = double(played) / (10 * kSec);
    EXPECT_EQ(clip.speedCurve, speedCurveSection(whole, 0.0, f));
    EXPECT_EQ(right.speedCurve, speedCurveSection(whole, f, 1.0));
    // The parts' speeds meet where the cut is.
    EXPECT_NEAR(clip.speedCurve.points.last().speed, speedCurveSpeedAt(whole, f), 1e-9);
    EXPECT_NEAR(right.speedCurve.points.first().speed, speedCurveSpeedAt(whole, f), 1e-9);
    // And the two parts together still last about as long as the whole.
    EXPECT_NEAR(double(speedCurveTimelineDuration(clip.speedCurve, clip.srcOutUs - clip.srcInUs)
                       + speedCurveTimelineDuration(right.speedCurve, right.srcOutUs - right.srcInUs)),
                double(offset + right.timelineDurationUs), 2000);
}

TEST(TimelineEdits, SplitShareOutSubtitleCues)
{
    Clip subs = clipAt("subs", 10 * kSec, 4 * kSec);
    subs.type = ClipType::Subtitle;
    subs.name = "Subtitles (4)";
    subs.subtitleCues = {{0, 500000, "early"},
                         {500000, 1500000, "across"},
                         {kSec, 2 * kSec, "starts at the cut"},
                         {2 * kSec, 3 * kSec, "late"}};
    Clip right;
    ASSERT_TRUE(splitClipAt(subs, right, kSec));
    EXPECT_EQ(subs.subtitleCues, (QList<SubtitleCue>{{0, 500000, "early"}, {500000, kSec, "across"}}));
    EXPECT_EQ(right.subtitleCues,
              (QList<SubtitleCue>{{0, 500000, "across"}, {0, kSec, "starts at the cut"}, {kSec, 2 * kSec, "late"}}));
    // The divided cue counts on both sides, so four cues become two and three, and the count in
    // the name follows.
    EXPECT_EQ(subs.name, "Subtitles (2)");
    EXPECT_EQ(right.name, "Subtitles (3)");

    // Other clip types keep their names.
    Clip text = clipAt("text", 0, 4 * kSec);
    text.type = ClipType::Text;
    text.name = "Title";
    text.subtitleCues = {{0, 3 * kSec, "x"}};
    ASSERT_TRUE(splitClipAt(text, right, kSec));
    EXPECT_EQ(text.name, "Title");
    EXPECT_EQ(right.name, "Title");
}

TEST(TimelineEdits, MergeClips)
{
    // Source and timeline length are equal, so a uses source 5 to 6 s and b 6 to 8 s: b continues
    // a in both.
    const auto media = [](TimeUs start, TimeUs duration, TimeUs srcIn) {
        Clip c = clipAt("m", start, duration);
        c.assetId = "asset";
        c.path = "/media/a.mp4";
        c.srcInUs = srcIn;
        c.srcOutUs = srcIn + duration;
        return c;
    };
    const Clip a = media(0, kSec, 5 * kSec);
    Clip b = media(kSec, 2 * kSec, 6 * kSec);
    b.fadeOutUs = 300000;
    b.fadeInUs = 111;
    ASSERT_TRUE(canMergeClips(a, b));
    // The merged clip takes its start and fade-in from the left clip and its end and fade-out from
    // the right. b's fade-in of 111 is dropped, as it would lie inside the merged clip.
    const Clip merged = mergeClips(a, b);
    EXPECT_EQ(merged.timelineStartUs, 0);
    EXPECT_EQ(merged.timelineDurationUs, 3 * kSec);
    EXPECT_EQ(merged.srcInUs, 5 * kSec);
    EXPECT_EQ(merged.srcOutUs, 8 * kSec);
    EXPECT_EQ(merged.fadeOutUs, 300000);
    EXPECT_EQ(merged.fadeInUs, 0);

    struct Case {
        const char *name;
        std::function<void(Clip &, Clip &)> change;
    };
    // Each entry changes one thing in an otherwise mergeable pair. The asset id is cleared on both
    // clips, which shows that equal ids are not enough: an id must be present. A speed curve
    // prevents merging even when it is constant.
    const Case refusals[] = {
        {"no asset id", [](Clip &x, Clip &y) { x.assetId.clear(); y.assetId.clear(); }},
        {"other asset", [](Clip &, Clip &y) { y.assetId = "other"; }},
        {"other path", [](Clip &, Clip &y) { y.path = "/media/b.mp4"; }},
        {"other type", [](Clip &, Clip &y) { y.type = ClipType::Audio; }},
        {"reverse differs", [](Clip &, Clip &y) { y.reverse = true; }},
        {"speed 1.0000001", [](Clip &, Clip &y) { y.speed = 1.0000001; }},
        {"gap on the timeline", [](Clip &, Clip &y) { y.timelineStartUs += 1; }},
        {"gap in the source", [](Clip &, Clip &y) { y.srcInUs += 1; }},
        {"speed curve", [](Clip &x, Clip &) { x.speedCurve = constantSpeedCurve(1); }},
    };
    for (const Case &c : refusals) {
        Clip x = a;
        Clip y = b;
        c.change(x, y);
        EXPECT_FALSE(canMergeClips(x, y)) << c.name;
    }
    // Speeds are compared with a tolerance: a difference of 1e-13 is accepted, while 1e-7 in the
    // table above is not.
    Clip nearly = b;
    nearly.speed = 1.0 + 1e-13;
    EXPECT_TRUE(canMergeClips(a, nearly));

    // Reversed: the left clip plays the later source, so the ranges join at a's in-point.
    Clip ra = media(0, kSec, 7 * kSec);
    Clip rb = media(kSec, kSec, 6 * kSec);
    ra.reverse = rb.reverse = true;
    ASSERT_TRUE(canMergeClips(ra, rb));
    const Clip rm = mergeClips(ra, rb);
    EXPECT_EQ(rm.srcInUs, 6 * kSec);
    EXPECT_EQ(rm.srcOutUs, 8 * kSec);
}

// The calls build on each other: an insertion shifts the tracks after it, so reordering the calls
// changes the expected indexes. The project starts as video, audio.
TEST(TimelineEdits, TrackPlacement)
{
    Project p; // one video track
    p.tracks.append(Track());
    p.tracks[1].type = TrackType::Audio;
    EXPECT_EQ(findTrackForClipType(p, ClipType::Video), 0);
    EXPECT_EQ(findTrackForClipType(p, ClipType::Audio), 1);
    EXPECT_EQ(findTrackForClipType(p, ClipType::Image), -1);

    EXPECT_EQ(findOrCreateTrackFor(p, ClipType::Audio, true), 1);
    EXPECT_EQ(p.tracks.size(), 2);
    // With no matching track one is created; the flag puts it at the top (true) or at the end
    // (false), as the subtitle track at index 3 shows. An existing track is returned whatever the
    // flag says.
    EXPECT_EQ(findOrCreateTrackFor(p, ClipType::Image, true), 0);
    EXPECT_EQ(p.tracks.at(0).type, TrackType::Shape);
    EXPECT_EQ(findOrCreateTrackFor(p, ClipType::Shape, false), 0); // stills and shapes share
    EXPECT_EQ(findOrCreateTrackFor(p, ClipType::Subtitle, false), 3);
    EXPECT_EQ(p.tracks.at(3).type, TrackType::Subtitle);
    EXPECT_EQ(p.tracks.at(3), ([] { Track t; t.type = TrackType::Subtitle; return t; })());

    // Indexes outside the list are brought into range: -3 inserts at 0, and 99 goes after the last
    // of five tracks.
    EXPECT_EQ(insertTrackAt(p, -3, ClipType::Text), 0);
    EXPECT_EQ(p.tracks.at(0).type, TrackType::Text);
    EXPECT_EQ(insertTrackAt(p, 99, ClipType::Audio), 5);
    EXPECT_EQ(p.tracks.size(), 6);
    EXPECT_EQ(p.tracks.last().type, TrackType::Audio);
    EXPECT_EQ(insertTrackAt(p, 2, ClipType::Video), 2);
    EXPECT_EQ(insertTrackAtTop(p, ClipType::Subtitle), 0);
    const QList<TrackType> order = {TrackType::Subtitle, TrackType::Text, TrackType::Shape, TrackType::Video,
                                    TrackType::Video, TrackType::Audio, TrackType::Subtitle, TrackType::Audio};
    QList<TrackType> got;
    for (const Track &t : p.tracks)
        got.append(t.type);
    EXPECT_EQ(got, order);
}

// Several kinds of clip are told apart. plain has no geometry of its own and follows the canvas,
// placed has stored geometry, and the clip of audio type and the clip on the audio track must stay
// as they are.
TEST(TimelineEdits, ConformToANewCanvas)
{
    Project p;
    Clip plain = clipAt("plain", 0, kSec);
    Clip placed = clipAt("placed", 0, kSec);
    setClipGeometry(placed, 10, 20, 300, 400);
    placed.x.keyframes.insert(kSec, Keyframe{50});
    // Tells the two runs apart: zero shifts leave this track disabled, while a real shift enables
    // it.
    placed.x.enabled = false;
    Clip sound = clipAt("sound", 0, kSec);
    sound.type = ClipType::Audio;
    p.tracks[0].clips = {plain, placed, sound};
    Track audio;
    audio.type = TrackType::Audio;
    audio.clips = {clipAt("on-audio-track", 0, kSec)};
    p.tracks.append(audio);

    // Canvas resize: zero shifts only fix the size of clips that followed the canvas.
    Project resized = p;
    conformClipsToCanvas(resized, 1920, 1080, 0, 0);
    const Clip &r0 = resized.tracks[0].clips[0];
    EXPECT_EQ(r0.width.keyframes, (QMap<TimeUs, Keyframe>{{0, Keyframe{1920}}}));
    EXPECT_EQ(r0.height.keyframes, (QMap<TimeUs, Keyframe>{{0, Keyframe{1080}}}));
    EXPECT_TRUE(r0.x.keyframes.isEmpty());
    EXPECT_TRUE(r0.y.keyframes.isEmpty());
    EXPECT_EQ(resized.tracks[0].clips[1], p.tracks[0].clips[1]);
    EXPECT_EQ(resized.tracks[0].clips[2], p.tracks[0].clips[2]);
    EXPECT_EQ(resized.tracks[1], p.tracks[1]);

    // Crop: every position shifts by the crop offset, a disabled track comes back enabled.
    Project cropped = p;
    // The shift is subtracted: 100 and -50 move x from 10 to -90 and y from 20 to 70. The later x
    // key moves by the same amount, 50 to -50, so the motion keeps its shape. plain has no
    // position, which counts as 0, and gets keys at -100 and 50.
    conformClipsToCanvas(cropped, 1920, 1080, 100, -50);
    const Clip &c0 = cropped.tracks[0].clips[0];
    EXPECT_EQ(c0.x.keyframes, (QMap<TimeUs, Keyframe>{{0, Keyframe{-100}}}));
    EXPECT_EQ(c0.y.keyframes, (QMap<TimeUs, Keyframe>{{0, Keyframe{50}}}));
    const Clip &c1 = cropped.tracks[0].clips[1];
    EXPECT_EQ(c1.x.keyframes, (QMap<TimeUs, Keyframe>{{0, Keyframe{-90}}, {kSec, Keyframe{-50}}}));
    EXPECT_TRUE(c1.x.enabled);
    EXPECT_EQ(c1.y.keyframes, (QMap<TimeUs, Keyframe>{{0, Keyframe{70}}}));
    EXPECT_EQ(c1.width.keyframes, (QMap<TimeUs, Keyframe>{{0, Keyframe{300}}}));
    EXPECT_EQ(cropped.tracks[0].clips[2], p.tracks[0].clips[2]);
    EXPECT_EQ(cropped.tracks[1], p.tracks[1]);
}

TEST(TimelineEdits, SetClipGeometry)
{
    // Sizes are raised to at least 1, so 0.5 and -20 are both stored as 1.
    const struct {
        double size;
        double stored;
    } sizes[] = {{0.5, 1.0}, {1.0, 1.0}, {1.5, 1.5}, {-20, 1.0}, {640, 640}};
    for (const auto &s : sizes) {
        Clip c;
        Keyframe shaped{3, -1, -1, 1, 1, true, true};
        // Setting the geometry replaces both shaped keys with a single plain one at time 0 and
        // enables the disabled y track. Opacity is not geometry and keeps its key.
        c.x.keyframes = {{0, shaped}, {500, shaped}};
        c.y.enabled = false;
        c.opacity.keyframes.insert(7, Keyframe{0.5});
        setClipGeometry(c, 12.5, -4, s.size, s.size);
        EXPECT_EQ(c.x, (KeyframeTrack{{{0, Keyframe{12.5}}}, true}));
        EXPECT_EQ(c.y, (KeyframeTrack{{{0, Keyframe{-4}}}, true}));
        EXPECT_EQ(c.width.keyframes.value(0), Keyframe{s.stored}) << s.size;
        EXPECT_EQ(c.height.keyframes.value(0), Keyframe{s.stored}) << s.size;
        EXPECT_EQ(c.opacity.keyframes.size(), 1);
    }
}

TEST(TimelineEdits, Lengths)
{
    Project p;
    Asset video;
    video.id = "v";
    video.kind = AssetKind::Video;
    video.durationUs = 42 * kSec;
    addAsset(p, video);
    Asset unknown;
    unknown.id = "u";
    unknown.kind = AssetKind::Audio;
    addAsset(p, unknown);
    Asset image;
    image.id = "i";
    image.kind = AssetKind::Image;
    image.durationUs = 9 * kSec;
    addAsset(p, image);

    const auto clip = [](const char *asset, ClipType type, TimeUs srcOut, TimeUs duration) {
        Clip c;
        c.assetId = QLatin1String(asset);
        c.type = type;
        c.srcOutUs = srcOut;
        c.timelineDurationUs = duration;
        return c;
    };
    // The source length is the asset's if it is known. Otherwise image and shape clips get 5 s,
    // and video and audio clips the larger of source end and timeline length: 7 s against 3 s
    // gives 7 s, 2 s against 3 s gives 3 s.
    const struct {
        const char *name;
        Clip clip;
        TimeUs expected;
    } cases[] = {
        {"asset length", clip("v", ClipType::Video, 1, 1), 42 * kSec},
        {"image asset with a length", clip("i", ClipType::Image, 1, 1), 9 * kSec},
        {"unknown length, image clip", clip("u", ClipType::Image, 1, 1), 5 * kSec},
        {"no asset, shape", clip("", ClipType::Shape, 7 * kSec, 8 * kSec), 5 * kSec},
        {"missing asset, video: source end", clip("gone", ClipType::Video, 7 * kSec, 3 * kSec), 7 * kSec},
        {"unknown length, audio: timeline length", clip("u", ClipType::Audio, 2 * kSec, 3 * kSec), 3 * kSec},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clipSourceDurationUs(p, c.clip), c.expected) << c.name;

    EXPECT_EQ(defaultClipDurationUs(nullptr), 5 * kSec);
    EXPECT_EQ(defaultClipDurationUs(&p.assets["v"]), 42 * kSec);
    EXPECT_EQ(defaultClipDurationUs(&p.assets["u"]), 5 * kSec);
    // Unlike clipSourceDurationUs(), this ignores the 9 s stored for the image.
    EXPECT_EQ(defaultClipDurationUs(&p.assets["i"]), 5 * kSec);
}

TEST(TimelineEdits, LinksAndTiming)
{
    Project p;
    Clip v = clipAt("v", 0, kSec);
    v.linkId = "L";
    Clip other = clipAt("other", kSec, kSec);
    other.linkId = "L2";
    p.tracks[0].clips = {v, other};
    Track audio;
    audio.type = TrackType::Audio;
    Clip a1 = clipAt("a1", 0, kSec);
    a1.linkId = "L";
    Clip a2 = clipAt("a2", 0, kSec);
    a2.linkId = "l";
    audio.clips = {a2, a1};
    p.tracks.append(audio);
    Track more;
    Clip a3 = clipAt("a3", 0, kSec);
    a3.linkId = "L";
    more.clips = {a3};
    p.tracks.append(more);

    // Locations are track index and clip index, listed in track order and without the clip itself.
    // a2 is not found because its link id l differs from L in case.
    EXPECT_EQ(linkedClips(p, v), (QList<ClipLocation>{{1, 1}, {2, 0}}));
    EXPECT_EQ(linkedClips(p, a1), (QList<ClipLocation>{{0, 0}, {2, 0}}));
    EXPECT_TRUE(linkedClips(p, clipAt("unlinked", 0, 1)).isEmpty());

    Clip copy = v;
    copy.suppressEmbeddedAudio = false;
    Clip source = v;
    source.suppressEmbeddedAudio = true;
    // The new id is written to the copy and also returned. Its 36 characters are a UUID without
    // braces, and a suppression flag set on the source carries over.
    const QString id = assignNewLinkId(source, copy);
    EXPECT_EQ(id, copy.linkId);
    EXPECT_NE(id, "L");
    EXPECT_EQ(id.size(), 36);
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_TRUE(copy.suppressEmbeddedAudio);
    // Suppression is never cleared, and an unlinked source changes nothing.
    Clip keeps = v;
    keeps.suppressEmbeddedAudio = true;
    assignNewLinkId(v, keeps);
    EXPECT_TRUE(keeps.suppressEmbeddedAudio);
    Clip untouched = v;
    EXPECT_TRUE(assignNewLinkId(clipAt("plain", 0, 1), untouched).isEmpty());
    EXPECT_EQ(untouched, v);

    // The numeric timing fields have different values, so two swapped fields would be noticed.
    Clip src = clipAt("src", 123, 456);
    src.srcInUs = 7;
    src.srcOutUs = 8;
    src.speed = 2;
    src.speedCurve = constantSpeedCurve(3);
    src.reverse = true;
    src.fadeInUs = 9;
    src.fadeOutUs = 10;
    src.fadeCurve = FadeCurve::Linear;
    src.name = "source name";
    src.opacity.keyframes.insert(0, Keyframe{1});
    Clip dst = clipAt("dst", 0, 1);
    dst.name = "dst name";
    // Built from src with dst's own id, name and opacity put back, so one comparison checks both
    // that the timing arrived and that the rest was left alone.
    Clip expected = src;
    expected.id = "dst";
    expected.name = "dst name";
    expected.opacity = KeyframeTrack();
    copyClipTiming(dst, src);
    EXPECT_EQ(dst, expected);
}
