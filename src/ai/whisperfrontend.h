#pragma once

extern "C" {
#include <libavutil/tx.h>
}

#include <vector>

namespace tovel {

// The Whisper encoder's input: a log-mel spectrogram of one 30-second window at 16 kHz, 80 mel bands
// (Slaney scale and normalisation, 0 .. 8000 Hz) by 3000 frames of 10 ms, from a 400-point periodic
// Hann window and a 400-point DFT; log10, floored 8 below the window's largest value, then
// (x + 4) / 4. Not safe on two threads at once (one set of transform buffers).
//
// FFmpeg's av_tx has no fast plan for 400 points (it falls back to a direct DFT, about 2 s per
// window), so the 400-point DFT is computed as a chirp convolution through 1024-point av_tx FFTs.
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
    static constexpr int kConvolution = 1024; // a power of two of at least 2 * 400 - 1

    std::vector<std::vector<float>> m_melFilters;
    std::vector<std::pair<int, int>> m_filterSpans; // each filter's non-zero bins [first, last)
    std::vector<float> m_window;
    AVTXContext *m_forward = nullptr;
    AVTXContext *m_inverse = nullptr;
    av_tx_fn m_forwardFunction = nullptr;
    av_tx_fn m_inverseFunction = nullptr;
    AVComplexFloat *m_chirp = nullptr;    // e^(-i pi n^2 / 400), n < 400
    AVComplexFloat *m_kernel = nullptr;   // the transformed conjugate chirp, over 1024
    AVComplexFloat *m_buffer = nullptr;   // 1024
    AVComplexFloat *m_spectrum = nullptr; // 1024
};

namespace whisper {
// The Slaney mel scale and its inverse.
double hzToMel(double hz);
double melToHz(double mel);
// 80 triangular filters of equal area over the 201 bins of 0 .. 8000 Hz.
std::vector<std::vector<float>> buildMelFilters();
} // namespace whisper

} // namespace tovel
