/*
 * Turns a stretch of mono samples into onsets, a tempo, a beat grid and a downbeat. analyze() puts
 * 1024 zeros in front of the samples and computes one flux curve, a value for every 256 samples.
 * The onsets are peaks of that curve, and the tempo is the distance in frames at which it best
 * repeats. The grid is then slid over the same curve, and the downbeat is chosen from beats and
 * onsets together, so the steps must run in this order. No state is kept between calls.
 */
#include "media/onsetdetector.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHop = 256;
constexpr int kFrame = 1024;
constexpr int kBins = kFrame / 2 + 1;

double frameRateOf(int sampleRate)
{
    return sampleRate * 0.00390625; // sampleRate / 256
}

// The newest 256 samples of frame k begin 768 samples into it, and a rise seen there is given that
// moment; subtracting 1024 takes the leading zeros out again. So k = 1 falls exactly on
// startOffset, and k = 0 lies 256 samples before it.
double timeOfFlux(qsizetype k, int sampleRate, double startOffset)
{
    return double(k * kHop + 768 - kFrame) / sampleRate + startOffset;
}

// One forward real transform of 1024 samples into 513 complex bins, in FFmpeg's aligned buffers.
struct RealTransform {
    AVTXContext *context = nullptr;
    av_tx_fn run = nullptr;
    float *input = nullptr;
    AVComplexFloat *output = nullptr;

    bool init()
    {
        input = static_cast<float *>(av_malloc(sizeof(float) * kFrame));
        output = static_cast<AVComplexFloat *>(av_malloc(sizeof(AVComplexFloat) * kBins));
        const float scale = 1.0f;
        return input && output && av_tx_init(&context, &run, AV_TX_FLOAT_RDFT, 0, kFrame, &scale, 0) >= 0;
    }
    ~RealTransform()
    {
        av_tx_uninit(&context);
        av_free(input);
        av_free(output);
    }
};

} // namespace

std::vector<float> OnsetDetector::computeSpectralFlux(const std::vector<float> &padded)
{
    if (padded.size() < size_t(kFrame))
        return {};
    // 2304 padded samples give 1280 / 256 + 1 = 6 frames. With fewer than two there is no
    // difference to take.
    const qsizetype frames = qsizetype(padded.size() - kFrame) / kHop + 1;
    if (frames < 2)
        return {};
    RealTransform transform;
    if (!transform.init())
        return {};

    std::vector<float> window(kFrame);
    for (int i = 0; i < kFrame; ++i)
        window[size_t(i)] = float((1.0 - std::cos(i * 2.0 * M_PI / kFrame)) * 0.5);

    std::vector<float> flux(size_t(frames), 0.0f);
    std::vector<float> previous(kBins, 0.0f);
    std::vector<float> current(kBins, 0.0f);
    for (qsizetype f = 0; f < frames; ++f) {
        const float *start = padded.data() + f * kHop;
        for (int i = 0; i < kFrame; ++i)
            transform.input[i] = start[i] * window[size_t(i)];
        transform.run(transform.context, transform.output, transform.input, sizeof(float));
        for (int k = 0; k < kBins; ++k) {
            const float re = transform.output[k].re;
            const float im = transform.output[k].im;
            // The logarithm keeps loud bins from drowning quiet ones, and log1p maps silence to 0
            // instead of minus infinity.
            current[size_t(k)] = std::log1p(std::sqrt(re * re + im * im));
        }
        if (f > 0) {
            float sum = 0.0f;
            for (int k = 0; k < kBins; ++k)
                sum += std::max(0.0f, current[size_t(k)] - previous[size_t(k)]);
            flux[size_t(f)] = sum;
        }
        std::swap(previous, current);
    }
    const float peak = *std::max_element(flux.begin(), flux.end());
    if (peak > 1e-9f) {
        for (float &v : flux)
            v /= peak;
    }
    return flux;
}

QList<OnsetEvent> OnsetDetector::pickOnsetPeaks(const std::vector<float> &flux, int sampleRate, double startOffset)
{
    QList<OnsetEvent> onsets;
    const double r = frameRateOf(sampleRate);
    // At 48000 Hz r is 187.5, so the median reaches 28 frames to each side and accepted onsets lie
    // at least 9 frames apart.
    const int half = std::max(1, int(r * 0.15));
    const int gap = std::max(1, int(r * 0.05));
    const qsizetype n = qsizetype(flux.size());
    qsizetype last = -gap;
    float strongest = 0.0f;
    std::vector<float> scratch;
    for (qsizetype i = 1; i + 1 < n; ++i) {
        // Equal neighbours pass, so a flat top counts as a peak. Within the gap the earlier
        // accepted peak stands, even if a later one is higher.
        const float v = flux[size_t(i)];
        if (!(flux[size_t(i - 1)] <= v && flux[size_t(i + 1)] <= v && i - last >= gap))
            continue;
        const qsizetype from = std::max<qsizetype>(0, i - half);
        const qsizetype to = std::min<qsizetype>(n - 1, i + half);
        scratch.assign(flux.begin() + from, flux.begin() + to + 1);
        const auto middle = scratch.begin() + qsizetype(scratch.size()) / 2;
        std::nth_element(scratch.begin(), middle, scratch.end());
        // Around a median of 0.1 a peak needs 0.18; the constant part keeps ripples in near
        // silence out.
        if (double(v) >= double(*middle) * 1.6 + 0.02) {
            onsets.append(OnsetEvent{timeOfFlux(i, sampleRate, startOffset), v});
            last = i;
            strongest = std::max(strongest, v);
        }
    }
    if (strongest > 1e-9f) {
        for (OnsetEvent &onset : onsets)
            onset.strength /= strongest;
    }
    return onsets;
}

int OnsetDetector::estimateTempo(const std::vector<float> &flux, double frameRate, double *confidence)
{
    if (confidence)
        *confidence = 0.0;
    const qsizetype n = qsizetype(flux.size());
    const double fpm = frameRate * 60.0;
    // Lags run from 200 down to 60 BPM: 56 to 187 frames at 48000 Hz. The cap at n / 2 leaves at
    // least half the curve to compare, and an empty curve returns just below.
    const qsizetype minLag = std::max<qsizetype>(1, qsizetype(fpm / 200.0));
    const qsizetype maxLag = std::min<qsizetype>(qsizetype(fpm / 60.0), n / 2);
    if (maxLag <= minLag)
        return 0;
    double mean = 0.0;
    for (float v : flux)
        mean += v;
    mean /= double(n);
    std::vector<double> x(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        x[size_t(i)] = flux[size_t(i)] - mean;

    double sum = 0.0;
    double best = 0.0;
    qsizetype bestLag = 0;
    for (qsizetype lag = minLag; lag <= maxLag; ++lag) {
        double ac = 0.0;
        for (qsizetype i = lag; i < n; ++i)
            ac += x[size_t(i)] * x[size_t(i - lag)];
        // The weight is 1 at 120 BPM and falls evenly with the tempo ratio, to about 0.74 at 60
        // and at 240 BPM, which helps choose between a tempo and its half or double.
        const double z = std::log((fpm / double(lag)) / 120.0) / 0.9;
        const double prior = std::exp(-0.5 * z * z);
        const double score = prior * ac / double(n - lag);
        sum += std::max(0.0, score);
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    if (bestLag == 0)
        return 0;
    const double average = sum / double(maxLag - minLag + 1);
    if (average <= 1e-12)
        return 0;
    // A best score 1.75 times the average gives 0.25, the least analyze() accepts; four times the
    // average gives 1.
    if (confidence)
        *confidence = std::min(1.0, (best / average - 1.0) / 3.0);
    return int(bestLag);
}

OnsetAnalysis OnsetDetector::analyze(const float *samples, int count, int sampleRate, double startOffset)
{
    OnsetAnalysis result;
    if (!samples || sampleRate < 1 || count < 5 * kHop)
        return result;
    std::vector<float> padded(size_t(count) + kFrame, 0.0f);
    std::copy(samples, samples + count, padded.begin() + kFrame);
    const std::vector<float> flux = computeSpectralFlux(padded);
    if (flux.empty())
        return result;
    result.onsets = pickOnsetPeaks(flux, sampleRate, startOffset);
    if (double(count) / sampleRate < 4.0)
        return result;

    const double r = frameRateOf(sampleRate);
    double confidence = 0.0;
    const int lag = estimateTempo(flux, r, &confidence);
    if (lag < 1 || confidence < 0.25)
        return result;
    result.bpm = r * 60.0 / lag;
    result.confidence = confidence;

    const qsizetype n = qsizetype(flux.size());
    const auto at = [&](qsizetype k) { return k >= 0 && k < n ? flux[size_t(k)] : 0.0f; };
    qsizetype bestPhase = 0;
    double bestScore = -1.0;
    // Each start within one period is scored by the flux under its beats. Taking the highest of
    // three neighbouring frames forgives a beat that is one frame off; on a tie the earliest start
    // stays.
    for (qsizetype p = 0; p < lag; ++p) {
        double score = 0.0;
        for (qsizetype k = p; k < n; k += lag)
            score += std::max({0.0f, at(k - 1), at(k), at(k + 1)});
        if (score > bestScore) {
            bestScore = score;
            bestPhase = p;
        }
    }
    for (qsizetype k = bestPhase; k < n; k += lag) {
        const double t = timeOfFlux(k, sampleRate, startOffset);
        // Drops a beat at k = 0, whose time lies before startOffset.
        if (t >= startOffset)
            result.beats.append(t);
    }

    // Two flux frames, about 10.7 ms at 48000 Hz. The beat whose every fourth successor meets the
    // most onset strength becomes the first downbeat.
    const double tolerance = 2.0 / r;
    double bestDownbeat = -1.0;
    for (int q = 0; q < result.beatsPerBar; ++q) {
        double score = 0.0;
        for (qsizetype b = q; b < result.beats.size(); b += result.beatsPerBar) {
            for (const OnsetEvent &onset : result.onsets) {
                if (std::abs(onset.seconds - result.beats[b]) < tolerance)
                    score += onset.strength;
            }
        }
        if (score > bestDownbeat) {
            bestDownbeat = score;
            result.firstDownbeat = q;
        }
    }
    return result;
}
