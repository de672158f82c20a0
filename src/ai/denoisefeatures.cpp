/*
 * Computes the model's inputs frame by frame: power per band in decibels against a running mean,
 * and the low bins scaled by their running magnitude. Both averages live in the state, which each
 * call moves on, so results depend on the frames before.
 */
#include "ai/denoisefeatures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kAlpha = 0.99f;
// 1 - alpha as the float it is: 0.00999999046.
constexpr float kOneMinusAlpha = 1.0f - kAlpha;

} // namespace

DenoiseFeatures::DenoiseFeatures(const std::vector<float> &erbFilterbank)
{
    for (int k = 0; k < kBins; ++k) {
        for (int b = 0; b < kBands; ++b) {
            // A table that is too short reads as weight 0 past its end.
            const size_t at = static_cast<size_t>(k) * kBands + b;
            const float w = at < erbFilterbank.size() ? erbFilterbank[at] : 0.0f;
            if (w != 0.0f)
                m_bandWeights[b].push_back({k, w});
        }
    }
}

DenoiseFeatures::State DenoiseFeatures::initialState()
{
    State s;
    // Runs evenly from -60 at band 0 to -90 at band 31.
    for (int b = 0; b < kBands; ++b)
        s.mean[b] = -60.0f - static_cast<float>(b) * 30.0f / 31.0f;
    for (int k = 0; k < kDfBins; ++k)
        s.magnitude[k] = 0.001f - static_cast<float>(k) * 0.0009f / 95.0f;
    return s;
}

void DenoiseFeatures::compute(const float *spectrum, float *erb, float *re, float *im)
{
    for (int k = 0; k < kBins; ++k) {
        const float r = spectrum[2 * k];
        const float i = spectrum[2 * k + 1];
        m_power[k] = r * r + i * i;
    }
    for (int b = 0; b < kBands; ++b) {
        float p = 0.0f;
        for (const Weight &w : m_bandWeights[b])
            p += m_power[w.bin] * w.weight;
        // The small addend limits silence to -100 dB instead of minus infinity.
        const float d = 10.0f * std::log10(p + 1e-10f);
        // The mean moves before it is subtracted: a silent first frame takes band 0 from -60 to
        // -60.4, giving (-100 + 60.4) / 40 = -0.99.
        m_state.mean[b] = m_state.mean[b] * kAlpha + d * kOneMinusAlpha;
        erb[b] = (d - m_state.mean[b]) / 40.0f;
    }
    for (int k = 0; k < kDfBins; ++k) {
        const float r = spectrum[2 * k];
        const float i = spectrum[2 * k + 1];
        const float a = std::hypot(r, i);
        m_state.magnitude[k] = a * kOneMinusAlpha + m_state.magnitude[k] * kAlpha;
        const float q = std::sqrt(std::max(m_state.magnitude[k], 1e-12f));
        re[k] = r / q;
        im[k] = i / q;
    }
}
