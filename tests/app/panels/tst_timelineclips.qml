import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The timeline's clip items over the real controller with generated media: moves on the clip's own
// track and onto another track land where the outline showed, trims of either edge and a fade-dot
// drag are one undo step each, a cancelled trim puts the clip back exactly, and the waveform and the
// filmstrip draw real peaks and frames.
Item {
    id: root
    width: 1130
    height: 420

    Component {
        id: panelComponent
        TimelinePanel { width: root.width; height: root.height }
    }

    TestCase {
        id: testCase
        name: "TimelineClipsReal"
        when: windowShown

        property var panel: null
        property int videoAsset: -1
        property int soundAsset: -1
        property int v0: -1
        property int v1: -1
        property int a0: -1

        function initTestCase() {
            PanelFixtures.addImageProviders(root)
        }

        // Two videos on the top track (0 … 4 s and 6 … 10 s), an empty video track, a sound at 0.
        function init() {
            failOnWarning(/./)
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            // A new project empties the library.
            const video = PanelFixtures.video(4, true)
            const sound = TestSupport.makeAudio(4)
            verify(video.length > 0 && sound.length > 0)
            AssetLibrary.importUrls(["file://" + video, sound])
            tryVerify(() => AssetLibrary.count === 2 && AssetLibrary.assetAt(0).durationSeconds > 0
                      && AssetLibrary.assetAt(1).durationSeconds > 0, 30000, "the media are imported")
            videoAsset = AssetLibrary.assetAt(0).kind === "video" ? 0 : 1
            soundAsset = 1 - videoAsset
            EditorState.snapEnabled = true
            while (EditorState.tracks.length > 0)
                EditorState.removeTrack(0)
            EditorState.addTrack("audio")
            EditorState.addTrack("video")
            EditorState.addTrack("video")
            const types = EditorState.tracks.map(t => t.type)
            v0 = types.indexOf("video")
            v1 = types.lastIndexOf("video")
            a0 = types.indexOf("audio")
            verify(v0 >= 0 && v1 > v0 && a0 >= 0)
            EditorState.addClipFromAssetAt(videoAsset, v0, 0)
            EditorState.addClipFromAssetAt(videoAsset, v0, 6)
            EditorState.addClipFromAssetAt(soundAsset, a0, 0)
            compare(EditorState.tracks[v0].clips.map(c => c.start), [0, 6])
            EditorState.clearSelection()
            EditorState.playheadSeconds = 0
            panel = createTemporaryObject(panelComponent, root)
            tryCompare(findChild(panel, "timelineFlick"), "x", Theme.trackLabelsWidth)
        }

        function clipItem(track, clip) {
            const row = findChild(panel, "trackRow" + track)
            for (let i = 0; i < row.children.length; ++i)
                if (row.children[i].clipIndex === clip)
                    return row.children[i]
            return null
        }

        function clipJson(track, clip) {
            return JSON.stringify(EditorState.tracks[track].clips[clip])
        }

        // Presses the item's move area at its middle and moves the pointer by (dx, dy) in steps,
        // leaving it pressed; positions are taken in the panel, since the item moves.
        function pressAndDrag(item, dx, dy) {
            const area = findChild(item, "clipMouse")
            const start = area.mapToItem(panel, area.width / 2, area.height / 2)
            mousePress(panel, start.x, start.y)
            for (let i = 1; i <= 10; ++i)
                mouseMove(panel, start.x + dx * i / 10, start.y + dy * i / 10)
            return Qt.point(start.x + dx, start.y + dy)
        }

        // A handle's mouse area pressed where the row's x is atX, then moved to toX (row pixels).
        function pressHandleAt(item, name, rowX) {
            const area = findChild(item, name)
            const row = findChild(panel, "trackRow" + item.trackIndex)
            const local = row.mapToItem(area, rowX, 0)
            const y = area.height / 2
            mousePress(area, local.x, y)
            return { area: area, y: y, row: row }
        }
        function moveHandleTo(handle, rowX) {
            const local = handle.row.mapToItem(handle.area, rowX, 0)
            mouseMove(handle.area, local.x, handle.y)
            return local
        }

        // An edit of one clip reaches its item, and undo too; the items of the clips it left alone
        // keep their data as it was, without taking it again.
        function test_anEditRefreshesTheChangedClipOnly() {
            const edited = clipItem(v0, 1)
            const untouched = clipItem(v0, 0)
            const sound = clipItem(a0, 0)
            const untouchedData = untouched.clipData
            const soundData = sound.clipData
            compare(edited.clipData.fadeIn, 0)
            EditorState.setClipFade(v0, 1, 1.5, 0.5)
            fuzzyCompare(edited.clipData.fadeIn, 1.5, 1e-9)
            fuzzyCompare(edited.clipData.fadeOut, 0.5, 1e-9)
            fuzzyCompare(findChild(edited, "fadeInCanvas").width, 1.5 * 50, 1e-9)
            verify(untouched.clipData === untouchedData, "the untouched clip keeps its data")
            verify(sound.clipData === soundData, "the clip on another track keeps its data")
            EditorState.moveClip(v0, 1, 7)
            fuzzyCompare(edited.clipData.start, 7, 1e-9)
            tryCompare(edited, "x", 7 * 50 + Theme.clipSelectionRingWidth)
            EditorState.undo()
            EditorState.undo()
            fuzzyCompare(edited.clipData.start, 6, 1e-9)
            compare(edited.clipData.fadeIn, 0)
            compare(JSON.stringify(edited.clipData), clipJson(v0, 1))
            verify(untouched.clipData === untouchedData)
        }

        function test_moveOnItsTrackCommitsTheStartTheOutlineShowed() {
            const undoBefore = PanelFixtures.undoTexts().length
            const item = clipItem(v0, 1)
            // From 6 s to about 4.1 s: the outline snaps to the first clip's end at 4 s.
            const end = pressAndDrag(item, -95, 0)
            const unsnapped = (item.x - Theme.clipSelectionRingWidth) / 50
            verify(Math.abs(unsnapped - 4) > 0.05, "the clip itself follows the pointer unsnapped: " + unsnapped)
            compare(panel.dropTrackIndex, v0)
            fuzzyCompare(panel.dropStartSeconds, 4, 1e-9)
            fuzzyCompare(panel.snapGuideSeconds, 4, 1e-9)
            mouseRelease(panel, end.x, end.y)
            fuzzyCompare(EditorState.tracks[v0].clips[1].start, 4, 1e-9)
            compare(PanelFixtures.undoTexts().slice(undoBefore), ["Clip moved"])
            compare(panel.dropTrackIndex, -1)
            verify(!panel.moveFollowActive)
            tryCompare(item, "x", 4 * 50 + Theme.clipSelectionRingWidth)
            EditorState.undo()
            fuzzyCompare(EditorState.tracks[v0].clips[1].start, 6, 1e-9)
        }

        function test_moveOntoAnotherTrack() {
            const undoBefore = PanelFixtures.undoTexts().length
            const item = clipItem(v0, 0)
            const dy = panel.trackOffsetY(v1) - panel.trackOffsetY(v0)
            const end = pressAndDrag(item, 100, dy)
            compare(panel.dropTrackIndex, v1)
            const shown = panel.dropStartSeconds
            fuzzyCompare(shown, 2, 1e-9)
            verify(panel.moveFollowActive)
            // The release rebuilds both rows: this item is gone before the handler ends.
            mouseRelease(panel, end.x, end.y)
            compare(EditorState.tracks[v0].clips.length, 1)
            compare(EditorState.tracks[v1].clips.length, 1)
            fuzzyCompare(EditorState.tracks[v1].clips[0].start, shown, 1e-9)
            compare(PanelFixtures.undoTexts().slice(undoBefore), ["Clip moved"])
            // The gesture was finished before the edit.
            compare(panel.dropTrackIndex, -1)
            verify(!panel.moveFollowActive)
            compare(panel.moveLeaderTrack, -1)
            const moved = clipItem(v1, 0)
            verify(moved !== null)
            fuzzyCompare(moved.x, 2 * 50 + Theme.clipSelectionRingWidth, 1e-9)
            fuzzyCompare(moved.y, Theme.clipSelectionRingWidth, 1e-9)
            verify(moved.selected)
            EditorState.undo()
            compare(EditorState.tracks[v0].clips.length, 2)
            compare(EditorState.tracks[v1].clips.length, 0)
        }

        // A Shift-drag moves every selected clip; the other selected clip slides along during the
        // drag and, at the release, goes from its slide straight to its new start, never showing
        // the slide on top of the new start.
        function test_shiftDragMovesTheSelectionWithoutADoubleOffset() {
            EditorState.selectClip(v0, 0)
            const follower = clipItem(v0, 0)
            const leader = clipItem(v0, 1)
            const area = findChild(leader, "clipMouse")
            const start = area.mapToItem(panel, area.width / 2, area.height / 2)
            const xs = []
            const log = () => xs.push(follower.x)
            follower.xChanged.connect(log)
            mousePress(panel, start.x, start.y, Qt.LeftButton, Qt.ShiftModifier)
            for (let i = 1; i <= 5; ++i)
                mouseMove(panel, start.x + 10 * i, start.y, -1, Qt.LeftButton, Qt.ShiftModifier)
            verify(panel.moveFollowActive)
            fuzzyCompare(follower.x, 50 + Theme.clipSelectionRingWidth, 1e-9)
            mouseRelease(panel, start.x + 50, start.y, Qt.LeftButton, Qt.ShiftModifier)
            follower.xChanged.disconnect(log)
            fuzzyCompare(EditorState.tracks[v0].clips[0].start, 1, 1e-9)
            fuzzyCompare(EditorState.tracks[v0].clips[1].start, 7, 1e-9)
            fuzzyCompare(follower.x, 50 + Theme.clipSelectionRingWidth, 1e-9)
            verify(Math.max.apply(null, xs) <= 50 + Theme.clipSelectionRingWidth + 1e-9, JSON.stringify(xs))
        }

        function test_moveOntoARefusingTrackPutsTheClipBack() {
            const before = clipJson(v0, 0)
            const undoBefore = PanelFixtures.undoTexts().length
            const item = clipItem(v0, 0)
            const dy = panel.trackOffsetY(a0) - panel.trackOffsetY(v0)
            const end = pressAndDrag(item, 60, dy)
            compare(panel.dropTrackIndex, a0)
            mouseRelease(panel, end.x, end.y)
            compare(clipJson(v0, 0), before)
            compare(PanelFixtures.undoTexts().length, undoBefore)
            tryCompare(item, "y", Theme.clipSelectionRingWidth)
            fuzzyCompare(item.x, Theme.clipSelectionRingWidth, 1e-9)
        }

        function test_trimEitherEdgeIsOneStep_data() {
            return [
                { tag: "start", track: "v0", clip: 0, handle: "leftTrimMouse", fromX: 9, toSeconds: 1.5,
                  start: 1.5, duration: 2.5, inPoint: 1.5 },
                { tag: "end", track: "v0", clip: 1, handle: "rightTrimMouse", fromX: 498, toSeconds: 9,
                  start: 6, duration: 3, inPoint: 0 }
            ]
        }

        function test_trimEitherEdgeIsOneStep(data) {
            const track = testCase[data.track]
            const undoBefore = PanelFixtures.undoTexts().length
            const item = clipItem(track, data.clip)
            const handle = pressHandleAt(item, data.handle, data.fromX)
            verify(item.selected, "a press on the edge selects the clip")
            // One move: a later step within 0.15 s of the edge just set would snap back onto it.
            const last = moveHandleTo(handle, data.toSeconds * 50)
            mouseRelease(handle.area, last.x, handle.y)
            const clip = EditorState.tracks[track].clips[data.clip]
            fuzzyCompare(clip.start, data.start, 1e-6)
            fuzzyCompare(clip.duration, data.duration, 1e-6)
            fuzzyCompare(clip.inPoint, data.inPoint, 1e-6)
            compare(PanelFixtures.undoTexts().slice(undoBefore), ["Edit clip"])
            fuzzyCompare(item.width, data.duration * 50 - 2 * Theme.clipSelectionRingWidth, 1e-6)
            EditorState.undo()
            fuzzyCompare(EditorState.tracks[track].clips[data.clip].duration, 4, 1e-6)
        }

        function test_cancelledTrimRestoresTheClip_data() {
            return [{ tag: "gesture cancelled" }, { tag: "Escape" }]
        }

        function test_cancelledTrimRestoresTheClip(data) {
            const before = clipJson(v0, 1)
            const undoBefore = PanelFixtures.undoTexts().length
            const item = clipItem(v0, 1)
            if (data.tag === "Escape") {
                const w = root.Window.window
                w.requestActivate()
                tryVerify(() => { if (!w.active) w.requestActivate(); return w.active }, 15000, "the window takes the focus")
            }
            const handle = pressHandleAt(item, "leftTrimMouse", 302)
            moveHandleTo(handle, 350)
            const last = moveHandleTo(handle, 375)
            fuzzyCompare(EditorState.tracks[v0].clips[1].start, 7.5, 1e-6)
            if (data.tag === "Escape") {
                keyClick(Qt.Key_Escape)
                // Moves until the release change nothing more.
                moveHandleTo(handle, 400)
            } else {
                // The pointer grab is taken away.
                findChild(item, "leftTrimHandle").visible = false
            }
            compare(clipJson(v0, 1), before)
            mouseRelease(handle.area, last.x, handle.y)
            findChild(item, "leftTrimHandle").visible = true
            compare(clipJson(v0, 1), before)
            compare(PanelFixtures.undoTexts().length, undoBefore)
            verify(item.selected, "Escape during the trim leaves the selection alone")
        }

        function test_fadeDotDragIsOneAdjustFadeStep() {
            EditorState.selectClip(v0, 0)
            const undoBefore = PanelFixtures.undoTexts().length
            const item = clipItem(v0, 0)
            const dot = findChild(item, "fadeInHandle")
            tryVerify(() => dot.visible)
            const area = findChild(item, "fadeInMouse")
            mousePress(area, area.width / 2, area.height / 2)
            // The pointer at 50 px from the item's left edge: a fade of 1 s.
            for (const px of [20, 35, 50]) {
                const p = item.mapToItem(area, px, 0)
                mouseMove(area, p.x, area.height / 2)
            }
            const p = item.mapToItem(area, 50, 0)
            mouseRelease(area, p.x, area.height / 2)
            // The item sits 1.5 px into the row: the pointer lands on a whole pixel of the window.
            fuzzyCompare(EditorState.tracks[v0].clips[0].fadeIn, 1, 0.011)
            compare(PanelFixtures.undoTexts().slice(undoBefore), ["Adjust fade"])
            const ramp = findChild(item, "fadeInCanvas")
            verify(ramp.visible)
            fuzzyCompare(ramp.width, 50, 0.6)
            fuzzyCompare(dot.x, 50 - 6.5, 0.6)
        }

        // The sound's waveform and the video's filmstrip come from the real caches and draw.
        function test_waveformAndFilmstripDrawRealData() {
            const sound = clipItem(a0, 0)
            const canvas = findChild(sound, "waveformCanvas")
            tryVerify(() => canvas.peaks.length > 0 && canvas.peaks.some(v => v > 0.3), 30000, "peaks are decoded")
            const bandHeight = sound.headerBandHeight
            tryVerify(() => {
                const shot = grabImage(root)
                const at = sound.mapToItem(root, 60, bandHeight + (sound.height - bandHeight) / 2)
                const mid = shot.pixel(Math.round(at.x), Math.round(at.y))
                // Bars of white over the purple body.
                if (mid.g > 0.6)
                    return true
                shot.save(TestSupport.outputDir + "/waveform-probe.png")
                return false
            }, 10000, "the waveform shows bars")

            const video = clipItem(v0, 0)
            const strip = findChild(video, "clipFilmstrip")
            tryVerify(() => strip.visible && strip.filmstripPath.length > 0, 30000, "the clip has a filmstrip")
            tryVerify(() => !strip.loading, 20000, "the first coarse frame loads")
            // The on-demand frames of the tile cache arrive and cover the coarse ones.
            tryVerify(() => strip.preciseTilesShown > 0, 30000, "an on-demand tile shows")
            TestSupport.waitForFrame(video)
            const shot = grabImage(root)
            const origin = video.mapToItem(root, 0, video.headerBandHeight + (video.height - video.headerBandHeight) / 2)
            const y = Math.round(origin.y)
            // The generated picture is colourful: the strip shows neither the body nor the placeholder.
            const colours = []
            for (let x = 5; x < video.width - 5; x += 10) {
                const c = shot.pixel(Math.round(origin.x + x), y)
                colours.push(Math.round(c.r * 8) + "," + Math.round(c.g * 8) + "," + Math.round(c.b * 8))
            }
            const distinct = colours.filter((c, i) => colours.indexOf(c) === i)
            verify(distinct.length >= 3, "the frames show a picture: " + JSON.stringify(distinct))
        }
    }
}
