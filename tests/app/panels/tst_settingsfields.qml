import QtQuick
import QtTest
import Tovel
import TovelPanelTest

// The settings tab's canvas size over the real controller: after a typed width, an undo and a
// preset change the canvas, and the fields show the canvas the project holds, so that the next
// arrow step starts from it.
Item {
    id: root
    width: 420
    height: 700

    Component {
        id: tabComponent
        SettingsTab { width: root.width; height: root.height }
    }

    TestCase {
        name: "SettingsFieldsReal"
        when: windowShown

        property var tab: null

        function init() {
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            EditorState.setProjectResolution(1920, 1080)
            tab = createTemporaryObject(tabComponent, root)
            verify(tab !== null)
        }

        function typeInto(field, text) {
            field.forceActiveFocus(Qt.TabFocusReason)
            field.selectAll()
            keyClick(Qt.Key_Delete)
            for (const c of text)
                keyClick(c)
            keyClick(Qt.Key_Return)
        }

        function test_fieldsFollowTheCanvasAfterATypedValue_data() {
            return [
                { tag: "undo", change: () => EditorState.undo(), width: 1920, height: 1080 },
                { tag: "a preset", change: () => {
                    const box = findChild(tab, "presetBox")
                    box.forceActiveFocus(Qt.TabFocusReason)
                    keyClick(Qt.Key_Down)      // from "Custom" to 1920x1080
                    keyClick(Qt.Key_Down)      // and on to the 4K preset
                }, width: 3840, height: 2160 }
            ]
        }

        function test_fieldsFollowTheCanvasAfterATypedValue(data) {
            const widthField = findChild(tab, "widthField")
            const heightField = findChild(tab, "heightField")
            typeInto(widthField, "1280")
            compare(EditorState.projectWidth(), 1280)
            tryCompare(widthField, "text", "1280")
            data.change()
            compare(EditorState.projectWidth(), data.width)
            compare(EditorState.projectHeight(), data.height)
            tryCompare(widthField, "text", String(data.width))
            compare(heightField.text, String(data.height))
            // The next arrow step starts from the canvas, not from the typed value.
            widthField.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Up)
            compare(EditorState.projectWidth(), data.width + 2)
            compare(EditorState.projectHeight(), data.height)
            tryCompare(widthField, "text", String(data.width + 2))
        }
    }
}
