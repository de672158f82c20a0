import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The real main window over the real controller at a laptop's size: a clip butted onto the end of
// the clip before it at 8.2 s is dragged away and back until it snaps there, then a transition is
// dropped on the joint. The clips butt to the microsecond (8.2 s is 8199999.999... microseconds in
// doubles) and the transition gets the default length, not the 1 µs of an overlap. Screenshots of
// the joint in dark and light mode go to the test output, to be looked at.
TestCase {
    id: testCase
    name: "ButtedJointInTheWindow"
    when: windowShown

    property var window: null

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        EditorState.snapEnabled = true
        const video = PanelFixtures.video(5, true)
        verify(video.length > 0)
        AssetLibrary.importUrls(["file://" + video])
        tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).durationSeconds > 4
                  && AssetLibrary.assetAt(0).thumbnailPath.length > 0, 30000, "the video is imported")
    }

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    function micros(seconds) { return Math.round(seconds * 1e6) }
    function clips() { return EditorState.tracks[0].clips }
    function clipItem(panel, clip) {
        const row = findChild(panel, "trackRow0")
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].objectName === "clipItem" && row.children[i].clipIndex === clip)
                return row.children[i]
        }
        return null
    }
    function shoot(name, dark) {
        Theme._userOverride = true
        Theme._userDarkMode = dark
        // The colours ease into the theme: the picture is taken once three grabs in a row agree.
        let last = null
        let same = 0
        tryVerify(() => {
            TestSupport.waitForFrame(window.contentItem)
            const now = grabImage(window.contentItem)
            same = last !== null && now.equals(last) ? same + 1 : 0
            last = now
            return same >= 2
        }, 10000, "the window settles in the theme")
        last.save(TestSupport.outputDir + "/" + name + "-" + (dark ? "dark" : "light") + ".png")
    }

    function test_clipDraggedBackOntoItsNeighboursEndButtsIt() {
        // The first clip lasts 8.2 s - 4.2 s; the second is dropped at its end.
        EditorState.addClipFromAssetAt(0, 0, 4.2)
        EditorState.setClipDuration(0, 0, 4)
        EditorState.addClipFromAssetAt(0, 0, 8.2)
        compare(clips().length, 2)
        compare(micros(clips()[0].start + clips()[0].duration), 8200000)
        compare(micros(clips()[1].start), 8200000, "the drop butts the clips")
        EditorState.clearSelection()

        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        window = createTemporaryObject(component, null, { width: 1366, height: 768 })
        verify(window !== null)
        window.show()
        tryVerify(() => window.visible && window.width === 1366, 5000)
        const panel = findChild(window, "timelinePanel")
        verify(panel !== null)
        panel.zoom = 2
        const flick = findChild(panel, "timelineFlick")
        tryVerify(() => flick.contentWidth > 12 * panel.pxPerSecond)
        flick.contentX = 3 * panel.pxPerSecond
        let item = null
        tryVerify(() => (item = clipItem(panel, 1)) !== null && item.visible && item.width > 0)
        TestSupport.waitForFrame(window.contentItem)

        // Away by a second and back until the start is 0.04 s from the joint: the outline snaps it there.
        const row = findChild(panel, "trackRow0")
        const at = item.mapToItem(row, item.width / 2, item.height / 2)
        const pps = panel.pxPerSecond
        mousePress(row, at.x, at.y)
        for (let dx = 10; dx <= pps; dx += 10)
            mouseMove(row, at.x + dx, at.y, -1, Qt.LeftButton)
        for (let dx = pps; dx >= 0.04 * pps; dx -= 10)
            mouseMove(row, at.x + dx, at.y, -1, Qt.LeftButton)
        mouseMove(row, at.x + 0.04 * pps, at.y, -1, Qt.LeftButton)
        compare(panel.snapGuideSeconds, 8.2, "the guide marks the joint")
        mouseRelease(row, at.x + 0.04 * pps, at.y)
        tryVerify(() => clips().length === 2 && Math.abs(clips()[1].start - 8.2) < 0.01)
        compare(PanelFixtures.undoSteps(EditorState).slice(-1), ["Clip moved"])

        // A transition dropped on the joint: the default length where the clips meet, the overlap's
        // length where they overlap.
        const region = findChild(row, "transitionRegion0")
        tryVerify(() => region && region.visible)
        const content = findChild(panel, "timelineContent")
        const joint = region.mapToItem(content, region.width / 2, region.height / 2)
        TestSupport.dragTo(content, joint.x, joint.y, { "application/x-tovel-transition": "wipe" })
        compare(TestSupport.dropAt(content, joint.x, joint.y), Qt.CopyAction)
        const transitions = EditorState.tracks[0].transitions
        compare(transitions.length, 1)
        compare(transitions[0].overlapping, false, "the clips meet, they do not overlap")
        fuzzyCompare(transitions[0].duration, 0.5, 1e-9, "the transition has the default length")
        compare(EditorState.selectedTransitionData.duration, transitions[0].duration)
        compare(micros(clips()[1].start), micros(clips()[0].start + clips()[0].duration), "the clips butt exactly")
        compare(micros(clips()[1].start), 8200000)

        // The playhead on the joint: the preview shows the wipe halfway.
        EditorState.playheadSeconds = 8.2
        shoot("butted-joint-with-transition", true)
        shoot("butted-joint-with-transition", false)
    }
}
