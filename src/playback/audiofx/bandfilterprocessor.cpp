/*
 * Runs one biquad whose coefficients are computed again whenever the frequency, the width or the
 * sample rate is set. The setters and prepare() store the new value first and then call design(),
 * so process() only filters. A redesign keeps the filter's two state values, and the signal
 * carries on through a change of frequency; prepare() and reset() are what clears them.
 */
#include "playback/audiofx/bandfilterprocessor.h"

namespace tovel {

BandFilterProcessor::BandFilterProcessor(Mode mode, float frequency)
    : m_mode(mode)
    , m_frequency(frequency)
{
    design();
}

void BandFilterProcessor::setFrequency(float hz)
{
    m_frequency = hz;
    design();
}

void BandFilterProcessor::setWidth(float hz)
{
    m_width = hz;
    design();
}

float BandFilterProcessor::designFrequency() const
{
    return designableFrequency(m_frequency, m_sampleRate);
}

float BandFilterProcessor::bandPassQ() const
{
    // Centre over bandwidth: 1000 Hz with a width of 500 gives a Q of 2, while a width of 10 would
    // give 100 and is held at 20. Counting the width as at least 1 Hz keeps the divisor off zero.
    return std::clamp(designFrequency() / std::max(1.0f, m_width), 0.1f, 20.0f);
}

void BandFilterProcessor::design()
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const float f = designFrequency();
    switch (m_mode) {
    case Mode::HighPass:
        m_filter.setDesign(Design::makeHighPass(m_sampleRate, f));
        break;
    case Mode::LowPass:
        m_filter.setDesign(Design::makeLowPass(m_sampleRate, f));
        break;
    case Mode::BandPass:
        m_filter.setDesign(Design::makeBandPass(m_sampleRate, f, bandPassQ()));
        break;
    }
}

void BandFilterProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    design();
    m_filter.reset();
}

void BandFilterProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    float *channels[kMaxChannels] = {};
    for (std::size_t c = 0; c < channelCount(block); ++c)
        channels[c] = block.getChannelPointer(c);
    m_filter.process(channels, channelCount(block), block.getNumSamples());
}

void BandFilterProcessor::reset()
{
    m_filter.reset();
}

} // namespace tovel
