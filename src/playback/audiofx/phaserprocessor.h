#pragma once

#include "playback/audiofx/audioeffectprocessor.h"

namespace tovel {

// An all-pass phaser between smoothed input and output levels ("phaser").
class PhaserProcessor final : public AudioEffectProcessor {
public:
    PhaserProcessor();

    void setInGain(float gain);    // linear, at least 0, smoothed
    void setOutGain(float gain);   // linear, at least 0, smoothed
    // A position from 0 (centre 1500 Hz) to 5 (centre 200 Hz), not a time.
    void setDelay(float position);
    void setDecay(float feedback); // 0..0.95
    void setSpeed(float hz);       // 0.01..99

    // The centre frequency in Hz for the present position and rate.
    float centreFrequency() const;

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    juce::dsp::Phaser<float> m_phaser;
    juce::SmoothedValue<float> m_inGain;
    juce::SmoothedValue<float> m_outGain;
    float m_centre = 1300.0f; // the phaser's own default until a position is set
    double m_sampleRate = kDefaultSampleRate;
};

} // namespace tovel
