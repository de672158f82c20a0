// Start-up of the editor to the first frame its window shows (and to the frame with its panels),
// measured by the start-up probe (the program's own start-up with a hook at the first swapped
// frame), and its resident memory once the window has stood idle with an empty project; each beside
// a bare Qt Quick window measured the same way in the same run. Each run is a fresh process with
// private user folders: a user's first start; the memory is measured at a later start too. Needs a display: run it under xvfb-run.
#include "probeprocess.h"

#include <benchmark/benchmark.h>

#include <QJsonObject>

namespace {

// How long a window stands idle before its memory is read: past the editor's start-up timers and
// the work it defers to after the first frame.
constexpr int kIdleMs = 3000;

// Runs one probe in a fresh process and returns its report, empty when it failed. With
// `laterStart` the probe has run once before in the same user folders, as every start but a
// user's first does: the graphics driver's compiled shaders are then read from its disk cache.
QJsonObject runProbe(const char *program, const QStringList &arguments, bool laterStart = false)
{
    return tovel::bench::runProbeProcess(QString::fromUtf8(program), arguments, 60000, laterStart);
}

// The time from main to the first swapped frame, as the process itself counts it; and for the
// editor, which makes its panels after that frame, the time to the frame that shows them.
void firstFrame(benchmark::State &state, const char *program)
{
    double total = 0;
    double panels = 0;
    for (auto _ : state) {
        const QJsonObject report = runProbe(program, {});
        const double ms = report.value("firstFrameMs").toDouble(-1);
        if (ms < 0) {
            state.SkipWithError("no first frame reported");
            break;
        }
        total += ms;
        panels += report.value("panelsFrameMs").toDouble(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["firstFrameMs"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["panelsFrameMs"] = benchmark::Counter(panels, benchmark::Counter::kAvgIterations);
}

// The resident memory after the idle time, in MB (the iteration time is the process's whole run).
void idleMemory(benchmark::State &state, const char *program, bool laterStart = false)
{
    double total = 0;
    double anonymous = 0;
    for (auto _ : state) {
        const QJsonObject report = runProbe(program, {QStringLiteral("--idle"), QString::number(kIdleMs)}, laterStart);
        const double kb = report.value("idleResidentKb").toDouble(-1);
        if (kb < 0) {
            state.SkipWithError("no idle memory reported");
            break;
        }
        total += kb / 1024.0;
        anonymous += report.value("idleAnonymousKb").toDouble() / 1024.0;
        state.SetIterationTime(report.value("firstFrameMs").toDouble() / 1000.0);
    }
    state.counters["residentMB"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["anonymousMB"] = benchmark::Counter(anonymous, benchmark::Counter::kAvgIterations);
}

void BM_StartupToFirstFrame(benchmark::State &state) { firstFrame(state, TOVEL_STARTUP_PROBE); }
void BM_BareQuickToFirstFrame(benchmark::State &state) { firstFrame(state, TOVEL_BARE_QUICK_PROBE); }
void BM_IdleResidentMemory(benchmark::State &state) { idleMemory(state, TOVEL_STARTUP_PROBE); }
void BM_BareQuickIdleResidentMemory(benchmark::State &state) { idleMemory(state, TOVEL_BARE_QUICK_PROBE); }
void BM_IdleResidentMemoryLaterStart(benchmark::State &state) { idleMemory(state, TOVEL_STARTUP_PROBE, true); }
void BM_BareQuickIdleResidentMemoryLaterStart(benchmark::State &state)
{
    idleMemory(state, TOVEL_BARE_QUICK_PROBE, true);
}

} // namespace

BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BareQuickToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IdleResidentMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareQuickIdleResidentMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IdleResidentMemoryLaterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareQuickIdleResidentMemoryLaterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
