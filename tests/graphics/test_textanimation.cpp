/*
 * Checks how text animations turn a point in time into a drawable state of opacity, offset, scale
 * and blur, for a whole clip, for a subtitle cue and for the single units of a staggered text. The
 * cases set entry and exit animations on a clip's text style, ask for the state at chosen
 * microsecond times and compare it with values worked out by hand. Lower-level tests call the
 * stagger, wave and apply functions directly, so a failure there narrows down a failure in the
 * clip-level cases. Nothing is shared between tests except a constant rectangle and two builder
 * helpers, so they can run in any order.
 */
#include "graphics/textanimation.h"

#include "graphics/styledtextlayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using tovel::TextAnimEase;
using tovel::TextAnimKind;
using tovel::TextAnimOrder;
using tovel::TextAnimState;
using tovel::TimeUs;

// Width and height differ on purpose of the checks below: a horizontal slide travels 0.35 * 400 =
// 140 and a vertical one 0.35 * 200 = 70, so mixing up the axes changes the result.
const QRectF kRect(0, 0, 400, 200);

// Leaves the text style at its defaults; tests assign animIn and animOut afterwards. Both times
// are in microseconds.
tovel::Clip textClip(TimeUs start, TimeUs duration)
{
    tovel::Clip clip;
    clip.type = tovel::ClipType::Text;
    clip.timelineStartUs = start;
    clip.timelineDurationUs = duration;
    return clip;
}

// The linear default keeps expected values easy to work out, since progress equals elapsed time
// divided by duration. The 60000 stagger only matters where the state of a single unit is
// requested.
tovel::TextAnimation animation(TextAnimKind kind, TimeUs duration, TextAnimEase ease = TextAnimEase::linear,
                               TextAnimOrder order = TextAnimOrder::forward, TimeUs stagger = 60000)
{
    tovel::TextAnimation a;
    a.kind = kind;
    a.durationUs = duration;
    a.ease = ease;
    a.order = order;
    a.staggerUs = stagger;
    return a;
}

TEST(TextAnimationTest, BlockStates)
{
    // One row per situation. The time is a position on the timeline, not relative to the clip, so
    // a row with clipStart 1000000 and time 1200000 looks 200000 into the clip.
    struct Case {
        QString name;
        tovel::TextAnimation in;
        tovel::TextAnimation out;
        TimeUs clipStart;
        TimeUs clipDuration;
        TimeUs time;
        double scale;
        // A std::function lets rows mix lambdas without captures and the capturing ones returned
        // by the opacity helper.
        std::function<void(const TextAnimState &)> check;
    };
    // The expected value is captured by copy because the returned check runs later, in the loop,
    // when the parameter is gone.
    const auto opacity = [](double expected) {
        return [expected](const TextAnimState &s) { EXPECT_NEAR(s.opacity, expected, 1e-9); };
    };
    // A default-constructed animation stands for no animation and must leave the state at its
    // neutral values, which is why the first row compares them exactly.
    const tovel::TextAnimation none;
    const tovel::TextAnimation fadeIn = animation(TextAnimKind::fade, 400000);
    const tovel::TextAnimation fadeOut = animation(TextAnimKind::fade, 400000);
    // In the short-clip row both fades overlap: the clip lasts 500000, so the exit starts at
    // 100000. At 200000 the entry is 200000/400000 = 0.5 done and the exit has used a quarter,
    // leaving 0.75; the opacities multiply to 0.375. The zero-duration row uses a time before the
    // clip starts, where an active entry would hide the text, so it shows that a duration of zero
    // or less switches the animation off.
    const Case cases[] = {
        {QStringLiteral("no animation"), none, none, 0, 2000000, 100000, 1,
         [](const TextAnimState &s) {
             EXPECT_EQ(s.opacity, 1);
             EXPECT_EQ(s.offsetX, 0);
             EXPECT_EQ(s.offsetY, 0);
             EXPECT_EQ(s.scale, 1);
             EXPECT_EQ(s.blur, 0);
         }},
        {QStringLiteral("fade in before the start"), fadeIn, none, 1000000, 2000000, 900000, 1, opacity(0)},
        {QStringLiteral("fade in half-way"), fadeIn, none, 1000000, 2000000, 1200000, 1, opacity(0.5)},
        {QStringLiteral("fade in done"), fadeIn, none, 1000000, 2000000, 1400000, 1, opacity(1)},
        {QStringLiteral("fade in long done"), fadeIn, none, 1000000, 2000000, 1900000, 1, opacity(1)},
        {QStringLiteral("fade out before"), none, fadeOut, 0, 2000000, 1600000, 1, opacity(1)},
        {QStringLiteral("fade out half-way"), none, fadeOut, 0, 2000000, 1800000, 1, opacity(0.5)},
        {QStringLiteral("fade out at the end"), none, fadeOut, 0, 2000000, 2000000, 1, opacity(0)},
        {QStringLiteral("zero duration does nothing"), animation(TextAnimKind::typewriter, 0), animation(TextAnimKind::fade, -5),
         0, 2000000, -100, 1, opacity(1)},
        {QStringLiteral("both on a short clip multiply"), fadeIn, fadeOut, 0, 500000, 200000, 1, opacity(0.5 * 0.75)},
        {QStringLiteral("slide up enters from below"), animation(TextAnimKind::slideUp, 400000), none, 0, 2000000, 0, 1,
         [](const TextAnimState &s) {
             EXPECT_NEAR(s.offsetY, 0.35 * 200, 1e-9);
             EXPECT_NEAR(s.opacity, 0, 1e-9);
         }},
        {QStringLiteral("slide up leaves upwards"), none, animation(TextAnimKind::slideUp, 400000), 0, 2000000, 1800000, 1,
         [](const TextAnimState &s) {
             // An exit keeps moving in the direction of the entry, so the offset is negative here
             // while the entry above starts positive. Half-way through, it has covered half of the
             // 70 travel.
             EXPECT_NEAR(s.offsetY, -0.5 * 0.35 * 200, 1e-9);
             EXPECT_NEAR(s.opacity, 0.5, 1e-9);
         }},
        {QStringLiteral("slide left enters from the right"), animation(TextAnimKind::slideLeft, 400000), none, 0, 2000000, 100000, 1,
         [](const TextAnimState &s) { EXPECT_NEAR(s.offsetX, 0.75 * 0.35 * 400, 1e-9); }},
        {QStringLiteral("slide right enters from the left"), animation(TextAnimKind::slideRight, 400000), none, 0, 2000000, 100000, 1,
         [](const TextAnimState &s) { EXPECT_NEAR(s.offsetX, -0.75 * 0.35 * 400, 1e-9); }},
        {QStringLiteral("slide down enters from above"), animation(TextAnimKind::slideDown, 400000), none, 0, 2000000, 100000, 1,
         [](const TextAnimState &s) { EXPECT_NEAR(s.offsetY, -0.75 * 0.35 * 200, 1e-9); }},
        {QStringLiteral("pop grows from 0.6"), animation(TextAnimKind::pop, 400000), none, 0, 2000000, 0, 1,
         [](const TextAnimState &s) {
             EXPECT_NEAR(s.scale, 0.6, 1e-9);
             EXPECT_NEAR(s.opacity, 0, 1e-9);
         }},
        {QStringLiteral("pop with back overshoots"), animation(TextAnimKind::pop, 400000, TextAnimEase::back), none, 0, 2000000, 280000, 1,
         [](const TextAnimState &s) {
             EXPECT_GT(s.scale, 1.0);
             // At 280000 of 400000 the eased progress has gone past 1. The scale follows the
             // overshoot, but the opacity has to stop at 1.
             EXPECT_EQ(s.opacity, 1.0);
         }},
        {QStringLiteral("blur at scale 0.5 starts at 12"), animation(TextAnimKind::blur, 400000), none, 0, 2000000, 0, 0.5,
         [](const TextAnimState &s) { EXPECT_NEAR(s.blur, 12, 1e-9); }},
        {QStringLiteral("blur half-way"), animation(TextAnimKind::blur, 400000), none, 0, 2000000, 200000, 0.5,
         [](const TextAnimState &s) {
             // The starting radius is 24 times the scale, so 12 at scale 0.5, and it shrinks
             // linearly to 6 at half the duration.
             EXPECT_NEAR(s.blur, 6, 1e-9);
             EXPECT_NEAR(s.opacity, 0.5, 1e-9);
         }},
        {QStringLiteral("blur gone at the end"), animation(TextAnimKind::blur, 400000, TextAnimEase::easeOut), none, 0, 2000000, 400000, 0.5,
         [](const TextAnimState &s) { EXPECT_NEAR(s.blur, 0, 1e-9); }},
        {QStringLiteral("typewriter block hidden before"), animation(TextAnimKind::typewriter, 400000), none, 1000, 2000000, 999, 1, opacity(0)},
        {QStringLiteral("typewriter block shown at start"), animation(TextAnimKind::typewriter, 400000), none, 1000, 2000000, 1000, 1, opacity(1)},
        {QStringLiteral("rise"), animation(TextAnimKind::rise, 400000), none, 0, 2000000, 0, 1,
         [](const TextAnimState &s) {
             EXPECT_NEAR(s.offsetY, 70, 1e-9);
             EXPECT_NEAR(s.scale, 0.9, 1e-9);
         }},
        {QStringLiteral("bounce visible after a quarter"), animation(TextAnimKind::bounce, 400000), none, 0, 2000000, 100000, 1,
         [](const TextAnimState &s) {
             // A bounce fades in over the first quarter of its duration only: 100000 of 400000
             // gives full opacity, and the next row at 50000 gives 0.5, while the movement
             // continues.
             EXPECT_NEAR(s.opacity, 1, 1e-9);
             EXPECT_GT(std::abs(s.offsetY), 1.0) << "still bouncing";
         }},
        {QStringLiteral("bounce at an eighth"), animation(TextAnimKind::bounce, 400000), none, 0, 2000000, 50000, 1, opacity(0.5)},
        {QStringLiteral("in wave ignores the out animation"), animation(TextAnimKind::wave, 400000), fadeOut, 0, 2000000, 1999999, 1,
         [](const TextAnimState &s) {
             // One microsecond before the end an active fade out would be almost at 0, so an
             // opacity of 1 shows that the block-level state skips the exit when the entry is a
             // wave.
             EXPECT_EQ(s.opacity, 1);
             // The amplitude is 12 percent of the height, capped at 36, here 24. The phase is the
             // time since the clip's start in seconds times the angular speed in radians per
             // second.
             EXPECT_NEAR(s.offsetY, std::min(0.12 * 200, 36.0) * std::sin(1.999999 * 6.911503837897546), 1e-9);
         }},
        {QStringLiteral("out wave does nothing"), none, animation(TextAnimKind::wave, 400000), 0, 2000000, 1900000, 1,
         [](const TextAnimState &s) { EXPECT_EQ(s.offsetY, 0); }},
    };
    for (const Case &c : cases) {
        // Names the row in every failure, including those raised inside the check lambdas, whose
        // line alone would not tell which row was running.
        SCOPED_TRACE(c.name.toStdString());
        tovel::Clip clip = textClip(c.clipStart, c.clipDuration);
        clip.textStyle.animIn = c.in;
        clip.textStyle.animOut = c.out;
        const TextAnimState s = tovel::textClipAnimationState(clip, c.time, kRect, c.scale);
        c.check(s);
        // Applies to every row, so an overshooting ease or a time outside the clip can't push the
        // opacity out of its range.
        EXPECT_GE(s.opacity, 0);
        EXPECT_LE(s.opacity, 1);
    }
}

TEST(TextAnimationTest, CueStateUsesTheCueSpan)
{
    // The clip is much longer than the cue, so timing the fades by the clip would give different
    // results at all but the middle time.
    tovel::Clip clip = textClip(10000000, 60000000);
    clip.textStyle.animIn = animation(TextAnimKind::fade, 400000);
    clip.textStyle.animOut = animation(TextAnimKind::fade, 400000);
    tovel::SubtitleCue cue;
    // Cue times count from the clip's start: 2000000 to 4000000 in a clip at 10000000 covers
    // 12000000 to 14000000 on the timeline. The fades are therefore half done at 12200000 and
    // 13800000.
    cue.startUs = 2000000;
    cue.endUs = 4000000;
    EXPECT_NEAR(tovel::textCueAnimationState(clip, cue, 12200000, kRect, 1).opacity, 0.5, 1e-9);
    EXPECT_NEAR(tovel::textCueAnimationState(clip, cue, 13000000, kRect, 1).opacity, 1, 1e-9);
    EXPECT_NEAR(tovel::textCueAnimationState(clip, cue, 13800000, kRect, 1).opacity, 0.5, 1e-9);
}

TEST(TextAnimationTest, StaggerPositions)
{
    // Collects the position of each of n units. The position is the number of staggers a unit
    // waits and may be fractional.
    const auto positions = [](int n, TextAnimOrder order) {
        QList<double> out;
        for (int i = 0; i < n; ++i)
            out << tovel::textStaggerPosition(i, n, order);
        return out;
    };
    EXPECT_EQ(positions(5, TextAnimOrder::forward), (QList<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(positions(5, TextAnimOrder::backward), (QList<double>{4, 3, 2, 1, 0}));
    EXPECT_EQ(positions(5, TextAnimOrder::centerOut), (QList<double>{2, 1, 0, 1, 2}));
    // With an even count the centre lies between two units, at 1.5 for four, so the distances are
    // halves and the two middle units enter together.
    EXPECT_EQ(positions(4, TextAnimOrder::centerOut), (QList<double>{1.5, 0.5, 0.5, 1.5}));
    // A single unit gets position 0 in every order, so it never waits, not even in the random one.
    for (TextAnimOrder order : {TextAnimOrder::forward, TextAnimOrder::backward, TextAnimOrder::centerOut, TextAnimOrder::random})
        EXPECT_EQ(tovel::textStaggerPosition(0, 1, order), 0);
    const QList<double> random = positions(6, TextAnimOrder::random);
    // The random order must be repeatable, or units would jump between frames. It comes from a
    // hash of the index, scaled to 0 through n - 1, here 5.
    EXPECT_EQ(random, positions(6, TextAnimOrder::random));
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(random[i], tovel::stableUnitHash(i) / 65535.0 * 5);
    // An enum value outside the known orders behaves like forward, so unit 3 keeps position 3.
    EXPECT_EQ(tovel::textStaggerPosition(3, 5, static_cast<TextAnimOrder>(9)), 3);
}

TEST(TextAnimationTest, UnitStates)
{
    tovel::Clip clip = textClip(1000000, 2000000);
    clip.textStyle.animIn = animation(TextAnimKind::typewriter, 400000);
    // Typewriter, forward, 60 ms stagger: unit 3 appears 180 ms after the clip's start.
    EXPECT_EQ(tovel::textUnitAnimationState(clip, 1179999, 3, 5, kRect, 1).opacity, 0);
    // The typewriter has no partial opacity: the unit is hidden at 1179999 and fully shown one
    // microsecond later, at 1000000 + 3 * 60000.
    EXPECT_EQ(tovel::textUnitAnimationState(clip, 1180000, 3, 5, kRect, 1).opacity, 1);
    EXPECT_EQ(tovel::textUnitAnimationState(clip, 1000000, 0, 5, kRect, 1).opacity, 1);

    // centerOut over 5 units: the middle unit enters first and the outer ones two staggers later;
    // leaving, the middle finishes two staggers before the end and the outer ones at the end.
    clip.textStyle.animIn = animation(TextAnimKind::fade, 400000, TextAnimEase::linear, TextAnimOrder::centerOut, 100000);
    clip.textStyle.animOut = animation(TextAnimKind::fade, 400000, TextAnimEase::linear, TextAnimOrder::centerOut, 100000);
    // Unit 2 has position 0 and is half-way through its fade. Units 0 and 4 have position 2, so
    // they start at 1200000 and reach one half at 1400000.
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, 1200000, 2, 5, kRect, 1).opacity, 0.5, 1e-9);
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, 1200000, 0, 5, kRect, 1).opacity, 0, 1e-9);
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, 1400000, 4, 5, kRect, 1).opacity, 0.5, 1e-9);
    const TimeUs end = 3000000;
    // The exit of unit 2 runs from 2400000 to 2800000, so it is gone here and half faded at
    // 2600000. Units 0 and 4 run from 2600000 to 3000000.
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, end - 200000, 2, 5, kRect, 1).opacity, 0, 1e-9);
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, end - 400000, 2, 5, kRect, 1).opacity, 0.5, 1e-9);
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, end - 200000, 0, 5, kRect, 1).opacity, 0.5, 1e-9);
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, end, 4, 5, kRect, 1).opacity, 0, 1e-9);

    // Forward out: the first unit leaves first, the last at the end.
    clip.textStyle.animIn = tovel::TextAnimation();
    clip.textStyle.animOut = animation(TextAnimKind::fade, 400000, TextAnimEase::linear, TextAnimOrder::forward, 100000);
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, end - 200000, 4, 5, kRect, 1).opacity, 0.5, 1e-9);
    // Unit 0 finishes four staggers before the end, at 2600000, and starts at 2200000; 2400000 is
    // the middle of that.
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, end - 600000, 0, 5, kRect, 1).opacity, 0.5, 1e-9);
    // A single unit has no delay.
    EXPECT_NEAR(tovel::textUnitAnimationState(clip, end - 200000, 0, 1, kRect, 1).opacity, 0.5, 1e-9);

    // A unit with an in wave still gets its out animation; units are 0.6 radians apart.
    clip.textStyle.animIn = animation(TextAnimKind::wave, 400000);
    // Unlike the block-level state, which drops the exit for a wave, the unit state combines both:
    // unit 4 is half faded and still waving.
    const TextAnimState s = tovel::textUnitAnimationState(clip, end - 200000, 4, 5, kRect, 1);
    EXPECT_NEAR(s.opacity, 0.5, 1e-9);
    // The time since the clip's start is 2800000 - 1000000, or 1.8 seconds, and unit 4 adds 4 *
    // 0.6 radians to the phase. The entry's duration of 400000 doesn't end the wave.
    EXPECT_NEAR(s.offsetY, 24 * std::sin(1.8 * 6.911503837897546 + 4 * 0.6), 1e-9);
}

TEST(TextAnimationTest, WaveBounds)
{
    // Covers the three regimes: 12 percent of height 100 is 12, below the cap; height 1000 would
    // give 120 and is capped at 36; scale 0.5 halves that cap to 18.
    for (const auto &[height, scale, amplitude] : {std::tuple{100.0, 1.0, 12.0}, std::tuple{1000.0, 1.0, 36.0},
                                                   std::tuple{1000.0, 0.5, 18.0}}) {
        double low = 0, high = 0;
        // Two seconds hold a little more than two full waves, and a step of 5000 moves the phase
        // by about 0.035 radians, so the samples come well within 1 percent of both peaks.
        for (TimeUs t = 0; t < 2000000; t += 5000) {
            // A fresh state for each sample is needed because the wave adds to the offset already
            // there.
            TextAnimState s;
            tovel::textWaveOffset(t, 3, QRectF(0, 0, 50, height), scale, s);
            low = std::min(low, s.offsetY);
            high = std::max(high, s.offsetY);
        }
        EXPECT_LE(high, amplitude + 1e-9);
        EXPECT_GE(low, -amplitude - 1e-9);
        EXPECT_GT(high, amplitude * 0.99);
        EXPECT_LT(low, -amplitude * 0.99);
    }
    TextAnimState s;
    s.offsetY = 5;
    tovel::textWaveOffset(0, 0, kRect, 1, s);
    EXPECT_DOUBLE_EQ(s.offsetY, 5) << "adds to the offset; sin 0 is 0";
}

TEST(TextAnimationTest, ApplyDirectly)
{
    // The same state goes through the next three calls without a reset. The fade comes last
    // because it brings the opacity to 0, which would spoil the checks for an unchanged state.
    TextAnimState s;
    tovel::applyTextAnimation(animation(TextAnimKind::none, 400000), -1, true, kRect, 1, s);
    EXPECT_EQ(s.opacity, 1);
    // Beyond the end a fading kind leaves the state unchanged; before its start it hides.
    tovel::applyTextAnimation(animation(TextAnimKind::slideUp, 400000), 1.5, true, kRect, 1, s);
    EXPECT_EQ(s.opacity, 1);
    EXPECT_EQ(s.offsetY, 0);
    tovel::applyTextAnimation(animation(TextAnimKind::fade, 400000), -0.1, false, kRect, 1, s);
    EXPECT_EQ(s.opacity, 0);
    // The blur keeps the larger of two radii.
    TextAnimState b;
    // At scale 0.5 the animation's own radius at progress 0 is 12, so the 20 already present must
    // win.
    b.blur = 20;
    tovel::applyTextAnimation(animation(TextAnimKind::blur, 400000), 0, true, kRect, 0.5, b);
    EXPECT_EQ(b.blur, 20);
}

} // namespace

// Staggers as large as a document may hold: the delays saturate instead of overflowing the time
// sums, so a far-away unit still gets the state its delay implies.
TEST(TextAnimationTest, HugeStaggersSaturate)
{
    // Four staggers of this size make 2^63: the negative product just fits into 64 bits, the
    // positive one doesn't. With eight units the factor is 7, which fits in neither direction.
    const TimeUs maxTime = TimeUs(1) << 61;
    const tovel::Clip base = textClip(1000000, 2000000);
    const TimeUs start = 1000000;
    const TimeUs end = 3000000;
    struct Case {
        const char *name;
        // Chooses whether the fade is set as the entry or as the exit.
        bool in;
        TimeUs stagger;
        // Picked so that the same fade without a stagger would give the opposite or nearly
        // opposite opacity: an entry at the clip's start would be 0, an exit one microsecond
        // before the end almost 0. A delay that is lost or wraps around therefore shows up.
        TimeUs time;
        int unit;
        int units;
        double opacity;
    } cases[] = {
        // A negative stagger puts later units' entrance far in the past: fully shown.
        {"in, negative, product at the limit of 64 bits", true, -maxTime, start, 4, 5, 1},
        {"in, negative, product beyond 64 bits", true, -maxTime, start, 7, 8, 1},
        // A positive one puts it far in the future: not shown yet.
        {"in, positive, product beyond 64 bits", true, maxTime, end, 7, 8, 0},
        // Leaving with a negative stagger, the first unit's exit lies far in the future: still shown.
        {"out, negative, product at the limit of 64 bits", false, -maxTime, end - 1, 0, 5, 1},
        {"out, negative, product beyond 64 bits", false, -maxTime, end - 1, 0, 8, 1},
        {"out, positive, product beyond 64 bits", false, maxTime, start, 0, 8, 0},
    };
    for (const Case &c : cases) {
        // Works on a copy, so the fade of one row doesn't stay set for the next, which may use the
        // other side.
        tovel::Clip clip = base;
        const tovel::TextAnimation fade =
            animation(TextAnimKind::fade, 400000, TextAnimEase::linear, TextAnimOrder::forward, c.stagger);
        (c.in ? clip.textStyle.animIn : clip.textStyle.animOut) = fade;
        EXPECT_EQ(tovel::textUnitAnimationState(clip, c.time, c.unit, c.units, kRect, 1).opacity, c.opacity)
            << c.name;
    }
}
