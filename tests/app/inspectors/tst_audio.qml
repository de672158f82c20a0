import QtQuick
import QtTest
import Tovel
import TovelInspectorTest

// The audio page over the real controller and the generated audio effect packages: which kinds see
// it, the volume row, effect cards (readouts, switches, a drag that keeps its card, removals that
// re-index) and the gating of noise removal and captions by what is installed.
InspectorTestCase {
    name: "AudioInspector"
    pageComponent: Component { AudioInspector {} }
    layout: [
        { type: "video", clips: [{ start: 0, duration: 6, name: "V" }, { start: 6, duration: 3, name: "I", kind: "image" }] },
        { type: "audio", clips: [{ start: 0, duration: 8, name: "A" }] },
        { type: "text", clips: [{ start: 0, duration: 5, name: "T" }] },
        { type: "subtitle", clips: [{ start: 0, duration: 5, name: "S" }] },
        { type: "shape", clips: [{ start: 0, duration: 5, name: "Sh" }] }
    ]

    function cards() {
        return children(page, "audioEffectCard")
    }

    // The cards as the column has placed them: a click goes to what is under the pointer.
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
            { tag: "video", track: 0, clip: 0, sound: true },
            { tag: "audio", track: 1, clip: 0, sound: true },
            { tag: "image", track: 0, clip: 1, sound: false },
            { tag: "text", track: 2, clip: 0, sound: false },
            { tag: "subtitle", track: 3, clip: 0, sound: false },
            { tag: "shape", track: 4, clip: 0, sound: false }
        ]
    }

    function test_kinds(data) {
        select(data.track, data.clip)
        const empty = findChild(page, "audioEmptyState")
        compare(empty.visible, !data.sound)
        compare([empty.title, empty.hint], ["No audio", "This clip has no audio track."])
        for (const name of ["row_volume", "denoiseSection", "denoiseInstallButton", "speechInstallButton"])
            compare(findChild(page, name).visible, data.sound, name)
    }

    function test_volumeRow() {
        select(1, 0)
        const row = findChild(page, "row_volume")
        compare(findChild(row, "valueReadout").text, "100%")
        const slider = findChild(row, "valueSlider")
        compare([slider.from, slider.to], [0, 2])
        const before = InspectorFixtures.undoCount()
        dragThrough(slider, [1, 1.5, 0.5])
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit Volume")
        verify(Math.abs(EditorState.propertyValueAt(1, 0, "volume", 0, 1) - 0.5) < 0.02)
    }

    // Readouts: one decimal for a range of 10 or more, two below; a switch for on/off, one step.
    function test_paramRows() {
        select(1, 0)
        EditorState.addAudioEffect(1, 0, "test_echo")
        compare(cards().length, 1)
        compare(findChild(cards()[0], "audioEffectTitle").text, "Test Echo")
        const rows = children(cards()[0], "audioParamRow")
        compare(rows.map(r => findChild(r, "paramReadout").text), ["300.0", "0.25", "Off"])
        compare(rows.map(r => findChild(r, "audioParamSlider").visible), [true, true, false])
        const before = InspectorFixtures.undoCount()
        mouseClick(findChild(rows[2], "paramSwitch"))
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit audio effect")
        tryCompare(findChild(children(cards()[0], "audioParamRow")[2], "paramReadout"), "text", "On")
    }

    // The card under a dragged slider lives through the whole drag; one step; then the cards are
    // read again and show the stored value.
    function test_dragKeepsItsCard() {
        select(1, 0)
        EditorState.addAudioEffect(1, 0, "test_echo")
        const card = cards()[0]
        const slider = findChild(children(card, "audioParamRow")[1], "audioParamSlider")
        const before = InspectorFixtures.undoCount()
        const y = slider.height / 2
        mousePress(slider, pointAt(slider, 0.25), y)
        for (const v of [0.4, 0.6, 0.8, 0.9]) {
            mouseMove(slider, pointAt(slider, v), y)
            verify(cards()[0] === card, "the card stays while the slider is held")
            verify(Math.abs(EditorState.selectedClipAudioEffects[0].params[1].value - v) < 0.02, "live at " + v)
        }
        compare(findChild(children(card, "audioParamRow")[1], "paramReadout").text, slider.value.toFixed(2))
        mouseRelease(slider, pointAt(slider, 0.9), y)
        compare(InspectorFixtures.undoCount(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit audio effect")
        const shown = findChild(children(cards()[0], "audioParamRow")[1], "audioParamSlider")
        tryVerify(() => Math.abs(shown.value - EditorState.selectedClipAudioEffects[0].params[1].value) < 1e-9)
        verify(cards()[0] === card, "a change of values keeps the card")
        EditorState.undo()
        tryCompare(findChild(children(cards()[0], "audioParamRow")[1], "paramReadout"), "text", "0.25")
    }

    // A press without a move records nothing; a key step is its own undoable edit.
    function test_pressAndKeys() {
        select(1, 0)
        EditorState.addAudioEffect(1, 0, "test_echo")
        // A first click puts the handle on a whole pixel; a second one there moves nothing.
        cardsLaidOut()
        const first = cards()[0]
        const x = Math.round(pointAt(findChild(children(first, "audioParamRow")[1], "audioParamSlider"), 0.5))
        mouseClick(findChild(children(first, "audioParamRow")[1], "audioParamSlider"), x, 11)
        const slider = findChild(children(first, "audioParamRow")[1], "audioParamSlider")
        tryVerify(() => Math.abs(slider.value - EditorState.selectedClipAudioEffects[0].params[1].value) < 1e-9,
                  2000, "the kept card shows the stored value")
        verify(cards().length === 1 && cards()[0] === first)
        const before = InspectorFixtures.undoIndex()
        mousePress(slider, x, slider.height / 2)
        mouseRelease(slider, x, slider.height / 2)
        compare(InspectorFixtures.undoIndex(), before)
        tryVerify(() => cards().length === 1)
        const keyed = findChild(children(cards()[0], "audioParamRow")[1], "audioParamSlider")
        keyed.forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit audio effect")
        verify(EditorState.selectedClipAudioEffects[0].params[1].value > 0.25)
        EditorState.commitPreviewDrag()
        compare(InspectorFixtures.undoIndex(), before + 1, "no gesture was left open")
    }

    // Arrow keys go on stepping: each step is its own undo entry, and the card, its row and the
    // focused slider outlive every step.
    function test_arrowKeysStepOnAndOn() {
        select(1, 0)
        EditorState.addAudioEffect(1, 0, "test_echo")
        cardsLaidOut()
        const card = cards()[0]
        const slider = findChild(children(card, "audioParamRow")[1], "audioParamSlider")
        slider.forceActiveFocus()
        let last = EditorState.selectedClipAudioEffects[0].params[1].value
        const before = InspectorFixtures.undoIndex()
        for (let i = 1; i <= 5; ++i) {
            keyClick(Qt.Key_Right)
            compare(InspectorFixtures.undoIndex(), before + i, "step " + i)
            const now = EditorState.selectedClipAudioEffects[0].params[1].value
            verify(now > last, "step " + i + " moved the value on: " + last + " to " + now)
            last = now
            settle()
            verify(cards()[0] === card, "the card outlives step " + i)
            verify(slider.activeFocus, "the slider keeps the focus after step " + i)
            tryCompare(findChild(children(card, "audioParamRow")[1], "paramReadout"), "text", now.toFixed(2))
        }
    }

    // A move while the slider is not held is one undoable edit, with no gesture left open.
    function test_moveWhileNotPressed() {
        select(1, 0)
        EditorState.addAudioEffect(1, 0, "test_echo")
        const slider = findChild(children(cards()[0], "audioParamRow")[1], "audioParamSlider")
        const before = InspectorFixtures.undoIndex()
        slider.value = 0.75
        slider.moved()
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit audio effect")
        EditorState.commitPreviewDrag()
        compare(InspectorFixtures.undoIndex(), before + 1)
        tryCompare(findChild(children(cards()[0], "audioParamRow")[1], "paramReadout"), "text", "0.75")
    }

    // Removing the second of three: the third moves up and its card addresses index 1.
    function test_removeReindexes() {
        select(1, 0)
        for (const id of ["test_echo", "test_hall", "test_room"])
            EditorState.addAudioEffect(1, 0, id)
        compare(cards().map(c => findChild(c, "audioEffectTitle").text), ["Test Echo", "Test Hall", "Test Room"])
        cardsLaidOut()
        mouseClick(findChild(cards()[1], "removeAudioEffectButton"))
        compare(InspectorFixtures.undoText(), "Remove audio effect")
        tryCompare(cards(), "length", 2)
        compare(cards().map(c => findChild(c, "audioEffectTitle").text), ["Test Echo", "Test Room"])
        cardsLaidOut()
        mouseClick(findChild(cards()[1], "removeAudioEffectButton"))
        tryCompare(cards(), "length", 1)
        compare(EditorState.selectedClipAudioEffects.map(e => e.label), ["Test Echo"])
    }

    function test_uninstalledEffect() {
        InspectorFixtures.addUninstalledAudioEffect(1, 0, "Old Reverb")
        select(1, 0)
        compare(cards().length, 1)
        compare(findChild(cards()[0], "audioEffectTitle").text, "Old Reverb (not installed)")
        compare(children(cards()[0], "audioParamRow").length, 0)
        mouseClick(findChild(cards()[0], "removeAudioEffectButton"))
        tryCompare(cards(), "length", 0)
        verify(findChild(page, "noAudioEffectsState").visible)
    }

    // A clip of another kind that carries audio effects still lists them under the empty state.
    function test_effectsOnOtherKind() {
        InspectorFixtures.addUninstalledAudioEffect(2, 0, "Old Reverb")
        select(2, 0)
        verify(findChild(page, "audioEmptyState").visible)
        compare(cards().length, 1)
    }

    // What the AI entries show and open, by runtime and model; an install switches them without a
    // new selection.
    function test_gating_data() {
        return [
            { tag: "nothing", runtime: false, denoise: false, noise: "Install AI engine first", noiseKind: "onnxruntime",
              speech: "Install AI engine first", speechKind: "onnxruntime" },
            { tag: "model without runtime", runtime: false, denoise: true, noise: "Install AI engine first", noiseKind: "onnxruntime",
              speech: "Install AI engine first", speechKind: "onnxruntime" },
            { tag: "runtime only", runtime: true, denoise: false, noise: "Download noise removal (about 9 MB)", noiseKind: "denoise-model",
              speech: "Download speech recognition (about 670 MB)", speechKind: "whisper-model" },
            { tag: "runtime and noise model", runtime: true, denoise: true, noise: "", noiseKind: "",
              speech: "Download speech recognition (about 670 MB)", speechKind: "whisper-model" }
        ]
    }

    function test_gating(data) {
        select(1, 0)
        InspectorFixtures.setRuntimeInstalled(data.runtime)
        InspectorFixtures.setModelsInstalled(false, false, data.denoise)
        InspectorFixtures.announceKind("denoise-model")
        InspectorFixtures.announceKind("onnxruntime")
        const install = findChild(page, "denoiseInstallButton")
        const remove = findChild(page, "removeNoiseButton")
        compare(remove.visible, data.noise === "")
        compare(install.visible, data.noise !== "")
        if (data.noise !== "") {
            compare(install.text, data.noise)
            mouseClick(install)
            compare(host.calls, [["openAddonManager", data.noiseKind]])
        } else {
            mouseClick(remove)
            compare(host.calls, [["openDenoise", 1, 0, 8]])
        }
        host.calls = []
        // A speech model outside the add-ons does not count: only the add-on registry is asked.
        const speech = findChild(page, "speechInstallButton")
        verify(speech.visible)
        verify(!findChild(page, "captionButton").visible)
        compare(speech.text, data.speech)
        mouseClick(speech)
        compare(host.calls, [["openAddonManager", data.speechKind]])
    }

    // Without a store neither entry offers a download: each names where the files go, the AI
    // engine's first; a speech model that the speech engine finds in a folder makes captions ready.
    function test_withoutStore_data() {
        return [
            { tag: "nothing", runtime: false, denoise: false, speech: false, noise: "onnxruntime", captions: "onnxruntime" },
            { tag: "models without runtime", runtime: false, denoise: true, speech: true, noise: "onnxruntime",
              captions: "onnxruntime" },
            { tag: "runtime only", runtime: true, denoise: false, speech: false, noise: "denoise-model",
              captions: "whisper-model" },
            { tag: "everything found", runtime: true, denoise: true, speech: true, noise: "", captions: "" }
        ]
    }

    function test_withoutStore(data) {
        InspectorFixtures.setStoreAvailable(false)
        select(1, 0)
        InspectorFixtures.setRuntimeInstalled(data.runtime)
        InspectorFixtures.setModelsInstalled(false, false, data.denoise)
        InspectorFixtures.setSpeechModelFound(data.speech)
        InspectorFixtures.announceKind("denoise-model")
        InspectorFixtures.announceKind("onnxruntime")
        settle()
        verify(!findChild(page, "denoiseInstallButton").visible)
        verify(!findChild(page, "speechInstallButton").visible)
        const remove = findChild(page, "removeNoiseButton")
        const caption = findChild(page, "captionButton")
        compare(remove.visible, data.noise === "")
        compare(caption.visible, data.captions === "")
        compare(findChild(page, "subtitleLanguageBox").visible, data.captions === "")
        if (data.noise !== "")
            verifyFolderGuide(findChild(page, "denoiseFolderGuide"), data.noise)
        else
            verify(!findChild(page, "denoiseFolderGuide").visible)
        if (data.captions !== "") {
            verifyFolderGuide(findChild(page, "speechFolderGuide"), data.captions)
        } else {
            verify(!findChild(page, "speechFolderGuide").visible)
            verify(caption.enabled)
        }
        if (data.noise === "") {
            mouseClick(remove)
            compare(host.calls, [["openDenoise", 1, 0, 8]])
        }
    }

    function test_captionProgress_data() {
        return [
            { tag: "idle", generating: false, progress: 0.5, text: "Create captions from speech" },
            { tag: "0.374", generating: true, progress: 0.374, text: "Creating captions… 37%" },
            { tag: "0.375", generating: true, progress: 0.375, text: "Creating captions… 38%" },
            { tag: "0", generating: true, progress: 0, text: "Creating captions… 0%" }
        ]
    }

    function test_captionProgress(data) {
        compare(page.captionButtonText(data.generating, data.progress), data.text)
    }
}
