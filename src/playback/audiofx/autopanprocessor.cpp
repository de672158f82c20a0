/*
 * Pans by scaling the two channels with one oscillator read half a cycle apart. The setters store
 * targets that process() approaches frame by frame, except the rate, which applies from the next
 * block. prepare() supplies the sample rate and ramp length.
 */
#include "playback/audiofx/autopanprocessor.h"

#include "playback/audiofx/lfo.h"

namespace tovel {

AutoPanProcessor::AutoPanProcessor()
{
    // With these values the gain is exactly 1, so the signal passes unchanged until a parameter is
    // set.
    m_amount.setCurrentAndTargetValue(0.0f);
    m_levelIn.setCurrentAndTargetValue(1.0f);
    m_levelOut.setCurrentAndTargetValue(1.0f);
}

void AutoPanProcessor::setRate(float hz)
{
    m_rate = std::clamp(hz, 0.001f, 100.0f);
}

void AutoPanProcessor::setAmount(float amount)
{
    m_amount.setTargetValue(std::clamp(amount, 0.0f, 1.0f));
}

void AutoPanProcessor::setLevelIn(float gain)
{
    m_levelIn.setTargetValue(std::max(0.0f, gain));
}

void AutoPanProcessor::setLevelOut(float gain)
{
    m_levelOut.setTargetValue(std::max(0.0f, gain));
}

// Ends running ramps at their targets, so that values set before a reset() hold from the first
// frame after it.
void AutoPanProcessor::jumpSmoothers()
{
    m_amount.setCurrentAndTargetValue(m_amount.getTargetValue());
    m_levelIn.setCurrentAndTargetValue(m_levelIn.getTargetValue());
    m_levelOut.setCurrentAndTargetValue(m_levelOut.getTargetValue());
}

void AutoPanProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    const int steps = smoothingSteps(m_sampleRate);
    m_amount.reset(steps);
    m_levelIn.reset(steps);
    m_levelOut.reset(steps);
    jumpSmoothers();
    m_phase = 0.0;
}

void AutoPanProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    const double increment = m_rate / m_sampleRate;
    for (std::size_t i = 0; i < frames; ++i) {
        // Read once per frame, outside the channel loop: a read per channel would give the
        // channels different values and halve the ramp time in stereo.
        const double a = m_amount.getNextValue();
        const double li = m_levelIn.getNextValue();
        const double lo = m_levelOut.getNextValue();
        for (std::size_t c = 0; c < channels; ++c) {
            // Not wrapped here: with m_phase at 0.7, lfoValue() receives 1.2.
            const double phase = c == 0 ? m_phase : m_phase + 0.5;
            // The amount blends the oscillator with a constant 1: an oscillator value of 0.2 at
            // amount 0.5 gives 0.1 + 0.5 = 0.6 before the levels.
            const double gain = (audiofx::lfoValue(phase) * a + (1.0 - a)) * li * lo;
            block.getChannelPointer(c)[i] *= static_cast<float>(gain);
        }
        audiofx::advanceLfoPhase(m_phase, increment);
    }
}

void AutoPanProcessor::reset()
{
    jumpSmoothers();
    m_phase = 0.0;
}

} // namespace tovel
