import QtQuick
import QtTest
import Tovel
import TovelInspectorTest

// The transition page over the real controller and the fixture transition packages ("wipe" and
// "push"; no "crossfade" package): the add offer by the gap to the next clip, the editor of an
// added or automatic transition, kind (the built-in crossfade first), duration and parameters, and
// what leaving the tab sends.
InspectorTestCase {
    name: "TransitionInspector"
    pageComponent: Component { TransitionInspector {} }
    layout: [
        { type: "video", clips: [{ start: 0, duration: 4, name: "A" }, { start: 4, duration: 4, name: "B" },
                                 { start: 8.001, duration: 2, name: "C" }, { start: 10.003, duration: 2, name: "D" }] },
        { type: "video", clips: [{ start: 0, duration: 4, name: "P" }, { start: 3, duration: 4, name: "Q" }] },
        { type: "audio", clips: [{ start: 0, duration: 4, name: "S" }, { start: 4, duration: 4, name: "T" }] }
    ]

    // A project loaded as is has no automatic crossfades yet: any edit's upkeep makes them.
    function makeAutomaticCrossfades() {
        EditorState.setClipBlendMode(1, 1, "normal")
    }

    function visibleBlock() {
        return ["transitionGuidance", "transitionAddOffer", "transitionEditor"].filter(n => findChild(page, n).visible)
    }

    function test_offer_data() {
        return [
            { tag: "touching", track: 0, clip: 0, block: "transitionAddOffer" },
            { tag: "1 ms apart", track: 0, clip: 1, block: "transitionAddOffer" },
            { tag: "3 ms apart", track: 0, clip: 2, block: "transitionGuidance",
              text: "Select where two clips overlap (shown in purple), or drag a clip so it overlaps the next one." },
            { tag: "last clip", track: 0, clip: 3, block: "transitionGuidance" },
            { tag: "overlapping", track: 1, clip: 0, block: "transitionEditor" },
            { tag: "audio track", track: 2, clip: 0, block: "transitionGuidance",
              text: "Transitions work between two clips on a video or shape track." }
        ]
    }

    function test_offer(data) {
        makeAutomaticCrossfades()
        select(data.track, data.clip)
        compare(visibleBlock(), [data.block])
        if (data.text)
            compare(findChild(page, "transitionGuidance").text, data.text)
    }

    // The automatic crossfade of an overlap: its caption and the overlap's length; its kind has no
    // package, and the box shows it by name as its first row; leaving the tab writes nothing.
    function test_overlapTransition() {
        makeAutomaticCrossfades()
        select(1, 0)
        compare(findChild(page, "transitionCaption").text, "Overlap transition. Drag another kind from Transitions to replace it.")
        compare(findChild(page, "transitionDurationField").text, "1.00")
        const box = findChild(page, "transitionKindBox")
        compare(box.currentIndex, 0)
        compare(box.displayText, "Crossfade")
        const before = InspectorFixtures.undoIndex()
        page.refreshFields()
        page.commitEdits()
        compare(InspectorFixtures.undoIndex(), before)
        compare(EditorState.transitionBetweenClips(1, 0).kind, "crossfade")
    }

    // The default crossfade reads "Crossfade", first in the list; another kind picked from the list
    // and then the crossfade again are one step each, through the box's own popup.
    function test_crossfadeAndBackThroughTheList() {
        select(0, 0)
        mouseClick(findChild(page, "addCrossfadeButton"))
        settle()
        const box = findChild(page, "transitionKindBox")
        compare(box.displayText, "Crossfade")
        compare(page.kindRows[0].label, "Crossfade")
        compare(page.kindRows.filter(r => r.kind === "crossfade").length, 1)
        const pick = (label) => {
            const before = InspectorFixtures.undoIndex()
            mouseClick(box)
            tryVerify(() => box.popup.opened)
            const index = page.kindRows.findIndex(r => r.label === label)
            const list = box.popup.contentItem
            list.positionViewAtIndex(index, ListView.Contain)
            const entry = list.itemAtIndex(index)
            verify(entry, "the list shows " + label)
            mouseClick(entry)
            tryVerify(() => !box.popup.visible)
            compare(InspectorFixtures.undoIndex(), before + 1, "one step for " + label)
            compare(InspectorFixtures.undoText(), "Transition kind")
            compare(box.displayText, label)
        }
        pick("Wipe")
        compare(EditorState.transitionBetweenClips(0, 0).kind, "wipe")
        pick("Crossfade")
        compare(EditorState.transitionBetweenClips(0, 0).kind, "crossfade")
        compare(children(page, "transitionParamRow").length, 0)
        const before = InspectorFixtures.undoIndex()
        page.commitEdits()
        compare(InspectorFixtures.undoIndex(), before)
    }

    function test_addCrossfade() {
        select(0, 0)
        mouseClick(findChild(page, "addCrossfadeButton"))
        compare(InspectorFixtures.undoText(), "Add transition")
        settle()
        compare(visibleBlock(), ["transitionEditor"])
        compare(findChild(page, "transitionCaption").text, "Transition to the next clip. Move across the cut to preview it.")
        compare(findChild(page, "transitionDurationField").text, "0.50")
        compare(EditorState.selectedTransitionTrack, 0)
    }

    // A row chosen in the box is one step, and its kind is the row's; the refresh that follows
    // writes nothing back.
    function test_kindChoice() {
        select(0, 0)
        EditorState.addTransition(0, 0, "wipe", 0.5)
        settle()
        const box = findChild(page, "transitionKindBox")
        compare(box.displayText, "Wipe")
        const rows = page.kindRows
        const push = rows.findIndex(r => r.kind === "push")
        verify(push >= 0)
        const before = InspectorFixtures.undoIndex()
        box.currentIndex = push
        box.activated(push)
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Transition kind")
        compare(EditorState.transitionBetweenClips(0, 0).kind, "push")
        compare(box.displayText, rows[push].label)
        page.refreshFields()
        page.commitEdits()
        compare(InspectorFixtures.undoIndex(), before + 1)
        // The new package's parameter: a slider of 0 to 360 reading one decimal.
        const row = children(page, "transitionParamRow")
        compare(row.length, 1)
        compare(findChild(row[0], "paramReadout").text, "90.0")
    }

    // An add-on change reads the kinds again into the one list the box shows and looks up: the
    // box stays on the transition's kind and nothing is written.
    function test_kindsReadAgain() {
        select(0, 0)
        EditorState.addTransition(0, 0, "push", 0.5)
        settle()
        const before = InspectorFixtures.undoIndex()
        const rows = page.kindRows
        InspectorFixtures.announceKind("transitions")
        verify(page.kindRows !== rows)
        const box = findChild(page, "transitionKindBox")
        compare(box.model, page.kindRows)
        compare(page.kindRows[box.currentIndex].kind, "push")
        page.commitEdits()
        compare(InspectorFixtures.undoIndex(), before)
    }

    // Typed 0.07 is sent once (the controller keeps 0.1); the field shows what the controller kept,
    // and leaving the tab sends nothing again.
    function test_durationTyped() {
        select(0, 0)
        EditorState.addTransition(0, 0, "wipe", 0.5)
        settle()
        const field = findChild(page, "transitionDurationField")
        mouseClick(field)
        field.selectAll()
        for (const key of [Qt.Key_0, Qt.Key_Period, Qt.Key_0, Qt.Key_7])
            keyClick(key)
        const before = InspectorFixtures.undoIndex()
        keyClick(Qt.Key_Return)
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Transition duration")
        fuzzyCompare(EditorState.transitionBetweenClips(0, 0).duration, 0.1, 1e-9)
        tryCompare(field, "text", "0.10")
        page.commitEdits()
        host.dropFocus()
        page.commitEdits()
        page.refreshFields()
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(field.text, "0.10")

        // Above the field's range: held at 60 with the hint, and 60 sent.
        mouseClick(field)
        field.selectAll()
        for (const key of [Qt.Key_1, Qt.Key_0, Qt.Key_0])
            keyClick(key)
        keyClick(Qt.Key_Return)
        compare(field.text, "60.00")
        compare(field.errorText, "Allowed range: 0.05 – 60.00 s")
        compare(EditorState.transitionBetweenClips(0, 0).duration, 60)
    }

    // Leaving the tab with untouched fields, or a focus that comes and goes, sends nothing.
    function test_untouchedSendsNothing() {
        select(0, 1)
        EditorState.addTransition(0, 1, "wipe", 0.3)
        settle()
        const before = InspectorFixtures.undoIndex()
        page.commitEdits()
        const field = findChild(page, "transitionDurationField")
        field.forceActiveFocus()
        host.dropFocus()
        page.commitEdits()
        compare(InspectorFixtures.undoIndex(), before)
    }

    // Parameters: a switch for the boolean, a slider whose drag is one step and keeps its row.
    function test_params() {
        select(0, 0)
        EditorState.addTransition(0, 0, "wipe", 0.5)
        settle()
        const rows = children(page, "transitionParamRow")
        compare(rows.length, 2)
        compare(rows.map(r => findChild(r, "paramReadout").text), ["0.10", "Off"])
        compare([findChild(rows[0], "trParamSlider").visible, findChild(rows[1], "trParamSlider").visible], [true, false])
        let before = InspectorFixtures.undoIndex()
        mouseClick(findChild(rows[1], "paramSwitch"))
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit transition")
        tryCompare(findChild(children(page, "transitionParamRow")[1], "paramReadout"), "text", "On")
        settle()

        const row = children(page, "transitionParamRow")[0]
        const slider = findChild(row, "trParamSlider")
        before = InspectorFixtures.undoIndex()
        const y = slider.height / 2
        mousePress(slider, pointAt(slider, 0.1), y)
        for (const v of [0.2, 0.3, 0.45]) {
            mouseMove(slider, pointAt(slider, v), y)
            verify(children(page, "transitionParamRow")[0] === row, "the row stays while held")
        }
        mouseRelease(slider, pointAt(slider, 0.45), y)
        compare(InspectorFixtures.undoIndex(), before + 1)
        compare(InspectorFixtures.undoText(), "Edit transition")
        const stored = EditorState.transitionBetweenClips(0, 0).params[0].value
        verify(Math.abs(stored - 0.45) < 0.02, "stored " + stored)
        tryVerify(() => children(page, "transitionParamRow")[0] !== row)
    }

    function test_remove_data() {
        return [
            { tag: "between touching clips", track: 0, add: true, secondStart: 4 },
            { tag: "overlap", track: 1, add: false, secondStart: 4 }
        ]
    }

    function test_remove(data) {
        makeAutomaticCrossfades()
        select(data.track, 0)
        if (data.add)
            EditorState.addTransition(data.track, 0, "wipe", 0.5)
        settle()
        mouseClick(findChild(page, "removeTransitionButton"))
        compare(InspectorFixtures.undoText(), "Remove transition")
        compare(EditorState.tracks[data.track].clips[1].start, data.secondStart)
        compare(EditorState.transitionBetweenClips(data.track, 0), {})
        settle()
        compare(visibleBlock(), ["transitionAddOffer"])
    }
}
