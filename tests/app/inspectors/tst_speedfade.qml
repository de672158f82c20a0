import QtQuick
import QtTest
import Tovel
import TovelInspectorTest

// The speed and fade page over the real controller: presets and readouts, the speed curve, the
// refit of a drag, fade limits, the Natural rule of a first audio fade and the fade style.
InspectorTestCase {
    name: "SpeedFadeInspector"
    pageComponent: Component { SpeedFadeInspector {} }
    layout: [
        { type: "video", clips: [{ start: 0, duration: 10, name: "V" }, { start: 10, duration: 0.3, name: "Short" },
                                 { start: 11, duration: 0.05, name: "Tiny" }, { start: 12, duration: 3, name: "I", kind: "image" }] },
        { type: "audio", clips: [{ start: 0, duration: 8, name: "A" }] }
    ]

    function readout() {
        return findChild(page, "speedReadout").text
    }

    function selectedPresets() {
        return children(page, "").filter(c => c.objectName.startsWith("speedPreset_") && c.selected).map(c => c.text)
    }

    function presets() {
        const result = []
        for (const v of [0.25, 0.5, 1, 2, 4])
            result.push(findChild(page, "speedPreset_" + v))
        return result
    }

    function test_kinds_data() {
        return [
            { tag: "video", track: 0, clip: 0, speed: true, caption: "Fade in / out" },
            { tag: "audio", track: 1, clip: 0, speed: true, caption: "Fade in / out (volume)" },
            { tag: "image", track: 0, clip: 3, speed: false, caption: "Fade in / out" }
        ]
    }

    function test_kinds(data) {
        select(data.track, data.clip)
        const empty = findChild(page, "speedEmptyState")
        compare(empty.visible, !data.speed)
        compare([empty.title, empty.hint], ["Not available", "Speed applies to video and audio clips."])
        compare(findChild(page, "speedSlider").visible, data.speed)
        compare(findChild(page, "fadeCaption").text, data.caption)
        verify(findChild(page, "fadeInSlider").visible)
    }

    function test_presetsAndReadout_data() {
        return [
            { tag: "2x", speed: 2, reverse: false, curve: false, lit: 2, text: "2.00×" },
            { tag: "1.5x", speed: 1.5, reverse: false, curve: false, lit: null, text: "1.50×" },
            { tag: "0.5x reversed", speed: 0.5, reverse: true, curve: false, lit: 0.5, text: "0.50× (reversed)" },
            { tag: "curve reversed", speed: 1, reverse: true, curve: true, lit: null, text: "Custom speed (reversed)" }
        ]
    }

    function test_presetsAndReadout(data) {
        if (data.curve)
            InspectorFixtures.attachSpeedCurve(0, 0)
        select(0, 0)
        EditorState.setClipSpeed(0, 0, data.speed)
        if (data.reverse)
            EditorState.setClipReverse(0, 0, true)
        compare(readout(), data.text)
        for (const chip of presets()) {
            compare(chip.selected, chip.objectName === "speedPreset_" + data.lit, chip.objectName)
            compare(chip.enabled, !data.curve)
        }
        compare(findChild(page, "speedSlider").enabled, !data.curve)
        compare(findChild(page, "removeCurveChip").visible, data.curve)
        compare(findChild(page, "reverseChip").selected, data.reverse)
    }

    function test_removeCurve() {
        InspectorFixtures.attachSpeedCurve(0, 0)
        select(0, 0)
        const chip = findChild(page, "removeCurveChip")
        verify(chip.visible)
        mouseClick(chip)
        compare(InspectorFixtures.undoText(), "Speed curve removed")
        verify(!chip.visible)
        verify(findChild(page, "speedSlider").enabled)
        verify(presets().every(c => c.enabled))
    }

    // A 10 s clip dragged from 1x to 4x and back to 1x in one press: each step refits from the
    // clip as the last one left it, so it ends 2.5 s long; one step, undone as one.
    function test_speedDragRefits() {
        select(0, 0)
        const slider = findChild(page, "speedSlider")
        const before = InspectorFixtures.undoCount()
        const seen = []
        const y = slider.height / 2
        mousePress(slider, pointAt(slider, 1), y)
        for (const v of [1.5, 2.5, 3.5, 4.2, 3, 2, 1]) {
            mouseMove(slider, pointAt(slider, Math.min(v, 4)) + (v > 4 ? 40 : 0), y)
            seen.push(readout())
        }
        mouseRelease(slider, pointAt(slider, 1), y)
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Speed changed")
        verify(seen.indexOf("4.00×") >= 0, JSON.stringify(seen))
        verify(Math.abs(EditorState.selectedClipData.speed - 1) < 0.02)
        fuzzyCompare(EditorState.selectedClipData.duration, 2.5, 0.001)
        EditorState.undo()
        compare(EditorState.selectedClipData.duration, 10)
        compare(readout(), "1.00×")
    }

    function test_presetClick() {
        select(0, 0)
        mouseClick(presets()[3])
        compare(InspectorFixtures.undoText(), "Speed changed")
        compare(EditorState.selectedClipData.speed, 2)
        verify(presets()[3].selected)
        mouseClick(findChild(page, "reverseChip"))
        compare(InspectorFixtures.undoText(), "Reverse on")
        compare(readout(), "2.00× (reversed)")
    }

    function test_customSpeedOpens() {
        select(1, 0)
        mouseClick(findChild(page, "customSpeedButton"))
        compare(host.calls, [["openSpeedCurve", 1, 0]])
    }

    // Fade limits: the buttons, a short clip, the sliders' end and "Clear".
    function test_fadeLimits() {
        select(0, 1)
        const clear = findChild(page, "clearFadesButton")
        verify(!clear.enabled)
        compare(findChild(page, "fadeInSlider").to, 0.3)
        mouseClick(findChild(page, "fadeOutButton"))
        mouseClick(findChild(page, "fadeInButton"))
        compare(InspectorFixtures.undoText(), "Fade updated")
        compare(findChild(page, "fadeInReadout").text, "Fade in: 0.30s")
        compare(findChild(page, "fadeOutReadout").text, "Fade out: 0.00s")
        verify(clear.enabled)
        mouseClick(clear)
        compare(findChild(page, "fadeInReadout").text, "Fade in: 0.00s")
        verify(!clear.enabled)

        select(0, 2)
        compare([findChild(page, "fadeInSlider").from, findChild(page, "fadeInSlider").to], [0, 0.1])
        dragThrough(findChild(page, "fadeInSlider"), [0, 0.1])
        fuzzyCompare(EditorState.selectedClipData.fadeIn, 0.05, 1e-6)
    }

    // The fade in pushed into the fade out's room shortens it, and coming back does not give it
    // back; one step.
    function test_fadeDragShortensOther() {
        select(0, 0)
        EditorState.setClipFade(0, 0, 0, 6)
        const before = InspectorFixtures.undoCount()
        dragThrough(findChild(page, "fadeInSlider"), [0, 7, 2])
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Adjust fade")
        verify(Math.abs(EditorState.selectedClipData.fadeIn - 2) < 0.1)
        verify(Math.abs(EditorState.selectedClipData.fadeOut - 3) < 0.1, "fade out " + EditorState.selectedClipData.fadeOut)
    }

    // A first fade on an audio clip by the button turns the style to Natural; a slider drag leaves
    // the style alone.
    function test_naturalRule_data() {
        return [
            { tag: "button on audio", track: 1, byButton: true, curve: "equalPower", shown: "Natural" },
            { tag: "drag on audio", track: 1, byButton: false, curve: "smooth", shown: "Smooth" },
            { tag: "button on video", track: 0, byButton: true, curve: "smooth", shown: "Smooth" }
        ]
    }

    function test_naturalRule(data) {
        select(data.track, 0)
        compare(EditorState.selectedClipData.fadeCurve, "smooth")
        if (data.byButton)
            mouseClick(findChild(page, "fadeInButton"))
        else
            dragThrough(findChild(page, "fadeInSlider"), [0, 1])
        verify(EditorState.selectedClipData.fadeIn > 0)
        compare(EditorState.selectedClipData.fadeCurve, data.curve)
        compare(findChild(page, "fadeCurveCombo").displayText, data.shown)
    }

    function test_fadeStyle() {
        select(0, 0)
        const combo = findChild(page, "fadeCurveCombo")
        compare(combo.displayText, "Smooth")
        const before = InspectorFixtures.undoIndex()
        combo.activated(1)
        compare(InspectorFixtures.undoIndex(), before, "the current style records nothing")
        combo.activated(2)
        compare(InspectorFixtures.undoText(), "Fade curve changed")
        compare(EditorState.selectedClipData.fadeCurve, "equalPower")
        compare(combo.displayText, "Natural")
        EditorState.undo()
        compare(combo.displayText, "Smooth")
    }
}
