#pragma once

#include "model/timeus.h"

#include <QJsonArray>
#include <QList>

namespace tovel {

// A control point of a speed ramp: a speed at a position along the clip's source range (0 at the
// source in-point, 1 at the out-point), with Bézier handles.
struct SpeedCurvePoint {
    double pos = 0;
    double speed = 1;
    double inDx = 0;
    double inDy = 0;
    double outDx = 0;
    double outDy = 0;
    bool corner = false; // kept for the curve editor; the tables ignore it

    bool operator==(const SpeedCurvePoint &) const = default;
};

// A speed ramp. Either empty (no points, no tables: the clip plays at its constant speed) or
// normalised: at least two points from pos 0 to pos 1 and two tables of kSpeedCurveSamples entries,
// speedTable[i] the speed at i/256 and integralTable[i] the timeline length (in units of the source
// range) from 0 to i/256. Only setSpeedCurvePoints and clearSpeedCurve change it.
struct SpeedCurve {
    QList<SpeedCurvePoint> points;
    QList<double> speedTable;
    QList<double> integralTable;

    bool operator==(const SpeedCurve &) const = default;
};

constexpr int kSpeedCurveSteps = 256;
constexpr int kSpeedCurveSamples = kSpeedCurveSteps + 1;
constexpr double kSpeedCurveMinSpeed = 0.1;
constexpr double kSpeedCurveMaxSpeed = 8.0;

// Sorts and clamps the points (speeds into [0.1, 8], ends at 0 and 1, handles within the gaps) and
// rebuilds the tables; fewer than two points empty the curve.
void setSpeedCurvePoints(SpeedCurve &curve, QList<SpeedCurvePoint> points);
void clearSpeedCurve(SpeedCurve &curve);
SpeedCurve constantSpeedCurve(double speed);
void buildSpeedCurveTables(SpeedCurve &curve);

// The table step holding timeline fraction f (clamped to the curve's length), and how far into the
// step's timeline length f lies. Only for a curve with tables.
int speedCurveSegmentAt(const SpeedCurve &curve, double timelineFraction, double *remainder);

// Timeline length of a source range of sourceSpanUs played through the curve.
TimeUs speedCurveTimelineDuration(const SpeedCurve &curve, TimeUs sourceSpanUs);

// Timeline offset from the clip's start to source offset from its in-point, and back. Without a
// curve (or with an empty span) both return their argument.
TimeUs mapSpeedCurveTime(const SpeedCurve &curve, TimeUs timelineOffsetUs, TimeUs sourceSpanUs);
TimeUs mapSpeedCurveTimeInverse(const SpeedCurve &curve, TimeUs sourceOffsetUs, TimeUs sourceSpanUs);

// Speed at a source position, and at a timeline offset; 1 without a curve.
double speedCurveSpeedAt(const SpeedCurve &curve, double pos);
double speedCurveSpeedAtTime(const SpeedCurve &curve, TimeUs timelineOffsetUs, TimeUs sourceSpanUs);

// The part of the curve between source positions from and to, spread over 0 to 1 as 33 corner
// points; empty when the curve is or the range is.
SpeedCurve speedCurveSection(const SpeedCurve &curve, double from, double to);

// The document form: an array of point objects; the tables are never written.
SpeedCurve speedCurveFromJson(const QJsonArray &array);
QJsonArray speedCurveToJson(const SpeedCurve &curve);

} // namespace tovel
