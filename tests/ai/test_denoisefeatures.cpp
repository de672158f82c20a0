/*
 * Checks DenoiseFeatures against a plain second implementation of the same formulas, and checks
 * that its state can be saved and restored. Both sides carry running averages from frame to frame,
 * so they must start from the same ramps and see the same frames in the same order. The tests
 * cover the starting ramps, then a frame-by-frame comparison within a tolerance, then a pass split
 * at a saved state that has to match exactly.
 */
#include "ai/denoisefeatures.h"
#include "denoisefixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The features as the formulas state them, in double precision.
struct ReferenceFeatures {
    std::vector<float> filterbank;
    // Running averages, one per band in decibels and one for each of the lowest 96 bins; compute()
    // changes them, so one object serves one pass.
    std::vector<double> mean, magnitude;

    explicit ReferenceFeatures(std::vector<float> fb) : filterbank(std::move(fb)), mean(32), magnitude(96)
    {
        for (int b = 0; b < 32; ++b)
            mean[b] = -60.0 - b * 30.0 / 31.0;
        for (int k = 0; k < 96; ++k)
            magnitude[k] = 0.001 - k * 0.0009 / 95.0;
    }

    void compute(const std::vector<float> &spectrum, double *erb, double *re, double *im)
    {
        for (int b = 0; b < 32; ++b) {
            double p = 0.0;
            for (int k = 0; k < 481; ++k) {
                const double power = double(spectrum[2 * k]) * spectrum[2 * k] + double(spectrum[2 * k + 1]) * spectrum[2 * k + 1];
                p += power * filterbank[k * 32 + b];
            }
            const double d = 10.0 * std::log10(p + 1e-10);
            // The mean moves before it is subtracted. For band 0 on a silent first frame, d is
            // -100, the mean goes from -60 to -60.4 and erb is -39.6 / 40 = -0.99.
            mean[b] = mean[b] * 0.99 + d * 0.01;
            erb[b] = (d - mean[b]) / 40.0;
        }
        for (int k = 0; k < 96; ++k) {
            const double a = std::hypot(double(spectrum[2 * k]), double(spectrum[2 * k + 1]));
            magnitude[k] = a * 0.01 + magnitude[k] * 0.99;
            const double q = std::sqrt(std::max(magnitude[k], 1e-12));
            re[k] = spectrum[2 * k] / q;
            im[k] = spectrum[2 * k + 1] / q;
        }
    }
};

TEST(DenoiseFeatures, InitialStatesFollowTheirRamps)
{
    const DenoiseFeatures::State s = DenoiseFeatures::initialState();
    EXPECT_FLOAT_EQ(s.mean[0], -60.0f);
    EXPECT_FLOAT_EQ(s.mean[31], -90.0f);
    // About -75.48; a ramp divided by 32 instead of 31 would give -75 here.
    EXPECT_FLOAT_EQ(s.mean[16], -60.0f - 16.0f * 30.0f / 31.0f);
    EXPECT_FLOAT_EQ(s.magnitude[0], 0.001f);
    EXPECT_FLOAT_EQ(s.magnitude[95], 0.0001f);
}

TEST(DenoiseFeatures, MatchAnIndependentReferenceOverManyFrames)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // The stand-in's rectangular bands, and overlapping random weights with zeros among them.
    std::vector<float> overlapping(481 * 32, 0.0f);
    for (float &w : overlapping)
        w = uniform(random) > 0.3f ? std::abs(uniform(random)) * 0.05f : 0.0f;
    const std::vector<std::vector<float>> filterbanks{denoisefixtures::readAuxiliary().filterbank, overlapping};

    for (const std::vector<float> &fb : filterbanks) {
        // An auxiliary file that cannot be opened gives an empty filterbank, which stops the test
        // here before either side indexes it.
        ASSERT_EQ(fb.size(), 481u * 32u);
        DenoiseFeatures features(fb);
        ReferenceFeatures reference(fb);
        std::vector<float> spectrum(962);
        float erb[32], re[96], im[96];
        double erbRef[32], reRef[96], imRef[96];
        // Loud frames, then silence (the floors), then quiet ones, so the running states travel far.
        for (int frame = 0; frame < 600; ++frame) {
            const float level = frame < 200 ? 0.02f : frame < 300 ? 0.0f : 0.0005f;
            for (float &v : spectrum)
                v = uniform(random) * level;
            features.compute(spectrum.data(), erb, re, im);
            reference.compute(spectrum, erbRef, reRef, imRef);
            for (int b = 0; b < 32; ++b)
                ASSERT_NEAR(erb[b], erbRef[b], 2e-4) << "frame " << frame << " band " << b;
            for (int k = 0; k < 96; ++k) {
                // Relative above 1, absolute below: a reference of 3 allows 6e-4, one of 0.2
                // allows 2e-4.
                ASSERT_NEAR(re[k], reRef[k], 2e-4 * std::max(1.0, std::abs(reRef[k]))) << "frame " << frame << " bin " << k;
                ASSERT_NEAR(im[k], imRef[k], 2e-4 * std::max(1.0, std::abs(imRef[k]))) << "frame " << frame << " bin " << k;
            }
        }
    }
}

TEST(DenoiseFeatures, SavedStatesContinueAPassExactly)
{
    const std::vector<float> fb = denoisefixtures::readAuxiliary().filterbank;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.01f, 0.01f);
    std::vector<std::vector<float>> frames(40, std::vector<float>(962));
    for (auto &f : frames)
        for (float &v : f)
            v = uniform(random);

    DenoiseFeatures whole(fb);
    DenoiseFeatures::State saved;
    std::vector<float> wholeOut, resumedOut;
    float erb[32], re[96], im[96];
    for (int i = 0; i < 40; ++i) {
        // Taken before frame 25 is computed, so it holds the effect of frames 0 to 24 and the
        // resumed pass must start with 25.
        if (i == 25)
            saved = whole.state();
        whole.compute(frames[i].data(), erb, re, im);
        if (i >= 25)
            wholeOut.insert(wholeOut.end(), erb, erb + 32);
    }
    DenoiseFeatures resumed(fb);
    resumed.setState(saved);
    for (int i = 25; i < 40; ++i) {
        resumed.compute(frames[i].data(), erb, re, im);
        resumedOut.insert(resumedOut.end(), erb, erb + 32);
    }
    // Exact equality over 15 x 32 = 480 band values, since both objects run the same arithmetic
    // from the same state.
    EXPECT_EQ(wholeOut, resumedOut);
}

} // namespace
