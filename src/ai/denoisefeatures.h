#pragma once

#include <array>
#include <vector>

// The noise-removal model's two input streams for one analysed frame, with their running
// normalisations: per ERB band the band power in decibels minus its running mean, over 40; per
// low bin (0 .. 95) the complex value over the square root of its running magnitude. The states
// advance by one step per frame, so frames must come in time order; a chunk that starts again
// somewhere else first sets the states saved at that frame.
class DenoiseFeatures {
public:
    static constexpr int kBins = 481;
    static constexpr int kBands = 32;
    static constexpr int kDfBins = 96;

    struct State {
        std::array<float, kBands> mean{};
        std::array<float, kDfBins> magnitude{};
    };

    // `erbFilterbank`: 481 rows (bins) of 32 (bands), element (k, b) at k * 32 + b. Weights that are
    // exactly 0 are skipped in the band sums.
    explicit DenoiseFeatures(const std::vector<float> &erbFilterbank);

    // The states before the first frame of a signal.
    static State initialState();
    const State &state() const { return m_state; }
    void setState(const State &state) { m_state = state; }

    // `spectrum`: 481 complex values, real and imaginary interleaved. Writes 32 ERB features to `erb`
    // and the 96 normalised real and imaginary parts to `re` and `im`, then advances the states.
    void compute(const float *spectrum, float *erb, float *re, float *im);

private:
    struct Weight {
        int bin;
        float weight;
    };
    std::array<std::vector<Weight>, kBands> m_bandWeights;
    std::array<float, kBins> m_power{};
    State m_state = initialState();
};
