#include "compositor/clipsourcetime.h"

#include "media/clipdecoder.h"
#include "model/speedcurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

using tovel::TimeUs;

TimeUs clipSourceUsAt(const tovel::Clip &clip, TimeUs timelineUs)
{
    const TimeUs duration = std::max<TimeUs>(0, clip.timelineDurationUs);
    const TimeUs local = std::clamp<TimeUs>(timelineUs - clip.timelineStartUs, 0, duration);
    const TimeUs span = clip.srcOutUs - clip.srcInUs;

    TimeUs offset = 0;
    if (clip.speedCurve.points.size() >= 2) {
        offset = tovel::mapSpeedCurveTime(clip.speedCurve, local, span);
    } else {
        const double speed = clip.speed > 0.0 ? clip.speed : 1.0;
        // Times are clamped far below 2^63 on reading, but a speed may still be huge.
        const double scaled = static_cast<double>(local) * speed;
        offset = scaled >= 9.2e18 ? std::numeric_limits<TimeUs>::max() / 2 : std::llround(scaled);
    }

    if (!clip.reverse)
        return clip.srcInUs + offset;
    if (clip.srcOutUs <= clip.srcInUs)
        return clip.srcInUs;
    return clip.srcOutUs - std::min(offset, span);
}

TimeUs clipSourceUsBeyondEdges(const tovel::Clip &clip, TimeUs timelineUs)
{
    const TimeUs clipStart = clip.timelineStartUs;
    const TimeUs clipEnd = clipStart + std::max<TimeUs>(0, clip.timelineDurationUs);
    const TimeUs edge = std::clamp(timelineUs, clipStart, clipEnd);
    const TimeUs at = clipSourceUsAt(clip, edge);
    if (edge == timelineUs)
        return at;
    const double speed = clip.speedCurve.points.size() >= 2
                             ? tovel::speedCurveSpeedAtTime(clip.speedCurve, edge - clipStart,
                                                            clip.srcOutUs - clip.srcInUs)
                             : (clip.speed > 0.0 ? clip.speed : 1.0);
    const TimeUs beyond = std::llround(double(timelineUs - edge) * speed);
    return clip.reverse ? at - beyond : at + beyond;
}

TimeUs clipFrameSourceUsAt(const tovel::Clip &clip, TimeUs timelineUs)
{
    const TimeUs clipStart = clip.timelineStartUs;
    const TimeUs clipEnd = clipStart + std::max<TimeUs>(0, clip.timelineDurationUs);
    if (timelineUs < clipStart || timelineUs > clipEnd) {
        // Beyond an edge (a transition's side): the media on from the edge, where the file has it;
        // before its start the reader gives its first frame, after its end its last.
        const TimeUs sourceUs = clipSourceUsBeyondEdges(clip, timelineUs);
        if (!clip.reverse)
            return std::max<TimeUs>(0, sourceUs);
        return std::max<TimeUs>(0, sourceUs - 1 - ClipDecoder::kFrameStartSlackUs / 2 - ClipDecoder::kFrameStartSlackUs);
    }
    const TimeUs sourceUs = clipSourceUsAt(clip, timelineUs);
    if (!clip.reverse || clip.srcOutUs <= clip.srcInUs)
        return sourceUs;
    // Stored frame times are rounded (Matroska keeps the nearest millisecond, half a millisecond
    // off at most), and so is s (to microseconds, of a 29.97 fps or sped-up clip): a frame stored
    // within that of s starts at s, and is the next one. So the frame shown is the one holding s
    // less half the readers' slack and 1 us, and since readers count a frame from the slack before
    // its time, the time asked for stands that far again.
    return std::max(clip.srcInUs, sourceUs - 1 - ClipDecoder::kFrameStartSlackUs / 2 - ClipDecoder::kFrameStartSlackUs);
}
