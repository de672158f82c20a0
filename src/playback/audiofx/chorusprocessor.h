#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// A modulated-delay chorus between smoothed input and output levels ("chorus", the motion of
// "underwater").
class ChorusProcessor final : public AudioEffectProcessor {
public:
    ChorusProcessor();

    void setInGain(float gain);         // linear, at least 0, smoothed
    void setOutGain(float gain);        // linear, at least 0, smoothed
    void setDelay(float milliseconds);  // 1..99, the centre delay
    void setDecay(float mix);           // 0..1, the wet share
    void setSpeed(float hz);            // 0.01..99
    void setDepth(float depth);         // tenths: 0..10 gives 0..1

    float depth() const { return m_depth; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    juce::dsp::Chorus<float> m_chorus;
    juce::SmoothedValue<float> m_inGain;
    juce::SmoothedValue<float> m_outGain;
    float m_depth = 0.25f; // the chorus's own default
};

} // namespace tovel
