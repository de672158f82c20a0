// The SoundTouch pitch shifter: measured pitch, priming, latency, mono blocks, reset and the rates
// SoundTouch refuses.
#include "audiotestsignals.h"
#include "support/messagecapture.h"

#include "playback/audiofx/soundtouchpitchprocessor.h"

#include <soundtouch/SoundTouch.h>

#include <gtest/gtest.h>

using namespace tovel;
using namespace tovel::test;

namespace {

// The strongest frequency in [low, high] of x[begin, end): 4 Hz steps, then 0.5 Hz steps around
// the best one.
double dominantFrequency(const std::vector<float> &x, std::size_t begin, std::size_t end, double low, double high)
{
    auto search = [&](double from, double to, double step) {
        double best = from;
        double bestAmplitude = -1.0;
        for (double f = from; f <= to; f += step) {
            const double a = amplitudeAt(x, f, begin, end);
            if (a > bestAmplitude) {
                bestAmplitude = a;
                best = f;
            }
        }
        return best;
    };
    const double coarse = search(low, high, 4.0);
    return search(coarse - 4.0, coarse + 4.0, 0.5);
}

// The lag in [0, maxLag] at which y best matches x, by cross-correlation over y[begin, end).
std::size_t bestLag(const std::vector<float> &x, const std::vector<float> &y, std::size_t begin, std::size_t end,
                    std::size_t maxLag)
{
    std::size_t best = 0;
    double bestValue = -1e300;
    for (std::size_t lag = 0; lag <= maxLag; ++lag) {
        double sum = 0.0;
        for (std::size_t i = begin; i < end; i += 2)
            sum += double(y[i]) * double(x[i - lag]);
        if (sum > bestValue) {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}

std::size_t firstNonZero(const std::vector<float> &x)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return i;
    return x.size();
}

} // namespace

TEST(SoundTouchPitchProcessor, RatioTwoMoves440HzTo880Hz)
{
    SoundTouchPitchProcessor pitch;
    pitch.setPitch(2.0f);
    pitch.prepare(processSpec());
    const auto frames = std::size_t(1.5 * kRate);
    StereoBuffer buffer = stereoSine(440.0, 0.5, frames);
    runBlocks(pitch, buffer);
    const std::size_t begin = frames / 2;
    EXPECT_NEAR(dominantFrequency(buffer.left, begin, frames, 300.0, 1200.0), 880.0, 4.0);
    EXPECT_NEAR(dominantFrequency(buffer.right, begin, frames, 300.0, 1200.0), 880.0, 4.0);
    EXPECT_LT(amplitudeAt(buffer.left, 440.0, begin, frames), 0.1 * amplitudeAt(buffer.left, 880.0, begin, frames));
}

TEST(SoundTouchPitchProcessor, PrimesForItsReportedLatency)
{
    SoundTouchPitchProcessor pitch;
    pitch.prepare(processSpec());
    soundtouch::SoundTouch reference;
    reference.setSampleRate(48000);
    reference.setChannels(2);
    reference.setSetting(SETTING_USE_QUICKSEEK, 0);
    reference.setSetting(SETTING_USE_AA_FILTER, 1);
    reference.setPitch(1.0);
    const int expected = std::max(0, reference.getSetting(SETTING_INITIAL_LATENCY))
        + std::max(64, reference.getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE));
    EXPECT_EQ(pitch.getLatencySamples(), expected);
    EXPECT_EQ(pitch.primeFrames(), std::max(64, reference.getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE)));

    // Noise from the first sample: the blocks stay silent while priming, then the noise comes out
    // delayed. The reported latency is an upper bound of that delay (SoundTouch's initial latency is
    // a conservative figure), so feeding that much ahead of a jump is always enough.
    const auto frames = std::size_t(2 * kRate);
    StereoBuffer buffer = stereoNoise(frames);
    const StereoBuffer input = buffer;
    runBlocks(pitch, buffer, 256);
    EXPECT_FALSE(pitch.isPriming());
    const std::size_t onset = firstNonZero(buffer.left);
    EXPECT_EQ(onset % 256, 0u) << "priming silences whole blocks";
    EXPECT_GE(onset, std::size_t(pitch.primeFrames()));
    const std::size_t latency = std::size_t(pitch.getLatencySamples());
    const std::size_t lag = bestLag(input.left, buffer.left, frames / 2, frames / 2 + 8000, latency + 1024);
    EXPECT_GE(lag, std::size_t(pitch.primeFrames()));
    EXPECT_LE(lag, latency);
    EXPECT_LE(onset, lag);
}

TEST(SoundTouchPitchProcessor, SetPitchClampsAndIgnoresEqualValues)
{
    SoundTouchPitchProcessor fresh;
    fresh.setPitch(1.0f);
    EXPECT_EQ(fresh.getLatencySamples(), 0) << "an unchanged ratio does nothing";
    fresh.setPitch(10.0f);
    EXPECT_FLOAT_EQ(fresh.pitch(), 4.0f);
    fresh.setPitch(0.1f);
    EXPECT_FLOAT_EQ(fresh.pitch(), 0.25f);
}

TEST(SoundTouchPitchProcessor, MonoBlocksComeBackMono)
{
    SoundTouchPitchProcessor pitch;
    pitch.setPitch(1.5f);
    pitch.prepare(processSpec());
    std::vector<float> mono = sineWave(440.0, 0.5, 48000);
    for (std::size_t start = 0; start < mono.size(); start += 500) {
        float *channels[1] = {mono.data() + start};
        juce::dsp::AudioBlock<float> block(channels, 1, 0, std::min<std::size_t>(500, mono.size() - start));
        pitch.process(block);
    }
    EXPECT_NEAR(dominantFrequency(mono, 24000, 48000, 300.0, 1000.0), 660.0, 4.0);
}

TEST(SoundTouchPitchProcessor, ResetPrimesAgain)
{
    SoundTouchPitchProcessor pitch;
    pitch.setPitch(0.5f);
    pitch.prepare(processSpec());
    StereoBuffer first = stereoNoise(24000);
    runBlocks(pitch, first);
    ASSERT_FALSE(pitch.isPriming());
    pitch.reset();
    EXPECT_TRUE(pitch.isPriming());
    StereoBuffer second = stereoNoise(std::size_t(pitch.primeFrames()), 0.5f, 3);
    runBlocks(pitch, second, 512);
    EXPECT_EQ(peakOf(second.left, 0, second.frames()), 0.0);
    EXPECT_EQ(peakOf(second.right, 0, second.frames()), 0.0);
}

// SoundTouch refuses rates above 192 kHz by throwing, and projects run at up to 384 kHz: there the
// audio passes unchanged, with one warning and no latency, and a later rate it takes shifts again.
TEST(SoundTouchPitchProcessor, RatesSoundTouchRefusesPassUnchanged)
{
    for (const double rate : {200000.0, 384000.0}) {
        SCOPED_TRACE(rate);
        SoundTouchPitchProcessor pitch;
        pitch.setPitch(2.0f);
        MessageCapture messages;
        pitch.prepare(processSpec(rate));
        EXPECT_EQ(messages.count(QStringLiteral("Pitch shifting is not available")), 1);
        EXPECT_TRUE(pitch.passesThrough());
        EXPECT_EQ(pitch.getLatencySamples(), 0);
        StereoBuffer buffer = stereoSine(440.0, 0.5, 4096, rate);
        const StereoBuffer input = buffer;
        runBlocks(pitch, buffer);
        pitch.setPitch(0.5f);
        pitch.reset();
        runBlocks(pitch, buffer);
        EXPECT_EQ(buffer.left, input.left);
        EXPECT_EQ(buffer.right, input.right);
        EXPECT_EQ(messages.warnings().size(), 1);

        pitch.prepare(processSpec());
        EXPECT_FALSE(pitch.passesThrough());
        EXPECT_GT(pitch.getLatencySamples(), 0);
        const auto frames = std::size_t(1.5 * kRate);
        StereoBuffer shifted = stereoSine(440.0, 0.5, frames);
        runBlocks(pitch, shifted);
        EXPECT_NEAR(dominantFrequency(shifted.left, frames / 2, frames, 100.0, 1200.0), 220.0, 4.0);
    }
}
