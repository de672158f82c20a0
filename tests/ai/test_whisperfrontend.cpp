/*
 * Compares the front end's log-mel spectrogram with a slow reference worked out in double
 * precision from the formulas, then checks properties that can be reasoned out by hand: where a
 * tone peaks, what silence gives and where the filters end. Both sides lay out 80 bands of 3000
 * frames, band by band, so value m * 3000 + f is band m at frame f. The fixture initialises the
 * front end before each of its tests.
 */
#include "ai/whisperfrontend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using tovel::WhisperFrontEnd;

// The spectrogram from the formulas, in double precision with a plain DFT: padding and reflection
// built here from their definition.
std::vector<double> referenceSpectrogram(const std::vector<float> &samples)
{
    // Input is cut at 480000 samples, which is 30 s at 16 kHz.
    const int n = std::min<int>(static_cast<int>(samples.size()), 480000);
    const auto sampleAt = [&](long p) -> double { // position in the padded signal
        const long i = p - 200;
        if (i >= 0 && i < n)
            return samples[i];
        // Before the start the signal is mirrored without repeating the edge: position 199 is i =
        // -1 and reads samples[1]. With a single sample there is nothing to mirror and the padding
        // is zero.
        if (i < 0 && -i < n && -i <= 200)
            return samples[-i];
        // Past the end it mirrors the last samples in the same way, so i = n reads samples[n - 2];
        // after 200 such positions the signal is silent.
        const long beyond = i - (n - 1);
        if (beyond > 0 && beyond <= 200 && beyond < n)
            return samples[n - 1 - beyond];
        return 0.0;
    };
    // Filters from the formulas.
    const auto hzToMel = [](double f) { return f < 1000 ? 3 * f / 200 : 15 + 27 * std::log(f / 1000) / std::log(6.4); };
    const auto melToHz = [](double m) { return m < 15 ? 200 * m / 3 : 1000 * std::exp((m - 15) * std::log(6.4) / 27); };
    // Eighty triangles need 82 edges, since filter m rises from edge m to m + 1 and falls to m +
    // 2. The edges are evenly spaced in mel between 0 and 8000 Hz.
    std::vector<double> edges(82);
    for (int i = 0; i < 82; ++i)
        edges[i] = melToHz(i * hzToMel(8000) / 81);
    std::vector<double> cosT(400), sinT(400), window(400);
    for (int i = 0; i < 400; ++i) {
        cosT[i] = std::cos(2 * M_PI * i / 400);
        sinT[i] = std::sin(2 * M_PI * i / 400);
        // A periodic Hann window: the divisor is 400, not 399, so the last value is not zero.
        window[i] = 0.5 * (1 - cosT[i]);
    }
    std::vector<double> out(80 * 3000);
    std::vector<double> frame(400), power(201);
    double largest = -1e30;
    for (int f = 0; f < 3000; ++f) {
        for (int j = 0; j < 400; ++j)
            frame[j] = sampleAt(160L * f + j) * window[j];
        for (int k = 0; k <= 200; ++k) {
            double re = 0, im = 0;
            for (int j = 0; j < 400; ++j) {
                // The angle repeats every 400 steps, so the product modulo 400 finds it in the
                // tables.
                re += frame[j] * cosT[(k * j) % 400];
                im -= frame[j] * sinT[(k * j) % 400];
            }
            power[k] = re * re + im * im;
        }
        for (int m = 0; m < 80; ++m) {
            double e = 0;
            for (int k = 0; k <= 200; ++k) {
                // Bins lie 16000 / 400 = 40 Hz apart.
                const double fr = 40.0 * k;
                // The lower of the two slopes forms the triangle and negative values are cut to 0;
                // the factor 2 / width gives filters of different width the same area.
                const double w = std::max(0.0, std::min((edges[m + 2] - fr) / (edges[m + 2] - edges[m + 1]),
                                                        (fr - edges[m]) / (edges[m + 1] - edges[m])))
                    * 2 / (edges[m + 2] - edges[m]);
                e += w * power[k];
            }
            out[m * 3000 + f] = std::log10(std::max(e, 1e-10));
            largest = std::max(largest, out[m * 3000 + f]);
        }
    }
    // This needs a second pass because the largest value is known only after the last frame. Pure
    // silence gives log10(1e-10) = -10 throughout, which becomes (-10 + 4) / 4 = -1.5.
    for (double &v : out)
        v = (std::max(v, largest - 8.0) + 4.0) / 4.0;
    return out;
}

std::vector<float> tone(int count, double hz, double amplitude = 0.5)
{
    std::vector<float> x(count);
    for (int i = 0; i < count; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / 16000.0) + 0.01 * std::sin(0.37 * i));
    // The weak second term runs at 0.37 radians a sample, about 942 Hz, whatever hz is.
    return x;
}

class WhisperFrontEndTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a front end that is not ready.
    void SetUp() override { ASSERT_TRUE(m_frontEnd.init()); }
    WhisperFrontEnd m_frontEnd;
};

TEST_F(WhisperFrontEndTest, SpectrogramMatchesTheFormulas)
{
    struct Case {
        const char *name;
        std::vector<float> samples;
    };
    // The last 100 samples lie beyond the 30 s limit and must have no effect.
    std::vector<float> ramp(480100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(0.3 * std::sin(i * 0.013) * (1.0 + (i % 1000) / 1000.0));
    const std::vector<Case> cases{
        {"one second", tone(16000, 1000.0)},
        {"one sample", {0.7f}},
        {"a full window and more", ramp},
        {"a hundred samples", tone(100, 3000.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> mel = m_frontEnd.logMelSpectrogram(c.samples.data(), static_cast<int>(c.samples.size()));
        const std::vector<double> reference = referenceSpectrogram(c.samples);
        ASSERT_EQ(mel.size(), reference.size());
        double worst = 0;
        for (size_t i = 0; i < mel.size(); ++i)
            worst = std::max(worst, std::abs(mel[i] - reference[i]));
        // The values are already divided by 4, so this allows 0.008 in log10 of the energy.
        EXPECT_LT(worst, 2e-3);
    }
}

TEST_F(WhisperFrontEndTest, ToneSilenceAndTail)
{
    const std::vector<float> x = tone(16000, 1000.0);
    const std::vector<float> mel = m_frontEnd.logMelSpectrogram(x.data(), static_cast<int>(x.size()));
    // The band whose centre lies nearest 1000 Hz carries the tone.
    const auto &filters = m_frontEnd.melFilters();
    // Frame 50 is centred at 0.5 s, in the middle of the one-second tone.
    int loudest = 0;
    for (int m = 1; m < 80; ++m)
        loudest = mel[m * 3000 + 50] > mel[loudest * 3000 + 50] ? m : loudest;
    // Bin 25 is 25 * 40 = 1000 Hz, so the filter weighing it most should be the loudest band.
    int peakOfBin25 = 0;
    for (int m = 1; m < 80; ++m)
        peakOfBin25 = filters[m][25] > filters[peakOfBin25][25] ? m : peakOfBin25;
    EXPECT_EQ(loudest, peakOfBin25);
    // Frames wholly in the silent tail sit at the floor, 8 below the loudest value.
    float top = *std::max_element(mel.begin(), mel.end());
    // Frame 103 is the first without sound: it starts at sample 160 * 103 - 200 = 16280, while the
    // mirrored end reaches to 16199. The floor of 8 below the top becomes 2.0 after the division
    // by 4.
    for (int f : {103, 1500, 2999})
        for (int m = 0; m < 80; ++m)
            ASSERT_FLOAT_EQ(mel[m * 3000 + f], top - 2.0f) << m << " " << f;

    for (int count : {0, -5, 2000}) {
        SCOPED_TRACE(count);
        // At least one element is allocated so that data() points at something for the counts 0
        // and -5, which must behave as silence.
        const std::vector<float> zeros(std::max(count, 1), 0.0f);
        const std::vector<float> silent = m_frontEnd.logMelSpectrogram(zeros.data(), count);
        EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return std::abs(v + 1.5f) < 1e-6f; }));
    }
}

TEST(WhisperMelFilters, EdgesOfTheBank)
{
    const std::vector<std::vector<float>> filters = tovel::whisper::buildMelFilters();
    ASSERT_EQ(filters.size(), 80u);
    EXPECT_GT(filters[0][1], 0.0f); // the lowest filter starts at 0 Hz
    EXPECT_EQ(filters[0][0], 0.0f);
    for (const auto &f : filters) {
        ASSERT_EQ(f.size(), 201u);
        // Bin 200 is 8000 Hz, the upper edge of the last filter, where the triangle has come down
        // to zero.
        EXPECT_EQ(f[200], 0.0f);
    }
    // 1000 Hz is where the linear and the logarithmic part meet, at 3 * 1000 / 200 = 15; 3210 Hz
    // tests the logarithmic part there and back, and 600 Hz the linear one.
    EXPECT_NEAR(tovel::whisper::hzToMel(1000.0), 15.0, 1e-12);
    EXPECT_NEAR(tovel::whisper::melToHz(tovel::whisper::hzToMel(3210.0)), 3210.0, 1e-9);
    EXPECT_NEAR(tovel::whisper::hzToMel(600.0), 9.0, 1e-12);
}

} // namespace
