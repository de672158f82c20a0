/*
 * Answers timing questions about clips and transitions, and carries out the edits that place, cut,
 * join and link clips. The functions keep no state: a caller passes in a project, track or clip
 * and gets back an index, a pointer, a time or a changed clip. Clip spans are half-open, so a clip
 * ending at 5 s and one starting at 5 s do not overlap. Returned pointers and indexes refer to the
 * live lists, so inserting or removing tracks or clips can make them stale.
 */
#include "model/timelineedits.h"

#include "model/subtitlecues.h"

#include <algorithm>
#include <cmath>

namespace tovel {

namespace {

TimeUs clipEnd(const Clip &c)
{
    return c.timelineStartUs + c.timelineDurationUs;
}

Track newTrack(ClipType type)
{
    Track track;
    track.type = trackTypeForClipType(type);
    return track;
}

} // namespace

const Clip *findClipInTrack(const Track &track, const QString &clipId)
{
    for (const Clip &clip : track.clips) {
        if (clip.id == clipId)
            return &clip;
    }
    return nullptr;
}

// The difference is negative when b starts inside a, so overlapping clips pass too. With a ending
// at 5000000, b may start at 5001000 but not at 5001001.
bool clipsAreAdjacent(const Clip &a, const Clip &b)
{
    return b.timelineStartUs >= a.timelineStartUs && b.timelineStartUs - clipEnd(a) <= kAdjacencyToleranceUs;
}

bool clipStartsInside(const Clip &a, const Clip &b)
{
    return a.timelineStartUs <= b.timelineStartUs && b.timelineStartUs < clipEnd(a);
}

TimeUs clipOverlapUs(const Clip &a, const Clip &b)
{
    return clipStartsInside(a, b) ? clipEnd(a) - b.timelineStartUs : 0;
}

bool transitionWindow(const Track &track, const Transition &transition, TimeUs *start, TimeUs *end)
{
    const Clip *from = findClipInTrack(track, transition.fromClipId);
    const Clip *to = findClipInTrack(track, transition.toClipId);
    return from && to && transitionWindow(*from, *to, transition, start, end);
}

// start and end may be null and are written only on success, so a false result leaves the caller's
// values as they were.
bool transitionWindow(const Clip &from, const Clip &to, const Transition &transition, TimeUs *start, TimeUs *end)
{
    TimeUs s = 0;
    TimeUs e = 0;
    // Overlapping clips fix the window themselves and durationUs is ignored: from ending at 5 s
    // and to starting at 4 s give 4 to 5 s.
    if (clipStartsInside(from, to)) {
        s = to.timelineStartUs;
        e = clipEnd(from);
        if (e <= s)
            return false;
    } else {
        if (transition.durationUs < 1)
            return false;
        const TimeUs half = transition.durationUs / 2;
        s = clipEnd(from) - half;
        e = clipEnd(from) + half;
    }
    if (start)
        *start = s;
    if (end)
        *end = e;
    return true;
}

const Transition *transitionAt(const Track &track, TimeUs t, TimeUs *start, TimeUs *end)
{
    for (const Transition &transition : track.transitions) {
        TimeUs s = 0;
        TimeUs e = 0;
        if (!transitionWindow(track, transition, &s, &e))
            continue;
        // The end is excluded, so where one window ends and another begins, t belongs to the later
        // window.
        if (s <= t && t < e) {
            if (start)
                *start = s;
            if (end)
                *end = e;
            return &transition;
        }
    }
    return nullptr;
}

double transitionProgress(TimeUs t, TimeUs start, TimeUs end)
{
    if (end <= start)
        return 0.0;
    return std::clamp(double(t - start) / double(end - start), 0.0, 1.0);
}

QPair<double, double> transitionWeights(const QString &kind, double progress)
{
    // std::clamp would hand a NaN straight through, so it becomes 0 first and reads as the start
    // of the transition.
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    if (kind == QLatin1String("hold"))
        return {1.0, 1.0};
    if (kind == QLatin1String("dip")) {
        // At 0.25 the weights are (0.5, 0), at 0.5 both are 0, and at 0.75 they are (0, 0.5).
        if (p < 0.5)
            return {1.0 - 2.0 * p, 0.0};
        return {0.0, 2.0 * (p - 0.5)};
    }
    return {1.0 - p, p};
}

TimeUs snapTime(const Project &project, TimeUs t, bool enabled, std::optional<TimeUs> playhead,
                const QList<TimeUs> &extraPoints, const QSet<QString> &movingClipIds)
{
    if (!enabled)
        return std::max<TimeUs>(t, 0);
    TimeUs best = t;
    TimeUs window = kSnapWindowUs;
    // Candidates in their tie order: 0, the playhead, clip edges by track and clip, extra points.
    const auto consider = [&](TimeUs c) {
        const TimeUs d = c > t ? c - t : t - c;
        // The window shrinks to the best distance so far and the test is strict, which settles
        // ties. With t at 1000000, a playhead at 1100000 beats a clip edge at 900000.
        if (d < window) {
            best = c;
            window = d;
        }
    };
    consider(0);
    if (playhead)
        consider(*playhead);
    for (const Track &track : project.tracks) {
        for (const Clip &clip : track.clips) {
            if (!movingClipIds.isEmpty() && movingClipIds.contains(clip.id))
                continue;
            consider(clip.timelineStartUs);
            consider(clipEnd(clip));
        }
    }
    for (const TimeUs c : extraPoints)
        consider(c);
    return std::max<TimeUs>(best, 0);
}

TimeUs findFreeClipStart(const Project &project, const Track &track, int excludedClipIndex, TimeUs desiredStart,
                         TimeUs durationUs, bool snap, std::optional<TimeUs> playhead,
                         const QList<TimeUs> &extraPoints, const QSet<QString> &movingClipIds)
{
    TimeUs start = snapTime(project, desiredStart, snap, playhead, extraPoints, movingClipIds);
    QList<QPair<TimeUs, TimeUs>> intervals;
    intervals.reserve(track.clips.size());
    for (qsizetype i = 0; i < track.clips.size(); ++i) {
        if (i == excludedClipIndex)
            continue;
        const Clip &c = track.clips.at(i);
        intervals.append({c.timelineStartUs, clipEnd(c)});
    }
    std::sort(intervals.begin(), intervals.end());
    bool moved = true;
    // Each move strictly raises start to the end of some clip, so the loop must finish. A 2 s clip
    // wanted at 1 s, with clips over 0 to 3 s and 4 to 6 s, goes to 3 s and then to 6 s.
    while (moved) {
        moved = false;
        for (const auto &[s, e] : intervals) {
            if (start < e && start + durationUs > s) {
                start = e;
                moved = true;
            }
        }
    }
    return std::max<TimeUs>(start, 0);
}

// All refusals come before the first write. played is the amount of source the left part uses up,
// which sets where the two source ranges meet.
bool splitClipAt(Clip &clip, Clip &right, TimeUs offsetUs)
{
    if (offsetUs < kMinSplitPartUs || clip.timelineDurationUs - offsetUs < kMinSplitPartUs)
        return false;
    const TimeUs span = clip.srcOutUs - clip.srcInUs;
    const bool curved = clip.speedCurve.points.size() >= 2;
    TimeUs played = 0;
    if (curved) {
        played = mapSpeedCurveTime(clip.speedCurve, offsetUs, span);
    } else {
        // A zero or negative speed counts as 1. An offset of 2 s at speed 1.5 uses 3 s of source.
        const double speed = clip.speed > 0 ? clip.speed : 1.0;
        // Checked before rounding: an absurd speed would take the cut beyond what rounding can hold.
        const double cut = double(offsetUs) * speed;
        // The negated less-than refuses a NaN as well.
        if (!(cut < double(span)))
            return false;
        played = std::llround(cut);
    }
    if (played < 1 || played >= span)
        return false;

    // Copied while clip is still whole: right keeps the original outer source edge, and only its
    // inner edge is changed below.
    right = clip;
    right.timelineStartUs = clip.timelineStartUs + offsetUs;
    right.timelineDurationUs = clip.timelineDurationUs - offsetUs;

    if (curved) {
        const double f = double(played) / double(span);
        // A copy is needed because clip's own curve is overwritten before the right section is
        // taken from the full one.
        const SpeedCurve whole = clip.speedCurve;
        clip.speedCurve = speedCurveSection(whole, 0.0, f);
        right.speedCurve = speedCurveSection(whole, f, 1.0);
    }

    if (!clip.reverse) {
        right.srcInUs = clip.srcInUs + played;
        clip.srcOutUs = clip.srcInUs + played;
    } else {
        // The left part plays the end of the range backwards.
        right.srcOutUs = clip.srcOutUs - played;
        // For a source range of 0 to 10 s with 3 s played, left keeps 7 to 10 s and right gets 0
        // to 7 s.
        clip.srcInUs = clip.srcOutUs - played;
    }

    if (!clip.subtitleCues.isEmpty()) {
        QList<SubtitleCue> left;
        QList<SubtitleCue> rest;
        // Cue times count from the clip's start. A cue from 1 to 3 s cut at 2 s becomes 1 to 2 s
        // on the left and 0 to 1 s on the right.
        for (const SubtitleCue &cue : std::as_const(clip.subtitleCues)) {
            if (cue.startUs < offsetUs) {
                const SubtitleCue part{cue.startUs, std::min(cue.endUs, offsetUs), cue.text};
                if (part.endUs > part.startUs)
                    left.append(part);
            }
            if (cue.endUs > offsetUs) {
                const SubtitleCue part{std::max<TimeUs>(cue.startUs - offsetUs, 0), cue.endUs - offsetUs, cue.text};
                if (part.endUs > part.startUs)
                    rest.append(part);
            }
        }
        clip.subtitleCues = left;
        right.subtitleCues = rest;
        if (clip.type == ClipType::Subtitle) {
            clip.name = subtitleClipName(clip.subtitleCues);
            right.name = subtitleClipName(right.subtitleCues);
        }
    }

    clip.timelineDurationUs = offsetUs;
    return true;
}

// The timeline joint must match to the microsecond, without kAdjacencyToleranceUs, since
// mergeClips simply adds the lengths and would swallow a gap.
bool canMergeClips(const Clip &a, const Clip &b)
{
    if (a.type != b.type || a.assetId.isEmpty() || a.assetId != b.assetId || a.path != b.path
        || a.reverse != b.reverse || !qFuzzyCompare(a.speed, b.speed))
        return false;
    if (a.speedCurve.points.size() >= 2 || b.speedCurve.points.size() >= 2)
        return false;
    if (b.timelineStartUs != clipEnd(a))
        return false;
    return a.reverse ? a.srcInUs == b.srcOutUs : a.srcOutUs == b.srcInUs;
}

// Expects a pair that canMergeClips accepted; nothing is checked here. Fields not set below, the
// id included, come from a. In reverse, a over 5 to 9 s and b over 0 to 5 s merge to 0 to 9 s.
Clip mergeClips(const Clip &a, const Clip &b)
{
    Clip merged = a;
    merged.timelineDurationUs = a.timelineDurationUs + b.timelineDurationUs;
    merged.fadeOutUs = b.fadeOutUs;
    if (a.reverse)
        merged.srcInUs = b.srcInUs;
    else
        merged.srcOutUs = b.srcOutUs;
    return merged;
}

int findTrackForClipType(const Project &project, ClipType type)
{
    const TrackType wanted = trackTypeForClipType(type);
    for (qsizetype i = 0; i < project.tracks.size(); ++i) {
        const Track &track = project.tracks.at(i);
        if (track.type == wanted && trackAcceptsClipType(track, type))
            return int(i);
    }
    return -1;
}

// With atTop a new track takes index 0 and every other track moves down one, so indexes taken
// earlier no longer fit.
int findOrCreateTrackFor(Project &project, ClipType type, bool atTop)
{
    const int found = findTrackForClipType(project, type);
    if (found >= 0)
        return found;
    if (atTop)
        return insertTrackAtTop(project, type);
    project.tracks.append(newTrack(type));
    return int(project.tracks.size() - 1);
}

int insertTrackAt(Project &project, int index, ClipType type)
{
    const int at = std::clamp<int>(index, 0, int(project.tracks.size()));
    project.tracks.insert(at, newTrack(type));
    return at;
}

int insertTrackAtTop(Project &project, ClipType type)
{
    return insertTrackAt(project, 0, type);
}

void conformClipsToCanvas(Project &project, int width, int height, double dx, double dy)
{
    for (Track &track : project.tracks) {
        if (track.type == TrackType::Audio)
            continue;
        for (Clip &clip : track.clips) {
            if (clip.type == ClipType::Audio)
                continue;
            // An empty list marks a size that follows the canvas. One key at time 0 pins it;
            // existing keys are kept.
            if (clip.width.keyframes.isEmpty())
                setKeyframe(clip.width.keyframes, 0, double(width));
            if (clip.height.keyframes.isEmpty())
                setKeyframe(clip.height.keyframes, 0, double(height));
            offsetKeyframes(clip.x, dx, 0);
            offsetKeyframes(clip.y, dy, 0);
        }
    }
}

void setClipGeometry(Clip &clip, double x, double y, double width, double height)
{
    const auto place = [](KeyframeTrack &track, double value) {
        track.keyframes.clear();
        track.enabled = true;
        setKeyframe(track.keyframes, 0, value);
    };
    place(clip.x, x);
    place(clip.y, y);
    // A NaN fails the comparison and becomes 1 too.
    place(clip.width, width > 1.0 ? width : 1.0);
    place(clip.height, height > 1.0 ? height : 1.0);
}

TimeUs clipSourceDurationUs(const Project &project, const Clip &clip)
{
    if (!clip.assetId.isEmpty()) {
        const Asset *asset = findAssetConst(project, clip.assetId);
        if (asset && asset->durationUs > 0)
            return asset->durationUs;
    }
    if (clip.type == ClipType::Image || clip.type == ClipType::Shape)
        return kDefaultStillDurationUs;
    return std::max(clip.srcOutUs, clip.timelineDurationUs);
}

// An image gets the still length even if its asset reports a duration.
TimeUs defaultClipDurationUs(const Asset *asset)
{
    if (!asset || asset->kind == AssetKind::Image)
        return kDefaultStillDurationUs;
    return asset->durationUs > 0 ? asset->durationUs : kDefaultStillDurationUs;
}

// Ids, media and geometry stay those of dst. A timing field added to Clip has to be copied here
// too, or linked clips drift apart.
void copyClipTiming(Clip &dst, const Clip &src)
{
    dst.timelineStartUs = src.timelineStartUs;
    dst.timelineDurationUs = src.timelineDurationUs;
    dst.srcInUs = src.srcInUs;
    dst.srcOutUs = src.srcOutUs;
    dst.speed = src.speed;
    dst.speedCurve = src.speedCurve;
    dst.reverse = src.reverse;
    dst.fadeInUs = src.fadeInUs;
    dst.fadeOutUs = src.fadeOutUs;
    dst.fadeCurve = src.fadeCurve;
}

QList<ClipLocation> linkedClips(const Project &project, const Clip &clip)
{
    QList<ClipLocation> found;
    if (clip.linkId.isEmpty())
        return found;
    for (qsizetype t = 0; t < project.tracks.size(); ++t) {
        const QList<Clip> &clips = project.tracks.at(t).clips;
        for (qsizetype c = 0; c < clips.size(); ++c) {
            const Clip &other = clips.at(c);
            if (other.id != clip.id && other.linkId == clip.linkId)
                found.append({int(t), int(c)});
        }
    }
    return found;
}

// The source keeps its old link id. Suppression is only switched on, never cleared, so a copy that
// already has it keeps it.
QString assignNewLinkId(const Clip &source, Clip &copy)
{
    if (source.linkId.isEmpty())
        return QString();
    copy.linkId = newId();
    if (source.suppressEmbeddedAudio)
        copy.suppressEmbeddedAudio = true;
    return copy.linkId;
}

} // namespace tovel
