#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/delayline.h"

#include <vector>

namespace tovel {

// A modulated-delay chorus between smoothed input and output levels ("chorus", the motion of
// "underwater"). The chorus itself is juce::dsp::Chorus's, without feedback, computed here in the
// same steps and with the same smoothing: JUCE's own calls its sine through a std::function and its
// delay line out of line for every sample, which made it the dearest processor of a rack.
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
    void updateTargets();
    void jumpChorus();

    juce::SmoothedValue<float> m_inGain;
    juce::SmoothedValue<float> m_outGain;

    // The chorus: a sine oscillator sweeping the delay around its centre, mixed with the dry
    // signal. Rate, depth and mix glide over 50 ms, as JUCE's do.
    juce::dsp::Phase<float> m_phase;
    juce::SmoothedValue<float> m_rate;
    juce::SmoothedValue<float> m_sweep; // the sweep's amplitude: half the depth
    juce::SmoothedValue<float> m_dryLevel;
    juce::SmoothedValue<float> m_wetLevel;
    audiofx::DelayLine m_delayLine;
    float m_lastOutput[kMaxChannels] = {}; // the feedback path, which stays at 0
    // Per frame of a block: the oscillator, the delay and the two levels.
    std::vector<float> m_sweepValues;
    std::vector<audiofx::DelayLine::Delay> m_delays;
    std::vector<float> m_dryLevels;
    std::vector<float> m_wetLevels;

    float m_speed = 1.0f;
    float m_depth = 0.25f; // the chorus's own default
    float m_centreDelay = 7.0f;
    float m_mix = 0.5f;
    double m_sampleRate = kDefaultSampleRate;
};

} // namespace tovel
