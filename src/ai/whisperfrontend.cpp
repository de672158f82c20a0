/*
 * Turns up to 30 seconds of 16 kHz samples into the log-mel matrix the encoder takes. init() must
 * succeed before logMelSpectrogram() is called: it builds the filters, the window, the chirp and
 * the transformed kernel, which later calls only read. Each frame is windowed, multiplied by the
 * chirp, convolved with the kernel through a forward and an inverse FFT, and summed into band
 * energies. m_buffer and m_spectrum are scratch space shared by all frames, and init() borrows
 * m_buffer to build the kernel.
 */
#include "ai/whisperfrontend.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cmath>

namespace tovel {

namespace whisper {

double hzToMel(double hz)
{
    // Linear below 1000 Hz and logarithmic from there on. Both branches give 15 at 1000 Hz, so the
    // scale has no jump; 6400 Hz gives 15 + 27 = 42.
    if (hz < 1000.0)
        return 3.0 * hz / 200.0;
    return 15.0 + 27.0 * std::log(hz / 1000.0) / std::log(6.4);
}

double melToHz(double mel)
{
    if (mel < 15.0)
        return 200.0 * mel / 3.0;
    return 1000.0 * std::exp((mel - 15.0) * std::log(6.4) / 27.0);
}

std::vector<std::vector<float>> buildMelFilters()
{
    constexpr int mels = WhisperFrontEnd::kMels;
    constexpr int bins = WhisperFrontEnd::kBins;
    const double low = hzToMel(0.0);
    const double high = hzToMel(8000.0);
    std::vector<double> edges(mels + 2);
    // 82 edges evenly spaced in mel. Band m uses edges m, m + 1 and m + 2, so each band's upper
    // edge is the next band's centre.
    for (int i = 0; i < mels + 2; ++i)
        edges[i] = melToHz(i * (high - low) / (mels + 1) + low);
    std::vector<std::vector<float>> filters(mels, std::vector<float>(bins, 0.0f));
    for (int m = 0; m < mels; ++m) {
        const double lower = edges[m], centre = edges[m + 1], upper = edges[m + 2];
        for (int k = 0; k < bins; ++k) {
            // Bins are 40 Hz apart (16000 / 400), so bin 200 lies exactly at 8000 Hz.
            const double freq = k * 8000.0 / 200.0;
            const double rising = (freq - lower) / (centre - lower);
            const double falling = (upper - freq) / (upper - centre);
            // The smaller slope forms a triangle with peak 1 at the centre; outside the band it is
            // negative and cut to 0. The factor 2 / width brings the area to 1.
            const double weight = std::max(0.0, std::min(falling, rising)) * 2.0 / (upper - lower);
            filters[m][k] = static_cast<float>(weight);
        }
    }
    return filters;
}

} // namespace whisper

WhisperFrontEnd::WhisperFrontEnd() = default;

WhisperFrontEnd::~WhisperFrontEnd()
{
    // Both av_tx_uninit and av_free accept null, so this also works after an init() that failed
    // halfway or never ran.
    av_tx_uninit(&m_forward);
    av_tx_uninit(&m_inverse);
    av_free(m_chirp);
    av_free(m_kernel);
    av_free(m_buffer);
    av_free(m_spectrum);
}

bool WhisperFrontEnd::init()
{
    m_melFilters = whisper::buildMelFilters();
    m_filterSpans.clear();
    for (const std::vector<float> &filter : m_melFilters) {
        // A filter without any non-zero weight ends with first == last == kBins, an empty span
        // that gives zero energy.
        int first = 0;
        while (first < kBins && filter[first] == 0.0f)
            ++first;
        int last = kBins;
        while (last > first && filter[last - 1] == 0.0f)
            --last;
        m_filterSpans.emplace_back(first, last);
    }
    m_window.resize(kFftSize);
    // Dividing by N rather than N - 1 makes the window periodic: entry 0 is 0 and entry 200 is 1.
    for (int i = 0; i < kFftSize; ++i)
        m_window[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * M_PI * i / kFftSize)));

    const size_t bytes = kConvolution * sizeof(AVComplexFloat);
    // av_malloc gives the alignment that av_tx expects of its buffers; a plain vector would not
    // promise it.
    m_chirp = static_cast<AVComplexFloat *>(av_malloc(kFftSize * sizeof(AVComplexFloat)));
    m_kernel = static_cast<AVComplexFloat *>(av_malloc(bytes));
    m_buffer = static_cast<AVComplexFloat *>(av_malloc(bytes));
    m_spectrum = static_cast<AVComplexFloat *>(av_malloc(bytes));
    const float scale = 1.0f;
    if (!m_chirp || !m_kernel || !m_buffer || !m_spectrum
        || av_tx_init(&m_forward, &m_forwardFunction, AV_TX_FLOAT_FFT, 0, kConvolution, &scale, 0) < 0
        || av_tx_init(&m_inverse, &m_inverseFunction, AV_TX_FLOAT_FFT, 1, kConvolution, &scale, 0) < 0)
        return false;

    // nk = (n^2 + k^2 - (k - n)^2) / 2: the DFT is a convolution with the chirp e^(i pi m^2 / N).
    // Angles from m^2 mod 2N, so that they stay exact.
    const auto chirpAt = [](long m, double sign) {
        // For m = 399, 159201 mod 800 is 1, so the angle is only pi / 400.
        const double angle = sign * M_PI * static_cast<double>((m * m) % (2 * kFftSize)) / kFftSize;
        return AVComplexFloat{static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    };
    for (int n = 0; n < kFftSize; ++n)
        m_chirp[n] = chirpAt(n, -1.0);
    for (int i = 0; i < kConvolution; ++i)
        m_buffer[i] = AVComplexFloat{0.0f, 0.0f};
    for (int m = 0; m < kFftSize; ++m) {
        m_buffer[m] = chirpAt(m, 1.0);
        // The convolution is circular, so the offset -m lives at 1024 - m. Offset 0 has no mirror;
        // writing one would land past the end.
        if (m > 0)
            m_buffer[kConvolution - m] = chirpAt(m, 1.0);
    }
    m_forwardFunction(m_forward, m_kernel, m_buffer, sizeof(AVComplexFloat));
    // The inverse transform is not normalised: fold 1/1024 into the kernel.
    for (int i = 0; i < kConvolution; ++i) {
        m_kernel[i].re /= kConvolution;
        m_kernel[i].im /= kConvolution;
    }
    return true;
}

std::vector<float> WhisperFrontEnd::logMelSpectrogram(const float *samples, int count)
{
    const int n = std::clamp(count, 0, kWindowSamples);
    constexpr int pad = kFftSize / 2;
    // The last frame starts at 2999 * 160 = 479840 and ends at 480240, within these 480400 values.
    std::vector<float> padded(kWindowSamples + kFftSize, 0.0f);
    for (int i = 0; i < n; ++i)
        padded[pad + i] = samples[i];
    // The mirror leaves out the edge sample itself: padded[199] gets samples[1]. The test i < n
    // keeps the indices valid when there are fewer than 201 samples.
    for (int i = 1; i <= pad && i < n; ++i) {
        padded[pad - i] = samples[i];
        padded[pad + (n - 1) + i] = samples[n - 1 - i];
    }

    std::vector<float> mel(static_cast<size_t>(kMels) * kFrames);
    std::array<float, kBins> power{};
    float largest = -1e30f;
    for (int f = 0; f < kFrames; ++f) {
        const float *x = padded.data() + static_cast<size_t>(f) * kHop;
        for (int k = 0; k < kFftSize; ++k) {
            const float v = x[k] * m_window[k];
            m_buffer[k] = AVComplexFloat{v * m_chirp[k].re, v * m_chirp[k].im};
        }
        // The buffer still holds the previous frame's inverse transform, and anything left here
        // would leak into this frame's convolution.
        for (int k = kFftSize; k < kConvolution; ++k)
            m_buffer[k] = AVComplexFloat{0.0f, 0.0f};
        m_forwardFunction(m_forward, m_spectrum, m_buffer, sizeof(AVComplexFloat));
        for (int k = 0; k < kConvolution; ++k) {
            const AVComplexFloat a = m_spectrum[k];
            const AVComplexFloat b = m_kernel[k];
            m_spectrum[k] = AVComplexFloat{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
        }
        m_inverseFunction(m_inverse, m_buffer, m_spectrum, sizeof(AVComplexFloat));
        // Bin k is chirp(k) times the convolution there; the chirp has magnitude 1.
        for (int k = 0; k < kBins; ++k)
            power[k] = m_buffer[k].re * m_buffer[k].re + m_buffer[k].im * m_buffer[k].im;
        for (int m = 0; m < kMels; ++m) {
            const float *filter = m_melFilters[m].data();
            float energy = 0.0f;
            // The zero weights outside the span add nothing.
            for (int k = m_filterSpans[m].first; k < m_filterSpans[m].second; ++k)
                energy += filter[k] * power[k];
            // The lower bound keeps log10 finite: a silent band gives -10.
            const float value = std::log10(std::max(energy, 1e-10f));
            mel[static_cast<size_t>(m) * kFrames + f] = value;
            largest = std::max(largest, value);
        }
    }
    // The floor depends on the maximum over all frames, hence a second pass. An all-silent window
    // has maximum -10 and comes out as -1.5 throughout.
    const float floor = largest - 8.0f;
    for (float &v : mel)
        v = (std::max(v, floor) + 4.0f) * 0.25f;
    return mel;
}

} // namespace tovel
