/*
 * Plays each channel through a delay that an LFO swings around 2.5 ms, which bends the pitch up
 * and down. All channels share one delay per frame, and the phase carries over between blocks. At
 * depth 0 the sound still comes 2.5 ms late.
 */
#include "playback/audiofx/vibratoprocessor.h"

#include "playback/audiofx/lfo.h"

namespace tovel {

VibratoProcessor::VibratoProcessor()
{
    m_depth.setCurrentAndTargetValue(0.0f);
}

void VibratoProcessor::setFrequency(float hz)
{
    m_frequency = std::clamp(hz, 0.01f, 100.0f);
}

void VibratoProcessor::setDepth(float depth)
{
    m_depth.setTargetValue(std::clamp(depth, 0.0f, 1.0f));
}

void VibratoProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    // The delay peaks at 5 ms, 240 samples at 48 kHz, where this leaves room for 484.
    m_delayLine.setMaximumDelayInSamples(std::max(64, 4 + static_cast<int>(0.01 * m_sampleRate)));
    m_delayLine.prepare(spec);
    m_delayLine.reset();
    m_depth.reset(smoothingSteps(m_sampleRate));
    m_phase = 0.0;
}

void VibratoProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    const double centre = 0.0025 * m_sampleRate;
    const double increment = m_frequency / m_sampleRate;
    for (std::size_t i = 0; i < frames; ++i) {
        const double d = m_depth.getNextValue();
        // At 48 kHz the centre is 120 samples, so depth 0.5 swings from 60 to 180; full depth
        // would reach 0, hence the floor of 1.
        const auto delay =
            static_cast<float>(std::max(1.0, centre + (2.0 * audiofx::lfoValue(m_phase) - 1.0) * d * centre));
        audiofx::advanceLfoPhase(m_phase, increment);
        for (std::size_t c = 0; c < channels; ++c) {
            float &sample = block.getChannelPointer(c)[i];
            m_delayLine.pushSample(static_cast<int>(c), sample);
            sample = m_delayLine.popSample(static_cast<int>(c), delay);
        }
    }
}

void VibratoProcessor::reset()
{
    m_depth.setCurrentAndTargetValue(m_depth.getTargetValue());
    m_delayLine.reset();
    m_phase = 0.0;
}

} // namespace tovel
