import QtQuick
import QtTest
import Tovel
import TovelTest

// The track header column against the recording EditorState: the reorder drag's threshold and
// target rule with its insertion line, the toggles each type shows, the wheel's row-height steps,
// the names, the menu and the delete confirmation.
Item {
    id: root
    width: 400
    height: 400

    Component {
        id: columnComponent
        TrackHeaderColumn {
            width: Theme.trackLabelsWidth
            height: 300
            tracks: EditorState.tracks
        }
    }

    WindowTestCase {
        id: testCase
        name: "TrackHeaders"

        property var column: null

        // Video 0..65, audio 71..121, text 127..152 (middles 32.5, 96 and 139.5).
        function open(specs) {
            EditorState.tracks = EditorState.makeTracks(specs || [
                { type: "video", clips: [[0, 1]] }, { type: "audio" }, { type: "text", clips: [[0, 1], [1, 1], [2, 1]] }
            ])
            column = createTemporaryObject(columnComponent, root)
            return column
        }

        function header(i) { return find("trackLabelRow" + i, column) }
        function grip(i) { return find("trackDragMouse", header(i)) }

        function test_targetRule_data() {
            return [
                { tag: "video: anywhere above the audio middle stays", from: 0, ys: [-10, 0, 32.4, 32.5, 95.9], to: 0 },
                { tag: "video: lower half of audio", from: 0, ys: [96, 139.4], to: 1 },
                { tag: "video: lower half of text and below", from: 0, ys: [139.5, 500], to: 2 },
                { tag: "text: upper half of video", from: 2, ys: [-10, 32.4], to: 0 },
                { tag: "text: upper half of audio", from: 2, ys: [32.5, 95.9], to: 1 },
                { tag: "text: below the audio middle stays", from: 2, ys: [96, 500], to: 2 },
                { tag: "audio: between its neighbours' middles stays", from: 1, ys: [32.5, 139.4], to: 1 }
            ]
        }

        function test_targetRule(data) {
            open()
            for (const y of data.ys)
                compare(column.trackMoveTargetAtY(y, data.from), data.to, "at " + y)
        }

        function test_targetRuleWithoutTracks() {
            open([])
            compare(column.trackMoveTargetAtY(10, 0), -1)
            compare(column.trackMoveTargetAtY(10), -1)
        }

        // Press a grip, move through column ys, release: the line on the way and the move at the end.
        function test_reorderDrag_data() {
            return [
                { tag: "a press without a move", from: 0, ys: [], line: null, moved: [] },
                { tag: "a pixel of jitter", from: 0, ys: [33.5], line: null, moved: [] },
                { tag: "jitter within the threshold", from: 0, ys: [36.5, 28.5], line: null, moved: [] },
                { tag: "down into the upper half of the next row stays", from: 0, ys: [80], line: null, moved: [] },
                { tag: "down into the lower half of the next row", from: 0, ys: [60, 100], line: 120, moved: [[0, 1]] },
                { tag: "down and back", from: 0, ys: [100, 20], line: null, moved: [] },
                { tag: "up into the upper half of the audio row", from: 2, ys: [80], line: 71, moved: [[2, 1]] },
                { tag: "up to the lower half of the audio row stays", from: 2, ys: [100], line: null, moved: [] },
                { tag: "up to the top", from: 2, ys: [5], line: 0, moved: [[2, 0]] },
                { tag: "scrolled by 30", from: 0, scroll: 30, ys: [110], line: 120, moved: [[0, 1]] }
            ]
        }

        function test_reorderDrag(data) {
            open()
            column.contentY = data.scroll || 0
            const g = grip(data.from)
            // The grip area's centre, in the column.
            const start = g.mapToItem(column, g.width / 2, g.height / 2)
            mousePress(g, g.width / 2, g.height / 2)
            compare([column.draggingTrackFrom, column.draggingTrackTo], [data.from, data.from])
            compare(header(data.from).opacity, 0.45)
            for (const y of data.ys)
                mouseMove(column, start.x, y - column.contentY, -1, Qt.LeftButton)
            const line = find("insertionLine", column)
            if (data.line === null) {
                verify(!line.visible)
            } else {
                verify(line.visible)
                compare(line.y, data.line - column.contentY)
            }
            const last = data.ys.length > 0 ? data.ys[data.ys.length - 1] - column.contentY : start.y
            mouseRelease(column, start.x, last)
            compare(EditorState.callsTo("moveTrack").map(c => c.args), data.moved)
            compare([column.draggingTrackFrom, column.draggingTrackTo], [-1, -1])
            compare(header(data.from).opacity, 1)
        }

        function test_togglesPerType_data() {
            return [
                { tag: "video", type: "video", shown: ["muteToggle", "hideToggle", "waveformToggle"], waveEntry: true },
                { tag: "audio", type: "audio", shown: ["muteToggle"], waveEntry: false },
                { tag: "text", type: "text", shown: ["hideToggle"], waveEntry: false },
                { tag: "subtitle", type: "subtitle", shown: ["hideToggle"], waveEntry: false },
                { tag: "shape", type: "shape", shown: ["hideToggle"], waveEntry: false },
                { tag: "unknown", type: "other", shown: [], waveEntry: false }
            ]
        }

        function test_togglesPerType(data) {
            open([{ type: data.type }])
            const h = header(0)
            for (const name of ["muteToggle", "hideToggle", "waveformToggle"])
                compare(find(name, h).visible, data.shown.indexOf(name) >= 0, name)
            verify(find("typeIcon", h).visible)
            // Each shown toggle calls its setter with the flag turned over, and shows the new state.
            const setters = { muteToggle: ["setTrackMuted", "muted", Theme.icons.volumeOff],
                              hideToggle: ["setTrackHidden", "hidden", Theme.icons.eyeOff],
                              waveformToggle: ["setTrackShowWaveform", "showWaveform", Theme.icons.audioLines] }
            for (const name of data.shown) {
                mouseClick(find(name + "Mouse", h))
                compare(EditorState.callsTo(setters[name][0]).map(c => c.args), [[0, true]], name)
                compare(EditorState.tracks[0][setters[name][1]], true)
                compare(find(name, header(0)).glyph, setters[name][2])
            }
            // The menu offers mute and visibility on every type, the waveform only on video tracks.
            const menu = find("trackContextMenu", header(0))
            menu.popup()
            tryCompare(menu, "opened", true)
            compare(menu.itemAt(0).text, EditorState.tracks[0].muted ? "Unmute track" : "Mute track")
            compare(menu.itemAt(1).text, EditorState.tracks[0].hidden ? "Show track" : "Hide track")
            verify(menu.itemAt(0).visible && menu.itemAt(1).visible)
            compare(menu.itemAt(2).visible, data.waveEntry)
            menu.close()
            tryCompare(menu, "visible", false)
        }

        function test_namesAndHeights_data() {
            return [
                { tag: "video at 1 shows", type: "video", scale: 1, name: "Video 1", shown: true, height: 65 },
                { tag: "text at 1 hides", type: "text", scale: 1, shown: false, height: 25 },
                { tag: "text after three steps shows", type: "text", scale: Math.pow(1.18, 3), name: "Text 1", shown: true,
                  height: 41 },
                { tag: "text after two steps hides", type: "text", scale: Math.pow(1.18, 2), shown: false, height: 35 },
                { tag: "video at 0.6 hides", type: "video", scale: 0.6, shown: false, height: 39 },
                { tag: "video at 0.609 shows", type: "video", scale: 0.609, shown: true, height: 40 }
            ]
        }

        function test_namesAndHeights(data) {
            open([{ type: data.type, heightScale: data.scale }])
            const name = find("trackName", header(0))
            compare(name.visible, data.shown)
            if (data.name)
                compare(name.text, data.name)
            compare(column.trackHeight(0), data.height)
            compare(header(0).height, data.height, "the last header covers no gap")
        }

        function test_namesRenumberAfterAReorder() {
            open([{ type: "video" }, { type: "audio" }])
            compare(find("trackName", header(1)).text, "Audio 2")
            EditorState.moveTrack(0, 1)
            compare(find("trackName", header(0)).text, "Audio 1")
            compare(find("trackName", header(1)).text, "Video 2")
            compare(header(0).height, 50 + 6)
        }

        function test_wheel_data() {
            return [
                { tag: "away from the user", angle: 120, steps: [1], height: 59 },
                { tag: "towards the user", angle: -120, steps: [-1], height: 42 },
                { tag: "a large delta is one step", angle: 480, steps: [1], height: 59 },
                { tag: "pixel delta only", pixel: -5, steps: [-1], height: 42 },
                { tag: "horizontal only", angleX: 120, steps: [], height: 50 },
                { tag: "ctrl is left alone", angle: 120, mods: Qt.ControlModifier, steps: [], height: 50 },
                { tag: "shift is left alone", angle: 120, mods: Qt.ShiftModifier, steps: [], height: 50 },
                { tag: "at the greatest scale nothing changes", scale: 4, angle: 120, steps: [1], height: 200 }
            ]
        }

        function test_wheel(data) {
            open([{ type: "audio", heightScale: data.scale || 1 }])
            const h = header(0)
            if (data.mods)
                mouseWheel(h, 60, 20, 0, data.angle, Qt.NoButton, data.mods)
            else
                TestSupport.wheel(h, 60, 20, data.angleX || 0, data.angle || 0, 0, data.pixel || 0)
            compare(EditorState.callsTo("nudgeTrackHeightScale").map(c => c.args), data.steps.map(s => [0, s]))
            compare(column.trackHeight(0), data.height)
            compare(header(0).height, data.height)
        }

        function test_resetHeightEntry() {
            open([{ type: "audio", heightScale: 1 }, { type: "audio", heightScale: 0.9 }])
            verify(!find("trackContextMenu", header(0)).itemAt(4).enabled, "disabled at exactly 1")
            const menu = find("trackContextMenu", header(1))
            verify(menu.itemAt(4).enabled)
            menu.itemAt(4).triggered()
            compare(EditorState.callsTo("setTrackHeightScale").map(c => c.args), [[1, 1]])
        }

        function test_deleteConfirmation_data() {
            return [
                { tag: "accept with three clips", track: 2, text: "This removes the track and its 3 clip(s). You can undo afterwards.",
                  action: "accept", removed: [[2]] },
                { tag: "return deletes nothing", track: 2, action: "return", removed: [] },
                { tag: "cancel", track: 0, text: "This removes the track and its 1 clip(s). You can undo afterwards.",
                  action: "cancel", removed: [] },
                { tag: "escape", track: 1, text: "This removes the empty track. You can undo afterwards.",
                  action: "escape", removed: [] }
            ]
        }

        function test_deleteConfirmation(data) {
            open()
            activate(root.Window.window)
            mouseClick(header(data.track), 60, 10, Qt.RightButton)
            const menu = find("trackContextMenu", header(data.track))
            tryCompare(menu, "opened", true)
            mouseClick(menu.itemAt(6))
            compare(column.pendingDeleteTrack, data.track)
            const dialog = find("confirmDeleteTrack", column)
            tryCompare(dialog, "opened", true)
            if (data.text)
                compare(find("confirmDeleteText", dialog.contentItem).text, data.text)
            if (data.action === "accept") {
                mouseClick(acceptButton(dialog))
            } else if (data.action === "cancel") {
                mouseClick(rejectButton(dialog))
            } else if (data.action === "return") {
                keyClick(Qt.Key_Return)
                keyClick(Qt.Key_Enter)
                verify(dialog.visible, "Return does not confirm a deletion")
                compare(EditorState.callsTo("removeTrack").length, 0)
                keyClick(Qt.Key_Escape)
            } else {
                keyClick(Qt.Key_Escape)
            }
            tryCompare(dialog, "visible", false)
            compare(EditorState.callsTo("removeTrack").map(c => c.args), data.removed)
            compare(column.pendingDeleteTrack, -1)
        }
    }
}
