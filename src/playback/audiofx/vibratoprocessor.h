#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/delayline.h"

namespace tovel {

// Pitch wobble from a delay swinging around 2.5 ms ("vibrato", the flutter of "vinyl").
class VibratoProcessor final : public AudioEffectProcessor {
public:
    VibratoProcessor();

    void setFrequency(float hz); // 0.01..100
    void setDepth(float depth);  // 0..1 of the 2.5 ms centre, smoothed

    float frequency() const { return m_frequency; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    audiofx::DelayLine m_delayLine{2048};
    juce::SmoothedValue<float> m_depth;
    double m_phase = 0.0;
    float m_frequency = 4.0f;
    double m_sampleRate = kDefaultSampleRate;
};

} // namespace tovel
