#pragma once

#include <QList>

#include <vector>

// One onset (a note or drum attack).
struct OnsetEvent {
    double seconds = 0.0; // on the caller's time axis (startOffset added)
    float strength = 0.f; // peak height relative to the strongest accepted onset: 0 to 1
};

struct OnsetAnalysis {
    QList<OnsetEvent> onsets; // in time order
    QList<double> beats;      // beat times in seconds, ascending, none before startOffset
    int beatsPerBar = 4;
    int firstDownbeat = 0;    // index into beats; every fourth beat from it is a downbeat
    double bpm = 0.0;         // 0 when no tempo was found
    double confidence = 0.0;  // 0.25 to 1 with a tempo, else 0
};

// Onsets, tempo, beat grid and downbeat of a stretch of mono audio, from the half-wave rectified
// log-magnitude spectral flux (1024-sample frames every 256 samples). Pure: any thread.
class OnsetDetector {
public:
    static OnsetAnalysis analyze(const float *samples, int count, int sampleRate, double startOffset);

    // The steps, open for tests. The padded signal starts with 1024 zeros.
    static std::vector<float> computeSpectralFlux(const std::vector<float> &padded);
    static QList<OnsetEvent> pickOnsetPeaks(const std::vector<float> &flux, int sampleRate, double startOffset);
    static int estimateTempo(const std::vector<float> &flux, double frameRate, double *confidence);
};
