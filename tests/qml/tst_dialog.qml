import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The themed dialog: its width against the window, the title bar and footer that vanish, the button
// row with the accept button rightmost, Return and Enter, Escape and presses outside, focus on open
// and the open animation.
Item {
    id: root
    width: 900
    height: 600

    Component {
        id: dialogComponent
        ThemedDialog {
            title: "Rename clip"
            contentItem: Column {
                spacing: 8
                ThemedTextField { objectName: "field"; width: parent.width }
                Text { text: "Content"; width: parent.width }
            }
        }
    }

    // A dialog that reads its number field when it is accepted.
    Component {
        id: numberDialogComponent
        ThemedDialog {
            id: numberDialog
            property real seen: -1
            property int seenEdits: 0
            property int edits: 0
            property real amount: 10
            title: "Fade"
            onAccepted: { seen = amount; seenEdits = edits }
            contentItem: ThemedNumberField {
                id: field
                objectName: "numberField"
                value: numberDialog.amount
                from: 0
                to: 100
                onEdited: (v) => { ++numberDialog.edits; numberDialog.amount = v }
            }
        }
    }

    ThemedTestCase {
        id: testCase
        name: "ThemedDialog"

        property var accepted: 0
        property var rejected: 0

        function make(properties) {
            accepted = 0
            rejected = 0
            const d = createTemporaryObject(dialogComponent, root, properties ? properties : {})
            d.accepted.connect(() => accepted += 1)
            d.rejected.connect(() => rejected += 1)
            return d
        }

        function openIt(d) {
            d.open()
            tryCompare(d, "opened", true)
        }

        function accept(d) { return findChild(d.footer, "dialogAccept") }
        function reject(d) { return findChild(d.footer, "dialogReject") }

        function test_defaults() {
            const d = make()
            compare(d.acceptText, "OK")
            compare(d.rejectText, "Cancel")
            compare(d.showFooter, true)
            compare(d.showAccept, true)
            compare(d.showReject, true)
            compare(d.acceptVariant, "primary")
            compare(d.rejectVariant, "secondary")
            compare(d.preferredWidth, Theme.dialogWidthMd)
            compare(d.acceptOnReturn, true)
            compare(d.modal, true)
            compare(d.standardButtons, Dialog.NoButton)
            compare(d.padding, Theme.spacing2xl)
            compare(d.closePolicy, Popup.CloseOnEscape | Popup.CloseOnPressOutside)
            compareColor(d.background.color, Theme.panelBackground)
            compareColor(d.background.border.color, Theme.panelBorder)
            compare(d.background.radius, Theme.radiusMd)
        }

        // The dialog is preferredWidth wide, or 32 px narrower than the window when that is less.
        function test_width_data() {
            return [
                { tag: "wide window", window: 900, preferred: 420, width: 420 },
                { tag: "just wide enough", window: 452, preferred: 420, width: 420 },
                { tag: "narrow window", window: 400, preferred: 420, width: 368 },
                { tag: "small preferred", window: 900, preferred: 340, width: 340 }
            ]
        }

        function test_width(data) {
            const d = make({ preferredWidth: data.preferred })
            root.Window.window.width = data.window
            openIt(d)
            compare(d.width, data.width)
            // Centred in the window, whoever declared it.
            const left = d.x
            compare(Math.round(left), Math.round((d.parent.width - d.width) / 2))
            root.Window.window.width = 900
        }

        function test_titleBar() {
            const d = make()
            openIt(d)
            compare(d.header.height, 44)
            compare(d.header.visible, true)
            const title = findChild(d.header, "dialogTitle")
            compare(title.font.weight, Font.Medium)
            compare(title.font.pixelSize, Theme.fontSizeBase)
            compare(title.elide, Text.ElideRight)
            const withTitle = d.height
            d.title = ""
            compare(d.header.visible, false)
            tryCompare(d, "height", withTitle - 44)
            // A title longer than the bar is elided; the bar keeps its height.
            d.title = "A title far too long for any dialog of the interface to show in full, however wide it is"
            compare(d.header.height, 44)
            verify(title.truncated)
        }

        function test_footer() {
            const d = make({ acceptText: "Rename", rejectText: "Keep" })
            openIt(d)
            compare(d.footer.height, 56)
            const a = accept(d)
            const r = reject(d)
            compare(a.text, "Rename")
            compare(r.text, "Keep")
            compare(a.variant, "primary")
            // The accept button is the rightmost, 16 px from the edge, 8 px after the reject button.
            const right = (b) => b.mapToItem(d.footer, b.width, 0).x
            compare(Math.round(right(a)), Math.round(d.width - 16))
            compare(Math.round(a.mapToItem(d.footer, 0, 0).x - right(r)), 8)
            // A hidden button leaves no gap: the other stands at the edge.
            d.showAccept = false
            tryVerify(() => Math.round(right(r)) === Math.round(d.width - 16))
            d.showAccept = true
            d.showReject = false
            tryVerify(() => Math.round(right(a)) === Math.round(d.width - 16))
            // No footer: no rule, no buttons, no height.
            const withFooter = d.height
            d.showFooter = false
            compare(d.footer.visible, false)
            tryCompare(d, "height", withFooter - 56)
        }

        function test_buttons() {
            const d = make()
            openIt(d)
            mouseClick(accept(d))
            compare(accepted, 1)
            tryCompare(d, "visible", false)
            openIt(d)
            mouseClick(reject(d))
            compare(rejected, 1)
            tryCompare(d, "visible", false)
        }

        // Return and Enter accept while the dialog is open and every condition holds.
        function test_returnAndEnter_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, accepts: true },
                { tag: "Enter", key: Qt.Key_Enter, accepts: true },
                { tag: "in a text field", key: Qt.Key_Return, field: true, accepts: true },
                { tag: "acceptOnReturn off", key: Qt.Key_Return, set: { acceptOnReturn: false }, accepts: false },
                { tag: "accept hidden", key: Qt.Key_Return, set: { showAccept: false }, accepts: false },
                { tag: "footer hidden", key: Qt.Key_Return, set: { showFooter: false }, accepts: true },
                { tag: "accept disabled", key: Qt.Key_Return, disable: true, accepts: false }
            ]
        }

        function test_returnAndEnter(data) {
            const d = make(data.set)
            openIt(d)
            if (data.disable)
                accept(d).enabled = false
            if (data.field) {
                const field = findChild(d.contentItem, "field")
                field.forceActiveFocus()
                keyClick(Qt.Key_A)
                compare(field.text, "a")
            }
            keyClick(data.key)
            compare(accepted, data.accepts ? 1 : 0)
            compare(d.visible, data.accepts ? d.visible : true)
            if (data.accepts)
                tryCompare(d, "visible", false)
        }

        // However the dialog is accepted while a number field holds typed text (Return, Enter, a
        // click on the accept button, Space on it after Tab), the typed value is committed, once,
        // before the dialog reads it.
        function test_acceptCommitsTheFocusedField_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, typed: "25", seen: 25, edits: 1 },
                { tag: "Enter", key: Qt.Key_Enter, typed: "25", seen: 25, edits: 1 },
                { tag: "clamped", key: Qt.Key_Return, typed: "250", seen: 100, edits: 1 },
                { tag: "nothing typed", key: Qt.Key_Return, typed: "", seen: 10, edits: 0 },
                { tag: "a click on the accept button", click: true, typed: "25", seen: 25, edits: 1 },
                { tag: "clamped, a click", click: true, typed: "250", seen: 100, edits: 1 },
                { tag: "unreadable, a click", click: true, typed: "abc", seen: 10, edits: 0 },
                { tag: "nothing typed, a click", click: true, typed: "", seen: 10, edits: 0 },
                { tag: "Space on the accept button", tabs: 2, key: Qt.Key_Space, typed: "25", seen: 25, edits: 1 }
            ]
        }

        function test_acceptCommitsTheFocusedField(data) {
            const d = createTemporaryObject(numberDialogComponent, root)
            d.open()
            tryCompare(d, "opened", true)
            const field = d.contentItem
            field.forceActiveFocus()
            if (data.typed.length > 0) {
                field.selectAll()
                for (const ch of data.typed)
                    keyClick(ch)
            }
            for (let i = 0; i < (data.tabs || 0); ++i)
                keyClick(Qt.Key_Tab)
            if (data.tabs)
                verify(accept(d).activeFocus, "Tab reached the accept button")
            if (data.click)
                mouseClick(accept(d))
            else
                keyClick(data.key)
            tryCompare(d, "visible", false)
            compare(d.seen, data.seen)
            compare(d.seenEdits, data.edits)
            compare(d.edits, data.edits, "committed once")
        }

        function test_onlyTheOpenDialogTakesReturn() {
            const first = make()
            const second = createTemporaryObject(dialogComponent, root)
            const third = createTemporaryObject(dialogComponent, root)
            let others = 0
            second.accepted.connect(() => others += 1)
            third.accepted.connect(() => others += 1)
            openIt(first)
            keyClick(Qt.Key_Return)
            compare(accepted, 1)
            compare(others, 0)
        }

        function test_closePolicy_data() {
            return [
                { tag: "Escape, default", key: true, rejects: 1 },
                { tag: "press outside, default", outside: true, rejects: 1 },
                { tag: "Escape, no auto close", key: true, policy: Popup.NoAutoClose, rejects: 0 },
                { tag: "press outside, no auto close", outside: true, policy: Popup.NoAutoClose, rejects: 0 },
                { tag: "press outside, Escape only", outside: true, policy: Popup.CloseOnEscape, rejects: 0 },
                { tag: "Escape, Escape only", key: true, policy: Popup.CloseOnEscape, rejects: 1 }
            ]
        }

        function test_closePolicy(data) {
            const d = make(data.policy === undefined ? {} : { closePolicy: data.policy })
            openIt(d)
            if (data.key)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 10, 10)
            compare(rejected, data.rejects)
            compare(accepted, 0)
            if (data.rejects)
                tryCompare(d, "visible", false)
            else
                compare(d.visible, true)
        }

        function test_focusOnOpen() {
            const d = make()
            openIt(d)
            compare(accept(d).activeFocus, true)
            d.close()
            tryCompare(d, "visible", false)
            d.showAccept = false
            openIt(d)
            compare(accept(d).activeFocus, false)
            verify(d.activeFocus, "the dialog itself takes the focus")
        }

        function test_showAcceptFollowsItsBindingWhileOpen() {
            const d = make()
            openIt(d)
            d.showAccept = false
            compare(accept(d).visible, false)
            keyClick(Qt.Key_Return)
            compare(accepted, 0)
            d.showAccept = true
            compare(accept(d).visible, true)
            keyClick(Qt.Key_Return)
            compare(accepted, 1)
        }

        function test_closeEmitsNeither() {
            const d = make()
            openIt(d)
            d.close()
            tryCompare(d, "visible", false)
            compare(accepted, 0)
            compare(rejected, 0)
            // Opened again, it keeps its properties.
            d.acceptText = "Again"
            openIt(d)
            compare(accept(d).text, "Again")
        }

        function test_openAnimation() {
            const d = make()
            d.open()
            verify(d.opacity < 1, "fades in")
            verify(d.scale < 1, "grows in")
            tryCompare(d, "opacity", 1)
            compare(d.scale, 1)
            d.close()
            verify(d.visible, "fades out before it goes")
            tryCompare(d, "visible", false)
        }
    }
}
