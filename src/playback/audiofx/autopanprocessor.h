#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// The two channels swell in opposite phase ("autopan").
class AutoPanProcessor final : public AudioEffectProcessor {
public:
    AutoPanProcessor();

    void setRate(float hz);         // 0.001..100
    void setAmount(float amount);   // 0..1, smoothed
    void setLevelIn(float gain);    // linear, at least 0, smoothed
    void setLevelOut(float gain);   // linear, at least 0, smoothed

    float rate() const { return m_rate; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void jumpSmoothers();

    juce::SmoothedValue<float> m_amount;
    juce::SmoothedValue<float> m_levelIn;
    juce::SmoothedValue<float> m_levelOut;
    double m_phase = 0.0;
    float m_rate = 0.5f;
    double m_sampleRate = kDefaultSampleRate;
};

} // namespace tovel
