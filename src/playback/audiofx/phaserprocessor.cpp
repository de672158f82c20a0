/*
 * Applies an input gain, JUCE's phaser and an output gain in place. The phaser's settings go
 * straight to it, except for the centre, which is also kept here because its usable value depends
 * on the sample rate. The two gains ramp, and reset ends their ramps.
 */
#include "playback/audiofx/phaserprocessor.h"

namespace tovel {

PhaserProcessor::PhaserProcessor()
{
    m_inGain.setCurrentAndTargetValue(1.0f);
    m_outGain.setCurrentAndTargetValue(1.0f);
}

void PhaserProcessor::setInGain(float gain)
{
    m_inGain.setTargetValue(std::max(0.0f, gain));
}

void PhaserProcessor::setOutGain(float gain)
{
    m_outGain.setTargetValue(std::max(0.0f, gain));
}

float PhaserProcessor::centreFrequency() const
{
    // m_centre stays as it was set and is fitted to the rate on each call, so the result follows a
    // new rate.
    return designableFrequency(m_centre, m_sampleRate);
}

void PhaserProcessor::setDelay(float position)
{
    // Higher positions lower the centre: position 1 gives 1240 Hz.
    m_centre = 1500.0f - 260.0f * std::clamp(position, 0.0f, 5.0f);
    m_phaser.setCentreFrequency(centreFrequency());
}

void PhaserProcessor::setDecay(float feedback)
{
    // Feedback below 1 lets the resonance die away.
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
    // Equal parts of dry and shifted signal cancel fully where the shift reaches half a cycle,
    // which gives the deepest notches.
    m_phaser.setMix(0.5f);
    // The phaser maps its centre against the rate, so a centre set before prepare is set again.
    m_phaser.setCentreFrequency(centreFrequency());
    // Resetting a smoother's ramp also puts it at its target.
    const int steps = smoothingSteps(spec.sampleRate);
    m_inGain.reset(steps);
    m_outGain.reset(steps);
}

void PhaserProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    // The phaser processes every channel of the block it is given, so it gets only the counted
    // ones.
    auto used = block.getSubsetChannelBlock(0, channels);
    applySmoothedGain(used, channels, m_inGain);
    m_phaser.process(juce::dsp::ProcessContextReplacing<float>(used));
    applySmoothedGain(used, channels, m_outGain);
}

void PhaserProcessor::reset()
{
    m_phaser.reset();
    m_inGain.setCurrentAndTargetValue(m_inGain.getTargetValue());
    m_outGain.setCurrentAndTargetValue(m_outGain.getTargetValue());
}

} // namespace tovel
