#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// A smoothed input drive into a brick-wall limiter whose ceiling is a linear level ("limiter").
class LimiterProcessor final : public AudioEffectProcessor {
public:
    LimiterProcessor();

    void setDrive(float gain);     // linear, at least 0
    void setCeiling(float level);  // linear; reaches the limiter in dB, at least -100

    float drive() const { return m_driveValue; }
    float ceilingDecibels() const { return m_ceilingDecibels; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    juce::SmoothedValue<float> m_drive;
    juce::dsp::Limiter<float> m_limiter;
    float m_driveValue = 1.0f;
    float m_ceilingDecibels = -10.0f; // the limiter's own default threshold
};

} // namespace tovel
