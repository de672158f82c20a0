// One step of a live gesture at pointer rate: a clip dragged on the preview with Auto keyframes on
// (a keyframe written at the playhead, the picture asked for again, the timeline told), on projects
// of 10, 100 and 1000 clips with keyframes, effects and transitions; once on its own and once with
// what the interface reads back after it (the track list, the inspector's clip, the preview boxes).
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

void liveMove(benchmark::State &state, bool readBack)
{
    RecordingViews views;
    AppController c(nullptr);
    c.setViews(&views);
    AppControllerTestAccess::loadProject(c, makeSizedProject(int(state.range(0))));
    c.setAutoKeyEnabled(true);
    c.setPlayheadSeconds(0.5);
    c.selectClip(0, 0);
    c.beginPreviewDrag(QStringLiteral("Move clip"));
    double x = 0;
    for (auto _ : state) {
        x += 1;
        c.previewSetClipPosition(0, 0, x, x / 2);
        if (readBack) {
            benchmark::DoNotOptimize(c.tracks());
            benchmark::DoNotOptimize(c.selectedClipData());
            benchmark::DoNotOptimize(c.previewClipsAtPlayhead());
        }
    }
    c.commitPreviewDrag();
}

void BM_LiveMoveStep(benchmark::State &state)
{
    liveMove(state, false);
}
BENCHMARK(BM_LiveMoveStep)->Apply(clipCounts)->Unit(benchmark::kMillisecond);

void BM_LiveMoveStepWithReadBack(benchmark::State &state)
{
    liveMove(state, true);
}
BENCHMARK(BM_LiveMoveStepWithReadBack)->Apply(clipCounts)->Unit(benchmark::kMillisecond);

} // namespace
