/*
 * Plays a clip at a varying speed by converting between time on the timeline and time in the
 * source. Control points are normalised first, then sampled into a table of speeds and a running
 * table of timeline lengths, and the queries read only those tables. Between two samples the speed
 * counts as linear in source position, and the mappings both ways rely on that same assumption, so
 * they must change together. Whatever alters the points has to rebuild the tables, which
 * setSpeedCurvePoints() does as its last step.
 */
#include "model/speedcurve.h"

#include "model/keyframetrack.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace tovel {

namespace {

// 1/256 is exact in binary, so i * kStep hits 0 and 1 without rounding error.
constexpr double kStep = 1.0 / kSpeedCurveSteps;
// Differences below this count as zero, for speeds as well as positions, which keeps them out of
// divisors.
constexpr double kFlat = 1e-9;

// The lower limit is above zero, which the divisions and logarithms on table speeds depend on.
double clampSpeed(double speed)
{
    return std::clamp(speed, kSpeedCurveMinSpeed, kSpeedCurveMaxSpeed);
}

// Timeline length of a stretch of source width h over which the speed runs linearly from s0 to s1.
double stepLength(double h, double s0, double s1)
{
    // With equal speeds the formula below would be 0/0; the length is then simply width over
    // speed.
    if (std::abs(s1 - s0) < kFlat)
        return h / s0;
    // This is the integral of 1/speed over the stretch. From speed 1 to 2 across a width of 1 it
    // gives ln 2, about 0.693, between the 1 and 0.5 of the two constant speeds.
    return h * std::log(s1 / s0) / (s1 - s0);
}

// The size checks let callers read entry i + 1 up to index 256 without checks of their own.
bool hasCurve(const SpeedCurve &curve)
{
    return curve.points.size() >= 2 && curve.speedTable.size() == kSpeedCurveSamples
        && curve.integralTable.size() == kSpeedCurveSamples;
}

} // namespace

void setSpeedCurvePoints(SpeedCurve &curve, QList<SpeedCurvePoint> points)
{
    if (points.size() < 2) {
        clearSpeedCurve(curve);
        return;
    }
    // Stable, because two points at one position form a jump, and their order says which speed
    // comes first.
    std::stable_sort(points.begin(), points.end(),
                     [](const SpeedCurvePoint &a, const SpeedCurvePoint &b) { return a.pos < b.pos; });
    for (SpeedCurvePoint &p : points) {
        p.pos = std::clamp(p.pos, 0.0, 1.0);
        p.speed = clampSpeed(p.speed);
    }
    // The ends are pinned before the gaps are measured, so the handles are limited by the final
    // positions. Points at 0.2, 0.5 and 0.8 become 0, 0.5 and 1.
    points.first().pos = 0.0;
    points.last().pos = 1.0;
    const qsizetype n = points.size();
    for (qsizetype i = 0; i < n; ++i) {
        SpeedCurvePoint &p = points[i];
        const double prevGap = i > 0 ? p.pos - points[i - 1].pos : 0.0;
        const double nextGap = i + 1 < n ? points[i + 1].pos - p.pos : 0.0;
        // Handles kept inside their gap make the Bézier's position run only forwards, so a
        // position has a single speed. The Dy parts stay free, since the table build clamps the
        // resulting speed.
        p.inDx = std::clamp(p.inDx, -prevGap, 0.0);
        p.outDx = std::clamp(p.outDx, 0.0, nextGap);
    }
    curve.points = std::move(points);
    buildSpeedCurveTables(curve);
}

void clearSpeedCurve(SpeedCurve &curve)
{
    // Released, not just emptied: a cleared table that kept its storage would be compared with a
    // table that has none by handing memcmp a null and a non-null pointer, which is undefined.
    curve = SpeedCurve();
}

// The speed is clamped like that of other points, so 20 gives 8. At speed 2 the total length is
// about 0.5, and 10 s of source last 5 s.
SpeedCurve constantSpeedCurve(double speed)
{
    SpeedCurvePoint a;
    a.pos = 0.0;
    a.speed = speed;
    SpeedCurvePoint b = a;
    b.pos = 1.0;
    SpeedCurve curve;
    setSpeedCurvePoints(curve, {a, b});
    return curve;
}

// Expects points already sorted and pinned to 0 and 1, as setSpeedCurvePoints() leaves them.
void buildSpeedCurveTables(SpeedCurve &curve)
{
    const QList<SpeedCurvePoint> &points = curve.points;
    if (points.size() < 2) {
        curve.speedTable.clear();
        curve.integralTable.clear();
        return;
    }
    curve.speedTable.resize(kSpeedCurveSamples);
    curve.integralTable.resize(kSpeedCurveSamples);
    double *speeds = curve.speedTable.data();
    double *integral = curve.integralTable.data();

    const qsizetype last = points.size() - 1;
    qsizetype segment = 0;
    for (int i = 0; i < kSpeedCurveSamples; ++i) {
        const double x = i * kStep;
        // Samples come in rising order, so the segment only moves forward. A sample exactly on a
        // point still belongs to the segment ending there; at a jump it takes the speed before it,
        // and the change spreads over the next step.
        while (segment + 1 < last && x > points[segment + 1].pos)
            ++segment;
        const SpeedCurvePoint &p0 = points[segment];
        const SpeedCurvePoint &p1 = points[segment + 1];
        double speed = p1.speed;
        // A segment without width has no curve to solve, so its end speed stands: of two points at
        // 0, the second sets sample 0.
        if (p1.pos - p0.pos > kFlat) {
            const double u = bezierTForX(p0.pos, p0.pos + p0.outDx, p1.pos + p1.inDx, p1.pos, x);
            speed = cubicBezier(p0.speed, p0.speed + p0.outDy, p1.speed + p1.inDy, p1.speed, u);
        }
        speeds[i] = clampSpeed(speed);
    }

    // Speeds are positive, so the sums rise strictly, as the binary search in
    // speedCurveSegmentAt() requires.
    integral[0] = 0.0;
    for (int j = 0; j < kSpeedCurveSteps; ++j)
        integral[j + 1] = integral[j] + stepLength(kStep, speeds[j], speeds[j + 1]);
}

int speedCurveSegmentAt(const SpeedCurve &curve, double timelineFraction, double *remainder)
{
    if (curve.integralTable.size() != kSpeedCurveSamples) {
        if (remainder)
            *remainder = 0.0;
        return 0;
    }
    const double *integral = curve.integralTable.constData();
    const double f = std::clamp(timelineFraction, 0.0, integral[kSpeedCurveSteps]);
    // Finds the first entry beyond f; the step starts one before it. At constant speed 2, entry i
    // is about i/512, so f = 0.251 gives step 128 with remainder 0.001. At the very end the search
    // runs off the table, and the clamp picks step 255 with its full length as remainder.
    const double *above = std::upper_bound(integral, integral + kSpeedCurveSamples, f);
    const int index = std::clamp(int(above - integral) - 1, 0, kSpeedCurveSteps - 1);
    if (remainder)
        *remainder = f - integral[index];
    return index;
}

TimeUs speedCurveTimelineDuration(const SpeedCurve &curve, TimeUs sourceSpanUs)
{
    if (!hasCurve(curve) || sourceSpanUs < 1)
        return sourceSpanUs;
    return std::llround(double(sourceSpanUs) * curve.integralTable.at(kSpeedCurveSteps));
}

TimeUs mapSpeedCurveTime(const SpeedCurve &curve, TimeUs timelineOffsetUs, TimeUs sourceSpanUs)
{
    if (!hasCurve(curve) || sourceSpanUs < 1)
        return timelineOffsetUs;
    const double span = double(sourceSpanUs);
    double r = 0.0;
    // Timeline time is divided by the source span because the integral table is in units of that
    // span.
    const int i = speedCurveSegmentAt(curve, double(timelineOffsetUs) / span, &r);
    const double s0 = curve.speedTable.at(i);
    const double d = curve.speedTable.at(i + 1) - s0;
    // The exact inverse of the step's length, with the speed linear across the step.
    const double u = std::abs(d) < kFlat ? s0 * r
                                         : (std::exp(kSpeedCurveSteps * d * r) * s0 - s0) / (kSpeedCurveSteps * d);
    // The clamp absorbs rounding. At constant speed 2 and a span of 10 s, 2.5 s gives f = 0.25,
    // step 128 and position 0.5, which is 5 s of source. Offsets outside the clip end up at 0 or
    // the full span.
    const double pos = std::clamp(i * kStep + u, 0.0, 1.0);
    return std::llround(pos * span);
}

TimeUs mapSpeedCurveTimeInverse(const SpeedCurve &curve, TimeUs sourceOffsetUs, TimeUs sourceSpanUs)
{
    if (!hasCurve(curve) || sourceSpanUs < 1)
        return sourceOffsetUs;
    const double span = double(sourceSpanUs);
    const double x = std::clamp(double(sourceOffsetUs) / span, 0.0, 1.0) * kSpeedCurveSteps;
    // At the out-point x is 256, so the last step is used with frac = 1.
    const int i = std::min(int(x), kSpeedCurveSteps - 1);
    const double frac = x - i;
    const double s0 = curve.speedTable.at(i);
    const double sx = s0 + (curve.speedTable.at(i + 1) - s0) * frac;
    // Measures only the part of the step already covered, up to the interpolated speed there.
    // Results round to whole microseconds, so at high speeds a trip there and back can differ by a
    // few.
    const double partial = stepLength(frac / kSpeedCurveSteps, s0, sx);
    return std::llround((curve.integralTable.at(i) + partial) * span);
}

double speedCurveSpeedAt(const SpeedCurve &curve, double pos)
{
    if (!hasCurve(curve))
        return 1.0;
    const double x = std::clamp(pos, 0.0, 1.0) * kSpeedCurveSteps;
    const int i = std::min(int(x), kSpeedCurveSteps - 1);
    const double s0 = curve.speedTable.at(i);
    return s0 + (curve.speedTable.at(i + 1) - s0) * (x - i);
}

double speedCurveSpeedAtTime(const SpeedCurve &curve, TimeUs timelineOffsetUs, TimeUs sourceSpanUs)
{
    if (!hasCurve(curve) || sourceSpanUs < 1)
        return 1.0;
    double r = 0.0;
    const int i = speedCurveSegmentAt(curve, double(timelineOffsetUs) / double(sourceSpanUs), &r);
    const double s0 = curve.speedTable.at(i);
    const double d = curve.speedTable.at(i + 1) - s0;
    if (std::abs(d) < kFlat)
        return s0;
    // Speed linear in source position grows exponentially in timeline time. At the end of a step r
    // is ln(s1/s0) / (256 * d), which gives exactly s1 apart from rounding, and the clamp trims
    // that.
    return clampSpeed(std::exp(kSpeedCurveSteps * d * r) * s0);
}

SpeedCurve speedCurveSection(const SpeedCurve &curve, double from, double to)
{
    SpeedCurve section;
    if (!hasCurve(curve) || to - from <= kFlat)
        return section;
    constexpr int kSectionSteps = 32;
    QList<SpeedCurvePoint> points;
    points.reserve(kSectionSteps + 1);
    for (int k = 0; k <= kSectionSteps; ++k) {
        SpeedCurvePoint p;
        p.pos = double(k) / kSectionSteps;
        // Speeds are kept and only positions are stretched: for 0.25 to 0.75, k = 16 samples
        // position 0.5. Handles stay zero, which makes the pieces between points straight lines.
        p.speed = speedCurveSpeedAt(curve, from + (to - from) * k / kSectionSteps);
        p.corner = true;
        points.append(p);
    }
    setSpeedCurvePoints(section, std::move(points));
    return section;
}

SpeedCurve speedCurveFromJson(const QJsonArray &array)
{
    QList<SpeedCurvePoint> points;
    points.reserve(array.size());
    for (const QJsonValue &element : array) {
        const QJsonObject o = element.toObject();
        SpeedCurvePoint p;
        p.pos = o.value(QLatin1String("pos")).toDouble(0.0);
        p.speed = o.value(QLatin1String("speed")).toDouble(1.0);
        p.inDx = o.value(QLatin1String("inDx")).toDouble(0.0);
        p.inDy = o.value(QLatin1String("inDy")).toDouble(0.0);
        p.outDx = o.value(QLatin1String("outDx")).toDouble(0.0);
        p.outDy = o.value(QLatin1String("outDy")).toDouble(0.0);
        p.corner = o.value(QLatin1String("corner")).toBool(false);
        points.append(p);
    }
    SpeedCurve curve;
    // Stored points are normalised again here, so unsorted or out-of-range input is accepted and
    // fewer than two elements give an empty curve. An element that is no object still counts, as a
    // point at 0 with speed 1.
    setSpeedCurvePoints(curve, std::move(points));
    return curve;
}

// Leaving out the tables loses nothing, as reading rebuilds them from the points. An empty curve
// writes an empty array, which reads back as empty.
QJsonArray speedCurveToJson(const SpeedCurve &curve)
{
    QJsonArray array;
    for (const SpeedCurvePoint &p : curve.points) {
        QJsonObject o;
        o.insert(QLatin1String("pos"), p.pos);
        o.insert(QLatin1String("speed"), p.speed);
        o.insert(QLatin1String("inDx"), p.inDx);
        o.insert(QLatin1String("inDy"), p.inDy);
        o.insert(QLatin1String("outDx"), p.outDx);
        o.insert(QLatin1String("outDy"), p.outDy);
        o.insert(QLatin1String("corner"), p.corner);
        array.append(o);
    }
    return array;
}

} // namespace tovel
