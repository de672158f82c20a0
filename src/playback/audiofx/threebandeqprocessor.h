#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/biquad.h"

namespace tovel {

// Low shelf at 110 Hz, peak at 1 kHz and high shelf at 8 kHz, each with a gain in dB ("eq3").
class ThreeBandEqProcessor final : public AudioEffectProcessor {
public:
    ThreeBandEqProcessor();

    void setLow(float decibels);
    void setMid(float decibels);
    void setHigh(float decibels);

    // The linear gain a band at this level gets: cuts at or below -100 dB stay a tiny positive
    // factor, since a factor of 0 makes the peak design divide by zero and the shelves silent, and
    // boosts stop at 120 dB, so that the filters stay finite.
    static float bandGain(float decibels);

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void design();

    audiofx::Biquad m_lowBand;
    audiofx::Biquad m_midBand;
    audiofx::Biquad m_highBand;
    double m_sampleRate = kDefaultSampleRate;
    float m_low = 0.0f;
    float m_mid = 0.0f;
    float m_high = 0.0f;
};

} // namespace tovel
