/*
 * Passes samples in place through a juce::dsp::NoiseGate, which follows the level of each channel
 * separately, so whole channels can run one after the other. The setters limit their values before
 * the gate sees them.
 */
#include "playback/audiofx/gateprocessor.h"

namespace tovel {

void GateProcessor::setThreshold(float level)
{
    // The floor keeps the threshold finite even for a level of 0.
    m_thresholdDecibels = std::max(-100.0f, levelToDecibels(level));
    m_gate.setThreshold(m_thresholdDecibels);
}

void GateProcessor::setRatio(float ratio)
{
    // At a ratio of 1 the gate leaves the level unchanged.
    m_gate.setRatio(std::max(1.0f, ratio));
}

void GateProcessor::setAttack(float milliseconds)
{
    m_gate.setAttack(std::max(0.01f, milliseconds));
}

void GateProcessor::setRelease(float milliseconds)
{
    m_gate.setRelease(std::max(0.01f, milliseconds));
}

void GateProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_gate.prepare(spec);
}

void GateProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    for (std::size_t c = 0; c < channels; ++c) {
        float *samples = block.getChannelPointer(c);
        for (std::size_t i = 0; i < frames; ++i)
            samples[i] = m_gate.processSample(static_cast<int>(c), samples[i]);
    }
}

void GateProcessor::reset()
{
    m_gate.reset();
}

} // namespace tovel
