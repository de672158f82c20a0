import QtQuick
import QtTest
import Tovel

Item {
    id: root
    width: 800
    height: 400

    Component {
        id: fieldComponent
        // The owner here answers every edit by storing it.
        ThemedNumberField { x: 20; y: 20; width: 160; onEdited: (v) => value = v }
    }
    Rectangle { id: elsewhere; x: 600; y: 300; width: 20; height: 20 }

    SignalSpy { id: editedSpy; signalName: "edited" }
    SignalSpy { id: valueSpy; signalName: "valueChanged" }

    ThemedTestCase {
        name: "NumberField"

        function reset() {
            elsewhere.forceActiveFocus()
            mouseMove(root, 790, 390)
        }

        function make(properties) {
            const field = createTemporaryObject(fieldComponent, root, properties || {})
            editedSpy.clear()
            editedSpy.target = field
            valueSpy.clear()
            valueSpy.target = field
            return field
        }

        function edits() {
            const out = []
            for (let i = 0; i < editedSpy.count; ++i)
                out.push(editedSpy.signalArguments[i][0])
            return out
        }

        function typeText(field, text) {
            field.forceActiveFocus(Qt.TabFocusReason)
            field.selectAll()
            if (text.length === 0)
                keyClick(Qt.Key_Delete)
            for (const c of text)
                keyClick(c)
            compare(field.text, text)
        }

        function test_format_data() {
            return [
                { tag: "0.125 with two decimals ties up", decimals: 2, v: 0.125, text: "0.13" },
                { tag: "0.25 with one decimal ties up", decimals: 1, v: 0.25, text: "0.3" },
                { tag: "a small negative keeps its sign", decimals: 2, v: -0.001, text: "-0.00" },
                { tag: "whole: 2.5 rounds up", decimals: 0, v: 2.5, text: "3" },
                { tag: "whole: -2.5 rounds toward +infinity", decimals: 0, v: -2.5, text: "-2" },
                { tag: "whole: minus zero prints 0", decimals: 0, v: -0.4, text: "0" },
                { tag: "no exponent below 1e21", decimals: 0, v: 1e20, text: "100000000000000000000" }
            ]
        }

        function test_format(data) {
            const field = make({ decimals: data.decimals, value: data.v })
            compare(field.format(data.v), data.text)
            compare(field.text, data.text, "the text at creation")
        }

        function test_rangeHint_data() {
            return [
                { tag: "pixels", from: 16, to: 16384, decimals: 0, unit: "px", hint: "Allowed range: 16 \u2013 16384 px" },
                { tag: "seconds with decimals", from: 0.1, to: 86400, decimals: 2, unit: "s", hint: "Allowed range: 0.10 \u2013 86400.00 s" },
                { tag: "only a lower bound", from: 0, hint: "Allowed range: 0 \u2013 1000000000" },
                { tag: "a percentage unit", from: 0, to: 100, unit: "%", hint: "Allowed range: 0 \u2013 100 %" },
                { tag: "bounds equal to the defaults count as absent", from: -1e9, to: 1e9, unit: "px", hint: "" }
            ]
        }

        function test_rangeHint(data) {
            const props = { unit: data.unit || "", decimals: data.decimals || 0 }
            if (data.from !== undefined) props.from = data.from
            if (data.to !== undefined) props.to = data.to
            const field = make(props)
            compare(field.rangeHint, data.hint)
        }

        // Typed text, committed by Enter or by leaving the field.
        function test_commit_data() {
            const hint = "Allowed range: -1000000000 \u2013 1000 px"
            return [
                { tag: "over the bound, Enter", props: { to: 1000, unit: "px" }, type: "2000", by: "enter",
                  value: 1000, text: "1000", edits: [1000], flash: hint },
                { tag: "unreadable, leaving", props: { value: 7 }, type: "abc", by: "leave",
                  value: 7, text: "7", edits: [], flash: "Enter a number" },
                { tag: "empty, leaving", props: { value: 7 }, type: "", by: "leave",
                  value: 7, text: "7", edits: [], flash: "Enter a number" },
                { tag: "a lone sign", props: { value: 7 }, type: "-", by: "enter",
                  value: 7, text: "7", edits: [], flash: "Enter a number" },
                { tag: "the leading number of 12abc", props: {}, type: "12abc", by: "enter",
                  value: 12, text: "12", edits: [12], flash: "" },
                { tag: "1,5 reads 1", props: {}, type: "1,5", by: "leave", value: 1, text: "1", edits: [1], flash: "" },
                { tag: "0x10 reads 0", props: { value: 3 }, type: "0x10", by: "enter", value: 0, text: "0", edits: [0], flash: "" },
                { tag: "1e3 reads 1000", props: {}, type: "1e3", by: "enter", value: 1000, text: "1000", edits: [1000], flash: "" },
                { tag: "unbounded overflow", props: {}, type: "5e9", by: "enter", value: 1e9, text: "1000000000",
                  edits: [1e9], flash: "Value clamped to 1000000000" },
                { tag: "whole numbers: 2.7 over 2", props: { value: 2 }, type: "2.7", by: "enter",
                  value: 2.7, text: "3", edits: [2.7], flash: "" },
                { tag: "whole numbers: 3.4 over 3 changes nothing shown", props: { value: 3 }, type: "3.4", by: "enter",
                  value: 3, text: "3", edits: [], flash: "" },
                // One focus loss commits once: one value write, one edit.
                { tag: "leaving after typing commits once", props: { decimals: 1 }, type: "0.26", by: "leave",
                  value: 0.26, text: "0.3", edits: [0.26], flash: "", valueWrites: 1 },
                // The shown text is the committed value rounded: leaving commits nothing more.
                { tag: "Enter, then leaving, commits once", props: { decimals: 1 }, type: "0.26",
                  by: "enter+leave", value: 0.26, text: "0.3", edits: [0.26], flash: "", valueWrites: 1 },
                { tag: "leaving an untouched value beyond the bound keeps it", props: { from: 0, to: 500, value: 700 },
                  type: "700", by: "leave", value: 700, text: "700", edits: [], flash: "", valueWrites: 0 },
                { tag: "leaving an unchanged bounded value", props: { from: 0, to: 10, value: 4 }, type: "4",
                  by: "leave", value: 4, text: "4", edits: [], flash: "", valueWrites: 0 }
            ]
        }

        function test_commit(data) {
            const field = make(data.props)
            typeText(field, data.type)
            if (data.by.startsWith("enter"))
                keyClick(Qt.Key_Return)
            if (data.by.endsWith("leave"))
                elsewhere.forceActiveFocus()
            verify(Math.abs(field.value - data.value) < 1e-12, "value " + field.value)
            compare(field.text, data.text)
            compare(JSON.stringify(edits()), JSON.stringify(data.edits))
            compare(field._flashMessage, data.flash)
            compare(field.errorText, data.flash)
            if (data.valueWrites !== undefined)
                compare(valueSpy.count, data.valueWrites, "value writes")
        }

        // Focusing and leaving a field is no edit: a value with more decimals than shown, or beyond
        // the range, is neither rounded nor clamped.
        function test_focusAndLeaveWithoutTypingCommitsNothing_data() {
            return [
                { tag: "more decimals than shown", props: { decimals: 1 }, value: 0.25, text: "0.3" },
                { tag: "beyond the upper bound", props: { from: 1, to: 500 }, value: 700, text: "700" },
                { tag: "below the lower bound", props: { from: 0, to: 100, decimals: 1 }, value: -3, text: "-3.0" }
            ]
        }
        function test_focusAndLeaveWithoutTypingCommitsNothing(data) {
            const field = make(data.props)
            field.value = data.value
            compare(field.text, data.text)
            field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            elsewhere.forceActiveFocus()
            compare(field.value, data.value)
            compare(JSON.stringify(edits()), "[]")
        }

        function test_arrows_data() {
            return [
                { tag: "Up", props: { value: 10 }, key: Qt.Key_Up, mods: Qt.NoModifier, value: 11, edits: [11] },
                { tag: "Down", props: { value: 10 }, key: Qt.Key_Down, mods: Qt.NoModifier, value: 9, edits: [9] },
                { tag: "Shift+Up takes ten steps", props: { value: 0, step: 0.1, decimals: 1 }, key: Qt.Key_Up,
                  mods: Qt.ShiftModifier, value: 1, edits: [1] },
                { tag: "Shift+Ctrl+Down takes ten steps", props: { value: 5, step: 0.5, decimals: 1 }, key: Qt.Key_Down,
                  mods: Qt.ShiftModifier | Qt.ControlModifier, value: 0, edits: [0] },
                { tag: "Ctrl+Up takes one", props: { value: 0, step: 0.1, decimals: 1 }, key: Qt.Key_Up,
                  mods: Qt.ControlModifier, value: 0.1, edits: [0.1] },
                { tag: "Up at the bound", props: { value: 5, to: 5 }, key: Qt.Key_Up, mods: Qt.NoModifier,
                  value: 5, edits: [], flash: "Allowed range: -1000000000 \u2013 5" },
                { tag: "steps from the committed value, not the typed text", props: { value: 10 }, type: "50",
                  key: Qt.Key_Up, mods: Qt.NoModifier, value: 11, edits: [11] }
            ]
        }

        function test_arrows(data) {
            const field = make(data.props)
            if (data.type)
                typeText(field, data.type)
            else
                field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key, data.mods)
            verify(Math.abs(field.value - data.value) < 1e-9, "value " + field.value)
            compare(field.text, field.format(data.value))
            compare(JSON.stringify(edits()), JSON.stringify(data.edits))
            compare(field._flashMessage, data.flash || "")
        }

        function test_outsideValueWhileFocusedKeepsTheText() {
            const field = make({ value: 3 })
            typeText(field, "42")
            field.value = 8
            compare(field.text, "42")
            keyClick(Qt.Key_Return)
            compare(field.value, 42)
            compare(JSON.stringify(edits()), "[42]")
            elsewhere.forceActiveFocus()
            field.value = 9
            compare(field.text, "9", "without focus the text follows the value")
            compare(JSON.stringify(edits()), "[42]")
        }

        function test_boundsChangeNothingUntilTheNextCommit() {
            const field = make({ value: 50, decimals: 0 })
            field.to = 10
            field.decimals = 2
            compare(field.value, 50)
            compare(field.text, "50")
            compare(field.rangeHint, "Allowed range: -1000000000.00 \u2013 10.00")
            field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            compare(field.value, 10)
            compare(field.text, "10.00")
        }

        function test_flashTiming() {
            const field = make({ to: 5 })
            typeText(field, "9")
            keyClick(Qt.Key_Return)
            compare(field.errorText, "Allowed range: -1000000000 \u2013 5")
            wait(1200)
            typeText(field, "x")
            keyClick(Qt.Key_Return)
            compare(field.errorText, "Enter a number", "the second message replaces the first")
            wait(1500)
            compare(field.errorText, "Enter a number", "and stays 2200 ms from the second")
            tryCompare(field, "errorText", "", 1500)
        }

        function rangeTip(field) {
            for (let i = 0; i < field.data.length; ++i)
                if (field.data[i].delay !== undefined && field.data[i].timeout !== undefined)
                    return field.data[i]
            return null
        }

        function test_rangeTooltip() {
            const field = make({ from: 0, to: 100, unit: "%" })
            const tip = rangeTip(field)
            compare(tip.text, "Allowed range: 0 \u2013 100 %")
            mouseMove(field)
            tryCompare(tip, "opened", true, 1500)
            // A correction message hides it while it shows.
            typeText(field, "500")
            keyClick(Qt.Key_Return)
            tryCompare(tip, "visible", false)
            tryCompare(field, "errorText", "", 3000)
            tryCompare(tip, "opened", true, 1500)
            // Focus from a click shows it too, without the pointer.
            mouseMove(root, 790, 390)
            elsewhere.forceActiveFocus()
            tryCompare(tip, "visible", false)
            mouseClick(field)
            mouseMove(root, 790, 390)
            tryCompare(tip, "opened", true, 1500)
            const unbounded = make({})
            mouseMove(unbounded)
            wait(Theme.tooltipDelay + 200)
            verify(!rangeTip(unbounded).visible, "no range, no tooltip")
        }
    }
}
