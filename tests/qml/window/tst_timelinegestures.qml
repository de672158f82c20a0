import QtQuick
import QtTest
import Tovel
import TovelTest

// The timeline's box selection, landing preview and snapping against the recording EditorState:
// the box's threshold and Shift, the two-edge snap rule, move-follow and the snap guide's fade.
Item {
    id: root
    width: 930
    height: 400

    Component {
        id: panelComponent
        TimelinePanel { width: root.width; height: root.height }
    }

    WindowTestCase {
        id: testCase
        name: "TimelineGestures"

        property var panel: null

        function prepare() {
            EditorState.rippleEnabled = false
            EditorState.undoAvailable = false
            EditorState.redoAvailable = false
        }

        // Rows: video 0..65 with clips at 0-100 px and 200-300 px, audio 71..121 with 50-150 px,
        // text 127..152 with 150-200 px.
        function open(specs) {
            EditorState.tracks = EditorState.makeTracks(specs || [
                { type: "video", clips: [[0, 2, "a"], [4, 2, "b"]] },
                { type: "audio", clips: [[1, 2, "c"]] },
                { type: "text", clips: [[3, 1, "d"]] }
            ])
            panel = createTemporaryObject(panelComponent, root)
            tryCompare(find("timelineFlick", panel), "x", Theme.trackLabelsWidth)
            return panel
        }

        function selectionKeys() {
            return EditorState.selection.map(e => e.track + ":" + e.clip)
        }

        // Fade-in dots made anywhere in the panel.
        function fadeDotCount(item) {
            let count = item.objectName === "fadeInHandle" ? 1 : 0
            for (let i = 0; i < item.children.length; ++i)
                count += fadeDotCount(item.children[i])
            return count
        }

        // ---- box selection

        function test_clipsInMarquee_data() {
            return [
                { tag: "box edge on a clip's end", box: [100, 10, 150, 20], hits: ["0:0"] },
                { tag: "two rows", box: [90, 60, 160, 100], hits: ["0:0", "1:0"] },
                { tag: "the gap between rows", box: [0, 66, 400, 70], hits: [] },
                { tag: "edge on a row's top", box: [0, 66, 400, 71], hits: ["1:0"] },
                { tag: "all", box: [0, 0, 400, 200], hits: ["0:0", "0:1", "1:0", "2:0"] },
                { tag: "right of every clip", box: [301, 0, 400, 200], hits: [] },
                { tag: "the middle of a long row", box: [275, 10, 330, 20], hits: ["0:5", "0:6"],
                  tracks: [{ type: "video", clips: Array.from({ length: 20 }, (_, i) => [i, 1]) }] },
                { tag: "edges on a clip of no length", box: [100, 10, 100, 20], hits: ["0:0", "0:1", "0:2"],
                  tracks: [{ type: "video", clips: [[0, 2], [2, 0], [2, 2]] }] },
                { tag: "clips out of order", box: [90, 10, 110, 20], hits: ["0:1", "0:2"],
                  tracks: [{ type: "video", clips: [[4, 2], [0, 2], [2, 1]] }] },
                { tag: "a long clip over later ones", box: [160, 10, 170, 20], hits: ["0:0", "0:2"],
                  tracks: [{ type: "video", clips: [[0, 10], [1, 1], [3, 1]] }] }
            ]
        }

        // Rows whose clips run in order are searched by halves, the others clip by clip: both
        // give every clip the box touches.
        function test_clipsInMarquee(data) {
            open(data.tracks)
            const hits = panel.clipsInMarquee(data.box[0], data.box[1], data.box[2], data.box[3])
            const keys = []
            for (let i = 0; i + 1 < hits.length; i += 2)
                keys.push(hits[i] + ":" + hits[i + 1])
            compare(keys, data.hits)
        }

        // Press on empty space, move through the points, release; the selection and box at each step.
        // Presses beside the audio clip stand more than 10 px from its end, clear of its trim handle's
        // grab, which reaches that far beyond the clip's edge.
        function test_marqueeGesture_data() {
            return [
                { tag: "a box reaching a clip selects it at once", press: [162, 110], moves: [[149, 110]], during: [["1:0"]],
                  after: ["1:0"] },
                { tag: "3 px shows the box", press: [165, 110], moves: [[162, 110]], during: [[]], boxShown: true,
                  after: [] },
                { tag: "exactly 2 px each way selects nothing", press: [165, 110], moves: [[163, 112]], during: [[]],
                  boxShown: false, after: [] },
                { tag: "across two rows", press: [160, 60], moves: [[90, 100]], during: [["0:0", "1:0"]],
                  after: ["0:0", "1:0"] },
                { tag: "shrinking back deselects", press: [162, 110], moves: [[140, 110], [162, 115]],
                  during: [["1:0"], []], after: [] },
                { tag: "with shift it stays", shift: true, press: [162, 110], moves: [[140, 110], [162, 115]],
                  during: [["1:0"], ["1:0"]], after: ["1:0"] },
                { tag: "shift adds to the selection", shift: true, selected: [{ track: 0, clip: 1 }], press: [162, 110],
                  moves: [[140, 110]], during: [["0:1", "1:0"]], after: ["0:1", "1:0"] },
                { tag: "plain click clears", selected: [{ track: 0, clip: 1 }], press: [160, 80], moves: [],
                  during: [], after: [] },
                { tag: "shift click keeps", shift: true, selected: [{ track: 0, clip: 1 }], press: [160, 80], moves: [],
                  during: [], after: ["0:1"] },
                { tag: "never left of time 0", press: [30, 180], moves: [[-40, 60]], during: [["0:0"]],
                  after: ["0:0"], left: 0 }
            ]
        }

        function test_marqueeGesture(data) {
            open()
            EditorState.selection = data.selected || []
            const area = find("marqueeArea", panel)
            const box = find("marqueeBox", panel)
            const mods = data.shift ? Qt.ShiftModifier : Qt.NoModifier
            mousePress(area, data.press[0], data.press[1], Qt.LeftButton, mods)
            verify(panel.marqueeActive)
            compare(panel.marqueeAdditive, !!data.shift)
            if (!data.shift)
                compare(EditorState.selection, [], "a plain press clears at once")
            for (let i = 0; i < data.moves.length; ++i) {
                mouseMove(area, data.moves[i][0], data.moves[i][1], -1, Qt.LeftButton, mods)
                compare(selectionKeys(), data.during[i], "after move " + i)
                compare(fadeDotCount(panel), 0, "fade dots while the box is drawn, after move " + i)
            }
            if (data.boxShown !== undefined)
                compare(box.visible, data.boxShown)
            if (data.left !== undefined)
                compare(panel.marqueeLeft, data.left)
            const last = data.moves.length > 0 ? data.moves[data.moves.length - 1] : data.press
            mouseRelease(area, Math.max(0, last[0]), last[1], Qt.LeftButton, mods)
            verify(!panel.marqueeActive)
            verify(!box.visible)
            compare(selectionKeys(), data.after)
            // Every clip here but the title takes fade dots once it is selected and the box is gone.
            compare(fadeDotCount(panel), data.after.length, "fade dots once the box is let go")
        }

        function test_boxDrawnAtTheBox() {
            open()
            const area = find("marqueeArea", panel)
            mousePress(area, 160, 60)
            mouseMove(area, 90, 100, -1, Qt.LeftButton)
            const box = find("marqueeBox", panel)
            verify(box.visible)
            compare([box.x, box.y, box.width, box.height], [90, 46 + 60, 70, 40])
            mouseRelease(area, 90, 100)
        }

        function test_cutToolStartsNoBox() {
            open()
            EditorState.selection = [{ track: 0, clip: 1 }]
            panel.timelineTool = "split"
            verify(!find("marqueeArea", panel).enabled)
            panel.timelineTool = ""
            verify(find("marqueeArea", panel).enabled)
        }

        // ---- snapping and the landing preview

        // Edges at 0, 1.9 (a's end), 1.875 / 6.0625 / 6.125 / 6.05 (b's start) and the playhead at 0.
        function test_snapClipStart_data() {
            return [
                { tag: "end edge wins at 0.1 against 0.05", a: 1.9, b: 6.05, desired: 2, start: 2.05, guide: 6.05 },
                { tag: "end edge wins when nearer", a: 1.875, b: 6.0625, desired: 2, start: 2.0625, guide: 6.0625 },
                { tag: "start edge wins a tie", a: 1.875, b: 6.125, desired: 2, start: 1.875, guide: 1.875 },
                { tag: "only the start edge", a: 1.9, b: 9, desired: 2, start: 1.9, guide: 1.9 },
                { tag: "only the end edge", a: 1, b: 6.1, desired: 2, start: 2.1, guide: 6.1 },
                { tag: "nothing near", a: 1, b: 9, desired: 2, start: 2, guide: -1 },
                { tag: "half a millisecond is no snap", a: 1.9996, b: 9, desired: 2, start: 2, guide: -1 },
                { tag: "snapping off", a: 1.9, b: 6.05, desired: 2, snap: false, start: 2, guide: -1 }
            ]
        }

        function test_snapClipStart(data) {
            open([{ type: "video", clips: [[0, data.a], [data.b, 1]] }])
            EditorState.snapEnabled = data.snap !== false
            const snapped = panel.snapClipStart(data.desired, 4)
            fuzzyCompare(snapped.start, data.start, 1e-9)
            fuzzyCompare(snapped.guide, data.guide, 1e-9)
        }

        function test_landingPreviewAndItsClears() {
            open([{ type: "video", clips: [[0, 1.9]] }, { type: "video", clips: [[6.05, 1]] }])
            panel.dropCreatesNewTrack = true
            panel.showLandingPreview(1, 2, 4)
            compare(panel.dropTrackIndex, 1)
            fuzzyCompare(panel.dropStartSeconds, 2.05, 1e-9)
            compare(panel.dropDurationSeconds, 4)
            fuzzyCompare(panel.snapGuideSeconds, 6.05, 1e-9)
            const outline = kids(find("trackRow1", panel)).filter(c => c.border && c.border.width === 2 && c.visible)
            compare(outline.length, 1)
            fuzzyCompare(outline[0].x, 2.05 * 50, 1e-6)
            compare(outline[0].width, 200)
            panel.clearLandingOutline()
            compare(panel.dropTrackIndex, -1)
            compare(panel.snapGuideSeconds, -1)
            verify(panel.dropCreatesNewTrack, "the outline's clear leaves the new-track flag")
            panel.showLandingPreview(1, 2, 4)
            panel.clearLandingPreview()
            verify(!panel.dropCreatesNewTrack)
            // The start the outline showed stays readable after the clears, for the move's commit.
            fuzzyCompare(panel.dropStartSeconds, 2.05, 1e-9)
        }

        function kids(item) {
            const list = []
            for (let i = 0; i < item.children.length; ++i)
                list.push(item.children[i])
            return list
        }

        // The guide fades out where it stood, with the time it showed.
        function test_snapGuideFadesInPlace() {
            open([{ type: "video", clips: [[0, 75.4]] }])
            const guide = find("snapGuide", panel)
            verify(!guide.visible)
            panel.snapGuideSeconds = 75.4
            tryCompare(guide, "opacity", 1)
            fuzzyCompare(guide.x, 75.4 * 50, 1e-6)
            compare(find("snapGuideText", panel).text, "01:15")
            compare(guide.height, 65)
            panel.clearLandingOutline()
            verify(guide.visible, "fading")
            fuzzyCompare(guide.x, 75.4 * 50, 1e-6)
            compare(find("snapGuideText", panel).text, "01:15")
            tryCompare(guide, "visible", false)
            fuzzyCompare(guide.x, 75.4 * 50, 1e-6)
        }

        // ---- move-follow

        function test_moveFollow() {
            open()
            panel.updateMoveFollow(40)
            compare(panel.moveFollowDeltaX, 0, "nothing while no move runs")
            panel.beginMoveFollow(0, 1)
            verify(panel.moveFollowActive)
            compare([panel.moveLeaderTrack, panel.moveLeaderClip, panel.moveFollowDeltaX], [0, 1, 0])
            panel.updateMoveFollow(-25)
            compare(panel.moveFollowDeltaX, -25)
            panel.clearMoveFollow()
            verify(!panel.moveFollowActive)
            compare([panel.moveLeaderTrack, panel.moveLeaderClip, panel.moveFollowDeltaX], [-1, -1, 0])
        }
    }
}
