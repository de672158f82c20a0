// The interactive tools as the controller runs them: an effect template that splits a clip into a
// subject, three clones and a background (parts searched on the whole timeline, one undo step, the
// refresh) on projects of 10, 100 and 1000 clips, undone after each; and the noise removal of a
// minute of sound from request to the added clip (reading, the stand-in model, the FLAC file).
#include "controller/controllerharness.h"
#include "controller/toolfixtures.h"

#include "ai/denoiser.h"
#include "compositor/effectcatalog.h"
#include "compositor/effecttemplatecatalog.h"
#include "support/eventwait.h"
#include "support/packagefixtures.h"
#include "support/projectfixtures.h"
#include "support/standinmodels.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tovel;
using namespace tovel::test;

namespace {

void clipCounts(benchmark::internal::Benchmark *b)
{
    b->ArgName("clips")->Arg(10)->Arg(100)->Arg(1000);
}

// The first video clip of the project, given a matte so that the template splits it at once.
ClipLocation matteClip(Project &p)
{
    for (int t = 0; t < p.tracks.size(); ++t) {
        for (int c = 0; c < p.tracks.at(t).clips.size(); ++c) {
            Clip &clip = p.tracks[t].clips[c];
            if (clip.type == ClipType::Video) {
                clip.mask.shape = MaskShape::Matte;
                clip.mask.mattePath = QStringLiteral("/mattes/subject.mp4");
                return {t, c};
            }
        }
    }
    return {-1, -1};
}

void BM_SplitTemplate(benchmark::State &state)
{
    QTemporaryDir templates;
    QDir().mkpath(templates.filePath("trio"));
    const QJsonObject layer{{"effectId", "color_tint"}};
    const QJsonObject json{
        {"id", "trio"},
        {"sync", "clip"},
        {"requiresSegmentation", true},
        {"tracks", QJsonArray{QJsonObject{{"role", "foreground"}, {"layers", QJsonArray{layer}}},
                              QJsonObject{{"role", "background"}, {"layers", QJsonArray{layer}}}}},
        {"clones", QJsonObject{{"count", 3}, {"opacity", QJsonArray{0.5, 0.4}}, {"scale", QJsonArray{0.8}}}}};
    QFile file(templates.filePath("trio/template.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(json).toJson());
    file.close();
    EffectCatalog::reload({packageFixturePath(QStringLiteral("effects"))});
    EffectTemplateCatalog::reload({templates.path()});

    RecordingViews views;
    AppController c(nullptr);
    c.setViews(&views);
    Project project = makeSizedProject(int(state.range(0)));
    const ClipLocation at = matteClip(project);
    AppControllerTestAccess::loadProject(c, project);
    for (auto _ : state) {
        c.applyEffectTemplate(at.first, at.second, QStringLiteral("trio"));
        benchmark::DoNotOptimize(c.tracks());
        c.undo();
    }
    EffectTemplateCatalog::reload({});
    EffectCatalog::reload();
}
BENCHMARK(BM_SplitTemplate)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

void BM_DenoiseAMinute(benchmark::State &state)
{
    qputenv("TOVEL_DENOISE_MODEL_DIR", QFile::encodeName(standinModelDir(QStringLiteral("deepfilternet3"))));
    AppController c(nullptr);
    AiEngines engines;
    engines.denoise = std::make_shared<DeepFilterDenoiseEngine>(std::make_unique<Denoiser>());
    c.setAiEngines(engines);
    Project p = ProjectBuilder().track(TrackType::Audio).clip(0.0, 60.0, "Voice").build();
    p.tracks[0].clips[0].path = noisySine(60.0);
    AppControllerTestAccess::loadProject(c, p);
    for (auto _ : state) {
        c.applyDenoise(0, 0);
        waitUntil([&] { return !c.denoising(); }, 600000);
        state.PauseTiming();
        QFile::remove(c.project().tracks.at(0).clips.at(0).path);
        c.undo();
        state.ResumeTiming();
    }
    qunsetenv("TOVEL_DENOISE_MODEL_DIR");
}
BENCHMARK(BM_DenoiseAMinute)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
