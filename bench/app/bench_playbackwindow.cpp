// Playback in the editor's own window from a click on Play, in each playback mode: 10 s of a
// two-clip project (two 1080p 30 fps H.264 files with sound, one after the other), each run a fresh
// process of the playback probe (playbackwindowprobe.cpp), which records every frame the window
// swapped to the screen with the composite it showed. A presented frame is a swap that shows a
// moment of the timeline not shown before. Figures, beside the frame period:
// - both modes: the time from the click to the first presented frame, the frames presented, the
//   largest gap between presented frames after the first, and the number of gaps above two frame
//   periods (goal: none in "fast");
// - how far a presented frame ran ahead of the wall clock since the click at most (goal in
//   "quality": never, 0 ms or below), and how long the 10 s took;
// - how far a presented frame lagged behind that clock at most, after the first.
// Each run is also printed on its own line. Needs a display and a sound server: run it as
// scripts/test runs the tests, e.g. xvfb-run -a build/test/bin/bench_playbackwindow with the
// private sound server of scripts/test running. The machine's load shows in the gaps: compare runs
// made side by side.
#include "probeprocess.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

QJsonObject runProbe(const QString &mode)
{
    // Another build's probe may be named, to compare two builds on one machine at one time.
    const QString probe = qEnvironmentVariable("TOVEL_PLAYBACK_WINDOW_PROBE", QStringLiteral(TOVEL_PLAYBACK_WINDOW_PROBE));
    return tovel::bench::runProbeProcess(probe, {QStringLiteral("--mode"), mode}, 180000);
}

struct Figures {
    double periodMs = 0;
    double firstFrameMs = -1;
    int presented = 0;
    double largestGapMs = 0;
    int gapsOverTwoPeriods = 0;
    double mostAheadMs = -1e9; // composite time past the wall clock since the click
    double mostBehindMs = 0;   // after the first frame
    double playedMs = 0;
};

// The presented frames: swaps that show a composite made after the click, of a time that the
// frame presented before did not show (the still on the screen at the click shows the start). The
// playback's end, its paused still, is left out.
Figures figuresOf(const QJsonObject &report)
{
    Figures f;
    const int fps = std::max(1, report.value("fps").toInt(30));
    f.periodMs = 1000.0 / fps;
    const double startUs = report.value("startUs").toDouble();
    const double endMs = report.value("endNs").toDouble() / 1e6;
    f.playedMs = endMs;
    int shown = report.value("compositeAtClick").toInt();
    double shownUs = startUs;
    double lastMs = -1;
    for (const QJsonValue &value : report.value("swaps").toArray()) {
        const QJsonArray swap = value.toArray();
        const double ms = swap.at(0).toDouble() / 1e6;
        const int composite = swap.at(1).toInt();
        const double compositeUs = swap.at(2).toDouble();
        if (composite <= shown || ms > endMs)
            continue;
        shown = composite;
        if (compositeUs == shownUs)
            continue;
        shownUs = compositeUs;
        ++f.presented;
        const double clockMs = (compositeUs - startUs) / 1000.0;
        f.mostAheadMs = std::max(f.mostAheadMs, clockMs - ms);
        if (lastMs < 0) {
            f.firstFrameMs = ms;
        } else {
            const double gap = ms - lastMs;
            f.largestGapMs = std::max(f.largestGapMs, gap);
            if (gap > 2 * f.periodMs)
                ++f.gapsOverTwoPeriods;
            f.mostBehindMs = std::max(f.mostBehindMs, ms - clockMs);
        }
        lastMs = ms;
    }
    return f;
}

void playInWindow(benchmark::State &state, const QString &mode)
{
    Figures sum;
    int runs = 0;
    double worstGap = 0;
    int worstGaps = 0;
    double worstAhead = -1e9;
    for (auto _ : state) {
        const QJsonObject report = runProbe(mode);
        if (report.isEmpty() || report.value("swaps").toArray().isEmpty()) {
            state.SkipWithError("the probe reported nothing");
            break;
        }
        const Figures f = figuresOf(report);
        std::fprintf(stderr,
                     "%s run %d: period %.1f ms, first frame %.0f ms, %d presented in %.0f ms, largest gap %.0f ms, "
                     "%d gaps over two periods, most ahead %.1f ms, most behind %.0f ms\n",
                     qPrintable(mode), runs + 1, f.periodMs, f.firstFrameMs, f.presented, f.playedMs, f.largestGapMs,
                     f.gapsOverTwoPeriods, f.mostAheadMs, f.mostBehindMs);
        state.SetIterationTime(std::max(0.001, f.playedMs / 1000.0));
        sum.periodMs = f.periodMs;
        sum.firstFrameMs += f.firstFrameMs;
        sum.presented += f.presented;
        sum.largestGapMs += f.largestGapMs;
        sum.mostBehindMs += f.mostBehindMs;
        sum.playedMs += f.playedMs;
        worstGap = std::max(worstGap, f.largestGapMs);
        worstGaps = std::max(worstGaps, f.gapsOverTwoPeriods);
        worstAhead = std::max(worstAhead, f.mostAheadMs);
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["period_ms"] = sum.periodMs;
    state.counters["first_frame_ms"] = sum.firstFrameMs / runs;
    state.counters["presented"] = double(sum.presented) / runs;
    state.counters["played_ms"] = sum.playedMs / runs;
    state.counters["largest_gap_ms"] = sum.largestGapMs / runs;
    state.counters["worst_gap_ms"] = worstGap;
    state.counters["worst_gaps_over_2_periods"] = worstGaps;
    state.counters["most_ahead_ms"] = worstAhead;
    state.counters["most_behind_ms"] = sum.mostBehindMs / runs;
}

const bool registered = [] {
    for (const char *mode : {"fast", "quality"}) {
        benchmark::RegisterBenchmark(QStringLiteral("PlaybackWindow/two_clips_10s_%1").arg(QLatin1String(mode)).toUtf8().constData(),
                                     [mode](benchmark::State &state) { playInWindow(state, QString::fromLatin1(mode)); })
            ->Unit(benchmark::kSecond)
            ->UseManualTime()
            ->Iterations(3);
    }
    return true;
}();

} // namespace
