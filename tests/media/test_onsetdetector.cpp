/*
 * Checks OnsetDetector both as a whole, through analyze(), and step by step: spectral flux, peak
 * picking and tempo estimation. Signals are either synthesized in memory or taken from a generated
 * click track that ClipDecoder decodes and monoOf() mixes down. analyze() takes plain samples,
 * whereas computeSpectralFlux() is given samples with 1024 zeros in front. Flux frames are 256
 * samples apart, and tempo is expressed as a lag, the number of such frames between beats.
 */
#include "media/clipdecoder.h"
#include "media/onsetdetector.h"
#include "mediatestutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace tovel::test;

namespace {

// At this rate there are 22050 / 256 = 86.13 flux frames per second, 11.6 ms each; the gaps and
// lags in the tests are counted in them.
constexpr int kRate = 22050;

// The editor's input: the fixture decoded as stereo at 22,050 Hz and mixed to mono as the mean.
std::vector<float> monoOf(const QString &path, double seconds)
{
    // The helper returns a value, so it cannot use ASSERT_TRUE, which returns nothing; after a
    // failed open it records the failure and carries on.
    ClipDecoder decoder;
    EXPECT_TRUE(decoder.open(path));
    const int frames = int(seconds * kRate);
    std::vector<float> stereo(size_t(frames) * 2);
    int got = 0;
    while (got < frames) {
        // The start time is worked out anew from the total so far, so rounding down to whole
        // microseconds does not add up: after 4096 frames it is 185,759 µs. The qint64 matters,
        // since got * 1'000'000 would overflow an int from 2148 frames on. Samples are
        // interleaved, hence the offset of two floats per frame.
        const int n = decoder.decodeAudio(qint64(got) * 1'000'000 / kRate, std::min(4096, frames - got), kRate,
                                          stereo.data() + size_t(got) * 2);
        // Stops when nothing more is delivered, which would otherwise loop forever. The result is
        // then shorter than asked for, as mono is sized by got.
        if (n < 1)
            break;
        got += n;
    }
    std::vector<float> mono(static_cast<size_t>(got));
    for (int i = 0; i < got; ++i)
        mono[size_t(i)] = 0.5f * (stereo[size_t(i) * 2] + stereo[size_t(i) * 2 + 1]);
    return mono;
}

std::vector<float> clickTrack(double bpm, double seconds)
{
    AudioFixture fixture;
    fixture.signal = QStringLiteral("clicks");
    fixture.bpm = bpm;
    fixture.seconds = seconds;
    fixture.frequency = 1000.0;
    return monoOf(mediatest::audio(fixture), seconds);
}

TEST(OnsetDetector, TooShortOrInvalidInputGivesTheDefaults)
{
    // Five seconds of samples, so the buffer itself is long enough and each case fails for one
    // reason: a count one below 1280, a null pointer or a rate of 0.
    std::vector<float> samples(22050 * 5, 0.1f);
    const std::tuple<const float *, int, int> inputs[] = {
        {samples.data(), 1279, kRate}, {nullptr, 22050, kRate}, {samples.data(), 22050, 0}};
    for (const auto &[pointer, count, rate] : inputs) {
        const OnsetAnalysis result = OnsetDetector::analyze(pointer, count, rate, 0.0);
        EXPECT_TRUE(result.onsets.isEmpty());
        EXPECT_TRUE(result.beats.isEmpty());
        EXPECT_EQ(result.beatsPerBar, 4);
        EXPECT_EQ(result.firstDownbeat, 0);
        EXPECT_EQ(result.bpm, 0.0);
        EXPECT_EQ(result.confidence, 0.0);
    }
    // 1280 samples: six frames of flux, no tempo (under four seconds).
    std::vector<float> padded(1280 + 1024, 0.0f);
    for (size_t i = 1024 + 600; i < padded.size(); ++i)
        padded[i] = 0.8f * float(std::sin(i * 0.3));
    EXPECT_EQ(OnsetDetector::computeSpectralFlux(padded).size(), 6u);
    const OnsetAnalysis shortOne = OnsetDetector::analyze(padded.data() + 1024, 1280, kRate, 0.0);
    EXPECT_EQ(shortOne.bpm, 0.0);
    EXPECT_TRUE(shortOne.beats.isEmpty());

    // Ten seconds is long enough for a tempo, so the zero here comes from the silence and not from
    // the length.
    const std::vector<float> silence(kRate * 10, 0.0f);
    const OnsetAnalysis quiet = OnsetDetector::analyze(silence.data(), int(silence.size()), kRate, 0.0);
    EXPECT_TRUE(quiet.onsets.isEmpty());
    EXPECT_EQ(quiet.bpm, 0.0);
    EXPECT_TRUE(quiet.beats.isEmpty());
    const std::vector<float> flux = OnsetDetector::computeSpectralFlux(std::vector<float>(silence.size() + 1024, 0.0f));
    // Flux is scaled to a peak of 1, and silence has no peak. Dividing by it would give NaN, which
    // is not equal to 0 and would fail here.
    EXPECT_TRUE(std::all_of(flux.begin(), flux.end(), [](float v) { return v == 0.0f; }));
}

// The real transform against a plain DFT: the flux computed from it must be the flux of the
// definition (Hann window, log1p of the magnitudes, half-wave rectified differences, peak 1).
TEST(OnsetDetector, SpectralFluxMatchesAPlainDft)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    // 1024 zeros and nine steps of 256 give ten frames. Frame 0 sees only the zeros, and the noise
    // grows five times louder after its first 1001 samples, so the flux has a clear rise to match.
    std::vector<float> padded(1024 + 256 * 9, 0.0f);
    for (size_t i = 1024; i < padded.size(); ++i)
        padded[i] = noise(random) * (i > 1024 + 1000 ? 1.0f : 0.2f);
    const std::vector<float> flux = OnsetDetector::computeSpectralFlux(padded);

    const size_t frames = (padded.size() - 1024) / 256 + 1;
    ASSERT_EQ(flux.size(), frames);
    std::vector<double> reference(frames, 0.0);
    // A real signal of 1024 samples has 1024 / 2 + 1 = 513 distinct bins; the others mirror them.
    std::vector<double> previous(513, 0.0);
    for (size_t f = 0; f < frames; ++f) {
        std::vector<double> current(513);
        for (int k = 0; k < 513; ++k) {
            std::complex<double> sum = 0;
            for (int n = 0; n < 1024; ++n) {
                // Dividing by 1024 and not 1023 makes this the periodic Hann window: 0 at n = 0
                // and 1 at n = 512. The symmetric form would give slightly different magnitudes.
                const double w = (1.0 - std::cos(n * 2.0 * M_PI / 1024)) * 0.5;
                sum += padded[f * 256 + size_t(n)] * w * std::polar(1.0, -2.0 * M_PI * k * n / 1024.0);
            }
            current[size_t(k)] = std::log1p(std::abs(sum));
        }
        if (f > 0) {
            for (int k = 0; k < 513; ++k)
                reference[f] += std::max(0.0, current[size_t(k)] - previous[size_t(k)]);
        }
        previous = current;
    }
    const double peak = *std::max_element(reference.begin(), reference.end());
    ASSERT_GT(peak, 0.0);
    for (size_t f = 0; f < frames; ++f)
        EXPECT_NEAR(flux[f], reference[f] / peak, 2e-4) << "frame " << f;
}

TEST(OnsetDetector, PeaksCloserThanTheGapAreOne)
{
    // Frames 10 and 13 are 34.8 ms apart and merge into the first, stronger peak; frames 10 and 14
    // are 46.4 ms apart and stay separate.
    for (const auto &[second, expected] : {std::pair{13, 1}, std::pair{14, 2}}) {
        std::vector<float> flux(100, 0.0f);
        flux[10] = 1.0f;
        flux[size_t(second)] = 0.9f;
        const QList<OnsetEvent> onsets = OnsetDetector::pickOnsetPeaks(flux, kRate, 0.0);
        ASSERT_EQ(onsets.size(), expected) << "second peak at " << second;
        EXPECT_EQ(onsets[0].strength, 1.0f);
        // Frame 10 stands for sample 10 * 256 + 768 - 1024 = 2304 of the unpadded sound, or 0.1045
        // s.
        EXPECT_NEAR(onsets[0].seconds, (10 * 256 + 768 - 1024) / double(kRate), 1e-12);
        if (expected == 2) {
            EXPECT_FLOAT_EQ(onsets[1].strength, 0.9f);
        }
    }
}

TEST(OnsetDetector, ClickTracksGiveTheirTempo)
{
    struct Case { double bpm; int lag; };
    // At 100 beats per minute a beat lasts 0.6 s or 51.68 frames, which rounds to 52.
    const Case cases[] = {{120.0, 43}, {100.0, 52}, {140.0, 37}}; // lags nearest to the tempo
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bpm);
        const std::vector<float> mono = clickTrack(c.bpm, 10.0);
        const OnsetAnalysis result = OnsetDetector::analyze(mono.data(), int(mono.size()), kRate, 0.0);
        const double beat = 60.0 / c.bpm;
        const int clicks = int(10.0 / beat);
        ASSERT_GE(result.onsets.size(), clicks);
        EXPECT_NEAR(result.onsets.first().seconds, 0.0, 0.02);
        float strongest = 0.0f;
        for (qsizetype i = 0; i < result.onsets.size(); ++i) {
            strongest = std::max(strongest, result.onsets[i].strength);
            if (i > 0) {
                EXPECT_NEAR(result.onsets[i].seconds - result.onsets[i - 1].seconds, beat, 0.015) << i;
            }
        }
        EXPECT_EQ(strongest, 1.0f);
        // Lags are whole frames, so the tempo found is near the real one but not equal to it: lag
        // 43 gives 120.19 and lag 52 gives 99.38.
        EXPECT_NEAR(result.bpm, kRate / 256.0 * 60.0 / c.lag, 1e-9);
        EXPECT_GE(result.confidence, 0.25);
        EXPECT_LE(result.confidence, 1.0);
        ASSERT_GE(result.beats.size(), clicks - 1);
        for (qsizetype i = 1; i < result.beats.size(); ++i)
            EXPECT_NEAR(result.beats[i] - result.beats[i - 1], c.lag * 256.0 / kRate, 1e-9);
        // The grid sits on the clicks.
        for (double t : result.beats) {
            // Signed distance to the nearest click. Adding half a beat before fmod and taking it
            // off again keeps early beats negative: for t = 0.98 and a beat of 0.5 it gives 0.23 -
            // 0.25 = -0.02, where plain fmod would give 0.48.
            const double phase = std::fmod(t + beat / 2, beat) - beat / 2;
            EXPECT_LT(std::abs(phase), 0.05) << t;
        }
    }
}

TEST(OnsetDetector, DownbeatIsTheAccentedBeatAndTimesFollowTheOffset)
{
    // 120 beats per minute, every fourth click (from the second beat on) four times as loud.
    const double seconds = 10.0;
    std::vector<float> mono(size_t(seconds * kRate), 0.0f);
    for (int beat = 0; beat * 0.5 < seconds; ++beat) {
        const float amplitude = (beat % 4 == 1) ? 0.8f : 0.2f;
        const size_t start = size_t(beat * 0.5 * kRate);
        for (size_t i = 0; i < size_t(0.01 * kRate) && start + i < mono.size(); ++i)
            mono[start + i] = amplitude * float(std::sin(2 * M_PI * 1000.0 * double(i) / kRate));
    }
    for (double offset : {0.0, 12.5}) {
        SCOPED_TRACE(offset);
        const OnsetAnalysis result = OnsetDetector::analyze(mono.data(), int(mono.size()), kRate, offset);
        ASSERT_GT(result.bpm, 0.0);
        ASSERT_GE(result.beats.size(), 8);
        EXPECT_GE(result.beats.first(), offset);
        EXPECT_GE(result.onsets.first().seconds, offset - 0.02);
        EXPECT_LT(result.onsets.first().seconds, offset + 0.02);
        // The downbeats lie on the loud clicks: 0.5 s, 2.5 s, 4.5 s ...
        const double downbeat = result.beats[result.firstDownbeat] - offset;
        // Loud clicks come every 2 s, starting at 0.5 s. The shift by 0.25 keeps a slightly early
        // downbeat from wrapping round: 2.48 gives 0.23 - 0.25 = -0.02.
        EXPECT_NEAR(std::fmod(downbeat - 0.5 + 0.25, 2.0) - 0.25, 0.0, 0.05) << downbeat;
        EXPECT_GE(result.firstDownbeat, 0);
        EXPECT_LT(result.firstDownbeat, 4);
    }
}

TEST(OnsetDetector, TempoOfAPulseTrainFlux)
{
    // 860 frames are about ten seconds, with a pulse every 43 frames starting at frame 5; the lag
    // must come from the spacing and not from where the first pulse lies.
    std::vector<float> flux(860, 0.0f);
    for (size_t i = 5; i < flux.size(); i += 43)
        flux[i] = 1.0f;
    double confidence = 0.0;
    EXPECT_EQ(OnsetDetector::estimateTempo(flux, kRate / 256.0, &confidence), 43);
    EXPECT_GT(confidence, 0.25);
    // 40 frames are under half a second, too short for a tempo. The confidence still holds the
    // value from the call before, so the next check shows that it is reset to 0 as well.
    EXPECT_EQ(OnsetDetector::estimateTempo(std::vector<float>(40, 0.5f), kRate / 256.0, &confidence), 0);
    EXPECT_EQ(confidence, 0.0);
}

} // namespace
