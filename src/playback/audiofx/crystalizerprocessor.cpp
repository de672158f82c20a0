/*
 * Adds to each sample the intensity times its difference from the sample before, rounds the sum to
 * a grid and clamps it. The previous input, not the output, is kept per channel across blocks, so
 * the rounding never feeds back into the differences. The intensity moves frame by frame, whereas
 * the grid is fixed for a block. An intensity of 0 still quantises.
 */
#include "playback/audiofx/crystalizerprocessor.h"

namespace tovel {

CrystalizerProcessor::CrystalizerProcessor()
{
    m_intensity.setCurrentAndTargetValue(0.0f);
}

void CrystalizerProcessor::setIntensity(float intensity)
{
    m_intensity.setTargetValue(intensity);
}

void CrystalizerProcessor::setColors(float colors)
{
    m_colors = std::clamp(colors, 2.0f, 256.0f);
}

void CrystalizerProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_intensity.reset(smoothingSteps(spec.sampleRate));
    std::fill(std::begin(m_previous), std::end(m_previous), 0.0f);
}

void CrystalizerProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    const float step = 2.0f / m_colors;
    for (std::size_t i = 0; i < frames; ++i) {
        const float k = m_intensity.getNextValue();
        for (std::size_t c = 0; c < channels; ++c) {
            float &sample = block.getChannelPointer(c)[i];
            const float x = sample;
            const float d = x - m_previous[c];
            m_previous[c] = x;
            // With 8 colours the step is 0.25: at intensity 1, a sample of 0.5 after one of 0.3
            // becomes 0.7 and is rounded to 0.75.
            const float y = std::round((x + k * d) / step) * step;
            // Sharpening can overshoot: 0.9 after 0.1 at intensity 1 gives 1.7.
            sample = std::clamp(y, -1.0f, 1.0f);
        }
    }
}

void CrystalizerProcessor::reset()
{
    m_intensity.setCurrentAndTargetValue(m_intensity.getTargetValue());
    std::fill(std::begin(m_previous), std::end(m_previous), 0.0f);
}

} // namespace tovel
