import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The project properties: the fields filled at opening (markup from a shared project as plain
// text), Save sending exactly what was typed, Return never saving, and no send on a rejection.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: dialogComponent
        ProjectPropertiesDialog {}
    }

    WindowTestCase {
        name: "ProjectProperties"

        property var dialog: null
        readonly property var created: new Date(2026, 11, 1, 9, 30)
        readonly property var modified: new Date(2026, 11, 27, 8, 15)

        function prepare() {
            dialog = createTemporaryObject(dialogComponent, root)
            EditorState.projectMetadata = { title: "Harbour walk", author: "Ana", description: "<img src=\"http://example.invalid/a.png\">A walk",
                                            createdAt: created, modifiedAt: modified }
        }

        function item(name) { return find(name, dialog.contentItem) }

        function openIt() {
            dialog.openDialog()
            tryCompare(dialog, "opened", true)
            activate(root.Window.window)
        }

        function test_theFieldsAtOpening() {
            openIt()
            compare(dialog.title, "Project properties")
            compare(item("titleField").text, "Harbour walk")
            compare(item("authorField").text, "Ana")
            compare(item("descriptionField").text, "<img src=\"http://example.invalid/a.png\">A walk")
            compare(item("descriptionField").textFormat, TextEdit.PlainText)
            compare(item("createdLabel").text, Qt.formatDateTime(created, Qt.locale().dateTimeFormat(Locale.ShortFormat)))
            compare(item("modifiedLabel").text, Qt.formatDateTime(modified, Qt.locale().dateTimeFormat(Locale.ShortFormat)))
            verify(acceptButton(dialog).activeFocus, "Save takes the focus")
            // Filled once: a later change of the map does not reach the open dialog.
            EditorState.projectMetadata = { title: "Other", author: "", description: "" }
            compare(item("titleField").text, "Harbour walk")
        }

        function test_saveSendsWhatWasTyped_data() {
            return [
                { tag: "unchanged", edit: null, sent: ["Harbour walk", "Ana", "<img src=\"http://example.invalid/a.png\">A walk"] },
                { tag: "author", edit: "authorField", text: "Ben", sent: ["Harbour walk", "Ben", "<img src=\"http://example.invalid/a.png\">A walk"] },
                { tag: "emptied title", edit: "titleField", text: "", sent: ["", "Ana", "<img src=\"http://example.invalid/a.png\">A walk"] }
            ]
        }

        function test_saveSendsWhatWasTyped(data) {
            openIt()
            if (data.edit !== null) {
                const field = item(data.edit)
                field.forceActiveFocus()
                field.selectAll()
                if (data.text.length > 0)
                    for (const ch of data.text) keyClick(ch)
                else
                    keyClick(Qt.Key_Delete)
                if (data.text.length === 0)
                    compare(field.placeholderText, "Untitled Project")
            }
            mouseClick(acceptButton(dialog))
            tryCompare(dialog, "visible", false)
            const calls = EditorState.callsTo("setProjectMetadata")
            compare(calls.length, 1)
            compare(Array.prototype.slice.call(calls[0].args), data.sent)
        }

        function test_returnNeverSaves_data() {
            return [ { tag: "title", field: "titleField" }, { tag: "author", field: "authorField" },
                     { tag: "description", field: "descriptionField" } ]
        }

        function test_returnNeverSaves(data) {
            openIt()
            const field = item(data.field)
            field.forceActiveFocus()
            field.cursorPosition = field.text.length
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            wait(50)
            compare(dialog.visible, true)
            compare(EditorState.callsTo("setProjectMetadata"), [])
            if (data.field === "descriptionField")
                compare(field.text, "<img src=\"http://example.invalid/a.png\">A walk\n\n")
        }

        function test_aRejectionSendsNothing_data() {
            return [ { tag: "Cancel", act: "cancel" }, { tag: "Escape", act: "escape" }, { tag: "press outside", act: "outside" } ]
        }

        function test_aRejectionSendsNothing(data) {
            openIt()
            item("authorField").text = "Typed"
            if (data.act === "cancel")
                mouseClick(rejectButton(dialog))
            else if (data.act === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 5, 5)
            tryCompare(dialog, "visible", false)
            compare(EditorState.callsTo("setProjectMetadata"), [])
            dialog.openDialog()
            compare(item("authorField").text, "Ana", "the next opening starts from the project")
        }
    }
}
