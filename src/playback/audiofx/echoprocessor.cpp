/*
 * Scales the input, keeps it in a delay line and adds one earlier sample of it back before the
 * output level. The setters only store limited targets, which process turns into sound from its
 * next block on. prepare has to run first, since it sizes the line for the rate and the channels.
 * process then takes one of two loops with the same arithmetic, depending on whether a level is
 * still ramping.
 */
#include "playback/audiofx/echoprocessor.h"

namespace tovel {

EchoProcessor::EchoProcessor()
{
    m_inGain.setCurrentAndTargetValue(1.0f);
    m_outGain.setCurrentAndTargetValue(1.0f);
    m_decay.setCurrentAndTargetValue(0.0f);
}

// The input gain acts before the line, so a change to it reaches the repeat one delay later than
// the direct sound.
void EchoProcessor::setInGain(float gain)
{
    m_inGain.setTargetValue(std::max(0.0f, gain));
}

void EchoProcessor::setOutGain(float gain)
{
    m_outGain.setTargetValue(std::max(0.0f, gain));
}

// Not smoothed: process reads it once per block, so a new delay takes effect as a jump at a block
// boundary.
void EchoProcessor::setDelay(float milliseconds)
{
    m_delay = std::clamp(milliseconds, 1.0f, 1000.0f);
}

void EchoProcessor::setDecay(float decay)
{
    m_decay.setTargetValue(std::clamp(decay, 0.0f, 1.0f));
}

// Ends running ramps at their targets, so the next block can take the steady loop.
void EchoProcessor::jumpSmoothers()
{
    m_inGain.setCurrentAndTargetValue(m_inGain.getTargetValue());
    m_outGain.setCurrentAndTargetValue(m_outGain.getTargetValue());
    m_decay.setCurrentAndTargetValue(m_decay.getTargetValue());
}

void EchoProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    // Room for 1.05 seconds, more than the longest delay: at 48 kHz 50404 samples, against 48000
    // for 1000 ms.
    m_delayLine.setMaximumDelayInSamples(std::max(64, 4 + static_cast<int>(1.05 * m_sampleRate)));
    m_delayLine.prepare(spec);
    m_delayLine.reset();
    const int steps = smoothingSteps(m_sampleRate);
    m_inGain.reset(steps);
    m_outGain.reset(steps);
    m_decay.reset(steps);
    jumpSmoothers();
}

void EchoProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = block.getNumSamples();
    // At 48 kHz, 60 ms gives 2880 samples. The floor of one sample matters because both loops read
    // before they write: a delay of 0 would return the oldest sample in the ring, not the newest.
    const auto delay = m_delayLine.delayOf(static_cast<float>(std::max(1.0, m_delay * m_sampleRate / 1000.0)));
    if (!m_inGain.isSmoothing() && !m_outGain.isSmoothing() && !m_decay.isSmoothing()) {
        // Steady levels, the usual case: channel by channel with constants.
        const float gi = m_inGain.getTargetValue();
        const float go = m_outGain.getTargetValue();
        const float k = m_decay.getTargetValue();
        for (std::size_t c = 0; c < channels; ++c) {
            float *samples = block.getChannelPointer(c);
            auto line = m_delayLine.channel(static_cast<int>(c));
            for (std::size_t i = 0; i < frames; ++i) {
                const float x = gi * samples[i];
                const float y = line.popSample(delay);
                line.pushSample(x);
                // An input of 1 with gi 0.5, k 0.4 and go 2 comes out as 1 now and as 0.4 one
                // delay later.
                samples[i] = (x + k * y) * go;
            }
            m_delayLine.keep(static_cast<int>(c), line);
        }
        return;
    }
    // A ramp must advance once per frame for all channels together, so frames form the outer loop
    // here and every channel's cursors stay open until the end.
    audiofx::DelayLine::Channel lines[kMaxChannels];
    for (std::size_t c = 0; c < channels; ++c)
        lines[c] = m_delayLine.channel(static_cast<int>(c));
    for (std::size_t i = 0; i < frames; ++i) {
        const float gi = m_inGain.getNextValue();
        const float go = m_outGain.getNextValue();
        const float k = m_decay.getNextValue();
        for (std::size_t c = 0; c < channels; ++c) {
            float &sample = block.getChannelPointer(c)[i];
            const float x = gi * sample;
            const float y = lines[c].popSample(delay);
            lines[c].pushSample(x);
            sample = (x + k * y) * go;
        }
    }
    // Without this the cursors would fall back to where the block began.
    for (std::size_t c = 0; c < channels; ++c)
        m_delayLine.keep(static_cast<int>(c), lines[c]);
}

void EchoProcessor::reset()
{
    jumpSmoothers();
    m_delayLine.reset();
}

} // namespace tovel
