import QtQuick
import QtTest
import Tovel
import TovelPanelTest
import TovelTest

// The keyframe graph over the real controller with a generated clip: its chips and status, keys
// added by double-click that keep the curve, key and tangent drags of one undo step each (keys
// never merge, the dragged diamond survives the switch to the frozen series), and the beat grid of
// a generated click track.
Item {
    id: root
    width: 1030
    height: 480

    Component {
        id: graphComponent
        KeyframeGraph {
            width: root.width
            pxPerSecond: 200
            contentX: 0
            contentWidth: 2000
            propertiesTab: "transform"
        }
    }

    TestCase {
        id: testCase
        name: "KeyframeGraphReal"
        when: windowShown

        property var graph: null
        property string videoPath: ""

        function initTestCase() {
            videoPath = PanelFixtures.video(4, true)
            verify(videoPath.length > 0)
        }

        // A project with the 4-second clip at 0, its opacity keyed at 1 s (0.2) and 3 s (0.8), its x
        // at 0 s (100) and 2 s (300), selected.
        function init() {
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            EditorState.snapEnabled = false
            AssetLibrary.importUrls(["file://" + videoPath])
            tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).durationSeconds > 0, 20000)
            EditorState.addClipFromAsset(0)
            tryCompare(EditorState.tracks[0].clips, "length", 1)
            EditorState.setClipKeyframe(0, 0, "opacity", 1, 0.2)
            EditorState.setClipKeyframe(0, 0, "opacity", 3, 0.8)
            EditorState.setClipKeyframe(0, 0, "x", 0, 100)
            EditorState.setClipKeyframe(0, 0, "x", 2, 300)
            EditorState.selectClip(0, 0)
            EditorState.showKeyframeGraphProperty("x")
            EditorState.showKeyframeGraphProperty("opacity")
            graph = createTemporaryObject(graphComponent, root)
            verify(graph !== null)
            tryVerify(() => graph.visible && graph.allSeries.length === 2)
            TestSupport.waitForFrame(graph)
        }

        function cleanup() {
            EditorState.snapEnabled = true
            EditorState.beatGridVisible = false
            EditorState.onsetsVisible = false
        }

        // The row lays out its new chips before the next frame.
        function clickChip(prop) {
            TestSupport.waitForFrame(graph)
            mouseClick(chip(prop))
        }
        function keys(prop) { return EditorState.clipKeyframes(0, 0, prop) }
        // The chip shown for prop (the row is built anew on every change of the series).
        function chip(prop) {
            const flow = findChild(graph, "keyframeChipRow")
            for (let i = 0; i < flow.children.length; ++i)
                if (flow.children[i].objectName === "keyframeChip_" + prop)
                    return flow.children[i]
            return null
        }
        function diamonds() {
            const area = findChild(graph, "keyframeGraphArea")
            const out = []
            for (let i = 0; i < area.children.length; ++i)
                if (area.children[i].objectName === "keyDiamond")
                    out.push(area.children[i])
            return out
        }
        function diamondOf(prop, pointIndex) {
            return diamonds().find(d => d.modelData.prop === prop && d.modelData.pointIndex === pointIndex)
        }
        function grips() {
            const area = findChild(graph, "keyframeGraphArea")
            const out = []
            for (let i = 0; i < area.children.length; ++i)
                if (area.children[i].objectName === "tangentGrip")
                    out.push(area.children[i])
            return out
        }
        // The area's point of a timeline time and a value of the series.
        function pointOf(prop, seconds, value) {
            const entry = graph.series.find(e => e.prop === prop)
            return { x: graph.xForSeconds(seconds), y: graph.yForValue(value, entry) }
        }
        // A drag from the item's centre, in the root's coordinates: the item may move under it.
        function drag(item, dx, dy) {
            const c = item.mapToItem(root, item.width / 2, item.height / 2)
            mousePress(root, c.x, c.y)
            for (let i = 1; i <= 6; ++i)
                mouseMove(root, c.x + dx * i / 6, c.y + dy * i / 6)
            mouseRelease(root, c.x + dx, c.y + dy)
        }

        function test_chipsAndStatus() {
            compare(graph.allSeries.map(e => e.label), ["X", "Op"])
            compare(graph.height, 88)
            compare(findChild(graph, "keyframeStatus").text, "4 keyframe(s)")
            graph.propertiesTab = "audio"
            compare(graph.height, 0, "the strip takes no room on other tabs")
            graph.propertiesTab = "effects"
            verify(graph.visible)

            // A curve whose keyframes are off keeps its chip at half opacity.
            EditorState.setClipPropertyKeyframesEnabled(0, 0, "opacity", false)
            tryCompare(chip("opacity"), "opacity", 0.5)
            compare(chip("opacity").tooltip, "Opacity (keyframes off) — click to hide this curve")

            // Hiding every curve keeps the strip and the chips; the focus falls back to the first.
            graph.focusedProp = "opacity"
            clickChip("opacity")
            compare(graph.focusedProp, "")
            tryVerify(() => chip("opacity") && !chip("opacity").selected)
            clickChip("x")
            tryVerify(() => graph.series.length === 0)
            verify(graph.visible)
            compare(chip("x").tooltip, "X position — click to show this curve")
            compare(findChild(graph, "keyframeStatus").text, "No keyframes")
            clickChip("opacity")
            compare(graph.focusedProp, "opacity", "showing a curve focuses it")
            compare(graph.series.map(e => e.prop), ["opacity"])
            EditorState.showKeyframeGraphProperty("x")
        }

        function test_doubleClickAddsKeyOnTheCurve() {
            graph.focusedProp = "opacity"
            const before = EditorState.propertyValueAt(0, 0, "opacity", 1.6, 1)
            const area = findChild(graph, "keyframeDoubleClickArea")
            mouseDoubleClickSequence(area, graph.xForSeconds(1.6), 40)
            tryVerify(() => keys("opacity").length === 3)
            const added = keys("opacity")[1]
            fuzzyCompare(added.seconds, 1.6, 1e-6)
            fuzzyCompare(added.value, before, 1e-9)
            fuzzyCompare(EditorState.propertyValueAt(0, 0, "opacity", 1.5, 1), 0.35, 1e-6)
            compare(PanelFixtures.undoSteps(EditorState).slice(-1), ["Add keyframe"])
            compare(findChild(graph, "keyframeStatus").text, "5 keyframe(s)")

            // Past the clip's end the key lands on the end; on an existing diamond nothing is added.
            mouseDoubleClickSequence(area, graph.xForSeconds(4.4), 40)
            tryVerify(() => keys("opacity").length === 4)
            fuzzyCompare(keys("opacity")[3].seconds, 4, 1e-6)
            const on = pointOf("opacity", 1, 0.2)
            mouseDoubleClickSequence(area, on.x, on.y)
            wait(50)
            compare(keys("opacity").length, 4, "a double-click on a key belongs to the key")
        }

        function test_keyDragIsOneStep() {
            const steps = PanelFixtures.undoSteps(EditorState).length
            const diamond = diamondOf("opacity", 0)
            verify(diamond)
            drag(diamond, graph.pxPerSecond * 0.5, -400)
            tryCompare(graph, "draggingKey", false)
            const moved = keys("opacity")
            compare(moved.length, 2)
            fuzzyCompare(moved[0].seconds, 1.5, 0.01)
            compare(moved[0].value, 1, "the value stops at the top of the range")
            compare(graph.focusedProp, "opacity")
            const texts = PanelFixtures.undoSteps(EditorState)
            compare(texts.length, steps + 1)
            compare(texts[texts.length - 1], "Move keyframe")
            EditorState.undo()
            tryVerify(() => Math.abs(keys("opacity")[0].seconds - 1) < 1e-6 && Math.abs(keys("opacity")[0].value - 0.2) < 1e-9)
        }

        // A click on a key or a tangent knob moves nothing and records no step.
        function test_clicksRecordNoStep() {
            const steps = PanelFixtures.undoSteps(EditorState)
            const diamond = diamondOf("opacity", 0)
            mouseClick(diamond)
            tryCompare(graph, "draggingKey", false)
            compare(PanelFixtures.undoSteps(EditorState), steps)
            graph.laneHeight = 240
            graph.focusedProp = "opacity"
            tryVerify(() => graph.curveEditing && grips().length === 2)
            mouseClick(findChild(grips()[0], "tangentKnob"))
            tryCompare(graph, "draggingKey", false)
            compare(PanelFixtures.undoSteps(EditorState), steps)
            compare(keys("opacity").map(k => k.seconds + "=" + k.value), ["1=0.2", "3=0.8"])
        }

        // The drag switches the graph to a frozen copy of its series; the diamond under the pointer
        // must be the same item all through, or the grab ends at the first move.
        function test_draggedDiamondSurvivesTheFreeze() {
            const diamond = diamondOf("x", 1)
            const c = diamond.mapToItem(root, diamond.width / 2, diamond.height / 2)
            mousePress(root, c.x, c.y)
            mouseMove(root, c.x + 20, c.y)
            mouseMove(root, c.x + 40, c.y)
            tryCompare(graph, "draggingKey", true)
            const repeater = findChild(graph, "keyDiamonds")
            verify(repeater.itemAt(diamond.index) === diamond, "the dragged diamond is still the one shown")
            mouseMove(root, c.x + 60, c.y)
            mouseMove(root, c.x + 100, c.y)
            compare(diamond.dragDx, 100, "the drag goes on")
            verify(repeater.itemAt(diamond.index) === diamond)
            mouseRelease(root, c.x + 100, c.y)
            tryCompare(graph, "draggingKey", false)
            fuzzyCompare(keys("x")[1].seconds, 2.5, 0.01)
            compare(PanelFixtures.undoSteps(EditorState).slice(-1), ["Move keyframe"])
        }

        // Dragged past the clip's start, the key at 1 s is held at the start, where the x key at 0
        // sits... for opacity there is no key at 0, so the x series carries the case.
        function test_keysNeverMerge() {
            EditorState.setClipKeyframe(0, 0, "x", 1, 200)
            tryVerify(() => keys("x").length === 3)
            tryVerify(() => diamondOf("x", 1) !== undefined && Math.abs(diamondOf("x", 1).modelData.seconds - 1) < 1e-6)
            drag(diamondOf("x", 1), -graph.pxPerSecond * 3, 0)
            tryCompare(graph, "draggingKey", false)
            const after = keys("x")
            compare(after.length, 3, "both keys are still there")
            compare(after[0].seconds, 0)
            compare(after[0].value, 100, "the key at the start keeps its value")
            verify(after[1].seconds > 0, "the moved key stays off the occupied time: " + after[1].seconds)
        }

        // The opacity key at 1 s dragged to the right in steps with the playhead standing on it, at
        // each zoom, with snapping on and off, with and without another clip's start at 1.3 s: the
        // key follows the pointer (the playhead marks its own place and pulls nothing) unless that
        // start lies within 0.15 s of the pointer, where it lands on it.
        function test_keyDragFromUnderThePlayhead_data() {
            const rows = []
            for (const zoom of [2, 10, 40])
                for (const step of [0.02, 0.05, 0.1, 0.2])
                    for (const snap of [true, false])
                        for (const edge of [false, true])
                            rows.push({ tag: "zoom " + zoom + ", steps of " + step + " s, snapping " + (snap ? "on" : "off")
                                             + (edge ? ", a clip starting at 1.3 s" : ""),
                                        zoom: zoom, step: step, snap: snap, edge: edge })
            return rows
        }

        function test_keyDragFromUnderThePlayhead(data) {
            let track = 0
            if (data.edge) {
                // The other clip goes on a new track at the top; the keyed clip is then on track 1.
                EditorState.addTrack("video")
                EditorState.addClipFromAssetAt(0, 0, 1.3)
                compare(EditorState.tracks[0].clips.map(c => c.start), [1.3])
                track = 1
                EditorState.selectClip(track, 0)
                tryVerify(() => graph.allSeries.length === 2)
            }
            EditorState.snapEnabled = data.snap
            EditorState.playheadSeconds = 1
            const pps = 50 * data.zoom
            graph.pxPerSecond = pps
            graph.contentWidth = 6 * pps
            graph.contentX = pps - 100
            TestSupport.waitForFrame(graph)
            const keyTime = () => EditorState.clipKeyframes(track, 0, "opacity")[0].seconds
            compare(keyTime(), 1)
            const diamond = diamondOf("opacity", 0)
            verify(diamond)
            const c = diamond.mapToItem(root, diamond.width / 2, diamond.height / 2)
            mousePress(root, c.x, c.y)
            const steps = Math.round(0.6 / data.step)
            let active = 0
            for (let i = 1; i <= steps; ++i) {
                mouseMove(root, c.x + i * data.step * pps, c.y)
                // The move that starts the drag past the threshold moves nothing yet.
                if (!graph.draggingKey || active++ === 0) {
                    compare(keyTime(), 1, "step " + i + ": the key waits for the drag")
                    continue
                }
                const pointer = 1 + i * data.step
                const onEdge = data.snap && data.edge && Math.abs(pointer - 1.3) < 0.15 - 1e-9
                if (onEdge)
                    compare(keyTime(), 1.3, "step " + i + " lands on the clip's start")
                else
                    fuzzyCompare(keyTime(), pointer, 0.75 / pps, "step " + i + " follows the pointer")
            }
            mouseRelease(root, c.x + steps * data.step * pps, c.y)
            tryCompare(graph, "draggingKey", false)
            verify(active >= steps / 2, "the drag ran for " + active + " of " + steps + " steps")
            fuzzyCompare(keyTime(), 1.6, 0.75 / pps, "the key lies where it was let go")
            compare(PanelFixtures.undoSteps(EditorState).slice(-1), ["Move keyframe"])
        }

        function test_tangentDragIsOneStep() {
            graph.laneHeight = 240
            graph.focusedProp = "opacity"
            tryVerify(() => graph.curveEditing && grips().length === 2)
            const out = grips().find(g => g.modelData.pointIndex === 0 && g.modelData.outgoing)
            const knob = findChild(out, "tangentKnob")
            fuzzyCompare(out.tipX - out.keyX, 0.12 * graph.pxPerSecond, 1e-6)
            const steps = PanelFixtures.undoSteps(EditorState).length
            drag(knob, graph.pxPerSecond * 0.5, -40)
            tryCompare(graph, "draggingKey", false)
            const key = keys("opacity")[0]
            verify(key.outDx > 0.5, "out reach " + key.outDx)
            verify(key.outDy > 0, "out rise " + key.outDy)
            compare(key.inDx, 0, "an unset in-tangent stays unset")
            const texts = PanelFixtures.undoSteps(EditorState)
            compare(texts.length, steps + 1)
            compare(texts[texts.length - 1], "Edit keyframe curve")

            // Dragged behind its key, the out-grip follows the pointer but stores no reach.
            const again = grips().find(g => g.modelData.pointIndex === 0 && g.modelData.outgoing)
            drag(findChild(again, "tangentKnob"), -graph.pxPerSecond * 2, 0)
            tryCompare(graph, "draggingKey", false)
            compare(keys("opacity")[0].outDx, 0)
        }

        function test_laneResize() {
            // The grip is the top edge: up makes the lane taller.
            const grip = findChild(graph, "keyframeResizeGrip")
            compare(grip.y, 0)
            drag(grip, 0, 300)
            compare(graph.laneHeight, 60)
            drag(findChild(graph, "keyframeResizeGrip"), 0, -600)
            compare(graph.laneHeight, 460)
        }

        // A click track at 120 beats per minute under the clip: the grid button analyses it and the
        // graph shows the beats half a second apart with the tempo in its status.
        function test_beatGridFromClickTrack() {
            const clicks = PanelFixtures.clickTrack(4, 120)
            verify(clicks.length > 0)
            AssetLibrary.importUrls(["file://" + clicks])
            tryVerify(() => AssetLibrary.count === 2 && AssetLibrary.assetAt(1).durationSeconds > 0, 20000)
            EditorState.playheadSeconds = 0
            EditorState.addClipFromAsset(1)
            EditorState.selectClip(0, 0)
            const button = findChild(graph, "beatGridButton")
            compare(button.tooltip, "Find the beat and show markers")
            mouseClick(button)
            verify(EditorState.beatGridVisible)
            tryVerify(() => !EditorState.beatAnalysisRunning && graph.hasGrid, 30000, "the analysis ends with beats")
            const beats = graph.beats.beats
            verify(beats.length >= 6, "beats: " + beats.length)
            for (let i = 1; i < beats.length; ++i)
                fuzzyCompare(beats[i] - beats[i - 1], 0.5, 0.03)
            fuzzyCompare(graph.bpm, 120, 1.5)
            compare(findChild(graph, "keyframeStatus").text, "4 keyframe(s) · 120 BPM")
            compare(button.tooltip, "Hide the beat markers")

            // The beat canvas draws its lines at the beats' pixels.
            // The grid draws its lines at the beats' pixels (in the lane: after the gutter, below the
            // graph area's top margin).
            const bx = graph.labelsWidth + Math.round(graph.xForSeconds(beats[2]))
            const between = graph.labelsWidth + Math.round(graph.xForSeconds(beats[2] + 0.25))
            tryVerify(() => {
                const shot = grabImage(graph)
                return !Qt.colorEqual(shot.pixel(bx, 16), shot.pixel(between, 16))
            }, 5000, "a line at the beat")
            mouseClick(button)
            verify(!EditorState.beatGridVisible)
            compare(findChild(graph, "keyframeStatus").text, "4 keyframe(s)")
        }
    }
}
