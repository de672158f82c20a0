#include "model/keyframetrack.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tovel;

namespace {

KeyframeTrack track(std::initializer_list<std::pair<TimeUs, Keyframe>> keys, bool enabled = true)
{
    KeyframeTrack t;
    for (const auto &[time, key] : keys)
        t.keyframes.insert(time, key);
    t.enabled = enabled;
    return t;
}

Keyframe key(double value)
{
    Keyframe k;
    k.value = value;
    return k;
}

struct TimeValue {
    TimeUs t;
    double expected;
};

void expectValues(const KeyframeTrack &tr, std::initializer_list<TimeValue> cases)
{
    for (const TimeValue &c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        EXPECT_DOUBLE_EQ(evaluateKeyframeTrack(tr, c.t), c.expected);
    }
}

// The Bézier parameter solved to full precision with Newton steps, independent of the bisection.
double solveBezierX(double x0, double x1, double x2, double x3, double x)
{
    double u = 0.5;
    for (int i = 0; i < 60; ++i) {
        const double v = 1 - u;
        const double f = cubicBezier(x0, x1, x2, x3, u) - x;
        const double df = 3 * v * v * (x1 - x0) + 6 * v * u * (x2 - x1) + 3 * u * u * (x3 - x2);
        u -= f / df;
    }
    return u;
}

} // namespace

TEST(KeyframeTrack, DefaultsAreEmptyAndEnabled)
{
    const Keyframe k;
    EXPECT_EQ(k.value, 0);
    EXPECT_EQ(k.inDx, 0);
    EXPECT_EQ(k.inDy, 0);
    EXPECT_EQ(k.outDx, 0);
    EXPECT_EQ(k.outDy, 0);
    EXPECT_FALSE(k.corner);
    EXPECT_FALSE(k.hold);
    const KeyframeTrack t;
    EXPECT_TRUE(t.keyframes.isEmpty());
    EXPECT_TRUE(t.enabled);
}

TEST(KeyframeTrack, EmptyTrackIsZeroEnabledOrNot)
{
    expectValues(track({}), {{-1000, 0}, {0, 0}, {123456, 0}});
    expectValues(track({}, false), {{-1000, 0}, {0, 0}, {123456, 0}});
}

TEST(KeyframeTrack, DisabledTrackHoldsTheFirstValue)
{
    const KeyframeTrack t = track({{0, key(10)}, {1000000, key(20)}}, false);
    expectValues(t, {{-5, 10}, {0, 10}, {500000, 10}, {1000000, 10}, {5000000, 10}});
}

TEST(KeyframeTrack, LinearBetweenAndFlatOutside)
{
    const KeyframeTrack t = track({{0, key(0)}, {1000000, key(100)}});
    expectValues(t, {{-1, 0}, {0, 0}, {250000, 25.0}, {500000, 50}, {999999, 100 * 0.999999}, {1000000, 100},
                     {1000001, 100}, {TimeUs(1) << 40, 100}});
    // Between three keys the pair around t is used.
    KeyframeTrack three = t;
    three.keyframes.insert(2000000, key(-100));
    expectValues(three, {{1500000, 0}, {1750000, -50}, {2000000, -100}, {3000000, -100}});
}

TEST(KeyframeTrack, HoldKeepsTheValueUntilTheNextKey)
{
    Keyframe held = key(0);
    held.hold = true;
    expectValues(track({{0, held}, {1000000, key(100)}}), {{0, 0}, {500000, 0}, {999999, 0}, {1000000, 100}});
    // Hold on the last key changes nothing.
    Keyframe lastHeld = key(100);
    lastHeld.hold = true;
    expectValues(track({{0, key(0)}, {1000000, lastHeld}}), {{250000, 25.0}, {1000000, 100}, {2000000, 100}});
}

TEST(KeyframeTrack, TinyTangentsCountAsZero)
{
    // Each of the four handle components, at 1e-13 (linear) and 1e-11 (Bézier). The Bézier through
    // near-straight handles lands next to the line, but its bisection leaves a trace of rounding.
    struct Case {
        const char *name;
        double Keyframe::*field;
        bool onPrev;
    };
    const Case cases[] = {{"outDx", &Keyframe::outDx, true},
                          {"outDy", &Keyframe::outDy, true},
                          {"inDx", &Keyframe::inDx, false},
                          {"inDy", &Keyframe::inDy, false}};
    for (const Case &c : cases) {
        for (const double tangent : {1e-13, -1e-13, 1e-11, -1e-11}) {
            SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(tangent));
            Keyframe a = key(0);
            Keyframe b = key(100);
            Keyframe &target = c.onPrev ? a : b;
            target.*c.field = tangent;
            const double v = evaluateKeyframeTrack(track({{0, a}, {1000000, b}}), 250000);
            if (std::abs(tangent) < 1e-12) {
                EXPECT_EQ(v, 25.0);
            } else {
                EXPECT_NE(v, 25.0);
                EXPECT_NEAR(v, 25.0, 1e-4);
            }
        }
    }
}

TEST(KeyframeTrack, BezierEaseFollowsTheHandles)
{
    // An ease in and out: handles half-way into the gap, no value offsets.
    Keyframe a = key(0);
    a.outDx = 500000;
    Keyframe b = key(100);
    b.inDx = -500000;
    const KeyframeTrack t = track({{0, a}, {1000000, b}});
    for (const TimeUs time : {TimeUs(1), TimeUs(100000), TimeUs(250000), TimeUs(500000), TimeUs(900000)}) {
        SCOPED_TRACE(time);
        const double u = solveBezierX(0, 500000, 500000, 1000000, double(time));
        EXPECT_NEAR(evaluateKeyframeTrack(t, time), cubicBezier(0, 0, 100, 100, u), 1e-4);
    }
    EXPECT_LT(evaluateKeyframeTrack(t, 250000), 25.0);
    EXPECT_NEAR(evaluateKeyframeTrack(t, 500000), 50.0, 1e-4);

    // Value offsets overshoot: the outgoing handle lifts the start of the segment.
    Keyframe lift = key(0);
    lift.outDx = 300000;
    lift.outDy = 300;
    const KeyframeTrack over = track({{0, lift}, {1000000, key(100)}});
    EXPECT_GT(evaluateKeyframeTrack(over, 300000), 100.0);
}

TEST(KeyframeTrack, HandlesAreClampedIntoTheSegment)
{
    // A handle past the neighbouring key behaves like one that ends exactly on it.
    struct Case {
        const char *name;
        double outDx, inDx;       // as given
        double outDxCut, inDxCut; // as clamped
    };
    const Case cases[] = {{"out past next", 5e6, 0, 1e6, 0},
                          {"in before prev", 0, -5e6, 0, -1e6},
                          {"out negative", -3e5, -2e5, 0, -2e5},
                          {"in positive", 2e5, 4e5, 2e5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Keyframe a = key(10);
        Keyframe b = key(90);
        a.outDy = 15;
        a.outDx = c.outDx;
        b.inDx = c.inDx;
        Keyframe ac = a;
        Keyframe bc = b;
        ac.outDx = c.outDxCut;
        bc.inDx = c.inDxCut;
        const KeyframeTrack given = track({{0, a}, {1000000, b}});
        const KeyframeTrack cut = track({{0, ac}, {1000000, bc}});
        for (const TimeUs time : {TimeUs(100000), TimeUs(400000), TimeUs(800000)})
            EXPECT_EQ(evaluateKeyframeTrack(given, time), evaluateKeyframeTrack(cut, time)) << time;
    }
}

TEST(KeyframeTrack, BezierHelpers)
{
    EXPECT_DOUBLE_EQ(cubicBezier(1, 2, 3, 4, 0), 1);
    EXPECT_DOUBLE_EQ(cubicBezier(1, 2, 3, 4, 1), 4);
    EXPECT_DOUBLE_EQ(cubicBezier(0, 1, 2, 3, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(cubicBezier(0, 0, 1, 1, 0.5), 0.5);
    // The first midpoint hits 0.5 exactly, so hi stays there and lo climbs for 23 more halvings:
    // exactly 24 steps and no refinement give 0.5 - 2^-25.
    EXPECT_EQ(bezierTForX(0, 0, 1, 1, 0.5), 0.5 - std::ldexp(1.0, -25));
    EXPECT_NEAR(bezierTForX(0, 0, 1, 1, 0.5), 0.5, std::ldexp(1.0, -25));
    EXPECT_NEAR(bezierTForX(0, 0.2, 0.9, 1, 0.3), solveBezierX(0, 0.2, 0.9, 1, 0.3), std::ldexp(1.0, -25));
    // Outside the range the bisection runs to the nearer end.
    EXPECT_NEAR(bezierTForX(0, 0, 1, 1, -1), 0, std::ldexp(1.0, -24));
    EXPECT_NEAR(bezierTForX(0, 0, 1, 1, 2), 1, std::ldexp(1.0, -24));
}

TEST(KeyframeTrack, SetKeyframeKeepsHandlesOfAnExistingKey)
{
    Keyframe k = key(5);
    k.inDx = -10;
    k.inDy = 1;
    k.outDx = 20;
    k.outDy = -2;
    k.corner = true;
    k.hold = true;
    KeyframeTrack t = track({{1000, k}}, false);
    const KeyframeTrack before = t; // shares the map until the write

    auto it = setKeyframe(t.keyframes, 1000, 7.5);
    EXPECT_EQ(it.key(), 1000);
    Keyframe expected = k;
    expected.value = 7.5;
    EXPECT_EQ(it.value(), expected);
    EXPECT_EQ(t.keyframes.size(), 1);
    EXPECT_FALSE(t.enabled);

    it = setKeyframe(t.keyframes, 2000, -3);
    EXPECT_EQ(it.key(), 2000);
    EXPECT_EQ(it.value(), key(-3));
    EXPECT_EQ(t.keyframes.size(), 2);

    // The copy made before the writes is untouched.
    EXPECT_EQ(before.keyframes.size(), 1);
    EXPECT_EQ(before.keyframes.value(1000), k);
}

TEST(KeyframeTrack, OffsetKeyframes)
{
    // A negligible delta changes nothing, even on an empty track.
    KeyframeTrack empty;
    offsetKeyframes(empty, 1e-13, 0);
    EXPECT_EQ(empty, KeyframeTrack());

    Keyframe k = key(100);
    k.outDx = 50;
    k.hold = true;
    KeyframeTrack disabled = track({{0, k}, {1000, key(200)}}, false);
    KeyframeTrack same = disabled;
    offsetKeyframes(same, -1e-13, 0);
    EXPECT_EQ(same, disabled);

    // An empty track gains one key at 0 holding base - delta.
    offsetKeyframes(empty, 40, 0);
    ASSERT_EQ(empty.keyframes.size(), 1);
    EXPECT_EQ(empty.keyframes.value(0), key(-40));
    EXPECT_TRUE(empty.enabled);
    KeyframeTrack emptyDisabled;
    emptyDisabled.enabled = false;
    offsetKeyframes(emptyDisabled, 40, 10);
    EXPECT_EQ(emptyDisabled.keyframes.value(0), key(-30));
    EXPECT_FALSE(emptyDisabled.enabled);

    // Keys keep times, handles and flags; values shift; the track comes back enabled.
    offsetKeyframes(disabled, 30, 0);
    EXPECT_TRUE(disabled.enabled);
    Keyframe shifted = k;
    shifted.value = 70;
    EXPECT_EQ(disabled.keyframes.value(0), shifted);
    EXPECT_EQ(disabled.keyframes.value(1000), key(170));
    EXPECT_EQ(disabled.keyframes.keys(), (QList<TimeUs>{0, 1000}));
}
