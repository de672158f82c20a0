/*
 * Mixes each channel with a copy of itself whose delay an oscillator sweeps, and feeds part of
 * that copy back into the line. All channels share one phase, which moves on once per frame and
 * carries over between blocks, so the sweep runs on without a break. The settings are plain values
 * without ramps.
 */
#include "playback/audiofx/flangerprocessor.h"

#include "playback/audiofx/lfo.h"

namespace tovel {

void FlangerProcessor::setDelay(float milliseconds)
{
    m_delay = std::clamp(milliseconds, 0.0f, 50.0f);
}

void FlangerProcessor::setDepth(float milliseconds)
{
    m_depth = std::clamp(milliseconds, 0.0f, 50.0f);
}

void FlangerProcessor::setRegen(float percent)
{
    // Staying below 100 percent in either direction makes the regeneration die away instead of
    // building up.
    m_regen = std::clamp(percent, -95.0f, 95.0f);
}

void FlangerProcessor::setMix(float percent)
{
    m_mix = std::clamp(percent, 0.0f, 100.0f);
}

void FlangerProcessor::setSpeed(float hz)
{
    m_speed = std::clamp(hz, 0.01f, 20.0f);
}

void FlangerProcessor::setPhase(float degrees)
{
    m_phaseOffset = degrees / 360.0f;
}

void FlangerProcessor::setInvert(float on)
{
    m_invert = on >= 0.5f;
}

void FlangerProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    // 120 ms of room, as base delay and depth can add up to 100 ms.
    m_delayLine.setMaximumDelayInSamples(std::max(64, 4 + static_cast<int>(0.12 * m_sampleRate)));
    m_delayLine.prepare(spec);
    m_delayLine.reset();
    m_phase = 0.0;
}

void FlangerProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    const float wet = m_mix / 100.0f;
    const float feedback = m_regen / 100.0f;
    // Dry and wet in phase add up to 1 + wet; at a mix of 100 the factor is 0.5.
    const float norm = 1.0f / (1.0f + wet);
    const double samplesPerMs = m_sampleRate / 1000.0;
    const double increment = m_speed / m_sampleRate;
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
            // The sum may leave the range 0 to 1; the sine repeats, so it needs no wrapping.
            const double phase = c == 0 ? m_phase : m_phase + m_phaseOffset;
            const auto delay = static_cast<float>(
                std::max(1.0, (m_delay + audiofx::lfoValue(phase) * m_depth) * samplesPerMs));
            float &sample = block.getChannelPointer(c)[i];
            const float x = sample;
            // With the defaults of 5 and 2 ms at 48 kHz the delay sweeps between 240 and 336
            // samples.
            const float y = m_delayLine.popSample(static_cast<int>(c), delay);
            m_delayLine.pushSample(static_cast<int>(c), x + y * feedback);
            const float out = (x + y * wet) * norm;
            // Inverted only after the line was fed, so the regeneration keeps its sign.
            sample = (m_invert && c == 1) ? -out : out;
        }
        audiofx::advanceLfoPhase(m_phase, increment);
    }
}

void FlangerProcessor::reset()
{
    m_delayLine.reset();
    m_phase = 0.0;
}

} // namespace tovel
