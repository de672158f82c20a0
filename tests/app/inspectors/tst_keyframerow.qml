import QtQuick
import QtTest
import Tovel
import TovelInspectorTest

// The keyframe row and its diamond over the real controller: the value at the playhead, the key at
// the playhead within a frame at 30 fps, the easing chips, the field's format and parse, and every
// edit as one undo step (or none when nothing changed).
TestCase {
    id: testCase
    name: "PropertyKeyframeRow"
    when: windowShown

    property var host: null

    Component { id: hostComponent; InspectorHost {} }
    Component {
        id: rowComponent
        PropertyKeyframeRow {
            width: 300
            propDef: ({ key: "opacity", label: "Opacity", def: 1, decimals: 2 })
            keyframeList: []
        }
    }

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
        InspectorFixtures.load([{ type: "video", clips: [{ start: 0, duration: 10, name: "V" }] }])
        EditorState.autoKeyEnabled = false
        EditorState.selectClip(0, 0)
        EditorState.playheadSeconds = 2
    }

    function makeRow(props) {
        const row = createTemporaryObject(rowComponent, host.holder, props || {})
        verify(row !== null)
        return row
    }

    // A row over the selected clip's own keyframes, as the inspectors make it.
    function clipRow(key, label, props) {
        const all = Object.assign({
            propDef: { key: key, label: label, def: key === "opacity" ? 1 : 0, decimals: key === "opacity" ? 2 : 0 }
        }, props || {})
        const row = makeRow(all)
        row.keyframeList = Qt.binding(() => {
            const data = EditorState.selectedClipData
            return data.keyframes ? data.keyframes[key].points : []
        })
        return row
    }

    function test_format_data() {
        return [
            { tag: "percent 0.5", percent: true, unit: "", decimals: 2, value: 0.5, field: "50", readout: "50%" },
            { tag: "percent 0.126", percent: true, unit: "", decimals: 2, value: 0.126, field: "13", readout: "13%" },
            { tag: "percent 0.374", percent: true, unit: "", decimals: 2, value: 0.374, field: "37", readout: "37%" },
            { tag: "percent 0.375", percent: true, unit: "", decimals: 2, value: 0.375, field: "38", readout: "38%" },
            { tag: "degrees", percent: false, unit: "°", decimals: 1, value: 12.34, field: "12.3", readout: "12.3°" },
            { tag: "pixels", percent: false, unit: "px", decimals: 0, value: -12.6, field: "-13", readout: "-13px" },
            { tag: "no unit", percent: false, unit: "", decimals: 2, value: 1, field: "1.00", readout: "1.00" }
        ]
    }

    function test_format(data) {
        const row = makeRow({ percent: data.percent, unit: data.unit,
                              propDef: { key: "x", label: "X", def: 0, decimals: data.decimals } })
        compare(row.formatValue(data.value), data.field)
        compare(row.displayReadout(data.value), data.readout)
    }

    function test_parse_data() {
        return [
            { tag: "integer", percent: false, text: "75", value: 75 },
            { tag: "percent", percent: true, text: "75", value: 0.75 },
            { tag: "percent fraction", percent: true, text: "12.6", value: 0.126 },
            { tag: "leading blanks, trailing text", percent: false, text: "  12abc", value: 12 },
            { tag: "exponent", percent: false, text: "-3e2x", value: -300 },
            { tag: "bare point", percent: false, text: ".5", value: 0.5 },
            { tag: "unit typed", percent: false, text: "40px", value: 40 },
            { tag: "no number", percent: false, text: "abc", value: NaN },
            { tag: "empty", percent: false, text: "", value: NaN },
            { tag: "sign only", percent: false, text: "-", value: NaN }
        ]
    }

    function test_parse(data) {
        const row = makeRow({ percent: data.percent })
        const v = row.parseInput(data.text)
        if (isNaN(data.value))
            verify(isNaN(v), "got " + v)
        else
            fuzzyCompare(v, data.value, 1e-12)
    }

    // The key at the playhead (2 s): within 1/30 s, the nearest, the first of equal distances.
    function test_keyAtPlayhead_data() {
        const t = 2
        return [
            { tag: "none", keys: [], active: -1 },
            { tag: "exactly a frame later", keys: [t + 1 / 30], active: 0 },
            { tag: "exactly a frame earlier", keys: [t - 1 / 30], active: 0 },
            { tag: "just beyond a frame", keys: [t + 1 / 30 + 0.001], active: -1 },
            { tag: "the nearer of two", keys: [t - 0.03125, t + 0.015625], active: 1 },
            { tag: "equal distances: the first", keys: [t - 0.015625, t + 0.015625], active: 0 },
            { tag: "far keys", keys: [0, 5], active: -1 }
        ]
    }

    function test_keyAtPlayhead(data) {
        const list = data.keys.map(s => ({ seconds: s, easing: "linear", custom: false }))
        const row = makeRow({ keyframeList: list })
        if (data.active < 0)
            compare(row.activeKey, null)
        else
            compare(row.activeKey.seconds, data.keys[data.active])
        const enabled = data.active >= 0
        for (const mode of ["linear", "ease", "hold"])
            compare(findChild(row, "easingChip_" + mode).enabled, enabled, mode)
        compare(findChild(row, "keyButton").glyph, enabled ? Theme.icons.diamondMinus : Theme.icons.diamondPlus)
    }

    // Which chip is lit: the key's own preset; hand-shaped tangents match none.
    function test_chipLighting_data() {
        return [
            { tag: "linear", key: { easing: "linear", custom: false }, lit: "linear" },
            { tag: "ease", key: { easing: "ease", custom: false }, lit: "ease" },
            { tag: "hold", key: { easing: "hold", custom: false }, lit: "hold" },
            { tag: "no easing text", key: { custom: false }, lit: "linear" },
            { tag: "custom tangents", key: { easing: "linear", custom: true }, lit: "" }
        ]
    }

    function test_chipLighting(data) {
        const row = makeRow({ keyframeList: [Object.assign({ seconds: 2 }, data.key)] })
        compare(row.interpolationMode, data.lit)
        for (const mode of ["linear", "ease", "hold"]) {
            const chip = findChild(row, "easingChip_" + mode)
            compare(chip.selected, mode === data.lit, mode)
            verify(chip.enabled)
        }
    }

    // The diamond's looks: grey outline without keys, ghost in the property's colour while they are
    // off (alpha 0.45 whatever the colour's own), solid while they animate.
    function test_diamondLooks_data() {
        return [
            { tag: "no keyframes", animated: false, enabled: true, fill: "transparent", border: "muted" },
            { tag: "no keyframes, off", animated: false, enabled: false, fill: "transparent", border: "muted" },
            { tag: "switched off", animated: true, enabled: false, fill: "transparent", border: "ghost" },
            { tag: "animating", animated: true, enabled: true, fill: "accent", border: "accent" }
        ]
    }

    function test_diamondLooks(data) {
        const accent = Qt.rgba(0.2, 0.4, 0.8, 0.3)
        const diamond = createTemporaryQmlObject("import Tovel; KeyframeDiamond {}", host.holder)
        diamond.accentColor = accent
        diamond.animated = data.animated
        diamond.keysEnabled = data.enabled
        const shape = findChild(diamond, "diamondShape")
        const expected = {
            transparent: Qt.rgba(0, 0, 0, 0),
            muted: Theme.mutedForeground,
            ghost: Qt.rgba(0.2, 0.4, 0.8, 0.45),
            accent: accent
        }
        // The colours fade to the new state.
        tryVerify(() => Qt.colorEqual(shape.color, expected[data.fill]) && Qt.colorEqual(shape.border.color, expected[data.border]),
                  2000, "fill " + shape.color + " border " + shape.border.color)
        compare(diamond.live, data.animated && data.enabled)
        const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"toggled\" }", diamond)
        spy.target = diamond
        mouseClick(diamond)
        compare(spy.count, data.animated ? 1 : 0)
        compare(diamond.keysEnabled, data.enabled, "the diamond waits for its owner")
    }

    function test_fadeBetweenStates() {
        const diamond = createTemporaryQmlObject("import Tovel; KeyframeDiamond { animated: true }", host.holder)
        const shape = findChild(diamond, "diamondShape")
        tryVerify(() => Qt.colorEqual(shape.color, diamond.accentColor))
        diamond.keysEnabled = false
        verify(!Qt.colorEqual(shape.color, "transparent"), "not switched at once")
        tryVerify(() => Qt.colorEqual(shape.color, "transparent"))
    }

    function dragSlider(slider, fromFraction, toFraction, steps) {
        const y = slider.height / 2
        mousePress(slider, slider.width * fromFraction, y)
        for (let i = 1; i <= steps; ++i)
            mouseMove(slider, slider.width * (fromFraction + (toFraction - fromFraction) * i / steps), y)
        mouseRelease(slider, slider.width * toFraction, y)
    }

    // A drag is one step under the row's text and leaves the dragged value at the playhead; the
    // readout follows while the slider is held.
    function test_sliderDragIsOneStep() {
        const row = clipRow("opacity", "Opacity", { useSlider: true, percent: true })
        const slider = findChild(row, "valueSlider")
        compare(findChild(row, "valueReadout").text, "100%")
        const before = InspectorFixtures.undoCount()
        const y = slider.height / 2
        mousePress(slider, slider.width * 0.9, y)
        mouseMove(slider, slider.width * 0.7, y)
        mouseMove(slider, slider.width * 0.5, y)
        verify(row.editing)
        const midway = findChild(row, "valueReadout").text
        verify(midway !== "100%", midway)
        mouseRelease(slider, slider.width * 0.5, y)
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit Opacity")
        fuzzyCompare(EditorState.propertyValueAt(0, 0, "opacity", 2, 1), slider.value, 1e-6)
        verify(Math.abs(slider.value - 0.5) < 0.05, "the slider shows the stored value " + slider.value)
        compare(row.editing, false)
        EditorState.undo()
        compare(EditorState.propertyValueAt(0, 0, "opacity", 2, 1), 1)
        compare(findChild(row, "valueReadout").text, "100%")
        compare(slider.value, 1)
    }

    // A press and release in place changes nothing and records nothing.
    function test_pressWithoutMoveRecordsNothing() {
        const row = clipRow("opacity", "Opacity", { useSlider: true, percent: true })
        const slider = findChild(row, "valueSlider")
        const before = InspectorFixtures.undoCount()
        const x = slider.leftPadding + slider.visualPosition * (slider.availableWidth - slider.handle.width) + slider.handle.width / 2
        mousePress(slider, x, slider.height / 2)
        mouseRelease(slider, x, slider.height / 2)
        compare(InspectorFixtures.undoCount(), before)
        compare(row.editing, false)
    }

    // The arrow keys on a focused slider: each step an undoable edit, no gesture left open behind
    // it (a later undo takes the step back, and nothing else is pending).
    function test_arrowKeysAreUndoable() {
        const row = clipRow("opacity", "Opacity", { useSlider: true, percent: true })
        const slider = findChild(row, "valueSlider")
        slider.forceActiveFocus()
        const before = InspectorFixtures.undoCount()
        keyClick(Qt.Key_Left)
        compare(InspectorFixtures.undoCount(), before + 1)
        const stepped = EditorState.propertyValueAt(0, 0, "opacity", 2, 1)
        verify(stepped < 1, "the key stepped the value: " + stepped)
        keyClick(Qt.Key_Left)
        compare(InspectorFixtures.undoCount(), before + 2)
        EditorState.undo()
        fuzzyCompare(EditorState.propertyValueAt(0, 0, "opacity", 2, 1), stepped, 1e-9)
        EditorState.undo()
        compare(EditorState.propertyValueAt(0, 0, "opacity", 2, 1), 1)
        compare(InspectorFixtures.undoIndex(), before)
        // No gesture of the controller's own is waiting for a commit.
        EditorState.commitPreviewDrag()
        compare(InspectorFixtures.undoIndex(), before)
    }

    // A move that arrives while the slider is not held (an assistive increase, say) is an undoable
    // write of its own: no gesture is left open that no undo would cover.
    function test_moveWhileNotPressed() {
        const row = clipRow("opacity", "Opacity", { useSlider: true, percent: true })
        const slider = findChild(row, "valueSlider")
        const before = InspectorFixtures.undoIndex()
        slider.value = 0.4
        slider.moved()
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Add keyframe")
        fuzzyCompare(EditorState.propertyValueAt(0, 0, "opacity", 2, 1), 0.4, 1e-9)
        EditorState.commitPreviewDrag()
        compare(InspectorFixtures.undoIndex(), before + 1, "no gesture was left open")
        EditorState.undo()
        compare(EditorState.propertyValueAt(0, 0, "opacity", 2, 1), 1)
    }

    // The field keys what the user typed, and a focus that comes and goes without typing writes
    // nothing (a stored 12.4 stays 12.4, not the 12 the field shows).
    function test_fieldCommitsOnlyEdits() {
        EditorState.setClipKeyframe(0, 0, "x", 2, 12.4)
        const row = clipRow("x", "X", { unit: "px" })
        const field = findChild(row, "valueField")
        compare(field.text, "12")
        const before = InspectorFixtures.undoCount()
        field.forceActiveFocus()
        verify(row.editing)
        host.dropFocus()
        verify(!field.activeFocus)
        compare(InspectorFixtures.undoCount(), before)
        fuzzyCompare(EditorState.propertyValueAt(0, 0, "x", 2, 0), 12.4, 1e-9)

        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_4)
        keyClick(Qt.Key_0)
        compare(row.liveValue, 40)
        keyClick(Qt.Key_Return)
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Add keyframe")
        compare(EditorState.propertyValueAt(0, 0, "x", 2, 0), 40)
        // The focus leaving after Enter commits nothing more.
        host.dropFocus()
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(field.text, "40")
    }

    // Text that is no number commits nothing and the field shows the value again.
    function test_fieldRejectsText() {
        const row = clipRow("x", "X", { unit: "px" })
        const field = findChild(row, "valueField")
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        compare(InspectorFixtures.undoCount(), 0)
        compare(field.text, "0")
    }

    // Percent entry: 12.6 commits 0.126 and the field then reads 13.
    function test_fieldPercent() {
        const row = clipRow("opacity", "Opacity", { percent: true })
        const field = findChild(row, "valueField")
        compare(field.text, "100")
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_2)
        keyClick(Qt.Key_Period)
        keyClick(Qt.Key_6)
        keyClick(Qt.Key_Return)
        fuzzyCompare(EditorState.propertyValueAt(0, 0, "opacity", 2, 1), 0.126, 1e-9)
        compare(field.text, "13")
    }

    // The key button, the chips and the diamond, each one step under the controller's text.
    function test_keyButtonChipsAndDiamond() {
        const row = clipRow("rotation", "Angle", { useSlider: true, sliderFrom: -180, sliderTo: 180, unit: "°",
                                                   propDef: { key: "rotation", label: "Angle", def: 0, decimals: 1 } })
        const diamond = findChild(row, "keyframeDiamond")
        compare(row.animated, false)
        compare(diamond.tooltip, "Angle has no keyframes yet")
        mouseClick(findChild(row, "keyButton"))
        compare(InspectorFixtures.undoText(), "Add keyframe")
        compare(row.animated, true)
        verify(row.activeKey !== null)
        compare(diamond.tooltip, "Turn off Angle's keyframes — they are kept, but stop animating")

        mouseClick(findChild(row, "easingChip_hold"))
        compare(InspectorFixtures.undoText(), "Keyframe easing changed")
        compare(row.interpolationMode, "hold")
        verify(findChild(row, "easingChip_hold").selected)

        EditorState.setClipKeyframe(0, 0, "rotation", 6, 90)
        mouseClick(diamond)
        compare(InspectorFixtures.undoText(), "Disable keyframes")
        compare(row.keyframesEnabled, false)
        compare(diamond.tooltip, "Turn Angle's keyframes back on")
        compare(findChild(row, "propertyLabel").color, Theme.mutedForeground)
        // Switched off, the property holds its first key's value everywhere.
        EditorState.playheadSeconds = 6
        compare(row.currentValue, 0)
        mouseClick(diamond)
        compare(InspectorFixtures.undoText(), "Enable keyframes")
        compare(row.currentValue, 90)
        compare(findChild(row, "valueReadout").text, "90.0°")

        EditorState.playheadSeconds = 2
        mouseClick(findChild(row, "keyButton"))
        compare(InspectorFixtures.undoText(), "Remove keyframe")
        compare(row.keyframeList.length, 1)
    }

    // The readout follows the playhead through the controller's own evaluation.
    function test_followsPlayhead() {
        EditorState.setClipKeyframe(0, 0, "x", 0, 0)
        EditorState.setClipKeyframe(0, 0, "x", 4, 400)
        const row = clipRow("x", "X", { useSlider: true, sliderFrom: -1920, sliderTo: 3840, unit: "px" })
        const readout = findChild(row, "valueReadout")
        for (const t of [0, 1, 2.5, 4, 8]) {
            EditorState.playheadSeconds = t
            compare(readout.text, Math.round(EditorState.propertyValueAt(0, 0, "x", t, 0)) + "px", "at " + t)
        }
        compare(readout.text, "400px")
        // A keyed value beyond the range: the slider at its end, the readout true.
        EditorState.setClipKeyframe(0, 0, "x", 8, 5000)
        compare(readout.text, "5000px")
        compare(findChild(row, "valueSlider").value, 3840)
    }
}
