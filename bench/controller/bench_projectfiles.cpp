// Saving and opening a project of 1000 clips through the controller (the working save runs on the
// interface thread, so its time is what the user waits), and a shareable copy of a project whose
// media come to 200 MiB, from the command to the finished signal.
#include "controller/controllerharness.h"

#include "support/eventwait.h"
#include "support/projectfixtures.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tovel;
using namespace tovel::test;

namespace {

void BM_SaveProject(benchmark::State &state)
{
    QTemporaryDir dir;
    AppController c(nullptr);
    AppControllerTestAccess::loadProject(c, makeSizedProject(int(state.range(0))));
    const QUrl url = QUrl::fromLocalFile(dir.filePath("sized.tovel"));
    for (auto _ : state) {
        c.setProjectName(QStringLiteral("Edited"));
        c.saveProject(url);
        if (c.lastMessage() != QLatin1String("Project saved"))
            state.SkipWithError("the save failed");
    }
}
BENCHMARK(BM_SaveProject)->ArgName("clips")->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OpenProject(benchmark::State &state)
{
    QTemporaryDir dir;
    const QUrl url = QUrl::fromLocalFile(dir.filePath("sized.tovel"));
    {
        AppController writer(nullptr);
        AppControllerTestAccess::loadProject(writer, makeSizedProject(int(state.range(0))));
        writer.saveProject(url);
    }
    AppController c(nullptr);
    for (auto _ : state) {
        c.loadProject(url);
        if (c.lastMessage() != QLatin1String("Project loaded"))
            state.SkipWithError("the open failed");
        state.PauseTiming();
        c.newProject();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProject)->ArgName("clips")->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ShareableCopy(benchmark::State &state)
{
    QTemporaryDir dir;
    // Four video files of 50 MiB each (stored as they are, like every compressed video).
    Project p = ProjectBuilder().track(TrackType::Video).clip(0, 1, "a").clip(1, 1, "b").clip(2, 1, "c").clip(3, 1, "d").build();
    const QByteArray chunk(1 << 20, '\x5a');
    for (int i = 0; i < 4; ++i) {
        const QString path = dir.filePath(QStringLiteral("clip%1.mp4").arg(i));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            state.SkipWithError("no media");
        for (int mib = 0; mib < 50; ++mib)
            f.write(chunk);
        p.tracks[0].clips[i].path = path;
    }
    AppController c(nullptr);
    AppControllerTestAccess::loadProject(c, p);
    const QUrl url = QUrl::fromLocalFile(dir.filePath("shared.tovel"));
    for (auto _ : state) {
        QSignalSpy finished(&c, &AppController::packageFinished);
        c.packageProject(url);
        if (!waitUntil([&] { return !finished.isEmpty(); }, 120000) || !finished.at(0).at(0).toBool())
            state.SkipWithError("the copy failed");
    }
    state.counters["MiB"] = 200;
}
BENCHMARK(BM_ShareableCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
