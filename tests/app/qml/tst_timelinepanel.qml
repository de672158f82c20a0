import QtQuick
import QtTest
import Tovel
import TovelTest

// The timeline panel over the real controller and media library, with generated media: the rows of
// a three-track project, a transition added from a region and taken back by undo, and bookmarks.
Item {
    id: root
    width: 930
    height: 400

    Component {
        id: panelComponent
        TimelinePanel { width: root.width; height: root.height }
    }

    TestCase {
        id: testCase
        name: "TimelinePanelWithTheController"
        when: windowShown

        property var panel: null

        function kids(item) {
            const list = []
            for (let i = 0; i < item.children.length; ++i)
                list.push(item.children[i])
            return list
        }

        function clipItems(row) {
            return kids(row).filter(c => c.clipIndex !== undefined)
        }

        // A new project with two videos meeting on the top track, one video on the second and a
        // sound on the third.
        function init() {
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            EditorState.snapEnabled = true
            if (AssetLibrary.count === 0) {
                const video = TestSupport.makeVideo(2.0)
                const sound = TestSupport.makeAudio(2.0)
                verify(video.length > 0 && sound.length > 0)
                AssetLibrary.importUrls([video, sound])
                tryVerify(() => AssetLibrary.count === 2 && AssetLibrary.assetAt(0).durationSeconds > 0
                          && AssetLibrary.assetAt(1).durationSeconds > 0, 30000, "the media are imported")
            }
            const videoIndex = AssetLibrary.assetAt(0).kind === "video" ? 0 : 1
            const soundIndex = 1 - videoIndex
            while (EditorState.tracks.length > 0)
                EditorState.removeTrack(0)
            EditorState.addTrack("audio")
            EditorState.addTrack("video")
            EditorState.addTrack("video")
            EditorState.addClipFromAssetAt(videoIndex, 0, 0)
            EditorState.addClipFromAssetAt(videoIndex, 0, 2)
            EditorState.addClipFromAssetAt(videoIndex, 1, 1)
            EditorState.addClipFromAssetAt(soundIndex, 2, 0)
            EditorState.clearSelection()
            panel = createTemporaryObject(panelComponent, root)
            tryCompare(findChild(panel, "timelineFlick"), "x", Theme.trackLabelsWidth)
        }

        function test_threeTracksShowTheirRows() {
            const tracks = EditorState.tracks
            compare(tracks.map(t => t.type), ["video", "video", "audio"])
            compare(tracks.map(t => t.clips.length), [2, 1, 1])
            const heights = [65, 65, 50]
            for (let i = 0; i < 3; ++i) {
                const row = findChild(panel, "trackRow" + i)
                verify(row !== null)
                compare(row.height, heights[i])
                compare(row.y, panel.trackOffsetY(i))
                const items = clipItems(row)
                compare(items.length, tracks[i].clips.length)
                for (let c = 0; c < items.length; ++c) {
                    const clip = tracks[i].clips[items[c].clipIndex]
                    fuzzyCompare(items[c].x, clip.start * 50 + Theme.clipSelectionRingWidth, 1e-6)
                    fuzzyCompare(items[c].width, Math.max(Theme.clipMinWidth, clip.duration * 50 - 3), 1e-6)
                }
            }
            verify(!findChild(panel, "timelineEmptyState").visible)
            compare(findChild(panel, "timelineFlick").contentWidth,
                    Math.max(800, (EditorState.durationSeconds + 5) * 50))
            // Only the joint of the top track shows a region; the sound track never does.
            verify(findChild(findChild(panel, "trackRow0"), "transitionRegion0").visible)
            verify(!findChild(findChild(panel, "trackRow0"), "transitionRegion1").visible)
            verify(!findChild(findChild(panel, "trackRow2"), "transitionRegion0").visible)
        }

        function test_regionClickAddsACrossfadeThatUndoRemoves() {
            const region = findChild(findChild(panel, "trackRow0"), "transitionRegion0")
            verify(region.visible)
            verify(!region.hasTransition)
            fuzzyCompare(region.regionStart, 1.75, 1e-6)
            fuzzyCompare(region.regionEnd, 2.25, 1e-6)
            mouseClick(region, region.width / 2, region.height / 2)
            compare(EditorState.tracks[0].transitions.length, 1)
            compare(EditorState.tracks[0].transitions[0].kind, "crossfade")
            verify(region.hasTransition)
            verify(region.transitionSelected)
            compare(EditorState.selectedTransitionTrack, 0)
            compare(EditorState.selectedTransitionLeftClip, 0)
            fuzzyCompare(region.regionStart, region.transitionData.start, 1e-9)
            fuzzyCompare(region.regionEnd, region.transitionData.end, 1e-9)
            compare(region.children[0].border.width, 2)

            // A second click selects it and adds nothing.
            EditorState.clearSelection()
            verify(!region.transitionSelected)
            mouseClick(region, region.width / 2, region.height / 2)
            verify(region.transitionSelected)
            compare(EditorState.tracks[0].transitions.length, 1)

            verify(EditorState.undoAvailable)
            EditorState.undo()
            compare(EditorState.tracks[0].transitions.length, 0)
            verify(!region.hasTransition)
            verify(region.visible, "the joint is still there")
            fuzzyCompare(region.regionStart, 1.75, 1e-6)
        }

        function test_bookmarksAddedAndVisited() {
            EditorState.addBookmark(1.5, "Intro")
            EditorState.addBookmark(3.25, "")
            const second = findChild(panel, "bookmarkMarker1")
            verify(second !== null)
            fuzzyCompare(second.x, 3.25 * 50 - 4, 1e-6)
            compare(EditorState.bookmarks[1].label, "Bookmark")
            // Seek elsewhere from the strip, then jump to each bookmark by its dot.
            EditorState.snapEnabled = false
            mouseClick(findChild(panel, "rulerScrub"), 25, 10)
            fuzzyCompare(EditorState.playheadSeconds, 0.5, 1e-6)
            mouseClick(second, 4, 4)
            fuzzyCompare(EditorState.playheadSeconds, 3.25, 1e-6)
            mouseClick(findChild(panel, "bookmarkMarker0"), 4, 4)
            fuzzyCompare(EditorState.playheadSeconds, 1.5, 1e-6)
            fuzzyCompare(findChild(panel, "playhead").x, 75, 1e-6)
            EditorState.undo()
            tryVerify(() => findChild(panel, "bookmarkMarker1") === null)
        }

        function test_headDragSeeksTheEngine() {
            EditorState.snapEnabled = false
            EditorState.playheadSeconds = 1
            const head = findChild(panel, "playheadDragArea")
            const playhead = findChild(panel, "playhead")
            mousePress(head, 9, 20)
            mouseMove(head, 9 + 50, 20)
            fuzzyCompare(EditorState.playheadSeconds, 2, 1e-6)
            mouseMove(head, 9 + 100 - (playhead.x - 50), 20)
            fuzzyCompare(EditorState.playheadSeconds, 3, 1e-6)
            mouseRelease(head, 9, 20)
            fuzzyCompare(EditorState.playheadSeconds, 3, 1e-6)
        }
    }
}
