// Compressor, limiter, gate, de-esser and leveler, measured on tones.
#include "audiotestsignals.h"

#include "playback/audiofx/compressorprocessor.h"
#include "playback/audiofx/deesserprocessor.h"
#include "playback/audiofx/gateprocessor.h"
#include "playback/audiofx/levelerprocessor.h"
#include "playback/audiofx/limiterprocessor.h"

#include <gtest/gtest.h>

using namespace tovel;
using namespace tovel::test;

namespace {

// The steady output amplitude of a tone after `settle` seconds, measured over the rest.
template <typename Processor>
double steadyAmplitude(Processor &processor, double frequency, double amplitude, double seconds = 0.6,
                       double settle = 0.3)
{
    const auto frames = std::size_t(seconds * kRate);
    StereoBuffer buffer = stereoSine(frequency, amplitude, frames);
    runBlocks(processor, buffer);
    return amplitudeAt(buffer.left, frequency, std::size_t(settle * kRate), frames);
}

} // namespace

TEST(CompressorProcessor, ReducesALoudToneByTheRatio)
{
    CompressorProcessor compressor;
    compressor.setThreshold(-20.0f);
    compressor.setRatio(4.0f);
    compressor.setAttack(1.0f);
    compressor.setRelease(100.0f);
    compressor.prepare(processSpec());

    // A 0 dB tone 20 dB over the threshold comes out 20 / 4 = 5 dB over it: -15 dB.
    const double loud = steadyAmplitude(compressor, 1000.0, 1.0);
    EXPECT_NEAR(toDecibels(loud), -15.0, 1.0);

    // Under the threshold the tone passes unchanged.
    compressor.reset();
    const double quiet = steadyAmplitude(compressor, 1000.0, 0.05);
    EXPECT_NEAR(toDecibels(quiet / 0.05), 0.0, 0.1);
}

TEST(CompressorProcessor, MakeupGlidesOver20Milliseconds)
{
    CompressorProcessor compressor; // threshold 0 dB, ratio 1: transparent apart from makeup
    compressor.prepare(processSpec());
    compressor.setMakeup(0.0f);
    StereoBuffer buffer(2048, 0.5f);
    runBlocks(compressor, buffer);
    EXPECT_NEAR(buffer.left[479], 0.25f, 0.01f);
    for (std::size_t i = 960; i < buffer.frames(); ++i)
        ASSERT_EQ(buffer.left[i], 0.0f) << i;
}

TEST(CompressorProcessor, SettersClampSilently)
{
    CompressorProcessor compressor;
    compressor.setMakeup(-3.0f);
    EXPECT_EQ(compressor.makeup(), 0.0f);
    // A ratio of 0.5 counts as 1: the compressor stays transparent over its threshold.
    compressor.setThreshold(-20.0f);
    compressor.setRatio(0.5f);
    compressor.setAttack(0.0f);
    compressor.setMakeup(1.0f);
    compressor.prepare(processSpec());
    EXPECT_NEAR(toDecibels(steadyAmplitude(compressor, 1000.0, 1.0)), 0.0, 0.05);
}

TEST(LimiterProcessor, HoldsALoudToneUnderFullScale)
{
    LimiterProcessor limiter;
    limiter.setCeiling(0.5f);
    limiter.prepare(processSpec());
    EXPECT_NEAR(limiter.ceilingDecibels(), -6.02f, 0.01f);

    // Loud: doubling the drive barely changes the output, and nothing leaves full scale.
    auto levelAt = [&](float drive, double amplitude, double *peak) {
        limiter.setDrive(drive);
        limiter.reset();
        const auto frames = std::size_t(0.6 * kRate);
        StereoBuffer buffer = stereoSine(440.0, amplitude, frames);
        runBlocks(limiter, buffer);
        if (peak)
            *peak = peakOf(buffer.left, 0, frames);
        return amplitudeAt(buffer.left, 440.0, frames / 2, frames);
    };
    double peak = 0.0;
    const double driven4 = levelAt(4.0f, 0.5, &peak);
    const double driven8 = levelAt(8.0f, 0.5, nullptr);
    EXPECT_LE(peak, 1.0);
    EXPECT_LT(toDecibels(driven8 / driven4), 1.5);

    // Quiet: far under the ceiling the limiter is linear, so doubling the drive adds 6 dB.
    const double quiet1 = levelAt(1.0f, 0.005, nullptr);
    const double quiet2 = levelAt(2.0f, 0.005, nullptr);
    EXPECT_NEAR(toDecibels(quiet2 / quiet1), 6.02, 0.2);
}

TEST(LimiterProcessor, LevelConversions)
{
    LimiterProcessor limiter;
    limiter.setCeiling(1.0f);
    EXPECT_FLOAT_EQ(limiter.ceilingDecibels(), 0.0f);
    limiter.setCeiling(0.0f);
    EXPECT_FLOAT_EQ(limiter.ceilingDecibels(), -100.0f);
    limiter.setDrive(-2.0f);
    EXPECT_EQ(limiter.drive(), 0.0f);
}

TEST(GateProcessor, ClosesBelowItsThreshold)
{
    GateProcessor gate;
    gate.setThreshold(0.01f);
    EXPECT_FLOAT_EQ(gate.thresholdDecibels(), -40.0f);
    gate.setThreshold(0.1f);
    gate.setRatio(10.0f);
    gate.setAttack(1.0f);
    gate.setRelease(50.0f);
    gate.prepare(processSpec());

    // A loud tone, then the same tone 40 dB lower, under the -20 dB threshold.
    const auto half = std::size_t(0.5 * kRate);
    StereoBuffer buffer = stereoSine(440.0, 0.5, 2 * half);
    for (std::size_t i = half; i < 2 * half; ++i)
        buffer.left[i] = buffer.right[i] = buffer.left[i] * 0.01f;
    runBlocks(gate, buffer);
    EXPECT_NEAR(toDecibels(amplitudeAt(buffer.left, 440.0, half / 2, half) / 0.5), 0.0, 0.5);
    const double closed = amplitudeAt(buffer.left, 440.0, half + half / 2, 2 * half);
    EXPECT_LT(toDecibels(closed / 0.005), -40.0);
}

TEST(DeEsserProcessor, AmountZeroIsTransparent)
{
    DeEsserProcessor deesser;
    deesser.setIntensity(1.0f);
    deesser.prepare(processSpec());
    StereoBuffer buffer = stereoNoise(4096);
    const StereoBuffer original = buffer;
    runBlocks(deesser, buffer, 333);
    EXPECT_EQ(buffer.left, original.left);
    EXPECT_EQ(buffer.right, original.right);
}

TEST(DeEsserProcessor, RemovesTheSibilantBandOnly)
{
    DeEsserProcessor deesser;
    deesser.setIntensity(1.0f);
    deesser.setAmount(1.0f);
    deesser.prepare(processSpec());
    EXPECT_FLOAT_EQ(deesser.sidechainCutoff(), 7000.0f);
    // A loud 20 kHz tone: its envelope passes 0.25 at once, so the whole high-passed band is
    // subtracted; what remains is the side chain's phase error.
    const double hiss = steadyAmplitude(deesser, 20000.0, 0.5);
    EXPECT_LT(toDecibels(hiss / 0.5), -10.0);
    deesser.reset();
    const double voice = steadyAmplitude(deesser, 300.0, 0.5);
    EXPECT_NEAR(toDecibels(voice / 0.5), 0.0, 0.5);
}

TEST(DeEsserProcessor, CutoffFollowsFrequencyAndRate)
{
    DeEsserProcessor deesser;
    deesser.setFrequency(2.0f); // clamped to 1
    EXPECT_FLOAT_EQ(deesser.sidechainCutoff(), 12000.0f);
    deesser.prepare(processSpec(16000.0));
    EXPECT_FLOAT_EQ(deesser.sidechainCutoff(), 7200.0f);
}

TEST(LevelerProcessor, RaisesAQuietToneToItsTarget)
{
    struct Case {
        float strength;
        double expectedPeak;
    };
    for (const Case c : {Case{6.0f, 0.6}, Case{50.0f, 0.95}}) {
        LevelerProcessor leveler;
        leveler.setStrength(c.strength);
        leveler.setPeak(0.95f);
        leveler.prepare(processSpec());
        const auto frames = std::size_t(1.5 * kRate);
        StereoBuffer buffer = stereoSine(440.0, 0.1, frames);
        runBlocks(leveler, buffer);
        EXPECT_NEAR(peakOf(buffer.left, frames - 4800, frames), c.expectedPeak, 0.03) << c.strength;
    }
}

TEST(LevelerProcessor, GainSlewsAndNeverAttenuates)
{
    LevelerProcessor leveler;
    leveler.prepare(processSpec());

    StereoBuffer silence(4800);
    runBlocks(leveler, silence);
    EXPECT_EQ(leveler.gain(), 1.0f);

    // A steady tone of peak 0.1 with strength 6: +0.0005 per sample reaches 6 after 10000 samples.
    StereoBuffer quiet = stereoSine(440.0, 0.1, 9000);
    runBlocks(leveler, quiet);
    EXPECT_NEAR(leveler.gain(), 1.0f + 9000 * 0.0005f, 0.01f);
    StereoBuffer more = stereoSine(440.0, 0.1, 2000);
    runBlocks(leveler, more);
    EXPECT_FLOAT_EQ(leveler.gain(), 6.0f);

    // A sudden full-scale transient: the gain falls by at most 0.001 per sample.
    StereoBuffer loud(100, 1.0f);
    runBlocks(leveler, loud);
    EXPECT_NEAR(leveler.gain(), 6.0f - 100 * 0.001f, 1e-3f);

    // Over the target peak the gain settles at 1 once the envelope has risen and stays there.
    LevelerProcessor other;
    other.prepare(processSpec());
    StereoBuffer hot = stereoSine(440.0, 0.99, 9600);
    const StereoBuffer original = hot;
    runBlocks(other, hot);
    EXPECT_EQ(other.gain(), 1.0f);
    for (std::size_t i = 4800; i < hot.frames(); ++i)
        ASSERT_EQ(hot.left[i], original.left[i]) << i;
}
