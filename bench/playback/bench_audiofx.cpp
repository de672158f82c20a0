// Each audio effect processor id on 48 kHz stereo in 512-frame blocks, on one core. The counter
// "realtime" is seconds of audio processed per second of processing (the real-time factor); the
// goal is at least 200 for every id but the pitch shifters ("pitch", "darklord"), 50 for those.
#include "audiofxsettings.h"

#include "playback/audiofx/audioeffectregistry.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 512;

void processEffect(benchmark::State &state, const QString &id)
{
    auto chain = tovel::createEffectChain(id);
    chain->prepare(juce::dsp::ProcessSpec{kRate, 1024, 2});
    const auto settings = tovel::test::typicalAudioEffectSettings().value(id);
    for (auto it = settings.begin(); it != settings.end(); ++it)
        chain->setParameter(it.key(), it.value());
    chain->reset();

    // One second of noise, handed out block by block; every block is copied fresh so that feedback
    // paths see ordinary audio and not their own output again.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    const auto seconds = static_cast<std::size_t>(kRate);
    std::vector<float> left(seconds), right(seconds);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = uniform(random);
        right[i] = uniform(random);
    }
    std::vector<float> workLeft(kBlock), workRight(kBlock);
    std::size_t offset = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        if (offset + kBlock > left.size())
            offset = 0;
        std::copy_n(left.data() + offset, kBlock, workLeft.data());
        std::copy_n(right.data() + offset, kBlock, workRight.data());
        offset += kBlock;
        float *channels[2] = {workLeft.data(), workRight.data()};
        juce::dsp::AudioBlock<float> block(channels, 2, 0, kBlock);
        chain->process(block);
        benchmark::DoNotOptimize(workLeft.data());
        benchmark::ClobberMemory();
        frames += std::int64_t(kBlock);
    }
    state.counters["realtime"] = benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
    const bool pitched = id == QLatin1String("pitch") || id == QLatin1String("darklord");
    state.counters["goal"] = pitched ? 50 : 200;
}

const bool registered = [] {
    for (const QString &id : tovel::audioEffectProcessorIds())
        benchmark::RegisterBenchmark(("AudioEffect/" + id).toStdString().c_str(),
                                     [id](benchmark::State &state) { processEffect(state, id); })
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
