#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/delayline.h"

namespace tovel {

// Widens the stereo image: each side subtracts the other side's delayed signal, with crosswise
// feedback ("stereowiden"). Silent until a dry mix or crossfeed is set.
class StereoWidenProcessor final : public AudioEffectProcessor {
public:
    StereoWidenProcessor();

    void setDelay(float milliseconds); // 1..100
    void setFeedback(float feedback);  // 0..0.9, smoothed
    void setCrossfeed(float amount);   // 0..0.8, smoothed
    void setDryMix(float mix);         // 0..1, smoothed

    float delay() const { return m_delay; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void jumpSmoothers();

    audiofx::DelayLine m_delayLine{8192};
    juce::SmoothedValue<float> m_feedback;
    juce::SmoothedValue<float> m_crossfeed;
    juce::SmoothedValue<float> m_dryMix;
    float m_delay = 20.0f;
    double m_sampleRate = kDefaultSampleRate;
};

} // namespace tovel
