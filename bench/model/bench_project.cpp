// Costs that grow with the project: the detached copy sent to the compositor for every composite,
// one edit with its undo snapshot, and undo/redo. Projects of 10, 100 and 1000 clips, each with
// keyframes, an animated effect and transitions, plus subtitle clips with cues.
#include "model/project.h"
#include "model/projectsnapshotcommand.h"
#include "model/timelineedits.h"

#include "support/projectfixtures.h"

#include <benchmark/benchmark.h>

#include <QUndoStack>

using namespace tovel;

namespace {

void clipCounts(benchmark::internal::Benchmark *b)
{
    b->ArgName("clips")->Arg(10)->Arg(100)->Arg(1000);
}

// Time per call divided by the number of clips, to show how the cost grows with the project.
void perClip(benchmark::State &state)
{
    state.counters["per_clip"] = benchmark::Counter(double(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

void BM_DetachedProjectCopy(benchmark::State &state)
{
    const Project live = test::makeSizedProject(int(state.range(0)));
    for (auto _ : state) {
        Project copy = detachedProjectCopy(live);
        benchmark::DoNotOptimize(copy.tracks.constData());
    }
    perClip(state);
}
BENCHMARK(BM_DetachedProjectCopy)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

// What the controller does for "Split at current time": copy the live project, split the clips under
// the playhead, push the command holding both snapshots (its redo assigns the after state).
void BM_SplitWithUndoSnapshot(benchmark::State &state)
{
    Project live = test::makeSizedProject(int(state.range(0)));
    QUndoStack stack;
    stack.setUndoLimit(50);
    const TimeUs duration = projectDurationUs(live);
    TimeUs playhead = 0;
    for (auto _ : state) {
        playhead = (playhead + 700001) % duration;
        Project before = live;
        for (Track &track : live.tracks) {
            for (qsizetype i = 0; i < track.clips.size(); ++i) {
                Clip &clip = track.clips[i];
                const TimeUs offset = playhead - clip.timelineStartUs;
                if (offset <= 0 || offset >= clip.timelineDurationUs)
                    continue;
                Clip right;
                if (splitClipAt(clip, right, offset)) {
                    right.id += QLatin1String("-r");
                    track.clips.insert(i + 1, right);
                    break;
                }
            }
        }
        stack.push(new ProjectSnapshotCommand(&live, std::move(before), live, QStringLiteral("Split at current time")));
        // Back to the unsplit project, outside the measurement, so every round cuts the same project.
        state.PauseTiming();
        stack.undo();
        state.ResumeTiming();
    }
    perClip(state);
}
BENCHMARK(BM_SplitWithUndoSnapshot)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

void BM_UndoRedo(benchmark::State &state)
{
    Project live = test::makeSizedProject(int(state.range(0)));
    QUndoStack stack;
    stack.setUndoLimit(50);
    for (int i = 0; i < 10; ++i) {
        Project before = live;
        Track &track = live.tracks[1 + i % 4];
        setKeyframe(track.clips[i % track.clips.size()].opacity.keyframes, 100000 * i, 0.5);
        stack.push(new ProjectSnapshotCommand(&live, std::move(before), live, QStringLiteral("Keyframe")));
    }
    for (auto _ : state) {
        stack.undo();
        stack.redo();
        benchmark::DoNotOptimize(live.tracks.constData());
    }
    perClip(state);
    state.SetLabel("one undo and one redo");
}
BENCHMARK(BM_UndoRedo)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

} // namespace
