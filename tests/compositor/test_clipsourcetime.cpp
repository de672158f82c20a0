#include "compositor/clipsourcetime.h"

#include "media/clipdecoder.h"
#include "model/speedcurve.h"

#include <gtest/gtest.h>

using tovel::TimeUs;

namespace {

constexpr TimeUs kS = 1000000;

tovel::Clip clipOf(TimeUs start, TimeUs duration, TimeUs in, TimeUs out, double speed, bool reverse)
{
    tovel::Clip c;
    c.timelineStartUs = start;
    c.timelineDurationUs = duration;
    c.srcInUs = in;
    c.srcOutUs = out;
    c.speed = speed;
    c.reverse = reverse;
    return c;
}

} // namespace

TEST(ClipSourceTime, MapsTrimSpeedAndReverse)
{
    struct Case {
        const char *name;
        tovel::Clip clip;
        TimeUs timelineUs;
        TimeUs expected;
    };
    const Case cases[] = {
        {"at the start", clipOf(2 * kS, 4 * kS, 1 * kS, 5 * kS, 1.0, false), 2 * kS, 1 * kS},
        {"before the start", clipOf(2 * kS, 4 * kS, 1 * kS, 5 * kS, 1.0, false), 0, 1 * kS},
        {"after the end holds the last moment", clipOf(2 * kS, 4 * kS, 1 * kS, 5 * kS, 1.0, false),
         9 * kS, 5 * kS},
        {"speed 2 trimmed to 5 s", clipOf(0, 10 * kS, 5 * kS, 30 * kS, 2.0, false), 1 * kS, 7 * kS},
        {"speed 0 counts as 1", clipOf(0, 10 * kS, 0, 10 * kS, 0.0, false), 3 * kS, 3 * kS},
        {"negative speed counts as 1", clipOf(0, 10 * kS, 0, 10 * kS, -2.0, false), 3 * kS, 3 * kS},
        {"fractional speed rounds", clipOf(0, 10 * kS, 0, 10 * kS, 1.0 / 3.0, false), 1, 0},
        {"reversed at its start", clipOf(0, 10 * kS, 0, 10 * kS, 1.0, true), 0, 10 * kS},
        {"reversed one second in", clipOf(0, 10 * kS, 0, 10 * kS, 1.0, true), 1 * kS, 9 * kS},
        {"reversed before its start", clipOf(5 * kS, 10 * kS, 0, 10 * kS, 1.0, true), 0, 10 * kS},
        {"reversed past the trimmed length stays at the in point",
         clipOf(0, 10 * kS, 2 * kS, 6 * kS, 2.0, true), 5 * kS, 2 * kS},
        {"reversed with an empty range", clipOf(0, 10 * kS, 4 * kS, 4 * kS, 1.0, true), 3 * kS, 4 * kS},
        {"reversed with an inverted range", clipOf(0, 10 * kS, 6 * kS, 4 * kS, 1.0, true), 3 * kS,
         6 * kS},
        {"speed 1.5 maps past the out point", clipOf(0, 10 * kS, 0, 10 * kS, 1.5, false), 10 * kS,
         15 * kS},
        {"absurd speed does not overflow", clipOf(0, 10 * kS, 0, 10 * kS, 1e308, false), 10 * kS,
         std::numeric_limits<TimeUs>::max() / 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clipSourceUsAt(c.clip, c.timelineUs), c.expected) << c.name;
}

TEST(ClipSourceTime, SpeedCurveReplacesSpeedWithTwoPoints)
{
    tovel::Clip clip = clipOf(1 * kS, 4 * kS, 2 * kS, 10 * kS, 3.0, false);
    tovel::SpeedCurvePoint a;
    a.pos = 0;
    a.speed = 2;
    tovel::SpeedCurvePoint b;
    b.pos = 1;
    b.speed = 2;
    tovel::setSpeedCurvePoints(clip.speedCurve, {a, b});
    ASSERT_EQ(clip.speedCurve.points.size(), 2);

    for (TimeUs local : {TimeUs(0), 1 * kS, 2 * kS, 4 * kS}) {
        const TimeUs expected = 2 * kS + tovel::mapSpeedCurveTime(clip.speedCurve, local, 8 * kS);
        EXPECT_EQ(clipSourceUsAt(clip, 1 * kS + local), expected) << local;
    }
    // Reversed, the curve's offset counts back from the out point.
    clip.reverse = true;
    EXPECT_EQ(clipSourceUsAt(clip, 2 * kS),
              10 * kS - std::min<TimeUs>(tovel::mapSpeedCurveTime(clip.speedCurve, 1 * kS, 8 * kS), 8 * kS));

    // One point is no curve: the constant speed applies again.
    tovel::Clip single = clipOf(0, 4 * kS, 0, 10 * kS, 2.0, false);
    single.speedCurve.points = {a};
    EXPECT_EQ(clipSourceUsAt(single, 1 * kS), 2 * kS);
}

TEST(ClipFrameSourceTime, ReversedClipShowsTheFrameEndingAtItsSourceTime)
{
    // A 25 fps source: frame k spans [40 k, 40 k + 40) ms. Reversed and trimmed to [0, 1 s), the clip
    // shows frame 24 from its first moment, frame 0 at its last and never the frame at 1 s.
    // As a reader picks it: a frame counts from a little before its time.
    const auto frameOf = [](TimeUs sourceUs) { return int((sourceUs + ClipDecoder::kFrameStartSlackUs) / 40000); };
    const tovel::Clip reversed = clipOf(2 * kS, 1 * kS, 0, 1 * kS, 1.0, true);
    struct Case {
        TimeUs local;
        int frame;
    };
    // 1 us after frame 24's start (39999) is within rounding of it: the frame before.
    const Case cases[] = {{0, 24}, {1, 24}, {38000, 24}, {39999, 23}, {40000, 23}, {500000, 12}, {960000, 0}, {999999, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(frameOf(clipFrameSourceUsAt(reversed, 2 * kS + c.local)), c.frame) << c.local;

    const TimeUs slack = ClipDecoder::kFrameStartSlackUs;
    struct Edge {
        const char *name;
        tovel::Clip clip;
        TimeUs timelineUs;
        TimeUs expected;
    };
    const Edge edges[] = {
        // Beyond its edges (a transition's sides) the media runs on from them: before the start of
        // a reversed clip, after its out point; past its end, before its in point, never before 0.
        {"before the start", clipOf(2 * kS, 1 * kS, 0, 1 * kS, 1.0, true), 1 * kS, 2 * kS - 1 - slack / 2 - slack},
        {"past the end", clipOf(2 * kS, 1 * kS, 1 * kS, 2 * kS, 1.0, true), 3 * kS + 500000, 500000 - 1 - slack / 2 - slack},
        {"past the end, before the media", clipOf(2 * kS, 1 * kS, 0, 1 * kS, 1.0, true), 4 * kS, 0},
        {"forwards past the end", clipOf(1 * kS, 1 * kS, 0, 2 * kS, 2.0, false), 2 * kS + 250000, 2 * kS + 500000},
        {"forwards before the start, before the media", clipOf(1 * kS, 1 * kS, 0, 1 * kS, 1.0, false), 0, 0},
        {"past the trimmed length stays at the in point", clipOf(0, 10 * kS, 2 * kS, 6 * kS, 2.0, true), 5 * kS,
         2 * kS},
        {"the in point itself", clipOf(0, 4 * kS, 2 * kS, 6 * kS, 1.0, true), 4 * kS, 2 * kS},
        {"half speed", clipOf(0, 10 * kS, 0, 10 * kS, 0.5, true), 2 * kS, 9 * kS - 1 - slack / 2 - slack},
        {"an empty range", clipOf(0, 10 * kS, 4 * kS, 4 * kS, 1.0, true), 3 * kS, 4 * kS},
        {"forwards it is the source time", clipOf(1 * kS, 4 * kS, 1 * kS, 5 * kS, 1.0, false), 2 * kS, 2 * kS},
    };
    for (const Edge &e : edges)
        EXPECT_EQ(clipFrameSourceUsAt(e.clip, e.timelineUs), e.expected) << e.name;
}
