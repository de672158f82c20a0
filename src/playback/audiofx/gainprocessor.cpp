#include "playback/audiofx/gainprocessor.h"

namespace tovel {

GainProcessor::GainProcessor(float gain)
{
    m_gain.setCurrentAndTargetValue(gain);
}

void GainProcessor::setGain(float gain)
{
    m_gain.setTargetValue(gain);
}

void GainProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    // Resetting the ramp also puts the smoother at its target.
    m_gain.reset(smoothingSteps(spec.sampleRate));
}

void GainProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    applySmoothedGain(block, channelCount(block), m_gain);
}

void GainProcessor::reset()
{
    m_gain.setCurrentAndTargetValue(m_gain.getTargetValue());
}

} // namespace tovel
