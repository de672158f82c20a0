import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The real main window over the real controller with a generated clip, a click track and a
// subtitle clip: the keyframe graph with curves and the beat grid, then the subtitle lane with the
// subtitle editor open where the properties panel shows it, at 1280x800 and 1920x1080 in dark and
// light mode, written to the build's test output to be looked at.
TestCase {
    id: testCase
    name: "TimelineLanesShots"
    when: windowShown

    Component {
        id: editorHost
        Rectangle {
            anchors.fill: parent
            color: Theme.panelBackground
            SubtitleEditor {
                anchors.fill: parent
                anchors.leftMargin: Theme.tabRailWidth + Theme.borderWidth
                clip: {
                    const data = EditorState.selectedClipData
                    return data && Object.keys(data).length > 0 ? data : null
                }
            }
        }
    }

    property int subTrack: -1

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const video = PanelFixtures.video(6, true)
        const clicks = PanelFixtures.clickTrack(6, 120)
        verify(video.length > 0 && clicks.length > 0)
        AssetLibrary.importUrls(["file://" + video, "file://" + clicks])
        tryVerify(() => AssetLibrary.count === 2 && AssetLibrary.assetAt(0).durationSeconds > 0
                  && AssetLibrary.assetAt(1).durationSeconds > 0, 20000)
        EditorState.playheadSeconds = 0
        EditorState.addClipFromAsset(0)
        EditorState.addClipFromAsset(1)
        EditorState.setClipKeyframe(0, 0, "opacity", 0.5, 0.2)
        EditorState.setClipKeyframe(0, 0, "opacity", 2.5, 1)
        EditorState.setClipKeyframe(0, 0, "opacity", 4.5, 0.4)
        EditorState.setClipKeyframe(0, 0, "x", 0, 0)
        EditorState.setClipKeyframe(0, 0, "x", 3, 600)
        EditorState.setKeyframeTangents(0, 0, "opacity", 2.5, -0.6, 0, 0.6, 0, false)
        EditorState.addSubtitleClip(0)
        subTrack = EditorState.tracks.findIndex(t => t.type === "subtitle")
        EditorState.setSubtitleCues(subTrack, 0, [{ start: 0.4, end: 1.6, text: "Hello there" },
                                                  { start: 2, end: 3.5, text: "A second line that is longer" },
                                                  { start: 4, end: 5.2, text: "" }])
        EditorState.analyzeBeats(0, 6)
        EditorState.beatGridVisible = true
        EditorState.onsetsVisible = true
        tryVerify(() => !EditorState.beatAnalysisRunning && EditorState.beatAnalysis.beats
                  && EditorState.beatAnalysis.beats.length > 0, 30000)
    }

    function cleanupTestCase() {
        Theme._userOverride = false
        EditorState.subtitleEditing = false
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
        const name = "/lanes-" + data.width + "x" + data.height + "-" + (data.dark ? "dark" : "light")

        // The clip's curves over the beat grid, tall enough to shape tangents.
        const timeline = findChild(window, "timelinePanel")
        const graph = findChild(timeline, "keyframeGraph")
        timeline.propertiesTab = "transform"
        EditorState.subtitleEditing = false
        EditorState.selectClip(EditorState.tracks.findIndex(t => t.type === "video"), 0)
        graph.laneHeight = 170
        graph.focusedProp = "opacity"
        tryVerify(() => graph.visible && graph.hasGrid && graph.tangentHandles.length > 0)
        EditorState.playheadSeconds = 1.2
        verify(TestSupport.waitForStill(window.contentItem), "the window settles")
        grabImage(window.contentItem).save(TestSupport.outputDir + name + "-keyframes.png")

        // The subtitle lane under the graph's place and the editor in the properties panel.
        timeline.propertiesTab = "subtitles"
        EditorState.selectClip(subTrack, 0)
        EditorState.subtitleEditing = true
        EditorState.playheadSeconds = 2.4
        const lane = findChild(timeline, "subtitleCueLane")
        tryCompare(lane, "height", 46)
        const host = createTemporaryObject(editorHost, findChild(window, "propertiesPanel"))
        verify(host !== null)
        EditorState.selectedSubtitleCue = 1
        tryVerify(() => findChild(lane, "voiceWaveform").peaks.length > 0, 20000, "the voice waveform arrives")
        verify(TestSupport.waitForStill(window.contentItem), "the window settles")
        grabImage(window.contentItem).save(TestSupport.outputDir + name + "-subtitles.png")
        host.destroy()
        EditorState.subtitleEditing = false
    }
}
