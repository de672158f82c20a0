import QtQuick
import QtTest
import Tovel

// The colour swatch field: the hex rule and its message, commits once per edit and as typed, the
// dialog's eight lower-case digits alpha first, and a host value that never overwrites typing.
Item {
    id: root
    width: 400
    height: 200

    property string hostHex: "#ff336699"
    property var edits: []

    ColorSwatchField {
        id: field
        x: 20
        y: 20
        hex: root.hostHex
        tooltip: "Choose glow colour"
        onEdited: (value) => root.edits = root.edits.concat([value])
    }
    Rectangle { id: elsewhere; x: 300; y: 150; width: 20; height: 20; activeFocusOnTab: true }

    ThemedTestCase {
        name: "ColorSwatchField"

        function reset() {
            elsewhere.forceActiveFocus()
            root.hostHex = "#ff336699"
            hexField().text = root.hostHex
            root.edits = []
        }

        function hexField() { return findChild(field, "hexField") }
        function dialog() { return findChild(field, "colorDialog") }

        function typeText(text) {
            const f = hexField()
            f.forceActiveFocus(Qt.TabFocusReason)
            f.selectAll()
            keyClick(Qt.Key_Delete)
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_hexRule_data() {
            return [
                { tag: "six capitals", text: "#FF0000", valid: true },
                { tag: "eight, mixed case", text: "#80aAbB00", valid: true },
                { tag: "three digits", text: "#f00", valid: false },
                { tag: "no hash", text: "ff0000", valid: false },
                { tag: "seven digits", text: "#ff00000", valid: false },
                { tag: "nine digits", text: "#ff0000000", valid: false },
                { tag: "a colour name", text: "red", valid: false },
                { tag: "a trailing space", text: "#ff0000 ", valid: false },
                { tag: "not hex", text: "#gg0000", valid: false },
                { tag: "empty", text: "", valid: false, noError: true }
            ]
        }
        function test_hexRule(data) {
            typeText(data.text)
            compare(hexField().validHex, data.valid)
            compare(hexField().errorText, data.valid || data.noError ? "" : "Enter a color like #FF0000")
            keyClick(Qt.Key_Return)
            compare(JSON.stringify(root.edits), JSON.stringify(data.valid ? [data.text] : []))
            compare(root.hostHex, "#ff336699", "the control never writes its host's value")
        }

        function test_commitsOncePerEdit() {
            typeText("#00FF00")
            keyClick(Qt.Key_Return)
            elsewhere.forceActiveFocus()
            compare(JSON.stringify(root.edits), "[\"#00FF00\"]", "Enter, then leaving: one commit")
            hexField().forceActiveFocus(Qt.TabFocusReason)
            elsewhere.forceActiveFocus()
            compare(root.edits.length, 1, "focus in and out is no edit")
            // The host kept its colour: the field shows it again, and Enter commits what it shows.
            compare(hexField().text, "#ff336699")
            hexField().forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(JSON.stringify(root.edits), "[\"#00FF00\",\"#ff336699\"]", "Enter commits the shown text again")
            typeText("#123456")
            elsewhere.forceActiveFocus()
            compare(root.edits[2], "#123456", "leaving after typing commits")
        }

        function test_hostValueNeverOverwritesTyping() {
            typeText("#12")
            root.hostHex = "#ff000000"
            compare(hexField().text, "#12")
            elsewhere.forceActiveFocus()
            compare(hexField().text, "#12", "a stale text stays until the host changes again")
            root.hostHex = "#ffffffff"
            compare(hexField().text, "#ffffffff")
        }

        function test_toHex_data() {
            return [
                { tag: "opaque red", color: Qt.rgba(1, 0, 0, 1), hex: "#ffff0000" },
                { tag: "half black", color: Qt.rgba(0, 0, 0, 0.5), hex: "#80000000" },
                { tag: "transparent white", color: Qt.rgba(1, 1, 1, 0), hex: "#00ffffff" },
                { tag: "single digits padded", color: Qt.rgba(1 / 255, 10 / 255, 15 / 255, 1), hex: "#ff010a0f" }
            ]
        }
        function test_toHex(data) {
            compare(field._toHex(data.color), data.hex)
        }

        function test_dialogPresetAndAccept() {
            root.hostHex = "#80ff0000"
            mouseClick(findChild(field, "swatch"))
            const d = dialog()
            compareColor(d.selectedColor, Qt.rgba(1, 0, 0, 128 / 255), "read alpha first")
            d.close()
            d.selectedColor = Qt.rgba(0, 1, 0, 1)
            d.accepted()
            compare(JSON.stringify(root.edits), "[\"#ff00ff00\"]")
            d.rejected()
            compare(root.edits.length, 1, "cancelling emits nothing")
        }
    }
}
