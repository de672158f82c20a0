#include "playback/audiofx/threebandeqprocessor.h"

#include <algorithm>
#include <cmath>

namespace tovel {

ThreeBandEqProcessor::ThreeBandEqProcessor()
{
    design();
}

void ThreeBandEqProcessor::setLow(float decibels)
{
    m_low = decibels;
    design();
}

void ThreeBandEqProcessor::setMid(float decibels)
{
    m_mid = decibels;
    design();
}

void ThreeBandEqProcessor::setHigh(float decibels)
{
    m_high = decibels;
    design();
}

float ThreeBandEqProcessor::bandGain(float decibels)
{
    constexpr float kFloor = 1e-5f;
    // Boosts stop at 120 dB: a document may carry any number, and past about 770 dB the factor,
    // the coefficients and every sample become infinite.
    constexpr float kCeiling = 1e6f;
    if (!(decibels > -100.0f))
        return kFloor;
    return std::clamp(std::pow(10.0f, decibels / 20.0f), kFloor, kCeiling);
}

void ThreeBandEqProcessor::design()
{
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    const float limit = static_cast<float>(0.45 * m_sampleRate);
    m_lowBand.setDesign(Design::makeLowShelf(m_sampleRate, std::min(110.0f, limit), 0.707f, bandGain(m_low)));
    m_midBand.setDesign(Design::makePeakFilter(m_sampleRate, std::min(1000.0f, limit), 1.2f, bandGain(m_mid)));
    m_highBand.setDesign(Design::makeHighShelf(m_sampleRate, std::min(8000.0f, limit), 0.707f, bandGain(m_high)));
}

void ThreeBandEqProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    design();
    reset();
}

void ThreeBandEqProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    // The three bands in series, all three per sample: their steps interleave, where band after
    // band over the whole block would wait on each filter's previous sample.
    for (std::size_t c = 0; c < channelCount(block); ++c) {
        float *samples = block.getChannelPointer(c);
        auto low = m_lowBand.section(c);
        auto mid = m_midBand.section(c);
        auto high = m_highBand.section(c);
        for (std::size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = high.processSample(mid.processSample(low.processSample(samples[i])));
        m_lowBand.finishBlock(c, low);
        m_midBand.finishBlock(c, mid);
        m_highBand.finishBlock(c, high);
    }
}

void ThreeBandEqProcessor::reset()
{
    m_lowBand.reset();
    m_midBand.reset();
    m_highBand.reset();
}

} // namespace tovel
