#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// A downward expander that closes below a linear threshold level ("gate").
class GateProcessor final : public AudioEffectProcessor {
public:
    void setThreshold(float level);        // linear; reaches the gate in dB, at least -100
    void setRatio(float ratio);            // at least 1
    void setAttack(float milliseconds);    // at least 0.01
    void setRelease(float milliseconds);   // at least 0.01

    float thresholdDecibels() const { return m_thresholdDecibels; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    juce::dsp::NoiseGate<float> m_gate;
    float m_thresholdDecibels = -100.0f; // the gate's own default
};

} // namespace tovel
