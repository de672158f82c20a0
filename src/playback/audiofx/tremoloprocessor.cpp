/*
 * Multiplies all channels by one gain per frame, taken from an LFO whose phase runs on from block
 * to block until prepare() or reset() sets it back to 0.
 */
#include "playback/audiofx/tremoloprocessor.h"

#include "playback/audiofx/lfo.h"

namespace tovel {

TremoloProcessor::TremoloProcessor()
{
    m_depth.setCurrentAndTargetValue(0.0f);
}

void TremoloProcessor::setFrequency(float hz)
{
    m_frequency = std::clamp(hz, 0.01f, 20000.0f);
}

void TremoloProcessor::setDepth(float depth)
{
    m_depth.setTargetValue(std::clamp(depth, 0.0f, 1.0f));
}

void TremoloProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    m_depth.reset(smoothingSteps(m_sampleRate));
    m_phase = 0.0;
}

void TremoloProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    // In cycles per sample. A new frequency changes only this step, so the phase carries on
    // without a jump.
    const double increment = m_frequency / m_sampleRate;
    for (std::size_t i = 0; i < frames; ++i) {
        // At depth 0.4 the gain swings between 1 and 0.6; at depth 0 it stays 1.
        const double d = m_depth.getNextValue();
        // A quarter cycle ahead, so that the gain starts at its top.
        const auto g = static_cast<float>(audiofx::lfoValue(m_phase + 0.25) * d + (1.0 - d));
        for (std::size_t c = 0; c < channels; ++c)
            block.getChannelPointer(c)[i] *= g;
        audiofx::advanceLfoPhase(m_phase, increment);
    }
}

void TremoloProcessor::reset()
{
    m_depth.setCurrentAndTargetValue(m_depth.getTargetValue());
    m_phase = 0.0;
}

} // namespace tovel
