// Keyframe evaluation and speed-curve conversions: they run per property and frame in the
// compositor and per block in the audio mixer.
#include "model/keyframetrack.h"
#include "model/speedcurve.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>

using namespace tovel;

namespace {

// Times lookups in keyframe tracks and speed curves, and the building of a 256-point curve. The
// random inputs come from fixed seeds and are prepared before the loops, so repeated runs do the
// same work and generating numbers is not measured. Lookups by time step through 1024 prepared
// values and wrap around with a mask. Forward lookups draw their times from the curve's timeline
// duration, the inverse ones from kSpan.
enum class Interp { Linear, Bezier, Hold };

KeyframeTrack makeTrack(Interp interp, int count)
{
    KeyframeTrack track;
    for (int i = 0; i < count; ++i) {
        Keyframe k;
        // Even keys rise from -50 and odd ones are 100, giving -50, 100, -48, 100, so neighbouring
        // values differ at the sizes used here.
        k.value = (i % 2) ? 100.0 : -50.0 + i;
        if (interp == Interp::Bezier) {
            // Keys are 1 s apart and the handles 0.3 s long, so the two handles of a segment do
            // not overlap.
            k.inDx = -300000;
            k.inDy = 5;
            k.outDx = 300000;
            k.outDy = -5;
        }
        k.hold = interp == Interp::Hold;
        track.keyframes.insert(TimeUs(i) * 1000000, k);
    }
    return track;
}

// Times spread over the track, so that lookups do not hit one cached path.
std::array<TimeUs, 1024> sampleTimes(TimeUs end)
{
    std::array<TimeUs, 1024> times{};
    std::mt19937_64 rng(7);
    // Reaches 0.1 s past both ends, so that times outside the range are looked up too.
    std::uniform_int_distribution<TimeUs> at(-100000, end + 100000);
    for (TimeUs &t : times)
        t = at(rng);
    return times;
}

void BM_EvaluateKeyframeTrack(benchmark::State &state)
{
    const auto interp = Interp(state.range(0));
    const int count = int(state.range(1));
    const KeyframeTrack track = makeTrack(interp, count);
    // The range ends one key spacing after the last key. With 2 keys, at 0 and 1 s, times run from
    // -0.1 to 2.1 s, and over half of that range lies outside the keys.
    const auto times = sampleTimes(TimeUs(count) * 1000000);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluateKeyframeTrack(track, times[i++ & 1023]));
    }
    state.SetLabel(interp == Interp::Linear ? "linear" : interp == Interp::Bezier ? "bezier" : "hold");
}
BENCHMARK(BM_EvaluateKeyframeTrack)
    ->ArgNames({"interp", "keys"})
    ->Args({int(Interp::Linear), 2})
    ->Args({int(Interp::Linear), 64})
    ->Args({int(Interp::Bezier), 2})
    ->Args({int(Interp::Bezier), 64})
    ->Args({int(Interp::Hold), 64});

// A ramp of 256 control points with Bézier handles.
SpeedCurve makeCurve256()
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QList<SpeedCurvePoint> points;
    for (int i = 0; i < 256; ++i) {
        SpeedCurvePoint p;
        p.pos = i / 255.0;
        p.speed = 0.25 + unit(rng) * 4;
        // Handles reach half the spacing of the points, so the facing handles of two neighbours
        // meet but do not cross.
        p.inDx = -0.5 / 255.0;
        p.outDx = 0.5 / 255.0;
        p.inDy = unit(rng) - 0.5;
        p.outDy = unit(rng) - 0.5;
        points.append(p);
    }
    SpeedCurve curve;
    setSpeedCurvePoints(curve, points);
    return curve;
}

constexpr TimeUs kSpan = 120 * 1000000LL;

void BM_SpeedCurveBuild256(benchmark::State &state)
{
    const SpeedCurve source = makeCurve256();
    for (auto _ : state) {
        SpeedCurve curve;
        setSpeedCurvePoints(curve, source.points);
        benchmark::DoNotOptimize(curve.integralTable.constData());
    }
}
BENCHMARK(BM_SpeedCurveBuild256);

void BM_MapSpeedCurveTime256(benchmark::State &state)
{
    const SpeedCurve curve = makeCurve256();
    const auto times = sampleTimes(speedCurveTimelineDuration(curve, kSpan));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(mapSpeedCurveTime(curve, times[i++ & 1023], kSpan));
}
BENCHMARK(BM_MapSpeedCurveTime256);

void BM_MapSpeedCurveTimeInverse256(benchmark::State &state)
{
    const SpeedCurve curve = makeCurve256();
    const auto times = sampleTimes(kSpan);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(mapSpeedCurveTimeInverse(curve, times[i++ & 1023], kSpan));
}
BENCHMARK(BM_MapSpeedCurveTimeInverse256);

void BM_SpeedCurveSpeedAtTime256(benchmark::State &state)
{
    const SpeedCurve curve = makeCurve256();
    const auto times = sampleTimes(speedCurveTimelineDuration(curve, kSpan));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(speedCurveSpeedAtTime(curve, times[i++ & 1023], kSpan));
}
BENCHMARK(BM_SpeedCurveSpeedAtTime256);

void BM_SpeedCurveSpeedAt256(benchmark::State &state)
{
    const SpeedCurve curve = makeCurve256();
    size_t i = 0;
    // Positions run from 0 to 1 with both ends included, since 1023 / 1023 is 1.
    for (auto _ : state)
        benchmark::DoNotOptimize(speedCurveSpeedAt(curve, double(i++ & 1023) / 1023.0));
}
BENCHMARK(BM_SpeedCurveSpeedAt256);

void BM_SpeedCurveTimelineDuration256(benchmark::State &state)
{
    const SpeedCurve curve = makeCurve256();
    TimeUs span = kSpan;
    // The span grows by 1 µs a call, so no call repeats the previous argument.
    for (auto _ : state)
        benchmark::DoNotOptimize(speedCurveTimelineDuration(curve, span++));
}
BENCHMARK(BM_SpeedCurveTimelineDuration256);

} // namespace
