#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// Amplitude modulation that starts at full level and swings down to 1 - depth ("tremolo").
class TremoloProcessor final : public AudioEffectProcessor {
public:
    TremoloProcessor();

    void setFrequency(float hz); // 0.01..20000
    void setDepth(float depth);  // 0..1, smoothed

    float frequency() const { return m_frequency; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    juce::SmoothedValue<float> m_depth;
    double m_phase = 0.0;
    float m_frequency = 5.0f;
    double m_sampleRate = kDefaultSampleRate;
};

} // namespace tovel
