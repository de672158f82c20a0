import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The preview canvas in the real main window over the real controller, with a title over a
// full-frame video: a tap or a double tap goes to the box on top, the inline editor keeps the
// presses inside its box, the editor's shortcuts wait while a title is typed, a command made during
// a live gesture follows it in the history, every corner square of the title resizes it and every
// edge moves it without reaching the video, and a full-frame clip's rotation grip can be grabbed.
TestCase {
    id: testCase
    name: "PreviewCanvas"
    when: windowShown

    property var window: null
    property var overlay: null
    property int videoTrack: -1
    property int titleTrack: -1
    property string videoPath: ""

    function initTestCase() {
        Theme._userOverride = true
        Theme._userDarkMode = true
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        videoPath = PanelFixtures.video(3, false)
        verify(videoPath.length > 0)
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        window = component.createObject(null, { width: 1280, height: 800 })
        verify(window !== null)
        window.show()
        window.requestActivate()
        tryVerify(() => window.active, 5000)
        overlay = findChild(window, "transformOverlay")
        verify(overlay !== null)
    }

    function cleanupTestCase() {
        if (window)
            window.close()
        Theme._userOverride = false
    }

    // Each test starts from a new project: the video on its track, the title over it, nothing selected.
    function init() {
        if (overlay.editingKey.length > 0) {
            keyClick(Qt.Key_Escape)
            tryCompare(overlay, "editingKey", "")
        }
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        AssetLibrary.importUrls(["file://" + videoPath])
        tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).thumbnailPath.length > 0, 20000)
        EditorState.playheadSeconds = 0
        EditorState.addClipFromAsset(0)
        EditorState.addTextClip("Title", 0)
        videoTrack = -1
        titleTrack = -1
        for (let t = 0; t < EditorState.tracks.length; ++t) {
            const clip = EditorState.clipAt(t, 0)
            if (clip && clip.kind === "text")
                titleTrack = t
            else if (clip && clip.kind === "video")
                videoTrack = t
        }
        verify(videoTrack >= 0 && titleTrack >= 0)
        EditorState.playheadSeconds = 0.5
        EditorState.clearSelection()
        tryVerify(() => box(titleTrack) && box(videoTrack), 5000)
        TestSupport.waitForFrame(window.contentItem)
    }

    function box(track) { return findChild(overlay, "transformBox_" + track + ":0") }
    function titleText() { return EditorState.clipAt(titleTrack, 0).textContent }
    // A point of the title's box, in the overlay's coordinates (fx, fy: fractions of its size).
    function titlePoint(fx, fy) {
        const b = box(titleTrack)
        return b.mapToItem(overlay, b.width * fx, b.height * fy)
    }
    function editor() { return findChild(box(titleTrack), "inlineEditor") }
    function openTitleEditor() {
        const p = titlePoint(0.5, 0.5)
        TestSupport.doubleTap(overlay, p.x, p.y)
        tryVerify(() => editor() && editor().activeFocus, 3000, "the title's editor has the keys")
    }

    function test_tapTakesTheBoxOnTop() {
        failOnWarning(/Binding loop/)
        const p = titlePoint(0.5, 0.5)
        mouseClick(overlay, p.x, p.y)
        compare(EditorState.selectedTrack, titleTrack)
        // A tap beside the title, on the video alone, selects the video.
        mouseClick(overlay, 10, overlay.height - 10)
        compare(EditorState.selectedTrack, videoTrack)
        const steps = PanelFixtures.undoSteps(EditorState).length
        const selections = []
        const watch = () => selections.push(EditorState.selectedTrack)
        EditorState.selectionChanged.connect(watch)
        openTitleEditor()
        EditorState.selectionChanged.disconnect(watch)
        compare(overlay.editingKey, titleTrack + ":0")
        verify(selections.indexOf(videoTrack) < 0, "the video was selected on the way: " + selections)
        compare(EditorState.selectedTrack, titleTrack)
        compare(editor().selectedText, "Title")
        // Nothing was committed while opening.
        compare(PanelFixtures.undoSteps(EditorState).length, steps)
        keyClick(Qt.Key_Escape)
        tryCompare(overlay, "editingKey", "")
        compare(PanelFixtures.undoSteps(EditorState).length, steps)
    }

    function test_pressesInsideTheEditorStayInIt() {
        openTitleEditor()
        const steps = PanelFixtures.undoSteps(EditorState)
        keyClick(Qt.Key_V)
        keyClick(Qt.Key_W)
        keyClick(Qt.Key_X)
        compare(editor().text, "vwx")
        // A click in the box, left of the text, places the caret there; the edit stays open.
        const b = box(titleTrack)
        const left = editor().positionToRectangle(0)
        const inside = editor().mapToItem(overlay, left.x + 1, left.y + left.height / 2)
        mouseClick(overlay, inside.x, inside.y)
        compare(overlay.editingKey, titleTrack + ":0")
        verify(editor().activeFocus)
        compare(editor().cursorPosition, 0)
        keyClick(Qt.Key_A)
        tryCompare(editor(), "text", "avwx")
        // A drag over the text selects it (the centred text moved as it grew).
        const first = editor().positionToRectangle(0)
        const from = editor().mapToItem(overlay, first.x + 1, first.y + first.height / 2)
        const end = editor().positionToRectangle(4)
        const to = editor().mapToItem(overlay, end.x + 1, end.y + end.height / 2)
        mousePress(overlay, from.x, from.y)
        for (let i = 1; i <= 5; ++i)
            mouseMove(overlay, from.x + (to.x - from.x) * i / 5, from.y)
        mouseRelease(overlay, to.x, to.y)
        verify(editor().activeFocus)
        compare(editor().selectedText, "avwx")
        keyClick(Qt.Key_H)
        keyClick(Qt.Key_I)
        // A press outside the box commits once.
        mouseClick(overlay, 10, overlay.height - 10)
        tryCompare(overlay, "editingKey", "")
        compare(titleText(), "hi")
        compare(PanelFixtures.undoSteps(EditorState), steps.concat(["Edit text"]))
        compare(EditorState.selectedTrack, titleTrack)
    }

    // While the title is typed, the editor's action keys do nothing to the title they would act on
    // (merge, separate and unlink have nothing to act on in this project and are left out).
    function test_shortcutsWaitWhileTyping_data() {
        return [
            { tag: "duplicate", key: Qt.Key_D, modifiers: Qt.ControlModifier },
            { tag: "split", key: Qt.Key_S, modifiers: Qt.NoModifier },
            { tag: "delete", key: Qt.Key_Delete, modifiers: Qt.NoModifier },
        ]
    }
    function test_shortcutsWaitWhileTyping(data) {
        openTitleEditor()
        const before = JSON.stringify(EditorState.tracks)
        const steps = PanelFixtures.undoSteps(EditorState)
        keyClick(data.key, data.modifiers)
        verify(editor().activeFocus)
        compare(overlay.editingKey, titleTrack + ":0")
        keyClick(Qt.Key_Escape)
        tryCompare(overlay, "editingKey", "")
        compare(JSON.stringify(EditorState.tracks), before)
        compare(PanelFixtures.undoSteps(EditorState), steps)
    }

    // A command made while a gesture is open comes after the gesture in the history.
    function test_commandDuringAGestureFollowsIt() {
        openTitleEditor()
        keyClick(Qt.Key_O)
        keyClick(Qt.Key_K)
        const steps = PanelFixtures.undoSteps(EditorState)
        EditorState.triggerAction("duplicate")
        mouseClick(overlay, 10, overlay.height - 10)
        tryCompare(overlay, "editingKey", "")
        compare(PanelFixtures.undoSteps(EditorState), steps.concat(["Edit text", "Clip duplicated"]))
        EditorState.undo()
        compare(titleText(), "ok")
        EditorState.undo()
        compare(titleText(), "Title")

        // A drag held while a command is made.
        EditorState.selectClip(titleTrack, 0)
        const x0 = EditorState.previewClipsAtPlayhead().find(r => r.track === titleTrack).x
        const p = titlePoint(0.5, 0.5)
        mousePress(overlay, p.x, p.y)
        for (let i = 1; i <= 5; ++i)
            mouseMove(overlay, p.x + 8 * i, p.y)
        verify(overlay.interacting)
        EditorState.triggerAction("duplicate")
        mouseRelease(overlay, p.x + 40, p.y)
        const after = PanelFixtures.undoSteps(EditorState)
        compare(after.slice(-2), ["Edit clip", "Clip duplicated"])
        EditorState.undo()
        const moved = EditorState.previewClipsAtPlayhead().find(r => r.track === titleTrack).x
        verify(moved > x0, "the move stays after the duplicate is undone: " + moved + " vs " + x0)
        EditorState.undo()
        compare(EditorState.previewClipsAtPlayhead().find(r => r.track === titleTrack).x, x0)
    }

    function previewRow(track) { return EditorState.previewClipsAtPlayhead().find(r => r.track === track) }

    // Drags of the title's corner squares (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right),
    // outward or inward, and of its edges (from 3 px inside each edge's middle), with the video under
    // all of them, at fit and zoomed in: a corner puts itself under the pointer with the opposite
    // corner fixed and the text size following the height; an edge moves the title by the drag. The
    // video stays as it was, the selection stays on the title, and the drag is one undo step.
    function test_titleHandleDrags_data() {
        const rows = []
        for (const zoom of [1.0, 1.6]) {
            for (let corner = 0; corner < 4; ++corner) {
                rows.push({ tag: "corner " + corner + " outward at zoom " + zoom, zoom: zoom, corner: corner, dx: 24, dy: 16 })
                rows.push({ tag: "corner " + corner + " inward at zoom " + zoom, zoom: zoom, corner: corner, dx: -30, dy: -12 })
            }
        }
        for (const edge of ["left", "right", "top", "bottom"])
            rows.push({ tag: edge + " edge at zoom 1", zoom: 1.0, edge: edge, dx: 30, dy: 20 })
        rows.push({ tag: "right edge at zoom 1.6", zoom: 1.6, edge: "right", dx: -26, dy: 14 })
        return rows
    }
    function test_titleHandleDrags(data) {
        const viewport = findChild(window, "previewViewport")
        const outer = findChild(window, "previewViewportOuter")
        viewport.userZoom = data.zoom
        // A title smaller than the canvas, whose corners lie in view at both zooms.
        EditorState.previewSetTextRect(titleTrack, 0, 640, 360, 640, 240, 60)
        EditorState.commitPreviewDrag()
        EditorState.selectClip(titleTrack, 0)
        const title = box(titleTrack)
        tryVerify(() => title.x > 0 && Math.abs(title.width - 640 * title.sx) < 0.5 && findChild(title, "cornerHandle3"), 3000)
        TestSupport.waitForFrame(window.contentItem)
        const start = previewRow(titleTrack)
        const video = JSON.stringify(previewRow(videoTrack))
        const steps = PanelFixtures.undoSteps(EditorState)
        const sx = title.sx
        const sy = title.sy

        let from
        if (data.corner !== undefined) {
            const square = findChild(title, "cornerHandle" + data.corner)
            from = square.mapToItem(overlay, square.width / 2, square.height / 2)
        } else {
            const inside = { left: [3, title.height / 2], right: [title.width - 3, title.height / 2],
                             top: [title.width / 2, 3], bottom: [title.width / 2, title.height - 3] }[data.edge]
            from = title.mapToItem(overlay, inside[0], inside[1])
        }
        const inView = overlay.mapToItem(outer, from.x, from.y)
        verify(inView.x > 0 && inView.y > 0 && inView.x < outer.width && inView.y < outer.height,
               "the press point lies in the picture area: " + inView.x + "," + inView.y)
        // Whole window pixels, as the pointer gives them.
        const press = overlay.mapFromItem(null, Math.round(overlay.mapToItem(null, from.x, from.y).x),
                                          Math.round(overlay.mapToItem(null, from.x, from.y).y))
        const to = { x: press.x + data.dx, y: press.y + data.dy }
        mousePress(overlay, press.x, press.y)
        for (let i = 1; i <= 8; ++i)
            mouseMove(overlay, press.x + data.dx * i / 8, press.y + data.dy * i / 8)
        mouseRelease(overlay, to.x, to.y)

        const after = previewRow(titleTrack)
        let expected
        if (data.corner !== undefined) {
            // The corner's promise, in project pixels: the dragged corner under the pointer.
            const px = to.x / sx
            const py = to.y / sy
            const right = start.x + start.width
            const bottom = start.y + start.height
            const left = data.corner === 0 || data.corner === 2
            const upper = data.corner === 0 || data.corner === 1
            const x = left ? Math.min(px, right - 1) : start.x
            const y = upper ? Math.min(py, bottom - 1) : start.y
            expected = { x: x, y: y, width: left ? right - x : Math.max(1, px - start.x),
                         height: upper ? bottom - y : Math.max(1, py - start.y) }
            compare(after.pixelSize, Math.floor(start.pixelSize * after.height / start.height + 0.5), "the text size follows the height")
        } else {
            expected = { x: start.x + data.dx / sx, y: start.y + data.dy / sy, width: start.width, height: start.height }
        }
        // Within a pointer pixel: the press lands on a whole window pixel.
        for (const key of ["x", "y", "width", "height"])
            verify(Math.abs(after[key] - expected[key]) <= 1.01 / sx,
                   key + ": " + after[key] + " where the handle promises " + expected[key]
                   + " (from " + JSON.stringify([start.x, start.y, start.width, start.height]) + ")")
        compare(JSON.stringify(previewRow(videoTrack)), video, "the video under the handle stays as it was")
        compare(EditorState.selectedTrack, titleTrack)
        compare(PanelFixtures.undoSteps(EditorState), steps.concat(["Edit clip"]))
        EditorState.undo()
        compare(JSON.stringify(previewRow(titleTrack)), JSON.stringify(start))
        viewport.resetView()
    }

    // The rotation grip of the full-frame video lies where it can be grabbed, at each zoom.
    function test_fullFrameRotationGrip_data() {
        return [
            { tag: "fit", zoom: 1.0, fill: false },
            { tag: "zoomed in", zoom: 1.6, fill: false },
            { tag: "fill", zoom: 1.0, fill: true },
        ]
    }
    function test_fullFrameRotationGrip(data) {
        const viewport = findChild(window, "previewViewport")
        const outer = findChild(window, "previewViewportOuter")
        viewport.fitMode = !data.fill
        viewport.userZoom = data.zoom
        EditorState.selectClip(videoTrack, 0)
        const grip = findChild(box(videoTrack), "rotationGrip")
        tryVerify(() => grip && grip.visible, 3000)
        TestSupport.waitForFrame(window.contentItem)
        const c = grip.mapToItem(outer, grip.width / 2, grip.height / 2)
        verify(c.x >= grip.width / 2 && c.x <= outer.width - grip.width / 2
               && c.y >= grip.height / 2 && c.y <= outer.height - grip.height / 2,
               "the grip's centre " + c.x + "," + c.y + " lies in the picture area " + outer.width + "x" + outer.height)
        const steps = PanelFixtures.undoSteps(EditorState).length
        const from = grip.mapToItem(overlay, grip.width / 2, grip.height / 2)
        const centre = box(videoTrack).mapToItem(overlay, box(videoTrack).width / 2, box(videoTrack).height / 2)
        // Towards the right of the centre: a quarter turn.
        const to = { x: centre.x + 150, y: centre.y }
        mousePress(overlay, from.x, from.y)
        for (let i = 1; i <= 8; ++i)
            mouseMove(overlay, from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8)
        mouseRelease(overlay, to.x, to.y)
        const row = EditorState.previewClipsAtPlayhead().find(r => r.track === videoTrack)
        verify(Math.abs(row.rotation - 90) < 5, "turned to " + row.rotation)
        compare(PanelFixtures.undoSteps(EditorState).length, steps + 1)
        viewport.fitMode = true
        viewport.resetView()
    }
}
