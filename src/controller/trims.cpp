#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/cliporder.h"
#include "controller/cliptiming.h"
#include "controller/interfacetime.h"
#include "controller/linkedgroups.h"
#include "controller/transitionupkeep.h"

#include <QSet>

#include <algorithm>

using cliptiming::addUs;
using cliptiming::kMaxStillClipUs;
using cliptiming::kMinClipUs;
using cliptiming::subUs;

namespace {

tovel::TimeUs sourceSpan(const tovel::Clip &clip)
{
    return subUs(clip.srcOutUs, clip.srcInUs);
}

// Source time for a timeline length at the clip's constant speed or through its curve.
tovel::TimeUs sourceForLength(const tovel::Clip &clip, tovel::TimeUs lengthUs)
{
    if (cliptiming::hasActiveSpeedCurve(clip))
        return tovel::mapSpeedCurveTime(clip.speedCurve, lengthUs, sourceSpan(clip));
    return roundedUs(double(lengthUs) * cliptiming::speedFactor(clip));
}

// A clip with a curve lasts as long as the curve plays its source range.
void fitLengthToCurve(tovel::Clip &clip)
{
    if (cliptiming::isMediaClip(clip) && cliptiming::hasActiveSpeedCurve(clip))
        clip.timelineDurationUs =
            std::max<tovel::TimeUs>(tovel::speedCurveTimelineDuration(clip.speedCurve, sourceSpan(clip)), 1);
}

// The left edge of the clip moved by d (t the new start); false when refused.
bool trimLeftEdge(tovel::Clip &clip, tovel::TimeUs t, tovel::TimeUs d, tovel::TimeUs available)
{
    const double s = cliptiming::speedFactor(clip);
    if (!cliptiming::isMediaClip(clip)) {
        const tovel::TimeUs length = subUs(clip.timelineDurationUs, d);
        if ((d < 0 && length > kMaxStillClipUs) || (d > 0 && length < kMinClipUs))
            return false;
        clip.timelineStartUs = t;
        clip.timelineDurationUs = length;
        // The cues keep their places on the timeline.
        for (tovel::SubtitleCue &cue : clip.subtitleCues) {
            cue.startUs = subUs(cue.startUs, d);
            cue.endUs = subUs(cue.endUs, d);
        }
        clip.srcInUs = 0;
        clip.srcOutUs = std::min(roundedUs(double(length) * s), kMaxStillClipUs);
        return true;
    }
    if (d < 0) {
        // Extending: the source before the in point (after the out point when reversed) is used up.
        const double speed = cliptiming::hasActiveSpeedCurve(clip)
            ? tovel::speedCurveSpeedAt(clip.speedCurve, clip.reverse ? 1.0 : 0.0)
            : s;
        const tovel::TimeUs b = roundedUs(-double(d) * speed);
        if (clip.reverse) {
            if (addUs(clip.srcOutUs, b) > available)
                return false;
            clip.srcOutUs += b;
        } else {
            if (b > clip.srcInUs)
                return false;
            clip.srcInUs -= b;
        }
        clip.timelineDurationUs = subUs(clip.timelineDurationUs, d);
        clip.timelineStartUs = t;
    } else {
        if (subUs(clip.timelineDurationUs, d) < kMinClipUs)
            return false;
        const tovel::TimeUs b = sourceForLength(clip, d);
        if (b < 1)
            return false;
        if (clip.reverse) {
            if (clip.srcOutUs <= addUs(addUs(clip.srcInUs, b), kMinClipUs))
                return false;
            clip.srcOutUs -= b;
        } else {
            if (addUs(clip.srcInUs, b) > subUs(clip.srcOutUs, kMinClipUs))
                return false;
            clip.srcInUs += b;
        }
        clip.timelineStartUs = addUs(clip.timelineStartUs, d);
        clip.timelineDurationUs -= d;
    }
    fitLengthToCurve(clip);
    return true;
}

// Ripple: what lies at or after the moved clip's old place in time on its track moves by delta with
// it, whatever its place in the list (which keeps insertion order); so do the linked partners of
// every clip that moves, with what lies at or after them on their tracks, and so on. Places are
// read from before; every clip moves once.
void rippleFrom(tovel::Project &project, const tovel::Project &before, tovel::ClipLocation moved,
                tovel::TimeUs delta)
{
    QSet<QString> shifted;
    QList<tovel::ClipLocation> pending{moved};
    while (!pending.isEmpty()) {
        const tovel::ClipLocation from = pending.takeFirst();
        const QList<tovel::Clip> &clips = before.tracks.at(from.first).clips;
        const tovel::TimeUs fromUs = clips.at(from.second).timelineStartUs;
        for (const int i : clipIndexesInTimeOrder(clips)) {
            const tovel::Clip &clip = clips.at(i);
            if (clip.timelineStartUs < fromUs || shifted.contains(clip.id))
                continue;
            shifted.insert(clip.id);
            project.tracks[from.first].clips[i].timelineStartUs =
                std::max<tovel::TimeUs>(addUs(clip.timelineStartUs, delta), 0);
            for (const tovel::ClipLocation &partner : tovel::linkedClips(before, clip)) {
                if (!shifted.contains(before.tracks.at(partner.first).clips.at(partner.second).id))
                    pending.append(partner);
            }
        }
    }
}

} // namespace

void AppController::finishLiveTrim(int trackIndex, int clipIndex, const tovel::Project &before)
{
    followLinkedClips(m_project, m_project.tracks.at(trackIndex).clips.at(clipIndex), {});
    if (!m_previewGestureActive) {
        // No bracket makes it one step: it is one itself, as the bracket would have recorded it.
        if (m_project.tracks != before.tracks) {
            pushUndoSnapshot(before, QStringLiteral("Trim clip"));
            finishEdit();
        }
        return;
    }
    syncTransitions(m_project);
    emit tracksChanged();
}

void AppController::trimClipLeft(int trackIndex, int clipIndex, double newStart)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    // The edge being trimmed, and the clip's other edge, pull nothing: only what stays put does.
    const QSet<QString> moving = movingClipIds({{trackIndex, clipIndex}});
    const tovel::TimeUs t = snappedUs(secondsToUs(newStart), moving, playheadOnEdgeOf(moving));
    const tovel::TimeUs d = subUs(t, found->timelineStartUs);
    if (d == 0)
        return;
    tovel::Clip clip = *found;
    if (!trimLeftEdge(clip, t, d, tovel::clipSourceDurationUs(m_project, clip)))
        return;
    // Live: inside the timeline's gesture bracket the whole drag becomes one step.
    const tovel::Project before = m_project;
    m_project.tracks[trackIndex].clips[clipIndex] = clip;
    finishLiveTrim(trackIndex, clipIndex, before);
}

void AppController::trimClipRight(int trackIndex, int clipIndex, double newEnd)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    tovel::Clip clip = *found;
    const tovel::TimeUs available = tovel::clipSourceDurationUs(m_project, clip);
    const QSet<QString> moving = movingClipIds({{trackIndex, clipIndex}});
    const tovel::TimeUs e = snappedUs(secondsToUs(newEnd), moving, playheadOnEdgeOf(moving));
    const tovel::TimeUs wanted = subUs(e, clip.timelineStartUs);
    const tovel::TimeUs length =
        std::max(std::min(cliptiming::longestLengthUs(clip, available), wanted), kMinClipUs);
    const tovel::TimeUs b = sourceForLength(clip, length);
    clip.timelineDurationUs = length;
    if (clip.reverse)
        clip.srcInUs = std::max<tovel::TimeUs>(subUs(clip.srcOutUs, b), 0);
    else
        clip.srcOutUs = std::min(addUs(clip.srcInUs, b), cliptiming::isMediaClip(clip) ? available : kMaxStillClipUs);
    fitLengthToCurve(clip);
    // Applied on every call, also when nothing changes.
    const tovel::Project before = m_project;
    m_project.tracks[trackIndex].clips[clipIndex] = clip;
    finishLiveTrim(trackIndex, clipIndex, before);
}

void AppController::recordTimingEdit(const tovel::Project &before, const QString &undoText)
{
    // A refused move or a value the clip already has is no step of its own.
    if (m_project.tracks == before.tracks)
        return;
    pushUndoSnapshot(before, undoText);
    finishEdit();
}

void AppController::setClipStart(int trackIndex, int clipIndex, double start)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip)
        return;
    const tovel::Project before = m_project;
    const tovel::TimeUs oldStart = clip->timelineStartUs;
    const tovel::TimeUs newStart =
        tovel::findFreeClipStart(m_project, m_project.tracks.at(trackIndex), clipIndex, secondsToUs(start),
                                 clip->timelineDurationUs, m_snapEnabled, m_playheadUs, m_beat.snapMarks);
    if (m_rippleEnabled && newStart != oldStart)
        rippleFrom(m_project, before, {trackIndex, clipIndex}, subUs(newStart, oldStart));
    m_project.tracks[trackIndex].clips[clipIndex].timelineStartUs = newStart;
    recordTimingEdit(before, QStringLiteral("Start updated"));
}

void AppController::setClipDuration(int trackIndex, int clipIndex, double duration)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    const tovel::Project before = m_project;
    tovel::Clip clip = *found;
    const tovel::TimeUs available = tovel::clipSourceDurationUs(m_project, clip);
    const tovel::TimeUs length =
        std::max(std::min(cliptiming::longestLengthUs(clip, available), secondsToUs(duration)), kMinClipUs);
    // The constant speed decides the source used, also for a clip with a curve.
    const tovel::TimeUs span = roundedUs(double(length) * cliptiming::speedFactor(clip));
    if (!cliptiming::isMediaClip(clip)) {
        clip.srcInUs = 0;
        clip.srcOutUs = std::min(span, kMaxStillClipUs);
    } else if (clip.reverse) {
        clip.srcInUs = std::max<tovel::TimeUs>(subUs(clip.srcOutUs, span), 0);
    } else {
        clip.srcOutUs = std::min(addUs(clip.srcInUs, span), available);
    }
    clip.timelineDurationUs = length;
    m_project.tracks[trackIndex].clips[clipIndex] = clip;
    recordTimingEdit(before, QStringLiteral("Duration updated"));
}

void AppController::setClipTrim(int trackIndex, int clipIndex, double inPoint, double outPoint)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    tovel::Clip clip = *found;
    const tovel::TimeUs available = tovel::clipSourceDurationUs(m_project, clip);
    const tovel::TimeUs in = std::max<tovel::TimeUs>(std::min(subUs(available, kMinClipUs), secondsToUs(inPoint)), 0);
    const tovel::TimeUs out = std::max(addUs(in, kMinClipUs), std::min(available, secondsToUs(outPoint)));
    const tovel::Project before = m_project;
    clip.srcInUs = in;
    clip.srcOutUs = out;
    if (cliptiming::hasActiveSpeedCurve(clip))
        clip.timelineDurationUs =
            std::max<tovel::TimeUs>(tovel::speedCurveTimelineDuration(clip.speedCurve, out - in), 1);
    else
        clip.timelineDurationUs =
            std::max(roundedUs(double(out - in) / cliptiming::speedFactor(clip)), kMinClipUs);
    m_project.tracks[trackIndex].clips[clipIndex] = clip;
    recordTimingEdit(before, QStringLiteral("Trim updated"));
}
