// Equaliser and band filters measured by stepped sine sweeps; crusher, crystalizer and gain exactly.
#include "audiotestsignals.h"

#include "playback/audiofx/bandfilterprocessor.h"
#include "playback/audiofx/bitcrusherprocessor.h"
#include "playback/audiofx/crystalizerprocessor.h"
#include "playback/audiofx/gainprocessor.h"
#include "playback/audiofx/threebandeqprocessor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tovel;
using namespace tovel::test;

namespace {

struct ResponsePoint {
    double frequency;
    double decibels;
    double tolerance;
};

template <typename Processor>
void expectResponse(Processor &processor, std::initializer_list<ResponsePoint> points, double rate = kRate)
{
    // The processor must have been prepared at the same rate as the one given here, or the test
    // tones land on the wrong frequencies. A failed ASSERT leaves only this helper; the calling
    // test carries on.
    for (const ResponsePoint &point : points) {
        const double measured = gainDecibelsAt(processor, point.frequency, rate);
        ASSERT_TRUE(std::isfinite(measured)) << point.frequency;
        EXPECT_NEAR(measured, point.decibels, point.tolerance) << "at " << point.frequency << " Hz";
    }
}

template <typename Processor>
bool isFinite(Processor &processor)
{
    // Noise excites all frequencies at once. One bad value in a recursive filter feeds back into
    // its state, so checking 4800 frames also catches a filter that blows up gradually.
    StereoBuffer buffer = stereoNoise(4800);
    runBlocks(processor, buffer);
    for (std::size_t i = 0; i < buffer.frames(); ++i)
        if (!std::isfinite(buffer.left[i]) || !std::isfinite(buffer.right[i]))
            return false;
    return true;
}

} // namespace

TEST(ThreeBandEqProcessor, FlatSettingsAreTransparent)
{
    // No band is set, so this also pins the default gains to 0 dB.
    ThreeBandEqProcessor eq;
    eq.prepare(processSpec());
    expectResponse(eq, {{40, 0, 0.05}, {1000, 0, 0.05}, {12000, 0, 0.05}});
}

TEST(ThreeBandEqProcessor, EachBandActsAroundItsFrequency)
{
    ThreeBandEqProcessor eq;
    eq.setLow(9.0f);
    // Between the mid peak and the high shelf, at 3500 Hz, little of either gain is left, and the
    // check there allows 1 dB.
    eq.setMid(-6.0f);
    eq.setHigh(4.0f);
    eq.prepare(processSpec());
    // Shelves reach their gain well past the corner; the peak hits its gain at 1 kHz.
    expectResponse(eq, {{20, 9.0, 0.5}, {1000, -6.0, 0.3}, {3500, 0.0, 1.0}, {20000, 4.0, 0.4}});
}

TEST(ThreeBandEqProcessor, DeepCutsStayFiniteAndDoNotSilenceOtherBands)
{
    // The factor is 10^(dB / 20): -100 dB gives 10^-5. A value of -300 dB would give 10^-15 but is
    // held at the same floor.
    EXPECT_FLOAT_EQ(ThreeBandEqProcessor::bandGain(-100.0f), 1e-5f);
    EXPECT_FLOAT_EQ(ThreeBandEqProcessor::bandGain(-300.0f), 1e-5f);
    EXPECT_FLOAT_EQ(ThreeBandEqProcessor::bandGain(0.0f), 1.0f);

    ThreeBandEqProcessor midCut;
    midCut.setMid(-100.0f);
    midCut.prepare(processSpec());
    ASSERT_TRUE(isFinite(midCut));
    // So deep a peak cut widens into a notch: far from 1 kHz the level comes back.
    const double centre = gainDecibelsAt(midCut, 1000.0);
    EXPECT_LT(centre, -60.0);
    // Both ends are compared with the centre, not with 0 dB, because the notch is wide: a centre
    // of -100 dB asks for more than -60 dB here.
    EXPECT_GT(gainDecibelsAt(midCut, 20.0), centre + 40.0);
    EXPECT_GT(gainDecibelsAt(midCut, 20000.0), centre + 40.0);

    // With a gain factor of 0 a shelf would silence every frequency; floored, a deep cut stays a
    // shelf and the far side of the spectrum passes.
    ThreeBandEqProcessor lowCut;
    // This is below the floor, so the shelf is designed with the factor 1e-5, the same as for -100
    // dB.
    lowCut.setLow(-120.0f);
    lowCut.prepare(processSpec());
    ASSERT_TRUE(isFinite(lowCut));
    expectResponse(lowCut, {{15000, 0.0, 1.0}});
    EXPECT_LT(gainDecibelsAt(lowCut, 20.0), -60.0);

    ThreeBandEqProcessor highCut;
    highCut.setHigh(-120.0f);
    highCut.prepare(processSpec());
    ASSERT_TRUE(isFinite(highCut));
    expectResponse(highCut, {{40, 0.0, 1.0}});
    EXPECT_LT(gainDecibelsAt(highCut, 20000.0), -60.0);
}

// Band gains come from documents unchecked: a boost of 1e9 dB once made every sample infinite.
TEST(ThreeBandEqProcessor, HugeBoostsStopAt120Decibels)
{
    EXPECT_FLOAT_EQ(ThreeBandEqProcessor::bandGain(120.0f), 1e6f);
    // As a factor, 1e9 dB overflows a float to infinity just as an infinite setting does, so the
    // limit has to act on the decibels or on the result before the filters are designed.
    for (const float decibels : {1e9f, std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(decibels);
        EXPECT_FLOAT_EQ(ThreeBandEqProcessor::bandGain(decibels), 1e6f);
        ThreeBandEqProcessor eq;
        // Even if all three boosts met at one frequency, the factor would be 1e6 cubed = 1e18,
        // well inside the float range of about 3.4e38.
        eq.setLow(decibels);
        eq.setMid(decibels);
        eq.setHigh(decibels);
        eq.prepare(processSpec());
        EXPECT_TRUE(isFinite(eq));
    }
    // NaN fails every ordered comparison, so which limit it ends at depends on how the clamp is
    // written. It has to come out as the floor; passed on, it would spoil the coefficients and
    // every later sample.
    EXPECT_FLOAT_EQ(ThreeBandEqProcessor::bandGain(std::numeric_limits<float>::quiet_NaN()), 1e-5f);
}

TEST(ThreeBandEqProcessor, HighShelfMovesDownAtLowRates)
{
    // At 16 kHz the shelf sits at 7200 Hz (0.45 x rate), so its half-gain point moves up to it.
    ThreeBandEqProcessor eq;
    eq.setHigh(12.0f);
    // The usual corner of 8000 Hz would be exactly half of this sample rate, where a shelf can no
    // longer be designed properly.
    eq.prepare(processSpec(16000.0));
    expectResponse(eq, {{7200, 6.0, 1.0}, {200, 0.0, 0.3}}, 16000.0);
}

TEST(BandFilterProcessor, ResponsesOfTheThreeModes)
{
    BandFilterProcessor highPass(BandFilterProcessor::Mode::HighPass, 1000.0f);
    highPass.prepare(processSpec());
    // A second-order filter falls by 12 dB per octave or 40 dB per decade, hence -40 dB at 100 Hz.
    // At the corner the level is 1 / sqrt(2), or -3.01 dB.
    expectResponse(highPass, {{1000, -3.01, 0.1}, {100, -40.0, 1.0}, {10000, 0.0, 0.2}});
    EXPECT_LT(gainDecibelsAt(highPass, 20.0), -60.0);

    BandFilterProcessor lowPass(BandFilterProcessor::Mode::LowPass, 1000.0f);
    lowPass.prepare(processSpec());
    expectResponse(lowPass, {{1000, -3.01, 0.1}, {100, 0.0, 0.1}});
    EXPECT_LT(gainDecibelsAt(lowPass, 10000.0), -40.0); // 12 dB per octave, steeper near Nyquist

    BandFilterProcessor bandPass(BandFilterProcessor::Mode::BandPass, 1500.0f);
    bandPass.prepare(processSpec());
    EXPECT_FLOAT_EQ(bandPass.bandPassQ(), 1.5f);
    // Q 1.5: 1 / sqrt(1 + Q^2 (f/f0 - f0/f)^2) is -23.5 dB a decade away.
    expectResponse(bandPass, {{1500, 0.0, 0.1}, {150, -23.5, 0.5}});
    // Only an upper bound is given here: the digital filter falls faster than the formula as it
    // nears half the sample rate.
    EXPECT_LT(gainDecibelsAt(bandPass, 15000.0), -23.0);
}

TEST(BandFilterProcessor, FrequencyIsLimitedOnlyWhenDesigning)
{
    BandFilterProcessor filter(BandFilterProcessor::Mode::LowPass, 5.0f);
    EXPECT_FLOAT_EQ(filter.designFrequency(), 20.0f);
    // The filter has not been prepared yet, so the limit of 0.45 x 48000 = 21600 Hz shows that 48
    // kHz is assumed until then.
    filter.setFrequency(30000.0f);
    EXPECT_FLOAT_EQ(filter.designFrequency(), 21600.0f);
    EXPECT_FLOAT_EQ(filter.frequency(), 30000.0f);
    // A lower rate redesigns from the stored value.
    filter.prepare(processSpec(16000.0));
    EXPECT_FLOAT_EQ(filter.designFrequency(), 7200.0f);
    // A change after prepare must redesign the filter by itself; the sweep below measures it
    // without another prepare.
    filter.setFrequency(2000.0f);
    expectResponse(filter, {{2000, -3.01, 0.2}}, 16000.0);

    BandFilterProcessor band(BandFilterProcessor::Mode::BandPass, 1500.0f);
    // A width of 0 would ask for an infinitely narrow band, so Q stops at 20.
    band.setWidth(0.0f);
    EXPECT_FLOAT_EQ(band.bandPassQ(), 20.0f);
}

TEST(BitCrusherProcessor, Quantisation)
{
    // At 8 bits there are 128 steps per unit: 0.3 x 128 = 38.4 rounds to 38. At 1 bit there is a
    // single step, so the outputs are whole numbers.
    BitCrusherProcessor linear(BitCrusherProcessor::Mode::Linear, 8.0f);
    EXPECT_FLOAT_EQ(linear.quantise(0.3f), 38.0f / 128.0f);
    EXPECT_FLOAT_EQ(linear.quantise(-0.3f), -38.0f / 128.0f);
    linear.setBits(1.0f);
    EXPECT_FLOAT_EQ(linear.quantise(0.6f), 1.0f);
    EXPECT_FLOAT_EQ(linear.quantise(0.4f), 0.0f);
    EXPECT_FLOAT_EQ(linear.quantise(-0.5f), -1.0f); // halves round away from zero
    linear.setBits(40.0f);
    EXPECT_EQ(linear.bits(), 24.0f);

    BitCrusherProcessor log(BitCrusherProcessor::Mode::Log, 2.0f);
    // The logarithm runs towards minus infinity as the level falls, so a very quiet sample becomes
    // 0 instead of being rounded on the octave grid.
    EXPECT_EQ(log.quantise(1e-7f), 0.0f);
    // L = 8 steps per octave: 0.3 = 2^-1.737 rounds to 2^-14/8.
    EXPECT_FLOAT_EQ(log.quantise(0.3f), std::exp2(-14.0f / 8.0f));
    // A logarithm needs a positive number, so the sign is kept apart and put back on the result.
    EXPECT_FLOAT_EQ(log.quantise(-0.3f), -std::exp2(-14.0f / 8.0f));
}

TEST(BitCrusherProcessor, MixAndSampleHold)
{
    BitCrusherProcessor crusher(BitCrusherProcessor::Mode::Linear, 8.0f);
    crusher.prepare(processSpec());
    StereoBuffer buffer = stereoNoise(2048);
    const StereoBuffer original = buffer;
    runBlocks(crusher, buffer);
    EXPECT_EQ(buffer.left, original.left) << "mix 0 until a value is pushed";

    struct Case {
        float samples;
        int hold;
    };
    // The hold length is the whole part of the setting: 2.9 holds for 2 frames.
    for (const Case c : {Case{4.0f, 4}, Case{2.9f, 2}, Case{1.0f, 1}}) {
        BitCrusherProcessor held(BitCrusherProcessor::Mode::Linear, 8.0f);
        held.setMix(1.0f);
        held.setSamples(c.samples);
        held.prepare(processSpec());
        StereoBuffer ramp(400);
        for (std::size_t i = 0; i < ramp.frames(); ++i)
            ramp.left[i] = ramp.right[i] = float(i) / 400.0f;
        // A block of 37 frames does not divide by 4 or 2, so the count of held frames has to carry
        // over from one block to the next.
        runBlocks(held, ramp, 37);
        for (std::size_t i = 0; i < ramp.frames(); ++i) {
            // The frame whose value is being held: with a hold of 4, frame 6 gives 6 - 2 = 4, so
            // frames 4 to 7 all carry the crushed value of 4 / 400.
            const std::size_t first = i - i % std::size_t(c.hold);
            ASSERT_FLOAT_EQ(ramp.left[i], held.quantise(float(first) / 400.0f)) << c.samples << " at " << i;
        }
    }
}

TEST(CrystalizerProcessor, SharpensAndQuantises)
{
    CrystalizerProcessor crystalizer;
    crystalizer.setColors(2.0f);
    crystalizer.setIntensity(1.0f);
    crystalizer.prepare(processSpec());
    StereoBuffer buffer = stereoNoise(2000, 1.0f);
    runBlocks(crystalizer, buffer);
    // Sharpening can push full-scale noise past 1, so this also demands that the result is limited
    // to the range from -1 to 1.
    for (float v : buffer.left)
        ASSERT_TRUE(v == -1.0f || v == 0.0f || v == 1.0f) << v;

    // With 256 colours the first difference adds intensity x (x - previous): 0.5 after 0.25.
    CrystalizerProcessor fine;
    fine.setColors(256.0f);
    fine.setIntensity(2.0f);
    fine.prepare(processSpec());
    StereoBuffer steps(2);
    steps.left = {0.25f, 0.5f};
    steps.right = steps.left;
    runBlocks(fine, steps);
    // The sample before the first one counts as 0.
    EXPECT_FLOAT_EQ(steps.left[0], 0.75f);  // 0.25 + 2 x 0.25
    // The difference is taken from the previous input, 0.25. Taken from the previous output, 0.75,
    // it would give 0.5 - 2 x 0.25 = 0.
    EXPECT_FLOAT_EQ(steps.left[1], 1.0f);   // 0.5 + 2 x 0.25 = 1.0
    fine.setColors(1.0f);
    EXPECT_EQ(fine.colors(), 2.0f);
}

TEST(GainProcessor, UnityIsTransparent)
{
    GainProcessor gain(1.0f);
    gain.prepare(processSpec());
    StereoBuffer buffer = stereoNoise(1000);
    const StereoBuffer original = buffer;
    runBlocks(gain, buffer);
    EXPECT_EQ(buffer.left, original.left);
    EXPECT_EQ(buffer.right, original.right);
}
