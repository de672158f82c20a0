/*
 * For each frame, process() takes one step of the smoothed mix, then per channel either quantises
 * the input anew or repeats the held value, and blends the result with the dry sample. Held values
 * and counters outlive the block, so a hold may span two blocks. A new bit depth or hold length is
 * not smoothed and shows at a channel's next fresh value.
 */
#include "playback/audiofx/bitcrusherprocessor.h"

namespace tovel {

BitCrusherProcessor::BitCrusherProcessor(Mode mode, float bits)
    : m_mode(mode)
    , m_bits(std::clamp(bits, 1.0f, 24.0f))
{
    m_mix.setCurrentAndTargetValue(0.0f);
}

void BitCrusherProcessor::setBits(float bits)
{
    m_bits = std::clamp(bits, 1.0f, 24.0f);
}

void BitCrusherProcessor::setSamples(float samples)
{
    m_samples = std::clamp(samples, 1.0f, 250.0f);
}

void BitCrusherProcessor::setMix(float mix)
{
    m_mix.setTargetValue(std::clamp(mix, 0.0f, 1.0f));
}

float BitCrusherProcessor::quantise(float x) const
{
    // std::round rounds halves away from zero.
    if (m_mode == Mode::Linear) {
        // The grid has steps of 1/s: at 3 bits s is 4, and 0.3 becomes round(1.2) / 4 = 0.25.
        const float s = std::exp2(m_bits - 1.0f);
        return std::round(s * x) / s;
    }
    // Near-silent input becomes 0 here because the logarithm of zero is minus infinity.
    if (std::abs(x) < 1e-6f)
        return 0.0f;
    const float levels = std::max(1.0f, 4.0f * m_bits);
    // Rounds the exponent, so the steps are equal ratios. At 1 bit there are 4 per octave: 0.3 has
    // a log2 of about -1.737, which goes to -1.75 and gives about 0.297.
    const float magnitude = std::exp2(std::round(levels * std::log2(std::abs(x))) / levels);
    return std::copysign(magnitude, x);
}

void BitCrusherProcessor::clearState()
{
    std::fill(std::begin(m_held), std::end(m_held), 0.0f);
    // A counter of 0 makes the very next sample a fresh one, so the zeroed held value is never
    // heard.
    std::fill(std::begin(m_holdCounter), std::end(m_holdCounter), 0);
}

void BitCrusherProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_mix.reset(smoothingSteps(spec.sampleRate));
    clearState();
}

void BitCrusherProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    for (std::size_t i = 0; i < frames; ++i) {
        const float m = m_mix.getNextValue();
        const int hold = static_cast<int>(m_samples);
        for (std::size_t c = 0; c < channels; ++c) {
            float &sample = block.getChannelPointer(c)[i];
            const float x = sample;
            // A hold of 3 sets the counter to 3 and counts it down to 0 over three frames, so one
            // value fills exactly those three.
            if (m_holdCounter[c] < 1) {
                m_held[c] = quantise(x);
                m_holdCounter[c] = hold;
            }
            --m_holdCounter[c];
            sample = (m_held[c] - x) * m + x;
        }
    }
}

void BitCrusherProcessor::reset()
{
    m_mix.setCurrentAndTargetValue(m_mix.getTargetValue());
    clearState();
}

} // namespace tovel
