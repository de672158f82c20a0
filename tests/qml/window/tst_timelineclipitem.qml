import QtQuick
import QtTest
import Tovel
import TovelTest

// One timeline clip item and one filmstrip against the recording EditorState, in a panel made of
// the members the item uses: the name band, the waveform slice over the viewport and the peaks it
// asks for, the trim minimum at two zooms, the clip menu following the controller's capabilities,
// and the filmstrip's tile grid.
Item {
    id: root
    width: 1000
    height: 300

    // What the clip item takes from the timeline panel, set by each test.
    Item {
        id: stubPanel
        property var tracks: []
        property real zoom: 1
        readonly property real pxPerSecond: Theme.pixelsPerSecondBase * zoom
        property int effectDropTrackIndex: -1
        property int effectDropClipIndex: -1
        property real timelineViewX: 0
        property real timelineViewW: 800
        property bool moveFollowActive: false
        property int moveLeaderTrack: -1
        property int moveLeaderClip: -1
        property real moveFollowDeltaX: 0
        property int dropTrackIndex: -1
        property real dropStartSeconds: 0
        function clipColor(type) {
            return type === "audio" ? Theme.clipAudio : type === "text" ? Theme.clipText : Theme.clipVideoPlaceholder
        }
        function trackIndexAtY(y) { return y >= 0 && y < row.height ? 0 : -1 }
        function totalTracksHeight() { return row.height }
        function showLandingPreview(t, s, d) { dropTrackIndex = t; dropStartSeconds = s }
        function clearLandingPreview() { dropTrackIndex = -1 }
        function beginMoveFollow(t, c) { moveFollowActive = true }
        function updateMoveFollow(dx) { moveFollowDeltaX = dx }
        function clearMoveFollow() { moveFollowActive = false }

        width: root.width
        height: root.height

        Column {
            id: column
            width: parent.width
            Item {
                id: row
                width: 200000
                height: 65
            }
        }
    }

    Component {
        id: clipComponent
        TimelineClipItem {
            panel: stubPanel
            timelineColumn: column
            trackIndex: 0
            index: 0
        }
    }
    Component {
        id: filmstripComponent
        ClipFilmstrip {}
    }

    WindowTestCase {
        id: testCase
        name: "TimelineClipItem"

        function prepare() {
            EditorState.clearDrawingCalls()
            EditorState.waveformLevel = 0.5
            EditorState.separateAudioAvailable = false
            EditorState.unlinkAvailable = false
            stubPanel.zoom = 1
            stubPanel.timelineViewX = 0
            stubPanel.timelineViewW = 800
            stubPanel.effectDropTrackIndex = -1
            stubPanel.effectDropClipIndex = -1
            row.height = 65
        }

        // One clip on one track: the map's keys as the controller gives them, over the defaults.
        function openClip(type, clip, rowHeight) {
            row.height = rowHeight || 65
            const map = Object.assign({ name: "clip", path: "", kind: type === "shape" ? "shape" : type, start: 0,
                                        duration: 4, inPoint: 0, outPoint: 4, sourceDuration: 4, fadeIn: 0,
                                        fadeOut: 0, filmstripPath: "", textContent: "", effects: [], linked: false },
                                      clip || {})
            stubPanel.tracks = [{ type: type, showWaveform: false, clips: [map] }]
            EditorState.tracks = stubPanel.tracks
            const item = createTemporaryObject(clipComponent, row)
            verify(item !== null)
            return item
        }

        function test_nameBandHeight_data() {
            return [
                { tag: "65 px row", type: "video", rowHeight: 65, effects: [], band: 20 },
                { tag: "65 px row with effects: half the item", type: "video", rowHeight: 65, effects: [{ label: "Blur" }], band: 31 },
                { tag: "50 px row", type: "audio", rowHeight: 50, effects: [], band: 20 },
                { tag: "50 px row with effects", type: "audio", rowHeight: 50, effects: [{ label: "Blur" }], band: 23.5 },
                { tag: "25 px row", type: "shape", rowHeight: 25, effects: [], band: 11 },
                { tag: "130 px row with effects: the wanted height", type: "video", rowHeight: 130, effects: [{}], band: 32 }
            ]
        }

        function test_nameBandHeight(data) {
            const item = openClip(data.type, { effects: data.effects, filmstripPath: "/strip.jpg" }, data.rowHeight)
            fuzzyCompare(item.headerBandHeight, data.band, 1e-9)
            const band = find("nameBand", item)
            verify(band.visible)
            fuzzyCompare(band.height, data.band, 1e-9)
            fuzzyCompare(find("waveformHost", item).y, data.band, 1e-9)
            if (data.type !== "audio")
                fuzzyCompare(find("clipFilmstrip", item).mapToItem(item, 0, 0).y, data.band, 1e-9)
            compare(find("effectLine", item).visible, data.effects.length > 0)
        }

        function test_labels_data() {
            return [
                { tag: "effects, one without label", type: "video", clip: { name: "Beach", effects: [{ label: "Blur" }, {}] },
                  object: "effectLine", text: "Blur · Effect" },
                { tag: "empty subtitle name", type: "subtitle", clip: { name: "" }, object: "clipTitle", text: "Subtitles" },
                { tag: "text content first", type: "text", clip: { name: "n", textContent: "<b>Hi</b>" },
                  object: "clipTitle", text: "<b>Hi</b>" },
                { tag: "empty text content falls back to the name", type: "text", clip: { name: "Title", textContent: "" },
                  object: "clipTitle", text: "Title" }
            ]
        }

        function test_labels(data) {
            const item = openClip(data.type, data.clip, 25)
            const label = find(data.object, item)
            compare(label.text, data.text)
            compare(label.textFormat, Text.PlainText)
            compare(find("nameBand", item).visible, data.type === "video")
        }

        // A label keeps its own width while it fits and is cut to its room when it does not, as the
        // zoom narrows and widens the clip again.
        function test_labelCutOnlyWhenNarrow_data() {
            return [
                { tag: "media name", type: "video", object: "clipName" },
                { tag: "effect line", type: "video", object: "effectLine" },
                { tag: "title", type: "text", object: "clipTitle" }
            ]
        }

        function test_labelCutOnlyWhenNarrow(data) {
            const longName = "A name long enough to be cut"
            const item = openClip(data.type, { name: longName, textContent: longName, duration: 8, effects: [{ label: longName }] }, 65)
            const label = find(data.object, item)
            const room = () => label.parent.width
            verify(label.implicitWidth > 40)
            verify(room() > label.implicitWidth)
            verify(!label.elided)
            compare(label.width, label.implicitWidth)
            for (const zoom of [0.1, 1, 0.25, 4]) {
                stubPanel.zoom = zoom
                const cut = room() < label.implicitWidth
                compare(label.elided, cut, "zoom " + zoom)
                compare(label.width, cut ? room() : label.implicitWidth, "zoom " + zoom)
            }
        }

        // The ramps dim the triangle on the fade's side of their slope and leave the rest of the
        // body as it is: fade-in from the start's top corner, fade-out from the end's.
        function test_fadeRampsDimTheirTriangle() {
            const item = openClip("text", { name: "", duration: 4, fadeIn: 1, fadeOut: 1 }, 65)
            TestSupport.waitForFrame(item)
            const w = item.width
            const shade = (x, y) => {
                const at = item.mapToItem(root, x, y)
                const p = grabImage(root).pixel(Math.round(at.x), Math.round(at.y))
                return p.r + p.g + p.b
            }
            const clear = shade(w / 2, 50)
            for (const [x, y] of [[4, 8], [30, 6], [4, 45]])
                verify(shade(x, y) < clear * 0.8, "fade-in dims " + x + "," + y)
            for (const [x, y] of [[w - 4, 8], [w - 30, 6], [w - 4, 45]])
                verify(shade(x, y) < clear * 0.8, "fade-out dims " + x + "," + y)
            for (const [x, y] of [[46, 50], [w - 46, 50], [60, 10], [w - 60, 10]])
                verify(Math.abs(shade(x, y) - clear) < 0.05, "clear at " + x + "," + y)
        }

        // Clip at x = start * 50 + 1.5, as wide as its duration * 50 - 3; the slice reaches one step
        // of 256 px past the viewport on both sides, at most 4096 px.
        function test_waveformSlice_data() {
            return [
                { tag: "whole short clip in view", start: 0, duration: 20, inPoint: 0, outPoint: 20, vx: 0, vw: 800,
                  left: 0, width: 997, call: [0, 20, 997] },
                { tag: "long clip scrolled", start: 0, duration: 200, inPoint: 0, outPoint: 200, vx: 3000, vw: 800,
                  left: 2560, width: 1536, call: [2560 * 200 / 9997, 1536 * 200 / 9997, 1536] },
                { tag: "scrolled by less than a step asks the same", start: 0, duration: 200, inPoint: 0, outPoint: 200,
                  vx: 3010, vw: 800, left: 2560, width: 1536, call: [2560 * 200 / 9997, 1536 * 200 / 9997, 1536] },
                { tag: "no viewport yet: capped", start: 0, duration: 200, inPoint: 0, outPoint: 200, vx: 0, vw: 0,
                  left: 0, width: 4096, call: [0, 4096 * 200 / 9997, 4096] },
                { tag: "very wide viewport: capped", start: 0, duration: 200, inPoint: 0, outPoint: 200, vx: 0, vw: 6000,
                  left: 0, width: 4096, call: [0, 4096 * 200 / 9997, 4096] },
                { tag: "trimmed window", start: 0, duration: 20, inPoint: 10, outPoint: 30, vx: 0, vw: 800,
                  left: 0, width: 997, call: [10, 20, 997] },
                // A clip away from the view is hidden and asks for nothing.
                { tag: "far right of the view: 1 px", start: 100, duration: 20, inPoint: 0, outPoint: 20, vx: 0, vw: 800,
                  left: 0, width: 1, call: null },
                { tag: "far left of the view: 1 px", start: 0, duration: 20, inPoint: 0, outPoint: 20, vx: 3000, vw: 800,
                  left: 2560, width: 1, call: null },
                { tag: "empty source window", start: 0, duration: 20, inPoint: 5, outPoint: 5, vx: 0, vw: 800,
                  left: 0, width: 997, call: null },
                { tag: "no path", start: 0, duration: 20, inPoint: 0, outPoint: 20, vx: 0, vw: 800, path: "",
                  left: 0, width: 997, call: null }
            ]
        }

        function test_waveformSlice(data) {
            stubPanel.timelineViewX = data.vx
            stubPanel.timelineViewW = data.vw
            const item = openClip("audio", { start: data.start, duration: data.duration, inPoint: data.inPoint,
                                             outPoint: data.outPoint, sourceDuration: 300,
                                             path: data.path !== undefined ? data.path : "/sound.wav" }, 50)
            const canvas = find("waveformCanvas", item)
            compare(canvas.sliceX, data.left)
            compare(canvas.sliceWidth, data.width)
            compare(canvas.height, 47 - 20)
            const calls = EditorState.drawingCallsTo("waveformPeaksRange")
            if (data.call === null) {
                compare(calls.length, 0)
                compare(canvas.peaks.length, 0)
                return
            }
            verify(calls.length > 0)
            const last = calls[calls.length - 1].args
            compare(last[0], "/sound.wav")
            fuzzyCompare(last[1], data.call[0], 1e-9)
            fuzzyCompare(last[2], data.call[1], 1e-9)
            compare(last[3], data.call[2])
            compare(canvas.peaks.length, data.call[2])
        }

        // Away from the view an item is transparent and does not follow zoom steps; back in view
        // it stands and is drawn at the zoom of the moment, fades and handles with it.
        function test_itemAwayFromTheViewFollowsOnlyInView() {
            stubPanel.timelineViewX = 0
            stubPanel.timelineViewW = 800
            stubPanel.zoom = 1
            const item = openClip("video", { start: 100, duration: 4, fadeIn: 1, fadeOut: 2 }, 65)
            EditorState.selectClip(0, 0)
            const body = find("clipBackground", item)
            const fadeIn = find("fadeInCanvas", item)
            compare(item.opacity, 0)
            compare(body.width, item.width)
            const width = item.width
            stubPanel.zoom = 2
            compare(item.width, width, "the item away stays as it was")
            stubPanel.timelineViewX = 10000 - 100
            compare(item.opacity, 1)
            fuzzyCompare(item.x, 10000 + Theme.clipSelectionRingWidth, 1e-9)
            fuzzyCompare(item.width, 400 - 2 * Theme.clipSelectionRingWidth, 1e-9)
            fuzzyCompare(body.width, item.width, 1e-9)
            fuzzyCompare(fadeIn.width, 100, 1e-9)
            fuzzyCompare(find("fadeOutCanvas", item).width, 200, 1e-9)
            fuzzyCompare(find("fadeOutHandle", item).x, item.width - 200 - 6.5, 1e-9)
            fuzzyCompare(find("clipMouse", item).width, item.width - 28, 1e-9)
            stubPanel.timelineViewX = 0
            stubPanel.zoom = 1
        }

        function test_waveformAsksAgainOnlyForItsFile() {
            const item = openClip("audio", { path: "/sound.wav" }, 50)
            const wave = find("waveformCanvas", item)
            const asked = () => EditorState.drawingCallsTo("waveformPeaksRange").length
            // Reading the peaks takes what is pending, as the next frame would.
            const count = wave.peaks.length
            verify(count > 0)
            const before = asked()
            EditorState.waveformRangeReady("/other.wav")
            compare(wave.peaks.length, count)
            compare(asked(), before)
            EditorState.waveformRangeReady("/sound.wav")
            compare(item.decodeRevision, 1)
            compare(wave.peaks.length, count)
            compare(asked(), before + 1)
            // A video clip without the waveform switched on asks for nothing.
            const video = openClip("video", { path: "/film.mp4" })
            const n = asked()
            verify(!find("waveformHost", video).visible)
            EditorState.waveformRangeReady("/film.mp4")
            compare(find("waveformCanvas", video).peaks.length, 0)
            compare(asked(), n)
        }

        function test_waveformPaintsItsPeaks() {
            EditorState.waveformLevel = 1
            const item = openClip("audio", { path: "/sound.wav" }, 50)
            const canvas = find("waveformCanvas", item)
            TestSupport.waitForFrame(item)
            tryVerify(() => {
                // Middle of the waveform strip: white bars over the purple body.
                const at = item.mapToItem(root, 50, 20 + 27 / 2)
                const mid = grabImage(root).pixel(Math.round(at.x), Math.round(at.y))
                return mid.g > 0.7
            }, 5000, "the bars are drawn")
            EditorState.waveformLevel = 0
            EditorState.waveformRangeReady("/sound.wav")
            tryVerify(() => {
                const at = item.mapToItem(root, 50, 20 + 27 / 2)
                const mid = grabImage(root).pixel(Math.round(at.x), Math.round(at.y))
                return mid.g < 0.5
            }, 5000, "silence clears the bars")
        }

        function test_fadeRampsAndBorders() {
            const item = openClip("video", { fadeIn: 1, fadeOut: 0.005, duration: 4 })
            const fadeIn = find("fadeInCanvas", item)
            compare(fadeIn.width, 50)
            verify(fadeIn.visible)
            // 0.25 px at zoom 1 draws no ramp.
            verify(!find("fadeOutCanvas", item).visible)
            const body = find("clipBackground", item)
            compare(body.border.width, 0)
            EditorState.selectClip(0, 0)
            tryCompare(body.border, "width", Theme.clipSelectionRingWidth)
            compareColor(body.border.color, Theme.primary)
            stubPanel.effectDropTrackIndex = 0
            stubPanel.effectDropClipIndex = 0
            compareColor(body.border.color, Theme.clipEffect)
            tryCompare(body.border, "width", Theme.borderWidthFocus)
            verify(find("effectDropOverlay", item).visible)
        }

        // Dragging a start handle far past the end, or an end handle far before the start, stops
        // at the shortest clip the zoom allows.
        function test_trimMinimum_data() {
            return [
                { tag: "zoom 1", zoom: 1, start: 2, duration: 4, minimum: 1.12 },
                { tag: "zoom 40", zoom: 40, start: 0.05, duration: 0.3, minimum: 0.1 }
            ]
        }

        function test_trimMinimum(data) {
            stubPanel.zoom = data.zoom
            const item = openClip("video", { start: data.start, duration: data.duration })
            fuzzyCompare(item.minDurationSeconds, data.minimum, 1e-9)
            EditorState.selectClip(0, 0)
            const left = find("leftTrimMouse", item)
            mousePress(left, left.width / 2, left.height / 2)
            compare(EditorState.callsTo("beginPreviewDrag").length, 1)
            mouseMove(left, left.width / 2 + 100000, left.height / 2)
            mouseRelease(left, left.width / 2 + 100000, left.height / 2)
            const starts = EditorState.callsTo("trimClipLeft")
            verify(starts.length > 0)
            fuzzyCompare(starts[starts.length - 1].args[2], data.start + data.duration - data.minimum, 1e-6)
            const right = find("rightTrimMouse", item)
            mousePress(right, right.width / 2, right.height / 2)
            mouseMove(right, right.width / 2 - 100000, right.height / 2)
            mouseRelease(right, right.width / 2 - 100000, right.height / 2)
            const ends = EditorState.callsTo("trimClipRight")
            verify(ends.length > 0)
            fuzzyCompare(ends[ends.length - 1].args[2], data.start + data.minimum, 1e-6)
            compare(EditorState.callsTo("commitPreviewDrag").length, 2)
        }

        // The edges of an unselected clip show the trim pointer sized to the clip, and an item
        // destroyed while showing it puts the normal pointer back.
        function test_trimPointer() {
            const item = openClip("video", { start: 2, duration: 4 })
            const right = find("rightTrimMouse", item)
            mouseMove(right, right.width / 2 - 2, right.height / 2)
            mouseMove(right, right.width / 2, right.height / 2)
            tryCompare(item, "trimCursorSide", 1)
            compare(EditorState.callsTo("setTimelineTrimCursor").map(c => c.args), [[1, 62]])
            row.height = 50
            compare(EditorState.callsTo("setTimelineTrimCursor").map(c => c.args), [[1, 62], [1, 47]])
            item.destroy()
            tryVerify(() => EditorState.callsTo("setTimelineTrimCursor").length === 3)
            compare(EditorState.callsTo("setTimelineTrimCursor")[2].args, [0, 0])
        }

        function test_menuFollowsCapabilities_data() {
            return [
                { tag: "plain video", type: "video", linked: false, separate: false, unlink: false, shown: [] },
                { tag: "video with separable audio", type: "video", linked: false, separate: true, unlink: false,
                  shown: ["menuSeparateAudio"] },
                { tag: "linked video", type: "video", linked: true, separate: true, unlink: true,
                  shown: ["menuSeparateAudio", "menuUnlink"] },
                { tag: "linked clip, nothing to unlink", type: "video", linked: true, separate: false, unlink: false, shown: [] },
                { tag: "audio never separates", type: "audio", linked: true, separate: true, unlink: true,
                  shown: ["menuUnlink"] }
            ]
        }

        function test_menuFollowsCapabilities(data) {
            EditorState.separateAudioAvailable = data.separate
            EditorState.unlinkAvailable = data.unlink
            const item = openClip(data.type, { linked: data.linked }, 65)
            const area = find("clipMouse", item)
            mouseClick(area, 30, 30, Qt.RightButton)
            compare(EditorState.callsTo("selectClip").map(c => c.args), [[0, 0]])
            const menu = area.contextMenu
            compare(menu.objectName, "clipContextMenu")
            tryVerify(() => menu.opened)
            for (const name of ["menuSeparateAudio", "menuUnlink"]) {
                const entry = find(name, menu.contentItem)
                const shown = data.shown.indexOf(name) >= 0
                compare(entry.visible, shown, name)
                compare(entry.height, shown ? Theme.controlHeightSm + Theme.spacingSm : 0, name)
            }
            for (const name of ["menuSplit", "menuCut", "menuCopy", "menuDuplicate", "menuDelete"])
                verify(find(name, menu.contentItem).visible, name)
            const entry = find("menuDuplicate", menu.contentItem)
            mouseClick(entry)
            compare(EditorState.callsTo("duplicateSelectedClip").length, 1)
            tryVerify(() => !menu.visible)
        }

        // ---- the filmstrip's grid

        function openStrip(props) {
            const strip = createTemporaryObject(filmstripComponent, root,
                                                Object.assign({ height: 40, filmstripPath: "/strip.jpg" }, props))
            verify(strip !== null)
            return strip
        }

        function test_filmstripGrid_data() {
            const clip = { width: 500, inPoint: 10, outPoint: 20, sourceDuration: 60, sourcePath: "/film.mp4" }
            return [
                { tag: "trimmed head, no viewport", props: clip, origin: -500, total: 25, first: 4, count: 5, level: 1,
                  frames: [1, 1, 2, 2, 2], tile: [1, 5] },
                { tag: "viewport over the body", props: Object.assign({ worldX: 1000, viewX: 1100, viewW: 300 }, clip),
                  origin: -500, total: 25, first: 4, count: 5, level: 1, frames: [1, 1, 2, 2, 2], tile: [1, 5] },
                { tag: "viewport one tile further: overscan of one", props: Object.assign({ worldX: 1000, viewX: 1300, viewW: 300 }, clip),
                  origin: -500, total: 25, first: 5, count: 4, level: 1, frames: [1, 2, 2, 2], tile: null },
                { tag: "viewport far right of the clip", props: Object.assign({ worldX: 1000, viewX: 9000, viewW: 300 }, clip),
                  origin: -500, total: 25, first: 8, count: 0, level: 1, frames: [], tile: null },
                { tag: "viewport far left of the clip", props: Object.assign({ worldX: 1000, viewX: -9000, viewW: 300 }, clip),
                  origin: -500, total: 25, first: 4, count: 0, level: 1, frames: [], tile: null },
                { tag: "viewport ending just left of the clip", props: Object.assign({ worldX: 1000, viewX: 600, viewW: 300 }, clip),
                  origin: -500, total: 25, first: 4, count: 5, level: 1, frames: [1, 1, 2, 2, 2], tile: [1, 5] },
                { tag: "no source window: frames repeat", props: { width: 1200, frameCount: 8 },
                  origin: 0, total: 10, first: 0, count: 8, level: 0, frames: [0, 1, 2, 3, 4, 5, 6, 7], tile: null },
                { tag: "an image", props: { width: 500, frameCount: 1 },
                  origin: 0, total: 5, first: 0, count: 1, level: 0, frames: [0], tile: null },
                { tag: "width 0", props: { width: 0, inPoint: 0, outPoint: 10, sourceDuration: 10 },
                  origin: 0, total: 0, first: 0, count: 0, level: 0, frames: [], tile: null },
                { tag: "fine level is -3", props: { width: 1000, inPoint: 0, outPoint: 1, sourceDuration: 1, sourcePath: "/film.mp4" },
                  origin: 0, total: 9, first: 0, count: 8, level: -3, frames: [0, 1, 2, 3, 4, 5, 6, 7], tile: [-3, 0] },
                { tag: "coarse level is 14", props: { width: 500, inPoint: 0, outPoint: 100000, sourceDuration: 100000,
                                                      sourcePath: "/film.mp4" },
                  origin: 0, total: 5, first: 0, count: 5, level: 14, frames: [0, 2, 4, 6, 7], tile: [14, 0] }
            ]
        }

        function test_filmstripGrid(data) {
            const strip = openStrip(data.props)
            fuzzyCompare(strip.stripOriginX, data.origin, 1e-9)
            compare(strip.totalTiles, data.total)
            compare(strip.firstVisibleTile, data.first)
            compare(strip.visibleTileCount, data.count)
            compare(strip.tileLevel, data.level)
            const tiles = strip.drawnTiles()
            compare(tiles.length, data.count)
            compare(tiles.map(t => t.index), Array.from({ length: data.count }, (_, i) => data.first + i))
            compare(tiles.map(t => t.frame), data.frames)
            compare(tiles.map(t => strip.frameForTile(t.index)), data.frames)
            for (const t of tiles)
                fuzzyCompare(t.x, strip.stripOriginX + t.index * strip.frameWidth, 1e-9)
            const frameCalls = EditorState.drawingCallsTo("filmstripFrameUrl").map(c => c.args)
            for (let i = 0; i < tiles.length; ++i)
                verify(frameCalls.some(a => a[0] === "/strip.jpg" && a[1] === data.frames[i]
                                            && a[2] === strip.frameCount))
            const tileCalls = EditorState.drawingCallsTo("filmstripTileUrl").map(c => c.args)
            if (data.tile === null && !data.props.sourcePath) {
                compare(tileCalls.length, 0)
            } else if (data.tile !== null) {
                // The first tile's on-demand frame.
                verify(tileCalls.some(a => a[0] === "/film.mp4" && a[1] === data.tile[0] && a[2] === data.tile[1]),
                       JSON.stringify(tileCalls))
            }
        }

        function test_filmstripRefreshAndPlaceholder() {
            const strip = openStrip({ width: 500, inPoint: 0, outPoint: 10, sourceDuration: 10, sourcePath: "/film.mp4" })
            verify(strip.loading)
            verify(find("filmstripSkeleton", strip).visible)
            const asked = () => EditorState.drawingCallsTo("filmstripTileUrl").length
            strip.drawnTiles()
            const before = asked()
            EditorState.filmstripTileReady("/other.mp4")
            strip.drawnTiles()
            compare(strip.tileRevision, 0)
            compare(asked(), before)
            EditorState.filmstripTileReady("/film.mp4")
            compare(strip.tileRevision, 1)
            // The tiles ask again before the next frame.
            strip.drawnTiles()
            // Tile 4's centre (10.8 s) lies past the source: it asks for nothing.
            compare(asked(), before + 4)
            // Without a strip there is nothing to load.
            strip.filmstripPath = ""
            verify(!strip.loading)
            compare(strip.totalTiles, 0)
        }
    }
}
