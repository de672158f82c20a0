#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// Sharpens the signal by its first difference and quantises it to a number of colour steps
// ("crystalizer").
class CrystalizerProcessor final : public AudioEffectProcessor {
public:
    CrystalizerProcessor();

    void setIntensity(float intensity); // smoothed, any value
    void setColors(float colors);       // 2..256 steps over -1..1

    float colors() const { return m_colors; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    juce::SmoothedValue<float> m_intensity;
    float m_colors = 8.0f;
    float m_previous[kMaxChannels] = {0.0f, 0.0f};
};

} // namespace tovel
