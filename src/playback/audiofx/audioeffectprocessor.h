#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tovel {

// The base of every real-time audio processor. The rack prepares a processor for
// { project rate, 1024 frames, 2 channels } and then hands it blocks of 1 to 1024 frames, processed in
// place. process() runs on the audio path: it must not allocate, lock or log.
class AudioEffectProcessor {
public:
    virtual ~AudioEffectProcessor();

    // Sizes buffers, stores the rate, designs coefficients and sets smoothing ramps.
    virtual void prepare(const juce::dsp::ProcessSpec &spec) = 0;
    virtual void process(juce::dsp::AudioBlock<float> &block) = 0;
    // Clears signal state (delays, filter memories, envelopes, phases), keeping parameter values.
    virtual void reset() = 0;
    // The delay the processor adds, in samples.
    virtual int getLatencySamples() const { return 0; }

protected:
    // The rate processors assume before prepare() gives them one.
    static constexpr double kDefaultSampleRate = 48000.0;
    // Per-channel state is kept for the two channels the rack always uses.
    static constexpr std::size_t kMaxChannels = 2;

    // Smoothed parameters ramp linearly over 20 ms.
    static int smoothingSteps(double sampleRate)
    {
        return std::max(0, static_cast<int>(std::floor(sampleRate * 0.02)));
    }
    static std::size_t channelCount(const juce::dsp::AudioBlock<float> &block)
    {
        return std::min(block.getNumChannels(), kMaxChannels);
    }
    // Multiplies every frame of the first `channels` channels by the next value of a smoothed gain.
    static void applySmoothedGain(juce::dsp::AudioBlock<float> &block, std::size_t channels,
                                  juce::SmoothedValue<float> &gain)
    {
        if (!gain.isSmoothing()) {
            // Mostly the gain stands still: then it is one factor for the block.
            const float g = gain.getTargetValue();
            for (std::size_t c = 0; c < channels; ++c) {
                float *samples = block.getChannelPointer(c);
                for (std::size_t i = 0; i < block.getNumSamples(); ++i)
                    samples[i] *= g;
            }
            return;
        }
        for (std::size_t i = 0; i < block.getNumSamples(); ++i) {
            const float g = gain.getNextValue();
            for (std::size_t c = 0; c < channels; ++c)
                block.getChannelPointer(c)[i] *= g;
        }
    }
    // A filter frequency as it can be designed: at least 20 Hz and at most 0.45 x the rate.
    static float designableFrequency(float hz, double sampleRate)
    {
        if (hz < 20.0f)
            return 20.0f;
        return std::min(hz, static_cast<float>(0.45 * sampleRate));
    }
    // A linear level in decibels, with levels at or below 1e-5 counted as 1e-5.
    static float levelToDecibels(float level)
    {
        return 20.0f * std::log10(std::max(1e-5f, level));
    }
};

} // namespace tovel
