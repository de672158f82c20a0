import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The real main window over the real controller with a picture on the timeline whose file was
// written over, while the editor ran, by one whose header claims 65000 x 65000 pixels: the preview
// names it and why it shows nothing, the sentence whole within the canvas, at 1280x800, 1366x768
// and 1024x600 in dark and light mode; screenshots go to the build's test output to be looked at.
TestCase {
    id: testCase
    name: "PreviewNoticeShots"
    when: windowShown

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    function test_shots_data() {
        return [
            { tag: "1280x800 dark", width: 1280, height: 800, dark: true },
            { tag: "1280x800 light", width: 1280, height: 800, dark: false },
            { tag: "1366x768 dark", width: 1366, height: 768, dark: true },
            { tag: "1366x768 light", width: 1366, height: 768, dark: false },
            { tag: "1024x600 dark", width: 1024, height: 600, dark: true },
            { tag: "1024x600 light", width: 1024, height: 600, dark: false }
        ]
    }

    function test_shots(data) {
        Theme._userOverride = true
        Theme._userDarkMode = data.dark
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const photo = PanelFixtures.scratchCopy(PanelFixtures.image(640, 360), "harbour wall at dawn, boats going out.jpg")
        const oversized = PanelFixtures.oversizedJpeg(65000, 65000)
        verify(photo.length > 0 && oversized.length > 0)
        AssetLibrary.importUrls(["file://" + photo])
        tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).thumbnailPath.length > 0, 20000)
        EditorState.addClipFromAsset(0)

        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        const window = createTemporaryObject(component, null, { width: data.width, height: data.height })
        verify(window !== null)
        window.show()
        tryVerify(() => window.visible && window.width === data.width, 5000)
        const notice = findChild(window, "previewNotice")
        const canvas = findChild(window, "previewCanvas")
        verify(notice !== null && canvas !== null)
        EditorState.playheadSeconds = 0.5
        tryCompare(notice, "opacity", 0, 5000) // the picture shows

        verify(PanelFixtures.writeOver(photo, oversized))
        EditorState.playheadSeconds = 1
        const said = "“harbour wall at dawn, boats going out.jpg” cannot be read: too large to read, at 65000×65000 pixels"
        compare(EditorState.mediaProblemAtPlayhead(), said)
        tryCompare(notice, "text", said, 5000)
        tryCompare(notice, "opacity", 1, 5000)
        verify(notice.width <= canvas.width, "the sentence runs past the canvas")
        const topLeft = notice.mapToItem(canvas, 0, 0)
        verify(topLeft.x >= 0 && topLeft.y >= 0 && topLeft.x + notice.width <= canvas.width
               && topLeft.y + notice.height <= canvas.height, "the sentence lies within the canvas")
        verify(notice.truncated === false)
        TestSupport.waitForFrame(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.outputDir + "/preview-notice-" + data.width + "x" + data.height
                                           + "-" + (data.dark ? "dark" : "light") + ".png")
        window.close()
    }
}
