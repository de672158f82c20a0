/*
 * Scales a block in place by one gain that ramps towards each newly set value.
 */
#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// A plain smoothed gain.
class GainProcessor final : public AudioEffectProcessor {
public:
    explicit GainProcessor(float gain);

    void setGain(float gain); // linear, any value

    // The value being ramped to, which the audio may not have reached yet.
    float gain() const { return m_gain.getTargetValue(); }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    juce::SmoothedValue<float> m_gain;
};

} // namespace tovel
