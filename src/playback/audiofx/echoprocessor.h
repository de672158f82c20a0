#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/delayline.h"

namespace tovel {

// A single repeat of the input after a delay, at the level `decay`, between smoothed input and
// output levels ("echo"). There is no feedback path.
class EchoProcessor final : public AudioEffectProcessor {
public:
    EchoProcessor();

    void setInGain(float gain);        // linear, at least 0, smoothed
    void setOutGain(float gain);       // linear, at least 0, smoothed
    void setDelay(float milliseconds); // 1..1000
    void setDecay(float decay);        // 0..1, smoothed

    float delay() const { return m_delay; }
    int maximumDelaySamples() const { return m_delayLine.getMaximumDelayInSamples(); }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void jumpSmoothers();

    audiofx::DelayLine m_delayLine{65536};
    juce::SmoothedValue<float> m_inGain;
    juce::SmoothedValue<float> m_outGain;
    juce::SmoothedValue<float> m_decay;
    float m_delay = 60.0f;
    double m_sampleRate = kDefaultSampleRate;
};

} // namespace tovel
