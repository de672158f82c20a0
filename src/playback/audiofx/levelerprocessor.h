#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// Raises quiet passages towards a target peak with a slew-limited gain; it never attenuates
// ("leveler").
class LevelerProcessor final : public AudioEffectProcessor {
public:
    LevelerProcessor();

    void setStrength(float strength); // the largest gain, 1..50
    void setPeak(float peak);         // the target peak, 0.05..1

    float gain() const { return m_gain; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void computeCoefficients(double sampleRate);

    float m_strength = 6.0f;
    float m_peak = 0.95f;
    float m_gain = 1.0f;
    float m_envelope = 0.0f;
    float m_releaseCoeff = 0.0f;
    float m_riseStep = 0.0f;
    float m_fallStep = 0.0f;
};

} // namespace tovel
