import QtQuick
import QtTest
import Tovel
import TovelToolTest

// The cut-out window opened through the main window's opener over the real controller, with the
// SAM 2.1 stand-in models (real ONNX Runtime; the stand-in's mask is a disc around each include
// point): clicks become points and the disc mask, letterbox clicks are ignored, markers remove
// their own point also while a mask is being predicted, the run adds the subject and background
// tracks in one step and closes, Cancel keeps the window, and without models the window says so.
ToolTestCase {
    id: testCase
    name: "SegmentationWindow"

    property var win: null
    property string video: ""

    function initTestCase() {
        video = ToolFixtures.video(1, false)
        verify(video.length > 0)
        makeMain()
        win = main.toolWindow("segmentationWindow")
        verify(win !== null)
    }

    function cleanupTestCase() {
        if (win)
            win.close()
        ToolFixtures.useModels(true)
        destroyMain()
    }

    function init() {
        ToolFixtures.useModels(true)
        ToolFixtures.announceKind("sam2")
        freshProject([video])
        win.width = 1100
        win.height = 720
    }

    function cleanup() {
        if (EditorState.segmenting) {
            EditorState.cancelSegmentation()
            tryVerify(() => !EditorState.segmenting, 30000)
        }
        win.close()
    }

    function openOnVideo() {
        const at = findClip(AssetLibrary.assetAt(0).name)
        verify(at !== null)
        main.openSegmentation(at.track, at.clip, at.data.start, at.data.duration)
        waitLaidOut(win)
        verify(EditorState.segmentSessionActive)
        tryVerify(() => !EditorState.segmentEncoding && EditorState.segmentFrameSize.height > 0, 20000,
                  "the reference frame is ready")
        tryVerify(() => child(win, "frameImage").status === Image.Ready, 10000)
        return at
    }

    function stage() { return child(win, "stage") }

    // The stage position of a point given as fractions of the frame.
    function at(fx, fy) {
        const s = stage()
        return { x: s.fitX + fx * s.fitW, y: s.fitY + fy * s.fitH }
    }

    // The markers drawn on the stage, whatever the controller holds.
    function markers() {
        const result = []
        const s = stage()
        for (let i = 0; i < s.children.length; ++i) {
            const item = s.children[i]
            if (item.objectName.startsWith("marker") && item.objectName !== "markers" && item.visible)
                result.push(item)
        }
        return result.sort((a, b) => Number(a.objectName.slice(6)) - Number(b.objectName.slice(6)))
    }

    function waitForMask() {
        const revision = EditorState.segmentRevision
        tryVerify(() => ToolFixtures.maskLevel(testCase, 0.5, 0.5) >= 0, 20000, "a mask arrives")
    }

    function test_clicksMakePointsAndTheDiscMask() {
        openOnVideo()
        const s = stage()
        // The 16:9 frame in a taller stage: bars above and below.
        verify(s.fitY > 20, "letterboxed: " + s.fitY)
        mouseClick(s, s.width / 2, s.fitY / 2)
        mouseClick(s, s.width / 2, s.height - s.fitY / 2, Qt.RightButton)
        compare(EditorState.segmentPoints.length, 0, "clicks on the bars are ignored")

        const p = at(0.5, 0.5)
        mouseClick(s, p.x, p.y)
        compare(EditorState.segmentPoints.length, 1)
        fuzzyCompare(EditorState.segmentPoints[0].x, 0.5, 2 / s.fitW)
        fuzzyCompare(EditorState.segmentPoints[0].y, 0.5, 2 / s.fitH)
        compare(EditorState.segmentPoints[0].include, true)
        tryVerify(() => ToolFixtures.maskLevel(testCase, 0.5, 0.5) === 255, 20000, "the disc around the point")
        compare(ToolFixtures.maskLevel(testCase, 0.02, 0.05), 0)
        const mask = child(win, "maskImage")
        tryVerify(() => mask.status === Image.Ready, 10000)
        compare(String(mask.source), "image://segment/mask?rev=" + EditorState.segmentRevision)

        // An edge exactly counts as inside; a right click adds an exclude point.
        const edge = at(0, 0)
        mouseClick(s, Math.ceil(edge.x), Math.ceil(edge.y), Qt.RightButton)
        compare(EditorState.segmentPoints.length, 2)
        compare(EditorState.segmentPoints[1].include, false)
        fuzzyCompare(EditorState.segmentPoints[1].x, 0, 1.01 / s.fitW)
        fuzzyCompare(EditorState.segmentPoints[1].y, 0, 1.01 / s.fitH)
        const m = markers()
        compare(m.length, 2)
        verify(Qt.colorEqual(m[0].color, Theme.constructive))
        verify(Qt.colorEqual(m[1].color, Theme.destructive))
        verify(child(win, "runButton").enabled)
        verify(child(win, "clearPointsButton").enabled)
        mouseClick(child(win, "clearPointsButton"))
        compare(EditorState.segmentPoints.length, 0)
        verify(!child(win, "runButton").enabled)
    }

    // Removing marker 0 and at once clicking the marker drawn at index 1 removes that very point,
    // also while the mask for the earlier edit is still on its way.
    function test_markersRemoveTheirOwnPoint() {
        openOnVideo()
        const s = stage()
        for (const fx of [0.2, 0.4, 0.6, 0.8]) {
            const p = at(fx, 0.5)
            mouseClick(s, p.x, p.y)
        }
        compare(EditorState.segmentPoints.length, 4)
        compare(markers().length, 4)
        mouseClick(markers()[0], 7, 7)
        compare(EditorState.segmentPoints.map(p => Math.round(p.x * 10) / 10), [0.4, 0.6, 0.8])
        compare(markers().length, 3)
        const second = markers()[1]
        fuzzyCompare(second.x + 7, at(0.6, 0.5).x, 2)
        mouseClick(second, 7, 7)
        compare(EditorState.segmentPoints.map(p => Math.round(p.x * 10) / 10), [0.4, 0.8])
        // A right click on a marker is not the marker's: it adds an exclude point there.
        mouseClick(markers()[0], 7, 7, Qt.RightButton)
        compare(EditorState.segmentPoints.length, 3)
        compare(EditorState.segmentPoints[2].include, false)
        waitForMask()
    }

    function test_theRunAddsBothTracksInOneStepAndCloses() {
        const clip = openOnVideo()
        const p = at(0.5, 0.5)
        mouseClick(stage(), p.x, p.y)
        compare(child(win, "outputBox").currentValue, "clips")
        const steps = ToolFixtures.undoCount()
        const tracks = EditorState.tracks.length
        const run = child(win, "runButton")
        mouseClick(run)
        verify(EditorState.segmenting)
        verify(child(win, "progressBlock").visible)
        verify(!run.enabled)
        tryVerify(() => run.text.startsWith("Cutting out\u2026 ") && run.text.endsWith("%"), 5000)
        tryVerify(() => !win.visible, 60000, "a successful run closes the window")
        verify(!EditorState.segmentSessionActive)
        compare(ToolFixtures.undoCount(), steps + 1)
        compare(ToolFixtures.undoText(), "Cut out subject")
        compare(EditorState.tracks.length, tracks + 2)
        const name = clip.data.name
        compare(EditorState.tracks[0].clips[0].name, name + " (foreground)")
        compare(EditorState.tracks[1].clips[0].name, name + " (background)")
        verify(findClip(name) !== null)
        verify(EditorState.lastMessage.startsWith("Cutout complete"))
        EditorState.undo()
        compare(EditorState.tracks.length, tracks)
    }

    function test_cancelStopsTheRunAndKeepsTheWindow() {
        openOnVideo()
        const p = at(0.5, 0.5)
        mouseClick(stage(), p.x, p.y)
        waitForMask()
        const steps = ToolFixtures.undoCount()
        const mattes = ToolFixtures.matteCount()
        mouseClick(child(win, "runButton"))
        tryVerify(() => EditorState.segmentProgress > 0, 30000, "the run has begun")
        mouseClick(child(win, "cancelRunButton"))
        tryVerify(() => !EditorState.segmenting, 30000)
        compare(EditorState.lastMessage, "Cutout cancelled")
        verify(win.visible, "the window stays for another try")
        verify(EditorState.segmentSessionActive)
        compare(EditorState.segmentPoints.length, 1)
        compare(ToolFixtures.undoCount(), steps)
        compare(ToolFixtures.matteCount(), mattes)
        verify(!child(win, "progressBlock").visible)
        verify(child(win, "runButton").enabled)
    }

    function test_withoutModelsTheWindowSaysSoAndTheFailureIsAnErrorToast() {
        ToolFixtures.useModels(false)
        // The line follows the installed add-ons, not the start-up.
        ToolFixtures.announceKind("sam2")
        compare(child(win, "modelLabel").text, "AI: not installed")
        const at = findClip(AssetLibrary.assetAt(0).name)
        main.openSegmentation(at.track, at.clip, at.data.start, at.data.duration)
        tryVerify(() => win.visible && !EditorState.segmentEncoding, 20000)
        tryVerify(() => toastTexts().some(t => t.startsWith("error: ") && t.indexOf("SAM2") >= 0), 5000,
                  "the model's error as an error toast: " + String(toastTexts()))
        // The frame still shows and points can be placed, but no mask comes.
        verify(EditorState.segmentFrameSize.height > 0)
        const p = testCase.at(0.5, 0.5)
        mouseClick(stage(), p.x, p.y)
        compare(EditorState.segmentPoints.length, 1)
        compare(markers().length, 1)
        compare(ToolFixtures.maskLevel(testCase, 0.5, 0.5), -1)

        ToolFixtures.useModels(true)
        ToolFixtures.announceKind("sam2")
        compare(child(win, "modelLabel").text, "AI: " + EditorState.segmentationModelVariant())
        verify(EditorState.segmentationModelVariant().length > 0)
    }

    function test_sliderAsksForAFrameOnlyWhenLetGo() {
        const clip = openOnVideo()
        const p = at(0.5, 0.5)
        mouseClick(stage(), p.x, p.y)
        const slider = child(win, "frameSlider")
        fuzzyCompare(slider.to, clip.data.duration, 1e-6)
        const revision = EditorState.segmentRevision
        mousePress(slider, 5, slider.height / 2)
        mouseMove(slider, slider.width / 2, slider.height / 2, -1, Qt.LeftButton)
        verify(!EditorState.segmentEncoding, "nothing is asked for while dragging")
        compare(EditorState.segmentPoints.length, 1)
        mouseRelease(slider, slider.width / 2, slider.height / 2)
        compare(EditorState.segmentPoints.length, 0, "a new frame clears the points")
        tryVerify(() => !EditorState.segmentEncoding, 20000)
        verify(EditorState.segmentRevision > revision)
        compare(child(win, "frameTimeLabel").text, slider.value.toFixed(2) + "s")
    }

    // Arrow keys move the label alone while a key is down, its repeats included: the frame is asked
    // for once, when the key is released, and the points stay until then.
    function test_arrowKeysAskForAFrameOnlyWhenReleased() {
        openOnVideo()
        const p = at(0.5, 0.5)
        mouseClick(stage(), p.x, p.y)
        tryVerify(() => !EditorState.segmentEncoding, 20000)
        compare(markers().length, 1)
        const slider = child(win, "frameSlider")
        const label = child(win, "frameTimeLabel")
        slider.forceActiveFocus()
        const revision = EditorState.segmentRevision
        ToolFixtures.sendKey(win, Qt.Key_Right, true, false)
        verify(slider.pressed, "an arrow key holds the slider down")
        for (let i = 0; i < 4; ++i) {
            ToolFixtures.sendKey(win, Qt.Key_Right, false, true)
            ToolFixtures.sendKey(win, Qt.Key_Right, true, true)
        }
        verify(slider.value > 0, "the key moved the slider")
        compare(label.text, slider.value.toFixed(2) + "s", "the label follows")
        verify(!EditorState.segmentEncoding, "nothing is asked for while the key is held")
        compare(EditorState.segmentPoints.length, 1)
        compare(markers().length, 1, "the marker is still drawn")
        ToolFixtures.sendKey(win, Qt.Key_Right, false, false)
        verify(!slider.pressed)
        compare(EditorState.segmentPoints.length, 0, "the new frame clears the points")
        tryVerify(() => markers().length === 0, 5000, "no marker is drawn")
        tryVerify(() => !EditorState.segmentEncoding, 20000)
        verify(EditorState.segmentRevision > revision)
    }

    function test_screenshots() {
        inBothPalettes(dark => {
            openOnVideo()
            for (const [fx, fy, include] of [[0.45, 0.5, true], [0.55, 0.45, true], [0.9, 0.2, false]]) {
                const p = at(fx, fy)
                mouseClick(stage(), p.x, p.y, include ? Qt.LeftButton : Qt.RightButton)
            }
            tryVerify(() => ToolFixtures.maskLevel(testCase, 0.45, 0.5) === 255, 20000)
            tryVerify(() => child(win, "maskImage").status === Image.Ready, 10000)
            shoot(win, "segmentation-" + (dark ? "dark" : "light"))
            mouseClick(child(win, "runButton"))
            tryVerify(() => EditorState.segmentProgress > 0.2, 30000)
            shoot(win, "segmentation-running-" + (dark ? "dark" : "light"))
            EditorState.cancelSegmentation()
            tryVerify(() => !EditorState.segmenting, 30000)
            win.close()
        })
    }
}
