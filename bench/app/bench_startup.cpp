// Start-up of the editor to the first frame its window shows, measured by the start-up probe (the
// program's own start-up with a hook at the first swapped frame), each run a fresh process with
// private user folders. Needs a display: run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void BM_StartupToFirstFrame(benchmark::State &state)
{
    double firstFrameTotal = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TOVEL_STARTUP_PROBE), {});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            state.SkipWithError("the start-up did not finish");
            break;
        }
        const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
        double firstFrame = -1;
        for (const QByteArray &line : lines) {
            if (line.startsWith('{'))
                firstFrame = QJsonDocument::fromJson(line).object().value("firstFrameMs").toDouble(-1);
        }
        if (firstFrame < 0) {
            state.SkipWithError("no first frame reported");
            break;
        }
        firstFrameTotal += firstFrame;
        // The process's own count, from its main to the first frame.
        state.SetIterationTime(firstFrame / 1000.0);
    }
    state.counters["firstFrameMs"] = benchmark::Counter(firstFrameTotal, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
