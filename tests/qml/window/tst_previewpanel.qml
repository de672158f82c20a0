import QtQuick
import QtTest
import Tovel
import TovelTest

// The preview panel against the recording controller: Fit and Fill, guides and notice, the
// transform boxes' gestures (one "Edit clip" step each, the gesture opened before its first live
// call), inline text editing ("Edit text", none on Escape), and the crop overlay ("Crop canvas").
Item {
    id: root
    width: 1100
    height: 560

    Component {
        id: panelComponent
        // A 1000 x 400 viewport (inset 8 on each side, the 60 px toolbar below).
        PreviewPanel { width: 1016; height: 476 }
    }

    WindowTestCase {
        id: testCase
        name: "PreviewPanel"

        property var panel: null
        property var overlay: null

        function textRow() {
            return { track: 0, clip: 0, kind: "text", pixelSize: 64, x: 100, y: 100, width: 200, height: 100,
                     rotation: 0, canvasWidth: 1000, canvasHeight: 400 }
        }
        function videoRow() {
            return { track: 1, clip: 0, kind: "video", pixelSize: 0, x: 500, y: 100, width: 200, height: 100,
                     rotation: 90, canvasWidth: 1000, canvasHeight: 400 }
        }

        function prepare() {
            EditorState.canvasWidth = 1000
            EditorState.canvasHeight = 400
            EditorState.previewRows = [textRow(), videoRow()]
            EditorState.clipMaps = ({ "0:0": { textContent: "Hello world", name: "Opening title", textStyle: null } })
            panel = createTemporaryObject(panelComponent, root)
            verify(panel !== null)
            overlay = find("transformOverlay", panel)
            tryCompare(overlay.children, "length", 4) // the click-away catcher, two boxes, the repeater
            // Laid out, so that clicks land on the controls where a user sees them.
            TestSupport.waitForFrame(panel)
            EditorState.calls = []
        }

        function box(key) { return find("transformBox_" + key, overlay) }

        // A press, moves in steps and a release, in the overlay's coordinates.
        function drag(fromX, fromY, toX, toY) {
            mousePress(overlay, fromX, fromY)
            for (let i = 1; i <= 6; ++i)
                mouseMove(overlay, fromX + (toX - fromX) * i / 6, fromY + (toY - fromY) * i / 6)
            mouseRelease(overlay, toX, toY)
        }

        function lastCall(name) {
            const list = EditorState.callsTo(name)
            verify(list.length > 0, "no call of " + name)
            return list[list.length - 1].args
        }

        // Every gesture opens before its first live change, so the first change is undone with it.
        function verifyOpenedFirst(liveName) {
            const names = EditorState.callNames()
            const begin = names.findIndex(n => n === "beginPreviewDrag" || n === "beginTextEdit")
            const live = names.indexOf(liveName)
            verify(begin >= 0 && (live < 0 || begin < live), "opened before " + liveName + ": " + names)
        }

        function test_canvasFitAndFill() {
            const canvas = find("previewCanvas", panel)
            compare(canvas.width, 1000)
            compare(canvas.height, 400)
            EditorState.canvasWidth = 1920
            EditorState.canvasHeight = 1080
            EditorState.previewRows = [Object.assign(textRow(), { canvasWidth: 1920, canvasHeight: 1080 })]
            EditorState.tracks = []
            fuzzyCompare(canvas.width, 711.11, 0.01)
            fuzzyCompare(canvas.x, 144.44, 0.01)
            // Fill covers the view at the project's aspect; the outer frame clips the rest.
            mouseClick(find("previewFitToggle", panel))
            compare(find("previewFitToggle", panel).text, "Fill")
            compare(canvas.width, 1000)
            compare(canvas.height, 562.5)
            compare(canvas.y, -81.25)
            compare(overlay.width, canvas.width)
            compare(overlay.height, canvas.height)
            fuzzyCompare(box("0:0").sx, box("0:0").sy, 1e-9)
        }

        function test_guidesAndNotice() {
            const guides = find("previewGuides", panel)
            verify(!guides.visible)
            EditorState.guidesEnabled = true
            verify(guides.visible)
            const notice = find("previewNotice", panel)
            compare(notice.text, "No clip at the current time")
            compare(notice.opacity, 1)
            EditorState.audioAtPlayhead = ({ path: "/media/song.wav" })
            EditorState.playheadSeconds = 1
            compare(notice.text, "Audio only")
            // A clip there that cannot be shown is named, wrapped within the canvas.
            const problem = "“a photo with a long name taken from the harbour wall at dawn, the boats going out one after another past the lighthouse.jpg” cannot be read: too large to read, at 65000×65000 pixels"
            EditorState.mediaProblemAtPlayheadText = problem
            EditorState.playheadSeconds = 1.5
            compare(notice.text, problem)
            compare(notice.opacity, 1)
            const canvas = find("previewCanvas", panel)
            verify(notice.implicitWidth > canvas.width, "the sentence fits on one line: no wrapping is shown")
            verify(notice.width <= canvas.width)
            verify(notice.lineCount > 1)
            EditorState.mediaProblemAtPlayheadText = ""
            EditorState.playheadSeconds = 2
            compare(notice.text, "Audio only")
        }

        function test_moveIsOneStep() {
            drag(200, 150, 260, 190)
            compare(EditorState.undoSteps, ["Edit clip"])
            compare(lastCall("previewSetClipPosition"), [0, 0, 160, 140])
            compare(EditorState.selectedTrack, 0)
            verifyOpenedFirst("previewSetClipPosition")
        }

        // Qt gives the drag's translation in scene axes already: a turned box follows the pointer.
        function test_turnedBoxMovesWithThePointer() {
            drag(600, 150, 660, 150)
            compare(lastCall("previewSetClipPosition"), [1, 0, 560, 100])
            drag(600, 150, 600, 120)
            compare(lastCall("previewSetClipPosition"), [1, 0, 500, 70])
            compare(EditorState.undoSteps, ["Edit clip", "Edit clip"])
        }

        function test_noRebuildMidDrag() {
            const before = box("0:0")
            mousePress(overlay, 200, 150)
            for (let i = 1; i <= 4; ++i)
                mouseMove(overlay, 200 + 10 * i, 150)
            verify(overlay.interacting)
            // Live calls announced new tracks and the selection changed: the same box still holds the drag.
            verify(EditorState.callsTo("previewSetClipPosition").length > 0)
            EditorState.selectClip(1, 0)
            compare(box("0:0"), before)
            mouseRelease(overlay, 240, 150)
            verify(!overlay.interacting)
            tryVerify(() => box("0:0") !== before, 2000, "rebuilt once after the release")
        }

        function test_cornerResizeFollowsTheHeight() {
            EditorState.selectClip(0, 0)
            EditorState.calls = []
            drag(300, 200, 300, 250)
            compare(lastCall("previewSetTextRect"), [0, 0, 100, 100, 200, 150, 96])
            compare(EditorState.undoSteps, ["Edit clip"])
            verifyOpenedFirst("previewSetTextRect")
        }

        function test_rotationToTheLeft() {
            EditorState.selectClip(1, 0)
            const grip = find("rotationGrip", box("1:0"))
            const p = grip.mapToItem(overlay, 7, 7)
            drag(p.x, p.y, 400, 150)
            fuzzyCompare(lastCall("previewSetClipRotation")[2], 270, 1e-6)
            compare(EditorState.undoSteps, ["Edit clip"])
        }

        function test_arrowKeys() {
            activate(root.Window.window)
            mouseClick(overlay, 200, 150)
            compare(EditorState.selectedTrack, 0)
            verify(box("0:0").activeFocus)
            EditorState.calls = []
            keyClick(Qt.Key_Right)
            compare(lastCall("previewSetClipPosition"), [0, 0, 101, 100])
            keyClick(Qt.Key_Right, Qt.ShiftModifier)
            compare(lastCall("previewSetClipPosition"), [0, 0, 111, 100])
            keyClick(Qt.Key_Up)
            compare(lastCall("previewSetClipPosition"), [0, 0, 111, 99])
            compare(EditorState.undoSteps, ["Edit clip", "Edit clip", "Edit clip"])
            keyClick(Qt.Key_K)
            compare(EditorState.undoSteps.length, 3)
            verifyOpenedFirst("previewSetClipPosition")
        }

        // Selecting a title whose name is not the start of its text leaves it as it is.
        function test_selectingATitleChangesNothing() {
            mouseClick(overlay, 200, 150)
            compare(EditorState.selectedTrack, 0)
            compare(EditorState.callsTo("previewSetClipTextContent").length, 0)
            compare(EditorState.openGesture, "")
            compare(EditorState.clipAt(0, 0).name, "Opening title")
        }

        function test_inlineEditCommitsOnce() {
            activate(root.Window.window)
            TestSupport.doubleTap(overlay, 200, 150)
            const editor = find("inlineEditor", box("0:0"))
            tryVerify(() => editor.activeFocus)
            compare(editor.selectedText, "Hello world")
            // Filling the editor is no edit.
            compare(EditorState.callsTo("previewSetClipTextContent").length, 0)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            compare(lastCall("previewSetClipTextContent"), [0, 0, " hi"])
            verifyOpenedFirst("previewSetClipTextContent")
            // A press elsewhere commits and selects nothing else.
            mouseClick(overlay, 800, 350)
            compare(lastCall("commitTextEdit"), [0, 0, " hi"])
            compare(EditorState.undoSteps, ["Edit text"])
            compare(EditorState.selectedTrack, 0)
            compare(overlay.editingKey, "")
            compare(EditorState.callsTo("commitTextEdit").length, 1)
        }

        function test_escapeLeavesNoStep() {
            activate(root.Window.window)
            TestSupport.doubleTap(overlay, 200, 150)
            const editor = find("inlineEditor", box("0:0"))
            tryVerify(() => editor.activeFocus)
            keyClick(Qt.Key_X)
            compare(EditorState.clipAt(0, 0).textContent, "x")
            keyClick(Qt.Key_Escape)
            compare(EditorState.undoSteps, [])
            compare(EditorState.clipAt(0, 0).textContent, "Hello world")
            compare(overlay.editingKey, "")
            compare(EditorState.callsTo("commitTextEdit").length, 0)
        }

        function test_newTitleOpensEmpty() {
            activate(root.Window.window)
            EditorState.clipMaps = ({ "0:0": { textContent: "Your text here", name: "Your text here", textStyle: null } })
            EditorState.inlineTextEditRequested(0, 0)
            const editor = find("inlineEditor", box("0:0"))
            tryVerify(() => editor.activeFocus)
            compare(editor.text, "")
            compare(EditorState.clipAt(0, 0).textContent, "")
            keyClick(Qt.Key_Escape)
            compare(EditorState.clipAt(0, 0).textContent, "Your text here")
            compare(EditorState.undoSteps, [])
        }

        function test_doubleTapOnOtherKindsOnlySelects() {
            TestSupport.doubleTap(overlay, 600, 150)
            compare(EditorState.selectedTrack, 1)
            compare(overlay.editingKey, "")
        }

        function test_crispTextOnlyForPlainStyles_data() {
            return [
                { tag: "plain", style: { color: "white", pixelSize: 64 }, shown: true },
                { tag: "underline", style: { underlineEnabled: true, pixelSize: 64 }, shown: false },
                { tag: "highlight", style: { wordHighlight: { enabled: true }, pixelSize: 64 }, shown: false },
                { tag: "accent", style: { accent: { rule: "everyOther" }, pixelSize: 64 }, shown: false },
                { tag: "accent none", style: { accent: { rule: "none" }, pixelSize: 64 }, shown: true },
            ]
        }
        function test_crispTextOnlyForPlainStyles(data) {
            EditorState.clipMaps = ({ "0:0": { textContent: "Hello", name: "Hello", textStyle: data.style } })
            EditorState.selectClip(0, 0)
            compare(find("crispText", box("0:0")).visible, data.shown)
        }

        function test_crop() {
            EditorState.canvasCropMode = true
            const crop = find("cropOverlay", panel)
            verify(crop.visible)
            verify(!overlay.visible)
            const canvas = find("previewCanvas", panel)
            tryCompare(canvas, "width", 720) // 0.72 of the fitted 1000
            compare(find("cropSizeLabel", crop).text, "1000×400   100%")
            verify(!find("cropResetButton", crop).enabled)
            verify(!find("cropFitViewButton", crop).enabled)
            // The left grip dragged past the right edge stops 16 project pixels short of it.
            const left = find("cropGrip0", crop)
            const p = left.mapToItem(crop, left.width / 2, left.height / 2)
            mousePress(crop, p.x, p.y)
            for (let i = 1; i <= 5; ++i)
                mouseMove(crop, p.x + 200 * i, p.y)
            mouseRelease(crop, p.x + 1000, p.y)
            compare(crop.cropW, 16)
            compare(crop.cropX + crop.cropW, 1000)
            verify(crop.didResize)
            // Ctrl + wheel zooms about the pointer, a plain wheel does not.
            mouseWheel(crop, 500, 200, 0, 120)
            compare(crop.previewViewport.userZoom, 1)
            mouseWheel(crop, 500, 200, 0, 120, Qt.NoButton, Qt.ControlModifier)
            fuzzyCompare(crop.previewViewport.userZoom, 1.15, 1e-9)
            verify(crop.didZoom)
            // Middle drag pans pixel for pixel.
            mousePress(crop, 100, 100, Qt.MiddleButton)
            mouseMove(crop, 130, 90, -1, Qt.MiddleButton)
            mouseRelease(crop, 130, 90, Qt.MiddleButton)
            compare(crop.previewViewport.panX, 30)
            compare(crop.previewViewport.panY, -10)
            verify(crop.didPan)
            verify(crop.hintDismissed)
            verify(find("cropFitViewButton", crop).enabled)
            mouseClick(find("cropApplyButton", crop))
            compare(EditorState.callsTo("applyCanvasCrop").length, 1)
            compare(EditorState.undoSteps, ["Crop canvas"])
            verify(!EditorState.canvasCropMode)
            compare(crop.previewViewport.userZoom, 1)
        }

        function test_applyUnchangedMakesNoStep() {
            EditorState.canvasCropMode = true
            const crop = find("cropOverlay", panel)
            mouseClick(find("cropApplyButton", crop))
            compare(EditorState.callsTo("applyCanvasCrop").length, 0)
            verify(!EditorState.canvasCropMode)
        }

        function test_toolbar() {
            compare(find("previewCurrentTime", panel).text, "00:00:00:00")
            EditorState.playheadSeconds = 1.5
            compare(find("previewCurrentTime", panel).text, "00:00:01:15")
            mouseClick(find("previewPlayButton", panel))
            compare(EditorState.callsTo("togglePlayback").length, 1)
            verify(!overlay.visible)
            compare(find("previewPlayButton", panel).tooltip, "Pause")
            mouseClick(find("previewGuidesButton", panel))
            verify(EditorState.guidesEnabled)
        }
    }
}
