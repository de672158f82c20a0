/*
 * Does the arithmetic between a clip's timeline length, its source range and its speed. Sums
 * saturate instead of overflowing, and speeds are brought into range before anything is multiplied
 * or divided by them.
 */
#include "controller/cliptiming.h"

#include "controller/interfacetime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cliptiming {

tovel::TimeUs addUs(tovel::TimeUs a, tovel::TimeUs b)
{
    tovel::TimeUs sum = 0;
    // A sum overflows only when both values have the same sign, so the sign of b tells which end
    // was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<tovel::TimeUs>::max() : std::numeric_limits<tovel::TimeUs>::min();
    return sum;
}

tovel::TimeUs subUs(tovel::TimeUs a, tovel::TimeUs b)
{
    tovel::TimeUs difference = 0;
    // Here a negative b pushes the result upwards, hence the reversed test.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<tovel::TimeUs>::max() : std::numeric_limits<tovel::TimeUs>::min();
    return difference;
}

bool isMediaClip(const tovel::Clip &clip)
{
    return clip.type == tovel::ClipType::Video || clip.type == tovel::ClipType::Audio;
}

bool hasActiveSpeedCurve(const tovel::Clip &clip)
{
    return clip.speedCurve.points.size() >= 2;
}

double speedFactor(const tovel::Clip &clip)
{
    // A speed of zero, below zero or NaN counts as normal speed, so callers can divide by the
    // result.
    return clip.speed > 0 ? std::min(std::max(clip.speed, kMinSpeed), kMaxSpeed) : 1.0;
}

double clampedSpeed(double speed)
{
    // std::clamp would hand NaN back unchanged, since its comparisons are all false.
    if (std::isnan(speed))
        return kMinSpeed;
    return std::clamp(speed, kMinSpeed, kMaxSpeed);
}

tovel::TimeUs longestLengthUs(const tovel::Clip &clip, tovel::TimeUs availableSourceUs)
{
    if (!isMediaClip(clip))
        return kMaxStillClipUs;
    // A forward clip can grow from srcInUs to the end of the media, a reversed one from srcOutUs
    // back to 0. With 10 s of media, srcInUs at 2 s and speed 2, forward gives 8 / 2 = 4 s.
    const tovel::TimeUs rest =
        clip.reverse ? clip.srcOutUs : std::max<tovel::TimeUs>(subUs(availableSourceUs, clip.srcInUs), 0);
    return roundedUs(double(rest) / speedFactor(clip));
}

void refitSourceToSpeed(tovel::Clip &clip, tovel::TimeUs availableSourceUs)
{
    const double s = speedFactor(clip);
    // Keeps the timeline length if the media allows: 4 s at speed 2 needs 8 s of source. With only
    // 6 s there and srcInUs at 0, srcOutUs stops at 6 s and the clip shrinks to 3 s.
    const tovel::TimeUs span = roundedUs(double(clip.timelineDurationUs) * s);
    clip.srcOutUs = std::min(addUs(clip.srcInUs, span), availableSourceUs);
    // At least 1, so that a clip with no source left does not end up with a zero or negative
    // length.
    clip.timelineDurationUs = std::max<tovel::TimeUs>(roundedUs(double(subUs(clip.srcOutUs, clip.srcInUs)) / s), 1);
}

} // namespace cliptiming
