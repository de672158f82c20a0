// One typical edit through the controller (moving a clip), with its undo step and the refresh of
// what the interface reads afterwards (track and selection maps, the duration), and one undo with
// redo, on projects of 10, 100, 1000 and 5000 clips with keyframes, effects and transitions.
#include "controller/controllerharness.h"

#include "support/projectfixtures.h"

#include <benchmark/benchmark.h>

using namespace tovel;
using namespace tovel::test;

namespace {

void clipCounts(benchmark::internal::Benchmark *b)
{
    b->ArgName("clips")->Arg(10)->Arg(100)->Arg(1000)->Arg(5000);
}

// The first video track: the one whose second clip is moved.
int videoTrack(const Project &p)
{
    for (int i = 0; i < p.tracks.size(); ++i) {
        if (p.tracks.at(i).type == TrackType::Video && p.tracks.at(i).clips.size() > 1)
            return i;
    }
    return 0;
}

// What the timeline and the inspector read after every change.
void readInterface(AppController &c)
{
    benchmark::DoNotOptimize(c.tracks());
    benchmark::DoNotOptimize(c.selection());
    benchmark::DoNotOptimize(c.selectedClipData());
    benchmark::DoNotOptimize(c.durationSeconds());
}

void BM_MoveClipEdit(benchmark::State &state)
{
    RecordingViews views;
    AppController c(nullptr);
    c.setViews(&views);
    AppControllerTestAccess::loadProject(c, makeSizedProject(int(state.range(0))));
    const int t = videoTrack(c.project());
    AppControllerTestAccess::select(c, t, 1, {{t, 1}});
    // The second clip of the track moves back and forth by a second.
    const TimeUs home = c.project().tracks.at(t).clips.at(1).timelineStartUs;
    bool away = false;
    for (auto _ : state) {
        away = !away;
        c.editProject(QStringLiteral("Move clip"), [&](Project &p) {
            p.tracks[t].clips[1].timelineStartUs = away ? home + 1000000 : home;
            return true;
        });
        readInterface(c);
    }
}
BENCHMARK(BM_MoveClipEdit)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

void BM_UndoRedo(benchmark::State &state)
{
    RecordingViews views;
    AppController c(nullptr);
    c.setViews(&views);
    AppControllerTestAccess::loadProject(c, makeSizedProject(int(state.range(0))));
    const int t = videoTrack(c.project());
    c.editProject(QStringLiteral("Move clip"), [t](Project &p) {
        p.tracks[t].clips[1].timelineStartUs += 1000000;
        return true;
    });
    for (auto _ : state) {
        c.undo();
        readInterface(c);
        c.redo();
        readInterface(c);
    }
}
BENCHMARK(BM_UndoRedo)->Apply(clipCounts)->Unit(benchmark::kMicrosecond);

} // namespace
