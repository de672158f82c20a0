#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

struct AVFrame;

namespace MediaWaveform {

// The dense waveform of one media file: one peak magnitude per time slot from the start of the
// stream (0 silence, 1 full scale for integer formats), and the length in seconds the peaks span.
struct Dense {
    QList<float> peaks;
    double durationSeconds = 0.0;
};

} // namespace MediaWaveform

// One second-order section (direct form I), coefficients already divided by a0.
struct Biquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    double process(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The peaks of the first audio stream of a whole file, peaksPerSecond of them (at most maxPeaks).
// Empty on failure; a file whose audio decodes to nothing gives its declared length as 0.15 values.
MediaWaveform::Dense extractWaveformPeaks(const QString &path, int peaksPerSecond, int maxPeaks);
// The peaks of a time window only; empty when nothing of the window was decoded.
QList<float> decodeWaveformBlock(const QString &path, double startSeconds, double endSeconds, int peaksPerSecond);
// The speech-band (300 to 3000 Hz) envelope of interleaved stereo, normalised, each in 0.05..1.0.
QVariantList computeBandEnergies(const float *interleavedStereo, int frameCount, int sampleRate, int buckets);

float sampleMagnitude(const AVFrame *frame, int channelCount, int channel, int sampleIndex);
// Reduces by maximum to targetCount values; never enlarges.
QList<float> downsamplePeaksMax(const QList<float> &peaks, int targetCount);
// Audio EQ Cookbook high-pass or low-pass section; the corner is held below 0.45 × sampleRate.
Biquad makeBiquad(double cornerFrequency, double sampleRate, double q, bool highPass);
