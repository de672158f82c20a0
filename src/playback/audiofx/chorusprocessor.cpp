#include "playback/audiofx/chorusprocessor.h"

namespace tovel {

ChorusProcessor::ChorusProcessor()
{
    m_inGain.setCurrentAndTargetValue(1.0f);
    m_outGain.setCurrentAndTargetValue(1.0f);
}

void ChorusProcessor::setInGain(float gain)
{
    m_inGain.setTargetValue(std::max(0.0f, gain));
}

void ChorusProcessor::setOutGain(float gain)
{
    m_outGain.setTargetValue(std::max(0.0f, gain));
}

void ChorusProcessor::setDelay(float milliseconds)
{
    m_chorus.setCentreDelay(std::clamp(milliseconds, 1.0f, 99.0f));
}

void ChorusProcessor::setDecay(float mix)
{
    m_chorus.setMix(std::clamp(mix, 0.0f, 1.0f));
}

void ChorusProcessor::setSpeed(float hz)
{
    m_chorus.setRate(std::clamp(hz, 0.01f, 99.0f));
}

void ChorusProcessor::setDepth(float depth)
{
    m_depth = std::clamp(depth / 10.0f, 0.0f, 1.0f);
    m_chorus.setDepth(m_depth);
}

void ChorusProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_chorus.prepare(spec);
    m_chorus.setFeedback(0.0f);
    // Resetting a smoother's ramp also puts it at its target.
    const int steps = smoothingSteps(spec.sampleRate);
    m_inGain.reset(steps);
    m_outGain.reset(steps);
}

void ChorusProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    auto used = block.getSubsetChannelBlock(0, channels);
    applySmoothedGain(used, channels, m_inGain);
    m_chorus.process(juce::dsp::ProcessContextReplacing<float>(used));
    applySmoothedGain(used, channels, m_outGain);
}

void ChorusProcessor::reset()
{
    m_chorus.reset();
    m_inGain.setCurrentAndTargetValue(m_inGain.getTargetValue());
    m_outGain.setCurrentAndTargetValue(m_outGain.getTargetValue());
}

} // namespace tovel
