#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace tovel::audiofx {

// A delay line with linear interpolation for the processors that read and write it a sample at a
// time. It computes exactly what juce::dsp::DelayLine<float, Linear> computes (the same ring,
// written backwards, the same clamp and interpolation), but inline and without an integer division
// per step: JUCE's pushSample and popSample are out-of-line calls with a modulo each, which made
// them most of the cost of an echo or a chorus.
class DelayLine {
public:
    // A delay as the line reads it: whole samples back, and the fraction of one more.
    struct Delay {
        int whole = 0;
        float fraction = 0.0f;
    };

    // One channel's ring and cursors, taken out for a loop over a block so that they stay in
    // registers, and handed back with keep().
    class Channel {
    public:
        void pushSample(float sample)
        {
            m_line[m_write] = sample;
            m_write = m_write == 0 ? m_size - 1 : m_write - 1;
        }
        // The sample `delay` back, linearly interpolated; the read position moves on by one.
        float popSample(Delay delay)
        {
            int index1 = m_read + delay.whole;
            int index2 = index1 + 1;
            if (index2 >= m_size) {
                index1 = index1 >= m_size ? index1 - m_size : index1;
                index2 -= m_size;
            }
            const float value1 = m_line[index1];
            const float value2 = m_line[index2];
            m_read = m_read == 0 ? m_size - 1 : m_read - 1;
            return value1 + delay.fraction * (value2 - value1);
        }

    private:
        friend class DelayLine;
        float *m_line = nullptr;
        int m_size = 0;
        int m_write = 0;
        int m_read = 0;
    };

    explicit DelayLine(int maximumDelaySamples = 0) { setMaximumDelayInSamples(maximumDelaySamples); }

    // Sizes the ring for delays up to this many samples and clears it; allocates.
    void setMaximumDelayInSamples(int samples)
    {
        m_size = std::max(4, samples + 1);
        m_buffer.assign(m_cursors.size() * std::size_t(m_size), 0.0f);
        reset();
    }
    int getMaximumDelayInSamples() const { return m_size - 1; }

    // Sizes the ring for the channels of the specification and clears it; allocates.
    void prepare(const juce::dsp::ProcessSpec &spec)
    {
        m_cursors.assign(std::max<std::size_t>(1, spec.numChannels), Cursor{});
        m_buffer.assign(m_cursors.size() * std::size_t(m_size), 0.0f);
        reset();
    }

    void reset()
    {
        std::fill(m_cursors.begin(), m_cursors.end(), Cursor{});
        std::fill(m_buffer.begin(), m_buffer.end(), 0.0f);
    }

    // A delay in samples as the line reads it, limited to 0 .. the maximum.
    Delay delayOf(float samples) const
    {
        // Not below 0 (which a truncation then rounds down like floor), nor a NaN.
        const float limited = samples > 0.0f ? std::min(samples, static_cast<float>(m_size - 1)) : 0.0f;
        const int whole = static_cast<int>(limited);
        return {whole, limited - static_cast<float>(whole)};
    }

    Channel channel(int channel)
    {
        Channel view;
        view.m_line = m_buffer.data() + std::size_t(channel) * std::size_t(m_size);
        view.m_size = m_size;
        view.m_write = m_cursors[std::size_t(channel)].write;
        view.m_read = m_cursors[std::size_t(channel)].read;
        return view;
    }
    void keep(int channel, const Channel &view)
    {
        m_cursors[std::size_t(channel)] = Cursor{view.m_write, view.m_read};
    }

    // The same a sample at a time, for processors that take one channel after the other per frame.
    void setDelay(float samples) { m_delay = delayOf(samples); }
    void pushSample(int c, float sample)
    {
        Channel view = channel(c);
        view.pushSample(sample);
        keep(c, view);
    }
    // A negative delay keeps the one set before.
    float popSample(int c, float delay = -1.0f)
    {
        if (delay >= 0.0f)
            setDelay(delay);
        Channel view = channel(c);
        const float sample = view.popSample(m_delay);
        keep(c, view);
        return sample;
    }

private:
    struct Cursor {
        int write = 0;
        int read = 0;
    };

    std::vector<Cursor> m_cursors{1};
    std::vector<float> m_buffer;
    int m_size = 4;
    Delay m_delay;
};

} // namespace tovel::audiofx
