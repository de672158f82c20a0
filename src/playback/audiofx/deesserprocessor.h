#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/biquad.h"

namespace tovel {

// Removes a share of the sibilant band in proportion to that band's level ("deesser"). The band is
// found by a high-pass side chain whose cut-off the frequency parameter places between 2 and 12 kHz.
class DeEsserProcessor final : public AudioEffectProcessor {
public:
    DeEsserProcessor();

    void setIntensity(float intensity); // 0..1
    void setAmount(float amount);       // 0..1, the largest share of the band removed
    void setFrequency(float position);  // 0..1

    // The side chain's cut-off in Hz for the present frequency and rate.
    float sidechainCutoff() const;

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void designSidechain();
    void processSlice(juce::dsp::AudioBlock<float> &block);

    audiofx::Biquad m_sidechainFilter;
    juce::AudioBuffer<float> m_sidechain;
    juce::SmoothedValue<float> m_intensity;
    juce::SmoothedValue<float> m_amount;
    double m_sampleRate = kDefaultSampleRate;
    float m_frequency = 0.5f;
    float m_envelope[kMaxChannels] = {0.0f, 0.0f};
    float m_attackCoeff = 0.0f;
    float m_releaseCoeff = 0.0f;
};

} // namespace tovel
