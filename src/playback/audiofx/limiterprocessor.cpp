/*
 * Drives the signal through two compressors in a row, raises the result by a make-up gain and
 * clips it to -1..1. updateStages derives both the compressor settings and the make-up from the
 * ceiling, so it runs again whenever the ceiling or the release changes. Drive and make-up are
 * ramped; the compressor settings change at once.
 */
#include "playback/audiofx/limiterprocessor.h"

namespace tovel {

LimiterProcessor::LimiterProcessor()
{
    m_drive.setCurrentAndTargetValue(m_driveValue);
    updateStages();
}

void LimiterProcessor::setDrive(float gain)
{
    m_driveValue = std::max(0.0f, gain);
    m_drive.setTargetValue(m_driveValue);
}

void LimiterProcessor::setCeiling(float level)
{
    m_ceilingDecibels = std::max(-100.0f, levelToDecibels(level));
    updateStages();
}

void LimiterProcessor::updateStages()
{
    m_firstStage.setThreshold(-10.0f);
    m_firstStage.setRatio(4.0f);
    m_firstStage.setAttack(2.0f);
    m_firstStage.setRelease(200.0f);
    m_secondStage.setThreshold(m_ceilingDecibels);
    m_secondStage.setRatio(1000.0f);
    m_secondStage.setAttack(0.001f);
    m_secondStage.setRelease(m_releaseMs);
    // What the first stage takes off at its threshold, and the ceiling, made up to full scale.
    const float firstStageRatioInverse = 1.0f / 4.0f;
    // For a ceiling of -10 dB: 10^(7.5 / 40) is about 1.54, times 3.16 for the ceiling, about 4.87
    // in all.
    auto gain = static_cast<float>(std::pow(10.0, 10.0 * (1.0 - firstStageRatioInverse) / 40.0));
    gain *= juce::Decibels::decibelsToGain(-m_ceilingDecibels, -100.0f);
    m_outputLevel.setTargetValue(gain);
}

void LimiterProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    m_drive.reset(smoothingSteps(spec.sampleRate));
    m_drive.setCurrentAndTargetValue(m_driveValue);
    m_firstStage.prepare(spec);
    m_secondStage.prepare(spec);
    // Set before updateStages, which hands it to the second stage.
    m_releaseMs = 50.0f;
    updateStages();
    // Comes after updateStages because it puts the level at its target; from here on changes ramp
    // over 1 ms, 48 samples at 48 kHz.
    m_outputLevel.reset(m_sampleRate, 0.001);
}

void LimiterProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    applySmoothedGain(block, channels, m_drive);
    float *samples[kMaxChannels] = {};
    for (std::size_t c = 0; c < channels; ++c)
        samples[c] = block.getChannelPointer(c);
    m_firstStage.process(samples, channels, frames);
    m_secondStage.process(samples, channels, frames);
    applySmoothedGain(block, channels, m_outputLevel);
    // The clip is what bounds the output: a sample that the second stage holds at the ceiling
    // leaves the make-up at about 1.54.
    for (std::size_t c = 0; c < channels; ++c)
        juce::FloatVectorOperations::clip(block.getChannelPointer(c), block.getChannelPointer(c), -1.0f, 1.0f,
                                          static_cast<int>(frames));
}

void LimiterProcessor::reset()
{
    m_drive.setCurrentAndTargetValue(m_driveValue);
    m_firstStage.reset();
    m_secondStage.reset();
    m_outputLevel.reset(m_sampleRate, 0.001);
}

} // namespace tovel
