/*
 * Compresses the whole block in place and then applies the make-up gain, which therefore has no
 * influence on the level the compressor sees. The threshold is handed on as given, the ratio and
 * the times with a lower limit. The make-up gain is held twice: as the plain value that makeup()
 * reports and as the target of the smoother.
 */
#include "playback/audiofx/compressorprocessor.h"

namespace tovel {

CompressorProcessor::CompressorProcessor()
{
    m_makeup.setCurrentAndTargetValue(m_makeupValue);
}

void CompressorProcessor::setThreshold(float decibels)
{
    m_compressor.setThreshold(decibels);
}

void CompressorProcessor::setRatio(float ratio)
{
    m_compressor.setRatio(std::max(1.0f, ratio));
}

void CompressorProcessor::setAttack(float milliseconds)
{
    m_compressor.setAttack(std::max(0.01f, milliseconds));
}

void CompressorProcessor::setRelease(float milliseconds)
{
    m_compressor.setRelease(std::max(0.01f, milliseconds));
}

void CompressorProcessor::setMakeup(float gain)
{
    m_makeupValue = std::max(0.0f, gain);
    m_makeup.setTargetValue(m_makeupValue);
}

void CompressorProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_compressor.prepare(spec);
    m_makeup.reset(smoothingSteps(spec.sampleRate));
    // The first block after preparing starts at the set gain and does not glide towards it.
    m_makeup.setCurrentAndTargetValue(m_makeupValue);
}

void CompressorProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    // Only the first `channels` entries are filled; the count passed along keeps the others, which
    // stay null, out of use.
    float *samples[kMaxChannels] = {};
    for (std::size_t c = 0; c < channels; ++c)
        samples[c] = block.getChannelPointer(c);
    m_compressor.process(samples, channels, block.getNumSamples());
    applySmoothedGain(block, channels, m_makeup);
}

void CompressorProcessor::reset()
{
    m_compressor.reset();
    m_makeup.setCurrentAndTargetValue(m_makeupValue);
}

} // namespace tovel
