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
    for (int i = 0; i < mels + 2; ++i)
        edges[i] = melToHz(i * (high - low) / (mels + 1) + low);
    std::vector<std::vector<float>> filters(mels, std::vector<float>(bins, 0.0f));
    for (int m = 0; m < mels; ++m) {
        const double lower = edges[m], centre = edges[m + 1], upper = edges[m + 2];
        for (int k = 0; k < bins; ++k) {
            const double freq = k * 8000.0 / 200.0;
            const double rising = (freq - lower) / (centre - lower);
            const double falling = (upper - freq) / (upper - centre);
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
    av_tx_uninit(&m_fftContext);
    av_free(m_fftInput);
    av_free(m_fftOutput);
}

bool WhisperFrontEnd::init()
{
    m_melFilters = whisper::buildMelFilters();
    m_window.resize(kFftSize);
    for (int i = 0; i < kFftSize; ++i)
        m_window[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * M_PI * i / kFftSize)));
    m_fftInput = static_cast<float *>(av_malloc(kFftSize * sizeof(float)));
    m_fftOutput = static_cast<float *>(av_malloc((kBins + 1) * 2 * sizeof(float)));
    const float scale = 1.0f;
    return m_fftInput && m_fftOutput
        && av_tx_init(&m_fftContext, &m_fftFunction, AV_TX_FLOAT_RDFT, 0, kFftSize, &scale, 0) >= 0;
}

std::vector<float> WhisperFrontEnd::logMelSpectrogram(const float *samples, int count)
{
    const int n = std::clamp(count, 0, kWindowSamples);
    constexpr int pad = kFftSize / 2;
    std::vector<float> padded(kWindowSamples + kFftSize, 0.0f);
    for (int i = 0; i < n; ++i)
        padded[pad + i] = samples[i];
    for (int i = 1; i <= pad && i < n; ++i) {
        padded[pad - i] = samples[i];
        padded[pad + (n - 1) + i] = samples[n - 1 - i];
    }

    std::vector<float> mel(static_cast<size_t>(kMels) * kFrames);
    std::array<float, kBins> power{};
    float largest = -1e30f;
    for (int f = 0; f < kFrames; ++f) {
        const float *x = padded.data() + static_cast<size_t>(f) * kHop;
        for (int k = 0; k < kFftSize; ++k)
            m_fftInput[k] = x[k] * m_window[k];
        m_fftFunction(m_fftContext, m_fftOutput, m_fftInput, sizeof(float));
        for (int k = 0; k < kBins; ++k)
            power[k] = m_fftOutput[2 * k] * m_fftOutput[2 * k] + m_fftOutput[2 * k + 1] * m_fftOutput[2 * k + 1];
        for (int m = 0; m < kMels; ++m) {
            const float *filter = m_melFilters[m].data();
            float energy = 0.0f;
            for (int k = 0; k < kBins; ++k)
                energy += filter[k] * power[k];
            const float value = std::log10(std::max(energy, 1e-10f));
            mel[static_cast<size_t>(m) * kFrames + f] = value;
            largest = std::max(largest, value);
        }
    }
    const float floor = largest - 8.0f;
    for (float &v : mel)
        v = (std::max(v, floor) + 4.0f) * 0.25f;
    return mel;
}

} // namespace tovel
