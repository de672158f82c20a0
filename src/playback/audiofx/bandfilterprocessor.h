#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/biquad.h"

namespace tovel {

// One second-order high-pass, low-pass or band-pass filter; the building block of the voice effects.
class BandFilterProcessor final : public AudioEffectProcessor {
public:
    enum class Mode { HighPass = 0, LowPass = 1, BandPass = 2 };

    BandFilterProcessor(Mode mode, float frequency);

    // Stored as given; limited to 20 Hz .. 0.45 x rate only when designing.
    void setFrequency(float hz);
    void setWidth(float hz); // the band-pass bandwidth

    Mode mode() const { return m_mode; }
    float frequency() const { return m_frequency; }
    // The frequency the filter is designed at for the present rate.
    float designFrequency() const;
    // The band-pass Q for the present frequency and width.
    float bandPassQ() const;

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void design();

    audiofx::Biquad m_filter;
    Mode m_mode;
    double m_sampleRate = kDefaultSampleRate;
    float m_frequency;
    float m_width = 1000.0f;
};

} // namespace tovel
