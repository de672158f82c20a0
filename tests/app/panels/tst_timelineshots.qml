import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The real main window over the real controller with clips on three tracks: the timeline with its
// toolbar at a wide and a narrow width, a media drag hovering with its landing outline and snap
// guide, and the blade hovering a clip, in dark and light mode, written to the build's test output
// to be looked at.
TestCase {
    id: testCase
    name: "TimelineShots"
    when: windowShown

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const video = PanelFixtures.video(3, true)
        const image = PanelFixtures.image(640, 360)
        verify(video.length > 0 && image.length > 0)
        AssetLibrary.importUrls(["file://" + video, "file://" + image])
        tryVerify(() => AssetLibrary.count === 2 && AssetLibrary.assetAt(0).durationSeconds > 0
                  && AssetLibrary.assetAt(1).thumbnailPath.length > 0, 20000)
        const videoIndex = AssetLibrary.assetAt(0).kind === "video" ? 0 : 1
        while (EditorState.tracks.length > 0)
            EditorState.removeTrack(0)
        EditorState.addTrack("audio")
        EditorState.addTrack("video")
        EditorState.addTrack("video")
        EditorState.addClipFromAssetAt(videoIndex, 0, 0)
        EditorState.addClipFromAssetAt(videoIndex, 0, 3)
        EditorState.addClipFromAssetAt(videoIndex, 1, 1)
        EditorState.setTrackMuted(2, true)
        EditorState.selectClip(0, 1)
    }

    function cleanupTestCase() {
        Theme._userOverride = false
        TestSupport.dragLeave()
    }

    function save(window, name) {
        verify(TestSupport.waitForStill(window.contentItem), "the window settles before " + name)
        grabImage(window.contentItem).save(TestSupport.outputDir + "/" + name + ".png")
    }

    function test_shots_data() {
        return [
            { tag: "1920x1080 dark", width: 1920, height: 1080, dark: true },
            { tag: "1280x800 light", width: 1280, height: 800, dark: false },
            { tag: "1280x800 dark", width: 1280, height: 800, dark: true },
            { tag: "narrow dark", width: 820, height: 700, dark: true }
        ]
    }

    function test_shots(data) {
        Theme._userOverride = true
        Theme._userDarkMode = data.dark
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        const window = createTemporaryObject(component, null, { width: data.width, height: data.height })
        verify(window !== null)
        window.show()
        tryVerify(() => window.visible && window.width === data.width, 5000)
        const timeline = findChild(window, "timelinePanel")
        const content = findChild(timeline, "timelineContent")
        tryVerify(() => findChild(timeline, "trackRow2") !== null)
        const name = "timeline-" + data.width + "x" + data.height + "-" + (data.dark ? "dark" : "light")
        save(window, name)

        // A media drag hovering on the second row, its end 0.1 s after the clip on that row ends.
        const videoIndex = AssetLibrary.assetAt(0).kind === "video" ? 0 : 1
        EditorState.draggingAssetIndex = videoIndex
        const x = (4.1 - AssetLibrary.assetAt(videoIndex).durationSeconds + 3) * timeline.pxPerSecond
        TestSupport.dragTo(content, x, 46 + 71 + 30, { "text/plain": String(videoIndex) })
        verify(timeline.dropTrackIndex === 1)
        verify(timeline.snapGuideSeconds >= 0)
        save(window, name + "-drag")
        TestSupport.dragLeave()
        EditorState.draggingAssetIndex = -1

        // The trim-end tool hovering the first clip.
        timeline.timelineTool = "trimEnd"
        mouseMove(findChild(timeline, "cutMouse"), 2 * timeline.pxPerSecond, 30)
        save(window, name + "-trim")
        timeline.timelineTool = ""
    }
}
