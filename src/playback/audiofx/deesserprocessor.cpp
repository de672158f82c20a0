/*
 * Subtracts from each sample a varying share of its own high-passed copy. process() cuts the block
 * into slices that fit m_sidechain; processSlice() copies the input there, filters the copy,
 * follows its level per channel and derives the share from that level. Filter state, envelopes and
 * smoothers carry on from slice to slice and block to block. Until prepare() has given m_sidechain
 * a size, process() leaves the block unchanged.
 */
#include "playback/audiofx/deesserprocessor.h"

namespace tovel {

namespace {

// The weight of the old value in a one-pole follower, such that 1/e of a step remains after the
// given time. At 48 kHz, 1 ms gives about 0.979 and 60 ms about 0.99965.
float followerCoefficient(double seconds, double sampleRate)
{
    return static_cast<float>(std::exp(-1.0 / (seconds * sampleRate)));
}

} // namespace

DeEsserProcessor::DeEsserProcessor()
{
    m_intensity.setCurrentAndTargetValue(0.0f);
    m_amount.setCurrentAndTargetValue(0.0f);
    m_attackCoeff = followerCoefficient(0.001, m_sampleRate);
    m_releaseCoeff = followerCoefficient(0.06, m_sampleRate);
    designSidechain();
}

void DeEsserProcessor::setIntensity(float intensity)
{
    m_intensity.setTargetValue(std::clamp(intensity, 0.0f, 1.0f));
}

void DeEsserProcessor::setAmount(float amount)
{
    m_amount.setTargetValue(std::clamp(amount, 0.0f, 1.0f));
}

void DeEsserProcessor::setFrequency(float position)
{
    m_frequency = std::clamp(position, 0.0f, 1.0f);
    designSidechain();
}

float DeEsserProcessor::sidechainCutoff() const
{
    const float cutoff = 2000.0f + 10000.0f * m_frequency;
    if (cutoff < 1000.0f)
        return 1000.0f;
    // A position of 0.5 asks for 7000 Hz and 1 for 12000. At a rate of 22050 Hz the latter is held
    // at about 9922 Hz, below half the rate, as the filter design needs.
    return std::min(cutoff, static_cast<float>(0.45 * m_sampleRate));
}

void DeEsserProcessor::designSidechain()
{
    // The design is normalised in place, so a redesign never allocates.
    m_sidechainFilter.setDesign(juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass(m_sampleRate, sidechainCutoff()));
}

void DeEsserProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    // Stored first, because the cut-off limit, the filter design and both follower coefficients
    // depend on it.
    m_sampleRate = spec.sampleRate;
    designSidechain();
    m_sidechain.setSize(static_cast<int>(spec.numChannels), static_cast<int>(spec.maximumBlockSize));
    const int steps = smoothingSteps(m_sampleRate);
    m_intensity.reset(steps);
    m_amount.reset(steps);
    m_attackCoeff = followerCoefficient(0.001, m_sampleRate);
    m_releaseCoeff = followerCoefficient(0.06, m_sampleRate);
    m_sidechainFilter.reset();
    m_sidechain.clear();
    std::fill(std::begin(m_envelope), std::end(m_envelope), 0.0f);
}

void DeEsserProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t capacity = static_cast<std::size_t>(m_sidechain.getNumSamples());
    // A capacity of 0 must not reach the loop below, where start would never advance.
    if (capacity == 0 || m_sidechain.getNumChannels() < 1)
        return;
    // Blocks are never longer than the prepared maximum; longer ones are taken in slices.
    for (std::size_t start = 0; start < block.getNumSamples(); start += capacity) {
        // With a capacity of 512, a block of 1200 samples is taken as 512, 512 and 176.
        auto slice = block.getSubBlock(start, std::min(capacity, block.getNumSamples() - start));
        processSlice(slice);
    }
}

void DeEsserProcessor::processSlice(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels =
        std::min(channelCount(block), static_cast<std::size_t>(m_sidechain.getNumChannels()));
    const std::size_t frames = block.getNumSamples();
    // Filtering works in place, so it is given a copy; the untouched input is needed for the
    // subtraction at the end.
    for (std::size_t c = 0; c < channels; ++c)
        std::copy_n(block.getChannelPointer(c), frames, m_sidechain.getWritePointer(static_cast<int>(c)));
    auto sidechain = juce::dsp::AudioBlock<float>(m_sidechain).getSubsetChannelBlock(0, channels).getSubBlock(0, frames);
    m_sidechainFilter.process(m_sidechain.getArrayOfWritePointers(), channels, frames);

    for (std::size_t i = 0; i < frames; ++i) {
        const float k = m_intensity.getNextValue();
        const float a = m_amount.getNextValue();
        for (std::size_t c = 0; c < channels; ++c) {
            const float s = sidechain.getSample(static_cast<int>(c), static_cast<int>(i));
            const float level = std::abs(s);
            // The larger coefficient keeps more of the old envelope, so the level is followed
            // quickly upwards (1 ms) and slowly downwards (60 ms).
            const float coeff = level > m_envelope[c] ? m_attackCoeff : m_releaseCoeff;
            m_envelope[c] = (1.0f - coeff) * level + coeff * m_envelope[c];
            // The share grows with the band's level up to the amount: an envelope of 0.1 at
            // intensity 0.5 gives 0.2, which an amount of 0.15 limits to 0.15. As the amount is at
            // most 1, no more than the whole band is taken out.
            const float reduction = std::min(a, std::max(0.0f, m_envelope[c] * k * 4.0f));
            block.getChannelPointer(c)[i] -= reduction * s;
        }
    }
}

void DeEsserProcessor::reset()
{
    // The smoothers jump to the values last set, so a reset loses the signal history but no
    // settings.
    m_intensity.setCurrentAndTargetValue(m_intensity.getTargetValue());
    m_amount.setCurrentAndTargetValue(m_amount.getTargetValue());
    m_sidechainFilter.reset();
    m_sidechain.clear();
    std::fill(std::begin(m_envelope), std::end(m_envelope), 0.0f);
}

} // namespace tovel
