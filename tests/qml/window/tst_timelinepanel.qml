import QtQuick
import QtTest
import Tovel

// The timeline panel against the recording EditorState: row geometry and time labels, wheel
// navigation, the playhead follow, ruler ticks and their culling, scrubbing and the playhead drag,
// bookmarks, transition regions and their clicks, the empty timeline and the new-track menus.
Item {
    id: root
    // The track area is 800 px wide and 360 px high, under the 40 px toolbar.
    width: 930
    height: 400

    Component {
        id: panelComponent
        TimelinePanel { width: root.width; height: root.height }
    }

    // A media drag from the library, as the assets panel starts it.
    Item {
        id: dragSource
        width: 10
        height: 10
        Drag.keys: ["text/plain"]
        Drag.mimeData: ({ "text/plain": "0" })
        Drag.hotSpot.x: 5
        Drag.hotSpot.y: 5
    }

    WindowTestCase {
        id: testCase
        name: "TimelinePanel"

        property var panel: null
        property var flick: null

        function prepare() {
            dragSource.Drag.active = false
            dragSource.parent = root
        }

        function open(trackSpecs) {
            EditorState.tracks = EditorState.makeTracks(trackSpecs)
            panel = createTemporaryObject(panelComponent, root)
            flick = find("timelineFlick", panel)
            tryCompare(flick, "width", 800)
            // The row lays the track area out beside the labels in the next polish.
            tryCompare(flick, "x", Theme.trackLabelsWidth)
            return panel
        }

        function kids(item) {
            const list = []
            for (let i = 0; i < item.children.length; ++i)
                list.push(item.children[i])
            return list
        }

        function region(trackIndex, clipIndex) {
            return find("transitionRegion" + clipIndex, find("trackRow" + trackIndex, panel))
        }

        // A long project, so that the view can scroll.
        readonly property var longVideo: [{ type: "video", clips: [[0, 100, "long"]] }]

        // ---- geometry and formats

        function test_rowGeometry_data() {
            return [
                { tag: "text at 0.6 is raised to 20", tracks: [{ type: "text", heightScale: 0.6 }], heights: [20] },
                { tag: "audio at 1.25 rounds up", tracks: [{ type: "audio", heightScale: 1.25 }], heights: [63] },
                { tag: "video at 4", tracks: [{ type: "video", heightScale: 4 }], heights: [260] },
                { tag: "scale 0 is the base", tracks: [{ type: "shape", heightScale: 0 }], heights: [50] },
                { tag: "unknown type is a text row", tracks: [{ type: "other" }], heights: [25] },
                { tag: "subtitle", tracks: [{ type: "subtitle" }], heights: [25] },
                { tag: "video and audio", tracks: [{ type: "video" }, { type: "audio" }], heights: [65, 50],
                  offsets: [[0, 0], [1, 71], [2, 127], [5, 127], [-1, 0]], total: 121, contentHeight: 360 },
                { tag: "no tracks", tracks: [], heights: [], offsets: [[0, 0], [3, 0]], total: 0, contentHeight: 360 }
            ]
        }

        function test_rowGeometry(data) {
            open(data.tracks)
            for (let i = 0; i < data.heights.length; ++i) {
                compare(panel.trackHeight(i), data.heights[i], "row " + i)
                compare(find("trackRow" + i, panel).height, data.heights[i], "drawn row " + i)
            }
            compare(panel.trackHeight(data.heights.length), Theme.trackHeightVideo, "past the end")
            for (const [index, y] of (data.offsets || []))
                compare(panel.trackOffsetY(index), y, "offset of " + index)
            if (data.total !== undefined) {
                compare(panel.totalTracksHeight(), data.total)
                compare(flick.contentHeight, data.contentHeight)
            }
        }

        function test_contentHeightOverflow() {
            open([{ type: "video", heightScale: 4 }, { type: "video", heightScale: 4 }])
            // Below the last row, room for the horizontal scroll bar that lies over the view.
            const bar = find("timelineHorizontalBar", panel)
            verify(bar.height > 0)
            compare(flick.contentHeight, 46 + 526 + 6 + bar.height)
        }

        function test_rowLookups() {
            open([{ type: "video", clips: [[0, 2], [2, 2], [1, 4]] }, { type: "audio" }])
            compare(panel.trackIndexAtY(0), 0)
            compare(panel.trackIndexAtY(64.9), 0)
            compare(panel.trackIndexAtY(65), -1)
            compare(panel.trackIndexAtY(70.9), -1)
            compare(panel.trackIndexAtY(71), 1)
            compare(panel.trackIndexAtY(121), -1)
            compare(panel.trackIndexAtY(-1), -1)
            // At a clip's end: the clip that starts there; over an overlap: the earlier in the list.
            compare(panel.clipIndexAtPosition(0, 100), 1)
            compare(panel.clipIndexAtPosition(0, 60), 0)
            compare(panel.clipIndexAtPosition(0, 225), 2)
            compare(panel.clipIndexAtPosition(0, 250), -1)
            compare(panel.clipIndexAtPosition(1, 10), -1)
            compare(panel.clipIndexAtPosition(2, 10), -1)
            verify(panel.timelineHasClips())
        }

        function test_formatTime_data() {
            return [
                { tag: "0", seconds: 0, text: "00:00" },
                { tag: "59.4", seconds: 59.4, text: "00:59" },
                { tag: "59.5 rounds up", seconds: 59.5, text: "01:00" },
                { tag: "3725", seconds: 3725, text: "62:05" },
                { tag: "6000", seconds: 6000, text: "100:00" },
                { tag: "negative", seconds: -3, text: "00:00" }
            ]
        }

        function test_formatTime(data) {
            open([])
            compare(panel.formatTime(data.seconds), data.text)
        }

        // ---- wheel

        function test_wheel_data() {
            return [
                { tag: "ctrl notch away zooms in at the pointer", mods: Qt.ControlModifier, at: 1000, x0: 400,
                  dy: 120, zoom: 1.15, x: 550 },
                { tag: "ctrl notch towards zooms out", mods: Qt.ControlModifier, at: 1000, x0: 400, dy: -120,
                  zoom: 1 / 1.15, x: 1000 / 1.15 - 600 },
                { tag: "ctrl half notch zooms half a step", mods: Qt.ControlModifier, at: 1000, x0: 400, dy: 60,
                  zoom: Math.sqrt(1.15), x: 1000 * Math.sqrt(1.15) - 600 },
                { tag: "ctrl two notches at once", mods: Qt.ControlModifier, at: 1000, x0: 400, dy: 240,
                  zoom: 1.15 * 1.15, x: 1000 * 1.3225 - 600 },
                { tag: "ctrl horizontal only zooms out", mods: Qt.ControlModifier, at: 1000, x0: 400, dx: 120,
                  zoom: 1 / 1.15, x: 1000 / 1.15 - 600 },
                { tag: "ctrl and shift zoom", mods: Qt.ControlModifier | Qt.ShiftModifier, at: 1000, x0: 400, dy: 120,
                  zoom: 1.15, x: 550 },
                { tag: "ctrl at the greatest zoom stays", mods: Qt.ControlModifier, zoom0: 40, at: 1000, x0: 400,
                  dy: 120, zoom: 40, x: 400 },
                { tag: "ctrl at the least zoom stays", mods: Qt.ControlModifier, zoom0: 0.05, at: 300, x0: 0,
                  dy: -120, zoom: 0.05, x: 0 },
                { tag: "shift scrolls later", mods: Qt.ShiftModifier, at: 1000, x0: 400, dy: -120, zoom: 1, x: 520 },
                { tag: "shift horizontal", mods: Qt.ShiftModifier, at: 1000, x0: 400, dx: 50, zoom: 1, x: 350 },
                { tag: "plain pans a short timeline", mods: Qt.NoModifier, at: 1000, x0: 400, dy: -120, zoom: 1, x: 520 },
                { tag: "plain diagonal pans twice", mods: Qt.NoModifier, at: 1000, x0: 400, dx: -30, dy: -120,
                  zoom: 1, x: 550 },
                { tag: "plain at the start stays", mods: Qt.NoModifier, at: 100, x0: 0, dy: 120, zoom: 1, x: 0 }
            ]
        }

        function test_wheel(data) {
            open(longVideo)
            if (data.zoom0)
                panel.zoom = data.zoom0
            flick.contentX = data.x0
            const area = find("trackWheelArea", panel)
            mouseWheel(area, data.at, 20, data.dx || 0, data.dy || 0, Qt.NoButton, data.mods)
            fuzzyCompare(panel.zoom, data.zoom, 1e-9)
            fuzzyCompare(flick.contentX, data.x, 1e-6)
            compare(flick.contentY, 0)
        }

        // A high-resolution wheel sends many small deltas: eight eighths of a notch zoom one step.
        function test_smoothWheelZoomsLikeOneNotch() {
            open(longVideo)
            const area = find("trackWheelArea", panel)
            for (let i = 0; i < 8; ++i)
                mouseWheel(area, 300, 20, 0, 15, Qt.NoButton, Qt.ControlModifier)
            fuzzyCompare(panel.zoom, 1.15, 1e-9)
        }

        function test_wheelOverflowingRowsScrollsThem() {
            open([{ type: "video", heightScale: 4, clips: [[0, 100]] }, { type: "video", heightScale: 4 }])
            flick.contentX = 400
            mouseWheel(find("trackWheelArea", panel), 1000, 20, 0, -120, Qt.NoButton, Qt.NoModifier)
            compare(flick.contentY, 120)
            compare(flick.contentX, 400)
            // Over the pinned header as well.
            mouseWheel(find("rulerWheelArea", panel), 1000, 10, 0, 120, Qt.NoButton, Qt.NoModifier)
            compare(flick.contentY, 0)
        }

        // ---- playhead follow

        function test_followWhilePlaying() {
            open(longVideo)
            EditorState.playing = true
            EditorState.playheadSeconds = 737 / 50
            compare(flick.contentX, 1)
            EditorState.playheadSeconds = 900 / 50
            compare(flick.contentX, 164)
            EditorState.playheadSeconds = 10
            compare(flick.contentX, 164, "inside the margins nothing moves")
            flick.contentX = 500
            EditorState.playheadSeconds = 0
            compare(flick.contentX, 0, "a loop back brings the view to the start")
            EditorState.playing = false
            EditorState.playheadSeconds = 90
            compare(flick.contentX, 0, "stopped, the view stays")
        }

        // ---- ruler

        function test_tickSteps_data() {
            return [
                { tag: "zoom 1", zoom: 1, step: 2, labels: ["00:00:00", "00:00:02", "00:00:04"] },
                { tag: "66 px a second", zoom: 1.32, step: 1, labels: ["00:00:00", "00:00:01"] },
                { tag: "greatest zoom", zoom: 40, step: 0.05, labels: ["00:00:00.00", "00:00:00.05", "00:00:00.10"] },
                { tag: "least zoom", zoom: 0.05, step: 30, labels: ["00:00:00", "00:00:30"] }
            ]
        }

        function test_tickSteps(data) {
            open(longVideo)
            panel.zoom = data.zoom
            fuzzyCompare(panel.tickStepSeconds, data.step, 1e-12)
            const ruler = find("ruler", panel)
            const texts = []
            for (const child of kids(ruler)) {
                if (child.tickSeconds !== undefined)
                    texts.push([child.tickSeconds, child.children[1].text])
            }
            texts.sort((a, b) => a[0] - b[0])
            for (let i = 0; i < data.labels.length; ++i)
                compare(texts[i][1], data.labels[i])
        }

        function test_formatTick_data() {
            return [
                { tag: "hundredths below a second", zoom: 40, seconds: 3725.456, text: "01:02:05.46" },
                { tag: "whole seconds otherwise", zoom: 1, seconds: 3725.456, text: "01:02:05" },
                { tag: "half a hundredth rounds up", zoom: 40, seconds: 0.005, text: "00:00:00.01" },
                { tag: "floating error", zoom: 40, seconds: 3 * 0.1, text: "00:00:00.30" },
                { tag: "at 2 s with a half second step", zoom: 3, seconds: 2, text: "00:00:02.00" },
                { tag: "negative", zoom: 1, seconds: -3, text: "00:00:00" },
                { tag: "100 hours", zoom: 1, seconds: 360000, text: "100:00:00" }
            ]
        }

        function test_formatTick(data) {
            open([])
            panel.zoom = data.zoom
            compare(panel.formatTick(data.seconds), data.text)
        }

        function test_tickCulling_data() {
            return [
                { tag: "start", x: 0, first: 0, most: 11 },
                { tag: "half a tick in", x: 50, first: 0, most: 11 },
                { tag: "far in", x: 1000, first: 9, most: 11 },
                { tag: "right end", x: 4450, first: 43, most: 11 }
            ]
        }

        function test_tickCulling(data) {
            open(longVideo)
            flick.contentX = data.x
            const ruler = find("ruler", panel)
            compare(ruler.firstVisibleTick, data.first)
            verify(ruler.visibleTickCount <= data.most, ruler.visibleTickCount)
            compare(ruler.tickIndexMax, 53)
            const items = kids(ruler).filter(c => c.tickSeconds !== undefined && c.visible)
            compare(items.length, ruler.visibleTickCount)
            const times = items.map(c => c.tickSeconds).sort((a, b) => a - b)
            compare(times[0], data.first * 2)
            verify(times[times.length - 1] <= 53 * 2)
            // The view is covered from its left edge to its right edge.
            verify(times[0] * 50 <= data.x)
            verify(Math.min(flick.contentWidth, data.x + 800) <= (times[times.length - 1] + 2) * 50)
        }

        // ---- scrubbing and the playhead

        function test_scrub_data() {
            return [
                { tag: "snapping off", snap: false, clips: [[0, 10.1], [10.1, 5]], at: 500, playhead: 10 },
                { tag: "onto a near clip end", snap: true, clips: [[0, 10.1], [10.1, 5]], at: 500, playhead: 10.1 },
                { tag: "no edge near enough", snap: true, clips: [[0, 10.2], [10.2, 5]], at: 500, playhead: 10 },
                { tag: "the playhead's own place pulls nothing", snap: true, clips: [[0, 20]], zoom: 4, from: 1, at: 180,
                  playhead: 0.9 },
                { tag: "left of zero", snap: false, clips: [[0, 20]], from: 5, at: -1, playhead: 0 }
            ]
        }

        function test_scrub(data) {
            open([{ type: "video", clips: data.clips }])
            EditorState.snapEnabled = data.snap
            if (data.zoom)
                panel.zoom = data.zoom
            EditorState.playheadSeconds = data.from || 0
            const strip = find("rulerScrub", panel)
            mousePress(strip, Math.max(0, data.at), 20)
            if (data.at < 0)
                mouseMove(strip, data.at, 20)
            verify(EditorState.callsTo("snapTime").length > 0)
            fuzzyCompare(EditorState.playheadSeconds, data.playhead, 1e-9)
            mouseRelease(strip, Math.max(0, data.at), 20)
            fuzzyCompare(EditorState.playheadSeconds, data.playhead, 1e-9)
            verify(panel.activeFocus, "a press gives the panel the focus")
        }

        function test_scrubDragFollowsAndHoverDoesNot() {
            open([{ type: "video", clips: [[0, 40]] }])
            EditorState.snapEnabled = false
            const strip = find("rulerScrub", panel)
            mouseMove(strip, 300, 20)
            compare(EditorState.playheadSeconds, 0, "hover does not seek")
            mousePress(strip, 100, 20)
            mouseMove(strip, 200, 20)
            mouseMove(strip, 400, 20)
            compare(EditorState.playheadSeconds, 8)
            mouseRelease(strip, 400, 20)
            compare(EditorState.playheadHistory, [2, 4, 8])
            compare(flick.contentX, 0, "seeking never scrolls")
        }

        function test_headDragOf100pxIsTwoSeconds() {
            open([{ type: "video", clips: [[0, 40]] }])
            EditorState.playheadSeconds = 4
            EditorState.playheadHistory = []
            const head = find("playheadDragArea", panel)
            const playhead = find("playhead", panel)
            compare(playhead.x, 200)
            mousePress(head, 9, 20)
            for (let dx = 10; dx <= 100; dx += 10)
                mouseMove(head, 9 + dx - (playhead.x - 200), 20)
            fuzzyCompare(EditorState.playheadSeconds, 6, 1e-6)
            verify(EditorState.playheadHistory.length >= 5, "live seeks: " + EditorState.playheadHistory)
            // The drag starts from the line: it never seeks back to the start on the way.
            verify(EditorState.playheadHistory.every(s => s >= 4), "seeks: " + EditorState.playheadHistory)
            mouseRelease(head, 9, 20)
            fuzzyCompare(EditorState.playheadSeconds, 6, 1e-6)
            fuzzyCompare(playhead.x, 300, 1e-6)
        }

        function test_lineDragPastTheEndStopsAtZeroOnTheLeft() {
            open([{ type: "video", clips: [[0, 10]] }])
            EditorState.playheadSeconds = 2
            const line = find("playheadLineDrag", panel)
            const playhead = find("playhead", panel)
            mousePress(line, 3, 20)
            mouseMove(line, 3 - 50, 20)
            mouseMove(line, 3 - 500 - (playhead.x - 50), 20)
            compare(playhead.x, 0)
            compare(EditorState.playheadSeconds, 0)
            mouseRelease(line, 3, 20)
        }

        function test_pressAndReleaseWithoutMoveChangesNothing() {
            open([{ type: "video", clips: [[0, 40]] }])
            EditorState.playheadSeconds = 7.3
            EditorState.playheadHistory = []
            const head = find("playheadDragArea", panel)
            mousePress(head, 9, 20)
            mouseRelease(head, 9, 20)
            compare(EditorState.playheadSeconds, 7.3)
            compare(EditorState.playheadHistory, [])
            compare(find("playhead", panel).x, 7.3 * 50)
        }

        function test_bookmarks() {
            open([{ type: "video", clips: [[0, 40]] }])
            EditorState.bookmarks = [{ seconds: 3, label: "Intro" }, { seconds: 12.5, label: "Cut" }]
            const marker = find("bookmarkMarker1", panel)
            compare(marker.x, 12.5 * 50 - 4)
            mouseClick(marker, 4, 4)
            compare(EditorState.callsTo("goToBookmark").map(c => c.args[0]), [1])
            compare(EditorState.playheadSeconds, 12.5)
            compare(EditorState.callsTo("snapTime").length, 0, "no seek from the strip beneath")
            EditorState.bookmarks = [{ seconds: 75.4, label: "<b>Intro</b>" }]
            tryVerify(() => findChild(panel, "bookmarkMarker1") === null)
            // The tooltip names the bookmark as the project stores it, with its time.
            const tip = find("bookmarkToolTip", find("bookmarkMarker0", panel))
            compare(tip.text, "<b>Intro</b> @ 01:15")
            compare(tip.contentItem.textFormat, Text.PlainText)
        }

        // ---- transition regions

        function test_regions_data() {
            return [
                { tag: "butt joint", clips: [[0, 2], [2, 2]], shown: [[1.75, 2.25], null] },
                { tag: "gap of half a millisecond", clips: [[0, 2], [2.0005, 2]], shown: [[1.75, 2.25], null] },
                { tag: "gap of two milliseconds", clips: [[0, 2], [2.002, 2]], shown: [null, null] },
                { tag: "overlap", clips: [[0, 2], [1.5, 2]], shown: [[1.5, 2], null] },
                { tag: "partner inside", clips: [[0, 4], [1, 1]], shown: [[1, 4], null] },
                { tag: "equal starts", clips: [[0, 2], [0, 3]], shown: [[0, 2], [0, 3]] },
                { tag: "unsorted list", clips: [[2, 2], [0, 2]], shown: [null, [1.75, 2.25]] },
                { tag: "earliest partner wins", clips: [[0, 2], [2, 1], [1.9, 1]], shown: [[1.9, 2], null, [2, 2.9]] },
                { tag: "shape track", type: "shape", clips: [[0, 2], [2, 2]], shown: [[1.75, 2.25], null] },
                { tag: "audio never", type: "audio", clips: [[0, 2], [2, 2]], shown: [null, null] },
                { tag: "text never", type: "text", clips: [[0, 2], [1, 2]], shown: [null, null] },
                { tag: "subtitle never", type: "subtitle", clips: [[0, 2], [2, 2]], shown: [null, null] }
            ]
        }

        function test_regions(data) {
            open([{ type: data.type || "video", clips: data.clips }])
            for (let i = 0; i < data.shown.length; ++i) {
                const r = region(0, i)
                const want = data.shown[i]
                compare(r.visible, want !== null, "region " + i)
                if (want) {
                    fuzzyCompare(r.regionStart, want[0], 1e-9)
                    fuzzyCompare(r.regionEnd, want[1], 1e-9)
                    fuzzyCompare(r.x, want[0] * 50, 1e-6)
                    fuzzyCompare(r.width, Math.max(8, (want[1] - want[0]) * 50), 1e-6)
                    // Below the clips' name bands, down to the items' bottom.
                    compare(r.y, Theme.clipSelectionRingWidth + Theme.clipHeaderBandHeight)
                    compare(r.y + r.height, panel.trackHeight(0) - Theme.clipSelectionRingWidth)
                }
            }
        }

        function test_narrowRegionIsEightPixelsAndUnlabelled() {
            open([{ type: "video", clips: [[0, 200], [199.9, 10]] }])
            const r = region(0, 0)
            // Each time with the joint in view: a region away from it is hidden and stays as it was.
            const zoomTo = zoom => {
                panel.zoom = zoom
                flick.contentX = 199.9 * panel.pxPerSecond - 100
                fuzzyCompare(r.x, 199.9 * panel.pxPerSecond, 1e-6)
            }
            zoomTo(0.5)
            fuzzyCompare(r.width, 8, 1e-9)
            compare(r.children[0].children[1].visible, false)
            zoomTo(1)
            fuzzyCompare(r.width, 8, 1e-9)
            compare(r.children[0].children[1].visible, false)
            zoomTo(10)
            compare(r.children[0].children[1].visible, true)
        }

        // The first click adds a crossfade, which the region then shows; the second selects it.
        function test_regionClickAddsThenSelects() {
            open([{ type: "video", clips: [[0, 2], [2, 2]] }, { type: "video", clips: [[0, 3], [3, 1]] }])
            const r = region(1, 0)
            compare(r.hasTransition, false)
            const body = r.children[0]
            compare(body.color.a.toFixed(2), "0.35")
            compare(r.children[0].children[1].text, "≫")
            mouseClick(r, r.width / 2, r.height / 2)
            compare(EditorState.callsTo("addTransition").map(c => c.args), [[1, 0, "crossfade", 0.5]])
            compare(r.hasTransition, true)
            compare(r.transitionSelected, true)
            compare(body.color.a.toFixed(2), "0.85")
            compare(body.border.width, 2)
            compare(r.children[0].children[1].text, "C")
            verify(!region(0, 0).hasTransition)

            EditorState.selectClip(0, 0)
            EditorState.selectedTransitionTrack = -1
            EditorState.selectedTransitionLeftClip = -1
            compare(body.color.a.toFixed(2), "0.65")
            compare(body.border.width, 1)
            mouseClick(r, r.width / 2, r.height / 2)
            compare(EditorState.callsTo("addTransition").length, 1, "no replace step")
            compare(EditorState.callsTo("Replace transition").length, 0)
            compare(EditorState.callsTo("selectTransition").map(c => c.args), [[1, 0]])
            compare(r.transitionSelected, true)
        }

        // The selected look follows the selected transition from joint to joint and row to row,
        // also to the same joint index of another row, and goes with it.
        function test_regionSelectedLookFollowsTheSelectedTransition() {
            open([{ type: "video", clips: [[0, 2], [2, 2], [4, 2]] }, { type: "video", clips: [[0, 3], [3, 1]] }])
            const joints = [[0, 0], [0, 1], [1, 0]]
            const shown = () => joints.filter(j => region(j[0], j[1]).transitionSelected).map(j => j.join(":"))
            compare(shown(), [])
            for (const at of [[0, 1], [0, 0], [1, 0], [1, 1], [0, 1], [-1, -1]]) {
                EditorState.selectedTransitionTrack = at[0]
                EditorState.selectedTransitionLeftClip = at[1]
                const expected = joints.some(j => j[0] === at[0] && j[1] === at[1]) ? [at.join(":")] : []
                compare(shown(), expected, "selected " + at.join(":"))
            }
        }

        // The tooltip of a region with a transition is made while the pointer is over it, names
        // the transition as plain text, and goes with the pointer.
        function test_regionToolTipNamesItsTransition() {
            open([{ type: "video", clips: [[0, 2], [2, 2]] }])
            const r = region(0, 0)
            const tip = find("transitionToolTip", r)
            mouseMove(r, r.width / 2, r.height / 2)
            compare(tip.item, null, "none without a transition")
            mouseClick(r, r.width / 2, r.height / 2)
            verify(r.hasTransition)
            tryVerify(() => tip.item !== null && tip.item.visible)
            compare(tip.item.text, r.transitionData.label)
            compare(tip.item.contentItem.textFormat, Text.PlainText)
            compare(tip.item.delay, 400)
            mouseMove(root, 1, 1)
            tryCompare(tip, "item", null)
        }

        function test_regionIgnoresTheRightButton() {
            open([{ type: "video", clips: [[0, 2], [2, 2]] }])
            const r = region(0, 0)
            mouseClick(r, r.width / 2, r.height / 2, Qt.RightButton)
            compare(EditorState.callsTo("addTransition").length, 0)
        }

        // A region scrolled away is transparent and keeps its click areas; back in view the same
        // areas take the click.
        function test_regionScrolledAwayAndBackKeepsItsAreas() {
            open([{ type: "video", clips: [[0, 2], [2, 2], [4, 200]] }])
            const r = region(0, 0)
            const areas = () => kids(r).filter(c => c.objectName === "transitionMouse")
            verify(r.visible)
            const before = areas()
            verify(before.length > 0)
            flick.contentX = 6000
            compare(r.opacity, 0)
            flick.contentX = 0
            verify(r.visible && r.opacity === 1)
            const after = areas()
            compare(after.length, before.length)
            for (let i = 0; i < after.length; ++i)
                verify(after[i] === before[i], "area " + i + " kept")
            mouseClick(r, r.width / 2, r.height / 2)
            compare(EditorState.callsTo("addTransition").map(c => c.args), [[0, 0, "crossfade", 0.5]])
        }

        // A clip scrolled away is transparent and hears nothing of a zoom step: it keeps its place
        // and its drawing. Back in view it lies at the zoom of the moment, and its waveform is
        // asked for and laid out there.
        function test_clipScrolledAwayAndBackTakesTheZoomOfTheMoment() {
            const tracks = EditorState.makeTracks([{ type: "audio", clips: [[0, 2, "near"], [100, 4, "far"]] }])
            tracks[0].clips.forEach(c => Object.assign(c, { path: "/sound.wav", inPoint: 0, outPoint: c.duration }))
            EditorState.tracks = tracks
            panel = createTemporaryObject(panelComponent, root)
            flick = find("timelineFlick", panel)
            tryCompare(flick, "x", Theme.trackLabelsWidth)
            const row = find("trackRow0", panel)
            const far = kids(row).find(c => c.objectName === "clipItem" && c.clipIndex === 1)
            const wave = find("waveformCanvas", far)
            const ring = Theme.clipSelectionRingWidth
            compare(far.opacity, 0)
            compare(wave.active, false)
            const place = [far.x, far.width, wave.worldX, wave.viewX]
            fuzzyCompare(place[0], 100 * panel.pxPerSecond + ring, 1e-9)
            panel.zoom = 2
            flick.contentX = 0
            compare(far.opacity, 0)
            compare([far.x, far.width, wave.worldX, wave.viewX], place, "the clip away stays as it was")
            const asked = () => EditorState.drawingCallsTo("waveformPeaksRange")
            wave.peaks
            const askedAway = asked().length
            const pps = panel.pxPerSecond
            flick.contentX = 100 * pps - 100
            compare(far.opacity, 1)
            fuzzyCompare(far.x, 100 * pps + ring, 1e-9)
            fuzzyCompare(far.width, 4 * pps - 2 * ring, 1e-9)
            compare(wave.active, true)
            compare([wave.worldX, wave.viewX, wave.viewW], [far.x, flick.contentX, flick.width])
            // The clip's start is on screen: its slice starts there.
            compare(wave.sliceX, 0)
            verify(wave.peaks.length > 0)
            compare(asked().length, askedAway + 1)
            compare(asked()[askedAway].args[0], "/sound.wav")
            fuzzyCompare(asked()[askedAway].args[1], 0, 1e-9)
        }

        // Zoom steps that change how many ticks and press parts there are make none anew once the
        // zooms were met: back at the first zoom the ruler's ticks and the region's areas are the
        // same items, as many are shown as before, and the region still takes the click.
        function test_zoomStepsKeepTicksAndRegionAreas() {
            open([{ type: "video", clips: [[0, 2], [2, 2], [4, 200]] }])
            const zooms = [0.3, 8, 0.3, 1]
            for (const zoom of zooms)
                panel.zoom = zoom
            const ruler = find("ruler", panel)
            const r = region(0, 0)
            const ticks = () => kids(ruler).filter(c => c.tickSeconds !== undefined)
            const areas = () => kids(r).filter(c => c.objectName === "transitionMouse")
            const inUse = () => areas().filter(a => a.visible && a.enabled)
            const ticksBefore = ticks()
            const areasBefore = areas()
            const shownBefore = inUse().length
            verify(shownBefore > 0)
            const counts = []
            for (const zoom of zooms) {
                panel.zoom = zoom
                const shown = ticks().filter(c => c.visible)
                compare(shown.length, ruler.visibleTickCount, "ticks shown at zoom " + zoom)
                counts.push(inUse().length)
            }
            verify(counts.some(c => c !== shownBefore), "the parts' count changes with the zoom: " + counts)
            const ticksAfter = ticks()
            for (const t of ticksBefore)
                verify(ticksAfter.indexOf(t) >= 0, "tick kept")
            const areasAfter = areas()
            for (const a of areasBefore)
                verify(areasAfter.indexOf(a) >= 0, "area kept")
            compare(inUse().length, shownBefore)
            mouseClick(r, r.width / 2, r.height / 2)
            compare(EditorState.callsTo("addTransition").map(c => c.args), [[0, 0, "crossfade", 0.5]])
        }

        // ---- rows, clips, focus

        function test_rowsHostTheirClips() {
            open([{ type: "video", clips: [[0, 2, "Beach"], [2, 3, "<b>Sea</b>"]] }, { type: "audio" }])
            const row = find("trackRow0", panel)
            const items = kids(row).filter(c => c.clipIndex !== undefined)
            compare(items.length, 2)
            compare(items[1].x, 100 + Theme.clipSelectionRingWidth)
            compare(items[1].width, 150 - 2 * Theme.clipSelectionRingWidth)
            // Names from outside show as they are.
            const label = find("clipName", items[1])
            compare(label.text, "<b>Sea</b>")
            compare(label.textFormat, Text.PlainText)
            mouseClick(items[1], 20, 20)
            // The press selects, and the click selects once more.
            compare(EditorState.callsTo("selectClip").map(c => c.args), [[0, 1], [0, 1]])
            verify(items[1].selected)
            verify(panel.activeFocus)
            // An empty track is a tinted row of its own height.
            compare(find("trackRow1", panel).height, 50)
            compare(kids(find("trackRow1", panel)).filter(c => c.clipIndex !== undefined).length, 0)
        }

        // A list equal to the last one is not announced; a change of one clip gives its row another
        // track and leaves the other rows' tracks as they were; each row marks its own selected clips.
        function test_rowsTakeOnlyTheirChanges() {
            const specs = [{ type: "video", clips: [[0, 2], [2, 2]] }, { type: "audio", clips: [[0, 3]] }]
            open(specs)
            const rows = [find("trackRow0", panel), find("trackRow1", panel)]
            const tracks = rows.map(r => r.track)
            const list = panel.tracks
            EditorState.tracks = EditorState.makeTracks(specs)
            verify(panel.tracks === list, "an equal list is not announced")
            EditorState.tracks = EditorState.makeTracks([{ type: "video", clips: [[0, 2], [2, 3]] }, specs[1]])
            verify(panel.tracks !== list)
            verify(rows[1].track === tracks[1], "the unchanged row keeps its track")
            verify(rows[0].track !== tracks[0])
            verify(rows[0].clips[0] === tracks[0].clips[0], "the unchanged clip keeps its object")
            compare(rows[0].clips[1].duration, 3)
            fuzzyCompare(kids(rows[0]).filter(c => c.clipIndex === 1)[0].width,
                         150 - 2 * Theme.clipSelectionRingWidth, 1e-9)

            const selectedLook = row => kids(row).filter(c => c.clipIndex !== undefined).map(c => c.selected)
            EditorState.selectClip(1, 0)
            compare(selectedLook(rows[0]), [false, false])
            compare(selectedLook(rows[1]), [true])
            EditorState.addToSelection(0, 1)
            compare(selectedLook(rows[0]), [false, true])
            compare(selectedLook(rows[1]), [true])
            EditorState.clearSelection()
            compare(selectedLook(rows[0]).concat(selectedLook(rows[1])), [false, false, false])
        }

        // An edit that adds, removes, splits or reorders clips of a row makes items only for the
        // clips that are new in it; every item shows the clip at its index.
        function test_rowEditsMakeOnlyTheNewItems_data() {
            const base = [[0, 4, "a", "a"], [4, 4, "b", "b"], [8, 4, "c", "c"], [12, 4, "d", "d"]]
            const later = c => [c[0] + 2, c[1], c[2], c[3]]
            return [
                { tag: "added at the end", clips: base.concat([[16, 2, "e", "e"]]), made: 1 },
                { tag: "added at the start, the rest moved on", clips: [[0, 2, "x", "x"]].concat(base.map(later)), made: 1 },
                { tag: "added between", clips: [base[0], base[1], [8, 2, "x", "x"], later(base[2]), later(base[3])], made: 1 },
                { tag: "added at two places", clips: [[0, 2, "x", "x"], later(base[0]), later(base[1]), [10, 2, "y", "y"],
                                                      [12, 4, "c", "c"], [16, 4, "d", "d"]], made: 2 },
                { tag: "removed in the middle", clips: [base[0], base[1], base[3]], made: 0 },
                { tag: "removed at both ends", clips: [base[1], base[2]], made: 0 },
                { tag: "split: the left part keeps the id",
                  clips: [base[0], [4, 2, "b", "b"], [6, 2, "b", "b2"], base[2], base[3]], made: 1 },
                { tag: "one removed, one added elsewhere", clips: [base[1], base[2], [12, 2, "x", "x"], base[3]], made: 1 },
                { tag: "two swapped", clips: [[0, 4, "b", "b"], [4, 4, "a", "a"], base[2], base[3]], made: 2 },
                { tag: "all replaced", clips: [[0, 3, "p", "p"], [3, 3, "q", "q"]], made: 2 },
                { tag: "without ids, one added at the end", base: base.map(c => c.slice(0, 3)),
                  clips: base.map(c => c.slice(0, 3)).concat([[16, 2, "e"]]), made: 1 },
                { tag: "emptied", clips: [], made: 0 },
                { tag: "unchanged", clips: base, made: 0 }
            ].map(row => Object.assign({ base: base }, row))
        }

        function test_rowEditsMakeOnlyTheNewItems(data) {
            open([{ type: "video", clips: data.base }, { type: "audio", clips: [[0, 3, "s", "s"]] }])
            const items = row => kids(find("trackRow" + row, panel)).filter(c => c.clipIndex !== undefined)
                                                                  .sort((a, b) => a.clipIndex - b.clipIndex)
            const before = items(0)
            const otherRow = items(1)
            EditorState.tracks = EditorState.makeTracks([{ type: "video", clips: data.clips },
                                                         { type: "audio", clips: [[0, 3, "s", "s"]] }])
            const row = find("trackRow0", panel)
            const after = items(0)
            compare(after.length, data.clips.length)
            compare(after.filter(item => before.indexOf(item) < 0).length, data.made)
            for (let i = 0; i < after.length; ++i) {
                compare(after[i].clipIndex, i)
                verify(after[i].clipData === row.clips[i], "item " + i + " shows its clip")
                compare(after[i].x, data.clips[i][0] * 50 + Theme.clipSelectionRingWidth)
                fuzzyCompare(after[i].width, data.clips[i][1] * 50 - 2 * Theme.clipSelectionRingWidth, 1e-9)
            }
            // The joints follow the clips: one region per clip, each at its own index.
            const regions = kids(row).filter(c => c.leftClipIndex !== undefined)
            compare(regions.length, data.clips.length)
            for (const region of regions)
                verify(region.leftClip === row.clips[region.leftClipIndex], "joint " + region.leftClipIndex)
            compare(items(1), otherRow)
        }

        function test_pressOnEmptyTrackSpaceTakesTheFocus() {
            open([{ type: "video", clips: [[0, 2]] }])
            verify(!panel.activeFocus)
            mouseClick(find("marqueeArea", panel), 600, 30)
            verify(panel.activeFocus)
        }

        // ---- empty timeline

        function test_emptyTimeline() {
            open([])
            const empty = find("timelineEmptyState", panel)
            verify(empty.visible)
            compare(empty.width, 320)
            fuzzyCompare(empty.x, (800 - 320) / 2, 1e-9)
            verify(empty.y >= 46)
            compare(flick.contentHeight, 360)
            compare(panel.firstCompatibleTrackIndex(0), -1)
            verify(!panel.timelineHasClips())
            compare(find("trackWheelArea", panel).height, 65)
            activate(root.Window.window)
            mouseClick(find("emptyStateAction", empty))
            const menu = find("newTrackMenuFromEmpty", panel)
            tryCompare(menu, "opened", true)
            compare(menu.y, empty.height)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(EditorState.callsTo("addTrack").map(c => c.args[0]), ["audio"])
            tryCompare(menu, "visible", false)
            verify(!empty.visible)
            compare(find("trackRow0", panel).height, 50)
        }

        function test_emptyStateStaysCentredWhenScrolled() {
            open([])
            panel.zoom = 10
            flick.contentX = 300
            const empty = find("timelineEmptyState", panel)
            fuzzyCompare(empty.x, 300 + (800 - 320) / 2, 1e-9)
        }

        // A medium dropped on the empty timeline's 65 px drop zone goes onto a new track at the
        // dropped time.
        function test_mediaDropOnTheEmptyTimelineAddsANewTrack() {
            open([])
            EditorState.draggingAssetIndex = 0
            const content = find("timelineContent", panel)
            dragSource.parent = content
            dragSource.x = 250 - 5
            dragSource.y = 80 - 5
            dragSource.Drag.active = true
            dragSource.x = 300 - 5
            const result = dragSource.Drag.drop()
            dragSource.Drag.active = false
            compare(result, Qt.CopyAction)
            const calls = EditorState.callsTo("addClipFromAssetOnNewTrack")
            compare(calls.length, 1)
            compare(calls[0].args[0], 0)
            fuzzyCompare(calls[0].args[1], 6, 1e-9)
        }

        // ---- new-track menu

        function test_newTrackMenuKeys_data() {
            return [
                { tag: "return adds video", keys: [Qt.Key_Return], added: ["video"] },
                { tag: "enter adds video", keys: [Qt.Key_Enter], added: ["video"] },
                { tag: "up wraps to shape", keys: [Qt.Key_Up, Qt.Key_Return], added: ["shape"] },
                { tag: "down wraps to video", keys: [Qt.Key_Up, Qt.Key_Down, Qt.Key_Return], added: ["video"] },
                { tag: "down twice is text", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Enter], added: ["text"] },
                { tag: "three down is subtitle", keys: [Qt.Key_Down, Qt.Key_Down, Qt.Key_Down, Qt.Key_Return],
                  added: ["subtitle"] },
                { tag: "escape adds nothing", keys: [Qt.Key_Down, Qt.Key_Escape], added: [] }
            ]
        }

        function test_newTrackMenuKeys(data) {
            open([{ type: "video" }])
            activate(root.Window.window)
            const menu = find("addTrackMenu", panel)
            menu.highlightIndex = 3
            mouseClick(find("addTrackButton", panel))
            tryCompare(menu, "opened", true)
            compare(menu.highlightIndex, 0, "every opening starts on Video")
            compare(menu.x, 0)
            compare(menu.y, 28 + 4)
            for (const key of data.keys)
                keyClick(key)
            compare(EditorState.callsTo("addTrack").map(c => c.args[0]), data.added)
            tryCompare(menu, "visible", false)
        }

        function test_newTrackMenuClickAddsTheClickedRow() {
            open([{ type: "video" }])
            activate(root.Window.window)
            const menu = find("addTrackMenu", panel)
            mouseClick(find("addTrackButton", panel))
            tryCompare(menu, "opened", true)
            keyClick(Qt.Key_Down)
            const shape = find("newTrackRow_shape", menu.contentItem)
            mouseMove(shape, 20, 10)
            compare(menu.highlightIndex, 4, "hover moves the highlight")
            keyClick(Qt.Key_Up)
            mouseClick(shape, 20, 10)
            compare(EditorState.callsTo("addTrack").map(c => c.args[0]), ["shape"])
            tryCompare(menu, "visible", false)
            compare(EditorState.tracks.length, 2)
            compare(EditorState.tracks[0].type, "shape")
        }
    }
}
