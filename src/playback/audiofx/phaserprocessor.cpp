#include "playback/audiofx/phaserprocessor.h"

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

PhaserProcessor::PhaserProcessor()
{
    m_inGain.setCurrentAndTargetValue(m_inGainValue);
    m_outGain.setCurrentAndTargetValue(m_outGainValue);
}

void PhaserProcessor::setInGain(float gain)
{
    m_inGainValue = std::max(0.0f, gain);
    m_inGain.setTargetValue(m_inGainValue);
}

void PhaserProcessor::setOutGain(float gain)
{
    m_outGainValue = std::max(0.0f, gain);
    m_outGain.setTargetValue(m_outGainValue);
}

float PhaserProcessor::centreFrequency() const
{
    if (m_centre < 20.0f)
        return 20.0f;
    return std::min(m_centre, static_cast<float>(0.45 * m_sampleRate));
}

void PhaserProcessor::setDelay(float position)
{
    m_centre = 1500.0f - 260.0f * std::clamp(position, 0.0f, 5.0f);
    m_phaser.setCentreFrequency(centreFrequency());
}

void PhaserProcessor::setDecay(float feedback)
{
    m_phaser.setFeedback(std::clamp(feedback, 0.0f, 0.95f));
}

void PhaserProcessor::setSpeed(float hz)
{
    m_phaser.setRate(std::clamp(hz, 0.01f, 99.0f));
}

void PhaserProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    m_phaser.prepare(spec);
    m_phaser.setDepth(1.0f);
    m_phaser.setMix(0.5f);
    // The phaser maps its centre against the rate, so a centre set before prepare is set again.
    m_phaser.setCentreFrequency(centreFrequency());
    const int steps = smoothingSteps(spec.sampleRate);
    m_inGain.reset(steps);
    m_outGain.reset(steps);
    m_inGain.setCurrentAndTargetValue(m_inGainValue);
    m_outGain.setCurrentAndTargetValue(m_outGainValue);
}

void PhaserProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    auto used = block.getSubsetChannelBlock(0, channels);
    applyGain(used, channels, m_inGain);
    m_phaser.process(juce::dsp::ProcessContextReplacing<float>(used));
    applyGain(used, channels, m_outGain);
}

void PhaserProcessor::reset()
{
    m_phaser.reset();
    m_inGain.setCurrentAndTargetValue(m_inGainValue);
    m_outGain.setCurrentAndTargetValue(m_outGainValue);
}

} // namespace tovel
