#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/delayline.h"

namespace tovel {

// A swept short delay with regeneration mixed into the dry signal ("flanger").
class FlangerProcessor final : public AudioEffectProcessor {
public:
    void setDelay(float milliseconds); // 0..50, the base delay
    void setDepth(float milliseconds); // 0..50, added on top of the base delay by the sweep
    void setRegen(float percent);      // -95..95
    void setMix(float percent);        // 0..100
    void setSpeed(float hz);           // 0.01..20
    void setPhase(float degrees);      // the other channels' phase offset
    void setInvert(float on);          // inverts the right channel from 0.5 on

    float regen() const { return m_regen; }
    bool invert() const { return m_invert; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    audiofx::DelayLine m_delayLine{4096};
    double m_phase = 0.0;
    float m_delay = 5.0f;
    float m_depth = 2.0f;
    float m_regen = 0.0f;
    float m_mix = 71.0f;
    float m_speed = 0.5f;
    float m_phaseOffset = 0.0f;
    bool m_invert = false;
    double m_sampleRate = kDefaultSampleRate;
};

} // namespace tovel
