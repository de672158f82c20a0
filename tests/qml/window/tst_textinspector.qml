import QtQuick
import QtTest
import Tovel
import TovelTest

// The text inspector against the recording controller: the patch each kind of control sends, the
// fields that are never written untouched, the size field's range, the clip a focused field or
// the text area edits, the refresh that fills the text area without an edit, and the font
// catalogue read once, again only when the fonts change.
Item {
    id: root
    width: 420
    height: 1000

    Component {
        id: inspectorComponent
        TextInspector { width: 360 }
    }
    Rectangle { id: elsewhere; x: 400; y: 0; width: 10; height: 10; activeFocusOnTab: true }

    WindowTestCase {
        id: testCase
        name: "TextInspector"

        property var inspector: null

        function style(extra) {
            return Object.assign({
                packId: "bold", fontFamily: "Inter", pixelSize: 64, fontWeight: 700, italic: false, color: "#ffffffff",
                align: "center", valign: "middle", wordWrap: true, lineHeight: 1.2, letterSpacing: 0,
                outlineWidth: 0, outlineColor: "#ff000000", shadowEnabled: true, shadowOffsetX: 0, shadowOffsetY: 4,
                shadowBlur: 8, shadowOpacity: 0.6, shadowColor: "#ff000000", boxEnabled: true, boxColor: "#80000000",
                boxPadding: 8, boxRadius: 0, glowEnabled: true, glowColor: "#ffffffff", glowRadius: 18, glowOpacity: 0.8,
                wordHighlight: { enabled: true, color: "#ffe62828", padding: 6, radius: 4 },
                underlineEnabled: true, underlineColor: "#ffe62828", underlineWidth: 6, underlineOffset: 4,
                accent: { rule: "everyNth", n: 2, phase: 0, colorEnabled: true, color: "#ffffd640", sizeScale: 1,
                          outlineEnabled: true, outlineWidth: 0, outlineColor: "#ff000000",
                          highlight: { enabled: false, color: "#ffe62828", padding: 6, radius: 4 } },
                animIn: { kind: "fade", duration: 0.4, ease: "easeOut", unit: "word", stagger: 0.1, order: "forward" },
                animOut: { kind: "none", duration: 0.4, ease: "easeOut", unit: "block", stagger: 0, order: "random" }
            }, extra || {})
        }
        function clip(kind, content, name, styleExtra) {
            return { kind: kind, name: name, textContent: content, start: 0, duration: 3, textStyle: style(styleExtra) }
        }
        function select(track, index, map) {
            EditorState.selectedTrack = track
            EditorState.selectedClip = index
            EditorState.selectedClipData = map
            EditorState.selection = [{ track: track, clip: index }]
            EditorState.selectedClipDataChanged()
        }

        function prepare() {
            EditorState.fontCatalogRows = [
                { id: "inter", family: "Inter", qtFamily: "Inter", category: "clean", categoryLabel: "Clean & Minimal",
                  weights: [100, 400, 700, 900], hasItalic: true },
                { id: "anton", family: "Anton", qtFamily: "Anton", category: "impact", categoryLabel: "High-Impact & Bold",
                  weights: [400], hasItalic: false }
            ]
            select(0, 0, clip("text", "Hello world", "Hello world"))
            inspector = createTemporaryObject(inspectorComponent, root)
            verify(inspector !== null)
            EditorState.calls = []
            EditorState.undoSteps = []
        }

        function patches() { return EditorState.callsTo("setTextStyle").map(c => JSON.stringify(c.args[2])) }

        function typeInto(field, text) {
            field.forceActiveFocus(Qt.TabFocusReason)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // One row per kind of write: the control, what it does, the patch it sends.
        function test_patchPerControl_data() {
            return [
                { tag: "size field", field: "pixelSizeField", type: "72", patch: { pixelSize: 72 } },
                { tag: "size 900 clamps to the controller's 800", field: "pixelSizeField", type: "900", patch: { pixelSize: 800 } },
                { tag: "size 5 clamps to 8", field: "pixelSizeField", type: "5", patch: { pixelSize: 8 } },
                { tag: "line height 5 stores 4", field: "lineHeightField", type: "5", patch: { lineHeight: 4 } },
                { tag: "box padding 600 writes 500", field: "boxPaddingField", type: "600", patch: { boxPadding: 500 } },
                { tag: "underline offset -250", field: "underlineOffsetField", type: "-250", patch: { underlineOffset: -200 } },
                { tag: "highlight thickness, one inner key", field: "wordHighlightPaddingField", type: "9",
                  patch: { wordHighlight: { padding: 9 } } },
                { tag: "every Nth 20 gives 16", field: "accentEveryNField", type: "20", patch: { accent: { n: 16 } } },
                { tag: "exit duration", field: "animOutDurationField", type: "30", patch: { animOut: { duration: 30 } } },
                { tag: "reveal stagger into both", field: "animStaggerField", type: "2.5",
                  patch: { animIn: { stagger: 2 }, animOut: { stagger: 2 } } },
                { tag: "text colour as typed", field: "textColorField", type: "#FF0000", patch: { color: "#FF0000" } },
                { tag: "three-digit colour refused", field: "textColorField", type: "#f00", patch: null },
                { tag: "shadow toggle, the negation", click: "shadowToggle", patch: { shadowEnabled: false } },
                { tag: "word highlight toggle, one inner key", click: "wordHighlightToggle",
                  patch: { wordHighlight: { enabled: false } } },
                { tag: "accent pill two levels down", click: "accentPillToggle", patch: { accent: { highlight: { enabled: true } } } },
                { tag: "centre again", click: "align_center", patch: { align: "center" } },
                { tag: "bottom", click: "valign_bottom", patch: { valign: "bottom" } },
                { tag: "italic", click: "italicToggle", patch: { italic: true } }
            ]
        }
        function test_patchPerControl(data) {
            if (data.field) {
                typeInto(find(data.field, inspector), data.type)
                keyClick(Qt.Key_Return)
            } else {
                // The column is taller than the test window: the button's own click.
                find(data.click, inspector).clicked()
            }
            compare(JSON.stringify(patches()), JSON.stringify(data.patch ? [JSON.stringify(data.patch)] : []))
            for (const call of EditorState.callsTo("setTextStyle"))
                compare(JSON.stringify(call.args.slice(0, 2)), "[0,0]")
        }

        function test_comboBoxesWriteValuesNotLabels_data() {
            return [
                { tag: "accent rule", box: "accentRuleBox", index: 7, patch: { accent: { rule: "karaoke" } } },
                { tag: "entrance kind", box: "animInKindBox", index: 9, patch: { animIn: { kind: "rise" } } },
                { tag: "exit ease", box: "animOutEaseBox", index: 2, patch: { animOut: { ease: "easeInOut" } } },
                { tag: "reveal unit into both", box: "animUnitBox", index: 1,
                  patch: { animIn: { unit: "character" }, animOut: { unit: "character" } } },
                { tag: "reveal order into both", box: "animOrderBox", index: 2,
                  patch: { animIn: { order: "centerOut" }, animOut: { order: "centerOut" } } },
                { tag: "weight of the family", box: "fontWeightBox", index: 3, patch: { fontWeight: 900 } }
            ]
        }
        function test_comboBoxesWriteValuesNotLabels(data) {
            const box = find(data.box, inspector)
            box.currentIndex = data.index
            box.activated(data.index)
            compare(JSON.stringify(patches()), JSON.stringify([JSON.stringify(data.patch)]))
            // The box shows the stored value again, which the fake merged.
            compare(box.currentIndex, data.index)
        }

        // Focusing and leaving a field whose stored value lies beyond its range writes nothing.
        function test_untouchedFieldsWriteNothing_data() {
            return [
                { tag: "a 700 px title", extra: { pixelSize: 700 }, field: "pixelSizeField", text: "700" },
                { tag: "a wide outline", extra: { outlineWidth: 250 }, field: "outlineWidthField", text: "250.0" },
                { tag: "a wide blur", extra: { shadowBlur: 300 }, field: "shadowBlurField", text: "300.0" },
                { tag: "a far offset", extra: { shadowOffsetX: -900 }, field: "shadowOffsetXField", text: "-900.0" },
                { tag: "more decimals than shown", extra: { lineHeight: 1.234 }, field: "lineHeightField", text: "1.23" }
            ]
        }
        function test_untouchedFieldsWriteNothing(data) {
            select(0, 0, clip("text", "Hello world", "Hello world", data.extra))
            const field = find(data.field, inspector)
            compare(field.text, data.text)
            field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            elsewhere.forceActiveFocus()
            compare(JSON.stringify(patches()), "[]")
        }

        function test_sizeFieldRangeIsTheController() {
            const field = find("pixelSizeField", inspector)
            compare(field.from, 8)
            compare(field.to, 800)
        }

        // Filling the area for a clip whose name is not its text's beginning is no edit.
        function test_refreshSendsNoTextBack() {
            select(0, 1, clip("text", "A long title that runs past thirty-two characters", "Renamed by hand"))
            compare(find("textContentField", inspector).text, "A long title that runs past thirty-two characters")
            compare(EditorState.callsTo("previewSetClipTextContent").length, 0)
            compare(EditorState.openGesture, "")
            select(0, 2, clip("subtitle", "Cue text", "Cue"))
            compare(find("textContentField", inspector).text, "Cue text")
            compare(EditorState.callsTo("previewSetClipTextContent").length, 0)
        }

        // The text area keeps its clip when the timeline selects another one: the edit ends there.
        function test_textAreaEditsTheClipItWasFocusedOn() {
            const area = find("textContentField", inspector)
            area.forceActiveFocus()
            area.cursorPosition = area.length
            keyClick("!")
            compare(JSON.stringify(EditorState.callsTo("previewSetClipTextContent").map(c => c.args)),
                    JSON.stringify([[0, 0, "Hello world!"]]))
            select(1, 4, clip("text", "Other", "Other"))
            verify(!area.activeFocus, "the edit ended")
            compare(JSON.stringify(EditorState.callsTo("commitTextEdit").map(c => c.args)),
                    JSON.stringify([[0, 0, "Hello world!"]]))
            compare(area.text, "Other")
            keyClick("?")
            compare(EditorState.callsTo("previewSetClipTextContent").length, 1, "no keystroke reaches the new clip")
        }

        function test_focusedStyleFieldWritesItsOwnClip() {
            typeInto(find("lineHeightField", inspector), "2")
            select(1, 4, clip("text", "Other", "Other", { lineHeight: 3 }))
            const calls = EditorState.callsTo("setTextStyle")
            compare(calls.length, 1)
            compare(JSON.stringify(calls[0].args), JSON.stringify([0, 0, { lineHeight: 2 }]))
            tryCompare(find("lineHeightField", inspector), "text", "3.00")
        }

        function test_fontCatalogueReadOnceAndOnFontChanges() {
            const reads = EditorState.fontCatalogCounter.reads
            for (let i = 0; i < 5; ++i)
                select(0, 0, clip("text", "Hello world", "Hello world", { pixelSize: 60 + i }))
            typeInto(find("pixelSizeField", inspector), "70")
            keyClick(Qt.Key_Return)
            compare(EditorState.fontCatalogCounter.reads, reads, "no read per refresh")
            Addons.kindChanged("stickers")
            compare(EditorState.fontCatalogCounter.reads, reads)
            Addons.kindChanged("fonts")
            verify(EditorState.fontCatalogCounter.reads > reads)
        }

        function test_weightAndItalicFollowTheFamily_data() {
            return [
                { tag: "Inter", family: "Inter", weights: ["Thin", "Regular", "Bold", "Black"], italic: true, index: 2 },
                { tag: "single-weight Anton", family: "Anton", weights: ["Regular"], italic: false, index: 0 },
                { tag: "unknown family", family: "Nowhere", weights: ["Thin", "ExtraLight", "Light", "Regular", "Medium",
                  "SemiBold", "Bold", "ExtraBold", "Black"], italic: true, index: 6 }
            ]
        }
        function test_weightAndItalicFollowTheFamily(data) {
            select(0, 0, clip("text", "Hello world", "Hello world", { fontFamily: data.family, italic: true }))
            const box = find("fontWeightBox", inspector)
            compare(JSON.stringify(box.model), JSON.stringify(data.weights))
            compare(box.currentIndex, data.index)
            const italic = find("italicToggle", inspector)
            compare(italic.enabled, data.italic)
            verify(italic.checked, "still italic from before")
            compare(italic.tooltip, data.italic ? "Italicise the text" : data.family + " has no italic face")
        }

        function test_sectionsByKind_data() {
            return [
                { tag: "text", kind: "text", content: true, style: true },
                { tag: "subtitle", kind: "subtitle", content: false, style: true },
                { tag: "video", kind: "video", content: false, style: false }
            ]
        }
        function test_sectionsByKind(data) {
            select(0, 0, clip(data.kind, "Hello", "Hello"))
            compare(find("textContentSection", inspector).visible, data.content)
            compare(find("styleColumn", inspector).visible, data.style)
        }
    }
}
