#pragma once

// Signals and measurements for the audio processor tests: stereo buffers, block-wise processing and
// the amplitude of one frequency in a stretch of samples.
#include "playback/audiofx/audioeffectprocessor.h"

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace tovel::test {

constexpr double kRate = 48000.0;

inline juce::dsp::ProcessSpec processSpec(double sampleRate = kRate)
{
    return juce::dsp::ProcessSpec{sampleRate, 1024, 2};
}

struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;

    explicit StereoBuffer(std::size_t frames = 0, float value = 0.0f)
        : left(frames, value)
        , right(frames, value)
    {
    }
    std::size_t frames() const { return left.size(); }
    std::vector<float> &channel(std::size_t c) { return c == 0 ? left : right; }
};

inline std::vector<float> sineWave(double frequency, double amplitude, std::size_t frames,
                                   double sampleRate = kRate, double phase = 0.0)
{
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate + phase));
    return out;
}

inline StereoBuffer stereoSine(double frequency, double amplitude, std::size_t frames, double sampleRate = kRate)
{
    StereoBuffer buffer;
    buffer.left = sineWave(frequency, amplitude, frames, sampleRate);
    buffer.right = buffer.left;
    return buffer;
}

inline StereoBuffer stereoNoise(std::size_t frames, float amplitude = 0.5f, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    StereoBuffer buffer(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        buffer.left[i] = uniform(random);
        buffer.right[i] = uniform(random);
    }
    return buffer;
}

// Runs the whole buffer through the processor in place, in blocks of `blockFrames`.
inline void runBlocks(AudioEffectProcessor &processor, StereoBuffer &buffer, std::size_t blockFrames = 512)
{
    for (std::size_t start = 0; start < buffer.frames(); start += blockFrames) {
        const std::size_t n = std::min(blockFrames, buffer.frames() - start);
        float *channels[2] = {buffer.left.data() + start, buffer.right.data() + start};
        juce::dsp::AudioBlock<float> block(channels, 2, 0, n);
        processor.process(block);
    }
}

// The amplitude of one sine frequency in samples [begin, end), by projection on sine and cosine.
inline double amplitudeAt(const std::vector<float> &x, double frequency, std::size_t begin, std::size_t end,
                          double sampleRate = kRate)
{
    double s = 0.0;
    double c = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        const double w = 2.0 * M_PI * frequency * double(i) / sampleRate;
        s += x[i] * std::sin(w);
        c += x[i] * std::cos(w);
    }
    const double n = double(end - begin);
    return 2.0 * std::sqrt(s * s + c * c) / n;
}

inline double peakOf(const std::vector<float> &x, std::size_t begin, std::size_t end)
{
    double peak = 0.0;
    for (std::size_t i = begin; i < end; ++i)
        peak = std::max(peak, double(std::abs(x[i])));
    return peak;
}

inline double toDecibels(double ratio)
{
    return 20.0 * std::log10(std::max(1e-12, ratio));
}

// One step of a stepped sine sweep: the processor's gain in dB at one frequency, after the
// transient has passed.
inline double gainDecibelsAt(AudioEffectProcessor &processor, double frequency, double sampleRate = kRate)
{
    constexpr double amplitude = 0.25;
    const auto frames = static_cast<std::size_t>(0.6 * sampleRate);
    processor.reset();
    StereoBuffer buffer = stereoSine(frequency, amplitude, frames, sampleRate);
    runBlocks(processor, buffer);
    const auto begin = static_cast<std::size_t>(0.3 * sampleRate);
    return toDecibels(amplitudeAt(buffer.left, frequency, begin, frames, sampleRate) / amplitude);
}

} // namespace tovel::test
