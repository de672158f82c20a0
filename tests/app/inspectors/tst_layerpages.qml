import QtQuick
import QtTest
import Tovel
import TovelInspectorTest

// The blending, shape and masks pages over the real controller: the blend table, the 28 shape
// kinds and the sections each shows, and the mask rows by shape, each choice one step and a
// choice of what is already there none.
InspectorTestCase {
    id: testCase
    name: "LayerPages"
    pageComponent: Component { BlendingInspector {} }
    layout: [
        { type: "video", clips: [{ start: 0, duration: 6, name: "V" }, { start: 6, duration: 3, name: "I", kind: "image" }] },
        { type: "audio", clips: [{ start: 0, duration: 8, name: "A" }] },
        { type: "text", clips: [{ start: 0, duration: 5, name: "T" }] },
        { type: "subtitle", clips: [{ start: 0, duration: 5, name: "S" }] },
        { type: "shape", clips: [{ start: 0, duration: 5, name: "Sh" }] }
    ]

    Component { id: shapeComponent; ShapeInspector {} }
    Component { id: masksComponent; MasksInspector {} }

    function usePage(component) {
        page.destroy()
        page = createTemporaryObject(component, host.holder, { width: host.holder.width })
        verify(page !== null)
    }

    // ---- Blending ------------------------------------------------------------------------------

    function test_blendKinds_data() {
        return [
            { tag: "video", track: 0, clip: 0, controls: true },
            { tag: "image", track: 0, clip: 1, controls: true },
            { tag: "audio", track: 1, clip: 0, controls: false },
            { tag: "text", track: 2, clip: 0, controls: true },
            { tag: "subtitle", track: 3, clip: 0, controls: true },
            { tag: "shape", track: 4, clip: 0, controls: true }
        ]
    }

    function test_blendKinds(data) {
        select(data.track, data.clip)
        compare(findChild(page, "blendModeBox").visible, data.controls)
        compare(findChild(page, "blendingEmptyState").visible, !data.controls)
    }

    function test_blendTable_data() {
        return [
            { tag: "normal", mode: "normal", label: "Normal", reset: false },
            { tag: "multiply", mode: "multiply", label: "Multiply", reset: true },
            { tag: "screen", mode: "screen", label: "Screen", reset: true },
            { tag: "overlay", mode: "overlay", label: "Overlay", reset: true },
            { tag: "add", mode: "add", label: "Add", reset: true },
            { tag: "darken", mode: "darken", label: "Darken", reset: true },
            { tag: "lighten", mode: "lighten", label: "Lighten", reset: true }
        ]
    }

    function test_blendTable(data) {
        select(0, 0)
        const box = findChild(page, "blendModeBox")
        const index = box.ids.indexOf(data.mode)
        const before = InspectorFixtures.undoIndex()
        box.activated(index)
        compare(InspectorFixtures.undoIndex(), data.mode === "normal" ? before : before + 1,
                "a choice of the current mode records nothing")
        compare(EditorState.selectedClipData.blendMode, data.mode)
        compare(box.displayText, data.label)
        compare(findChild(page, "resetBlendButton").visible, data.reset)
    }

    function test_blendReset() {
        select(0, 0)
        const box = findChild(page, "blendModeBox")
        box.activated(box.ids.indexOf("screen"))
        settle()
        mouseClick(findChild(page, "resetBlendButton"))
        compare(InspectorFixtures.undoText(), "Blend mode changed")
        compare(box.displayText, "Normal")
        verify(!findChild(page, "resetBlendButton").visible)
        EditorState.undo()
        compare(box.displayText, "Screen")
        verify(findChild(page, "resetBlendButton").visible)
        const before = InspectorFixtures.undoIndex()
        box.activated(box.ids.indexOf("screen"))
        compare(InspectorFixtures.undoIndex(), before)
    }

    // ---- Shape ---------------------------------------------------------------------------------

    // One entry per kind: 28, "circle" left out behind "ellipse".
    function test_shapeKinds() {
        usePage(shapeComponent)
        select(4, 0)
        const box = findChild(page, "shapeKindBox")
        const options = box.model
        compare(options.length, 28)
        compare(options[0].label, "Rectangle")
        compare(options[27].label, "Banner")
        verify(options.every(o => o.id !== "circle"))
        compare(new Set(options.map(o => o.kind)).size, 28)
        EditorState.setShapeStyle(4, 0, { kind: "circle" })
        compare(EditorState.selectedClipData.shapeStyle.kind, "ellipse")
        compare(box.displayText, "Ellipse")
    }

    function test_shapeSections_data() {
        return [
            { tag: "rectangle", kind: "rectangle", sections: [] },
            { tag: "star", kind: "star", sections: ["starSection"] },
            { tag: "burst", kind: "burst", sections: ["starSection"] },
            { tag: "callout", kind: "callout", sections: ["cornerSection", "tailSection"] },
            { tag: "speech-bubble-rect", kind: "speech-bubble-rect", sections: ["cornerSection", "tailSection"] },
            { tag: "arrow", kind: "arrow", sections: ["headSection", "thicknessSection"] },
            { tag: "block-arrow", kind: "block-arrow", sections: ["headSection"] },
            { tag: "banner", kind: "banner", sections: ["headSection"] },
            { tag: "cross", kind: "cross", sections: ["thicknessSection"] },
            { tag: "curved-arrow", kind: "curved-arrow", sections: ["thicknessSection"] },
            { tag: "heart", kind: "heart", sections: [] }
        ]
    }

    function test_shapeSections(data) {
        usePage(shapeComponent)
        select(4, 0)
        EditorState.setShapeStyle(4, 0, { kind: data.kind })
        const all = ["cornerSection", "starSection", "headSection", "thicknessSection", "tailSection"]
        compare(all.filter(n => findChild(page, n).visible), data.sections)
    }

    function test_fillAndStroke_data() {
        return [
            { tag: "none", fill: "none", first: false, second: false, angle: false, tip: "" },
            { tag: "solid", fill: "solid", first: true, second: false, angle: false, tip: "Choose fill colour" },
            { tag: "linear", fill: "linear", first: true, second: true, angle: true, tip: "Choose the gradient's start colour" },
            { tag: "radial", fill: "radial", first: true, second: true, angle: false, tip: "Choose the gradient's start colour" }
        ]
    }

    function test_fillAndStroke(data) {
        usePage(shapeComponent)
        select(4, 0)
        const fillBox = findChild(page, "fillKindBox")
        fillBox.activated(fillBox.ids.indexOf(data.fill))
        compare(EditorState.selectedClipData.shapeStyle.fillKind, data.fill)
        compare(findChild(page, "fillColorField").visible, data.first)
        compare(findChild(page, "fillSecondaryField").visible, data.second)
        compare(findChild(page, "gradientAngleSection").visible, data.angle)
        if (data.first)
            compare(findChild(page, "fillColorField").tooltip, data.tip)
        const strokeBox = findChild(page, "strokeStyleBox")
        strokeBox.activated(strokeBox.ids.indexOf("none"))
        verify(!findChild(page, "strokeColorField").visible)
        verify(!findChild(page, "strokeWidthSection").visible)
    }

    // Swapping the shape keeps the rest of the style and names the clip after the shape.
    function test_swapShape() {
        usePage(shapeComponent)
        select(4, 0)
        EditorState.setShapeStyle(4, 0, { fill: "#ff112233", strokeWidth: 9 })
        const box = findChild(page, "shapeKindBox")
        const star = box.model.findIndex(o => o.id === "star")
        box.activated(star)
        compare(InspectorFixtures.undoText(), "Shape style changed")
        const style = EditorState.selectedClipData.shapeStyle
        compare([style.kind, style.fill, style.strokeWidth], ["star", "#ff112233", 9])
        compare(EditorState.selectedClipData.name, "Star")
        verify(findChild(page, "starSection").visible)
        compare(findChild(page, "shapePointsField").text, String(style.points))
    }

    function test_shapeSliderDrag() {
        usePage(shapeComponent)
        select(4, 0)
        EditorState.setShapeStyle(4, 0, { kind: "star" })
        settle()
        const slider = findChild(page, "innerRatioSlider")
        const before = InspectorFixtures.undoIndex()
        dragThrough(slider, [0.5, 0.7, 0.3, 0.8])
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Shape style changed")
        verify(Math.abs(EditorState.selectedClipData.shapeStyle.innerRatio - 0.8) < 0.02)
    }

    // A refresh from another edit leaves the field being typed into alone; 250 becomes 200.
    function test_strokeWidthField() {
        usePage(shapeComponent)
        select(4, 0)
        settle()
        const field = findChild(page, "strokeWidthField")
        mouseClick(field)
        field.selectAll()
        for (const key of [Qt.Key_2, Qt.Key_5])
            keyClick(key)
        EditorState.setShapeStyle(4, 0, { strokeWidth: 7 })
        compare(field.text, "25")
        keyClick(Qt.Key_0)
        keyClick(Qt.Key_Return)
        compare(field.text, "200")
        compare(EditorState.selectedClipData.shapeStyle.strokeWidth, 200)
    }

    // ---- Masks ---------------------------------------------------------------------------------

    function test_maskKinds_data() {
        return [
            { tag: "video", track: 0, clip: 0, empty: false, subject: true },
            { tag: "image", track: 0, clip: 1, empty: false, subject: false },
            { tag: "shape", track: 4, clip: 0, empty: false, subject: false },
            { tag: "audio", track: 1, clip: 0, empty: true, subject: false },
            { tag: "text", track: 2, clip: 0, empty: true, subject: false },
            { tag: "subtitle", track: 3, clip: 0, empty: true, subject: false }
        ]
    }

    function test_maskKinds(data) {
        usePage(masksComponent)
        select(data.track, data.clip)
        compare(findChild(page, "masksEmptyState").visible, data.empty)
        compare(findChild(page, "maskShapeBox").visible, !data.empty)
        compare(findChild(page, "segmentSection").visible, data.subject)
    }

    // The rows that each shape shows.
    function test_maskRowsByShape_data() {
        const all = ["x", "y", "w", "h", "rotation", "feather"]
        return [
            { tag: "none", shape: "none", rows: [], remove: false },
            { tag: "rectangle", shape: "rectangle", rows: all, remove: true },
            { tag: "ellipse", shape: "ellipse", rows: all, remove: true },
            { tag: "star", shape: "star", rows: all, remove: true },
            { tag: "heart", shape: "heart", rows: all, remove: true },
            { tag: "bars", shape: "bars", rows: ["x", "y", "w", "h", "feather"], remove: true },
            { tag: "freeform", shape: "freeform", rows: all, remove: true }
        ]
    }

    function test_maskRowsByShape(data) {
        usePage(masksComponent)
        select(0, 1)
        const box = findChild(page, "maskShapeBox")
        const before = InspectorFixtures.undoIndex()
        box.activated(page.shapeIds.indexOf(data.shape))
        compare(InspectorFixtures.undoIndex(), data.shape === "none" ? before : before + 1)
        compare(box.currentIndex, page.shapeIds.indexOf(data.shape))
        const shown = ["x", "y", "w", "h", "rotation", "feather"].filter(k => findChild(page, "maskParamRow_" + k).visible)
        compare(shown, data.rows)
        compare(findChild(page, "invertRow").visible, data.remove)
        compare(findChild(page, "removeCutoutButton").visible, data.remove)
        // Picking it again records nothing.
        const again = InspectorFixtures.undoIndex()
        box.activated(page.shapeIds.indexOf(data.shape))
        compare(InspectorFixtures.undoIndex(), again)
    }

    // A first shape is centred at 0.6 x 0.6; removing the cutout keeps the geometry for the next.
    function test_maskGeometryTravels() {
        usePage(masksComponent)
        select(0, 0)
        const box = findChild(page, "maskShapeBox")
        box.activated(page.shapeIds.indexOf("ellipse"))
        compare(InspectorFixtures.undoText(), "Mask changed")
        settle()
        compare(findChild(page, "maskSlider_w").value, 0.6)
        const slider = findChild(page, "maskSlider_x")
        const before = InspectorFixtures.undoIndex()
        dragThrough(slider, [0.5, 0.7, 0.25])
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Mask changed")
        const x = EditorState.selectedClipData.mask.x
        verify(Math.abs(x - 0.25) < 0.02, "x " + x)
        mouseClick(findChild(page, "invertSwitch"))
        compare(EditorState.selectedClipData.mask.invert, true)
        mouseClick(findChild(page, "removeCutoutButton"))
        compare(EditorState.selectedClipData.mask.shape, "none")
        box.activated(page.shapeIds.indexOf("star"))
        const mask = EditorState.selectedClipData.mask
        compare([mask.shape, mask.x, mask.invert], ["star", x, true])
    }

    // A mask slider moved while not held: one undoable step, nothing left open.
    function test_maskMoveWhileNotPressed() {
        usePage(masksComponent)
        select(0, 0)
        findChild(page, "maskShapeBox").activated(page.shapeIds.indexOf("rectangle"))
        settle()
        const slider = findChild(page, "maskSlider_feather")
        const before = InspectorFixtures.undoIndex()
        slider.value = 20
        slider.moved()
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Mask changed")
        EditorState.commitPreviewDrag()
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(EditorState.selectedClipData.mask.feather, 20)
    }

    // A subject cut-out shows as "None" with its rows; a slider keeps the matte shape.
    function test_matteMask() {
        InspectorFixtures.setMatteMask(0, 0)
        usePage(masksComponent)
        select(0, 0)
        compare(findChild(page, "maskShapeBox").displayText, "None")
        verify(findChild(page, "removeCutoutButton").visible)
        compare(findChild(page, "maskSlider_feather").value, 12)
        dragThrough(findChild(page, "maskSlider_feather"), [12, 20])
        compare(EditorState.selectedClipData.mask.shape, "matte")
    }

    // Gating of the subject cut-out, and what its button opens.
    function test_subjectGating_data() {
        return [
            { tag: "nothing", runtime: false, model: false, text: "Install AI engine first", call: ["openAddonManager", "onnxruntime"] },
            { tag: "model only", runtime: false, model: true, text: "Install AI engine first", call: ["openAddonManager", "onnxruntime"] },
            { tag: "runtime only", runtime: true, model: false, text: "Download cutout AI (about 190 MB)", call: ["openAddonManager", "sam2-model"] },
            { tag: "both", runtime: true, model: true, text: "Cut out subject…", call: ["openSegmentation", 0, 0, 0, 6] },
            // Without a store: where the files go instead of a download, the engine's first.
            { tag: "no store, nothing", store: false, runtime: false, model: false, guide: "onnxruntime" },
            { tag: "no store, model only", store: false, runtime: false, model: true, guide: "onnxruntime" },
            { tag: "no store, runtime only", store: false, runtime: true, model: false, guide: "sam2-model" },
            { tag: "no store, both", store: false, runtime: true, model: true, text: "Cut out subject…",
              call: ["openSegmentation", 0, 0, 0, 6] }
        ]
    }

    function test_subjectGating(data) {
        usePage(masksComponent)
        InspectorFixtures.setStoreAvailable(data.store !== false)
        select(0, 0)
        InspectorFixtures.setRuntimeInstalled(data.runtime)
        InspectorFixtures.setModelsInstalled(false, data.model, false)
        InspectorFixtures.announceKind("sam2-model")
        InspectorFixtures.announceKind("onnxruntime")
        settle()
        compare(findChild(page, "cutOutFolderGuide").visible, !!data.guide)
        if (data.guide) {
            verify(!findChild(page, "cutOutInstallButton").visible)
            verify(!findChild(page, "cutOutButton").visible)
            verifyFolderGuide(findChild(page, "cutOutFolderGuide"), data.guide)
            return
        }
        const button = data.runtime && data.model ? findChild(page, "cutOutButton") : findChild(page, "cutOutInstallButton")
        verify(button.visible)
        compare(button.text, data.text)
        mouseClick(button)
        compare(host.calls, [data.call])
    }
}
