#include "playback/audiofx/chorusprocessor.h"

namespace tovel {

namespace {

void applyGain(juce::dsp::AudioBlock<float> &block, std::size_t channels, juce::SmoothedValue<float> &gain)
{
    for (std::size_t i = 0; i < block.getNumSamples(); ++i) {
        const float g = gain.getNextValue();
        for (std::size_t c = 0; c < channels; ++c)
            block.getChannelPointer(c)[i] *= g;
    }
}

} // namespace

ChorusProcessor::ChorusProcessor()
{
    m_inGain.setCurrentAndTargetValue(m_inGainValue);
    m_outGain.setCurrentAndTargetValue(m_outGainValue);
}

void ChorusProcessor::setInGain(float gain)
{
    m_inGainValue = std::max(0.0f, gain);
    m_inGain.setTargetValue(m_inGainValue);
}

void ChorusProcessor::setOutGain(float gain)
{
    m_outGainValue = std::max(0.0f, gain);
    m_outGain.setTargetValue(m_outGainValue);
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
    const int steps = smoothingSteps(spec.sampleRate);
    m_inGain.reset(steps);
    m_outGain.reset(steps);
    m_inGain.setCurrentAndTargetValue(m_inGainValue);
    m_outGain.setCurrentAndTargetValue(m_outGainValue);
}

void ChorusProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    auto used = block.getSubsetChannelBlock(0, channels);
    applyGain(used, channels, m_inGain);
    m_chorus.process(juce::dsp::ProcessContextReplacing<float>(used));
    applyGain(used, channels, m_outGain);
}

void ChorusProcessor::reset()
{
    m_chorus.reset();
    m_inGain.setCurrentAndTargetValue(m_inGainValue);
    m_outGain.setCurrentAndTargetValue(m_outGainValue);
}

} // namespace tovel
