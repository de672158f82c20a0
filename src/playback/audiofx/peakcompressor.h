#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tovel::audiofx {

// The feed-forward compressor of the dynamics processors: a peak follower with attack and release
// ballistics, and above the threshold a gain of (envelope / threshold)^(1 / ratio - 1). It computes
// exactly what juce::dsp::Compressor<float> computes, with the same coefficients, but a block at a
// time and inline: JUCE's takes two out-of-line calls per sample, which cost more than the
// arithmetic. Two channels.
class PeakCompressor {
public:
    static constexpr std::size_t kChannels = 2;

    PeakCompressor() { update(); }

    void setThreshold(float decibels)
    {
        m_thresholdDecibels = decibels;
        update();
    }
    void setRatio(float ratio)
    {
        m_ratio = ratio;
        update();
    }
    void setAttack(float milliseconds)
    {
        m_attackMs = milliseconds;
        update();
    }
    void setRelease(float milliseconds)
    {
        m_releaseMs = milliseconds;
        update();
    }

    void prepare(const juce::dsp::ProcessSpec &spec)
    {
        m_expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / spec.sampleRate;
        update();
        reset();
    }

    void reset() { std::fill(std::begin(m_envelope), std::end(m_envelope), 0.0f); }

    // Compresses n samples of the first `channels` channels (at most two) in place.
    void process(float *const *samples, std::size_t channels, std::size_t n)
    {
        for (std::size_t start = 0; start < n; start += kSlice) {
            const std::size_t length = std::min(kSlice, n - start);
            // The followers first, both channels in one pass, then the gains: the powers do not
            // wait on each other, so the processor can run them side by side.
            float envelopes[kChannels][kSlice];
            if (channels >= 2) {
                follow2(samples[0] + start, samples[1] + start, envelopes[0], envelopes[1], length);
            } else if (channels == 1) {
                follow(0, samples[0] + start, envelopes[0], length);
            }
            for (std::size_t c = 0; c < std::min(channels, kChannels); ++c)
                applyGains(samples[c] + start, envelopes[c], length);
        }
    }

private:
    static constexpr std::size_t kSlice = 256;

    // The peak follower: one pole, with the attack coefficient while the level rises.
    float followStep(float level, float envelope) const
    {
        const float coefficient = level > envelope ? m_attack : m_release;
        return level + coefficient * (envelope - level);
    }
    void follow(std::size_t channel, const float *samples, float *envelopes, std::size_t n)
    {
        float envelope = m_envelope[channel];
        for (std::size_t i = 0; i < n; ++i)
            envelopes[i] = envelope = followStep(std::abs(samples[i]), envelope);
        m_envelope[channel] = envelope;
    }
    void follow2(const float *left, const float *right, float *leftEnvelopes, float *rightEnvelopes, std::size_t n)
    {
        float l = m_envelope[0];
        float r = m_envelope[1];
        for (std::size_t i = 0; i < n; ++i) {
            leftEnvelopes[i] = l = followStep(std::abs(left[i]), l);
            rightEnvelopes[i] = r = followStep(std::abs(right[i]), r);
        }
        m_envelope[0] = l;
        m_envelope[1] = r;
    }
    void applyGains(float *samples, const float *envelopes, std::size_t n) const
    {
        const float exponent = m_ratioInverse - 1.0f;
        for (std::size_t i = 0; i < n; ++i) {
            const float envelope = envelopes[i];
            const float gain = envelope < m_threshold ? 1.0f : std::pow(envelope * m_thresholdInverse, exponent);
            samples[i] = gain * samples[i];
        }
    }

    // The one-pole coefficient of a time constant; times below a microsecond follow at once.
    float coefficient(float milliseconds) const
    {
        return milliseconds < 1.0e-3f ? 0.0f : static_cast<float>(std::exp(m_expFactor / milliseconds));
    }

    void update()
    {
        m_threshold = juce::Decibels::decibelsToGain(m_thresholdDecibels, -200.0f);
        m_thresholdInverse = 1.0f / m_threshold;
        m_ratioInverse = 1.0f / m_ratio;
        m_attack = coefficient(m_attackMs);
        m_release = coefficient(m_releaseMs);
    }

    // JUCE's values until prepare() gives a rate: 0 dB, ratio 1, 1 ms attack, 100 ms release.
    double m_expFactor = -0.142;
    float m_thresholdDecibels = 0.0f;
    float m_ratio = 1.0f;
    float m_attackMs = 1.0f;
    float m_releaseMs = 100.0f;
    float m_threshold = 1.0f;
    float m_thresholdInverse = 1.0f;
    float m_ratioInverse = 1.0f;
    float m_attack = 0.0f;
    float m_release = 0.0f;
    float m_envelope[kChannels] = {};
};

} // namespace tovel::audiofx
