import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The recovery dialog: what the autosave's record shows (as plain text), a path cut in its middle
// with the whole path on hover, and that only Restore (also Return) and "New session" close it.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: dialogComponent
        RecoveryDialog {}
    }

    WindowTestCase {
        name: "RecoveryDialog"

        property var dialog: null

        function prepare() {
            dialog = createTemporaryObject(dialogComponent, root)
        }

        function item(name) { return find(name, dialog.contentItem) }

        function openIt() {
            dialog.open()
            tryCompare(dialog, "opened", true)
        }

        function test_theRecord_data() {
            return [
                { tag: "everything", info: { projectName: "Harbour walk", savedAt: "2026-12-27T08:15:02", originalPath: "/home/ana/Harbour walk.tovel" },
                  name: "Harbour walk", time: "Auto-saved: 2026-12-27T08:15:02", path: "/home/ana/Harbour walk.tovel" },
                { tag: "never saved", info: { projectName: "", savedAt: "2026-12-27T08:15:02", originalPath: "" },
                  name: "Untitled project", time: "Auto-saved: 2026-12-27T08:15:02", path: null },
                { tag: "no record", info: {}, name: "Untitled project", time: null, path: null },
                { tag: "markup from the file", info: { projectName: "<img src=\"http://example.invalid/a.png\">", savedAt: "", originalPath: "<b>x</b>" },
                  name: "<img src=\"http://example.invalid/a.png\">", time: null, path: "<b>x</b>" }
            ]
        }

        function test_theRecord(data) {
            EditorState.recoveryInfo = data.info
            openIt()
            compare(dialog.title, "Unsaved work from last session")
            compare(item("recoveryProjectName").text, data.name)
            compare(item("recoveryProjectName").textFormat, Text.PlainText)
            compare(item("recoverySavedAt").visible, data.time !== null)
            if (data.time !== null)
                compare(item("recoverySavedAt").text, data.time)
            compare(item("recoveryPath").visible, data.path !== null)
            if (data.path !== null) {
                compare(item("recoveryPath").fullText, data.path)
                compare(item("recoveryPath").text, data.path)
                compare(item("recoveryPath").textFormat, Text.PlainText)
            }
        }

        function test_aLongPathIsCutAndShownWholeOnHover_data() {
            return [
                { tag: "fits", path: "/home/ana/walk.tovel", tip: false },
                { tag: "too long", path: "/home/ana/" + "very long folder name/".repeat(20) + "walk.tovel", tip: true }
            ]
        }

        function test_aLongPathIsCutAndShownWholeOnHover(data) {
            EditorState.recoveryInfo = { projectName: "Walk", savedAt: "", originalPath: data.path }
            openIt()
            const label = item("recoveryPath")
            compare(label.cut, data.tip)
            verify(label.lineCount <= 2, "at most two lines")
            if (data.tip) {
                verify(label.text.startsWith("/home/ana/very long"), label.text)
                verify(label.text.endsWith("folder name/walk.tovel"), label.text)
                verify(label.text.indexOf("…") > 0, label.text)
            } else {
                compare(label.text, data.path)
            }
            mouseMove(label, label.width / 2, label.height / 2)
            const tip = find("recoveryPathToolTip", label)
            if (data.tip) {
                tryCompare(tip, "visible", true)
                compare(tip.text, data.path)
            } else {
                wait(50)
                compare(tip.visible, false)
            }
        }

        // What closes the dialog and what each choice calls.
        function test_choices_data() {
            return [
                { tag: "Restore", act: "accept", closes: true, calls: ["restoreAutosave"] },
                { tag: "Return", act: "return", closes: true, calls: ["restoreAutosave"] },
                { tag: "Enter", act: "enter", closes: true, calls: ["restoreAutosave"] },
                { tag: "New session", act: "reject", closes: true, calls: ["discardAutosave", "newProject"] },
                { tag: "Escape", act: "escape", closes: false, calls: [] },
                { tag: "press outside", act: "outside", closes: false, calls: [] }
            ]
        }

        function test_choices(data) {
            EditorState.recoveryAvailable = true
            EditorState.recoveryInfo = { projectName: "Walk", savedAt: "", originalPath: "" }
            openIt()
            activate(root.Window.window)
            verify(acceptButton(dialog).activeFocus, "Restore takes the focus")
            if (data.act === "accept")
                mouseClick(acceptButton(dialog))
            else if (data.act === "return")
                keyClick(Qt.Key_Return)
            else if (data.act === "enter")
                keyClick(Qt.Key_Enter)
            else if (data.act === "reject")
                mouseClick(rejectButton(dialog))
            else if (data.act === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 5, 5)
            compare(EditorState.callNames(), data.calls)
            if (data.closes) {
                tryCompare(dialog, "visible", false)
            } else {
                wait(50)
                compare(dialog.visible, true)
            }
        }
    }
}
