import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// Drags from the assets panel onto the timeline over the real controller, as the user makes them:
// the card's own platform drag, whose nested event loop the pointer steps of a timer drive to the
// drop. A media card lands at the dropped time on the dropped track; a transition card dropped on
// the joint of two clips adds a half-second transition.
Item {
    id: root
    width: 1400
    height: 700

    // Made once the image providers are in place.
    Loader {
        id: assetsLoader
        active: false
        width: 460
        height: root.height
        sourceComponent: AssetsPanel {}
    }
    readonly property var assets: assetsLoader.item

    Component {
        id: timelineComponent
        TimelinePanel { x: 470; width: 930; height: 440 }
    }

    // Plays pointer steps while the platform drag runs its own event loop: each tick moves the
    // pointer to the next point, the last one releases there once `ready()` says that the drag
    // reached its target (on a busy machine the drag's loop may take a few moves to get there).
    Timer {
        id: dragSteps
        property var steps: []
        property var ready: () => true
        property int waited: 0
        interval: 30
        repeat: true
        onTriggered: {
            if (steps.length === 0) {
                stop()
                return
            }
            const step = steps[0]
            if (step.release && !ready() && waited++ < 200) {
                testCase.mouseMove(step.item, step.x + (waited % 2), step.y, -1, Qt.LeftButton)
                return
            }
            steps = steps.slice(1)
            if (step.release)
                testCase.mouseRelease(step.item, step.x, step.y)
            else
                testCase.mouseMove(step.item, step.x, step.y, -1, Qt.LeftButton)
        }
    }

    TestCase {
        id: testCase
        name: "AssetsToTimelineDrags"
        when: windowShown

        property var timeline: null
        property var content: null

        function initTestCase() {
            PanelFixtures.addImageProviders(root)
            assetsLoader.active = true
            verify(root.assets !== null)
        }

        function init() {
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            EditorState.snapEnabled = true
            while (EditorState.tracks.length > 0)
                EditorState.removeTrack(0)
            timeline = createTemporaryObject(timelineComponent, root)
            tryCompare(findChild(timeline, "timelineFlick"), "x", Theme.trackLabelsWidth)
            content = findChild(timeline, "timelineContent")
        }

        function cards(name) {
            const found = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === name && child.visible)
                        found.push(child)
                    walk(child)
                }
            }
            walk(root.assets)
            return found
        }

        // Press on the item, move past the drag threshold so that its drag starts, and let the timer
        // take the pointer along `path` (points in the timeline content) to the drop, released once
        // `ready()` holds.
        function dragOnto(item, path, ready) {
            const steps = path.map(p => ({ item: content, x: p[0], y: p[1] }))
            const last = path[path.length - 1]
            steps.push({ item: content, x: last[0], y: last[1], release: true })
            dragSteps.steps = steps
            dragSteps.ready = ready
            dragSteps.waited = 0
            // Started first: the platform drag's loop begins inside one of the moves below, and
            // the steps run in it.
            dragSteps.start()
            mousePress(item, item.width / 2, 20)
            for (let d = 5; d <= 40; d += 5)
                mouseMove(item, item.width / 2 + d, 20, -1, Qt.LeftButton)
            tryVerify(() => !dragSteps.running, 20000, "the pointer steps ran")
        }

        function test_mediaCardLandsAtTheDroppedTimeOnTheDroppedTrack() {
            if (AssetLibrary.count === 0) {
                const video = PanelFixtures.video(2, true)
                verify(video.length > 0)
                AssetLibrary.importUrls(["file://" + video])
                tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).durationSeconds > 0, 20000)
            }
            root.assets.showTab("media")
            EditorState.addTrack("video")
            EditorState.addTrack("video")
            EditorState.addClipFromAssetAt(0, 0, 0)
            const card = cards("mediaCard")[0]
            verify(card !== undefined)
            // Row 1 starts at content y 46 + 71; 7 s is x 350.
            dragOnto(card, [[200, 150], [340, 150], [350, 46 + 71 + 30]], () => timeline.dropTrackIndex === 1)
            tryVerify(() => EditorState.tracks[1].clips.length === 1, 10000, "the clip lands on the dropped track")
            fuzzyCompare(EditorState.tracks[1].clips[0].start, 7, 0.021)
            compare(EditorState.tracks[0].clips.length, 1)
            tryCompare(EditorState, "draggingAssetIndex", -1)
            EditorState.undo()
            compare(EditorState.tracks[1].clips.length, 0)
        }

        function test_transitionCardOnAJointAddsHalfASecond() {
            if (AssetLibrary.count === 0) {
                const video = PanelFixtures.video(2, true)
                AssetLibrary.importUrls(["file://" + video])
                tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).durationSeconds > 0, 20000)
            }
            EditorState.addTrack("video")
            EditorState.addClipFromAssetAt(0, 0, 0)
            EditorState.addClipFromAssetAt(0, 0, 2)
            root.assets.showTab("transitions")
            // The page is made when its tab first shows; its cards are placed at the next polish.
            waitForItemPolished(findChild(root.assets, "transitionGrid"))
            const card = cards("transitionCard")[0]
            verify(card !== undefined)
            const kind = card.modelData.kind
            // The joint at 2 s is x 100 in the content, the row's middle y 46 + 32.
            const region = findChild(findChild(timeline, "trackRow0"), "transitionRegion0")
            const regionDrop = findChild(region, "transitionDrop")
            dragOnto(card, [[60, 70], [98, 78], [101, 78]], () => regionDrop.containsDrag)
            tryVerify(() => EditorState.tracks[0].transitions.length === 1, 10000, "the transition is added")
            const transition = EditorState.tracks[0].transitions[0]
            fuzzyCompare(transition.duration, 0.5, 1e-6)
            compare(transition.kind, kind)
            EditorState.undo()
            compare(EditorState.tracks[0].transitions.length, 0)
        }
    }
}
