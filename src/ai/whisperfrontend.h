#pragma once

extern "C" {
#include <libavutil/tx.h>
}

#include <vector>

namespace tovel {

// The Whisper encoder's input: a log-mel spectrogram of one 30-second window at 16 kHz, 80 mel bands
// (Slaney scale and normalisation, 0 .. 8000 Hz) by 3000 frames of 10 ms, from a 400-point periodic
// Hann window and a 400-point real FFT; log10, floored 8 below the window's largest value, then
// (x + 4) / 4. Not safe on two threads at once (one pair of transform buffers).
class WhisperFrontEnd {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kFftSize = 400;
    static constexpr int kHop = 160;
    static constexpr int kBins = 201;
    static constexpr int kMels = 80;
    static constexpr int kFrames = 3000;
    static constexpr int kWindowSamples = 480000;

    WhisperFrontEnd();
    ~WhisperFrontEnd();
    WhisperFrontEnd(const WhisperFrontEnd &) = delete;
    WhisperFrontEnd &operator=(const WhisperFrontEnd &) = delete;

    // Builds the filters and the window and plans the transform; false when the plan cannot be made.
    bool init();

    // Band-major, band m at frame f is element m * 3000 + f. Reads at most 480000 samples; the window
    // is reflected at both ends of what it reads and then padded with silence to 30 seconds.
    std::vector<float> logMelSpectrogram(const float *samples, int count);

    const std::vector<std::vector<float>> &melFilters() const { return m_melFilters; }
    const std::vector<float> &window() const { return m_window; }

private:
    std::vector<std::vector<float>> m_melFilters;
    std::vector<float> m_window;
    AVTXContext *m_fftContext = nullptr;
    av_tx_fn m_fftFunction = nullptr;
    float *m_fftInput = nullptr;
    float *m_fftOutput = nullptr; // 202 complex values, interleaved
};

namespace whisper {
// The Slaney mel scale and its inverse.
double hzToMel(double hz);
double melToHz(double mel);
// 80 triangular filters of equal area over the 201 bins of 0 .. 8000 Hz.
std::vector<std::vector<float>> buildMelFilters();
} // namespace whisper

} // namespace tovel
