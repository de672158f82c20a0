/*
 * Checks speed curves, which give a playback speed for each position in a clip's source and so
 * link timeline time to source time. Points are normalised when they are set, and two tables are
 * built from them: the speed, and the running integral of 1 / speed. Durations and the mappings in
 * both directions are tested against constant and linear curves, whose results can be worked out
 * by hand. Further tests cover cutting out a section and the JSON form, and a seeded random run
 * checks that the two mappings undo each other within rounding.
 */
#include "model/speedcurve.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <cmath>
#include <random>

using namespace tovel;

namespace {

// Leaves both handles at zero and the corner flag off, which makes the speed run straight between
// such points.
SpeedCurvePoint point(double pos, double speed)
{
    SpeedCurvePoint p;
    p.pos = pos;
    p.speed = speed;
    return p;
}

SpeedCurve curveOf(QList<SpeedCurvePoint> points)
{
    SpeedCurve c;
    // Going through the setter matters: it normalises the points and fills the tables that the
    // lookups depend on.
    setSpeedCurvePoints(c, std::move(points));
    return c;
}

constexpr TimeUs kSecond = 1000000;

} // namespace

TEST(SpeedCurve, NormalisesPoints)
{
    struct Case {
        const char *name;
        QList<SpeedCurvePoint> given;
        QList<SpeedCurvePoint> stored;
    };
    // Its outDx is cut from 0.9 to 0.5 and its inDx goes to 0.
    SpeedCurvePoint wideOut = point(0, 1);
    wideOut.outDx = 0.9; // gap to the next point is 0.5
    wideOut.inDx = -0.2; // no gap before the first point
    SpeedCurvePoint wideOutCut = point(0, 1);
    wideOutCut.outDx = 0.5;
    // An in handle may only reach back and an out handle only forward, so both offsets here have
    // the wrong sign and become 0.
    SpeedCurvePoint positiveIn = point(0.5, 2);
    positiveIn.inDx = 0.1;
    positiveIn.inDy = 3;   // speed offsets are free
    positiveIn.outDy = -7;
    positiveIn.outDx = -0.1;
    SpeedCurvePoint positiveInCut = point(0.5, 2);
    positiveInCut.inDy = 3;
    positiveInCut.outDy = -7;
    // The previous point is at 0.5, so the in handle is cut from -0.8 to -0.5.
    SpeedCurvePoint farIn = point(1, 1);
    farIn.inDx = -0.8;
    farIn.outDx = 0.3; // nothing after the last point
    SpeedCurvePoint farInCut = point(1, 1);
    farInCut.inDx = -0.5;

    // Speeds are held to 0.1 to 8. In the last position case -2 and -1 both become 0, which shows
    // that two points may share a position, and they keep their order.
    const Case cases[] = {
        {"speeds clamped", {point(0, 0.05), point(1, 12)}, {point(0, 0.1), point(1, 8.0)}},
        {"ends moved to 0 and 1", {point(0.3, 1), point(0.6, 2), point(0.9, 3)},
         {point(0, 1), point(0.6, 2), point(1, 3)}},
        {"sorted by pos", {point(1, 3), point(0, 1), point(0.25, 2)}, {point(0, 1), point(0.25, 2), point(1, 3)}},
        {"pos clamped before the ends", {point(-2, 1), point(-1, 2), point(0.5, 3), point(7, 4)},
         {point(0, 1), point(0, 2), point(0.5, 3), point(1, 4)}},
        {"handles cut to the gaps", {wideOut, positiveIn, farIn}, {wideOutCut, positiveInCut, farInCut}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SpeedCurve curve = curveOf(c.given);
        EXPECT_EQ(curve.points, c.stored);
        EXPECT_EQ(curve.speedTable.size(), kSpeedCurveSamples);
        EXPECT_EQ(curve.integralTable.size(), kSpeedCurveSamples);
        EXPECT_EQ(curve.integralTable.first(), 0.0);
    }
}

TEST(SpeedCurve, FewerThanTwoPointsIsNoCurve)
{
    // Starting from a valid curve shows that setting too few points also drops the old points and
    // tables.
    SpeedCurve curve = constantSpeedCurve(3);
    ASSERT_EQ(curve.points.size(), 2);
    setSpeedCurvePoints(curve, {point(0.5, 4)});
    EXPECT_EQ(curve, SpeedCurve());

    const SpeedCurve none;
    for (const SpeedCurve &c : {none, curveOf({}), curveOf({point(0.2, 5)})}) {
        EXPECT_TRUE(c.points.isEmpty());
        EXPECT_TRUE(c.speedTable.isEmpty());
        EXPECT_TRUE(c.integralTable.isEmpty());
        EXPECT_EQ(speedCurveSpeedAt(c, 0.5), 1.0);
        EXPECT_EQ(speedCurveSpeedAtTime(c, 5 * kSecond, 10 * kSecond), 1.0);
        EXPECT_EQ(mapSpeedCurveTime(c, 1234567, 10 * kSecond), 1234567);
        // Without a curve the mapping is the identity, and even negative times pass unchanged. A
        // real curve would clamp this to 0.
        EXPECT_EQ(mapSpeedCurveTime(c, -5, 10 * kSecond), -5);
        EXPECT_EQ(mapSpeedCurveTimeInverse(c, 7654321, 10 * kSecond), 7654321);
        EXPECT_EQ(speedCurveTimelineDuration(c, 10 * kSecond), 10 * kSecond);
        EXPECT_TRUE(speedCurveSection(c, 0, 1).points.isEmpty());
    }

    curve = constantSpeedCurve(2);
    clearSpeedCurve(curve);
    EXPECT_EQ(curve, SpeedCurve());
}

TEST(SpeedCurve, ConstantSpeedTwo)
{
    const SpeedCurve c = constantSpeedCurve(2);
    SpeedCurvePoint end = point(1, 2);
    EXPECT_EQ(c.points, (QList<SpeedCurvePoint>{point(0, 2), end}));
    for (double s : c.speedTable)
        EXPECT_DOUBLE_EQ(s, 2.0);
    // The integral of 1 / speed over the whole source is 1 / 2. Multiplied by the span it gives
    // the timeline length: 10 s of source last 5 s.
    EXPECT_DOUBLE_EQ(c.integralTable.last(), 0.5);

    const TimeUs span = 10 * kSecond;
    struct Case {
        TimeUs timeline;
        TimeUs source;
    };
    // Past the end the source stays at its end, before the start at its start.
    const Case cases[] = {{0, 0}, {1, 2}, {2500000, 5 * kSecond}, {5 * kSecond, span}, {6 * kSecond, span},
                          {-kSecond, 0}};
    EXPECT_EQ(speedCurveTimelineDuration(c, span), 5 * kSecond);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.timeline);
        EXPECT_EQ(mapSpeedCurveTime(c, k.timeline, span), k.source);
        EXPECT_DOUBLE_EQ(speedCurveSpeedAtTime(c, k.timeline, span), 2.0);
    }
    // Source times are clamped to the span before they are mapped: 5 s gives 2.5 s, while 20 s
    // gives 5 s just as 10 s does.
    EXPECT_EQ(mapSpeedCurveTimeInverse(c, 5 * kSecond, span), 2500000);
    EXPECT_EQ(mapSpeedCurveTimeInverse(c, span, span), 5 * kSecond);
    EXPECT_EQ(mapSpeedCurveTimeInverse(c, 2 * span, span), 5 * kSecond);
    EXPECT_EQ(mapSpeedCurveTimeInverse(c, -kSecond, span), 0);
    EXPECT_DOUBLE_EQ(speedCurveSpeedAt(c, 0.7), 2.0);

    // An empty source span leaves times alone.
    EXPECT_EQ(mapSpeedCurveTime(c, 777, 0), 777);
    EXPECT_EQ(mapSpeedCurveTimeInverse(c, 777, 0), 777);
    EXPECT_EQ(speedCurveTimelineDuration(c, 0), 0);
    // The speed falls back to 1 for an empty span, although the curve itself says 2.
    EXPECT_EQ(speedCurveSpeedAtTime(c, 777, 0), 1.0);
}

TEST(SpeedCurve, LinearRampMatchesTheClosedForm)
{
    // Zero handles on both points give a speed linear in position: s(x) = 1 + 3x, whose timeline
    // length from 0 to x is ln(1 + 3x) / 3.
    const SpeedCurve c = curveOf({point(0, 1), point(1, 4)});
    // The tables split the source into 256 equal steps. Entry 128, for example, is the middle and
    // must hold 2.5.
    for (int i = 0; i <= 256; i += 32)
        EXPECT_NEAR(c.speedTable.at(i), 1 + 3 * i / 256.0, 1e-6) << i;
    EXPECT_NEAR(c.integralTable.last(), std::log(4.0) / 3, 1e-7);

    const TimeUs span = 60 * kSecond;
    // About 27.7 s for 60 s of source. The 10 microseconds allow for the tables being an
    // approximation of the exact integral.
    EXPECT_NEAR(double(speedCurveTimelineDuration(c, span)), span * std::log(4.0) / 3, 10);
    for (const double x : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
        SCOPED_TRACE(x);
        // For x = 0.5 this is ln(2.5) / 3 * 60 s, about 18.3 s, which must map to 30 s of source
        // and back.
        const double timeline = std::log(1 + 3 * x) / 3 * span;
        EXPECT_NEAR(double(mapSpeedCurveTime(c, TimeUs(std::llround(timeline)), span)), x * span, 10);
        EXPECT_NEAR(double(mapSpeedCurveTimeInverse(c, TimeUs(std::llround(x * span)), span)), timeline, 10);
        EXPECT_NEAR(speedCurveSpeedAt(c, x), 1 + 3 * x, 1e-6);
        EXPECT_NEAR(speedCurveSpeedAtTime(c, TimeUs(std::llround(timeline)), span), 1 + 3 * x, 1e-5);
    }
    // Positions outside 0 to 1 take the speed of the nearer end.
    EXPECT_NEAR(speedCurveSpeedAt(c, -1), 1.0, 1e-9);
    EXPECT_NEAR(speedCurveSpeedAt(c, 2), 4.0, 1e-9);
}

TEST(SpeedCurve, SegmentLookup)
{
    const SpeedCurve c = constantSpeedCurve(1);
    const double step = 1.0 / 256;
    struct Case {
        double fraction;
        int index;
        double remainder;
    };
    // The remainder is in units of position, not a share of the step: 10.25 steps give index 10
    // and a quarter step. Position 1 belongs to the end of segment 255, not to a segment 256, so
    // index + 1 is still a valid table entry.
    const Case cases[] = {{-1, 0, 0}, {0, 0, 0}, {step * 0.5, 0, step * 0.5}, {step * 10.25, 10, step * 0.25},
                          {1.0, 255, step}, {5.0, 255, step}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fraction);
        // Starts at a value no case expects, so a call that does not write the remainder is
        // noticed.
        double r = -1;
        EXPECT_EQ(speedCurveSegmentAt(c, k.fraction, &r), k.index);
        EXPECT_NEAR(r, k.remainder, 1e-12);
    }
}

TEST(SpeedCurve, SectionResamplesThePart)
{
    const SpeedCurve c = curveOf({point(0, 1), point(1, 4)});
    // An empty or reversed range gives no curve.
    EXPECT_TRUE(speedCurveSection(c, 0.4, 0.4).points.isEmpty());
    EXPECT_TRUE(speedCurveSection(c, 0.6, 0.4).points.isEmpty());

    const SpeedCurve part = speedCurveSection(c, 0.25, 0.75);
    // The section is sampled at 33 evenly spaced positions, stretched to run from 0 to 1 again.
    // Sample 16 has position 0.5, stands for 0.5 in the whole curve and so has speed 2.5.
    ASSERT_EQ(part.points.size(), 33);
    for (int k = 0; k <= 32; ++k) {
        const SpeedCurvePoint &p = part.points.at(k);
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(p.pos, k / 32.0);
        EXPECT_NEAR(p.speed, 1 + 3 * (0.25 + 0.5 * k / 32.0), 1e-6);
        EXPECT_TRUE(p.corner);
        EXPECT_EQ(p.inDx, 0);
        EXPECT_EQ(p.outDx, 0);
        EXPECT_EQ(p.inDy, 0);
        EXPECT_EQ(p.outDy, 0);
    }
    // The two halves of a split together last as long as the whole.
    const SpeedCurve first = speedCurveSection(c, 0, 0.5);
    const SpeedCurve second = speedCurveSection(c, 0.5, 1);
    const TimeUs span = 20 * kSecond;
    // Each half covers half of the source, so it is given half the span. The halves are resampled
    // and rounded separately, hence the tolerance.
    EXPECT_NEAR(double(speedCurveTimelineDuration(first, span / 2) + speedCurveTimelineDuration(second, span / 2)),
                double(speedCurveTimelineDuration(c, span)), 200);
}

TEST(SpeedCurve, JsonRoundTrip)
{
    // The handles stay within the gaps between the points, so normalising does not cut them and
    // the offsets are really tested.
    SpeedCurvePoint a = point(0, 0.5);
    a.outDx = 0.2;
    a.outDy = 1.5;
    a.corner = true;
    SpeedCurvePoint b = point(0.4, 3);
    b.inDx = -0.1;
    b.inDy = -0.25;
    b.outDx = 0.3;
    b.outDy = 2;
    SpeedCurvePoint c = point(1, 6);
    c.inDx = -0.6;
    const SpeedCurve curve = curveOf({a, b, c});

    const QJsonArray array = speedCurveToJson(curve);
    ASSERT_EQ(array.size(), 3);
    const QJsonObject first = array.at(0).toObject();
    // QJsonObject returns its keys sorted, so the order here says nothing about the order of
    // writing.
    EXPECT_EQ(first.keys(), (QStringList{"corner", "inDx", "inDy", "outDx", "outDy", "pos", "speed"}));
    EXPECT_EQ(first.value("speed").toDouble(), 0.5);
    EXPECT_TRUE(first.value("corner").toBool());
    const SpeedCurve back = speedCurveFromJson(array);
    EXPECT_EQ(back, curve); // the points, and therefore the rebuilt tables

    EXPECT_TRUE(speedCurveToJson(SpeedCurve()).isEmpty());
}

TEST(SpeedCurve, JsonReadsDefaults)
{
    struct Case {
        const char *name;
        QJsonArray array;
        QList<SpeedCurvePoint> points;
    };
    // An entry that is not an object is not skipped but becomes a default point at position 0 with
    // speed 1. It therefore counts towards the two points a curve needs.
    const Case cases[] = {
        {"empty", QJsonArray(), {}},
        {"one point", QJsonArray{QJsonObject{{"pos", 0}, {"speed", 2}}}, {}},
        {"non-objects and missing keys read as defaults", QJsonArray{5, "x", QJsonObject{{"pos", 1}}},
         {point(0, 1), point(0, 1), point(1, 1)}},
        {"wrong types read as defaults",
         QJsonArray{QJsonObject{{"pos", "0.5"}, {"speed", true}, {"corner", 1}}, QJsonObject{{"pos", 1}, {"speed", 4}}},
         {point(0, 1), point(1, 4)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(speedCurveFromJson(c.array).points, c.points);
    }
}

// Random curves, spans and timeline offsets: mapping a timeline offset to source time and back
// gives the offset again, up to the two roundings to whole microseconds (a source microsecond
// lasts at most 1 / 0.1 timeline microseconds, a timeline microsecond covers at most 8 source ones).
TEST(SpeedCurve, PropertyTimelineToSourceAndBack)
{
    std::mt19937_64 rng(20240517);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> count(2, 12);
    // Spreads values evenly by ratio, so small and large magnitudes come up equally often. The
    // lower bound must be above zero.
    const auto logUniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit(rng)); };

    for (int round = 0; round < 300; ++round) {
        QList<SpeedCurvePoint> points;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) {
            // Positions come unsorted, speeds may lie outside 0.1 to 8, and handles may be longer
            // than the gaps, so normalising is put to work as well.
            SpeedCurvePoint p = point(unit(rng), logUniform(0.05, 12));
            p.inDx = -unit(rng) * 0.5;
            p.outDx = unit(rng) * 0.5;
            p.inDy = (unit(rng) - 0.5) * 6;
            p.outDy = (unit(rng) - 0.5) * 6;
            points.append(p);
        }
        const SpeedCurve curve = curveOf(points);
        // From 1 millisecond up to 10000 seconds, in microseconds.
        const TimeUs span = TimeUs(logUniform(1e3, 1e10));
        const TimeUs duration = speedCurveTimelineDuration(curve, span);
        // Even the shortest span of 1000 microseconds lasts 125 at the top speed of 8.
        ASSERT_GT(duration, 0);
        // The ends map onto the ends (the duration itself is rounded to a whole microsecond).
        EXPECT_EQ(mapSpeedCurveTime(curve, 0, span), 0);
        EXPECT_EQ(mapSpeedCurveTimeInverse(curve, 0, span), 0);
        EXPECT_EQ(mapSpeedCurveTimeInverse(curve, span, span), duration);
        // The duration may be off by half a microsecond, which covers up to 4 source microseconds
        // at speed 8; rounding the result adds another half.
        EXPECT_NEAR(double(mapSpeedCurveTime(curve, duration, span)), double(span), 4.5);
        // One microsecond more is past the exact end however the duration was rounded, so the
        // result is clamped to the span.
        EXPECT_EQ(mapSpeedCurveTime(curve, duration + 1, span), span);

        // Floating-point error grows with the span; for the longest one this adds 10 microseconds.
        const double slack = 1e-9 * double(span);
        std::uniform_int_distribution<TimeUs> at(0, duration);
        for (int k = 0; k < 40; ++k) {
            const TimeUs t = at(rng);
            const TimeUs s = mapSpeedCurveTime(curve, t, span);
            ASSERT_GE(s, 0);
            ASSERT_LE(s, span);
            const TimeUs back = mapSpeedCurveTimeInverse(curve, s, span);
            // Half a source microsecond lasts up to 5 timeline microseconds at speed 0.1, and
            // rounding the result adds half a microsecond.
            ASSERT_NEAR(double(back), double(t), 5.5 + slack)
                << "round " << round << " span " << span << " t " << t << " s " << s;

            // The other direction has a smaller bound, as half a timeline microsecond covers at
            // most 4 source ones.
            const TimeUs s2 = std::uniform_int_distribution<TimeUs>(0, span)(rng);
            const TimeUs t2 = mapSpeedCurveTimeInverse(curve, s2, span);
            ASSERT_NEAR(double(mapSpeedCurveTime(curve, t2, span)), double(s2), 4.5 + slack)
                << "round " << round << " span " << span << " s " << s2;
        }

        // Mapping is monotonic along the timeline.
        TimeUs previousSource = 0;
        for (int k = 0; k <= 64; ++k) {
            // Multiplying before dividing makes the last step land exactly on the duration.
            const TimeUs s = mapSpeedCurveTime(curve, duration * k / 64, span);
            ASSERT_GE(s, previousSource);
            previousSource = s;
        }
    }
}
