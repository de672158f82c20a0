// Importing generated clips into the media library until every row has its facts, thumbnail and
// filmstrip: the probes and pictures run on the pool, their results are applied on this thread.
// Each iteration imports fresh copies with an empty picture cache, so nothing is reused.
#include "app/assetlibrary.h"
#include "media/thumbnailcache.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

using namespace tovel::test;

namespace {

void BM_ImportClipsUntilThumbnailsReady(benchmark::State &state)
{
    const int clips = int(state.range(0));
    VideoFixture fixture;
    fixture.withAudio = true;
    fixture.seconds = 4.0;
    QString error;
    const QString source = makeVideo(fixture, &error);
    if (source.isEmpty()) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }

    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QList<QUrl> urls;
        for (int i = 0; i < clips; ++i) {
            const QString path = dir.filePath(QStringLiteral("clip-%1-%2.mp4").arg(round).arg(i));
            QFile::copy(source, path);
            urls.append(QUrl::fromLocalFile(path));
        }
        ++round;
        // The folder itself stays: the cache makes it once per process.
        QDir cache(thumbnailCacheDir());
        for (const QString &file : cache.entryList(QDir::Files))
            cache.remove(file);
        tovel::Project project;
        AssetLibrary library;
        library.setProject(&project);
        int ready = 0;
        QObject::connect(&library, &AssetLibrary::assetMetadataChanged, [&] { ++ready; });
        state.ResumeTiming();

        library.importUrls(urls);
        const bool done = waitUntil([&] { return ready >= clips; }, 600000);

        state.PauseTiming();
        bool pictures = done;
        for (int row = 0; row < clips && pictures; ++row)
            pictures = !library.thumbnailAt(row).isEmpty() && !library.filmstripAt(row).isEmpty();
        if (!pictures) {
            state.SkipWithError(done ? "a clip has no pictures" : "the import did not finish");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["clips"] = clips;
}

} // namespace

BENCHMARK(BM_ImportClipsUntilThumbnailsReady)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
