import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The real main window over the real controller with video, sound, title and shape clips on the
// timeline (one selected with fades and two effects, one hovered): screenshots of the window at
// 1280x800 and 1920x1080 in dark and light mode, also zoomed out and in, written to the build's test
// output to be looked at.
TestCase {
    id: testCase
    name: "TimelineClipShots"
    when: windowShown

    function initTestCase() {
        PanelFixtures.addImageProviders(testCase)
    }

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    function makeProject() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const video = PanelFixtures.video(6, true)
        const image = PanelFixtures.image(640, 360)
        const sound = TestSupport.makeAudio(6)
        verify(video.length > 0 && image.length > 0 && sound.length > 0)
        AssetLibrary.importUrls(["file://" + video, "file://" + image, sound])
        tryVerify(() => AssetLibrary.count === 3 && AssetLibrary.assetAt(0).durationSeconds > 0
                  && AssetLibrary.assetAt(2).durationSeconds > 0, 30000, "the media are imported")
        let videoAsset = -1, imageAsset = -1, soundAsset = -1
        for (let i = 0; i < 3; ++i) {
            const kind = AssetLibrary.assetAt(i).kind
            if (kind === "video") videoAsset = i
            else if (kind === "image") imageAsset = i
            else soundAsset = i
        }
        while (EditorState.tracks.length > 0)
            EditorState.removeTrack(0)
        EditorState.addTrack("audio")
        EditorState.addTrack("video")
        EditorState.addTrack("video")
        // Titles and shapes bring tracks of their own.
        EditorState.addTextClip("Opening title", 1)
        EditorState.addShapeClip("heart", 3)
        const types = EditorState.tracks.map(t => t.type)
        const v0 = types.indexOf("video")
        const v1 = types.lastIndexOf("video")
        EditorState.addClipFromAssetAt(videoAsset, v0, 0)
        EditorState.addClipFromAssetAt(videoAsset, v0, 6)
        EditorState.addClipFromAssetAt(videoAsset, v1, 2.5)
        // The lower video track shows its sound instead of pictures.
        EditorState.setTrackShowWaveform(v1, true)
        EditorState.addClipFromAssetAt(imageAsset, types.indexOf("shape"), 9)
        EditorState.addClipFromAssetAt(soundAsset, types.indexOf("audio"), 0.5)
        EditorState.setClipFade(v0, 0, 1.2, 0.8)
        EditorState.addEffect(v0, 0, "color_tint")
        EditorState.addEffect(v0, 0, "two_pass_blur")
        // A crossfade at the joint of the two clips under the first clip's name and badge.
        EditorState.addTransition(v0, 0, "crossfade", 0.5)
        EditorState.selectClip(v0, 0)
        compare(EditorState.tracks[v0].clips[0].effects.length, 2)
        compare(EditorState.tracks[v0].transitions.length, 1)
        return v0
    }

    function test_shots_data() {
        return [
            { tag: "1280x800 dark", width: 1280, height: 800, dark: true },
            { tag: "1280x800 light", width: 1280, height: 800, dark: false },
            { tag: "1920x1080 dark", width: 1920, height: 1080, dark: true },
            { tag: "1920x1080 light", width: 1920, height: 1080, dark: false }
        ]
    }

    function test_shots(data) {
        const v0 = makeProject()
        Theme._userOverride = true
        Theme._userDarkMode = data.dark
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        const window = createTemporaryObject(component, null, { width: data.width, height: data.height })
        verify(window !== null)
        window.show()
        tryVerify(() => window.visible && window.width === data.width, 5000)
        const timeline = findChild(window, "timelinePanel")
        verify(timeline !== null)
        // The video's pictures and the sound's bars arrive from the caches.
        const row = findChild(timeline, "trackRow" + v0)
        tryVerify(() => {
            for (let i = 0; i < row.children.length; ++i) {
                const strip = findChild(row.children[i], "clipFilmstrip")
                if (strip && strip.visible && !strip.loading)
                    return true
            }
            return false
        }, 30000, "the filmstrip loads")
        let second = null
        for (let i = 0; i < row.children.length; ++i)
            if (row.children[i].clipIndex === 1)
                second = row.children[i]
        verify(second !== null)
        // Hover the second clip.
        const area = findChild(second, "clipMouse")
        mouseMove(area, area.width / 2 - 10, area.height / 2)
        mouseMove(area, area.width / 2, area.height / 2)
        // Later windows on the bare display may not take hover from synthetic moves; the first does,
        // though on a loaded machine a move can come before the window delivers hover: move again
        // (a pixel to and fro) while waiting.
        if (data.tag === "1280x800 dark") {
            let moves = 0
            tryVerify(() => {
                mouseMove(area, area.width / 2 + (++moves % 2), area.height / 2)
                return area.containsMouse
            })
        }
        // Names and badges lie clear of the trim bars and of the joint's region.
        let first = null
        for (let i = 0; i < row.children.length; ++i)
            if (row.children[i].clipIndex === 0)
                first = row.children[i]
        const nameText = findChild(first, "clipName")
        verify(nameText.mapToItem(first, 0, 0).x >= findChild(first, "leftTrimHandle").width, "the name clears the trim bar")
        const region = findChild(row, "transitionRegion0")
        verify(region.visible)
        const band = findChild(first, "nameBand")
        verify(region.y >= band.mapToItem(row, 0, band.height).y - 1e-6, "the region leaves the name band free")
        // The snap guide at the joint, its time label clear of the first row.
        timeline.snapGuideSeconds = 6
        tryCompare(findChild(timeline, "snapGuide"), "opacity", 1)
        const label = findChild(timeline, "snapGuideLabel")
        verify(label.visible)
        const firstRow = findChild(timeline, "trackRow0")
        verify(label.mapToItem(firstRow, 0, label.height).y <= 0, "the guide's label stands above the first row")
        // The last row stays clear of the horizontal scroll bar when scrolled to the end.
        const flick = findChild(timeline, "timelineFlick")
        flick.contentY = flick.contentHeight - flick.height
        const lastRow = findChild(timeline, "trackRow" + (EditorState.tracks.length - 1))
        const bar = findChild(timeline, "timelineHorizontalBar")
        verify(lastRow.mapToItem(bar, 0, lastRow.height).y <= 0, "the last row ends above the scroll bar")
        flick.contentY = 0
        TestSupport.waitForFrame(window.contentItem)
        const name = "timelineclips-" + data.width + "x" + data.height + "-" + (data.dark ? "dark" : "light")
        grabImage(window.contentItem).save(TestSupport.outputDir + "/" + name + ".png")
        // Zoomed out and in, and zoomed in after the view went away and came back: the items near
        // the view take each step, and what they painted before shows again.
        for (const zoom of [0.5, 2.5]) {
            timeline.zoom = zoom
            flick.contentX = 0
            TestSupport.waitForFrame(window.contentItem)
            grabImage(window.contentItem).save(TestSupport.outputDir + "/" + name + "-zoom" + zoom + ".png")
        }
        flick.contentX = Math.max(0, flick.contentWidth - flick.width)
        TestSupport.waitForFrame(window.contentItem)
        timeline.zoom = 1.5
        flick.contentX = 0
        TestSupport.waitForFrame(window.contentItem)
        verify(region.visible && Math.abs(region.x - region.regionStart * timeline.pxPerSecond) < 1e-6, "the region follows the zoom")
        grabImage(window.contentItem).save(TestSupport.outputDir + "/" + name + "-zoom1.5-back.png")
        timeline.zoom = 1
    }
}
