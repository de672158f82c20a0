import QtQuick
import QtTest
import Tovel

// The waveform item over a source of its own: the bars it makes of given peaks, and the slice, the
// peaks asked and the bars after a sequence of zoom, scroll and trim steps equal those of an item
// built from scratch with the last inputs, asking the source again only when the slice changed.
Item {
    id: root
    width: 1000
    height: 300

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // Peaks that depend on the source time, so that a wrong window shows as other values; or the
    // fixed list a test sets.
    QtObject {
        id: peakSource
        property var fixed: null
        property var calls: []
        function waveformPeaksRange(path, startSeconds, durSeconds, buckets) {
            calls.push([path, startSeconds, durSeconds, buckets])
            if (fixed)
                return fixed
            const values = []
            for (let i = 0; i < buckets; ++i) {
                const t = startSeconds + (i + 0.5) * durSeconds / buckets
                values.push(Math.abs(Math.sin(t * 3)))
            }
            return values
        }
    }

    Component {
        id: waveComponent
        ClipWaveform {
            source: peakSource
            height: 40
            path: "/sound.wav"
        }
    }

    TestCase {
        name: "ClipWaveform"
        when: windowShown

        function init() {
            peakSource.fixed = null
            peakSource.calls = []
        }

        function make(props) {
            const wave = createTemporaryObject(waveComponent, root, props)
            verify(wave !== null)
            return wave
        }

        // Body 4 px wide over 4 s, no view: one column per pixel, each the loudest peak it covers.
        function test_bars_data() {
            return [
                { tag: "one peak per column", peaks: [1, 0.5, 0, 0.01],
                  bars: [[0, 2, 1, 36], [1, 11, 1, 18]] },
                { tag: "fewer peaks than columns: each spread", peaks: [1, 0.5],
                  bars: [[0, 2, 1, 36], [1, 2, 1, 36], [2, 11, 1, 18], [3, 11, 1, 18]] },
                { tag: "more peaks than columns: the loudest", peaks: [0.1, 1, 0, 0, 0, 0.5, 0, 0],
                  bars: [[0, 2, 1, 36], [2, 11, 1, 18]] },
                { tag: "silence draws nothing", peaks: [0, 0, 0, 0], bars: [] },
                { tag: "no peaks", peaks: [], bars: [] }
            ]
        }

        function test_bars(data) {
            peakSource.fixed = data.peaks
            const wave = make({ width: 4, inPoint: 0, outPoint: 4 })
            const bars = wave.bars().map(r => [r.x, r.y, r.width, r.height])
            compare(bars.length, data.bars.length, JSON.stringify(bars))
            for (let i = 0; i < bars.length; ++i)
                for (let k = 0; k < 4; ++k)
                    fuzzyCompare(bars[i][k], data.bars[i][k], 1e-4)
        }

        // Each step sets some inputs; a zoom step scales the body and its place, a scroll step moves
        // the view, a trim changes the source window and the width.
        function test_stepsEqualAFreshItem_data() {
            const start = { width: 2000, worldX: 500, inPoint: 0, outPoint: 40, viewX: 0, viewW: 800 }
            return [
                { tag: "zoom in and out", start: start,
                  steps: [{ width: 2300, worldX: 575 }, { width: 2645, worldX: 661.25 }, { width: 2300, worldX: 575 }] },
                { tag: "scroll by whole views", start: start,
                  steps: [{ viewX: 800 }, { viewX: 1600 }, { viewX: 2400 }, { viewX: 3200 }] },
                { tag: "scroll back past the start", start: start, steps: [{ viewX: 2400 }, { viewX: -800 }] },
                { tag: "trim the head and the tail", start: start,
                  steps: [{ inPoint: 4, width: 1800, worldX: 700 }, { outPoint: 30, width: 1300 }] },
                { tag: "zoom, then scroll, then trim", start: start,
                  steps: [{ width: 8000, worldX: 2000 }, { viewX: 2900 }, { inPoint: 10, width: 6000, worldX: 4000 }] },
                { tag: "away from the view and back after a zoom", start: start,
                  steps: [{ active: false }, { width: 4000, worldX: 1000 }, { active: true, viewX: 1500 }] },
                { tag: "the view goes away", start: start, steps: [{ viewW: 0 }] },
                { tag: "another file", start: start, steps: [{ path: "/other.wav" }] },
                { tag: "no file", start: start, steps: [{ path: "" }] }
            ]
        }

        function snapshot(wave) {
            return { x: wave.sliceX, width: wave.sliceWidth, peaks: Array.from(wave.peaks),
                     bars: wave.bars().map(r => [r.x, r.y, r.width, r.height]) }
        }

        function test_stepsEqualAFreshItem(data) {
            const wave = make(data.start)
            snapshot(wave)
            const inputs = Object.assign({}, data.start)
            for (const step of data.steps) {
                Object.assign(inputs, step)
                for (const key in step)
                    wave[key] = step[key]
                snapshot(wave)
            }
            const lastAsked = peakSource.calls.length > 0 ? peakSource.calls[peakSource.calls.length - 1] : null
            const stepped = snapshot(wave)
            peakSource.calls = []
            const fresh = snapshot(make(inputs))
            compare(stepped.x, fresh.x)
            compare(stepped.width, fresh.width)
            compare(stepped.peaks.length, fresh.peaks.length)
            for (let i = 0; i < fresh.peaks.length; ++i)
                fuzzyCompare(stepped.peaks[i], fresh.peaks[i], 1e-6)
            compare(JSON.stringify(stepped.bars), JSON.stringify(fresh.bars))
            if (inputs.path !== "")
                compare(JSON.stringify(lastAsked), JSON.stringify(peakSource.calls[0]))
        }

        // A step that keeps the slice asks nothing; several inputs changed at once ask once.
        function test_asksOnlyWhenTheSliceChanges() {
            const wave = make({ width: 20000, worldX: 0, inPoint: 0, outPoint: 400, viewX: 3000, viewW: 800 })
            compare(wave.sliceX, 2560)
            compare(wave.sliceWidth, 1536)
            compare(peakSource.calls.length, 1)
            wave.viewX = 3010
            wave.peaks
            compare(peakSource.calls.length, 1, "scrolled by less than a step")
            wave.width = 23000
            wave.worldX = 10
            wave.viewX = 3400
            wave.peaks
            compare(peakSource.calls.length, 2, "one zoom step")
            wave.revision = 1
            wave.peaks
            compare(peakSource.calls.length, 3, "the source has more")
            wave.active = false
            wave.viewX = 9000
            wave.peaks
            compare(peakSource.calls.length, 3, "inactive")
            compare(wave.sliceX, 8704, "the slice follows")
            compare(wave.peaks.length, 0, "nothing drawn away from the view")
        }

        // The bars show on screen in the item's colour, and silence clears them.
        function test_drawsItsBars() {
            peakSource.fixed = [1, 1, 1, 1]
            const wave = make({ width: 4, inPoint: 0, outPoint: 4, color: "#ff00ff00" })
            tryVerify(() => grabImage(root).pixel(Math.round(wave.x + 1), 20).g > 0.9, 5000, "bars drawn")
            peakSource.fixed = [0, 0, 0, 0]
            wave.revision = 1
            tryVerify(() => grabImage(root).pixel(Math.round(wave.x + 1), 20).g < 0.1, 5000, "bars cleared")
        }
    }
}
