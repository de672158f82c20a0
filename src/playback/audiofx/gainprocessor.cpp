#include "playback/audiofx/gainprocessor.h"

namespace tovel {

GainProcessor::GainProcessor(float gain)
    : m_gainValue(gain)
{
    m_gain.setCurrentAndTargetValue(m_gainValue);
}

void GainProcessor::setGain(float gain)
{
    m_gainValue = gain;
    m_gain.setTargetValue(m_gainValue);
}

void GainProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_gain.reset(smoothingSteps(spec.sampleRate));
    m_gain.setCurrentAndTargetValue(m_gainValue);
}

void GainProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    for (std::size_t i = 0; i < frames; ++i) {
        const float g = m_gain.getNextValue();
        for (std::size_t c = 0; c < channels; ++c)
            block.getChannelPointer(c)[i] *= g;
    }
}

void GainProcessor::reset()
{
    m_gain.setCurrentAndTargetValue(m_gainValue);
}

} // namespace tovel
