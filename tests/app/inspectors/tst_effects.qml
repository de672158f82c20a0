import QtQuick
import QtTest
import Tovel
import TovelInspectorTest

// The effects page over the real controller and the fixture effect packages ("color_tint" with an
// amount and an on/off invert, "two_pass_blur" with a radius): cards in chain order, parameter rows
// as keyframe rows or switches, a drag that keeps its row, removals that re-index, and the face
// section's states.
InspectorTestCase {
    name: "EffectsInspector"
    pageComponent: Component { EffectsInspector {} }
    layout: [
        { type: "video", clips: [{ start: 0, duration: 6, name: "V" }, { start: 6, duration: 3, name: "I", kind: "image" }] },
        { type: "audio", clips: [{ start: 0, duration: 8, name: "A" }] },
        { type: "text", clips: [{ start: 0, duration: 5, name: "T" }] },
        { type: "shape", clips: [{ start: 0, duration: 5, name: "Sh" }] }
    ]

    function cards() {
        return children(page, "effectCard")
    }

    function cardsLaidOut() {
        tryVerify(() => {
            const list = cards()
            for (let i = 1; i < list.length; ++i)
                if (list[i].y < list[i - 1].y + list[i - 1].height)
                    return false
            return true
        }, 2000, "the cards are laid out")
    }

    function test_kinds_data() {
        return [
            { tag: "video", track: 0, clip: 0, face: true },
            { tag: "image", track: 0, clip: 1, face: false },
            { tag: "audio", track: 1, clip: 0, face: false },
            { tag: "text", track: 2, clip: 0, face: false },
            { tag: "shape", track: 3, clip: 0, face: false }
        ]
    }

    function test_kinds(data) {
        select(data.track, data.clip)
        compare(findChild(page, "faceSection").visible, data.face)
        verify(findChild(page, "effectsEmptyState").visible)
        verify(!findChild(page, "keyframeHintBlock").visible)
    }

    function test_decimals_data() {
        return [
            { tag: "10 wide", min: 0, max: 10, decimals: 1 },
            { tag: "9.5 wide", min: 0, max: 9.5, decimals: 2 },
            { tag: "5 to -5", min: 5, max: -5, decimals: 1 },
            { tag: "0 to 1", min: 0, max: 1, decimals: 2 }
        ]
    }

    function test_decimals(data) {
        compare(page.paramDecimals(data.min, data.max), data.decimals)
    }

    function test_booleanValues_data() {
        return [
            { tag: "true", value: true, on: true },
            { tag: "false", value: false, on: false },
            { tag: "number 0", value: 0, on: false },
            { tag: "number 1", value: 1, on: true },
            { tag: "number 0.3", value: 0.3, on: true }
        ]
    }

    function test_booleanValues(data) {
        compare(page.paramOn(data.value), data.on)
    }

    function test_cardsAndRows() {
        select(0, 0)
        EditorState.addEffect(0, 0, "color_tint")
        EditorState.addEffect(0, 0, "two_pass_blur")
        compare(cards().map(c => findChild(c, "effectTitle").text), ["Colour Tint", "Two-Pass Blur"])
        verify(findChild(page, "keyframeHintBlock").visible)
        verify(!findChild(page, "effectsEmptyState").visible)
        const tint = children(cards()[0], "effectParamRow")
        compare(tint.length, 2)
        const amount = findChild(tint[0], "effectParamKeyframeRow")
        compare(amount.propDef.key, "fx.0.amount")
        compare(amount.propDef.decimals, 2)
        compare(findChild(amount, "valueReadout").text, "0.50")
        compare(findChild(tint[1], "effectParamKeyframeRow"), null)
        compare(findChild(tint[1], "paramReadout").text, "Off")
        const radius = findChild(children(cards()[1], "effectParamRow")[0], "effectParamKeyframeRow")
        compare(radius.propDef.key, "fx.1.radius")
        compare(findChild(radius, "valueReadout").text, "4.0")

        cardsLaidOut()
        mouseClick(findChild(tint[1], "paramSwitch"))
        compare(InspectorFixtures.undoText(), "Edit effect")
        tryCompare(findChild(children(cards()[0], "effectParamRow")[1], "paramReadout"), "text", "On")
    }

    // With Auto keyframes off a drag sets the static value; the row under the pointer lives through
    // the drag; one step under the row's text; afterwards the same card shows the stored value.
    function test_paramDrag() {
        select(0, 0)
        EditorState.addEffect(0, 0, "color_tint")
        cardsLaidOut()
        const card = cards()[0]
        const row = findChild(children(card, "effectParamRow")[0], "effectParamKeyframeRow")
        const slider = findChild(row, "valueSlider")
        const before = InspectorFixtures.undoIndex()
        const y = slider.height / 2
        mousePress(slider, pointAt(slider, 0.5), y)
        for (const v of [0.6, 0.75, 0.9]) {
            mouseMove(slider, pointAt(slider, v), y)
            verify(cards()[0] === card, "the card stays while the slider is held")
        }
        mouseRelease(slider, pointAt(slider, 0.9), y)
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit Amount")
        const stored = EditorState.selectedClipEffects[0].params[0]
        verify(Math.abs(stored.value - 0.9) < 0.02, "static value " + stored.value)
        compare(stored.keyframes.points.length, 0)
        const shown = findChild(children(cards()[0], "effectParamRow")[0], "effectParamKeyframeRow")
        tryCompare(findChild(shown, "valueReadout"), "text", Number(stored.value).toFixed(2))
        verify(cards()[0] === card, "a change of values keeps the card")
    }

    // Arrow keys go on stepping: each step is its own undo entry, and the card, its row and the
    // focused slider outlive every step.
    function test_arrowKeysStepOnAndOn() {
        select(0, 0)
        EditorState.addEffect(0, 0, "color_tint")
        EditorState.addEffect(0, 0, "two_pass_blur")
        cardsLaidOut()
        const card = cards()[1]
        const slider = findChild(findChild(children(card, "effectParamRow")[0], "effectParamKeyframeRow"), "valueSlider")
        slider.forceActiveFocus()
        let last = EditorState.selectedClipEffects[1].params[0].value
        const before = InspectorFixtures.undoIndex()
        for (let i = 1; i <= 5; ++i) {
            keyClick(Qt.Key_Right)
            compare(InspectorFixtures.undoIndex(), before + i, "step " + i)
            const now = EditorState.selectedClipEffects[1].params[0].value
            verify(now > last, "step " + i + " moved the value on: " + last + " to " + now)
            last = now
            settle()
            verify(cards()[1] === card, "the card outlives step " + i)
            verify(slider.activeFocus, "the slider keeps the focus after step " + i)
        }
        compare(EditorState.selectedClipEffects[0].params[0].value, 0.5, "the other effect is untouched")
    }

    // With Auto keyframes on the drag keys the parameter at the playhead.
    function test_autoKeyDrag() {
        select(0, 0)
        EditorState.addEffect(0, 0, "color_tint")
        cardsLaidOut()
        settle()
        mouseClick(findChild(page, "autoKeyChip"))
        verify(EditorState.autoKeyEnabled)
        EditorState.playheadSeconds = 2
        const slider = findChild(findChild(children(cards()[0], "effectParamRow")[0], "effectParamKeyframeRow"), "valueSlider")
        dragThrough(slider, [0.5, 0.2])
        const points = EditorState.selectedClipEffects[0].params[0].keyframes.points
        compare(points.length, 1)
        compare(points[0].seconds, 2)
        EditorState.autoKeyEnabled = false
    }

    // Removing the second of three: the third moves up and its parameters carry index 1.
    function test_removeReindexes() {
        select(0, 0)
        for (const id of ["color_tint", "two_pass_blur", "color_tint"])
            EditorState.addEffect(0, 0, id)
        cardsLaidOut()
        mouseClick(findChild(cards()[1], "removeEffectButton"))
        compare(InspectorFixtures.undoText(), "Remove effect")
        tryCompare(cards(), "length", 2)
        compare(cards().map(c => findChild(c, "effectTitle").text), ["Colour Tint", "Colour Tint"])
        compare(findChild(children(cards()[1], "effectParamRow")[0], "effectParamKeyframeRow").propDef.key, "fx.1.amount")
        cardsLaidOut()
        mouseClick(findChild(cards()[1], "removeEffectButton"))
        tryCompare(cards(), "length", 1)
        compare(EditorState.selectedClipEffects.length, 1)
    }

    function test_faceStates_data() {
        return [
            { tag: "no engine", runtime: false, model: true, track: false, shown: ["faceInstallButton"],
              install: "Install AI engine first", kind: "onnxruntime" },
            { tag: "engine without model", runtime: true, model: false, track: false, shown: ["faceInstallButton"],
              install: "Download face detection (about 5 MB)", kind: "face-model" },
            { tag: "ready, not scanned", runtime: true, model: true, track: false, shown: ["faceHint", "detectFacesButton"],
              detect: "Detect faces…", variant: "secondary" },
            { tag: "ready, scanned", runtime: true, model: true, track: true, shown: ["detectFacesButton", "clearFaceTrackButton"],
              detect: "Re-detect faces", variant: "ghost" },
            // Without a store: where the files go instead of a download, the engine's first.
            { tag: "no store, no engine", store: false, runtime: false, model: true, track: false, shown: ["faceFolderGuide"],
              guide: "onnxruntime" },
            { tag: "no store, engine without model", store: false, runtime: true, model: false, track: false,
              shown: ["faceFolderGuide"], guide: "face-model" },
            { tag: "no store, ready", store: false, runtime: true, model: true, track: false, shown: ["faceHint", "detectFacesButton"],
              detect: "Detect faces…", variant: "secondary" }
        ]
    }

    function test_faceStates(data) {
        if (data.track)
            InspectorFixtures.attachFaceTrack(0, 0)
        InspectorFixtures.setStoreAvailable(data.store !== false)
        select(0, 0)
        InspectorFixtures.setRuntimeInstalled(data.runtime)
        InspectorFixtures.setModelsInstalled(data.model, false, false)
        InspectorFixtures.announceKind("face-model")
        settle()
        const names = ["faceHint", "detectFacesButton", "clearFaceTrackButton", "faceStatus", "cancelFacesButton", "faceInstallButton",
                       "faceFolderGuide"]
        compare(names.filter(n => findChild(page, n).visible), data.shown)
        if (data.install) {
            compare(findChild(page, "faceInstallButton").text, data.install)
            mouseClick(findChild(page, "faceInstallButton"))
            compare(host.calls, [["openAddonManager", data.kind]])
        } else if (data.guide) {
            verifyFolderGuide(findChild(page, "faceFolderGuide"), data.guide)
        } else {
            const detect = findChild(page, "detectFacesButton")
            compare([detect.text, detect.variant], [data.detect, data.variant])
        }
        if (data.track) {
            mouseClick(findChild(page, "clearFaceTrackButton"))
            compare(InspectorFixtures.undoText(), "Clear Face Track")
            settle()
            compare(names.filter(n => findChild(page, n).visible), ["faceHint", "detectFacesButton"])
        }
    }

    function test_browse() {
        select(0, 0)
        const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"browseEffectsRequested\" }", page)
        spy.target = page
        findChild(page, "effectsEmptyState").actionTriggered()
        compare(spy.count, 1)
    }
}
