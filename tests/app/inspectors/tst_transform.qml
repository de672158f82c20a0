import QtQuick
import QtTest
import Tovel
import TovelInspectorTest

// The transform page over the real controller: which kinds see it, the slider ranges from the
// canvas (and after a canvas change), the quarter-turn chips by the angle at the playhead, flips and
// the reset, each one undo step.
TestCase {
    id: testCase
    name: "TransformInspector"
    when: windowShown

    property var host: null
    property var page: null

    Component { id: hostComponent; InspectorHost {} }
    Component { id: pageComponent; TransformInspector {} }

    function initTestCase() {
        host = hostComponent.createObject(null)
        tryVerify(() => host.visible)
        // Keys go to the active window; without a window manager, ask for it and wait.
        host.requestActivate()
        tryVerify(() => host.active, 5000)
    }

    function cleanupTestCase() {
        host.destroy()
    }

    function init() {
        InspectorFixtures.load([
            { type: "video", clips: [{ start: 0, duration: 10, name: "V" }, { start: 10, duration: 4, name: "I", kind: "image" }] },
            { type: "audio", clips: [{ start: 0, duration: 10, name: "A" }] },
            { type: "text", clips: [{ start: 0, duration: 5, name: "T" }] },
            { type: "subtitle", clips: [{ start: 0, duration: 5, name: "S" }] },
            { type: "shape", clips: [{ start: 0, duration: 5, name: "Sh" }] }
        ])
        EditorState.playheadSeconds = 0
        page = createTemporaryObject(pageComponent, host.holder, { width: host.holder.width })
        verify(page !== null)
    }

    function slider(key) {
        return findChild(findChild(page, "row_" + key), "valueSlider")
    }

    function test_kinds_data() {
        return [
            { tag: "video", track: 0, clip: 0, controls: true },
            { tag: "image", track: 0, clip: 1, controls: true },
            { tag: "audio", track: 1, clip: 0, controls: false },
            { tag: "text", track: 2, clip: 0, controls: true },
            { tag: "subtitle", track: 3, clip: 0, controls: true },
            { tag: "shape", track: 4, clip: 0, controls: true }
        ]
    }

    function test_kinds(data) {
        EditorState.selectClip(data.track, data.clip)
        compare(findChild(page, "transformControls").visible, data.controls)
        const empty = findChild(page, "transformEmptyState")
        compare(empty.visible, !data.controls)
        compare(empty.title, "Video only")
        compare(empty.hint, "This tab does not apply to audio clips.")
    }

    // The ranges and the size defaults come from the canvas, and follow a change of it without a
    // new selection.
    function test_rangesFollowCanvas_data() {
        return [
            { tag: "1920x1080", w: 1920, h: 1080 },
            { tag: "1080x1920", w: 1080, h: 1920 }
        ]
    }

    function test_rangesFollowCanvas(data) {
        EditorState.selectClip(0, 0)
        if (data.w !== 1920)
            EditorState.setProjectResolution(data.w, data.h)
        compare(EditorState.projectWidth(), data.w)
        const expected = {
            x: [-data.w, 2 * data.w], y: [-data.h, 2 * data.h], width: [1, 2 * data.w], height: [1, 2 * data.h]
        }
        for (const key in expected) {
            compare(slider(key).from, expected[key][0], key)
            compare(slider(key).to, expected[key][1], key)
        }
        compare(findChild(page, "row_width").propDef.def, data.w)
        compare(findChild(page, "row_height").propDef.def, data.h)
        // A clip without size keys shows the canvas size; one that a canvas change refitted shows
        // what the controller evaluates.
        for (const key of ["width", "height"]) {
            const shown = Math.round(EditorState.propertyValueAt(0, 0, key, 0, key === "width" ? data.w : data.h))
            compare(findChild(findChild(page, "row_" + key), "valueReadout").text, shown + "px", key)
        }
        if (data.w === 1920)
            compare(findChild(findChild(page, "row_width"), "valueReadout").text, "1920px")
        compare(slider("opacity").to, 1)
        compare(slider("rotation").from, -180)
    }

    // A chip is lit within half a degree of its angle, without wrapping.
    function test_angleChips_data() {
        return [
            { tag: "89.6", angle: 89.6, lit: 90 },
            { tag: "89.4", angle: 89.4, lit: null },
            { tag: "-90", angle: -90, lit: -90 },
            { tag: "-180", angle: -180, lit: null },
            { tag: "179.7", angle: 179.7, lit: 180 },
            { tag: "0.3", angle: 0.3, lit: 0 }
        ]
    }

    function test_angleChips(data) {
        EditorState.selectClip(0, 0)
        EditorState.setClipKeyframe(0, 0, "rotation", 0, data.angle)
        for (const angle of [0, 90, 180, -90])
            compare(findChild(page, "angleChip_" + angle).selected, angle === data.lit, String(angle))
    }

    // The highlight follows the playhead through the rotation's keyframes alone.
    function test_angleChipsFollowPlayhead() {
        EditorState.selectClip(0, 0)
        EditorState.setClipKeyframe(0, 0, "rotation", 0, 0)
        EditorState.setClipKeyframe(0, 0, "rotation", 4, 180)
        verify(findChild(page, "angleChip_0").selected)
        EditorState.playheadSeconds = 2
        verify(findChild(page, "angleChip_90").selected)
        verify(!findChild(page, "angleChip_0").selected)
        EditorState.playheadSeconds = 4
        verify(findChild(page, "angleChip_180").selected)
    }

    function test_angleChipSnaps() {
        EditorState.selectClip(0, 0)
        EditorState.setClipKeyframe(0, 0, "rotation", 0, 10)
        EditorState.setClipKeyframe(0, 0, "rotation", 3, 50)
        const before = InspectorFixtures.undoCount()
        mouseClick(findChild(page, "angleChip_180"))
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Rotation snapped")
        const points = EditorState.selectedClipData.keyframes.rotation.points
        compare(points.length, 1)
        compare(points[0].seconds, 0)
        compare(EditorState.propertyValueAt(0, 0, "rotation", 2, 0), 180)
        verify(findChild(page, "angleChip_180").selected)
    }

    // Each flip chip turns its own flag and passes the other one on.
    function test_flips() {
        EditorState.selectClip(0, 0)
        EditorState.setClipFlip(0, 0, false, true)
        mouseClick(findChild(page, "flipHChip"))
        compare(InspectorFixtures.undoText(), "Flip changed")
        compare([EditorState.selectedClipData.flipH, EditorState.selectedClipData.flipV], [true, true])
        verify(findChild(page, "flipHChip").selected && findChild(page, "flipVChip").selected)
        mouseClick(findChild(page, "flipHChip"))
        compare([EditorState.selectedClipData.flipH, EditorState.selectedClipData.flipV], [false, true])
        mouseClick(findChild(page, "flipVChip"))
        compare([EditorState.selectedClipData.flipH, EditorState.selectedClipData.flipV], [false, false])
    }

    function test_reset() {
        EditorState.selectClip(0, 0)
        EditorState.setClipKeyframe(0, 0, "opacity", 0, 0.5)
        EditorState.setClipKeyframe(0, 0, "rotation", 0, 30)
        EditorState.setClipKeyframe(0, 0, "x", 0, 200)
        EditorState.setClipFlip(0, 0, true, true)
        const before = InspectorFixtures.undoCount()
        mouseClick(findChild(page, "resetTransformButton"))
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Reset transform")
        const data = EditorState.selectedClipData
        compare([data.flipH, data.flipV], [false, false])
        compare(EditorState.propertyValueAt(0, 0, "x", 1, -1), 0)
        compare(EditorState.propertyValueAt(0, 0, "width", 1, -1), 1920)
        compare(EditorState.propertyValueAt(0, 0, "opacity", 1, -1), 1)
        compare(EditorState.propertyValueAt(0, 0, "rotation", 1, -1), 0)
        compare(findChild(findChild(page, "row_opacity"), "valueReadout").text, "100%")
        verify(findChild(page, "angleChip_0").selected)
    }

    function test_autoKeyChip() {
        EditorState.selectClip(0, 0)
        EditorState.autoKeyEnabled = false
        const chip = findChild(page, "autoKeyChip")
        verify(!chip.selected)
        mouseClick(chip)
        verify(EditorState.autoKeyEnabled)
        verify(chip.selected)
        mouseClick(chip)
        verify(!EditorState.autoKeyEnabled)
    }

    // The road of one edit: a drag on the Opacity row is one step under "Edit Opacity".
    function test_opacityDrag() {
        EditorState.selectClip(0, 0)
        const s = slider("opacity")
        const before = InspectorFixtures.undoCount()
        mousePress(s, s.width - 4, s.height / 2)
        mouseMove(s, s.width * 0.6, s.height / 2)
        mouseMove(s, s.width * 0.3, s.height / 2)
        mouseRelease(s, s.width * 0.3, s.height / 2)
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit Opacity")
        verify(EditorState.propertyValueAt(0, 0, "opacity", 0, 1) < 0.5)
    }

    // A hidden page follows nothing, and shows the clip as it is now when it shows again.
    function test_hiddenPageCatchesUp() {
        EditorState.selectClip(0, 0)
        page.visible = false
        EditorState.setClipKeyframe(0, 0, "opacity", 0, 0.25)
        EditorState.setClipRotationSnap(0, 0, 90)
        EditorState.playheadSeconds = 1
        page.visible = true
        compare(findChild(findChild(page, "row_opacity"), "valueReadout").text, "25%")
        verify(findChild(page, "angleChip_90").selected)
    }
}
