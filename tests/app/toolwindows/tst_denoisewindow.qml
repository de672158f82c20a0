import QtQuick
import QtTest
import QtMultimedia
import Tovel
import TovelToolTest

// The noise-removal window opened through the main window's opener over the real controller, with
// the noise-removal stand-in model (real ONNX Runtime): the run's stages end in two lanes with
// waveforms, switching takes keeps the playing position, letting go of the slider renders a new
// pair, "Remove noise" adds the cleaned clip in one step and closes, and closing mid-run cancels.
ToolTestCase {
    id: testCase
    name: "DenoiseWindow"

    property var win: null
    property string longTone: ""
    property var statuses: []

    Connections {
        target: EditorState
        function onDenoiseStatusChanged() { testCase.statuses = testCase.statuses.concat([EditorState.denoiseStatus]) }
    }

    function initTestCase() {
        longTone = ToolFixtures.tone(10)
        verify(longTone.length > 0)
        makeMain()
        win = main.toolWindow("denoiseWindow")
        verify(win !== null)
    }

    function cleanupTestCase() {
        if (win)
            win.close()
        destroyMain()
    }

    function init() {
        freshProject([longTone])
        statuses = []
    }

    function cleanup() {
        win.close()
        tryVerify(() => !EditorState.denoising, 30000)
    }

    function player() { return child(win, "player") }

    function openOnTone() {
        const at = findClip(AssetLibrary.assetAt(0).name)
        verify(at !== null)
        main.openDenoise(at.track, at.clip, at.data.duration)
        waitLaidOut(win)
        return at
    }

    function waitForPair() {
        tryVerify(() => win.hasPreview && !EditorState.denoising, 30000, "the excerpt pair is ready")
    }

    function lane(clean) { return child(child(win, "content"), clean ? "cleanLane" : "originalLane") }

    function test_stagesEndInTwoLanesWithWaveforms() {
        openOnTone()
        verify(EditorState.denoising)
        verify(child(win, "progressBlock").visible)
        verify(!child(win, "removeNoiseButton").enabled)
        verify(!child(win, "playButton").enabled)
        for (const clean of [false, true])
            verify(findChild(lane(clean), "laneSkeleton").visible)
        waitForPair()
        const order = ["Starting\u2026", "Getting noise removal ready\u2026", "Reading audio\u2026",
                       "Removing noise (left)\u2026", "Removing noise (right)\u2026", "Writing audio\u2026", "Ready"]
        let next = 0
        for (const s of statuses)
            if (next < order.length && s === order[next])
                ++next
        compare(next, order.length, "the stages in order: " + statuses)
        verify(!child(win, "progressBlock").visible)
        for (const clean of [false, true]) {
            const l = lane(clean)
            verify(!findChild(l, "laneSkeleton").visible)
            const wave = findChild(l, "wave")
            verify(wave.visible)
            tryVerify(() => wave.peaks.length > 0, 20000, "the take's peaks arrive")
            // Computed peaks of real sound: above the 0.05 of a silent stretch.
            verify(Math.max(...wave.peaks) > 0.1, "lane " + clean + " holds sound")
        }
        verify(child(win, "removeNoiseButton").enabled)
        verify(child(win, "playButton").enabled)
        verify(findChild(lane(true), "playingMark").visible)
        verify(!findChild(lane(false), "playingMark").visible)
        compare(String(player().source), String(EditorState.fileUrl(win.cleanPath)))
    }

    function test_switchingTakesKeepsThePosition() {
        openOnTone()
        waitForPair()
        const p = player()
        // Stopped: a switch leaves the player stopped.
        mouseClick(findChild(lane(false), "laneClickArea"))
        compare(win.showClean, false)
        compare(p.playbackState, MediaPlayer.StoppedState)
        compare(String(p.source), String(EditorState.fileUrl(win.originalPath)))
        verify(child(win, "originalToggle").checked)

        mouseClick(child(win, "playButton"))
        tryVerify(() => p.playbackState === MediaPlayer.PlayingState && p.position > 800, 15000, "the take plays")
        compare(child(win, "playButton").text, "Stop")
        const noted = p.position
        // Every position heard in the other take: none may lie before the noted one.
        const heard = []
        const listen = () => {
            if (p.playbackState === MediaPlayer.PlayingState)
                heard.push(p.position)
        }
        p.positionChanged.connect(listen)
        mouseClick(child(win, "cleanToggle"))
        compare(win.showClean, true)
        compare(String(p.source), String(EditorState.fileUrl(win.cleanPath)))
        tryVerify(() => p.playbackState === MediaPlayer.PlayingState, 5000, "playing goes on in the other take")
        tryVerify(() => heard.length >= 3 && p.position > noted + 300, 10000, "the other take plays on")
        p.positionChanged.disconnect(listen)
        // The player may report 0 once as it starts, before the position it was given: what it plays
        // from shows in the reports after that.
        const played = heard.filter(v => v > 0)
        verify(played.length >= 2)
        verify(Math.min(...played) >= noted - 100,
               "the other take continues where the first one was (" + noted + "): " + heard.slice(0, 5).join(", "))
        verify(played[0] < noted + 2000, "and not far beyond: " + played[0])
        const head = findChild(lane(true), "lanePlayhead")
        verify(head.visible, "the playhead shows in the auditioned lane")
        verify(!findChild(lane(false), "lanePlayhead").visible)
        tryVerify(() => head.x > 0, 5000)
        mouseClick(child(win, "playButton"))
        tryCompare(p, "playbackState", MediaPlayer.StoppedState)
    }

    // Excerpt files live under the application's data folder, whose path may hold any character.
    function test_takesWithAwkwardFileNamesPlay() {
        openOnTone()
        waitForPair()
        const original = ToolFixtures.awkwardCopy(win.originalPath, "flac")
        const clean = ToolFixtures.awkwardCopy(win.cleanPath, "flac")
        verify(original.indexOf("#") >= 0 && clean.indexOf("?") >= 0)
        EditorState.denoisePreviewReady(original, clean)
        compare(win.cleanPath, clean)
        const p = player()
        p.play()
        tryVerify(() => p.duration > 0 && p.playbackState === MediaPlayer.PlayingState, 15000,
                  "the take with '#' and '?' in its name opens: " + p.errorString)
        p.stop()
        compare(String(p.source), String(EditorState.fileUrl(clean)))
    }

    function test_sliderReleaseRendersANewPair() {
        const at = openOnTone()
        waitForPair()
        const row = child(win, "excerptRow")
        verify(row.visible)
        const slider = child(win, "windowSlider")
        fuzzyCompare(slider.to, at.data.duration - 8, 1e-6)
        mouseClick(lane(false))
        const firstClean = win.cleanPath
        mousePress(slider, 4, slider.height / 2)
        mouseMove(slider, slider.width / 2, slider.height / 2, -1, Qt.LeftButton)
        verify(!EditorState.denoising, "nothing renders while the handle moves")
        mouseRelease(slider, slider.width / 2, slider.height / 2)
        verify(EditorState.denoising)
        verify(!child(win, "removeNoiseButton").enabled)
        verify(!slider.enabled)
        // The previous takes stay playable meanwhile.
        verify(child(win, "playButton").enabled)
        tryVerify(() => win.cleanPath !== firstClean && !EditorState.denoising, 30000, "a new pair")
        compare(win.showClean, false, "the chosen take is kept")
        verify(slider.value > 0)
        compare(child(win, "windowLabel").text, slider.value.toFixed(1) + "s")
    }

    function test_removeNoiseAddsTheCleanedClipInOneStepAndCloses() {
        const at = openOnTone()
        waitForPair()
        const name = at.data.name
        const steps = ToolFixtures.undoCount()
        const tracks = EditorState.tracks.length
        mouseClick(child(win, "removeNoiseButton"))
        verify(EditorState.denoising)
        tryVerify(() => !win.visible, 60000, "the window closes once the clip is cleaned")
        compare(ToolFixtures.undoCount(), steps + 1)
        compare(ToolFixtures.undoText(), "Remove noise")
        compare(EditorState.tracks.length, tracks + 1)
        const cleaned = findClip(name + " (denoised)")
        verify(cleaned !== null)
        compare(cleaned.track, at.track)
        compare(EditorState.tracks[cleaned.track].type, "audio")
        fuzzyCompare(cleaned.data.start, at.data.start, 1e-6)
        tryVerify(() => toastTexts().indexOf("info: Noise removed") >= 0, 5000, String(toastTexts()))
        EditorState.undo()
        compare(findClip(name + " (denoised)"), null)
    }

    function test_closingMidRunCancels() {
        openOnTone()
        waitForPair()
        const names = clipNames()
        mouseClick(child(win, "removeNoiseButton"))
        verify(EditorState.denoising)
        win.close()
        tryVerify(() => !EditorState.denoising, 30000)
        compare(EditorState.lastMessage, "Noise removal cancelled")
        tryVerify(() => toastTexts().some(t => t.endsWith("Noise removal cancelled")), 5000, String(toastTexts()))
        compare(clipNames(), names)
    }

    function test_screenshots() {
        inBothPalettes(dark => {
            openOnTone()
            tryVerify(() => EditorState.denoiseProgress > 0, 30000)
            shoot(win, "denoise-running-" + (dark ? "dark" : "light"))
            waitForPair()
            for (const clean of [false, true])
                tryVerify(() => findChild(lane(clean), "wave").peaks.length > 0, 20000)
            shoot(win, "denoise-" + (dark ? "dark" : "light"))
            win.close()
        })
    }
}
