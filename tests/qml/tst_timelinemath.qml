import QtQuick
import QtTest
import "qrc:/qt/qml/Tovel/components/timeline/TimelineMath.js" as TimelineMath

// The timeline's rule of which spans are near enough to the view to be laid out and shown, and the
// names its joints give their transitions.
TestCase {
    name: "TimelineMath"

    function test_spanInView_data() {
        // The view runs from 1000 to 1800, with a margin of 100 on either side.
        return [
            { tag: "inside", x: 1200, width: 50, inView: true },
            { tag: "over the left edge", x: 950, width: 100, inView: true },
            { tag: "over the whole view", x: 0, width: 5000, inView: true },
            { tag: "ends in the left margin", x: 800, width: 150, inView: true },
            { tag: "ends at the margin", x: 800, width: 100, inView: true },
            { tag: "ends before the margin", x: 800, width: 99, inView: false },
            { tag: "starts in the right margin", x: 1850, width: 10, inView: true },
            { tag: "starts at the margin", x: 1900, width: 10, inView: true },
            { tag: "starts beyond the margin", x: 1901, width: 10, inView: false },
            { tag: "far left", x: 0, width: 100, inView: false },
            { tag: "a view of no width takes all", x: 90000, width: 1, viewWidth: 0, inView: true },
            { tag: "an unknown view takes all", x: 90000, width: 1, viewWidth: undefined, inView: true }
        ]
    }
    function test_spanInView(data) {
        const viewWidth = "viewWidth" in data ? data.viewWidth : 800
        compare(TimelineMath.spanInView(data.x, data.width, 1000, viewWidth, 100), data.inView)
    }

    // The name a joint shows for its transition: the built-in crossfade by its own name, a package's
    // transition by its label.
    function test_transitionName_data() {
        return [
            { tag: "built-in crossfade, labelled with its kind", transition: { kind: "crossfade", label: "crossfade" },
              name: "Crossfade" },
            { tag: "built-in crossfade without a label", transition: { kind: "crossfade", label: "" }, name: "Crossfade" },
            { tag: "no kind is the crossfade", transition: { id: "t1" }, name: "Crossfade" },
            { tag: "a crossfade package's label", transition: { kind: "crossfade", label: "Soft Blend" }, name: "Soft Blend" },
            { tag: "a package", transition: { kind: "wipe", label: "Wipe" }, name: "Wipe" },
            { tag: "a removed package shows its kind", transition: { kind: "swirl", label: "swirl" }, name: "swirl" },
            { tag: "a package without a label", transition: { kind: "push", label: "" }, name: "push" },
            { tag: "no transition", transition: ({}), name: "" },
            { tag: "nothing", transition: undefined, name: "" }
        ]
    }
    function test_transitionName(data) {
        compare(TimelineMath.transitionName(data.transition, "Crossfade"), data.name)
    }

    // The row of clips at 0-2, 2-4 (butt joint), 3.5-6 (overlapping the second) and 8-9.
    function test_trimOutsideReach_data() {
        return [
            { tag: "first clip's start: nothing before it", index: 0, side: -1, pps: 50, reach: 10 },
            { tag: "butt joint, end side", index: 0, side: 1, pps: 50, reach: 3 },
            { tag: "butt joint, start side", index: 1, side: -1, pps: 50, reach: 3 },
            { tag: "end covered by the next clip", index: 1, side: 1, pps: 50, reach: 0 },
            { tag: "start covered by the previous clip", index: 2, side: -1, pps: 50, reach: 0 },
            { tag: "a gap wider than the reach", index: 2, side: 1, pps: 50, reach: 10 },
            { tag: "the same gap zoomed out", index: 2, side: 1, pps: 2, reach: 7 },
            { tag: "last clip's end", index: 3, side: 1, pps: 50, reach: 10 },
            { tag: "no such clip", index: 7, side: 1, pps: 50, reach: 10 }
        ]
    }
    function test_trimOutsideReach(data) {
        const clips = [{ start: 0, duration: 2 }, { start: 2, duration: 2 }, { start: 3.5, duration: 2.5 },
                       { start: 8, duration: 1 }]
        fuzzyCompare(TimelineMath.trimOutsideReach(clips, data.index, data.side, data.pps, 1.5, 10), data.reach, 1e-9)
        // The gap scaled at another zoom gives what the whole reckoning gives there.
        const gap = TimelineMath.trimOutsideGap(clips, data.index, data.side)
        fuzzyCompare(TimelineMath.trimReachAtScale(gap, data.pps * 3, 1.5, 10),
                     TimelineMath.trimOutsideReach(clips, data.index, data.side, data.pps * 3, 1.5, 10), 1e-9)
    }

    function test_paintedWidth_data() {
        return [
            { tag: "nothing", width: 0, painted: 0 },
            { tag: "negative", width: -3, painted: 0 },
            { tag: "narrow", width: 3, painted: 16 },
            { tag: "a power of two", width: 64, painted: 64 },
            { tag: "just over one", width: 64.5, painted: 128 },
            { tag: "wide", width: 3000, painted: 4096 }
        ]
    }
    function test_paintedWidth(data) {
        compare(TimelineMath.paintedWidth(data.width), data.painted)
    }
}
