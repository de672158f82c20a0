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

TimeUs clipFrameSourceUsAt(const tovel::Clip &clip, TimeUs timelineUs)
{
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
