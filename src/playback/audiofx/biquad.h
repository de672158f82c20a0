#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

namespace tovel::audiofx {

// A second-order IIR filter on two channels, run as juce::dsp::IIR::Filter<float> runs one: the
// transposed direct form II on JUCE's coefficient designs, normalised as JUCE normalises them, the
// state flushed to zero below 1e-8 after every block. Written out so that a processor can run
// several filters in one pass over a block: JUCE runs each filter over a whole block in turn, a long
// chain of dependent steps that keeps the processor waiting.
class Biquad {
public:
    static constexpr std::size_t kChannels = 2;

    // One channel's filter: the coefficients and the two state values, copied into the loop that
    // runs it so that they stay in registers.
    struct Section {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;

        float processSample(float input)
        {
            const float output = (input * b0) + s1;
            s1 = (input * b1) - (output * a1) + s2;
            s2 = (input * b2) - (output * a2);
            return output;
        }
    };

    // A design as JUCE's ArrayCoefficients give it: b0, b1, b2, a0, a1, a2.
    void setDesign(const std::array<float, 6> &design)
    {
        m_normalised = design; // divides by a0 in place, without allocating
        const float *c = m_normalised.getRawCoefficients();
        for (Section &section : m_sections) {
            section.b0 = c[0];
            section.b1 = c[1];
            section.b2 = c[2];
            section.a1 = c[3];
            section.a2 = c[4];
        }
    }

    void reset()
    {
        for (Section &section : m_sections)
            section.s1 = section.s2 = 0.0f;
    }

    Section section(std::size_t channel) const { return m_sections[channel]; }
    // Keeps a channel's state after a block, flushed as JUCE flushes it.
    void finishBlock(std::size_t channel, const Section &section)
    {
        Section &kept = m_sections[channel];
        kept.s1 = section.s1;
        kept.s2 = section.s2;
        juce::dsp::util::snapToZero(kept.s1);
        juce::dsp::util::snapToZero(kept.s2);
    }

    // Filters n samples of the first `channels` channels (at most two) in place; two channels in one
    // pass, so that their independent steps overlap.
    void process(float *const *samples, std::size_t channels, std::size_t n)
    {
        if (channels >= 2) {
            Section left = section(0);
            Section right = section(1);
            float *l = samples[0];
            float *r = samples[1];
            for (std::size_t i = 0; i < n; ++i) {
                l[i] = left.processSample(l[i]);
                r[i] = right.processSample(r[i]);
            }
            finishBlock(0, left);
            finishBlock(1, right);
        } else if (channels == 1) {
            Section filter = section(0);
            for (std::size_t i = 0; i < n; ++i)
                samples[0][i] = filter.processSample(samples[0][i]);
            finishBlock(0, filter);
        }
    }

private:
    juce::dsp::IIR::Coefficients<float> m_normalised;
    std::array<Section, kChannels> m_sections;
};

} // namespace tovel::audiofx
