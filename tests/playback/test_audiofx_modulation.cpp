// Tremolo, vibrato, flanger, chorus, phaser, auto-pan, stereo widener and echo: gains at chosen
// times and impulse responses.
#include "audiotestsignals.h"

#include "playback/audiofx/autopanprocessor.h"
#include "playback/audiofx/chorusprocessor.h"
#include "playback/audiofx/echoprocessor.h"
#include "playback/audiofx/flangerprocessor.h"
#include "playback/audiofx/phaserprocessor.h"
#include "playback/audiofx/stereowidenprocessor.h"
#include "playback/audiofx/tremoloprocessor.h"
#include "playback/audiofx/vibratoprocessor.h"

#include <gtest/gtest.h>

using namespace tovel;
using namespace tovel::test;

namespace {

// Writes the same value to both channels, so a test of a symmetric effect can read the left one
// alone. The positions are not range-checked: each must lie below `frames`.
StereoBuffer impulses(std::size_t frames, std::initializer_list<std::size_t> at, float value = 1.0f)
{
    StereoBuffer buffer(frames);
    for (std::size_t i : at)
        buffer.left[i] = buffer.right[i] = value;
    return buffer;
}

// The sample positions in [begin, end) whose magnitude passes `threshold`.
std::vector<std::size_t> hits(const std::vector<float> &x, float threshold, std::size_t begin = 0,
                              std::size_t end = SIZE_MAX)
{
    std::vector<std::size_t> out;
    // The default `end` of SIZE_MAX is cut to the buffer length, so leaving it out scans to the
    // last sample. The magnitude comparison is strict and also catches negative repeats, such as
    // the widener's.
    for (std::size_t i = begin; i < std::min(end, x.size()); ++i)
        if (std::abs(x[i]) > threshold)
            out.push_back(i);
    return out;
}

// The centre of mass of |x| over [begin, end): where a smeared impulse sits.
double centroid(const std::vector<float> &x, std::size_t begin, std::size_t end)
{
    // An interpolated delay spreads one impulse over neighbouring samples: 0.25 at 10 and 0.75 at
    // 11 give 10.75, a position that `hits` could not express. Unlike there, `end` is not clamped
    // and must not exceed the size.
    double sum = 0.0;
    double weighted = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += std::abs(x[i]);
        weighted += std::abs(x[i]) * double(i);
    }
    // A silent window gives -1 instead of a division by zero, which lies far from each position
    // the tests expect.
    return sum > 0.0 ? weighted / sum : -1.0;
}

} // namespace

// The input is a constant 1, so the output is the gain itself. At 1 Hz and 48 kHz one cycle takes
// 48000 samples: the gain falls from 1 through 0.5 at a quarter to 0 at the half, then climbs
// back.
TEST(TremoloProcessor, GainAtChosenTimes)
{
    TremoloProcessor tremolo;
    tremolo.setFrequency(1.0f);
    tremolo.setDepth(1.0f);
    tremolo.prepare(processSpec());
    // One frame more than a full cycle, so that sample 48000, the start of the next one, can be
    // read.
    StereoBuffer buffer(48001, 1.0f);
    runBlocks(tremolo, buffer);
    struct Point {
        std::size_t sample;
        float gain;
    };
    for (const Point p : {Point{0, 1.0f}, Point{12000, 0.5f}, Point{24000, 0.0f}, Point{36000, 0.5f}, Point{48000, 1.0f}}) {
        EXPECT_NEAR(buffer.left[p.sample], p.gain, 1e-4f) << p.sample;
        EXPECT_NEAR(buffer.right[p.sample], p.gain, 1e-4f) << p.sample;
    }

    TremoloProcessor still;
    still.prepare(processSpec());
    StereoBuffer noise = stereoNoise(4800);
    const StereoBuffer original = noise;
    runBlocks(still, noise);
    EXPECT_EQ(noise.left, original.left) << "depth 0 is transparent";
    still.setFrequency(0.0f);
    EXPECT_FLOAT_EQ(still.frequency(), 0.01f);
}

// The resting delay is 120 samples, 2.5 ms at 48 kHz, so the impulse at 10 leaves at 130. Being a
// whole number of samples it arrives unsmeared at full level, and with blocks of 64 it has to
// survive block boundaries. The delay is not reported as latency.
TEST(VibratoProcessor, DepthZeroIsASteadyDelay)
{
    VibratoProcessor vibrato;
    vibrato.prepare(processSpec());
    StereoBuffer buffer = impulses(1000, {10});
    runBlocks(vibrato, buffer, 64);
    EXPECT_EQ(hits(buffer.left, 1e-6f), std::vector<std::size_t>{130});
    EXPECT_FLOAT_EQ(buffer.left[130], 1.0f);
    EXPECT_EQ(vibrato.getLatencySamples(), 0);
}

TEST(VibratoProcessor, DelaySwingsBetweenOneSampleAndFiveMilliseconds)
{
    VibratoProcessor vibrato;
    vibrato.setFrequency(1.0f);
    vibrato.setDepth(1.0f);
    vibrato.prepare(processSpec());
    // Impulses where the oscillator is at its middle, top and bottom: delays 120, 240 and 1 samples.
    // The first one leaves while the delay is rising: it comes out at n = 120 (1 + sin(2 pi n / rate)).
    StereoBuffer buffer = impulses(48000, {0, 12000, 36000});
    runBlocks(vibrato, buffer);
    // Solves the equation above by repeated substitution. The delay changes by under 0.016 samples
    // per sample, so each round shrinks the error at least sixtyfold: 120, 121.885, then about
    // 121.91.
    double rising = 120.0;
    for (int i = 0; i < 20; ++i)
        rising = 120.0 * (1.0 + std::sin(2.0 * M_PI * rising / kRate));
    // Each window holds the output of one impulse only, since a second one would pull the centre
    // of mass away.
    EXPECT_NEAR(centroid(buffer.left, 0, 6000), rising, 0.5);
    EXPECT_NEAR(centroid(buffer.left, 6000, 24000), 12240.0, 1.5);
    EXPECT_NEAR(centroid(buffer.left, 30000, 42000), 36001.0, 1.5);
}

TEST(FlangerProcessor, ImpulseResponseWithRegeneration)
{
    FlangerProcessor flanger;
    flanger.setDelay(5.0f);
    flanger.setDepth(0.0f);
    flanger.setMix(100.0f);
    flanger.setRegen(50.0f);
    flanger.prepare(processSpec());
    // 1000 frames take in the repeat at 960, whose level of 0.0625 is still far above the
    // threshold; the next would fall at 1200.
    StereoBuffer buffer = impulses(1000, {0});
    runBlocks(flanger, buffer);
    // norm 1/2: the dry impulse, the delayed copy at 5 ms, and its regenerated repeat at half level.
    EXPECT_EQ(hits(buffer.left, 1e-6f), (std::vector<std::size_t>{0, 240, 480, 720, 960}));
    EXPECT_FLOAT_EQ(buffer.left[0], 0.5f);
    EXPECT_FLOAT_EQ(buffer.left[240], 0.5f);
    EXPECT_FLOAT_EQ(buffer.left[480], 0.25f);
    EXPECT_FLOAT_EQ(buffer.left[720], 0.125f);
}

TEST(FlangerProcessor, InvertAndRegenClamp)
{
    struct Case {
        float invert;
        float rightSign;
    };
    // The invert value acts as a switch that turns at 0.5, and it flips the right channel only:
    // 0.4 leaves both sides alike.
    for (const Case c : {Case{0.4f, 1.0f}, Case{0.5f, -1.0f}}) {
        FlangerProcessor flanger;
        flanger.setMix(0.0f); // dry only
        flanger.setInvert(c.invert);
        flanger.prepare(processSpec());
        StereoBuffer buffer(16, 0.5f);
        runBlocks(flanger, buffer);
        EXPECT_FLOAT_EQ(buffer.left[8], 0.5f);
        EXPECT_FLOAT_EQ(buffer.right[8], 0.5f * c.rightSign) << c.invert;
    }
    FlangerProcessor flanger;
    flanger.setRegen(-200.0f);
    EXPECT_FLOAT_EQ(flanger.regen(), -95.0f);
}

TEST(ChorusProcessor, DepthIsGivenInTenths)
{
    ChorusProcessor chorus;
    chorus.setDepth(5.0f);
    EXPECT_FLOAT_EQ(chorus.depth(), 0.5f);
    chorus.setDepth(20.0f);
    EXPECT_FLOAT_EQ(chorus.depth(), 1.0f);

    // Wet share 0: only the two gains act.
    chorus.setDecay(0.0f);
    chorus.setInGain(0.5f);
    chorus.setOutGain(3.0f);
    chorus.prepare(processSpec());
    StereoBuffer buffer = stereoSine(440.0, 0.3, 9600);
    runBlocks(chorus, buffer);
    // 0.3 * 0.5 * 3 = 0.45. The second half of the buffer is measured, which holds exactly 44
    // cycles of 440 Hz.
    EXPECT_NEAR(amplitudeAt(buffer.left, 440.0, 4800, 9600), 0.45, 0.005);
}

// The centre falls in a straight line from 1500 Hz at position 0 to 200 Hz at 5, which is 260 Hz
// per unit: position 2 gives 1500 - 520 = 980.
TEST(PhaserProcessor, DelayPositionSetsTheCentre)
{
    PhaserProcessor phaser;
    phaser.setDelay(2.0f);
    EXPECT_FLOAT_EQ(phaser.centreFrequency(), 980.0f);
    phaser.setDelay(9.0f); // clamped to 5
    EXPECT_FLOAT_EQ(phaser.centreFrequency(), 200.0f);
    phaser.setDelay(0.0f);
    phaser.prepare(processSpec(8000.0));
    EXPECT_FLOAT_EQ(phaser.centreFrequency(), 1500.0f);

    // The half wet all-pass sweep notches some frequencies but never adds level.
    phaser.prepare(processSpec());
    StereoBuffer noise = stereoNoise(24000, 0.25f);
    runBlocks(phaser, noise);
    // An all-pass keeps the level of each frequency but shifts phases, which can raise single
    // peaks of noise. The limit is therefore twice the 0.25 asked of the generator.
    EXPECT_LE(peakOf(noise.left, 0, noise.frames()), 0.5);
}

// With a constant 1 as input the outputs are the two gains. They add up to 1 at each point
// checked, left peaking a quarter into the cycle and right at three quarters.
TEST(AutoPanProcessor, ChannelsSwellInOppositePhase)
{
    AutoPanProcessor pan;
    pan.setRate(1.0f);
    pan.setAmount(1.0f);
    pan.prepare(processSpec());
    StereoBuffer buffer(48000, 1.0f);
    runBlocks(pan, buffer);
    struct Point {
        std::size_t sample;
        float left;
        float right;
    };
    for (const Point p : {Point{0, 0.5f, 0.5f}, Point{12000, 1.0f, 0.0f}, Point{36000, 0.0f, 1.0f}}) {
        EXPECT_NEAR(buffer.left[p.sample], p.left, 1e-4f) << p.sample;
        EXPECT_NEAR(buffer.right[p.sample], p.right, 1e-4f) << p.sample;
    }

    AutoPanProcessor levels;
    levels.setLevelIn(0.5f);
    levels.setLevelOut(1.5f);
    levels.prepare(processSpec());
    StereoBuffer steady(4800, 1.0f);
    runBlocks(levels, steady);
    // Input and output level multiply: 0.5 * 1.5 = 0.75. Rate and amount keep their defaults, and
    // both sides come out equal.
    EXPECT_FLOAT_EQ(steady.left[4000], 0.75f);
    EXPECT_FLOAT_EQ(steady.right[4000], 0.75f);
}

TEST(StereoWidenProcessor, SubtractsTheOtherSidesDelayedSignal)
{
    StereoWidenProcessor silent;
    silent.prepare(processSpec());
    StereoBuffer noise = stereoNoise(2000);
    runBlocks(silent, noise);
    EXPECT_EQ(peakOf(noise.left, 0, noise.frames()), 0.0) << "dry mix and crossfeed start at 0";

    StereoWidenProcessor widen;
    widen.setDryMix(1.0f);
    widen.setCrossfeed(0.5f);
    widen.prepare(processSpec());
    // Each side loses half of the other's delayed impulse, giving 0 - 0.5 * 1 = -0.5 at 960. With
    // the feedback left at its default nothing follows at 1920, which the 3000 frames would show.
    StereoBuffer buffer = impulses(3000, {0}); // mono: L = R
    runBlocks(widen, buffer);
    // 20 ms = 960 samples.
    EXPECT_EQ(hits(buffer.left, 1e-6f), (std::vector<std::size_t>{0, 960}));
    EXPECT_EQ(hits(buffer.right, 1e-6f), (std::vector<std::size_t>{0, 960}));
    EXPECT_FLOAT_EQ(buffer.left[0], 1.0f);
    EXPECT_FLOAT_EQ(buffer.left[960], -0.5f);
    EXPECT_FLOAT_EQ(buffer.right[960], -0.5f);
}

TEST(StereoWidenProcessor, FeedbackRunsCrosswise)
{
    StereoWidenProcessor widen;
    widen.setCrossfeed(0.8f);
    widen.setFeedback(0.5f);
    widen.setDelay(1.0f);
    widen.prepare(processSpec());
    StereoBuffer buffer(200);
    // The dry mix stays at its default of 0, so only delayed signal is heard. An impulse on one
    // side alone tells crossed paths from straight ones: straight feedback would leave a trace in
    // left[48].
    buffer.left[0] = 1.0f; // left only
    runBlocks(widen, buffer);
    // 48 samples: the left impulse reaches the right output, its feedback the left one 48 later.
    EXPECT_FLOAT_EQ(buffer.right[48], -0.8f);
    EXPECT_FLOAT_EQ(buffer.left[96], -0.8f * 0.5f);
    EXPECT_EQ(buffer.left[48], 0.0f);
}

TEST(EchoProcessor, ASingleRepeat)
{
    EchoProcessor echo;
    echo.setDelay(100.0f);
    echo.setDecay(0.5f);
    echo.prepare(processSpec());
    // Long enough for further repeats at 9600 and 14400, so finding just one shows that the echo
    // does not feed back into itself.
    StereoBuffer buffer = impulses(20000, {0});
    runBlocks(echo, buffer, 1000);
    EXPECT_EQ(hits(buffer.left, 1e-6f), (std::vector<std::size_t>{0, 4800}));
    EXPECT_FLOAT_EQ(buffer.left[4800], 0.5f);
    EXPECT_EQ(echo.getLatencySamples(), 0);
}

TEST(EchoProcessor, LimitsAndGains)
{
    EchoProcessor echo;
    echo.setDelay(2000.0f);
    EXPECT_FLOAT_EQ(echo.delay(), 1000.0f);
    echo.prepare(processSpec());
    EXPECT_EQ(echo.maximumDelaySamples(), 50404);

    EchoProcessor gains;
    gains.setInGain(0.5f);
    gains.setOutGain(3.0f);
    // 1 ms is 48 samples, well inside the 500 frames, so a repeat could not go unnoticed past the
    // end of the buffer.
    gains.setDelay(1.0f);
    gains.prepare(processSpec());
    StereoBuffer buffer = impulses(500, {0});
    runBlocks(gains, buffer);
    EXPECT_EQ(hits(buffer.left, 1e-6f), std::vector<std::size_t>{0}) << "decay 0: no repeat";
    EXPECT_FLOAT_EQ(buffer.left[0], 1.5f);

    // The full second at 48 kHz fits into the line.
    EchoProcessor longest;
    longest.setDelay(1000.0f);
    longest.setDecay(1.0f);
    longest.prepare(processSpec());
    StereoBuffer far = impulses(60000, {0});
    runBlocks(longest, far);
    EXPECT_EQ(hits(far.left, 1e-6f), (std::vector<std::size_t>{0, 48000}));
}
