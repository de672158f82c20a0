import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The timeline's gestures over the real controller and media library, with generated media: a box
// over two tracks and Delete as one undo step, media dropped on a row, beside the rows and on a row
// that refuses them, a transition dropped on a joint, a blade click and a header drag.
Item {
    id: root
    width: 930
    height: 440

    Component {
        id: panelComponent
        TimelinePanel { width: root.width; height: root.height }
    }

    TestCase {
        id: testCase
        name: "TimelineGesturesWithTheController"
        when: windowShown

        property var panel: null
        property var content: null
        property int videoIndex: -1
        property int soundIndex: -1

        // The clips' filmstrips and thumbnails come through the program's image providers.
        function initTestCase() {
            PanelFixtures.addImageProviders(root)
        }

        // Rows: video 0..65 with clips 0-2 s and 2-4 s, video 71..136 with 1-3 s, audio 142..192
        // with 0-2 s; content y is 46 more.
        function init() {
            failOnWarning(/./)
            TestSupport.dragLeave()
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            EditorState.snapEnabled = true
            if (AssetLibrary.count === 0) {
                const video = TestSupport.makeVideo(2.0)
                const sound = TestSupport.makeAudio(2.0)
                verify(video.length > 0 && sound.length > 0)
                AssetLibrary.importUrls([video, sound])
                tryVerify(() => AssetLibrary.count === 2 && AssetLibrary.assetAt(0).durationSeconds > 0
                          && AssetLibrary.assetAt(1).durationSeconds > 0, 30000, "the media are imported")
            }
            videoIndex = AssetLibrary.assetAt(0).kind === "video" ? 0 : 1
            soundIndex = 1 - videoIndex
            while (EditorState.tracks.length > 0)
                EditorState.removeTrack(0)
            EditorState.addTrack("audio")
            EditorState.addTrack("video")
            EditorState.addTrack("video")
            EditorState.addClipFromAssetAt(videoIndex, 0, 0)
            EditorState.addClipFromAssetAt(videoIndex, 0, 2)
            EditorState.addClipFromAssetAt(videoIndex, 1, 1)
            EditorState.addClipFromAssetAt(soundIndex, 2, 0)
            EditorState.clearSelection()
            EditorState.draggingAssetIndex = -1
            panel = createTemporaryObject(panelComponent, root)
            tryCompare(findChild(panel, "timelineFlick"), "x", Theme.trackLabelsWidth)
            content = findChild(panel, "timelineContent")
        }

        function cleanup() {
            EditorState.draggingAssetIndex = -1
        }

        function layout() {
            return EditorState.tracks.map(t => t.type + ":" + t.clips.map(c => c.start.toFixed(2)).join(","))
        }

        function test_boxOverTwoTracksThenDeleteIsOneStep() {
            const before = layout()
            const area = findChild(panel, "marqueeArea")
            mousePress(area, 300, 60)
            mouseMove(area, 120, 100, -1, Qt.LeftButton)
            mouseRelease(area, 120, 100)
            compare(EditorState.selection.map(e => e.track + ":" + e.clip), ["0:1", "1:0"])
            EditorState.triggerAction("delete")
            compare(layout(), ["video:0.00", "video:", "audio:0.00"])
            EditorState.undo()
            compare(layout(), before, "one undo step puts both back")
        }

        function selectionKeys() {
            return EditorState.selection.map(e => e.track + ":" + e.clip)
        }

        // Each clip item's selected look against the controller's selection, as "t:c" of the
        // items that show it, ordered by track, then clip.
        function itemsShownSelected() {
            const shown = []
            for (let t = 0; t < EditorState.tracks.length; ++t) {
                const row = findChild(panel, "trackRow" + t)
                for (let i = 0; i < row.children.length; ++i) {
                    const item = row.children[i]
                    if (item.objectName !== "clipItem")
                        continue
                    compare(item.selected, EditorState.selectionContains(t, item.clipIndex),
                            "item " + t + ":" + item.clipIndex)
                    if (item.selected)
                        shown.push(t + ":" + item.clipIndex)
                }
            }
            return shown.sort()
        }

        // Boxes drawn with and without Shift over a selection there is: the controller's selection
        // and every item's look after each move and after the release.
        function test_boxSelection_data() {
            return [
                { tag: "one clip of a row", moves: [[150, 40]], after: ["0:1"] },
                { tag: "across every row", press: [300, 5], moves: [[0, 190]], after: ["0:0", "0:1", "1:0", "2:0"] },
                { tag: "empty space selects nothing", selected: [2, 0], moves: [[250, 60]], after: [] },
                { tag: "a plain box replaces", selected: [2, 0], moves: [[150, 40]], after: ["0:1"] },
                { tag: "growing and shrinking back", moves: [[120, 100], [0, 190], [150, 40]], after: ["0:1"] },
                { tag: "Shift adds", shift: true, selected: [2, 0], moves: [[150, 40]], after: ["2:0", "0:1"] },
                { tag: "Shift over a selected clip adds it once", shift: true, selected: [0, 1], moves: [[120, 100]],
                  after: ["0:1", "1:0"] },
                { tag: "Shift keeps what a shrinking box left", shift: true, moves: [[0, 190], [250, 60]],
                  after: ["0:0", "0:1", "1:0", "2:0"] }
            ]
        }

        function test_boxSelection(data) {
            EditorState.clearSelection()
            if (data.selected)
                EditorState.selectClips(data.selected, false)
            const area = findChild(panel, "marqueeArea")
            const mods = data.shift ? Qt.ShiftModifier : Qt.NoModifier
            const press = data.press || [300, 30]
            mousePress(area, press[0], press[1], Qt.LeftButton, mods)
            for (const move of data.moves) {
                mouseMove(area, move[0], move[1], -1, Qt.LeftButton, mods)
                compare(itemsShownSelected(), selectionKeys().slice().sort(), "the look follows each move")
            }
            const last = data.moves[data.moves.length - 1]
            mouseRelease(area, last[0], last[1], Qt.LeftButton, mods)
            compare(selectionKeys(), data.after)
            compare(itemsShownSelected(), data.after.slice().sort())
        }

        // Edits that add, split, remove or move clips keep every item's look on the selection by
        // place, also through undo and redo.
        function test_selectedLookThroughEdits() {
            const steps = [
                ["select two", () => EditorState.selectClips([0, 1, 1, 0], false)],
                ["split the first clip of the row", () => EditorState.splitClipAt(0, 0, 1.0)],
                ["undo", () => EditorState.undo()],
                ["redo", () => EditorState.redo()],
                ["add a clip after", () => EditorState.addClipFromAssetAt(videoIndex, 0, 6)],
                ["select the new and the last", () => EditorState.selectClips([0, 3, 2, 0], true)],
                ["remove the selection", () => EditorState.triggerAction("delete")],
                ["undo the removal", () => EditorState.undo()],
                ["clear", () => EditorState.clearSelection()]
            ]
            for (const step of steps) {
                step[1]()
                compare(itemsShownSelected(), selectionKeys().slice().sort(), step[0])
            }
        }

        function test_mediaDrops_data() {
            return [
                { tag: "on the dropped row at the dropped time", at: [300, 46 + 100], layout: ["video:0.00,2.00", "video:1.00,6.00", "audio:0.00"] },
                { tag: "in the band above the rows", at: [300, 36], layout: ["video:6.00", "video:0.00,2.00", "video:1.00", "audio:0.00"] },
                { tag: "on a row that refuses it", at: [300, 46 + 160], layout: ["video:6.00", "video:0.00,2.00", "video:1.00", "audio:0.00"] },
                { tag: "snapped by the controller onto a clip's end", at: [155, 46 + 100], layout: ["video:0.00,2.00", "video:1.00,3.00", "audio:0.00"] }
            ]
        }

        function test_mediaDrops(data) {
            const before = layout()
            EditorState.draggingAssetIndex = videoIndex
            TestSupport.dragTo(content, data.at[0], data.at[1], { "text/plain": String(videoIndex) })
            compare(TestSupport.dropAt(content, data.at[0], data.at[1]), Qt.CopyAction)
            EditorState.draggingAssetIndex = -1
            compare(layout(), data.layout)
            EditorState.undo()
            compare(layout(), before)
        }

        function test_mediaDropOnTheEmptyTimelineMakesATrack() {
            while (EditorState.tracks.length > 0)
                EditorState.removeTrack(0)
            EditorState.draggingAssetIndex = soundIndex
            TestSupport.dragTo(content, 150, 46 + 20, { "text/plain": String(soundIndex) })
            compare(TestSupport.dropAt(content, 150, 46 + 20), Qt.CopyAction)
            compare(layout(), ["audio:3.00"])
        }

        function test_transitionDroppedOnAJoint() {
            const region = findChild(findChild(panel, "trackRow0"), "transitionRegion0")
            verify(region.visible)
            const at = region.mapToItem(content, region.width / 2, region.height / 2)
            TestSupport.dragTo(content, at.x, at.y, { "application/x-tovel-transition": "crossfade" })
            compare(TestSupport.dropAt(content, at.x, at.y), Qt.CopyAction)
            const transitions = EditorState.tracks[0].transitions
            compare(transitions.length, 1)
            fuzzyCompare(transitions[0].duration, 0.5, 1e-6)
            compare(EditorState.selectedTransitionTrack, 0)
            compare(EditorState.selectedTransitionLeftClip, 0)
            EditorState.undo()
            compare(EditorState.tracks[0].transitions.length, 0)
        }

        // A transition of each kind dropped on the joint: the region and its tooltip name it as the
        // inspector's list does, the built-in crossfade too. kind: what is dropped; stored: the kind
        // the controller keeps.
        function test_aJointNamesItsTransition_data() {
            return [
                { tag: "the built-in crossfade", kind: "crossfade", stored: "crossfade", name: "Crossfade" },
                { tag: "an unknown kind is the crossfade", kind: "no_such_kind", stored: "crossfade", name: "Crossfade" },
                { tag: "a package", kind: "wipe", stored: "wipe", name: "Wipe" },
                { tag: "another package", kind: "push", stored: "push", name: "Push" }
            ]
        }

        function test_aJointNamesItsTransition(data) {
            const region = findChild(findChild(panel, "trackRow0"), "transitionRegion0")
            compare(findChild(region, "transitionLabel").text, "≫")
            const at = region.mapToItem(content, region.width / 2, region.height / 2)
            TestSupport.dragTo(content, at.x, at.y, { "application/x-tovel-transition": data.kind })
            compare(TestSupport.dropAt(content, at.x, at.y), Qt.CopyAction)
            compare(EditorState.tracks[0].transitions.map(t => t.kind), [data.stored])
            compare(region.transitionName, data.name)
            compare(findChild(region, "transitionLabel").text, data.name.charAt(0))
            compare(findChild(region, "transitionToolTip").text, data.name)
        }

        // A press at the joint of the clips at 0-2 s and 2-4 s, `offset` px into one of them; the
        // region of the joint shows and lies over both ends.
        function pressAtJoint(zoom, offset) {
            panel.zoom = zoom
            const flick = findChild(panel, "timelineFlick")
            const joint = 2 * 50 * zoom
            flick.contentX = Math.max(0, joint - flick.width / 2)
            const row = findChild(panel, "trackRow0")
            const region = findChild(row, "transitionRegion0")
            tryVerify(() => region.visible && region.x < joint + Math.abs(offset) && region.x + region.width > joint - Math.abs(offset))
            mousePress(row, joint + offset, row.height / 2)
            return row
        }

        // Each press within a trim handle's width trims its clip, at every zoom, and adds nothing
        // to the joint; the gap between the two handles stays the region's.
        function test_trimAtAButtJoint_data() {
            return [1, 2, 4, 10].map(z => ({ tag: "zoom " + z, zoom: z }))
        }

        function test_trimAtAButtJoint(data) {
            for (let offset = 2; offset <= 17; ++offset) {
                for (const side of [1, -1]) {
                    const what = "zoom " + data.zoom + ", " + (side > 0 ? "start" : "end") + " trim at " + offset + " px"
                    const row = pressAtJoint(data.zoom, side * offset)
                    // Further than the snap window, which would put the edge back.
                    const to = 2 * 50 * data.zoom + side * (offset + Math.max(30, 0.35 * 50 * data.zoom))
                    mouseMove(row, to, row.height / 2, -1, Qt.LeftButton)
                    mouseRelease(row, to, row.height / 2)
                    const clips = EditorState.tracks[0].clips
                    compare(EditorState.tracks[0].transitions.length, 0, what + ": no transition")
                    if (side > 0)
                        verify(clips[1].start > 2.005 && clips[0].duration === 2, what + ": " + clips[1].start)
                    else
                        verify(clips[0].duration < 1.995 && clips[1].start === 2, what + ": " + clips[0].duration)
                    EditorState.undo()
                    compare(layout()[0], "video:0.00,2.00", what + ": undone")
                    fuzzyCompare(EditorState.tracks[0].clips[0].duration, 2, 1e-9)
                }
            }
            // Between the handles a click adds the crossfade.
            const row = pressAtJoint(data.zoom, 0)
            mouseRelease(row, 2 * 50 * data.zoom, row.height / 2)
            compare(EditorState.tracks[0].transitions.length, 1)
            EditorState.undo()
        }

        // A small move with snapping on lands where it was dragged: the clip's own old edges pull
        // nothing, nor the playhead standing on its start; a beat mark shown near its start does.
        function test_smallMoveIsCommittedAsDragged_data() {
            return [
                { tag: "zoom 10, 60 px, a beat mark near", zoom: 10, px: 60, beat: 5.16 },
                { tag: "zoom 2, 12 px, the playhead on its start", zoom: 2, px: 12, playhead: 5 },
                { tag: "zoom 40, 280 px back, the playhead on its end", zoom: 40, px: -280, playhead: 7 },
                { tag: "zoom 2, 12 px", zoom: 2, px: 12 },
                { tag: "zoom 2, 12 px back", zoom: 2, px: -12 },
                { tag: "zoom 10, 60 px", zoom: 10, px: 60 },
                { tag: "zoom 10, 60 px back", zoom: 10, px: -60 },
                { tag: "zoom 40, 280 px", zoom: 40, px: 280 },
                { tag: "zoom 40, 280 px back", zoom: 40, px: -280 }
            ]
        }

        function test_smallMoveIsCommittedAsDragged(data) {
            EditorState.addClipFromAssetAt(videoIndex, 1, 5)
            compare(layout()[1], "video:1.00,5.00")
            if (data.beat) {
                PanelFixtures.setBeats(EditorState, [data.beat])
                EditorState.beatGridVisible = true
            }
            if (data.playhead !== undefined)
                EditorState.playheadSeconds = data.playhead
            panel.zoom = data.zoom
            const pps = 50 * data.zoom
            const flick = findChild(panel, "timelineFlick")
            flick.contentX = 5 * pps - flick.width / 2
            const row = findChild(panel, "trackRow1")
            const item = clipItem(1, 1)
            verify(item)
            // In the row's frame: the item moves under the pointer.
            const at = item.mapToItem(row, 60, item.height / 2)
            const steps = 10
            mousePress(row, at.x, at.y)
            for (let i = 1; i <= steps; ++i)
                mouseMove(row, at.x + data.px * i / steps, at.y, -1, Qt.LeftButton)
            const expected = data.beat || 5 + data.px / pps
            fuzzyCompare(panel.dropStartSeconds, expected, 1e-3, "the outline")
            mouseRelease(row, at.x + data.px, at.y)
            fuzzyCompare(EditorState.tracks[1].clips[1].start, expected, 1e-3)
            EditorState.undo()
            compare(layout()[1], "video:1.00,5.00")
        }

        // Trims of the clip at 1-3 s by its handles, with snapping on and off, at each zoom: 0.06,
        // 0.12 and 0.4 s each way at both edges, with nothing, a beat mark or another clip's edge
        // (the sound's start) 0.05 s beyond where the edge is dragged, or the playhead standing on
        // the dragged edge. The edge lands under the pointer unless snapping is on and a beat mark
        // or a clip's edge is there; then on that point. Each drag is one step.
        function test_trimsLandUnderThePointer_data() {
            const rows = []
            for (const zoom of [2, 10, 40])
                for (const near of ["nothing", "beat", "clip", "playhead"])
                    rows.push({ tag: "zoom " + zoom + ", " + near + " near", zoom: zoom, near: near })
            return rows
        }

        function test_trimsLandUnderThePointer(data) {
            const pps = 50 * data.zoom
            // The clip at 1-3 s plays 0.8-2.8 s of a 4 s video: it can grow at both ends.
            let longIndex = -1
            for (let i = 0; i < AssetLibrary.count; ++i) {
                if (Math.abs(AssetLibrary.assetAt(i).durationSeconds - 4) < 0.1)
                    longIndex = i
            }
            if (longIndex < 0) {
                AssetLibrary.importUrls([TestSupport.makeVideo(4.0)])
                tryVerify(() => AssetLibrary.count === 3 && AssetLibrary.assetAt(2).durationSeconds > 0, 30000)
                longIndex = 2
            }
            EditorState.selectClip(1, 0)
            EditorState.deleteSelectedClip()
            EditorState.addClipFromAssetAt(longIndex, 1, 1)
            EditorState.setClipTrim(1, 0, 0.8, 2.8)
            EditorState.clearSelection()
            compare(layout()[1], "video:1.00")
            fuzzyCompare(EditorState.tracks[1].clips[0].duration, 2, 1e-6)
            const track = 1
            panel.zoom = data.zoom
            const flick = findChild(panel, "timelineFlick")
            const row = findChild(panel, "trackRow" + track)
            for (const snap of [true, false]) {
                for (const side of [-1, 1]) {
                    for (const delta of [-0.4, -0.12, -0.06, 0.06, 0.12, 0.4]) {
                        const what = (side < 0 ? "start" : "end") + " by " + delta + " s, snapping " + (snap ? "on" : "off")
                        const edge = side < 0 ? 1 : 3
                        const wanted = edge + delta
                        const point = wanted + (delta > 0 ? 0.05 : -0.05)
                        const steps = PanelFixtures.undoSteps(EditorState).length
                        EditorState.snapEnabled = snap
                        if (data.near === "beat") {
                            PanelFixtures.setBeats(EditorState, [point])
                            EditorState.beatGridVisible = true
                        } else if (data.near === "clip") {
                            // The sound on the row below starts there.
                            EditorState.moveClip(2, 0, point)
                        }
                        EditorState.playheadSeconds = data.near === "playhead" ? edge : 0
                        const marks = PanelFixtures.undoSteps(EditorState).length
                        // The press 2 px inside the edge, in view (the pointer may leave the view);
                        // 7 px beside a playhead on the edge, whose line takes the presses on it.
                        const pressX = edge * pps - side * (data.near === "playhead" ? 7 : 2)
                        flick.contentX = Math.max(0, pressX - (delta > 0 ? 0.1 : 0.9) * flick.width)
                        const y = row.height / 2
                        tryVerify(() => clipItem(track, 0) && clipItem(track, 0).x > 0)
                        mousePress(row, pressX, y)
                        for (let i = 1; i <= 10; ++i)
                            mouseMove(row, pressX + (wanted * pps - pressX) * i / 10, y, -1, Qt.LeftButton)
                        mouseRelease(row, wanted * pps, y)
                        const clip = EditorState.tracks[track].clips[0]
                        const landed = side < 0 ? clip.start : clip.start + clip.duration
                        const expected = snap && (data.near === "beat" || data.near === "clip") ? point : wanted
                        verify(Math.abs(landed - expected) <= 1.01 / pps,
                               what + ": the edge at " + landed + ", not " + expected)
                        fuzzyCompare(side < 0 ? clip.start + clip.duration : clip.start, side < 0 ? 3 : 1, 1e-6,
                                     what + ": the other edge stays")
                        compare(PanelFixtures.undoSteps(EditorState).length, marks + 1, what + ": one step")
                        while (PanelFixtures.undoSteps(EditorState).length > steps)
                            EditorState.undo()
                        compare(layout()[track], "video:1.00", what + ": undone")
                        fuzzyCompare(EditorState.tracks[track].clips[0].duration, 2, 1e-6, what + ": undone")
                    }
                }
            }
        }

        function clipItem(track, clip) {
            const row = findChild(panel, "trackRow" + track)
            for (let i = 0; i < row.children.length; ++i) {
                if (row.children[i].objectName === "clipItem" && row.children[i].clipIndex === clip)
                    return row.children[i]
            }
            return null
        }

        // Clicks on a clip's edges, its body and its fade dots select and change nothing: the undo
        // history stays as it was. The clip at 1-3 s stands alone on its row.
        function test_clicksRecordNoStep_data() {
            const w = 2 * 50 - 3
            return [
                { tag: "start edge, outside", at: [-6, 40] },
                { tag: "start edge, inside", at: [6, 40] },
                { tag: "end edge, inside", at: [w - 6, 40] },
                { tag: "end edge, outside", at: [w + 6, 40] },
                { tag: "body", at: [w / 2, 40] },
                { tag: "fade-in dot", at: [6, 8], selected: true },
                { tag: "fade-out dot", at: [w - 6, 8], selected: true }
            ]
        }

        function test_clicksRecordNoStep(data) {
            if (data.selected)
                EditorState.selectClip(1, 0)
            const before = PanelFixtures.undoSteps(EditorState)
            const item = clipItem(1, 0)
            tryVerify(() => !data.selected || findChild(item, "fadeInHandle").visible)
            mouseClick(item, data.at[0], data.at[1])
            compare(EditorState.selection.map(e => e.track + ":" + e.clip), ["1:0"])
            compare(PanelFixtures.undoSteps(EditorState), before)
            compare(layout(), ["video:0.00,2.00", "video:1.00", "audio:0.00"])
            fuzzyCompare(EditorState.tracks[1].clips[0].duration, 2, 1e-9)
        }

        // Where the ruler and each row stand in the window.
        function rowTops() {
            const tops = [findChild(panel, "ruler").mapToItem(root, 0, 0).y]
            for (let t = 0; t < EditorState.tracks.length; ++t)
                tops.push(findChild(panel, "trackRow" + t).mapToItem(root, 0, 0).y)
            return tops
        }

        // A lane that opens or closes leaves the ruler and the rows where they were.
        function test_lanesOpenWithoutMovingTheRows() {
            EditorState.addSubtitleClip(0)
            const subtitleTrack = EditorState.tracks.findIndex(t => t.type === "subtitle")
            verify(subtitleTrack >= 0)
            EditorState.clearSelection()
            panel.propertiesTab = "transform"
            TestSupport.waitForFrame(panel)
            const before = rowTops()
            const graph = findChild(panel, "keyframeGraph")
            verify(!graph.visible)

            const video = EditorState.tracks.findIndex(t => t.type === "video")
            EditorState.selectClip(video, 0)
            EditorState.showKeyframeGraphProperty("opacity")
            EditorState.setClipKeyframe(video, 0, "opacity", 0.5, 0.4)
            tryVerify(() => graph.visible && graph.height > 0, 5000, "the keyframe lane opens")
            // The layout settles before the frame.
            TestSupport.waitForFrame(panel)
            compare(rowTops(), before, "with the keyframe lane")

            EditorState.subtitleEditing = true
            EditorState.selectClip(subtitleTrack, 0)
            const lane = findChild(panel, "subtitleCueLane")
            tryVerify(() => lane.visible && lane.height > 0, 5000, "the subtitle lane opens")
            TestSupport.waitForFrame(panel)
            compare(rowTops(), before, "with the subtitle lane")

            EditorState.subtitleEditing = false
            EditorState.clearSelection()
            tryVerify(() => !lane.visible && !graph.visible)
            TestSupport.waitForFrame(panel)
            compare(rowTops(), before, "with both closed")
        }

        function test_bladeClickSplitsTheClip() {
            panel.timelineTool = "split"
            // 2.05 s over the second row's clip snaps to the first row's joint at 2 s.
            mouseClick(findChild(panel, "cutMouse"), 102.5, 71 + 30)
            compare(layout(), ["video:0.00,2.00", "video:1.00,2.00", "audio:0.00"])
            compare(EditorState.tracks[1].clips.map(c => c.duration.toFixed(2)), ["1.00", "1.00"])
            compare(panel.timelineTool, "split")
            EditorState.undo()
            compare(layout(), ["video:0.00,2.00", "video:1.00", "audio:0.00"])
        }

        // What a clip move on its own track commits: the start its outline showed, which the two-edge
        // snap keeps clear of the next clip, not the dragged start, which would overlap it.
        function test_outlineStartIsTheMovesStart() {
            EditorState.addClipFromAssetAt(videoIndex, 1, 5)
            compare(layout()[1], "video:1.00,5.00")
            panel.beginMoveFollow(1, 0)
            panel.updateMoveFollow(2.1 * 50)
            panel.showLandingPreview(1, 3.1, 2)
            compare(panel.dropTrackIndex, 1)
            panel.clearMoveFollow()
            panel.clearLandingPreview()
            fuzzyCompare(panel.dropStartSeconds, 3, 1e-6)
            EditorState.moveClip(1, 0, panel.dropStartSeconds)
            const clips = EditorState.tracks[1].clips
            fuzzyCompare(clips[0].start, 3, 1e-6)
            verify(clips[0].start + clips[0].duration <= clips[1].start + 1e-6, "no overlap")
        }

        // A press on the ruler and a scrub in steps, at each zoom, with snapping on and off, over a
        // stretch without a clip edge and across the start of a clip at 10 s: the playhead follows
        // the pointer (where it stood pulls nothing: it is what moves) unless a real target lies
        // within 0.15 s of the pointer, where it lands on that target.
        function test_scrubFollowsThePointer_data() {
            const rows = []
            for (const zoom of [2, 10, 40])
                for (const step of [0.02, 0.05, 0.1, 0.2])
                    for (const snap of [true, false])
                        for (const edge of [false, true])
                            rows.push({ tag: "zoom " + zoom + ", steps of " + step + " s, snapping " + (snap ? "on" : "off")
                                             + (edge ? ", across a clip's start" : ""),
                                        zoom: zoom, step: step, snap: snap, edge: edge })
            return rows
        }

        function test_scrubFollowsThePointer(data) {
            EditorState.addClipFromAssetAt(videoIndex, 1, 10)
            compare(layout()[1], "video:1.00,10.00")
            EditorState.snapEnabled = data.snap
            panel.zoom = data.zoom
            const pps = 50 * data.zoom
            // No pointer time lies exactly 0.15 s from the edge at 10 s.
            const from = data.edge ? 9.62 : 6
            const flick = findChild(panel, "timelineFlick")
            tryVerify(() => flick.contentWidth >= 11 * pps)
            flick.contentX = Math.round(from * pps) - 40
            const strip = findChild(panel, "rulerScrub")
            const y = Theme.timelineRulerHeight / 2
            const steps = Math.round(0.8 / data.step)
            const xAt = i => Math.round((from + i * data.step) * pps)
            mousePress(strip, xAt(0), y)
            for (let i = 0; i <= steps; ++i) {
                if (i > 0)
                    mouseMove(strip, xAt(i), y, -1, Qt.LeftButton)
                const pointer = xAt(i) / pps
                if (data.snap && data.edge && Math.abs(pointer - 10) < 0.15 - 1e-9)
                    compare(EditorState.playheadSeconds, 10, "step " + i + " lands on the clip's start")
                else
                    fuzzyCompare(EditorState.playheadSeconds, pointer, 0.75 / pps, "step " + i + " follows the pointer")
            }
            mouseRelease(strip, xAt(steps), y)
            fuzzyCompare(EditorState.playheadSeconds, xAt(steps) / pps, 0.75 / pps, "the release keeps it")
        }

        function test_headerDragReordersTheTracks() {
            const column = findChild(panel, "trackLabelsArea")
            const grip = findChild(findChild(column, "trackLabelRow2"), "trackDragMouse")
            const start = grip.mapToItem(column, grip.width / 2, grip.height / 2)
            mousePress(grip, grip.width / 2, grip.height / 2)
            mouseMove(column, start.x, start.y - 20, -1, Qt.LeftButton)
            mouseMove(column, start.x, 10, -1, Qt.LeftButton)
            mouseRelease(column, start.x, 10)
            compare(layout(), ["audio:0.00", "video:0.00,2.00", "video:1.00"])
            EditorState.undo()
            compare(layout(), ["video:0.00,2.00", "video:1.00", "audio:0.00"])
        }
    }
}
