/*
 * Subtracts the other side's delayed signal from each side of a stereo block and feeds it back
 * crosswise into the delay line. process() ramps feedback, crossfeed and dry mix sample by sample,
 * but reads the delay once a block. prepare() fits the delay line to the sample rate.
 */
#include "playback/audiofx/stereowidenprocessor.h"

namespace tovel {

StereoWidenProcessor::StereoWidenProcessor()
{
    m_feedback.setCurrentAndTargetValue(0.0f);
    m_crossfeed.setCurrentAndTargetValue(0.0f);
    m_dryMix.setCurrentAndTargetValue(0.0f);
}

void StereoWidenProcessor::setDelay(float milliseconds)
{
    m_delay = std::clamp(milliseconds, 1.0f, 100.0f);
}

void StereoWidenProcessor::setFeedback(float feedback)
{
    // Kept below 1 so that what circulates between the sides dies away.
    m_feedback.setTargetValue(std::clamp(feedback, 0.0f, 0.9f));
}

void StereoWidenProcessor::setCrossfeed(float amount)
{
    m_crossfeed.setTargetValue(std::clamp(amount, 0.0f, 0.8f));
}

void StereoWidenProcessor::setDryMix(float mix)
{
    m_dryMix.setTargetValue(std::clamp(mix, 0.0f, 1.0f));
}

// Ends a running ramp at its target, so that the next block starts on the set values.
void StereoWidenProcessor::jumpSmoothers()
{
    m_feedback.setCurrentAndTargetValue(m_feedback.getTargetValue());
    m_crossfeed.setCurrentAndTargetValue(m_crossfeed.getTargetValue());
    m_dryMix.setCurrentAndTargetValue(m_dryMix.getTargetValue());
}

void StereoWidenProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    // Room for 120 ms, above the 100 ms setDelay() allows: at 48 kHz 5764 samples for at most
    // 4800.
    m_delayLine.setMaximumDelayInSamples(std::max(64, 4 + static_cast<int>(0.12 * m_sampleRate)));
    m_delayLine.prepare(spec);
    m_delayLine.reset();
    const int steps = smoothingSteps(m_sampleRate);
    m_feedback.reset(steps);
    m_crossfeed.reset(steps);
    m_dryMix.reset(steps);
    jumpSmoothers();
}

void StereoWidenProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    // Mono passes unchanged, and the ramps stand still.
    if (block.getNumChannels() < 2)
        return;
    float *left = block.getChannelPointer(0);
    float *right = block.getChannelPointer(1);
    const auto delay = static_cast<float>(std::max(1.0, m_delay * m_sampleRate / 1000.0));
    for (std::size_t i = 0; i < block.getNumSamples(); ++i) {
        const float f = m_feedback.getNextValue();
        const float x = m_crossfeed.getNextValue();
        const float w = m_dryMix.getNextValue();
        const float l = left[i];
        const float r = right[i];
        // Both sides are read before either is written, since each push needs the other's delayed
        // sample.
        const float dl = m_delayLine.popSample(0, delay);
        const float dr = m_delayLine.popSample(1, delay);
        m_delayLine.pushSample(0, l + f * dr);
        m_delayLine.pushSample(1, r + f * dl);
        left[i] = w * l - x * dr;
        right[i] = w * r - x * dl;
    }
}

void StereoWidenProcessor::reset()
{
    jumpSmoothers();
    m_delayLine.reset();
}

} // namespace tovel
