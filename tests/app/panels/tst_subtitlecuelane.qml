import QtQuick
import QtTest
import Tovel
import TovelPanelTest
import TovelTest

// The subtitle cue lane over the real controller: when it shows, its blocks and grips, a block
// drag or an edge drag as one "Adjust subtitle timing" step held between the neighbours, taps that
// select, and a waveform canvas no wider than the view at any zoom.
Item {
    id: root
    width: 930
    height: 200

    Component {
        id: laneComponent
        SubtitleCueLane {
            width: root.width
            pxPerSecond: 50
            contentX: 0
            contentWidth: 4000
        }
    }

    TestCase {
        id: testCase
        name: "SubtitleCueLaneReal"
        when: windowShown

        property var lane: null
        property string videoPath: ""
        property int subTrack: -1
        property int videoTrack: -1

        function initTestCase() {
            videoPath = PanelFixtures.video(4, true)
            verify(videoPath.length > 0)
        }

        // A video with sound at 0 and a subtitle clip at 0 with cues [0.5, 1), [2, 3), [4, 4.02).
        function init() {
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            EditorState.snapEnabled = false
            AssetLibrary.importUrls(["file://" + videoPath])
            tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).durationSeconds > 0, 20000)
            EditorState.playheadSeconds = 0
            EditorState.addClipFromAsset(0)
            EditorState.addSubtitleClip(0)
            const track = EditorState.tracks.findIndex(t => t.type === "subtitle")
            verify(track >= 0)
            subTrack = track
            videoTrack = EditorState.tracks.findIndex(t => t.type === "video")
            EditorState.setSubtitleCues(track, 0, [{ start: 0.5, end: 1, text: "One" }, { start: 2, end: 3, text: "" },
                                                   { start: 4, end: 4.02, text: "Tiny" }])
            EditorState.selectClip(track, 0)
            EditorState.subtitleEditing = true
            EditorState.selectedSubtitleCue = -1
            EditorState.playheadSeconds = 10
            lane = createTemporaryObject(laneComponent, root)
            verify(lane !== null)
            tryCompare(lane, "height", 46)
            TestSupport.waitForFrame(lane)
        }

        function cleanup() {
            EditorState.subtitleEditing = false
            EditorState.snapEnabled = true
        }

        function cues() { return EditorState.selectedClipData.subtitleCues }
        function blocks() {
            const out = []
            const walk = (item) => {
                for (let i = 0; i < item.children.length; ++i) {
                    if (item.children[i].objectName === "cueBlock")
                        out.push(item.children[i])
                    else
                        walk(item.children[i])
                }
            }
            walk(lane)
            return out.sort((a, b) => a.index - b.index)
        }
        // A drag from the item's centre, in the root's coordinates: the block moves under it.
        function drag(item, dx) {
            const c = item.mapToItem(root, item.width / 2, item.height / 2)
            mousePress(root, c.x, c.y)
            for (let i = 1; i <= 5; ++i)
                mouseMove(root, c.x + dx * i / 5, c.y)
            mouseRelease(root, c.x + dx, c.y)
        }

        function test_presence() {
            compare(findChild(lane, "cueLaneCount").text, "3 caption(s)")
            EditorState.selectClip(videoTrack, 0)
            tryCompare(lane, "height", 0)
            EditorState.selectClip(subTrack, 0)
            tryCompare(lane, "height", 46)
            EditorState.subtitleEditing = false
            tryCompare(lane, "height", 0)
            EditorState.subtitleEditing = true
            EditorState.clearSelection()
            tryCompare(lane, "height", 0)
        }

        function test_blocks() {
            const b = blocks()
            compare(b.length, 3)
            compare(b[0].width, 25)
            compare(b[0].gripW, 6.25)
            compare(b[1].width, 50)
            compare(b[1].gripW, 8)
            compare(b[2].width, 3, "a block is at least 3 px wide")
            compare(b[0].x, 25)
            const emptyText = findChild(b[1], "cueBlockText")
            compare(emptyText.text, "(empty)")
            verify(emptyText.font.italic)
            EditorState.playheadSeconds = 2
            tryVerify(() => b[1].isActive && !b[0].isActive)
            EditorState.playheadSeconds = 3
            tryVerify(() => !b[1].isActive, 2000, "a playhead at a cue's end is past it")

            // A tap on a body selects; on a block narrower than its grips the right grip is on top.
            mouseClick(findChild(b[1], "cueBody"))
            compare(EditorState.selectedSubtitleCue, 1)
            compare(b[1].z, 20)
        }

        function test_moveIsOneStepBetweenNeighbours() {
            const steps = PanelFixtures.undoSteps(EditorState).length
            // Cue 1 [2, 3) moved right by 2 s stops at the next cue's start (4).
            drag(findChild(blocks()[1], "cueBody"), 100)
            tryCompare(lane, "anyDragging", false)
            fuzzyCompare(cues()[1].start, 3, 1e-5)
            fuzzyCompare(cues()[1].end, 4, 1e-5)
            const texts = PanelFixtures.undoSteps(EditorState)
            compare(texts.length, steps + 1)
            compare(texts[texts.length - 1], "Adjust subtitle timing")
            compare(EditorState.selectedSubtitleCue, -1, "a drag does not select")

            // Moved left it stops at the previous cue's end.
            drag(findChild(blocks()[1], "cueBody"), -200)
            tryCompare(lane, "anyDragging", false)
            fuzzyCompare(cues()[1].start, 1, 1e-5)
            EditorState.undo()
            tryVerify(() => Math.abs(cues()[1].start - 3) < 1e-6)
        }

        function test_edges() {
            // The left grip stops 0.1 s before the end, the right grip 0.1 s after the start, which
            // is where the end already is: that drag changes nothing and records no step.
            const steps = PanelFixtures.undoSteps(EditorState).length
            const b = blocks()[1]
            drag(findChild(b, "cueLeftGrip"), 200)
            tryCompare(lane, "anyDragging", false)
            fuzzyCompare(cues()[1].start, 2.9, 1e-5)
            drag(findChild(blocks()[1], "cueRightGrip"), -200)
            tryCompare(lane, "anyDragging", false)
            fuzzyCompare(cues()[1].end, 3.0, 1e-5)
            fuzzyCompare(cues()[1].start, 2.9, 1e-5)

            const texts = PanelFixtures.undoSteps(EditorState)
            compare(texts.length, steps + 1)
            compare(texts.slice(-1), ["Adjust subtitle timing"])
        }

        // At 50 px/s the snap distance is 0.12 s: the first cue's start dragged from 0.5 s to a raw
        // 0.4 s snaps onto a playhead 0.1 s away, not onto one 0.13 s away; a playhead standing on
        // the dragged edge itself marks where it began and pulls nothing, at the start as at the end.
        function test_snapToPlayhead_data() {
            return [
                { tag: "0.1 s away", playhead: 0.3, start: 0.3 },
                { tag: "0.13 s away", playhead: 0.27, start: 0.4 },
                { tag: "on the dragged start", playhead: 0.5, start: 0.4 },
                { tag: "on the dragged end", playhead: 3, cue: 1, grip: "cueRightGrip", end: 2.9 },
            ]
        }
        function test_snapToPlayhead(data) {
            EditorState.playheadSeconds = data.playhead
            const cue = data.cue || 0
            const grip = findChild(blocks()[cue], data.grip || "cueLeftGrip")
            const c = grip.mapToItem(root, grip.width / 2, grip.height / 2)
            mousePress(root, c.x, c.y)
            mouseMove(root, c.x - 20, c.y)
            mouseMove(root, c.x - 5, c.y)
            mouseRelease(root, c.x - 5, c.y)
            tryCompare(lane, "anyDragging", false)
            if (data.start !== undefined)
                fuzzyCompare(cues()[cue].start, data.start, 1e-5)
            if (data.end !== undefined)
                fuzzyCompare(cues()[cue].end, data.end, 1e-5)
        }

        function test_dragBackToItsStartIsNoStep() {
            const steps = PanelFixtures.undoSteps(EditorState).length
            const body = findChild(blocks()[1], "cueBody")
            const c = body.mapToItem(root, 10, 10)
            mousePress(root, c.x, c.y)
            mouseMove(root, c.x + 30, c.y)
            mouseMove(root, c.x + 60, c.y)
            mouseMove(root, c.x, c.y)
            mouseRelease(root, c.x, c.y)
            tryCompare(lane, "anyDragging", false)
            compare(PanelFixtures.undoSteps(EditorState).length, steps)
            fuzzyCompare(cues()[1].start, 2, 1e-5)
        }

        // At any zoom the waveform's canvas covers the view only: a canvas spanning the medium
        // would be 8000 px here (and 600000 px for a long medium), past the texture size limit.
        function test_waveformCanvasStaysInView() {
            const wave = findChild(lane, "voiceWaveform")
            const viewport = findChild(lane, "cueLaneViewport")
            tryVerify(() => wave.visible && wave.peaks.length > 0, 20000, "the voice peaks arrive")
            compare(wave.peakCount, 256, "4 s at 50 px/s")
            verify(wave.width <= viewport.width)
            lane.pxPerSecond = 2000
            lane.contentWidth = 16000
            lane.contentX = 3000
            compare(wave.waveWidth, 8000)
            compare(wave.peakCount, 8000)
            verify(wave.width <= viewport.width, "canvas " + wave.width + " px for a " + viewport.width + " px view")
            compare(wave.x, 3000, "it sits over the view")
            compare(wave.width, viewport.width)
            tryVerify(() => wave.peaks.length > 0, 20000, "the new count's peaks arrive")
            TestSupport.waitForFrame(lane)
            lane.contentX = 7600
            compare(wave.width, 400, "only the rest of the medium")
        }
    }
}
