import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The preview canvas in the real main window over the real controller, with a title over a
// full-frame video: a tap or a double tap goes to the box on top, the inline editor keeps the
// presses inside its box, the editor's shortcuts wait while a title is typed, a command made during
// a live gesture follows it in the history, and a full-frame clip's rotation grip can be grabbed.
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
        waitForRendering(window.contentItem)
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
        waitForRendering(window.contentItem)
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
