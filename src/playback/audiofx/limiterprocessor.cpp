#include "playback/audiofx/limiterprocessor.h"

namespace tovel {

LimiterProcessor::LimiterProcessor()
{
    m_drive.setCurrentAndTargetValue(m_driveValue);
}

void LimiterProcessor::setDrive(float gain)
{
    m_driveValue = std::max(0.0f, gain);
    m_drive.setTargetValue(m_driveValue);
}

void LimiterProcessor::setCeiling(float level)
{
    m_ceilingDecibels = std::max(-100.0f, levelToDecibels(level));
    m_limiter.setThreshold(m_ceilingDecibels);
}

void LimiterProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_drive.reset(smoothingSteps(spec.sampleRate));
    m_drive.setCurrentAndTargetValue(m_driveValue);
    m_limiter.prepare(spec);
    m_limiter.setRelease(50.0f);
}

void LimiterProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    for (std::size_t i = 0; i < frames; ++i) {
        const float gain = m_drive.getNextValue();
        for (std::size_t c = 0; c < channels; ++c)
            block.getChannelPointer(c)[i] *= gain;
    }
    auto used = block.getSubsetChannelBlock(0, channels);
    m_limiter.process(juce::dsp::ProcessContextReplacing<float>(used));
}

void LimiterProcessor::reset()
{
    m_drive.setCurrentAndTargetValue(m_driveValue);
    m_limiter.reset();
}

} // namespace tovel
