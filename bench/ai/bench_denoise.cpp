// Noise removal of 60 s of speech-like 48 kHz audio through the identity stand-in model, as a
// real-time factor (audio seconds per second of processing), with the share of the analysis and
// features, the model runs and the synthesis. The stand-in's model is far lighter than the real one,
// so the model share here is a floor; the signal path around it is the real one.
#include "ai/denoiser.h"
#include "support/standinmodels.h"

#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Syllables of a pulse-train voice through two formant resonators, gliding in pitch, with pauses
// and a noise floor.
std::vector<float> speechLike(double seconds)
{
    const int rate = 48000;
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<float> out(n);
    uint32_t noise = 12345;
    double phase = 0.0;
    double f1a = 0, f1b = 0, f2a = 0, f2b = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double syllable = std::fmod(t, 0.35) / 0.35;
        const bool voiced = std::fmod(t, 2.1) < 1.6;
        const double pitch = 110.0 + 40.0 * std::sin(2.0 * M_PI * 0.3 * t) + 20.0 * syllable;
        phase += pitch / rate;
        double excitation = 0.0;
        if (phase >= 1.0) {
            phase -= 1.0;
            excitation = voiced ? 1.0 : 0.0;
        }
        noise = noise * 1664525u + 1013904223u;
        const double white = static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
        // Two resonators (about 700 Hz and 1200 Hz) shape the pulses into vowels.
        const auto resonate = [&](double x, double f, double r, double &y1, double &y2) {
            const double y = x + 2.0 * r * std::cos(2.0 * M_PI * f / rate) * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            return y;
        };
        const double envelope = std::sin(M_PI * syllable);
        const double vowel = resonate(excitation, 700.0, 0.995, f1a, f1b) * 0.02
            + resonate(excitation, 1200.0 + 300.0 * syllable, 0.993, f2a, f2b) * 0.015;
        out[i] = static_cast<float>(envelope * vowel + 0.01 * white);
    }
    return out;
}

void denoiseSixtySeconds(benchmark::State &state)
{
    qputenv("TOVEL_DENOISE_MODEL_DIR", QFile::encodeName(tovel::test::standinModelDir(QStringLiteral("deepfilternet3"))));
    Denoiser &engine = Denoiser::instance();
    if (!engine.ensureLoaded()) {
        state.SkipWithError(engine.lastError().toStdString().c_str());
        return;
    }
    const double seconds = 60.0;
    const std::vector<float> input = speechLike(seconds);
    double audio = 0.0, processing = 0.0, features = 0.0, model = 0.0, synthesis = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::vector<float> output = engine.process(input, {});
        processing += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(output.data());
        if (output.size() != input.size()) {
            state.SkipWithError(engine.lastError().toStdString().c_str());
            return;
        }
        const Denoiser::StageTimes times = engine.lastStageTimes();
        features += times.features;
        model += times.model;
        synthesis += times.synthesis;
        audio += seconds;
    }
    state.counters["realtime_factor"] = audio / processing;
    state.counters["features_share"] = features / processing;
    state.counters["model_share"] = model / processing;
    state.counters["synthesis_share"] = synthesis / processing;
}

} // namespace

BENCHMARK(denoiseSixtySeconds)->Unit(benchmark::kMillisecond)->MinTime(3.0);
