import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The real main window over the real controller, holding two generated clips on the timeline, with
// each tab of the assets panel open in turn: screenshots at 1280x800 and 1920x1080 in dark and
// light mode, written to the build's test output to be looked at.
TestCase {
    id: testCase
    name: "WindowShots"
    when: windowShown

    property var window: null

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const video = PanelFixtures.video(3, true)
        const image = PanelFixtures.image(640, 360)
        verify(video.length > 0 && image.length > 0)
        AssetLibrary.importUrls(["file://" + video, "file://" + image])
        tryVerify(() => AssetLibrary.count === 2 && AssetLibrary.assetAt(0).thumbnailPath.length > 0
                  && AssetLibrary.assetAt(1).thumbnailPath.length > 0, 20000)
        EditorState.addClipFromAsset(0)
        EditorState.addClipFromAsset(1)
    }

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    // No picture of the shown pages is still loading.
    function imagesSettled(item) {
        if (item.visible === false)
            return true
        if (item.status === Image.Loading)
            return false
        for (let i = 0; i < item.children.length; ++i)
            if (!imagesSettled(item.children[i]))
                return false
        return true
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
        Theme._userOverride = true
        Theme._userDarkMode = data.dark
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        const window = createTemporaryObject(component, null, { width: data.width, height: data.height })
        verify(window !== null)
        window.show()
        tryVerify(() => window.visible && window.width === data.width, 5000)
        const panel = findChild(window, "assetsPanel")
        verify(panel !== null)
        // The effects page opens on its first fixed category, which no fixture fills: show the one
        // of the first preset with a thumbnail.
        panel.showTab("effects")
        const effects = findChild(panel, "effectsPage")
        const pictured = EditorState.effectCatalog().find(p => p.thumbnailPath.length > 0)
        if (pictured)
            effects.activeCategory = pictured.category
        for (const tab of panel.tabIds) {
            panel.showTab(tab)
            TestSupport.waitForFrame(window.contentItem)
            if (tab === "media") {
                const grid = findChild(panel, "mediaGrid")
                tryVerify(() => {
                    let ready = 0
                    for (let i = 0; i < grid.children.length; ++i) {
                        const image = findChild(grid.children[i], "thumbnailImage")
                        if (image && image.status === Image.Ready && image.opacity === 1)
                            ++ready
                    }
                    return ready === 2
                }, 20000, "both thumbnails show")
            }
            if (tab === "stickers" || tab === "transitions" || tab === "effects" || tab === "sounds" || tab === "templates")
                tryVerify(() => imagesSettled(panel), 20000, "the page's pictures load")
            verify(TestSupport.waitForStill(window.contentItem), tab + ": the window settles")
            const shot = grabImage(window.contentItem)
            shot.save(TestSupport.outputDir + "/window-" + data.width + "x" + data.height + "-"
                      + (data.dark ? "dark" : "light") + "-" + tab + ".png")
            if (tab === "stickers") {
                const picker = findChild(panel, "emojiPicker")
                picker.open()
                tryVerify(() => picker.opened)
                verify(TestSupport.waitForStill(window.contentItem), "the emoji picker settles")
                grabImage(window.contentItem).save(TestSupport.outputDir + "/window-" + data.width + "x" + data.height + "-"
                                                  + (data.dark ? "dark" : "light") + "-emoji.png")
                picker.close()
                tryVerify(() => !picker.opened)
            }
        }
        if (data.width === 1280) {
            const media = findChild(panel, "mediaPage")
            panel.showTab("media")
            findChild(panel, "listViewButton").clicked()
            verify(TestSupport.waitForStill(window.contentItem), "the list settles")
            grabImage(window.contentItem).save(TestSupport.outputDir + "/window-" + data.width + "x" + data.height + "-"
                                              + (data.dark ? "dark" : "light") + "-media-list.png")
            findChild(panel, "gridViewButton").clicked()
        }
    }
}
