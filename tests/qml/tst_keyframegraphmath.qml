import QtQuick
import QtTest
import "qrc:/qt/qml/Tovel/components/KeyframeGraphMath.js" as KeyMath

// The keyframe graph's rules: which clips show which curves, the series' value ranges, the grips
// and their tangent rules, the points drawn during a drag, the guard against merging keys and the
// beat layer.
TestCase {
    name: "KeyframeGraphMath"

    readonly property var blurClip: ({ kind: "video", effects: [
        { label: "Blur", params: [{ key: "radius", label: "Radius", min: 0, max: 50 }] },
        { label: "Glow", params: [] }] })

    function near(actual, expected, what) {
        verify(Math.abs(actual - expected) < 1e-9, what + ": " + actual + " is not " + expected)
    }
    function pts(values) { return values.map((v, i) => ({ seconds: i, value: v })) }

    function test_ranges_data() {
        return [
            { tag: "opacity", id: "opacity", points: pts([0.2, 0.9]), base: 1, range: [0, 1] },
            { tag: "volume", id: "volume", points: pts([3]), base: 1, range: [0, 2] },
            { tag: "rotation", id: "rotation", points: pts([720]), base: 0, range: [-180, 180] },
            { tag: "effect parameter", id: "fx.0.radius", points: pts([10]), base: 0, range: [0, 50] },
            { tag: "x fitted with a tenth", id: "x", points: pts([100, 300]), base: 0, range: [90, 330] },
            { tag: "a small value gets one unit", id: "y", points: pts([0.5]), base: 0, range: [-0.5, 1.5] },
            { tag: "negative keys", id: "width", points: pts([-200, 50]), base: 0, range: [-220, 55] },
            { tag: "unkeyed width centred on itself", id: "width", points: [], base: 1920, range: [1728, 2112] },
            { tag: "an unknown id fits its keys", id: "custom", points: pts([0]), base: 0, range: [-1, 1] },
        ]
    }
    function test_ranges(data) {
        const r = KeyMath.valueRange(blurClip, data.id, data.points, data.base)
        near(r.min, data.range[0], "min")
        near(r.max, data.range[1], "max")
    }

    function test_supported_data() {
        return [
            { tag: "x on video", kind: "video", id: "x", shown: true },
            { tag: "x on audio", kind: "audio", id: "x", shown: false },
            { tag: "volume on audio", kind: "audio", id: "volume", shown: true },
            { tag: "volume on video", kind: "video", id: "volume", shown: true },
            { tag: "volume on image", kind: "image", id: "volume", shown: false },
            { tag: "volume on text", kind: "text", id: "volume", shown: false },
            { tag: "effect parameter on video", kind: "video", id: "fx.0.radius", shown: true },
            { tag: "effect parameter on audio", kind: "audio", id: "fx.0.radius", shown: false },
            { tag: "parameter missing from the effect", kind: "video", id: "fx.1.radius", shown: false },
            { tag: "effect index past the end", kind: "video", id: "fx.2.radius", shown: false },
            { tag: "effect index not a number", kind: "video", id: "fx.a.radius", shown: false },
            { tag: "unknown id on a visual clip", kind: "text", id: "custom", shown: true },
        ]
    }
    function test_supported(data) {
        compare(KeyMath.supportsProperty({ kind: data.kind, effects: blurClip.effects }, data.id), data.shown)
    }

    function test_labels() {
        compare(KeyMath.chipLabel(blurClip, "rotation"), "°")
        compare(KeyMath.chipLabel(blurClip, "opacity"), "Op")
        compare(KeyMath.chipLabel(blurClip, "fx.0.radius"), "Rad")
        compare(KeyMath.chipLabel(blurClip, "fx.9.radius"), "fx.9.radius")
        compare(KeyMath.parseEffectId("fx.01.k.z"), { index: 1, key: "k.z" })
        compare(KeyMath.parseEffectId("fx.1"), null)
        compare(KeyMath.parseEffectId("fx.-1.k"), null)
    }

    function test_handle_seconds_data() {
        return [
            { tag: "unset out", point: { outDx: 0 }, outgoing: true, s: 0.12 },
            { tag: "unset in", point: {}, outgoing: false, s: -0.12 },
            { tag: "tiny counts as unset", point: { outDx: 1e-7 }, outgoing: true, s: 0.12 },
            { tag: "set in", point: { inDx: -0.5 }, outgoing: false, s: -0.5 },
            { tag: "long out is not limited", point: { outDx: 9 }, outgoing: true, s: 9 },
        ]
    }
    function test_handle_seconds(data) {
        near(KeyMath.handleSeconds(data.point, data.outgoing), data.s, "seconds")
    }

    function test_grips() {
        const series = [{ prop: "x", color: "#fff", points: [{ seconds: 0, value: 0 }, { seconds: 1, value: 1, hold: true },
                                                            { seconds: 2, value: 2 }, { seconds: 3, value: 3 }] }]
        const grips = KeyMath.tangentHandles(series, 0, true).map(g => g.pointIndex + (g.outgoing ? "out" : "in"))
        // No in-grip on the first key, none on the hold key, no out-grip on the last.
        compare(grips, ["0out", "2in", "2out", "3in"])
        compare(KeyMath.tangentHandles(series, 0, false), [], "an overview lane has no grips")
        compare(KeyMath.tangentHandles([], -1, true), [])
        compare(KeyMath.focusedIndex(series, ""), 0)
        compare(KeyMath.focusedIndex([{ prop: "x" }, { prop: "y" }], "y"), 1)
        compare(KeyMath.focusedIndex([], "y"), -1)
    }

    function test_tangent_drag_data() {
        return [
            { tag: "smooth out drag mirrors the slope", p: { inDx: -0.5, inDy: 0 }, outgoing: true, d: [1, 2], t: [-0.5, -1, 1, 2] },
            { tag: "corner keeps its far side", p: { inDx: -0.5, inDy: 0, corner: true }, outgoing: true, d: [1, 2], t: [-0.5, 0, 1, 2] },
            { tag: "unset far side stays flat", p: {}, outgoing: true, d: [1, 2], t: [0, 0, 1, 2] },
            { tag: "out grip behind its key", p: { inDx: -1, inDy: 3 }, outgoing: true, d: [-0.3, 1], t: [-1, 3, 0, 1] },
            { tag: "smooth in drag", p: { outDx: 0.5, outDy: 0 }, outgoing: false, d: [-1, -2], t: [-1, -2, 0.5, 1] },
            { tag: "in grip past its key", p: { outDx: 0.5, outDy: 4 }, outgoing: false, d: [0.2, 1], t: [0, 1, 0.5, 4] },
        ]
    }
    function test_tangent_drag(data) {
        const t = KeyMath.tangentsAfterDrag(data.p, data.outgoing, data.d[0], data.d[1])
        near(t.inDx, data.t[0], "inDx")
        near(t.inDy, data.t[1], "inDy")
        near(t.outDx, data.t[2], "outDx")
        near(t.outDy, data.t[3], "outDy")
    }

    function test_live_points() {
        const points = [{ seconds: 1, value: 0, outDx: 0.2, outDy: 1 }, { seconds: 2, value: 5 }, { seconds: 3, value: 9 }]
        const moved = KeyMath.livePoints(points, "x", { prop: "x", index: 0, seconds: 2.5, value: 7, tangentIndex: -1 })
        compare(moved.map(p => p.seconds), [2, 2.5, 3], "a key dragged past its neighbour is drawn in its new place")
        compare(moved[1].outDx, 0.2, "the moving key keeps its tangents")
        const shaped = KeyMath.livePoints(points, "x", { prop: "x", index: -1, tangentIndex: 1, inDx: -0.3, inDy: 2, outDx: 0.4, outDy: -2 })
        compare([shaped[1].inDx, shaped[1].inDy, shaped[1].outDx, shaped[1].outDy, shaped[1].value], [-0.3, 2, 0.4, -2, 5])
        compare(KeyMath.livePoints(points, "y", { prop: "x", index: 0, seconds: 9, value: 9, tangentIndex: -1 }), points)
    }

    function test_time_taken_data() {
        // Keys at clip-local 0, 0.5 and 1.2 of a clip starting at 2.1 s.
        return [
            { tag: "clamped onto the key at the clip start", moving: 1, seconds: 2.1, taken: true },
            { tag: "onto another key", moving: 0, seconds: 3.3, taken: true },
            { tag: "a free time", moving: 1, seconds: 2.35, taken: false },
            { tag: "its own time", moving: 1, seconds: 2.6, taken: false },
            { tag: "one microsecond off", moving: 0, seconds: 3.300001, taken: false },
            // 8.2 s is 8199999.999... microseconds in doubles: the controller takes it as 8200000.
            { tag: "a key's time as the controller gave it out", start: 4.1, keys: [0, 4.1], moving: 0, seconds: 8.2,
              taken: true },
        ]
    }
    function test_time_taken(data) {
        const start = data.start !== undefined ? data.start : 2.1
        const points = (data.keys || [0, 0.5, 1.2]).map(k => ({ seconds: start + k }))
        compare(KeyMath.timeTaken(points, data.moving, data.seconds, start), data.taken)
    }

    function test_beat_layer_data() {
        return [
            { tag: "bar line at the first downbeat", i: 1, first: 1, perBar: 4, bar: true },
            { tag: "bar line a bar later", i: 5, first: 1, perBar: 4, bar: true },
            { tag: "beat before the first downbeat", i: 0, first: 1, perBar: 4, bar: false },
            { tag: "plain beat", i: 4, first: 1, perBar: 4, bar: false },
            { tag: "missing bar length counts four", i: 8, first: 0, perBar: 0, bar: true },
            { tag: "missing downbeat counts the first beat", i: 0, first: undefined, perBar: 3, bar: true },
        ]
    }
    function test_beat_layer(data) {
        compare(KeyMath.isBarLine(data.i, data.first, data.perBar), data.bar)
    }

    function test_hits() {
        verify(KeyMath.nearAnyBeat([1, 2], 2.05), "a hit 0.05 s from a beat is covered by it")
        verify(!KeyMath.nearAnyBeat([1, 2], 2.07), "one 0.07 s away is not")
        compare(KeyMath.onsetHeight(1, 76), 38)
        compare(KeyMath.onsetHeight(0.01, 76), 6)
    }
}
