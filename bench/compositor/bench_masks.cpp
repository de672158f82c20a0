// A feathered mask at 1080p: rasterized and blurred on the CPU, as the GPU path does once per mask
// key and the CPU picture path once per clip picture.
#include "compositor/clipmaskraster.h"
#include "model/project.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FeatheredEllipseMask1080p(benchmark::State &state)
{
    tovel::ClipMask mask;
    mask.shape = tovel::MaskShape::Ellipse;
    mask.feather = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterizeMask(mask, 1920, 1080));
}

} // namespace

// 200000: a feather far beyond the picture, as a shared project may carry; it costs what the
// picture's own size costs.
BENCHMARK(BM_FeatheredEllipseMask1080p)->Arg(0)->Arg(4)->Arg(40)->Arg(200)->Arg(200000)->Unit(benchmark::kMillisecond);
