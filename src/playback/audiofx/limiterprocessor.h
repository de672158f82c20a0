#pragma once

#include "playback/audiofx/audioeffectprocessor.h"
#include "playback/audiofx/peakcompressor.h"

namespace tovel {

// A smoothed input drive into a brick-wall limiter whose ceiling is a linear level ("limiter"). The
// limiter is juce::dsp::Limiter's, computed here in the same steps: a gentle first compressor, a
// near-infinite-ratio one at the ceiling, the make-up to full scale and a final clip.
class LimiterProcessor final : public AudioEffectProcessor {
public:
    LimiterProcessor();

    void setDrive(float gain);     // linear, at least 0
    void setCeiling(float level);  // linear; reaches the limiter in dB, at least -100

    float drive() const { return m_driveValue; }
    float ceilingDecibels() const { return m_ceilingDecibels; }

    void prepare(const juce::dsp::ProcessSpec &spec) override;
    void process(juce::dsp::AudioBlock<float> &block) override;
    void reset() override;

private:
    void updateStages();

    juce::SmoothedValue<float> m_drive;
    audiofx::PeakCompressor m_firstStage;
    audiofx::PeakCompressor m_secondStage;
    juce::SmoothedValue<float> m_outputLevel;
    double m_sampleRate = kDefaultSampleRate;
    float m_driveValue = 1.0f;
    float m_ceilingDecibels = -10.0f; // the limiter's own default threshold
    float m_releaseMs = 100.0f;       // the limiter's own default; 50 from prepare on
};

} // namespace tovel
