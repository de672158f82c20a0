// Styled text at 1080p: every preset drawn afresh and from the cache, and the word sprites of an
// animated title.
#include "graphics/styledtextrenderer.h"
#include "model/textstylepresets.h"

#include <benchmark/benchmark.h>

namespace {

const QRectF kRect(160, 140, 1600, 800);
const QString kText = QStringLiteral("Make every frame\ncount today");

tovel::Clip presetClip(int index)
{
    tovel::Clip clip;
    clip.type = tovel::ClipType::Text;
    clip.textStyle = tovel::textStylePresets().at(index).style;
    return clip;
}

void presetArgs(benchmark::internal::Benchmark *b)
{
    for (int i = 0; i < 19; ++i)
        b->Arg(i);
}

void BM_RenderStyledTextUncached(benchmark::State &state)
{
    const tovel::Clip clip = presetClip(static_cast<int>(state.range(0)));
    state.SetLabel(tovel::textStylePresets().at(state.range(0)).id.toStdString());
    // A new karaoke word every time makes a new cache key for the same drawing work.
    int karaoke = 1000;
    for (auto _ : state)
        benchmark::DoNotOptimize(tovel::renderStyledText(clip, kText, kRect, 1.0, karaoke++));
}
BENCHMARK(BM_RenderStyledTextUncached)->Apply(presetArgs)->Unit(benchmark::kMillisecond);

void BM_RenderStyledTextCached(benchmark::State &state)
{
    const tovel::Clip clip = presetClip(static_cast<int>(state.range(0)));
    state.SetLabel(tovel::textStylePresets().at(state.range(0)).id.toStdString());
    tovel::renderStyledText(clip, kText, kRect, 1.0, -1);
    double x = 0;
    for (auto _ : state) {
        // The title moves between frames: the cached picture follows.
        benchmark::DoNotOptimize(tovel::renderStyledText(clip, kText, kRect.translated(x, 0), 1.0, -1));
        x += 0.5;
    }
}
BENCHMARK(BM_RenderStyledTextCached)->Apply(presetArgs)->Unit(benchmark::kMillisecond);

tovel::Clip wordAnimatedClip()
{
    tovel::Clip clip = presetClip(6); // "pop": outline, pop in and out
    clip.textStyle.animIn.unit = tovel::TextAnimUnit::word;
    clip.textStyle.animOut.unit = tovel::TextAnimUnit::word;
    return clip;
}

void BM_RenderStyledTextUnitsUncached(benchmark::State &state)
{
    const tovel::Clip clip = wordAnimatedClip();
    int karaoke = 1000;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tovel::renderStyledTextUnits(clip, kText, kRect, 1.0, tovel::TextAnimUnit::word, karaoke++));
}
BENCHMARK(BM_RenderStyledTextUnitsUncached)->Unit(benchmark::kMillisecond);

void BM_RenderStyledTextUnitsCached(benchmark::State &state)
{
    const tovel::Clip clip = wordAnimatedClip();
    tovel::renderStyledTextUnits(clip, kText, kRect, 1.0, tovel::TextAnimUnit::word, -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(tovel::renderStyledTextUnits(clip, kText, kRect, 1.0, tovel::TextAnimUnit::word, -1));
}
BENCHMARK(BM_RenderStyledTextUnitsCached)->Unit(benchmark::kMillisecond);

} // namespace
