import QtQuick
import QtTest
import Tovel
import TovelToolTest
import TovelTest

// The speed-curve window opened through the main window's opener over the real controller and its
// audition of generated clips: the axis mapping and the curve's evaluation, drags of knobs, handles
// and the playhead that keep their grab and commit once, the toolbar's edits, the strip, the frame
// and waveform, the audition clock, and Apply as one undoable step.
ToolTestCase {
    id: testCase
    name: "SpeedCurveWindow"

    property var win: null
    property string video: ""
    property string tone: ""

    function initTestCase() {
        video = ToolFixtures.video(3, true)
        tone = ToolFixtures.tone(2)
        verify(video.length > 0 && tone.length > 0)
        makeMain()
        win = main.toolWindow("speedCurveWindow")
        verify(win !== null)
    }

    function cleanupTestCase() {
        if (win)
            win.close()
        destroyMain()
    }

    function init() {
        freshProject([video, tone])
    }

    function cleanup() {
        win.close()
    }

    // Opens the window on the clip of the medium (0 the video, 1 the tone).
    function openOn(asset) {
        const at = findClip(AssetLibrary.assetAt(asset).name)
        verify(at !== null, "no clip of medium " + asset)
        main.openSpeedCurve(at.track, at.clip)
        waitLaidOut(win)
        verify(EditorState.speedCurveSessionActive)
        return at
    }

    function plot() { return child(win, "plot") }
    function knob(i) { return child(plot(), "knob" + i) }

    // Points with zero handles at the given (pos, speed) pairs, sharp unless said.
    function line(pairs, corner) {
        return pairs.map(p => ({ pos: p[0], speed: p[1], inDx: 0, inDy: 0, outDx: 0, outDy: 0,
                                 corner: corner === undefined ? true : corner }))
    }

    function sameCurve(actual, expected) {
        compare(actual.length, expected.length)
        for (let i = 0; i < expected.length; ++i)
            for (const key of ["pos", "speed", "inDx", "inDy", "outDx", "outDy", "corner"])
                compare(actual[i][key], expected[i][key], "point " + i + " " + key)
    }

    function test_axisMapping_data() {
        return [
            { tag: "0.1x", speed: 0.1, fraction: 0 },
            { tag: "0.25x", speed: 0.25, fraction: 0.2091 },
            { tag: "0.5x", speed: 0.5, fraction: 0.3673 },
            { tag: "1x", speed: 1, fraction: 0.5255 },
            { tag: "2x", speed: 2, fraction: 0.6836 },
            { tag: "4x", speed: 4, fraction: 0.8418 },
            { tag: "8x", speed: 8, fraction: 1 },
            { tag: "below the axis", speed: 0.01, fraction: 0 },
            { tag: "above the axis", speed: 20, fraction: 1 }
        ]
    }

    function test_axisMapping(data) {
        const h = 200
        fuzzyCompare((h - win.yForSpeed(data.speed, h)) / h, data.fraction, 1e-4)
        const clamped = Math.max(0.1, Math.min(8, data.speed))
        fuzzyCompare(win.speedForY(win.yForSpeed(data.speed, h), h), clamped, 1e-9)
        // Positions above the top and below the bottom hold at the axis' ends.
        fuzzyCompare(win.speedForY(-50, h), 8, 1e-9)
        fuzzyCompare(win.speedForY(h + 50, h), 0.1, 1e-9)
        fuzzyCompare(win.speedForY(10, 0), 0.1, 1e-9)
    }

    function test_speedAtPos_data() {
        const ease = [{ pos: 0, speed: 1, inDx: 0, inDy: 0, outDx: 0.3, outDy: 0, corner: false },
                      { pos: 1, speed: 4, inDx: -0.3, inDy: 0, outDx: 0, outDy: 0, corner: false }]
        const overshoot = [{ pos: 0, speed: 1, inDx: 0, inDy: 0, outDx: 0.2, outDy: 12, corner: false },
                           { pos: 1, speed: 1, inDx: -0.2, inDy: 12, outDx: 0, outDy: 0, corner: false }]
        return [
            { tag: "no curve", points: [], pos: 0.5, speed: 1 },
            { tag: "one point", points: line([[0, 3]]), pos: 0.5, speed: 1 },
            { tag: "flat line", points: line([[0, 2], [1, 2]]), pos: 0.3, speed: 2 },
            { tag: "straight ramp middle", points: line([[0, 1], [1, 3]]), pos: 0.5, speed: 2 },
            { tag: "straight ramp quarter", points: line([[0, 1], [1, 3]]), pos: 0.25, speed: 1.5 },
            { tag: "at a middle point", points: line([[0, 1], [0.5, 4], [1, 1]]), pos: 0.5, speed: 4 },
            { tag: "second segment", points: line([[0, 1], [0.5, 4], [1, 1]]), pos: 0.75, speed: 2.5 },
            { tag: "eased middle", points: ease, pos: 0.5, speed: 2.5 },
            { tag: "zero-width segment", points: line([[0, 1], [0.5, 2], [0.5, 6], [1, 1]]), pos: 0.5, speed: 2 },
            { tag: "overshoot unclamped", points: overshoot, pos: 0.5, speed: 10 },
            { tag: "past the end", points: line([[0, 1], [0.8, 5]]), pos: 0.9, speed: 5 }
        ]
    }

    function test_speedAtPos(data) {
        win.points = data.points
        fuzzyCompare(win.speedAtPos(data.pos), data.speed, 1e-3)
        win.points = []
    }

    function test_videoShowsFramesStripAndReadouts() {
        openOn(0)
        // The frame comes from the audition; until then the panel keeps 16/9 and says so.
        const frame = child(win, "frameImage")
        tryVerify(() => EditorState.speedCurveFrameSize.width > 0, 15000, "the first audition frame")
        verify(!child(win, "audioOnlyLabel").visible)
        tryVerify(() => frame.status === Image.Ready && frame.sourceSize.width > 0, 10000)
        fuzzyCompare(frame.width / frame.height, 320 / 180, 0.01)
        compare(child(win, "positionReadout").text, "0.00s / 3.00s")
        compare(child(win, "lengthReadout").text, "3.00s \u2192 3.00s")
        // A video clip draws its filmstrip, not its waveform.
        const strip = child(win, "filmstrip")
        compare(strip.filmstripPath, EditorState.speedCurveFilmstripPath)
        verify(strip.filmstripPath.length > 0)
        verify(!child(win, "waveCanvas").visible)
        compare(win.points.length, 2)
        compare(win.selectedPoint, -1)
    }

    function test_audioClipShowsAudioOnlyAndItsWaveform() {
        openOn(1)
        const wave = child(win, "waveCanvas")
        verify(wave.visible)
        verify(child(win, "audioOnlyLabel").visible)
        tryVerify(() => wave.peaks.length > 0, 20000, "the tone's peaks arrive")
        TestSupport.waitForFrame(wave)
        const image = grabImage(wave)
        // The tone at 0.4 of full scale fills the middle row and leaves the top row empty.
        const mid = image.pixel(Math.floor(wave.width / 2), Math.floor(wave.height / 2))
        const top = image.pixel(Math.floor(wave.width / 2), 1)
        verify(!Qt.colorEqual(mid, top), "the waveform is drawn: " + mid + " vs " + top)
        compare(EditorState.speedCurveFrameSize.width, -1)
        verify(child(win, "audioOnlyLabel").visible)
    }

    // Presses at (x, y) of the plot, moves through the steps (offsets from the press) and checks
    // after each that only the local list follows; the controller hears of it once, at the release.
    function dragInPlot(x, y, steps, afterStep) {
        const spy = curveSpy
        spy.clear()
        const retimed = EditorState.speedCurveRetimedDuration
        const held = JSON.stringify(EditorState.speedCurvePoints)
        mousePress(plot(), x, y)
        for (let i = 0; i < steps.length; ++i) {
            mouseMove(plot(), x + steps[i][0], y + steps[i][1], -1, Qt.LeftButton)
            afterStep(steps[i][0], steps[i][1], i)
            compare(spy.count, 0, "nothing is committed while the drag goes on")
            compare(JSON.stringify(EditorState.speedCurvePoints), held)
            compare(EditorState.speedCurveRetimedDuration, retimed)
        }
        const last = steps[steps.length - 1]
        pointsSpy.clear()
        mouseRelease(plot(), x + last[0], y + last[1])
        verify(spy.count > 0, "the release commits")
        // A commit reads the controller's list back into the window: once per gesture.
        compare(pointsSpy.count, 1, "one commit at the release")
        compare(JSON.stringify(EditorState.speedCurvePoints), JSON.stringify(win.points))
    }

    SignalSpy {
        id: pointsSpy
        target: testCase.win
        signalName: "pointsChanged"
    }

    SignalSpy {
        id: curveSpy
        target: EditorState
        signalName: "speedCurveChanged"
    }

    // A flat 1x curve with a sharp point in the middle, selected.
    function threePoints() {
        win.resetCurve()
        win.addPointAt(0.5)
        compare(win.points.length, 3)
        compare(win.selectedPoint, 1)
    }

    function test_knobDrag_data() {
        return [
            { tag: "middle knob", index: 1, steps: [[12, -8], [30, -25], [45, -40]] },
            { tag: "into the next point", index: 1, steps: [[40, 0], [4000, 0]], pos: 1 - 0.002 },
            { tag: "into the previous point", index: 1, steps: [[-40, 0], [-4000, 0]], pos: 0.002 },
            { tag: "above the top", index: 1, steps: [[0, -30], [0, -2000]], speed: 8 },
            { tag: "below the bottom", index: 1, steps: [[0, 30], [0, 2000]], speed: 0.1 },
            { tag: "first knob moves only in speed", index: 0, steps: [[20, -10], [60, -40]], pos: 0 },
            { tag: "last knob moves only in speed", index: 2, steps: [[-20, 10], [-60, 50]], pos: 1 }
        ]
    }

    function test_knobDrag(data) {
        openOn(0)
        threePoints()
        win.selectedPoint = -1
        const w = plot().width, h = plot().height
        const start = win.points[data.index]
        // The end knobs lie half outside the plot: press on their inner half.
        const inset = data.index === 0 ? 3 : data.index === 2 ? -3 : 0
        const x = start.pos * w + inset
        const y = win.yForSpeed(start.speed, h)
        const grabbed = knob(data.index)
        dragInPlot(x, y, data.steps, (dx, dy) => {
            compare(win.selectedPoint, data.index, "the drag selects its point")
            const p = win.points[data.index]
            if (data.index > 0 && data.index < 2)
                fuzzyCompare(p.pos, Math.max(0.002, Math.min(0.998, start.pos + dx / w)), 1e-9)
            else
                compare(p.pos, start.pos)
            fuzzyCompare(p.speed, win.speedForY(win.yForSpeed(start.speed, h) + dy, h), 1e-9)
            // The delegate that holds the grab is the one that was pressed.
            verify(knob(data.index) === grabbed)
        })
        const p = win.points[data.index]
        if (data.pos !== undefined)
            fuzzyCompare(p.pos, data.pos, 1e-9)
        if (data.speed !== undefined)
            fuzzyCompare(p.speed, data.speed, 1e-9)
        compare(win.points.length, 3)
    }

    function test_tapSelectsAndClickOnEmptyPlotDeselects() {
        openOn(0)
        threePoints()
        win.selectedPoint = -1
        const w = plot().width, h = plot().height
        mouseClick(plot(), 0.5 * w, win.yForSpeed(1, h))
        compare(win.selectedPoint, 1)
        verify(child(win, "selectedSpeedLabel").visible)
        compare(child(win, "selectedSpeedLabel").text, "1.00×")
        mouseClick(plot(), 0.25 * w, 10)
        compare(win.selectedPoint, -1)
        verify(!child(win, "selectedSpeedLabel").visible)
    }

    function test_handleDrag_data() {
        return [
            { tag: "smooth out-handle mirrors", smooth: true, out: true, steps: [[15, -10], [30, -30]] },
            { tag: "smooth in-handle mirrors", smooth: true, out: false, steps: [[-15, 10], [-30, 30]] },
            { tag: "out-handle stops at its point", smooth: true, out: true, steps: [[-60, 0], [-400, -10]], outDx: 0 },
        ]
    }

    function test_handleDrag(data) {
        openOn(0)
        threePoints()
        if (data.smooth)
            win.setSelectedCorner(false)
        const w = plot().width, h = plot().height
        const before = win.points[1]
        const dx = data.out ? before.outDx : before.inDx
        const dy = data.out ? before.outDy : before.inDy
        dragInPlot((before.pos + dx) * w, win.yForSpeed(before.speed + dy, h), data.steps, (tx, ty) => {
            const p = win.points[1]
            compare(p.pos, before.pos, "the point itself stays")
            compare(p.speed, before.speed)
            const baseY = win.yForSpeed(before.speed + dy, h)
            const newDx = ((before.pos + dx) * w + tx) / w - before.pos
            const newDy = win.speedForY(baseY + ty, h) - before.speed
            if (data.out) {
                fuzzyCompare(p.outDx, Math.max(0, newDx), 1e-9)
                fuzzyCompare(p.outDy, newDy, 1e-9)
            } else {
                fuzzyCompare(p.inDx, Math.min(0, newDx), 1e-9)
                fuzzyCompare(p.inDy, newDy, 1e-9)
            }
            if (data.smooth) {
                fuzzyCompare(p.inDx, -p.outDx, 1e-12)
                fuzzyCompare(p.inDy, -p.outDy, 1e-12)
            } else {
                compare(p.inDx, 0)
                compare(p.inDy, 0)
            }
        })
        if (data.outDx !== undefined)
            compare(win.points[1].outDx, data.outDx)
        compare(win.selectedPoint, 1)
    }

    // Where a handle lies over its point, the point takes the press within its own square; beyond
    // it the handle does.
    function test_thePointWinsWithinItsSquare_data() {
        return [
            { tag: "a sharp point's handles on the point", handlePx: 0, grabs: "point" },
            { tag: "a handle inside the point's square", handlePx: 4, grabs: "point" },
            { tag: "a handle beyond it", handlePx: 12, grabs: "handle" }
        ]
    }

    function test_thePointWinsWithinItsSquare(data) {
        openOn(0)
        threePoints()
        const w = plot().width, h = plot().height
        const next = win.clonePoints()
        Object.assign(next[1], { inDx: -data.handlePx / w, inDy: 0, outDx: data.handlePx / w, outDy: 0, corner: true })
        win.points = next
        win.selectedPoint = 1
        TestSupport.waitForFrame(plot())
        const before = win.points[1]
        const x = before.pos * w + data.handlePx
        const y = win.yForSpeed(before.speed, h)
        mousePress(plot(), x, y)
        for (const s of [[10, -10], [20, -20], [30, -30]])
            mouseMove(plot(), x + s[0], y + s[1], -1, Qt.LeftButton)
        mouseRelease(plot(), x + 30, y - 30)
        const p = win.points[1]
        if (data.grabs === "point") {
            verify(p.pos > before.pos && p.speed > before.speed, "the point moved")
            fuzzyCompare(p.outDx, before.outDx, 1e-9)
        } else {
            compare(p.pos, before.pos, "the point stays")
            compare(p.speed, before.speed)
            verify(p.outDx > before.outDx, "the handle moved")
        }
    }

    function test_toolbarEdits() {
        openOn(0)
        win.resetCurve()
        const del = child(win, "deletePointButton")
        const sharp = child(win, "sharpButton")
        const smooth = child(win, "smoothButton")
        verify(!del.enabled && !sharp.enabled && !smooth.enabled)

        // "Add point" at the playhead, held inside the span at either end.
        EditorState.seekSpeedCurvePreviewAtSource(0)
        mouseClick(child(win, "addPointButton"))
        compare(win.points.length, 3)
        fuzzyCompare(win.points[1].pos, 0.001, 1e-9)
        compare(win.selectedPoint, 1)
        verify(del.enabled && sharp.enabled && smooth.enabled)
        verify(sharp.checked && !smooth.checked)
        EditorState.seekSpeedCurvePreviewAtSource(1)
        mouseClick(child(win, "addPointButton"))
        compare(win.points.length, 4)
        fuzzyCompare(win.points[2].pos, 0.999, 1e-9)
        compare(win.selectedPoint, 2)
        mouseClick(del)
        compare(win.points.length, 3)
        compare(win.selectedPoint, -1)

        // A double click on empty plot adds a sharp point on the curve there.
        win.points = win.clonePoints().map((p, i) => Object.assign(p, { speed: [1, 1, 3][i] }))
        win.commit()
        const w = plot().width, h = plot().height
        const expected = win.speedAtPos(0.6)
        mouseDoubleClickSequence(plot(), 0.6 * w, 5)
        compare(win.points.length, 4)
        compare(win.selectedPoint, 2)
        fuzzyCompare(win.points[2].pos, 0.6, 2 / w)
        fuzzyCompare(win.points[2].speed, expected, 0.02)
        compare(win.points[2].corner, true)
        compare(win.points[2].outDx, 0)

        // Smooth: tangents along the neighbours' chord, a third of the way to each; Sharp zeroes them.
        mouseClick(smooth)
        let p = win.points[2]
        const prev = win.points[1], next = win.points[3]
        const slope = (next.speed - prev.speed) / (next.pos - prev.pos)
        compare(p.corner, false)
        fuzzyCompare(p.outDx, (next.pos - p.pos) / 3, 1e-9)
        fuzzyCompare(p.outDy, slope * (next.pos - p.pos) / 3, 1e-9)
        fuzzyCompare(p.inDx, -(p.pos - prev.pos) / 3, 1e-9)
        fuzzyCompare(p.inDy, -slope * (p.pos - prev.pos) / 3, 1e-9)
        verify(smooth.checked && !sharp.checked)
        compare(win.selectedPoint, 2)
        mouseClick(sharp)
        p = win.points[2]
        compare([p.corner, p.inDx, p.inDy, p.outDx, p.outDy], [true, 0, 0, 0, 0])

        // Smooth on the first point: no in-handle, the out-handle toward the next point.
        win.selectedPoint = 0
        verify(!del.enabled)
        mouseClick(smooth)
        p = win.points[0]
        compare(p.inDx, 0)
        fuzzyCompare(p.outDx, win.points[1].pos / 3, 1e-9)
        fuzzyCompare(p.outDy, (win.points[1].speed - p.speed), 1e-9)
        win.deleteSelected()
        compare(win.points.length, 4, "an end point is never deleted")

        mouseClick(child(win, "resetButton"))
        compare(win.selectedPoint, -1)
        sameCurve(win.points, line([[0, 1], [1, 1]]))
        compare(JSON.stringify(EditorState.speedCurvePoints), JSON.stringify(win.points))
    }

    function test_aPointAddedWhereTheCubicOvershootsIsClampedByTheCommit() {
        openOn(0)
        win.points = [{ pos: 0, speed: 1, inDx: 0, inDy: 0, outDx: 0.2, outDy: 12, corner: false },
                      { pos: 1, speed: 1, inDx: -0.2, inDy: 12, outDx: 0, outDy: 0, corner: false }]
        win.commit()
        verify(win.speedAtPos(0.5) > 8)
        win.addPointAt(0.5)
        compare(win.points[1].speed, 8)
    }

    function test_graphPlayheadScrubsLive() {
        openOn(0)
        const grab = child(win, "graphPlayheadDrag")
        const head = child(win, "graphPlayhead")
        const w = plot().width
        compare(head.x, 0)
        mousePress(grab, grab.width / 2, 40)
        // A drag begins with the first small step of the pointer.
        mouseMove(plot(), 3, 40, -1, Qt.LeftButton)
        for (const x of [w * 0.25, w * 0.5, w * 0.75]) {
            mouseMove(plot(), x, 40, -1, Qt.LeftButton)
            fuzzyCompare(head.x, x, 4)
            // The audition follows during the drag, not at the release.
            fuzzyCompare(EditorState.speedCurveSourcePosition, head.x / w, 0.002)
        }
        mouseMove(plot(), w + 300, 40, -1, Qt.LeftButton)
        compare(head.x, w - Theme.playheadLineWidth)
        fuzzyCompare(EditorState.speedCurveSourcePosition, (w - Theme.playheadLineWidth) / w, 0.002)
        mouseRelease(plot(), w + 300, 40)
        // Back on its binding once let go.
        EditorState.seekSpeedCurvePreviewAtSource(0.2)
        fuzzyCompare(head.x, 0.2 * w, 1)
    }

    function test_stripScrubsAndClampsPastItsEnds() {
        openOn(0)
        const strip = child(win, "strip")
        mousePress(strip, strip.width / 2, 20)
        fuzzyCompare(EditorState.speedCurveSourcePosition, 0.5, 0.002)
        mouseMove(strip, strip.width + 200, 20, -1, Qt.LeftButton)
        fuzzyCompare(EditorState.speedCurveSourcePosition, 1, 0.002)
        mouseMove(strip, -200, 20, -1, Qt.LeftButton)
        compare(EditorState.speedCurveSourcePosition, 0)
        mouseRelease(strip, -200, 20)
        const head = child(win, "stripPlayhead")
        EditorState.seekSpeedCurvePreviewAtSource(0.5)
        fuzzyCompare(head.x, strip.width / 2, 1)
    }

    // The audition plays the clip alone; its clock moves the position and the playheads.
    function test_playAdvancesTheAudition() {
        openOn(0)
        const play = child(win, "playButton")
        compare(play.tooltip, "Play")
        mouseClick(play)
        verify(EditorState.speedCurvePlaying)
        compare(play.tooltip, "Pause")
        tryVerify(() => EditorState.speedCurvePosition > 0.3, 10000, "the audition clock runs")
        verify(child(win, "graphPlayhead").x > 0)
        mouseClick(play)
        verify(!EditorState.speedCurvePlaying)
        const held = EditorState.speedCurvePosition
        wait(50)
        compare(EditorState.speedCurvePosition, held)
    }

    function test_applyAddsTheRetimedCopyInOneStepAndCloses() {
        const at = openOn(0)
        const name = at.data.name
        win.points = line([[0, 2], [1, 2]])
        win.commit()
        compare(child(win, "lengthReadout").text, "3.00s → 1.50s")
        const steps = ToolFixtures.undoCount()
        const tracks = EditorState.tracks.length
        mouseClick(child(win, "applyButton"))
        tryVerify(() => !win.visible, 5000, "the window closes once applied")
        verify(!EditorState.speedCurveSessionActive)
        compare(ToolFixtures.undoCount(), steps + 1)
        compare(ToolFixtures.undoText(), "Custom speed applied")
        compare(EditorState.tracks.length, tracks + 1)
        const copy = findClip(name + " (retimed)")
        verify(copy !== null)
        compare(copy.track, at.track)
        fuzzyCompare(copy.data.duration, 1.5, 1e-3)
        verify(findClip(name) !== null)
        EditorState.undo()
        compare(findClip(name + " (retimed)"), null)
        compare(EditorState.tracks.length, tracks)
    }

    function test_cancelDiscardsTheCurve() {
        openOn(0)
        win.points = line([[0, 4], [1, 4]])
        win.commit()
        const steps = ToolFixtures.undoCount()
        const names = clipNames()
        mouseClick(child(win, "cancelButton"))
        tryVerify(() => !win.visible, 5000)
        verify(!EditorState.speedCurveSessionActive)
        compare(EditorState.speedCurvePoints.length, 0)
        compare(ToolFixtures.undoCount(), steps)
        compare(clipNames(), names)
        // Opened again, the clip's own constant speed comes back with no selection.
        openOn(0)
        sameCurve(win.points, line([[0, 1], [1, 1]], false))
        compare(win.selectedPoint, -1)
    }

    function test_screenshots() {
        win.width = 900
        win.height = 720
        inBothPalettes(dark => {
            openOn(0)
            tryVerify(() => child(win, "frameImage").status === Image.Ready
                      && EditorState.speedCurveFrameSize.width > 0, 15000)
            win.addPointAt(0.4)
            win.points = win.clonePoints().map((p, i) => Object.assign(p, { speed: [1, 3, 0.5][i] }))
            win.commit()
            win.selectedPoint = 1
            win.setSelectedCorner(false)
            EditorState.seekSpeedCurvePreviewAtSource(0.3)
            tryVerify(() => EditorState.speedCurveFrameSize.width > 0, 15000)
            verify(TestSupport.waitForStill(win.contentItem), "the window settles")
            shoot(win, "speedcurve-video-" + (dark ? "dark" : "light"))
            win.close()
            openOn(1)
            tryVerify(() => child(win, "waveCanvas").peaks.length > 0, 20000)
            shoot(win, "speedcurve-audio-" + (dark ? "dark" : "light"))
            win.close()
        })
    }
}
