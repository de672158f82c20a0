#pragma once

#include "model/timeus.h"

#include <QMap>

namespace tovel {

// One keyframe of an animated property: a value with Bézier handles. The handles are offsets from
// the keyframe: dx in microseconds, dy in the property's unit.
struct Keyframe {
    double value = 0;
    double inDx = 0;
    double inDy = 0;
    double outDx = 0;
    double outDy = 0;
    bool corner = false; // kept for the keyframe editor; evaluation ignores it
    bool hold = false;   // the value stays put until the next keyframe

    bool operator==(const Keyframe &) const = default;
};

// An animated property. Keyframe times are relative to the clip's start on the timeline. An empty
// track has no value of its own: callers use the property's default.
struct KeyframeTrack {
    QMap<TimeUs, Keyframe> keyframes;
    bool enabled = true; // when false the first keyframe's value holds throughout

    bool operator==(const KeyframeTrack &) const = default;
};

// The value of the track at clip-relative time t; 0 for an empty track. Pure, allocation free.
double evaluateKeyframeTrack(const KeyframeTrack &track, TimeUs t);

// (1-u)^3 p0 + 3(1-u)^2 u p1 + 3(1-u) u^2 p2 + u^3 p3
double cubicBezier(double p0, double p1, double p2, double p3, double u);

// The parameter u in [0, 1] at which the Bézier with these abscissas reaches x: 24 fixed bisection
// steps, so the cost is constant and the result is within 2^-25 of the true parameter.
double bezierTForX(double x0, double x1, double x2, double x3, double x);

// Sets the value at t, keeping an existing keyframe's handles and flags, or inserts a plain one.
QMap<TimeUs, Keyframe>::iterator setKeyframe(QMap<TimeUs, Keyframe> &keyframes, TimeUs t, const double &value);

// Subtracts delta from every value (enabling the track); an empty track gets one keyframe at 0 with
// base - delta. A delta within 1e-12 of zero changes nothing.
void offsetKeyframes(KeyframeTrack &track, double delta, double base);

} // namespace tovel
