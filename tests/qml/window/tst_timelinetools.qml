import QtQuick
import QtTest
import Tovel
import TovelTest

// The cut tools, their keys and the timeline toolbar against the recording EditorState: V and B,
// a key rebound by the user, the overlay's hover, band and click, the toolbar's tool group, zoom
// steps, logarithmic slider, bookmark labels and its narrow layout with the overflow menu.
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
        name: "TimelineTools"

        property var panel: null
        property var toolbar: null

        function prepare() {
            EditorState.rippleEnabled = false
            EditorState.undoAvailable = false
            EditorState.redoAvailable = false
        }

        // One video clip from 2 s to 6 s (100..300 px) on row 0 (0..65), an audio row 71..121.
        function open(specs) {
            EditorState.tracks = EditorState.makeTracks(specs || [
                { type: "video", clips: [[2, 4, "a"]] }, { type: "audio", clips: [] }
            ])
            panel = createTemporaryObject(panelComponent, root)
            tryCompare(find("timelineFlick", panel), "x", Theme.trackLabelsWidth)
            toolbar = find("timelineToolbar", panel)
            return panel
        }

        // ---- keys

        function test_keysSwitchTools() {
            open()
            activate(root.Window.window)
            keyClick(Qt.Key_B)
            compare(panel.timelineTool, "split")
            verify(find("cutToolButton", toolbar).active)
            keyClick(Qt.Key_B)
            compare(panel.timelineTool, "split", "B keeps the blade")
            keyClick(Qt.Key_V)
            compare(panel.timelineTool, "")
            verify(find("selectToolButton", toolbar).active)
            verify(!find("cutToolButton", toolbar).active)
        }

        // A user who binds an action to V gets the action; the tool key stays out of its way, and
        // B still picks the blade.
        function test_reboundKeyBelongsToTheAction() {
            const w = openMain()
            activate(w)
            EditorState.setShortcut("toggleGuides", "V")
            // The window's shortcuts of the old key list go at the next turn of the event loop.
            settle()
            const timeline = find("timelinePanel", w)
            timeline.timelineTool = "split"
            EditorState.calls = []
            keyClick(Qt.Key_V)
            compare(EditorState.callsTo("triggerAction").map(c => c.args[0]), ["toggleGuides"])
            compare(timeline.timelineTool, "split")
            timeline.timelineTool = ""
            keyClick(Qt.Key_B)
            compare(timeline.timelineTool, "split")
            EditorState.setShortcut("toggleGuides", "G")
            settle()
            keyClick(Qt.Key_V)
            compare(timeline.timelineTool, "", "the key is the tool's again")
        }

        // ---- the overlay

        function test_cutClick_data() {
            return [
                { tag: "blade in the middle", tool: "split", at: [200, 30], call: "splitClipAt", args: [0, 0, 4] },
                { tag: "blade snaps to the playhead", tool: "split", playhead: 3.5, at: [180, 30], call: "splitClipAt",
                  args: [0, 0, 3.5] },
                { tag: "trim start", tool: "trimStart", at: [200, 30], call: "splitClipLeftAt", args: [0, 0, 4] },
                { tag: "trim end", tool: "trimEnd", at: [250, 30], call: "splitClipRightAt", args: [0, 0, 5] },
                { tag: "gap between rows", tool: "split", at: [200, 68], call: "" },
                { tag: "empty track space", tool: "split", at: [200, 90], call: "" }
            ]
        }

        function test_cutClick(data) {
            open()
            EditorState.playheadSeconds = data.playhead || 0
            panel.timelineTool = data.tool
            const mouse = find("cutMouse", panel)
            mouseClick(mouse, data.at[0], data.at[1])
            const calls = EditorState.calls.filter(c => c.name.startsWith("splitClip"))
            if (data.call === "") {
                compare(calls.length, 0)
            } else {
                compare(calls.length, 1)
                compare(calls[0].name, data.call)
                compare(calls[0].args[0], data.args[0])
                compare(calls[0].args[1], data.args[1])
                fuzzyCompare(calls[0].args[2], data.args[2], 1e-9)
            }
            compare(panel.timelineTool, data.tool, "the tool stays")
        }

        function test_hoverBandAndLine_data() {
            return [
                { tag: "trim start near the clip start", tool: "trimStart", x: 130, bandX: 100, bandW: 30 },
                { tag: "trim start inside", tool: "trimStart", x: 200, bandX: 120, bandW: 80 },
                { tag: "trim end near the clip end", tool: "trimEnd", x: 270, bandX: 270, bandW: 30 },
                { tag: "trim end inside", tool: "trimEnd", x: 150, bandX: 150, bandW: 80 },
                { tag: "blade has no band", tool: "split", x: 150, bandX: -1 }
            ]
        }

        function test_hoverBandAndLine(data) {
            open()
            EditorState.snapEnabled = false
            panel.timelineTool = data.tool
            const mouse = find("cutMouse", panel)
            mouseMove(mouse, data.x, 30)
            fuzzyCompare(panel.cutHoverSeconds, data.x / 50, 1e-9)
            compare([panel.cutHoverTrack, panel.cutHoverClip], [0, 0])
            const line = find("cutLine", panel)
            verify(line.visible)
            compare(line.x, data.x)
            compare(line.children.length - 1, Math.ceil(121 / 7), "one dash per 7 px of rows")
            const band = find("doomGradient", panel)
            if (data.bandX < 0) {
                verify(!band.visible)
            } else {
                verify(band.visible)
                fuzzyCompare(band.x, data.bandX, 1e-6)
                fuzzyCompare(band.width, data.bandW, 1e-6)
                compare(band.height, 65)
            }
            // Over empty track space the line shows and no clip is hovered.
            mouseMove(mouse, data.x, 90)
            compare([panel.cutHoverTrack, panel.cutHoverClip], [1, -1])
            verify(!band.visible)
            // Another cut tool keeps the hover; select forgets it.
            panel.timelineTool = data.tool === "split" ? "trimEnd" : "split"
            verify(panel.cutHoverSeconds >= 0)
            panel.timelineTool = ""
            compare([panel.cutHoverSeconds, panel.cutHoverTrack, panel.cutHoverClip], [-1, -1, -1])
            verify(!find("cutOverlay", panel).visible)
        }

        // ---- toolbar

        function test_toolGroup_data() {
            return [
                { tag: "cut from select", from: "", click: "cutToolButton", to: "split" },
                { tag: "active cut back to select", from: "split", click: "cutToolButton", to: "" },
                { tag: "select keeps select", from: "", click: "selectToolButton", to: "" },
                { tag: "trim start straight from cut", from: "split", click: "trimStartToolButton", to: "trimStart" },
                { tag: "active trim end back to select", from: "trimEnd", click: "trimEndToolButton", to: "" },
                { tag: "select from trim start", from: "trimStart", click: "selectToolButton", to: "" }
            ]
        }

        function test_toolGroup(data) {
            open()
            panel.timelineTool = data.from
            mouseClick(find(data.click, toolbar))
            compare(panel.timelineTool, data.to)
            const buttons = ["selectToolButton", "cutToolButton", "trimStartToolButton", "trimEndToolButton"]
            const tools = ["", "split", "trimStart", "trimEnd"]
            compare(buttons.filter(b => find(b, toolbar).active), [buttons[tools.indexOf(data.to)]], "exactly one is active")
        }

        function test_zoomSteps() {
            open()
            const level = find("zoomLevelText", toolbar)
            compare(level.text, "1.00×")
            mouseClick(find("zoomInButton", toolbar))
            compare(level.text, "1.50×")
            mouseClick(find("zoomInButton", toolbar))
            compare(level.text, "2.25×")
            mouseClick(find("zoomLevelMouse", toolbar))
            compare(panel.zoom, 1.0)
            for (let i = 0; i < 10; ++i)
                mouseClick(find("zoomInButton", toolbar))
            compare(panel.zoom, 40, "the tenth step reaches the bound")
            mouseClick(find("zoomInButton", toolbar))
            compare(panel.zoom, 40)
            panel.zoom = 1
            for (let i = 0; i < 8; ++i)
                mouseClick(find("zoomOutButton", toolbar))
            compare(panel.zoom, 0.05, "the eighth step out reaches the bound")
            mouseClick(find("zoomOutButton", toolbar))
            compare(panel.zoom, 0.05)
        }

        function test_zoomSliderIsLogarithmic_data() {
            return [
                { tag: "1x", zoom: 1, position: Math.log(20) / Math.log(800) },
                { tag: "middle is about 1.414x", zoom: Math.sqrt(2), position: 0.5 },
                { tag: "least", zoom: 0.05, position: 0 },
                { tag: "greatest", zoom: 40, position: 1 }
            ]
        }

        function test_zoomSliderIsLogarithmic(data) {
            open()
            const slider = find("zoomSlider", toolbar)
            panel.zoom = data.zoom
            fuzzyCompare(slider.value, data.position, 1e-9)
            fuzzyCompare(toolbar.positionToZoom(data.position), data.zoom, 1e-9)
            compare(slider.valueFormatter(0.2), "Zoom " + data.zoom.toFixed(2) + "×")
        }

        function test_sliderDragEndsAtTheBounds() {
            open()
            const slider = find("zoomSlider", toolbar)
            mousePress(slider, slider.width / 2, slider.height / 2)
            mouseMove(slider, -20, slider.height / 2, -1, Qt.LeftButton)
            fuzzyCompare(panel.zoom, 0.05, 1e-9)
            mouseMove(slider, slider.width + 20, slider.height / 2, -1, Qt.LeftButton)
            fuzzyCompare(panel.zoom, 40, 1e-9)
            mouseRelease(slider, slider.width + 20, slider.height / 2)
            // Ctrl+wheel over the rows moves the handle with it.
            panel.zoom = 1
            mouseWheel(find("trackWheelArea", panel), 100, 20, 0, 120, Qt.NoButton, Qt.ControlModifier)
            fuzzyCompare(slider.value, Math.log(1.15 / 0.05) / Math.log(800), 1e-9)
        }

        function test_bookmarkLabel_data() {
            return [
                { tag: "a half goes up", at: 12.5, label: "Mark 13" },
                { tag: "just below a half", at: 12.49, label: "Mark 12" },
                { tag: "zero", at: 0, label: "Mark 0" }
            ]
        }

        function test_bookmarkLabel(data) {
            open([{ type: "video", clips: [[0, 20]] }])
            EditorState.playheadSeconds = data.at
            mouseClick(find("bookmarkButton", toolbar))
            const calls = EditorState.callsTo("addBookmark")
            compare(calls.length, 1)
            compare(calls[0].args[0], data.at, "the exact playhead time")
            compare(calls[0].args[1], data.label)
        }

        function test_commandsFollowTheController() {
            open()
            const undo = find("undoButton", toolbar)
            verify(!undo.enabled)
            mouseClick(undo)
            compare(EditorState.callsTo("undo").length, 0, "a dimmed button is inert")
            EditorState.undoAvailable = true
            verify(undo.enabled)
            mouseClick(undo)
            compare(EditorState.callsTo("undo").length, 1)
            verify(!find("mergeButton", toolbar).enabled)
            EditorState.mergeAvailable = true
            mouseClick(find("mergeButton", toolbar))
            compare(EditorState.callsTo("mergeSelectedClips").length, 1)
            const play = find("playButton", toolbar)
            compare(play.tooltip, "Play")
            EditorState.playing = true
            compare(play.tooltip, "Pause")
            compare(play.glyph, Theme.icons.pause)
            const snap = find("snapButton", toolbar)
            verify(snap.active)
            mouseClick(snap)
            verify(!EditorState.snapEnabled)
            verify(!snap.active)
            mouseClick(snap)
            verify(EditorState.snapEnabled)
            mouseClick(find("rippleButton", toolbar))
            verify(EditorState.rippleEnabled)
            EditorState.durationSeconds = 75.4
            EditorState.playheadSeconds = 12.5
            compare(find("timeReadout", toolbar).text, "00:13 / 01:15")
        }

        // Too narrow for both groups: the right group stays whole at the right edge, the zoom slider
        // narrows to half, and the left group's trailing commands go into the overflow menu, whose
        // entries run them; at the full width nothing moves.
        function test_narrowToolbarKeepsEveryCommand_data() {
            return [
                { tag: "room for all", width: 930, slider: [112, 112], menu: [] },
                { tag: "the slider gives way", width: 860, slider: [57, 111], menu: [] },
                { tag: "a few commands in the menu", width: 760, slider: [56, 56], menu: ["deleteButton", "bookmarkButton", "undoButton", "redoButton"],
                  click: "redoButton", done: () => EditorState.callsTo("redo").length === 1 },
                { tag: "most commands in the menu", width: 420, slider: [56, 56], menu: ["cutToolButton", "copyButton", "redoButton"],
                  click: "cutToolButton", done: () => panel.timelineTool === "split" }
            ]
        }

        function test_narrowToolbarKeepsEveryCommand(data) {
            open([{ type: "video", clips: [[0, 20]] }])
            EditorState.redoAvailable = true
            panel.width = data.width
            const left = find("leftControls", toolbar)
            const right = find("rightControls", toolbar)
            // The rows place their children when polished.
            waitForItemPolished(left)
            waitForItemPolished(right)
            compare(right.x + right.width, data.width - Theme.spacingLg)
            compare(left.x + left.width, right.x - Theme.spacingLg)
            const slider = find("zoomSlider", toolbar)
            verify(slider.width >= data.slider[0] && slider.width <= data.slider[1], "the slider is " + slider.width + " wide")
            // What shows lies inside the left group; what does not is in the menu, in order.
            const hidden = []
            for (let i = 0; i < left.children.length; ++i) {
                const child = left.children[i]
                if (child.objectName === "toolbarOverflowButton")
                    continue
                if (child.visible)
                    verify(child.x + child.width <= left.width + 0.5, child.objectName + " runs past the group")
                else if (child.glyph !== undefined)
                    hidden.push(child)
            }
            const more = find("toolbarOverflowButton", toolbar)
            compare(more.visible, hidden.length > 0)
            if (data.menu.length === 0)
                compare(hidden.map(c => c.objectName), [], "nothing goes into the menu")
            for (const name of data.menu)
                verify(hidden.some(c => c.objectName === name), name + " is in the menu")
            if (hidden.length === 0)
                return
            verify(more.x + more.width <= left.width + 0.5)
            mouseClick(more)
            const menu = find("toolbarOverflowMenu", toolbar)
            tryCompare(menu, "opened", true)
            compare(menu.count, hidden.length)
            for (let i = 0; i < menu.count; ++i) {
                compare(menu.itemAt(i).text, hidden[i].tooltip)
                compare(menu.itemAt(i).enabled, hidden[i].enabled, hidden[i].objectName)
            }
            // An entry runs the command as its button does.
            const entry = menu.itemAt(hidden.findIndex(c => c.objectName === data.click))
            mouseClick(entry)
            verify(data.done(), data.click + " ran")
            tryCompare(menu, "visible", false)
        }
    }
}
