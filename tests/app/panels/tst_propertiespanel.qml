import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The properties panel in the real main window over the real controller: a title added and typed
// into (live in the preview, one undo step when the field is left, the first keystroke undone with
// it), a style pack applied and marked and then unmarked by a hand edit, every kind of style
// control against what the controller stores, weight and italic following the shipped font
// packs, the Transition tab of a selected transition, and screenshots of a styled title.
TestCase {
    id: testCase
    name: "PropertiesPanelReal"
    when: windowShown

    property var window: null
    property int titleTrack: -1
    property int titleClip: -1

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const video = PanelFixtures.video(3, false)
        verify(video.length > 0)
        AssetLibrary.importUrls(["file://" + video])
        tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).durationSeconds > 0, 20000)
        EditorState.addClipFromAsset(0)
        EditorState.addClipFromAsset(0)
        EditorState.addTextClip("Opening title", 0)
        titleTrack = EditorState.selectedTrack
        titleClip = EditorState.selectedClip
        verify(titleTrack >= 0 && titleClip >= 0)
    }

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    function openWindow(width, height) {
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        const w = createTemporaryObject(component, null, { width: width || 1280, height: height || 800 })
        verify(w !== null)
        w.show()
        tryVerify(() => w.visible && w.width === (width || 1280), 5000)
        // Another test's window on the display may hold the focus for a moment: ask until it comes.
        w.requestActivate()
        tryVerify(() => {
            if (!w.active)
                w.requestActivate()
            return w.active
        }, 15000, "the window takes the focus")
        window = w
        return w
    }

    function find(name, parent) {
        const object = findChild(parent ? parent : window, name)
        verify(object !== null, "no object " + name)
        return object
    }

    // The number of undo steps, counted by undoing them all and redoing them again.
    function undoDepth() {
        // Undoing the clips' addition drops the selection, and with it the panel's tab: both are put
        // back afterwards.
        const track = EditorState.selectedTrack
        const clip = EditorState.selectedClip
        const panel = window ? findChild(window, "propertiesPanel") : null
        const tab = panel ? panel.activeTab : 0
        let n = 0
        while (EditorState.undoAvailable) {
            EditorState.undo()
            ++n
        }
        for (let i = 0; i < n; ++i)
            EditorState.redo()
        if (track >= 0 && (EditorState.selectedTrack !== track || EditorState.selectedClip !== clip))
            EditorState.selectClip(track, clip)
        if (panel)
            panel.activeTab = tab
        return n
    }

    function openTextTab() {
        EditorState.selectClip(titleTrack, titleClip)
        const panel = find("propertiesPanel")
        mouseClick(find("tabButton_text", panel))
        compare(panel.currentTabId, "text")
        return find("textInspector", panel)
    }

    function style() { return EditorState.selectedClipData.textStyle }

    // Scrolls the properties pane so that the item shows, for a real click on it.
    function reveal(item) {
        const flick = find("tabFlick")
        // The pane's column lays itself out at the next polish.
        waitForItemPolished(find("tabColumn"))
        const y = item.mapToItem(flick.contentItem, 0, 0).y
        flick.contentY = Math.max(0, Math.min(y - 40, flick.contentHeight - flick.height))
        TestSupport.waitForFrame(flick)
        return item
    }

    function typeInto(field, text) {
        field.forceActiveFocus(Qt.TabFocusReason)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_1_titleTypedLiveWithOneUndoStep() {
        openWindow()
        const inspector = openTextTab()
        const area = find("textContentField", inspector)
        compare(area.text, "Opening title")
        const canvas = find("previewCanvas")
        // The title shows at the playhead.
        EditorState.playheadSeconds = 0.5
        tryVerify(() => PanelFixtures.previewSettled(EditorState)
                  && find("previewItem").textureId === EditorState.playback.previewTextureId, 10000,
                  "the preview shows the frame at the playhead")
        const before = grabImage(canvas)
        const depth = undoDepth()
        mouseClick(area, area.width - 4, 10)
        verify(area.activeFocus)
        area.cursorPosition = area.length
        keyClick("!")
        keyClick("!")
        compare(EditorState.selectedClipData.textContent, "Opening title!!", "live in the project")
        compare(EditorState.selectedClipData.name, "Opening title!!")
        tryVerify(() => !grabImage(canvas).equals(before), 10000, "live in the preview")
        find("propertiesPanel").forceActiveFocus()
        verify(!area.activeFocus)
        compare(undoDepth(), depth + 1, "one step when the field is left")
        EditorState.undo()
        compare(EditorState.selectedClipData.textContent, "Opening title", "the first keystroke is undone too")
        compare(area.text, "Opening title")
        EditorState.redo()
        compare(EditorState.selectedClipData.textContent, "Opening title!!")
        // Selecting it again, renamed by the edit, opens no gesture and records nothing.
        EditorState.clearSelection()
        EditorState.selectClip(titleTrack, titleClip)
        compare(undoDepth(), depth + 1)
    }

    function test_2_presetAppliedMarkedThenUnmarked() {
        openWindow()
        const inspector = openTextTab()
        const presets = EditorState.textPresets()
        verify(presets.length > 1)
        const id = presets[1].id
        const card = find("packCard_" + id, inspector)
        const depth = undoDepth()
        mouseClick(card, card.width / 2, card.height - 8)
        compare(style().packId, id)
        verify(card.selected)
        compare(undoDepth(), depth + 1)
        mouseClick(reveal(find("align_left", inspector)))
        compare(style().align, "left")
        compare(style().packId, id, "alignment keeps the mark")
        verify(card.selected)
        typeInto(find("pixelSizeField", inspector), "90")
        keyClick(Qt.Key_Return)
        compare(style().pixelSize, 90)
        compare(style().packId, "")
        verify(!card.selected)
        compare(undoDepth(), depth + 3)
    }

    // Each kind of control against what the controller stores, whether the applied pack stays
    // marked, and the steps it records.
    function test_3_controlsAgainstTheController_data() {
        return [
            { tag: "size 900", field: "pixelSizeField", type: "900", check: s => s.pixelSize === 800, keeps: false, steps: 1 },
            { tag: "size 5", field: "pixelSizeField", type: "5", check: s => s.pixelSize === 8, keeps: false, steps: 1 },
            { tag: "line height 1.234", field: "lineHeightField", type: "1.234",
              check: s => Math.abs(s.lineHeight - 1.234) < 1e-9, keeps: false, steps: 1 },
            { tag: "text colour, six digits", field: "textColorField", type: "#FF0000", check: s => s.color === "#ffff0000",
              keeps: false, steps: 1 },
            { tag: "outline colour refused", field: "outlineColorField", type: "#f00", check: s => true, keeps: true, steps: 0 },
            { tag: "word wrap", click: "wordWrapToggle", check: s => s.wordWrap === false, keeps: true, steps: 1 },
            { tag: "bottom", click: "valign_bottom", check: s => s.valign === "bottom", keeps: true, steps: 1 },
            { tag: "shadow", click: "shadowToggle", check: s => s.shadowEnabled === !testCase._before.shadowEnabled,
              keeps: false, steps: 1 },
            { tag: "word highlight keeps its other keys", click: "wordHighlightToggle",
              check: s => s.wordHighlight.enabled === !testCase._before.wordHighlight.enabled
                          && s.wordHighlight.color === testCase._before.wordHighlight.color
                          && s.wordHighlight.padding === testCase._before.wordHighlight.padding,
              keeps: false, steps: 1 },
            { tag: "accent rule", box: "accentRuleBox", index: 4,
              check: s => s.accent.rule === "everyNth" && s.accent.n === testCase._before.accent.n, keeps: false, steps: 1 },
            { tag: "reveal unit into both animations", box: "animUnitBox", index: 2,
              check: s => s.animIn.unit === "word" && s.animOut.unit === "word"
                          && s.animIn.kind === testCase._before.animIn.kind, keeps: false, steps: 1 },
            { tag: "entrance 30 s stored as 10", field: "animInDurationField", type: "30",
              check: s => Math.abs(s.animIn.duration - 10) < 1e-9, keeps: false, steps: 1 },
            { tag: "untouched size", focusOnly: "pixelSizeField", check: s => true, keeps: true, steps: 0 }
        ]
    }
    property var _before: null
    function test_3_controlsAgainstTheController(data) {
        if (!window)
            openWindow()
        const inspector = openTextTab()
        const id = EditorState.textPresets()[0].id
        EditorState.applyTextPreset(titleTrack, titleClip, id)
        compare(style().packId, id)
        _before = style()
        const depth = undoDepth()
        if (data.field) {
            typeInto(find(data.field, inspector), data.type)
            keyClick(Qt.Key_Return)
        } else if (data.click) {
            find(data.click, inspector).clicked()
        } else if (data.box) {
            const box = find(data.box, inspector)
            box.currentIndex = data.index
            box.activated(data.index)
        } else {
            find(data.focusOnly, inspector).forceActiveFocus(Qt.TabFocusReason)
        }
        find("propertiesPanel").forceActiveFocus()
        verify(data.check(style()), JSON.stringify(style()))
        compare(style().packId, data.keeps ? id : "")
        compare(undoDepth(), depth + data.steps)
        if (data.steps > 0) {
            EditorState.undo()
            compare(JSON.stringify(style()), JSON.stringify(_before), "one undo puts it all back")
        }
    }

    // The weight box offers the faces the shipped pack has, and italic only where it has one.
    function test_4_weightAndItalicFollowTheShippedPacks() {
        openWindow()
        const inspector = openTextTab()
        const catalogue = EditorState.fontCatalog()
        verify(catalogue.length > 0, "the shipped font packs are found")
        const single = catalogue.find(f => f.weights.length === 1 && !f.hasItalic)
        const rich = catalogue.find(f => f.weights.length > 3 && f.hasItalic)
        verify(single && rich)
        const labels = { 100: "Thin", 200: "ExtraLight", 300: "Light", 400: "Regular", 500: "Medium", 600: "SemiBold",
                         700: "Bold", 800: "ExtraBold", 900: "Black" }
        for (const family of [single, rich]) {
            inspector.setTextStyleKey("fontFamily", family.family)
            compare(style().fontFamily, family.family)
            compare(JSON.stringify(find("fontWeightBox", inspector).model),
                    JSON.stringify(family.weights.map(w => labels[w])))
            compare(find("italicToggle", inspector).enabled, family.hasItalic)
            compare(find("fontPicker", inspector).family, family.family)
        }
        // The picker lists the packs under their category headers.
        const picker = find("fontPicker", inspector)
        verify(!picker.usingSystemFonts)
        compare(find("fontPickerList", picker).model.get(0).group, "Clean & Minimal")
    }

    function test_5_selectedTransitionOpensItsTab() {
        openWindow()
        const panel = find("propertiesPanel")
        EditorState.selectClip(0, 0)
        let track = -1
        for (let t = 0; t < EditorState.tracks.length && track < 0; ++t)
            if (EditorState.tracks[t].clips && EditorState.tracks[t].clips.length >= 2)
                track = t
        verify(track >= 0, "two clips on one track")
        EditorState.addTransition(track, 0, "crossfade", 0.5)
        EditorState.selectTransition(track, 0)
        compare(panel.currentTabId, "transition")
        mouseClick(find("tabButton_general", panel))
        compare(panel.currentTabId, "general")
        EditorState.setClipStart(titleTrack, titleClip, 0.5)
        compare(panel.currentTabId, "transition", "an edit with the transition selected brings its tab back")
        EditorState.selectClip(track, 0)
        mouseClick(find("tabButton_general", panel))
        const depth = undoDepth()
        const field = find("durationField", find("generalInspector", panel))
        typeInto(field, "0.05")
        keyClick(Qt.Key_Return)
        compare(EditorState.selectedClipData.duration, 0.1)
        compare(field.text, "0.10")
        compare(undoDepth(), depth + 1)
        keyClick(Qt.Key_Return)
        compare(undoDepth(), depth + 1, "Enter again on the stored value records nothing")
        EditorState.undo()
        find("propertiesPanel").forceActiveFocus()
    }

    function test_6_shots_data() {
        return [
            { tag: "1280x800 dark", width: 1280, height: 800, dark: true },
            { tag: "1280x800 light", width: 1280, height: 800, dark: false },
            { tag: "1920x1080 dark", width: 1920, height: 1080, dark: true },
            { tag: "1920x1080 light", width: 1920, height: 1080, dark: false }
        ]
    }
    function test_6_shots(data) {
        Theme._userOverride = true
        Theme._userDarkMode = data.dark
        openWindow(data.width, data.height)
        const inspector = openTextTab()
        const presets = EditorState.textPresets()
        EditorState.applyTextPreset(titleTrack, titleClip, presets[Math.min(2, presets.length - 1)].id)
        EditorState.playheadSeconds = 1
        tryVerify(() => {
            const grid = find("packGrid", inspector)
            for (let i = 0; i < grid.children.length; ++i) {
                const image = findChild(grid.children[i], "packImage")
                if (image && image.status !== Image.Ready)
                    return false
            }
            return true
        }, 20000, "the cards are drawn")
        verify(TestSupport.waitForStill(window.contentItem), "the window settles")
        grabImage(window.contentItem).save(TestSupport.outputDir + "/properties-" + data.width + "x" + data.height + "-"
                                          + (data.dark ? "dark" : "light") + "-text.png")
        const flick = find("tabFlick")
        flick.contentY = Math.max(0, flick.contentHeight - flick.height)
        verify(TestSupport.waitForStill(window.contentItem), "the window settles")
        grabImage(window.contentItem).save(TestSupport.outputDir + "/properties-" + data.width + "x" + data.height + "-"
                                          + (data.dark ? "dark" : "light") + "-text-end.png")
        flick.contentY = 0
        const videoTrack = EditorState.tracks.findIndex(t => t.clips && t.clips.length >= 2)
        EditorState.selectClip(videoTrack, 0)
        mouseClick(find("tabButton_general", find("propertiesPanel")))
        waitForItemPolished(find("tabColumn"))
        TestSupport.waitForFrame(window.contentItem)
        verify(!flick.interactive, "the general tab fits: no dragging, no scroll bar")
        verify(TestSupport.waitForStill(window.contentItem), "the window settles")
        grabImage(window.contentItem).save(TestSupport.outputDir + "/properties-" + data.width + "x" + data.height + "-"
                                          + (data.dark ? "dark" : "light") + "-general.png")
    }

    // At 1280x800 the text page keeps its place while another title is selected, and its character
    // controls lie within reach, not past every style card.
    function test_7_textPageKeepsItsPlace() {
        openWindow(1280, 800)
        const panel = find("propertiesPanel")
        EditorState.addTextClip("Second title", 4)
        let second = null
        EditorState.tracks.forEach((t, ti) => (t.clips || []).forEach((c, ci) => {
            if (c.kind === "text" && (ti !== titleTrack || ci !== titleClip))
                second = [ti, ci]
        }))
        verify(second !== null, "the second title")
        // The inline typing the new title asks for ends before the test goes on.
        window.contentItem.forceActiveFocus()
        EditorState.selectClip(titleTrack, titleClip)
        panel.activeTab = panel.tabIndexOf("text")
        const flick = find("tabFlick", panel)
        TestSupport.waitForFrame(flick)
        verify(flick.contentHeight > flick.height + 300, "the text page is taller than the panel")
        flick.contentY = 300
        // What a click on the clip in the timeline calls.
        EditorState.selectClip(second[0], second[1])
        compare(EditorState.selectedClip, second[1])
        compare(panel.currentTabId, "text")
        TestSupport.waitForFrame(flick)
        compare(flick.contentY, 300, "another title keeps the page where it was")
        EditorState.selectClip(titleTrack, titleClip)
        TestSupport.waitForFrame(flick)
        compare(flick.contentY, 300)

        flick.contentY = 0
        const inspector = find("textInspector", panel)
        for (const name of ["fontPicker", "fontWeightBox", "pixelSizeField", "textColorField"]) {
            const control = find(name, inspector)
            const y = control.mapToItem(flick.contentItem, 0, 0).y
            verify(y + control.height <= 1.5 * flick.height, name + " lies " + y + " px down, past every card")
        }
        EditorState.undo()
    }
}
