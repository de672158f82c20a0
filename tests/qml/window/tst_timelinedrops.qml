import QtQuick
import QtQuick.Window
import QtTest
import Tovel
import TovelTest

// Drops onto the timeline against the recording EditorState, as system drags with their data
// (sent from C++): the five payload kinds on the rows, the new-track band, the gaps, the empty
// timeline, the hover feedback of each, and a drop whose add waits for the project settings.
Item {
    id: root
    width: 930
    height: 400

    Component {
        id: panelComponent
        TimelinePanel { width: root.width; height: root.height }
    }

    // A window whose add waits, as the main window's does while it asks for the project settings.
    Component {
        id: waitingWindow
        Window {
            id: w
            property var runners: []
            function configureAndAddAsset(assetIndex, runner) { runners = runners.concat([runner]) }
            width: 930
            height: 400
            visible: true
            TimelinePanel { objectName: "waitingPanel"; anchors.fill: parent }
        }
    }

    WindowTestCase {
        id: testCase
        name: "TimelineDrops"

        property var panel: null
        property var content: null

        function prepare() {
            TestSupport.dragLeave()
            AssetLibrary.addAsset({ name: "walk.mp4", kind: "video", durationSeconds: 3 })
            AssetLibrary.addAsset({ name: "still.png", kind: "image", durationSeconds: 0 })
        }

        // Rows in content y: video 46..111 (clips 0-2 s and 2-4 s), audio 117..167 (0-3 s),
        // shape 173..223 (1-2 s).
        readonly property var standard: [
            { type: "video", clips: [[0, 2], [2, 2]] },
            { type: "audio", clips: [[0, 3]] },
            { type: "shape", clips: [[1, 1]] }
        ]

        function open(specs) {
            EditorState.tracks = EditorState.makeTracks(specs)
            panel = createTemporaryObject(panelComponent, root)
            tryCompare(find("timelineFlick", panel), "x", Theme.trackLabelsWidth)
            content = find("timelineContent", panel)
            return panel
        }

        function argsOf(name) {
            return EditorState.callsTo(name).map(c => c.args)
        }

        // ---- the five kinds, hover and drop

        function test_drop_data() {
            const effect = { "application/x-tovel-effect": "blur" }
            const audioEffect = { "application/x-tovel-audio-effect": "echo" }
            const shape = { "application/x-tovel-shape": "star" }
            const transition = { "application/x-tovel-transition": "wipe" }
            return [
                { tag: "effect on a clip", data: effect, at: [50, 76], mark: [0, 0],
                  calls: { addEffect: [[0, 0, "blur"]], selectClip: [[0, 0]] } },
                { tag: "effect on a clip with the blade active", data: effect, tool: "split", at: [150, 76], mark: [0, 1],
                  calls: { addEffect: [[0, 1, "blur"]], selectClip: [[0, 1]] } },
                { tag: "effect on empty track space", data: effect, at: [300, 76], mark: [-1, -1],
                  calls: { addEffect: [], selectClip: [] } },
                { tag: "effect with an empty id", data: { "application/x-tovel-effect": "" }, at: [50, 76],
                  mark: [0, 0], calls: { addEffect: [] } },
                { tag: "audio effect on an audio clip", data: audioEffect, at: [50, 140], mark: [1, 0],
                  calls: { addAudioEffect: [[1, 0, "echo"]], selectClip: [[1, 0]] } },
                { tag: "shape on a shape row", data: shape, at: [150, 190], outline: [2, 3, 5],
                  calls: { addShapeClipAt: [["star", 2, 3]] } },
                { tag: "shape on a video row", data: shape, at: [300, 76], outline: [-1],
                  calls: { addShapeClipAt: [["star", 0, 6]] } },
                { tag: "transition on the joint's region", data: transition, at: [90, 76],
                  calls: { addTransition: [[0, 0, "wipe", 0.5]] } },
                { tag: "transition 0.2 s from the joint at the row's edge", data: transition, at: [90, 110],
                  calls: { addTransition: [[0, 0, "wipe", 0.5]] } },
                { tag: "transition 0.3 s from the joint", data: transition, at: [85, 76], calls: { addTransition: [] } },
                { tag: "transition on an audio row", data: transition, at: [150, 140], calls: { addTransition: [] } },
                { tag: "transition before effect", data: Object.assign({}, effect, transition), at: [90, 110], mark: [-1, -1],
                  calls: { addTransition: [[0, 0, "wipe", 0.5]], addEffect: [] } },
                { tag: "plain text asking for asset 1 on a row", data: { "text/plain": "1 walk" }, at: [120, 140],
                  outline: [1, 2.4, 5], calls: { addClipFromAssetAt: [[1, 1, 2.4]] } },
                { tag: "plain text that is no number", data: { "text/plain": "walk" }, at: [120, 140],
                  outline: [-1], calls: { addClipFromAssetAt: [], addClipFromAssetOnNewTrack: [] } },
                { tag: "announced asset on its row", announce: 0, data: { "text/plain": "0" }, at: [150, 76],
                  outline: [0, 3, 3], calls: { addClipFromAssetAt: [[0, 0, 3]] } },
                { tag: "announced asset in the band above the rows", announce: 0, data: { "text/plain": "0" },
                  at: [150, 36], newTrack: true, calls: { addClipFromAssetOnNewTrack: [[0, 3]], addClipFromAssetAt: [] } },
                { tag: "announced asset in the gap between rows", announce: 0, data: { "text/plain": "0" },
                  at: [150, 114], newTrack: true, calls: { addClipFromAssetOnNewTrack: [[0, 3]] } },
                { tag: "image asset previews five seconds", announce: 1, data: { "text/plain": "1" }, at: [250, 76],
                  outline: [0, 5, 5], calls: { addClipFromAssetAt: [[1, 0, 5]] } }
            ]
        }

        function test_drop(data) {
            open(standard)
            EditorState.snapEnabled = false
            panel.timelineTool = data.tool || ""
            EditorState.draggingAssetIndex = data.announce !== undefined ? data.announce : -1
            TestSupport.dragTo(content, data.at[0], data.at[1], data.data)
            if (data.mark) {
                compare(panel.effectDropTrackIndex, data.mark[0])
                compare(panel.effectDropClipIndex, data.mark[1])
            }
            if (data.outline) {
                compare(panel.dropTrackIndex, data.outline[0])
                if (data.outline[0] >= 0) {
                    fuzzyCompare(panel.dropStartSeconds, data.outline[1], 1e-9)
                    fuzzyCompare(panel.dropDurationSeconds, data.outline[2], 1e-9)
                }
            }
            if (data.newTrack) {
                verify(panel.dropCreatesNewTrack)
                compare(panel.dropTrackIndex, -1)
            }
            compare(TestSupport.dropAt(content, data.at[0], data.at[1]), Qt.CopyAction)
            for (const name in data.calls) {
                const expected = data.calls[name]
                const actual = argsOf(name)
                compare(actual.length, expected.length, name)
                for (let i = 0; i < expected.length; ++i)
                    for (let k = 0; k < expected[i].length; ++k) {
                        if (typeof expected[i][k] === "number")
                            fuzzyCompare(actual[i][k], expected[i][k], 1e-9)
                        else
                            compare(actual[i][k], expected[i][k], name + " argument " + k)
                    }
            }
            // Every drop clears its feedback.
            compare(panel.effectDropTrackIndex, -1)
            compare(panel.dropTrackIndex, -1)
            verify(!panel.dropCreatesNewTrack)
        }

        function test_hoverFeedbackFollowsAndLeaves() {
            open(standard)
            const effect = { "application/x-tovel-effect": "blur" }
            TestSupport.dragTo(content, 50, 76, effect)
            compare([panel.effectDropTrackIndex, panel.effectDropClipIndex], [0, 0])
            TestSupport.dragTo(content, 150, 76)
            compare([panel.effectDropTrackIndex, panel.effectDropClipIndex], [0, 1])
            TestSupport.dragTo(content, 300, 76)
            compare([panel.effectDropTrackIndex, panel.effectDropClipIndex], [-1, -1])
            TestSupport.dragTo(content, 50, 140)
            compare([panel.effectDropTrackIndex, panel.effectDropClipIndex], [1, 0])
            TestSupport.dragLeave()
            compare([panel.effectDropTrackIndex, panel.effectDropClipIndex], [-1, -1])

            // A media drag over the band shows the landing row, and row 0 its bar.
            EditorState.draggingAssetIndex = 0
            TestSupport.dragTo(content, 150, 36, { "text/plain": "0" })
            verify(panel.dropCreatesNewTrack)
            TestSupport.dragTo(content, 150, 76)
            verify(!panel.dropCreatesNewTrack)
            compare(panel.dropTrackIndex, 0)
            TestSupport.dragLeave()
            compare(panel.dropTrackIndex, -1)
            verify(!panel.dropCreatesNewTrack)
            compare(EditorState.calls.filter(c => c.name.startsWith("add")).length, 0, "hovering adds nothing")
        }

        // With snapping on, the outline snaps while the drop hands over the pointer's own time.
        function test_outlineSnapsAndTheDropHandsOverThePointersTime() {
            open(standard)
            EditorState.draggingAssetIndex = 1
            // The 5 s image at 1.1 s: its start is 0.1 s after the shape clip's start.
            TestSupport.dragTo(content, 55, 76, { "text/plain": "1" })
            fuzzyCompare(panel.dropStartSeconds, 1.0, 1e-9)
            fuzzyCompare(panel.snapGuideSeconds, 1.0, 1e-9)
            TestSupport.dropAt(content, 55, 76)
            fuzzyCompare(argsOf("addClipFromAssetAt")[0][2], 1.1, 1e-9)
        }

        function test_transitionLeftClipAtPosition_data() {
            return [
                { tag: "0.2 s before a butt joint", clips: [[0, 2], [2, 2]], t: 1.8, left: 0 },
                { tag: "0.25 s after, edge included", clips: [[0, 2], [2, 2]], t: 2.25, left: 0 },
                { tag: "0.3 s away", clips: [[0, 2], [2, 2]], t: 1.7, left: -1 },
                { tag: "within the overlap", clips: [[0, 2], [1.5, 2]], t: 1.6, left: 0 },
                { tag: "before the overlap", clips: [[0, 2], [1.5, 2]], t: 1.4, left: -1 },
                { tag: "gap of 1 ms still a joint", clips: [[0, 2], [2.001, 2]], t: 2.1, left: 0 },
                { tag: "gap of 2 ms is none", clips: [[0, 2], [2.002, 2]], t: 2.0, left: -1 },
                { tag: "short clip: the nearer centre", clips: [[0, 2], [2, 0.3], [2.3, 2]], t: 2.2, left: 1 },
                { tag: "short clip: a tie goes to the first", clips: [[0, 2], [2, 0.3], [2.3, 2]], t: 2.15, left: 0 },
                { tag: "list order does not matter", clips: [[2, 2], [0, 2]], t: 2.1, left: 1 },
                { tag: "audio track", type: "audio", clips: [[0, 2], [2, 2]], t: 2, left: -1 },
                { tag: "shape track", type: "shape", clips: [[0, 2], [2, 2]], t: 2, left: 0 }
            ]
        }

        function test_transitionLeftClipAtPosition(data) {
            open([{ type: data.type || "video", clips: data.clips }])
            compare(panel.transitionLeftClipAtPosition(0, data.t * 50), data.left)
            compare(panel.transitionLeftClipAtPosition(1, data.t * 50), -1, "no such track")
        }

        // ---- media on timelines without clips

        function test_emptyTimeline_data() {
            return [
                { tag: "no tracks: a new track", tracks: [], at: [100, 80], newTrack: true,
                  calls: { addClipFromAssetOnNewTrack: [[0, 2]], addClipFromAssetAt: [] } },
                { tag: "tracks without clips: the first accepting one", tracks: [{ type: "audio" }, { type: "video" }],
                  at: [100, 130], newTrack: false, outline: 0, calls: { addClipFromAssetAt: [[0, 0, 2]] } }
            ]
        }

        function test_emptyTimeline(data) {
            open(data.tracks)
            EditorState.draggingAssetIndex = 0
            compare(panel.assetDropTopSlop, 0, "no band without clips")
            TestSupport.dragTo(content, data.at[0], data.at[1], { "text/plain": "0" })
            compare(panel.dropCreatesNewTrack, data.newTrack)
            if (data.outline !== undefined)
                compare(panel.dropTrackIndex, data.outline)
            compare(TestSupport.dropAt(content, data.at[0], data.at[1]), Qt.CopyAction)
            for (const name in data.calls) {
                const actual = argsOf(name)
                compare(actual.length, data.calls[name].length, name)
                for (let i = 0; i < actual.length; ++i)
                    for (let k = 0; k < actual[i].length; ++k)
                        fuzzyCompare(actual[i][k], data.calls[name][i][k], 1e-9)
            }
        }

        // The add waits for the project settings: the track and time are those of the drop, though
        // the band above the rows is gone by the time the add runs.
        function test_waitingDropLandsOnTheDroppedRow() {
            EditorState.tracks = EditorState.makeTracks(standard)
            const w = createTemporaryObject(waitingWindow, null)
            const p = find("waitingPanel", w)
            const c = find("timelineContent", p)
            tryCompare(find("timelineFlick", p), "x", Theme.trackLabelsWidth)
            EditorState.draggingAssetIndex = 0
            compare(p.assetDropTopSlop, 24)
            // Low in the video row, where the band's height would put it into the audio row.
            TestSupport.dragTo(c, 150, 46 + 60, { "text/plain": "0" })
            compare(p.dropTrackIndex, 0)
            compare(TestSupport.dropAt(c, 150, 46 + 60), Qt.CopyAction)
            compare(w.runners.length, 1)
            compare(argsOf("addClipFromAssetAt").length, 0, "nothing added before the settings")
            EditorState.draggingAssetIndex = -1
            compare(p.assetDropTopSlop, 0)
            w.runners[0]()
            const calls = argsOf("addClipFromAssetAt")
            compare(calls.length, 1)
            compare(calls[0][1], 0, "the dropped row")
            fuzzyCompare(calls[0][2], 3, 1e-9)
        }
    }
}
