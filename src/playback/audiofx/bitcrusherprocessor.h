#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// Quantises to a bit depth on a linear or logarithmic scale and holds each value for a number of
// samples, mixed with the dry signal ("bitcrush", "bitcrush_log" and the grit of several voices).
class BitCrusherProcessor final : public AudioEffectProcessor {
public:
    enum class Mode { Linear = 0, Log = 1 };

    BitCrusherProcessor(Mode mode, float bits);

    void setBits(float bits);       // 1..24, fractional values allowed
    void setSamples(float samples); // hold length 1..250, used truncated
    void setMix(float mix);         // 0..1, smoothed

    Mode mode() const { return m_mode; }
    float bits() const { return m_bits; }
    float samples() const { return m_samples; }
    // One sample quantised as the present mode and bit depth say.
    float quantise(float x) const;

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void clearState();

    Mode m_mode;
    juce::SmoothedValue<float> m_mix;
    float m_bits;
    float m_samples = 1.0f;
    float m_held[kMaxChannels] = {0.0f, 0.0f};
    int m_holdCounter[kMaxChannels] = {0, 0};
};

} // namespace tovel
