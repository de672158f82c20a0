/*
 * Evaluates an animated property at a clip-relative time and edits its keyframes.
 * evaluateKeyframeTrack finds the two keyframes around the time and, unless a hold or a straight
 * line settles it, solves the Bézier's time axis with bezierTForX and feeds the parameter found to
 * cubicBezier for the value.
 */
#include "model/keyframetrack.h"

#include <algorithm>
#include <cmath>

namespace tovel {

namespace {

constexpr double kZeroTangent = 1e-12;

bool isZeroTangent(double v)
{
    return std::abs(v) <= kZeroTangent;
}

} // namespace

double cubicBezier(double p0, double p1, double p2, double p3, double u)
{
    const double v = 1.0 - u;
    return v * v * v * p0 + 3.0 * v * v * u * p1 + 3.0 * v * u * u * p2 + u * u * u * p3;
}

double bezierTForX(double x0, double x1, double x2, double x3, double x)
{
    double lo = 0.0;
    double hi = 1.0;
    for (int step = 0; step < 24; ++step) {
        const double mid = (lo + hi) / 2.0;
        if (x > cubicBezier(x0, x1, x2, x3, mid))
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

double evaluateKeyframeTrack(const KeyframeTrack &track, TimeUs t)
{
    const QMap<TimeUs, Keyframe> &keys = track.keyframes;
    if (keys.isEmpty())
        return 0.0;
    if (!track.enabled)
        return keys.cbegin().value().value;

    const auto next = keys.lowerBound(t);
    if (next == keys.cend())
        return std::prev(keys.cend()).value().value;
    // An exact hit returns the keyframe's own value, so a held value ends right at the next
    // keyframe.
    if (next.key() == t || next == keys.cbegin())
        return next.value().value;

    const auto prev = std::prev(next);
    const Keyframe &a = prev.value();
    const Keyframe &b = next.value();
    if (a.hold)
        return a.value;

    const double t0 = double(prev.key());
    const double t1 = double(next.key());
    const double dt = t1 - t0;
    // Distinct times can round to the same double once they pass 2^53, which would divide by zero
    // below.
    if (dt <= 0)
        return b.value;

    // With 0 at time 0 and 10 at time 1000, time 250 gives 2.5.
    if (isZeroTangent(a.outDx) && isZeroTangent(a.outDy) && isZeroTangent(b.inDx) && isZeroTangent(b.inDy))
        return a.value + (double(t) - t0) / dt * (b.value - a.value);

    // Keeps both control times inside the segment, so that time never runs backwards along the
    // curve. The bisection in bezierTForX relies on that; a longer handle is cut at the
    // neighbouring keyframe.
    const double c1 = std::max(std::min(t0 + a.outDx, t1), t0);
    const double c2 = std::max(std::min(t1 + b.inDx, t1), t0);
    const double u = bezierTForX(t0, c1, c2, t1, double(t));
    return cubicBezier(a.value, a.value + a.outDy, b.value + b.inDy, b.value, u);
}

QMap<TimeUs, Keyframe>::iterator setKeyframe(QMap<TimeUs, Keyframe> &keyframes, TimeUs t, const double &value)
{
    // find() on the non-const map detaches it from any copy first.
    auto it = keyframes.find(t);
    if (it != keyframes.end()) {
        it.value().value = value;
        return it;
    }
    Keyframe key;
    key.value = value;
    return keyframes.insert(t, key);
}

void offsetKeyframes(KeyframeTrack &track, double delta, double base)
{
    if (std::abs(delta) <= kZeroTangent)
        return;
    if (track.keyframes.isEmpty()) {
        setKeyframe(track.keyframes, 0, base - delta);
        return;
    }
    KeyframeTrack shifted;
    for (auto it = track.keyframes.cbegin(); it != track.keyframes.cend(); ++it) {
        // Handles are offsets from the value, so they move along unchanged.
        Keyframe key = it.value();
        key.value -= delta;
        shifted.keyframes.insert(it.key(), key);
    }
    shifted.enabled = true;
    track = shifted;
}

} // namespace tovel
