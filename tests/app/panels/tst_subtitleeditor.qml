import QtQuick
import QtTest
import Tovel
import TovelPanelTest
import TovelTest

// The subtitle editor over the real controller, hosted as the properties panel hosts it: SubRip
// export and import through the scripted dialogs, the cue operations and selection rules, and the
// cue fields, which commit once per edit and only into the cue they were begun on.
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
        id: testCase
        name: "SubtitleEditorReal"
        when: windowShown

        property var editor: null
        property int subTrack: -1

        // Two subtitle clips on one track: the first (0-30 s) with three cues, the second (40-70 s)
        // with one; the first selected, the playhead at 100 s (outside both).
        function init() {
            FileDialogs.reset()
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            EditorState.addSubtitleClip(0)
            subTrack = EditorState.tracks.findIndex(t => t.type === "subtitle")
            EditorState.addSubtitleClip(40)
            compare(EditorState.tracks[subTrack].clips.length, 2)
            EditorState.setSubtitleCues(subTrack, 0, [{ start: 1, end: 2.3, text: "One" },
                                                      { start: 3, end: 5, text: "Two\nlines" },
                                                      { start: 6, end: 8, text: "" }])
            EditorState.setSubtitleCues(subTrack, 1, [{ start: 1, end: 2, text: "Other" }])
            EditorState.selectClip(subTrack, 0)
            EditorState.playheadSeconds = 100
            EditorState.selectedSubtitleCue = -1
            editor = createTemporaryObject(editorComponent, root)
            verify(editor !== null)
            tryCompare(editor.cues, "length", 3)
            compare(EditorState.selectedSubtitleCue, -1)
        }

        function cues(clip) { return EditorState.tracks[subTrack].clips[clip === undefined ? 0 : clip].subtitleCues }
        function steps() { return PanelFixtures.undoSteps(EditorState) }
        function rows() {
            const list = findChild(editor, "cueList")
            const out = []
            for (let i = 0; i < list.contentItem.children.length; ++i)
                if (list.contentItem.children[i].objectName === "cueRow")
                    out.push(list.contentItem.children[i])
            return out.sort((a, b) => a.index - b.index)
        }
        // Rows and panels lay out before the next frame; a click goes where the user sees things.
        function click(item) {
            TestSupport.waitForFrame(editor)
            mouseClick(item)
        }
        function focusField(name) {
            const field = findChild(editor, name)
            field.forceActiveFocus()
            tryVerify(() => field.activeFocus)
            return field
        }

        function test_subRipRoundTrip() {
            const path = PanelFixtures.scratchPath("captions-" + Date.now())
            FileDialogs.answers = ["file://" + path]
            click(findChild(editor, "exportSubtitlesButton"))
            compare(FileDialogs.calls[0].name, "saveFile")
            compare(FileDialogs.calls[0].args, ["Export Subtitles", ["SubRip subtitles (*.srt)"], "srt"])
            compare(EditorState.lastMessage, "Subtitles saved")
            const saved = cues().map(c => [c.start, c.end, c.text])

            // Emptied, then read back from the file the export wrote (with ".srt" added).
            EditorState.setSubtitleCues(subTrack, 0, [])
            tryCompare(editor.cues, "length", 0)
            verify(!findChild(editor, "exportSubtitlesButton").enabled, "nothing to export")
            verify(findChild(editor, "cueEmptyState").visible)
            FileDialogs.answers = ["file://" + path + ".srt"]
            click(findChild(editor, "importSubtitlesButton"))
            compare(FileDialogs.calls[1].args, ["Import Subtitles", ["SubRip subtitles (*.srt)", "All files (*)"]])
            compare(EditorState.lastMessage, "Imported 3 subtitle(s)")
            compare(cues().map(c => [c.start, c.end, c.text]), saved)
            compare(steps().slice(-1), ["Subtitles imported"])
            compare(EditorState.tracks[subTrack].clips[0].name, "Subtitles (3)")

            // A cancelled dialog does nothing; a file that is no SubRip is refused with the reason.
            const before = steps().length
            click(findChild(editor, "importSubtitlesButton"))
            compare(steps().length, before)
            const junk = PanelFixtures.scratchPath("junk.srt")
            FileDialogs.answers = ["file://" + junk]
            click(findChild(editor, "importSubtitlesButton"))
            compare(EditorState.lastMessage, "Could not open subtitle file")
            compare(cues().length, 3)
        }

        function test_addAtPlayhead() {
            compare(findChild(editor, "playheadLine").text, "Move to a time inside this clip to add a subtitle")
            verify(!findChild(editor, "addCueButton").enabled)
            EditorState.playheadSeconds = 5.5
            compare(findChild(editor, "playheadLine").text, "At 00:05.500")
            click(findChild(editor, "addCueButton"))
            tryCompare(EditorState, "selectedSubtitleCue", 2)
            compare(cues().map(c => [c.start, c.end]), [[1, 2.3], [3, 5], [5.5, 6], [6, 8]])
            compare(steps().slice(-1), ["Subtitles updated"])
            // At a cue's start it selects that cue and changes nothing.
            const before = steps().length
            EditorState.playheadSeconds = 3.02
            click(findChild(editor, "addCueButton"))
            compare(EditorState.selectedSubtitleCue, 1)
            compare(steps().length, before)
        }

        function test_insertAndRemove() {
            click(findChild(rows()[0], "cueRowArea"))
            compare(EditorState.selectedSubtitleCue, 0)
            fuzzyCompare(EditorState.playheadSeconds, 1, 1e-6, "a click seeks to the cue")
            tryVerify(() => findChild(rows()[0], "cueAddRow").visible)
            click(findChild(rows()[0], "cueInsertButton"))
            tryCompare(editor.cues, "length", 4)
            compare(cues()[1].start, 2.3)
            compare(cues()[1].end, 3)
            compare(EditorState.selectedSubtitleCue, 1)

            // Removing the selected row selects the one that followed; the last row pulls back.
            click(findChild(editor, "deleteCaptionButton"))
            tryCompare(editor.cues, "length", 3)
            compare(EditorState.selectedSubtitleCue, 1)
            compare(cues()[1].text, "Two\nlines")
            EditorState.selectedSubtitleCue = 2
            click(findChild(editor, "deleteCaptionButton"))
            tryCompare(editor.cues, "length", 2)
            compare(EditorState.selectedSubtitleCue, 1)
        }

        function test_selectionFollowsPlaybackAndClips() {
            // Selecting the other clip with the playhead in one of its cues selects that cue.
            EditorState.playheadSeconds = 41.5
            EditorState.selectClip(subTrack, 1)
            tryCompare(EditorState, "selectedSubtitleCue", 0)
            EditorState.playheadSeconds = 2
            EditorState.selectClip(subTrack, 0)
            tryCompare(EditorState, "selectedSubtitleCue", 0)
            EditorState.playheadSeconds = 2.6
            compare(EditorState.selectedSubtitleCue, 0, "while paused a move of the playhead keeps the selection")
            compare(editor.activeCueIndex, -1)
            verify(findChild(editor, "cueEditorBlock").visible)
            EditorState.selectedSubtitleCue = -1
            tryVerify(() => !findChild(editor, "cueEditorBlock").visible)
        }

        // A time field passed through with Tab stores nothing (2.3 s shows as 00:02.299); Enter and
        // then leaving is one step; a time that is not finite commits nothing.
        function test_timeFieldsCommitOncePerEdit() {
            EditorState.selectedSubtitleCue = 0
            const end = findChild(editor, "endField")
            compare(end.text, "00:02.299")
            const before = steps().length
            focusField("endField")
            keyClick(Qt.Key_Tab)
            tryVerify(() => !end.activeFocus)
            compare(steps().length, before, "an untouched field makes no step")
            compare(cues()[0].end, 2.3)

            const start = focusField("startField")
            start.selectAll()
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_Return)
            compare(cues()[0].start, 2)
            compare(steps().length, before + 1)
            compare(start.text, "2", "the focused field keeps what was typed")
            keyClick(Qt.Key_Tab)
            tryVerify(() => !start.activeFocus)
            compare(steps().length, before + 1, "leaving after Enter commits nothing more")

            EditorState.selectedSubtitleCue = 0
            focusField("endField")
            end.text = "Infinity"
            keyClick(Qt.Key_Return)
            compare(steps().length, before + 1, "Infinity is no time")
            keyClick(Qt.Key_Tab)
        }

        // A field focused on one clip's cue writes there even when the selection moves on, and the
        // edit ends with the move, so nothing reaches the newly selected clip.
        function test_focusedFieldKeepsItsClip() {
            EditorState.selectedSubtitleCue = 0
            const start = focusField("startField")
            start.text = "0.5"
            EditorState.selectClip(subTrack, 1)
            tryVerify(() => !start.activeFocus, 2000, "the edit ends with the selection")
            compare(cues(1)[0].start, 1, "the other clip is untouched")
            compare(cues(0)[0].start, 0.5, "the entry went to the cue it was begun on")
            EditorState.selectedSubtitleCue = 0
            tryCompare(start, "text", "00:01.000")
        }

        function test_focusedTextKeepsItsCue() {
            EditorState.selectedSubtitleCue = 0
            const text = focusField("cueText")
            text.text = "Changed"
            verify(findChild(editor, "applyButton").dirty)
            click(findChild(rows()[1], "cueRowArea"))
            compare(EditorState.selectedSubtitleCue, 1)
            tryVerify(() => !text.activeFocus)
            compare(cues()[0].text, "Changed")
            compare(cues()[1].text, "Two\nlines", "the newly selected cue is untouched")
            compare(text.text, "Two\nlines")

            // Apply commits at once and leaves the focus in the text; leaving then adds nothing.
            focusField("cueText")
            text.text = "Second"
            const before = steps().length
            click(findChild(editor, "applyMouse"))
            compare(cues()[1].text, "Second")
            verify(text.activeFocus)
            verify(!findChild(editor, "applyButton").dirty)
            text.focus = false
            compare(steps().length, before + 1)
        }

        function test_edgesToPlayhead() {
            EditorState.selectedSubtitleCue = 1
            EditorState.playheadSeconds = 4
            click(findChild(editor, "endToPlayhead"))
            compare(cues()[1].end, 4)
            const before = steps().length
            EditorState.playheadSeconds = 4.5
            click(findChild(editor, "startToPlayhead"))
            compare(steps().length, before, "a start at or after the end is refused")
            EditorState.playheadSeconds = 3.5
            click(findChild(editor, "startToPlayhead"))
            compare(cues()[1].start, 3.5)
        }

        // In the tight layout as in the roomy one, the fields show what the project holds: after an
        // edit is undone, and after another clip is selected.
        function test_fieldsShowTheProjectInEitherLayout_data() {
            return [{ tag: "tight", height: 300, compact: true }, { tag: "roomy", height: 720, compact: false }]
        }
        function test_fieldsShowTheProjectInEitherLayout(data) {
            editor.height = data.height
            EditorState.selectedSubtitleCue = 0
            TestSupport.waitForFrame(editor)
            compare(editor.compactPanel, data.compact)
            const start = focusField("startField")
            start.selectAll()
            keyClick(Qt.Key_1)
            keyClick(Qt.Key_Period)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            compare(cues()[0].start, 1.5)
            keyClick(Qt.Key_Tab)
            tryVerify(() => !start.activeFocus)
            EditorState.undo()
            compare(cues()[0].start, 1)
            tryCompare(start, "text", "00:01.000")
            compare(findChild(editor, "endField").text, "00:02.299")

            EditorState.playheadSeconds = 41.5
            EditorState.selectClip(subTrack, 1)
            tryCompare(EditorState, "selectedSubtitleCue", 0)
            tryCompare(findChild(editor, "endField"), "text", "00:02.000")
            tryCompare(findChild(editor, "cueText"), "text", "Other")
        }

        // At the heights the properties panel has (the smallest window, laptops, a tall window) the
        // list keeps room for several rows, the active one among them, and the editing panel, which
        // gives way first, still scrolls to its last button.
        function test_listKeepsRoomAtEveryHeight_data() {
            return [{ tag: "240", height: 240 }, { tag: "300", height: 300 }, { tag: "372", height: 372 },
                    { tag: "720", height: 720 }]
        }
        function test_listKeepsRoomAtEveryHeight(data) {
            editor.height = data.height
            EditorState.playheadSeconds = 6.5
            EditorState.selectedSubtitleCue = 1
            TestSupport.waitForFrame(editor)
            const list = findChild(editor, "cueList")
            const panel = findChild(editor, "cueEditorPanel")
            const scroller = findChild(editor, "cueEditorScroller")
            // Three rows where the panel has the room of a laptop's window, two at the smallest.
            verify(list.height >= (data.height >= 300 ? editor.minimumListHeight : 2 * 46), "the list is " + list.height + " px tall")
            verify(panel.y >= list.y + list.height, "the panel lies below the list")
            // Rows one to three fit together, so the active third row shows with its neighbours.
            tryVerify(() => {
                const shown = rows().filter(r => r.y + r.height > list.contentY && r.y < list.contentY + list.height)
                return shown.length >= 2 && shown.some(r => r.index === 2)
            }, 3000, "the active row and a neighbour show")
            const button = findChild(editor, "addCueButton")
            scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
            const bottom = button.mapToItem(scroller, 0, button.height).y
            verify(bottom <= scroller.height + 1, "the panel's last button can be scrolled into view")
        }
    }
}
