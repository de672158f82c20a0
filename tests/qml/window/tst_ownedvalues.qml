import QtQuick
import QtTest
import Tovel
import TovelTest

// Every themed control that edits a value its owner binds: the owner's binding survives a user
// edit. For each control: a bound value, a user edit, then the owner changes the bound value (or
// refuses the edit): the control shows the owner's value.
Item {
    id: root
    width: 500
    height: 400

    // The owner: the value it holds, and the edits it was sent.
    property var held
    property var sent: []

    function record(v) { sent = sent.concat([v]) }

    Component {
        id: numberComponent
        ThemedNumberField { width: 160; value: root.held; onEdited: (v) => root.record(v) }
    }
    Component {
        id: sliderComponent
        ThemedSlider { width: 200; from: 0; to: 10; stepSize: 1; value: root.held; onMoved: root.record(value) }
    }
    Component {
        id: comboComponent
        ThemedComboBox { width: 160; model: ["a", "b", "c", "d"]; currentIndex: root.held; onActivated: (i) => root.record(i) }
    }
    Component {
        id: switchComponent
        ThemedSwitch { checked: root.held; onToggled: root.record(checked) }
    }
    Component {
        id: checkComponent
        ThemedCheckBox { text: "Loop"; checked: root.held; onToggled: root.record(checked) }
    }
    Component {
        id: toggleComponent
        ThemedToggleButton { text: "Bold"; checked: root.held; onToggled: root.record(checked) }
    }
    Component {
        id: colorComponent
        ColorSwatchField { hex: root.held; onEdited: (v) => root.record(v) }
    }
    Component {
        id: fontComponent
        FontPicker { width: 200; family: root.held; onFamilyPicked: (f) => root.record(f) }
    }
    Rectangle { id: elsewhere; x: 480; y: 380; width: 10; height: 10; activeFocusOnTab: true }

    WindowTestCase {
        name: "OwnedValues"

        function typeInto(field, text) {
            field.forceActiveFocus(Qt.TabFocusReason)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const c of text)
                keyClick(c)
            keyClick(Qt.Key_Return)
        }

        // The value each control shows to the user.
        function shown(kind, control) {
            switch (kind) {
            case "number": return Number(control.text)
            case "slider": return control.value
            case "combo": return control.displayText
            case "switch": case "check": case "toggle": return control.checked
            case "color": return findChild(control, "hexField").text
            case "font": return findChild(control, "fontPickerButton") ? control.displayFamily : ""
            }
            return undefined
        }

        function edit(kind, control) {
            switch (kind) {
            case "number": typeInto(control, "1280"); break
            case "slider": control.forceActiveFocus(Qt.TabFocusReason); keyClick(Qt.Key_Right); break
            case "combo": control.forceActiveFocus(Qt.TabFocusReason); keyClick(Qt.Key_Down); break
            case "switch": case "check": case "toggle": mouseClick(control); break
            case "color": typeInto(findChild(control, "hexField"), "#ff00ff00"); break
            case "font": control.forceActiveFocus(); keyClick(Qt.Key_Down); break
            }
        }

        function catalogue() {
            return ["Inter", "Anton", "Bangers"].map(f => ({ id: f.toLowerCase(), family: f, qtFamily: "DejaVu Sans",
                                                             category: "clean", categoryLabel: "Clean", weights: [400],
                                                             hasItalic: false }))
        }

        function test_ownerValueWins_data() {
            const rows = [
                { kind: "number", component: numberComponent, start: 1920, sent: 1280, owner: 1080, shows: 1080 },
                { kind: "slider", component: sliderComponent, start: 4, sent: 5, owner: 8, shows: 8 },
                { kind: "combo", component: comboComponent, start: 0, sent: 1, owner: 3, shows: "d" },
                { kind: "switch", component: switchComponent, start: false, sent: true, owner: false, shows: false },
                { kind: "check", component: checkComponent, start: false, sent: true, owner: false, shows: false },
                { kind: "toggle", component: toggleComponent, start: false, sent: true, owner: false, shows: false },
                { kind: "color", component: colorComponent, start: "#ff336699", sent: "#ff00ff00", owner: "#ff000000",
                  shows: "#ff000000" },
                { kind: "font", component: fontComponent, start: "Inter", sent: "Anton", owner: "Bangers", shows: "Bangers" }
            ]
            const out = []
            for (const r of rows) {
                // The edit is stored, then the owner changes the value again (an undo, a preset).
                out.push(Object.assign({ tag: r.kind + ": stored, then changed by the owner" }, r))
                // An owner that stores something else, as a clamp or a rule of its own does.
                if (typeof r.start !== "boolean")
                    out.push(Object.assign({}, r, { tag: r.kind + ": the owner answers with a value of its own",
                                                    answers: true }))
            }
            // Our own fields show the bound value again when the owner keeps it.
            out.push({ tag: "number: the owner refuses", kind: "number", component: numberComponent, start: 1920,
                       sent: 1280, refuses: true, shows: 1920 })
            out.push({ tag: "color: the owner refuses", kind: "color", component: colorComponent, start: "#ff336699",
                       sent: "#ff00ff00", refuses: true, shows: "#ff336699" })
            return out
        }

        function test_ownerValueWins(data) {
            EditorState.fontCatalogRows = catalogue()
            root.held = data.start
            root.sent = []
            const control = createTemporaryObject(data.component, root, { x: 20, y: 20 })
            verify(control)
            TestSupport.waitForFrame(control)
            edit(data.kind, control)
            compare(JSON.stringify(root.sent), JSON.stringify([data.sent]), "the edit is sent")
            if (data.answers) {
                root.held = data.owner
            } else if (!data.refuses) {
                root.held = data.sent
                wait(0)
                root.held = data.owner
            }
            tryVerify(() => shown(data.kind, control) === data.shows, 2000,
                      "shows " + JSON.stringify(shown(data.kind, control)))
        }
    }
}
