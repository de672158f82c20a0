/*
 * Turns source-timed cues into clip-timed ones by sending both ends of each cue through the same
 * mapping, so start and end are scaled and clamped alike.
 */
#include "controller/captiontiming.h"

#include "model/speedcurve.h"
#include "model/subtitlecues.h"

#include <algorithm>
#include <cmath>

QList<tovel::SubtitleCue> captionCuesForClip(const QList<tovel::SubtitleCue> &sourceCues, const tovel::Clip &clip)
{
    const double speed = clip.speed > 0.0 ? clip.speed : 1.0;
    const tovel::TimeUs span = clip.srcOutUs - clip.srcInUs;
    const double spanSeconds = double(span) / 1000000.0;
    // A curve needs two points; with fewer the constant speed applies.
    const bool curved = clip.speedCurve.points.size() >= 2;
    const tovel::TimeUs length = std::max<tovel::TimeUs>(0, clip.timelineDurationUs);

    // Seconds of sound in playing order to the clip's own time.
    const auto toTimeline = [&](double playedSeconds) -> tovel::TimeUs {
        tovel::TimeUs t = 0;
        if (curved)
            t = tovel::mapSpeedCurveTimeInverse(clip.speedCurve, std::llround(playedSeconds * 1000000.0), span);
        else
            t = tovel::TimeUs(std::trunc(playedSeconds / speed * 1000000.0));
        return std::clamp<tovel::TimeUs>(t, 0, length);
    };

    QList<tovel::SubtitleCue> cues;
    cues.reserve(sourceCues.size());
    for (const tovel::SubtitleCue &cue : sourceCues) {
        double s = double(cue.startUs) / 1000000.0;
        double e = double(cue.endUs) / 1000000.0;
        if (clip.reverse) {
            // Mirrored, the old end becomes the new start: in a 10 s span a cue from 2 to 3 s
            // plays from 7 to 8 s, and at speed 2 it lands at 3.5 to 4 s.
            const double from = spanSeconds - e;
            e = spanSeconds - s;
            s = from;
        }
        const tovel::TimeUs start = toTimeline(s);
        const tovel::TimeUs end = toTimeline(e);
        // A cue wholly past the clip has both ends clamped to length, so it fails this test.
        if (start < end)
            cues.append({start, end, cue.text});
    }
    tovel::sortSubtitleCues(cues);
    return cues;
}
