// The maps the interface reads after every edit: the whole track list with every clip and
// transition map made anew (the kept maps dropped by a catalogue reload before each read; also with
// the clips' effect packages installed), the track list after an edit of one clip, and the
// inspector's map of the selected clip, on projects of 10, 100 and 1000 clips with keyframes,
// effects and transitions.
#include "controller/controllerharness.h"

#include "compositor/effectcatalog.h"
#include "support/packagefixtures.h"
#include "support/projectfixtures.h"

#include <benchmark/benchmark.h>

using namespace tovel;
using namespace tovel::test;

namespace {

void clipCounts(benchmark::internal::Benchmark *b)
{
    b->ArgName("clips")->Arg(10)->Arg(100)->Arg(1000);
}

void BM_TrackAndClipMaps(benchmark::State &state)
{
    AppController c(nullptr);
    AppControllerTestAccess::loadProject(c, makeSizedProject(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        EffectCatalog::reload({QStringLiteral("/nonexistent")});
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.tracks());
    }
}
BENCHMARK(BM_TrackAndClipMaps)->Apply(clipCounts)->Unit(benchmark::kMillisecond);

// The same with every clip's effect installed, so that each effect row carries its parameters.
void BM_TrackAndClipMapsWithInstalledEffects(benchmark::State &state)
{
    EffectCatalog::reload({packageFixturePath("effects")});
    Project project = makeSizedProject(int(state.range(0)));
    for (Track &track : project.tracks) {
        for (Clip &clip : track.clips) {
            for (EffectInstance &effect : clip.effects)
                effect.catalogId = QStringLiteral("color_tint");
        }
    }
    AppController c(nullptr);
    AppControllerTestAccess::loadProject(c, project);
    for (auto _ : state) {
        state.PauseTiming();
        EffectCatalog::reload({packageFixturePath("effects")});
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.tracks());
    }
    EffectCatalog::reload({QStringLiteral("/nonexistent")});
}
BENCHMARK(BM_TrackAndClipMapsWithInstalledEffects)->Apply(clipCounts)->Unit(benchmark::kMillisecond);

// The track list read again after one clip was renamed: what the timeline pays after a typical edit.
void BM_TrackMapsAfterOneClipChange(benchmark::State &state)
{
    AppController c(nullptr);
    AppControllerTestAccess::loadProject(c, makeSizedProject(int(state.range(0))));
    benchmark::DoNotOptimize(c.tracks());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.editProject(QStringLiteral("Rename clip"), [&](Project &p) {
            p.tracks[0].clips[0].name = QStringLiteral("Clip %1").arg(++round);
            return true;
        });
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.tracks());
    }
}
BENCHMARK(BM_TrackMapsAfterOneClipChange)->Apply(clipCounts)->Unit(benchmark::kMillisecond);

void BM_SelectedClipData(benchmark::State &state)
{
    AppController c(nullptr);
    AppControllerTestAccess::loadProject(c, makeSizedProject(int(state.range(0))));
    c.selectClip(0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.selectedClipData());
}
BENCHMARK(BM_SelectedClipData)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

void BM_SelectAllClips(benchmark::State &state)
{
    AppController c(nullptr);
    AppControllerTestAccess::loadProject(c, makeSizedProject(int(state.range(0))));
    for (auto _ : state)
        c.selectAllClips();
}
BENCHMARK(BM_SelectAllClips)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

} // namespace
