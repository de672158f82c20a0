import QtQuick
import QtTest
import Tovel
import TovelTest

// The properties panel against the recording controller: the rail by clip kind, the moves back to
// General when a tab's button goes, the rail's Up and Down wrap, the subtitle editing flag, the
// empty state and the seconds format; the general inspector's commits with their clamps, the
// clip a focused field edits, and the stored value it shows after a commit.
Item {
    id: root
    width: 420
    height: 700

    Component {
        id: panelComponent
        PropertiesPanel { width: 360; height: 680 }
    }

    // The style a clip without one of its own shows, as the text inspector holds it; the panel makes
    // that inspector only when its tab shows.
    Component {
        id: textInspectorComponent
        TextInspector {}
    }

    WindowTestCase {
        id: testCase
        name: "PropertiesPanel"

        property var panel: null
        property var _fallbackStyle: null

        function textFallbackStyle() {
            if (!_fallbackStyle) {
                const inspector = createTemporaryObject(textInspectorComponent, root)
                _fallbackStyle = inspector.fallbackStyle
            }
            return _fallbackStyle
        }

        function clipMap(kind, extra) {
            return Object.assign({ name: kind + " clip", kind: kind, start: 2, duration: 4, inPoint: 1, outPoint: 5,
                                   path: kind === "video" ? "/media/take.mp4" : "", textContent: "Hello",
                                   // Every clip carries a whole style, as the controller's maps do.
                                   textStyle: panel ? textFallbackStyle() : ({}) }, extra || {})
        }

        function select(track, clip, map) {
            EditorState.selectedTrack = track
            EditorState.selectedClip = clip
            EditorState.selectedClipData = map
            EditorState.selection = map && Object.keys(map).length > 0 ? [{ track: track, clip: clip }] : []
            EditorState.selectedClipDataChanged()
        }

        function prepare() {
            panel = createTemporaryObject(panelComponent, root)
            verify(panel !== null)
        }

        function shownButtons() {
            const ids = ["general", "text", "transform", "audio", "speed", "blending", "transition", "masks",
                         "effects", "subtitles", "shape"]
            return ids.filter(id => find("tabButton_" + id, panel).visible)
        }

        function test_railByKind_data() {
            const common = ["transform", "audio", "speed", "blending", "transition", "masks", "effects"]
            return [
                { tag: "video", kind: "video", buttons: ["general"].concat(common) },
                { tag: "audio", kind: "audio", buttons: ["general"].concat(common) },
                { tag: "image", kind: "image", buttons: ["general"].concat(common) },
                { tag: "text", kind: "text", buttons: ["general", "text"].concat(common) },
                { tag: "subtitle", kind: "subtitle", buttons: ["general", "text"].concat(common, ["subtitles"]) },
                { tag: "shape", kind: "shape", buttons: ["general"].concat(common, ["shape"]) }
            ]
        }
        function test_railByKind(data) {
            select(0, 0, clipMap(data.kind))
            compare(JSON.stringify(shownButtons()), JSON.stringify(data.buttons))
            verify(find("propertiesContent", panel).visible)
            verify(!find("propertiesEmptyState", panel).visible)
        }

        // Only the tabs whose button goes move back to General; the others stay open.
        function test_fallBackToGeneral_data() {
            return [
                { tag: "Shape, then a text clip", from: "shape", first: "shape", next: "text", tab: "general" },
                { tag: "Text, then a shape clip", from: "text", first: "text", next: "shape", tab: "general" },
                { tag: "Text, then a subtitle clip", from: "text", first: "text", next: "subtitle", tab: "text" },
                { tag: "Subtitles, then a video clip", from: "subtitles", first: "subtitle", next: "video", tab: "general" },
                { tag: "Subtitles, then another subtitle clip", from: "subtitles", first: "subtitle", next: "subtitle",
                  tab: "subtitles" },
                { tag: "Audio, then a subtitle clip", from: "audio", first: "video", next: "subtitle", tab: "audio" },
                { tag: "Layer mix, then no clip, then a video clip", from: "blending", first: "video", next: "none",
                  tab: "blending" },
                { tag: "Shape, then no clip", from: "shape", first: "shape", next: "none", tab: "general" }
            ]
        }
        function test_fallBackToGeneral(data) {
            select(0, 0, clipMap(data.first))
            panel.activeTab = panel.tabIndexOf(data.from)
            compare(panel.currentTabId, data.from)
            if (data.next === "none") {
                select(-1, -1, ({}))
                verify(find("propertiesEmptyState", panel).visible)
                select(0, 1, clipMap("video"))
            } else {
                select(0, 1, clipMap(data.next))
            }
            compare(panel.currentTabId, data.tab)
        }

        function test_railKeysWrapThroughEveryRow_data() {
            return [
                { tag: "Up on General goes to Shape", from: "general", key: Qt.Key_Up, to: "shape" },
                { tag: "Down on Shape goes to General", from: "shape", key: Qt.Key_Down, to: "general" },
                { tag: "Down on General opens the hidden Text tab", from: "general", key: Qt.Key_Down, to: "text" },
                { tag: "Up on Position & size", from: "transform", key: Qt.Key_Up, to: "text" }
            ]
        }
        function test_railKeysWrapThroughEveryRow(data) {
            select(0, 0, clipMap("video"))
            panel.activeTab = panel.tabIndexOf(data.from)
            find("tabButton_general", panel).forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            compare(panel.currentTabId, data.to)
            compare(find("tabCaption", panel).text, panel.tabIndexOf(data.to) >= 0
                    ? ["General", "Text", "Position & size", "Audio", "Speed & Fade", "Layer mix", "Transition",
                       "Cutouts", "Effects", "Subtitles", "Shape"][panel.tabIndexOf(data.to)] : "")
        }

        function test_subtitleEditingFollowsTheSubtitlesTab() {
            compare(EditorState.subtitleEditing, false)
            select(0, 0, clipMap("subtitle"))
            compare(EditorState.subtitleEditing, false, "selecting a subtitle clip opens no tab")
            mouseClick(find("tabButton_subtitles", panel))
            compare(panel.currentTabId, "subtitles")
            compare(EditorState.subtitleEditing, true)
            verify(find("subtitleEditor", panel).visible)
            verify(!find("tabFlick", panel).visible)
            select(0, 1, clipMap("video"))
            compare(panel.currentTabId, "general")
            compare(EditorState.subtitleEditing, false)
        }

        function test_emptyStateWidth_data() {
            return [{ tag: "200 wide", width: 200, column: 168 }, { tag: "292 wide", width: 292, column: 260 },
                    { tag: "400 wide", width: 400, column: 260 }]
        }
        function test_emptyStateWidth(data) {
            panel.width = data.width
            const empty = find("propertiesEmptyState", panel)
            verify(empty.visible)
            compare(empty.width, data.column)
        }

        function test_formatSeconds_data() {
            return [{ tag: "missing", value: undefined, text: "0.00" }, { tag: "2", value: 2, text: "2.00" },
                    { tag: "1.234", value: 1.234, text: "1.23" }, { tag: "-0.5", value: -0.5, text: "-0.50" },
                    { tag: "NaN", value: NaN, text: "0.00" }]
        }
        function test_formatSeconds(data) {
            compare(panel.formatSeconds(data.value), data.text)
        }

        // ---- the general inspector

        function general() { return find("generalInspector", panel) }

        function typeInto(field, text) {
            field.forceActiveFocus(Qt.TabFocusReason)
            field.selectAll()
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_generalCommits_data() {
            return [
                { tag: "start", field: "startField", text: "3.5", call: "setClipStart", args: [0, 0, 3.5] },
                { tag: "start over a day", field: "startField", text: "100000", call: "setClipStart", args: [0, 0, 86400] },
                { tag: "duration below 0.1 s", field: "durationField", text: "0.05", call: "setClipDuration", args: [0, 0, 0.1] },
                { tag: "in point with the stored out point", field: "inPointField", text: "2", call: "setClipTrim",
                  args: [0, 0, 2, 5] },
                { tag: "out point with the stored in point", field: "outPointField", text: "4.5", call: "setClipTrim",
                  args: [0, 0, 1, 4.5] },
                { tag: "an unreadable entry sends nothing", field: "startField", text: "x", call: "setClipStart", args: null }
            ]
        }
        function test_generalCommits(data) {
            select(0, 0, clipMap("video"))
            EditorState.calls = []
            typeInto(find(data.field, general()), data.text)
            keyClick(Qt.Key_Return)
            const calls = EditorState.callsTo(data.call)
            if (data.args === null) {
                compare(calls.length, 0)
                return
            }
            compare(calls.length, 1)
            compare(JSON.stringify(calls[0].args), JSON.stringify(data.args))
        }

        // After Enter the field shows what is stored (here: nothing moved), and Up steps from it.
        function test_generalShowsTheStoredValueAfterACommit() {
            select(0, 0, clipMap("video"))
            const field = find("startField", general())
            typeInto(field, "7")
            keyClick(Qt.Key_Return)
            compare(field.text, "2.00")
            compare(field.value, 2)
            EditorState.calls = []
            keyClick(Qt.Key_Up)
            compare(JSON.stringify(EditorState.callsTo("setClipStart")[0].args), JSON.stringify([0, 0, 2.1]))
        }

        function test_generalLeavesUntouchedFieldsAlone() {
            select(0, 0, clipMap("video", { duration: 0.05 }))
            const field = find("durationField", general())
            field.forceActiveFocus(Qt.TabFocusReason)
            find("startField", general()).forceActiveFocus(Qt.TabFocusReason)
            compare(EditorState.callsTo("setClipDuration").length, 0, "focus in and out is no edit")
        }

        // A field that keeps the focus while the timeline selects another clip commits to its own clip.
        function test_generalFieldEditsTheClipItWasFocusedOn() {
            select(0, 0, clipMap("video"))
            const field = find("startField", general())
            typeInto(field, "9")
            select(1, 3, clipMap("video", { start: 20 }))
            verify(!field.activeFocus, "the edit ended")
            const calls = EditorState.callsTo("setClipStart")
            compare(calls.length, 1)
            compare(JSON.stringify(calls[0].args), JSON.stringify([0, 0, 9]))
            tryCompare(field, "text", "20.00", 5000, "the new clip's start")
        }

        function test_generalLabels_data() {
            return [
                { tag: "video", kind: "video", extra: {}, name: "video clip", label: "Video", trim: true, file: true },
                { tag: "untitled text", kind: "text", extra: { name: "" }, name: "Untitled clip", label: "Text",
                  trim: false, file: false },
                { tag: "subtitle", kind: "subtitle", extra: {}, name: "subtitle clip", label: "Subtitle", trim: false,
                  file: false },
                { tag: "unknown kind", kind: "hologram", extra: {}, name: "hologram clip", label: "hologram", trim: true,
                  file: false },
                { tag: "no kind", kind: "shape", extra: { kind: "" }, name: "shape clip", label: "—", trim: true, file: false }
            ]
        }
        function test_generalLabels(data) {
            select(0, 0, clipMap(data.kind, data.extra))
            compare(find("clipNameLabel", general()).text, data.name)
            compare(find("clipKindLabel", general()).text, data.label)
            compare(find("trimSection", general()).visible, data.trim)
            compare(find("fileSection", general()).visible, data.file)
        }
    }
}
