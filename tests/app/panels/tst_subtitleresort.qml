import QtQuick
import QtTest
import Tovel
import TovelPanelTest

// A typed time that moves a cue past its neighbour: the store sorts the cues again, and the editing
// panel follows the cue it edits to its new row, shows that cue's values, and writes nothing into
// the cue that took its old row.
Item {
    id: root
    width: 360
    height: 720

    Component {
        id: editorComponent
        SubtitleEditor {
            width: root.width
            height: root.height
            clip: {
                const data = EditorState.selectedClipData
                return data && Object.keys(data).length > 0 ? data : null
            }
        }
    }

    TestCase {
        name: "SubtitleResortReal"
        when: windowShown

        property var editor: null
        property int subTrack: -1

        function init() {
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            EditorState.addSubtitleClip(0)
            subTrack = EditorState.tracks.findIndex(t => t.type === "subtitle")
            EditorState.setSubtitleCues(subTrack, 0, [{ start: 1, end: 2.5, text: "One" },
                                                      { start: 3, end: 5, text: "Two" },
                                                      { start: 6, end: 8, text: "Three" }])
            EditorState.selectClip(subTrack, 0)
            EditorState.playheadSeconds = 100
            editor = createTemporaryObject(editorComponent, root)
            verify(editor !== null)
            tryCompare(editor.cues, "length", 3)
        }

        function cues() {
            return EditorState.tracks[subTrack].clips[0].subtitleCues.map(c => [c.start, c.end, c.text])
        }

        function test_theFieldsFollowTheirCueThroughAResort() {
            EditorState.selectedSubtitleCue = 0
            const start = findChild(editor, "startField")
            start.forceActiveFocus()
            tryVerify(() => start.activeFocus)
            start.selectAll()
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_Return)
            compare(cues(), [[3, 5, "Two"], [4, 2.5, "One"], [6, 8, "Three"]])
            const steps = PanelFixtures.undoSteps(EditorState).length
            compare(EditorState.selectedSubtitleCue, 1, "the selection follows One to its row")
            compare(findChild(editor, "cueText").text, "One")
            compare(findChild(editor, "endField").text, "00:02.500")
            keyClick(Qt.Key_Tab)
            tryVerify(() => !start.activeFocus)
            compare(cues(), [[3, 5, "Two"], [4, 2.5, "One"], [6, 8, "Three"]], "Tab writes nothing into Two")
            compare(PanelFixtures.undoSteps(EditorState).length, steps)
            // The end field now edits One, in its new row.
            const end = findChild(editor, "endField")
            end.forceActiveFocus()
            tryVerify(() => end.activeFocus)
            end.selectAll()
            for (const c of "5.5")
                keyClick(c)
            keyClick(Qt.Key_Return)
            compare(cues(), [[3, 5, "Two"], [4, 5.5, "One"], [6, 8, "Three"]])
        }
    }
}
