// The log-mel spectrogram of one 30-second window (goal: a few ms), and one decoding window through
// the scripted stand-in models (encoder, first step and 5 cache steps), whose cost is the engine's own
// work around the models since the stand-ins compute almost nothing.
#include "ai/whisperfrontend.h"
#include "ai/whispertranscriber.h"
#include "support/standinmodels.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <cmath>
#include <vector>

namespace {

std::vector<float> speechLike(size_t n, double firstToneHz)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 16000.0;
        const double hz = t < 0.1 ? firstToneHz : 140.0 + 30.0 * std::sin(2 * M_PI * 0.4 * t);
        x[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * t) * (t < 0.1 ? 1.0 : 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t)));
    }
    return x;
}

void logMelWindow(benchmark::State &state)
{
    tovel::WhisperFrontEnd frontEnd;
    if (!frontEnd.init()) {
        state.SkipWithError("no transform");
        return;
    }
    const std::vector<float> x = speechLike(480000, 300.0);
    for (auto _ : state) {
        std::vector<float> mel = frontEnd.logMelSpectrogram(x.data(), static_cast<int>(x.size()));
        benchmark::DoNotOptimize(mel.data());
    }
}

void scriptedWindow(benchmark::State &state)
{
    qputenv("TOVEL_WHISPER_MODEL_DIR",
            QFile::encodeName(tovel::test::standinModelDir(QStringLiteral("whisper-scripted"))));
    tovel::WhisperTranscriber &engine = tovel::WhisperTranscriber::instance();
    if (!engine.ensureLoaded()) {
        state.SkipWithError(engine.lastError().toStdString().c_str());
        return;
    }
    // 1500 Hz at the start picks the script of one segment over 29 s: one window.
    const std::vector<float> x = speechLike(480000, 1500.0);
    for (auto _ : state) {
        const tovel::WhisperResult r = engine.transcribe(x, {}, QStringLiteral("en"));
        if (!r.ok || r.cues.isEmpty()) {
            state.SkipWithError("the scripted window gave no cue");
            return;
        }
        benchmark::DoNotOptimize(r.cues.data());
    }
}

} // namespace

BENCHMARK(logMelWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(scriptedWindow)->Unit(benchmark::kMillisecond);
