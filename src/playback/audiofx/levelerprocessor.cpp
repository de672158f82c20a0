/*
 * Follows the loudest channel's level, derives the gain that would bring it to the target peak,
 * and moves the real gain there in small steps. All channels get the same gain, which keeps their
 * balance. Envelope and gain carry over from block to block.
 */
#include "playback/audiofx/levelerprocessor.h"

namespace tovel {

LevelerProcessor::LevelerProcessor()
{
    computeCoefficients(kDefaultSampleRate);
}

void LevelerProcessor::setStrength(float strength)
{
    m_strength = std::clamp(strength, 1.0f, 50.0f);
}

void LevelerProcessor::setPeak(float peak)
{
    m_peak = std::clamp(peak, 0.05f, 1.0f);
}

void LevelerProcessor::computeCoefficients(double sampleRate)
{
    // After 0.4 seconds of silence the envelope is down to about 37 percent.
    m_releaseCoeff = static_cast<float>(std::exp(-1.0 / (0.4 * sampleRate)));
    // The slew per second stays the same at every rate.
    m_riseStep = static_cast<float>(0.0005 * 48000.0 / std::max(1.0, sampleRate));
    // At 48 kHz the gain can fall by 48 per second, twice as fast as it rises.
    m_fallStep = static_cast<float>(0.001 * 48000.0 / std::max(1.0, sampleRate));
}

void LevelerProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    computeCoefficients(spec.sampleRate);
    m_gain = 1.0f;
    m_envelope = 0.0f;
}

void LevelerProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    for (std::size_t i = 0; i < frames; ++i) {
        float p = 0.0f;
        for (std::size_t c = 0; c < channels; ++c)
            p = std::max(p, std::abs(block.getChannelPointer(c)[i]));
        // Rises at once, falls slowly.
        if (p > m_envelope)
            m_envelope = p;
        else
            m_envelope = (1.0f - m_releaseCoeff) * p + m_releaseCoeff * m_envelope;

        float target = 1.0f;
        // Near silence the gain heads back to 1 rather than lifting noise, and nothing is divided
        // by 0.
        if (m_envelope > 0.0001f) {
            const float t = m_peak / m_envelope;
            // With peak 0.95 and strength 6, an envelope of 0.19 gives 5, while 0.1 would give 9.5
            // and is held at 6.
            target = t < 1.0f ? 1.0f : std::min(m_strength, t);
        }
        if (target > m_gain)
            m_gain += std::min(target - m_gain, m_riseStep);
        else
            m_gain -= std::min(m_gain - target, m_fallStep);

        for (std::size_t c = 0; c < channels; ++c)
            block.getChannelPointer(c)[i] *= m_gain;
    }
}

void LevelerProcessor::reset()
{
    m_gain = 1.0f;
    m_envelope = 0.0f;
}

} // namespace tovel
