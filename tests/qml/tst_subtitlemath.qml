import QtQuick
import QtTest
import "qrc:/qt/qml/Tovel/components/SubtitleMath.js" as SubtitleMath

// The subtitle editor's and cue lane's rules: cue times as text, the active cue, adding, inserting
// and the lane's snapping, bounds and waveform sizes.
TestCase {
    name: "SubtitleMath"

    function near(actual, expected, what) {
        verify(Math.abs(actual - expected) < 1e-9, what + ": " + actual + " is not " + expected)
    }
    function cues(spans) { return spans.map(s => ({ start: s[0], end: s[1], text: s[2] || "" })) }
    function spans(list) { return list.map(c => [Math.round(c.start * 1000) / 1000, Math.round(c.end * 1000) / 1000]) }

    function test_format_data() {
        return [
            { tag: "zero", s: 0, text: "00:00.000" },
            { tag: "a minute and a half second", s: 61.5, text: "01:01.500" },
            { tag: "cut, not rounded", s: 59.9999, text: "00:59.999" },
            { tag: "negative", s: -2, text: "00:00.000" },
            { tag: "no hours", s: 6000, text: "100:00.000" },
            { tag: "double arithmetic", s: 2.3, text: "00:02.299" },
            { tag: "another", s: 4.35, text: "00:04.349" },
        ]
    }
    function test_format(data) {
        compare(SubtitleMath.formatCueTime(data.s), data.text)
    }

    function test_parse_data() {
        return [
            { tag: "minutes and seconds", text: "01:05.25", s: 65.25 },
            { tag: "seconds", text: "65.25", s: 65.25 },
            { tag: "blanks around", text: "  1:5 ", s: 65 },
            { tag: "fractional minutes", text: "1.5:0", s: 90 },
            { tag: "a third piece is ignored", text: "1:2:3", s: 62 },
            { tag: "trailing letters", text: "12s", s: 12 },
            { tag: "negative", text: "-1:30", s: -30 },
            { tag: "empty", text: "", s: NaN },
            { tag: "letters", text: "abc", s: NaN },
            { tag: "no minutes", text: ":30", s: NaN },
            { tag: "no seconds", text: "5:", s: NaN },
            { tag: "infinity", text: "Infinity", s: NaN },
            { tag: "minus infinity", text: "-Infinity", s: NaN },
            { tag: "infinite seconds", text: "1:Infinity", s: NaN },
            { tag: "overflow", text: "1e400", s: NaN },
        ]
    }
    function test_parse(data) {
        const v = SubtitleMath.parseCueTime(data.text)
        if (isNaN(data.s))
            verify(isNaN(v), data.text + " gives " + v)
        else
            near(v, data.s, data.text)
    }

    // A time field that was only passed through (or committed by Enter and then left) asks for no
    // second step; 2.3 s shows as 00:02.299, which must not store 2.299 s.
    function test_time_field_changes_data() {
        return [
            { tag: "untouched formatted text", text: "00:02.299", stored: 2.3, changes: false },
            { tag: "untouched whole second", text: "00:05.000", stored: 5, changes: false },
            { tag: "committed by Enter, then left", text: "5", stored: 5, changes: false },
            { tag: "a new time", text: "6", stored: 5, changes: true },
            { tag: "a millisecond earlier", text: "00:02.298", stored: 2.3, changes: true },
            { tag: "not a time", text: "abc", stored: 5, changes: false },
            { tag: "not finite", text: "Infinity", stored: 5, changes: false },
            // 8.2 s is 8199999.999... microseconds in doubles: the controller takes it as 8200000.
            { tag: "the stored time typed again", text: "8.2", stored: 8.2, changes: false },
            { tag: "a microsecond later", text: "8.200001", stored: 8.2, changes: true },
        ]
    }
    function test_time_field_changes(data) {
        compare(SubtitleMath.timeFieldChanges(data.text, data.stored), data.changes)
    }

    function test_active_data() {
        return [
            { tag: "at the second cue's start", list: [[1, 3], [3, 5]], t: 3.0, active: 1 },
            { tag: "just before", list: [[1, 3], [3, 5]], t: 2.999, active: 0 },
            { tag: "at the last end", list: [[1, 3], [3, 5]], t: 5.0, active: -1 },
            { tag: "outside the clip", list: [[1, 3]], t: -1, active: -1 },
            { tag: "overlap: the earlier row", list: [[0, 4], [2, 6]], t: 3.0, active: 0 },
            { tag: "an end before its start", list: [[3, 1]], t: 2, active: -1 },
            { tag: "in a gap", list: [[0, 1], [2, 3]], t: 1.5, active: -1 },
        ]
    }
    function test_active(data) {
        compare(SubtitleMath.activeCueIndex(cues(data.list), data.t), data.active)
    }

    // The edited cue found again after the store sorted the list.
    function test_indexOfCue_data() {
        return [
            { tag: "moved behind the next cue", list: [[3, 5, "Two"], [4, 4.5, "One"], [6, 8, "Three"]],
              cue: [4, 4.5, "One"], before: 0, index: 1 },
            { tag: "stayed in its row", list: [[1, 2, "One"], [3, 5, "Two"]], cue: [1, 2, "One"], before: 0, index: 0 },
            { tag: "to the microsecond", list: [[0, 1, "A"], [2.0000004, 3, "B"]], cue: [2, 3, "B"], before: 0, index: 1 },
            { tag: "twins: the one nearest its row", list: [[1, 2, "X"], [3, 4, "Y"], [1, 2, "X"]],
              cue: [1, 2, "X"], before: 2, index: 2 },
            { tag: "the text tells cues at one time apart", list: [[1, 2, "A"], [1, 2, "B"]], cue: [1, 2, "B"],
              before: 0, index: 1 },
            { tag: "refused: not there", list: [[1, 2, "A"]], cue: [5, 6, "A"], before: 0, index: -1 }
        ]
    }
    function test_indexOfCue(data) {
        const cue = { start: data.cue[0], end: data.cue[1], text: data.cue[2] }
        const list = cues(data.list)
        compare(SubtitleMath.indexOfCue(list, cue, data.before), data.index)
    }

    function test_insert_data() {
        return [
            { tag: "into the gap", list: [[2, 4], [5, 7]], index: 0, clip: 10, result: [[2, 4], [4, 5], [5, 7]] },
            { tag: "gap under 0.2 s splits", list: [[2, 4], [4.1, 7]], index: 0, clip: 10, result: [[2, 3], [3, 4], [4.1, 7]] },
            { tag: "last cue at the clip end splits", list: [[8, 10]], index: 0, clip: 10, result: [[8, 9], [9, 10]] },
            { tag: "last cue: the default length", list: [[1, 2]], index: 0, clip: 0, result: [[1, 2], [2, 5]] },
            { tag: "last cue: cut at the clip end", list: [[1, 2]], index: 0, clip: 4, result: [[1, 2], [2, 4]] },
            { tag: "a long gap: the default length", list: [[0, 1], [9, 10]], index: 0, clip: 10, result: [[0, 1], [1, 4], [9, 10]] },
        ]
    }
    function test_insert(data) {
        const list = SubtitleMath.insertAfter(cues(data.list), data.index, data.clip)
        compare(spans(list), data.result)
        compare(list[data.index + 1].text, "")
        compare(SubtitleMath.insertAfter(cues(data.list), -1, data.clip), null)
        compare(SubtitleMath.insertAfter(cues(data.list), data.list.length, data.clip), null)
    }

    function test_add_data() {
        return [
            { tag: "trims the cue before, runs to the next", list: [[0, 5], [6, 8]], t: 2, clip: 10, result: [[0, 2], [2, 6], [6, 8]] },
            { tag: "near a start selects that cue", list: [[0, 5], [6, 8]], t: 6.03, clip: 10, select: 1 },
            { tag: "cut at the clip end", list: [[0, 5]], t: 9, clip: 10, result: [[0, 5], [9, 10]] },
            { tag: "no clip length", list: [], t: 9, clip: 0, result: [[9, 12]] },
            { tag: "an earlier cue never grows", list: [[0, 1]], t: 4, clip: 10, result: [[0, 1], [4, 7]] },
        ]
    }
    function test_add(data) {
        const outcome = SubtitleMath.addAtPlayhead(cues(data.list), data.t, data.clip)
        if (data.select !== undefined) {
            compare(outcome.select, data.select)
            return
        }
        compare(spans(outcome.list), data.result)
        compare(SubtitleMath.addAtPlayhead(cues(data.list), -1, data.clip), null, "outside the clip")
    }

    function test_edges() {
        const cue = { start: 2, end: 4 }
        verify(SubtitleMath.edgeMayMove(cue, "start", 3))
        verify(!SubtitleMath.edgeMayMove(cue, "start", 4), "a start at the end")
        verify(SubtitleMath.edgeMayMove(cue, "end", 2.5))
        verify(!SubtitleMath.edgeMayMove(cue, "end", 2), "an end at the start")
        verify(!SubtitleMath.edgeMayMove(cue, "end", -1), "outside the clip")
    }

    function test_snap_data() {
        return [
            { tag: "0.1 s from the playhead snaps", v: 3.1, targets: [3, 0], snapped: 3 },
            { tag: "0.13 s does not", v: 3.13, targets: [3, 0], snapped: 3.13 },
            { tag: "the nearer target", v: 3.06, targets: [3, 3.1], snapped: 3.1 },
            { tag: "equally near: the earlier", v: 2.5, targets: [2.5625, 2.4375], snapped: 2.5625 },
        ]
    }
    function test_snap(data) {
        near(SubtitleMath.snap(data.v, data.targets, 50), data.snapped, "snap")
    }

    function test_move_data() {
        // A 1-second cue moved from 2 s; targets at 50 px/s snap within 0.12 s (times that binary
        // fractions hold exactly, so that equal distances are equal).
        return [
            { tag: "start and end as near: the start snaps", delta: 1.0625, targets: [3, 4.125], start: 3 },
            { tag: "the end nearer: it snaps", delta: 1.0625, targets: [3, 4.09375], start: 3.09375 },
            { tag: "stops at the previous cue's end", delta: -3, targets: [], lo: 1.5, hi: 10, start: 1.5 },
            { tag: "stops at the next cue's start", delta: 5, targets: [], lo: 0, hi: 6, start: 5 },
        ]
    }
    function test_move(data) {
        const ns = SubtitleMath.movedStart(2, 3, data.delta, data.targets, 50, data.lo === undefined ? 0 : data.lo,
                                           data.hi === undefined ? 100 : data.hi)
        near(ns, data.start, "start")
    }

    function test_bounds() {
        const list = cues([[0, 1], [2, 3], [4, 5]])
        compare(SubtitleMath.loBound(list, 0), 0)
        compare(SubtitleMath.loBound(list, 1), 1)
        compare(SubtitleMath.hiBound(list, 1, 10), 4)
        compare(SubtitleMath.hiBound(list, 2, 10), 10)
        compare(SubtitleMath.hiBound(list, 2, 0), 3605, "an hour past its end without a clip length")
        compare(SubtitleMath.clampVal(5, 3, 1), 3, "lo above hi gives lo")
        const targets = SubtitleMath.snapTargets(2.5, 10, list, 1)
        compare(targets, [2.5, 0, 10, 0, 1, 4, 5])
        // The playhead standing on an edge of the dragged cue marks where that edge began.
        compare(SubtitleMath.snapTargets(2, 10, list, 1), [0, 10, 0, 1, 4, 5], "on the dragged cue's start")
        compare(SubtitleMath.snapTargets(3, 10, list, 1), [0, 10, 0, 1, 4, 5], "on its end")
        compare(SubtitleMath.snapTargets(8.2 - 0.5, 10, cues([[7.7, 9]]), 0), [0, 10],
                "on its start as the lane works it out, a hair off in doubles")
        compare(SubtitleMath.snapTargets(4, 10, list, 1), [4, 0, 10, 0, 1, 4, 5], "on another cue's edge it pulls")
        compare(SubtitleMath.snapTargets(2, 10, list, -1), [2, 0, 10, 0, 1, 2, 3, 4, 5], "with no cue dragged it pulls")
        compare(SubtitleMath.snapTargets(-0.5, 10, [], -1), [0, 10], "a playhead before the clip is no target")
        compare(SubtitleMath.snapTargets(11, 10, [], -1), [0, 10], "nor one after it")
    }

    function test_sizes_data() {
        return [
            { tag: "1000 px", w: 1000, peaks: 1024 },
            { tag: "50 px", w: 50, peaks: 64 },
            { tag: "600000 px", w: 600000, peaks: 8192 },
            { tag: "fraction", w: 64.2, peaks: 128 },
        ]
    }
    function test_sizes(data) {
        compare(SubtitleMath.peakCount(data.w), data.peaks)
    }

    function test_grips_data() {
        return [
            { tag: "half a second at 50 px/s", w: 25, grip: 6.25 },
            { tag: "a second", w: 50, grip: 8 },
            { tag: "minimum block", w: 3, grip: 3 },
        ]
    }
    function test_grips(data) {
        near(SubtitleMath.gripWidth(data.w), data.grip, "grip")
    }

    function test_media_range() {
        const tracks = [{ type: "subtitle", clips: [{ start: 0, duration: 100 }] },
                        { type: "video", clips: [{ start: 2, duration: 3 }, { start: 9, duration: 0 }] },
                        { type: "audio", clips: [{ start: 4, duration: 4 }] }]
        compare(SubtitleMath.mediaRange(tracks), { start: 2, duration: 6 })
        compare(SubtitleMath.mediaRange([{ type: "text", clips: [{ start: 0, duration: 5 }] }]), { start: 0, duration: 0 })
        compare(SubtitleMath.mediaRange([]), { start: 0, duration: 0 })
    }

    function test_visible_slice_data() {
        return [
            { tag: "a wide span under a narrow view", span: [0, 600000], view: [300000, 900], slice: [300000, 900] },
            { tag: "a span starting in the view", span: [400, 5000], view: [0, 900], slice: [400, 500] },
            { tag: "a span left of the view", span: [0, 100], view: [200, 900], slice: [200, 0] },
        ]
    }
    function test_visible_slice(data) {
        const s = SubtitleMath.visibleSlice(data.span[0], data.span[1], data.view[0], data.view[1])
        compare([s.x, s.width], data.slice)
    }

    function test_columns() {
        // Silence (every peak at 0.05) still draws a thin line in a 46-px lane.
        const silent = SubtitleMath.columnAmplitudes([0.05, 0.05], 100, 0, 3, 23)
        verify(silent[0] > 0.5 && silent[0] * 2 < 2.5, "about 2 px: " + silent[0] * 2)
        // A slice of a wide waveform reads the peaks under its own columns.
        const peaks = [0, 0, 1, 0]
        compare(SubtitleMath.columnAmplitudes(peaks, 400, 200, 2, 10), [9, 9])
        compare(SubtitleMath.columnAmplitudes(peaks, 400, 300, 1, 10), [0])
    }
}
