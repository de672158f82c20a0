#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/peakcompressor.h"

namespace tovel {

// A feed-forward compressor with a smoothed make-up gain ("compressor", "tape").
class CompressorProcessor final : public AudioEffectProcessor {
public:
    CompressorProcessor();

    void setThreshold(float decibels);
    void setRatio(float ratio);            // at least 1
    void setAttack(float milliseconds);    // at least 0.01
    void setRelease(float milliseconds);   // at least 0.01
    void setMakeup(float gain);            // linear, at least 0

    float makeup() const { return m_makeupValue; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    audiofx::PeakCompressor m_compressor;
    juce::SmoothedValue<float> m_makeup;
    float m_makeupValue = 1.0f;
};

} // namespace tovel
