// What the stored beat analysis adds to every edit: the audio fingerprint of the project (taken on
// every edit and undo while an analysis is stored), and the snap targets rebuilt from an hour of
// beats and onsets when a layer is shown.
#include "controller/audiofingerprint.h"
#include "controller/controllerharness.h"

#include "support/projectfixtures.h"

#include <benchmark/benchmark.h>

using namespace tovel;
using namespace tovel::test;

namespace {

void clipCounts(benchmark::internal::Benchmark *b)
{
    b->ArgName("clips")->Arg(10)->Arg(100)->Arg(1000);
}

void BM_AudioFingerprint(benchmark::State &state)
{
    const Project project = makeSizedProject(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(audioFingerprint(project));
}
BENCHMARK(BM_AudioFingerprint)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

void BM_SnapTargetsOfAnHour(benchmark::State &state)
{
    AppController c(nullptr);
    OnsetAnalysis result;
    for (int i = 0; i < 7200; ++i)
        result.beats.append(i * 0.5);
    // Four onsets a second, every other one near a beat.
    for (int i = 0; i < 14400; ++i)
        result.onsets.append({i * 0.25 + 0.01, 0.5f});
    AppControllerTestAccess::setBeatResult(c, result, 0.0, 3600.0);
    c.setBeatGridVisible(true);
    bool shown = false;
    for (auto _ : state) {
        shown = !shown;
        c.setOnsetsVisible(shown);
        benchmark::DoNotOptimize(AppControllerTestAccess::snapMarks(c));
    }
}
BENCHMARK(BM_SnapTargetsOfAnHour)->Unit(benchmark::kMillisecond);

} // namespace
