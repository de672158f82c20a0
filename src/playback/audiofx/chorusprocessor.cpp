/*
 * Delays each channel by a time that one shared sine moves around the centre, and mixes the
 * delayed signal with the input. process() works in passes: input gain, oscillator, delays, level
 * ramps, then each channel's delay line, and last the output gain. The per-frame arrays let both
 * channels use the same delay and levels at a frame while every smoother advances once per frame.
 * prepare() must come before process(), as it sizes the delay line and the arrays for the rate and
 * block size.
 */
#include "playback/audiofx/chorusprocessor.h"

namespace tovel {

namespace {

constexpr std::size_t kMaxBlock = 1024;
// The chorus's constants: the delay swings by up to 20 ms times the sweep around a centre of up to
// 100 ms, and its rate, depth and mix glide over 50 ms.
constexpr float kSweepMs = 20.0f;
constexpr float kMaxCentreDelayMs = 100.0f;
constexpr double kChorusRampSeconds = 0.05;
// Without feedback: the feedback path runs with this factor.
constexpr float kFeedback = 0.0f;

} // namespace

ChorusProcessor::ChorusProcessor()
    : m_sweepValues(kMaxBlock)
    , m_delays(kMaxBlock)
    , m_dryLevels(kMaxBlock)
    , m_wetLevels(kMaxBlock)
{
    m_inGain.setCurrentAndTargetValue(1.0f);
    m_outGain.setCurrentAndTargetValue(1.0f);
    // Targets come first: jumpChorus() puts the smoothers at whatever targets they have by then.
    updateTargets();
    jumpChorus();
}

void ChorusProcessor::setInGain(float gain)
{
    m_inGain.setTargetValue(std::max(0.0f, gain));
}

void ChorusProcessor::setOutGain(float gain)
{
    m_outGain.setTargetValue(std::max(0.0f, gain));
}

void ChorusProcessor::setDelay(float milliseconds)
{
    // Unlike rate, depth and mix, the centre does not glide; the next block uses the new value
    // from its first frame.
    m_centreDelay = std::clamp(milliseconds, 1.0f, 99.0f);
}

void ChorusProcessor::setDecay(float mix)
{
    m_mix = std::clamp(mix, 0.0f, 1.0f);
    updateTargets();
}

void ChorusProcessor::setSpeed(float hz)
{
    m_speed = std::clamp(hz, 0.01f, 99.0f);
    updateTargets();
}

void ChorusProcessor::setDepth(float depth)
{
    m_depth = std::clamp(depth / 10.0f, 0.0f, 1.0f);
    updateTargets();
}

void ChorusProcessor::updateTargets()
{
    m_rate.setTargetValue(m_speed);
    // A depth of 0.25 gives an amplitude of 0.125, which times kSweepMs is a swing of 2.5 ms to
    // either side of the centre.
    m_sweep.setTargetValue(m_depth * 0.5f);
    m_dryLevel.setTargetValue(1.0f - m_mix);
    m_wetLevel.setTargetValue(m_mix);
}

void ChorusProcessor::jumpChorus()
{
    // The ramp length follows the rate, 2400 steps at 48 kHz, so prepare() must store the new rate
    // before calling this.
    const int steps = static_cast<int>(std::floor(kChorusRampSeconds * m_sampleRate));
    for (auto *value : {&m_rate, &m_sweep, &m_dryLevel, &m_wetLevel})
        value->reset(steps);
    m_phase.reset();
    m_delayLine.reset();
    std::fill(std::begin(m_lastOutput), std::end(m_lastOutput), 0.0f);
}

void ChorusProcessor::prepare(const juce::dsp::ProcessSpec &spec)
{
    m_sampleRate = spec.sampleRate;
    // The full swing on top of the largest centre: 20 * 0.5 + 100 = 110 ms, or 5280 samples at 48
    // kHz.
    const auto longest = std::ceil((kSweepMs * 0.5f + kMaxCentreDelayMs) * m_sampleRate / 1000.0);
    m_delayLine.setMaximumDelayInSamples(static_cast<int>(longest));
    m_delayLine.prepare(spec);
    // Sized here so that process() fills the arrays without allocating.
    const std::size_t frames = std::max<std::size_t>(kMaxBlock, spec.maximumBlockSize);
    m_sweepValues.assign(frames, 0.0f);
    m_delays.assign(frames, {});
    m_dryLevels.assign(frames, 0.0f);
    m_wetLevels.assign(frames, 0.0f);
    jumpChorus();
    // Resetting a smoother's ramp also puts it at its target.
    const int steps = smoothingSteps(spec.sampleRate);
    m_inGain.reset(steps);
    m_outGain.reset(steps);
}

void ChorusProcessor::process(juce::dsp::AudioBlock<float> &block)
{
    const std::size_t channels = channelCount(block);
    const std::size_t frames = std::min(block.getNumSamples(), m_delays.size());
    auto used = block.getSubsetChannelBlock(0, channels).getSubBlock(0, frames);
    applySmoothedGain(used, channels, m_inGain);

    // The delay of every frame: the oscillator's sine, scaled by the sweep, around the centre.
    constexpr float pi = juce::MathConstants<float>::pi;
    const float baseIncrement = juce::MathConstants<float>::twoPi / static_cast<float>(m_sampleRate);
    // While the rate glides, each frame needs its own phase increment; once it is steady, one
    // increment serves the whole block. The phase runs from 0 to 2 pi, and taking off pi centres
    // it on zero before the sine.
    if (m_rate.isSmoothing()) {
        for (std::size_t i = 0; i < frames; ++i)
            m_sweepValues[i] = std::sin(m_phase.advance(baseIncrement * m_rate.getNextValue()) - pi);
    } else {
        const float increment = baseIncrement * m_rate.getNextValue();
        for (std::size_t i = 0; i < frames; ++i)
            m_sweepValues[i] = std::sin(m_phase.advance(increment) - pi);
    }
    // Asked once per block: if the sweep arrives at its target midway, getNextValue() goes on
    // returning that target, so the remaining frames are still right.
    const bool sweepSteady = !m_sweep.isSmoothing();
    const float steadySweep = m_sweep.getTargetValue();
    for (std::size_t i = 0; i < frames; ++i) {
        const float sweep = sweepSteady ? steadySweep : m_sweep.getNextValue();
        // A centre of 1 ms at full depth would swing down to -9 ms; the floor of 1 ms keeps the
        // delay positive.
        const float ms = std::max(1.0f, kSweepMs * (m_sweepValues[i] * sweep) + m_centreDelay);
        m_delays[i] = m_delayLine.delayOf(static_cast<float>(ms * m_sampleRate / 1000.0));
    }
    for (std::size_t i = 0; i < frames; ++i)
        m_wetLevels[i] = m_wetLevel.getNextValue();
    for (std::size_t i = 0; i < frames; ++i)
        m_dryLevels[i] = m_dryLevel.getNextValue();

    for (std::size_t c = 0; c < channels; ++c) {
        float *samples = used.getChannelPointer(c);
        // The loop runs on the local line and last, which keep() and m_lastOutput take back
        // afterwards so that the next block continues from them.
        auto line = m_delayLine.channel(static_cast<int>(c));
        float last = m_lastOutput[c];
        for (std::size_t i = 0; i < frames; ++i) {
            const float input = samples[i];
            line.pushSample(input - last);
            const float wet = line.popSample(m_delays[i]);
            last = wet * kFeedback;
            samples[i] = wet * m_wetLevels[i] + input * m_dryLevels[i];
        }
        m_delayLine.keep(static_cast<int>(c), line);
        m_lastOutput[c] = last;
    }

    applySmoothedGain(used, channels, m_outGain);
}

void ChorusProcessor::reset()
{
    jumpChorus();
    // Ends a gain ramp at its target but leaves the ramp length that prepare() set.
    m_inGain.setCurrentAndTargetValue(m_inGain.getTargetValue());
    m_outGain.setCurrentAndTargetValue(m_outGain.getTargetValue());
}

} // namespace tovel
