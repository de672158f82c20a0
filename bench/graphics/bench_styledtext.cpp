// Styled text at 1080p: every preset drawn afresh and from the cache, and the word sprites of an
// animated title.
#include "graphics/styledtextrenderer.h"
#include "model/textstyle.h"
#include "model/textstylepresets.h"

#include <benchmark/benchmark.h>

#include <QJsonObject>

#include <string>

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

// A shared project asking for a glow of 2500 and a shadow blur of 2500: read as the largest sizes a
// title is drawn with, which set the picture's size.
void BM_RenderLargestGlowAndShadowFromADocument(benchmark::State &state)
{
    tovel::Clip clip = presetClip(0);
    clip.textStyle = tovel::textStyleFromJson(QJsonObject{{QStringLiteral("glowEnabled"), true},
                                                          {QStringLiteral("glowRadius"), 2500},
                                                          {QStringLiteral("shadowEnabled"), true},
                                                          {QStringLiteral("shadowBlur"), 2500}});
    int karaoke = 1000;
    QSize size;
    for (auto _ : state) {
        const tovel::StyledTextImage image = tovel::renderStyledText(clip, kText, kRect, 1.0, karaoke++);
        size = image.image.size();
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(std::to_string(size.width()) + "x" + std::to_string(size.height()));
}
BENCHMARK(BM_RenderLargestGlowAndShadowFromADocument)->Unit(benchmark::kMillisecond);

// A title with colour emoji (a single one, a skin tone, a joined family and a flag) drawn afresh.
void BM_RenderEmojiTitleUncached(benchmark::State &state)
{
    const tovel::Clip clip = presetClip(5); // "impact": outline and shadow follow the emoji too
    const QString text = QString::fromUtf8("Party \xF0\x9F\x8E\x89 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\n"
                                           "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
                                           "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 tonight");
    int karaoke = 1000;
    for (auto _ : state)
        benchmark::DoNotOptimize(tovel::renderStyledText(clip, text, kRect, 1.0, karaoke++));
}
BENCHMARK(BM_RenderEmojiTitleUncached)->Unit(benchmark::kMillisecond);

} // namespace
