import QtQuick
import Tovel

// Shows one action's key sequence; a click arms it and the next chord becomes the sequence, stored
// through the controller only. Escape cancels, Backspace or Delete clears. While armed it claims
// its keys before the window's own shortcuts, so S or Ctrl+S are captured instead of splitting or
// saving.
Rectangle {
    id: root

    property string actionId: ""
    property string shortcut: ""
    property bool capturing: false

    readonly property var _namedKeys: {
        const names = {}
        names[Qt.Key_Escape] = "Escape"; names[Qt.Key_Backspace] = "Backspace"
        names[Qt.Key_Return] = "Return"; names[Qt.Key_Enter] = "Enter"
        names[Qt.Key_Insert] = "Insert"; names[Qt.Key_Delete] = "Delete"
        names[Qt.Key_Home] = "Home"; names[Qt.Key_End] = "End"
        names[Qt.Key_Left] = "Left"; names[Qt.Key_Up] = "Up"; names[Qt.Key_Right] = "Right"; names[Qt.Key_Down] = "Down"
        names[Qt.Key_PageUp] = "PageUp"; names[Qt.Key_PageDown] = "PageDown"
        names[Qt.Key_Space] = "Space"; names[Qt.Key_Tab] = "Tab"
        names[Qt.Key_Shift] = "Shift"; names[Qt.Key_Control] = "Control"
        names[Qt.Key_Alt] = "Alt"; names[Qt.Key_Meta] = "Meta"
        return names
    }

    function keyName(key) {
        if (_namedKeys[key] !== undefined)
            return _namedKeys[key]
        if (key >= Qt.Key_F1 && key <= Qt.Key_F12)
            return "F" + (key - Qt.Key_F1 + 1)
        if ((key >= Qt.Key_0 && key <= Qt.Key_9) || (key >= Qt.Key_A && key <= Qt.Key_Z))
            return String.fromCharCode(key)
        return ""
    }

    function chordFromEvent(event) {
        const name = keyName(event.key)
        if (name.length === 0 || name === "Shift" || name === "Control" || name === "Alt" || name === "Meta")
            return ""
        const parts = []
        if (event.modifiers & Qt.ControlModifier)
            parts.push("Ctrl")
        if (event.modifiers & Qt.AltModifier)
            parts.push("Alt")
        if (event.modifiers & Qt.ShiftModifier)
            parts.push("Shift")
        if (event.modifiers & Qt.MetaModifier)
            parts.push("Meta")
        parts.push(name)
        return parts.join("+")
    }

    // True when the press ends the capture (and is taken); false lets it travel on.
    function _handle(event, store) {
        if (!capturing)
            return false
        if (event.key === Qt.Key_Escape) {
            if (store)
                capturing = false
            return true
        }
        if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) {
            if (store) {
                EditorState.setShortcut(actionId, "")
                capturing = false
            }
            return true
        }
        const chord = chordFromEvent(event)
        if (chord.length === 0)
            return false
        if (store) {
            EditorState.setShortcut(actionId, chord)
            capturing = false
        }
        return true
    }

    width: 120
    height: 26
    radius: Theme.radiusSm
    border.width: 1
    color: capturing ? Theme.panelSecondaryBg : Theme.panelAccent
    border.color: capturing ? Theme.primary : Theme.panelBorder

    Text {
        objectName: "shortcutText"
        anchors.fill: parent
        anchors.margins: 4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        text: root.capturing ? "Press keys…" : (root.shortcut.length > 0 ? root.shortcut : "Click to set")
        color: root.capturing ? Theme.primary : Theme.panelForeground
        font.family: Theme.monoFontFamily
        font.pixelSize: Theme.fontSizeXs
    }

    Item {
        id: keyReceiver
        objectName: "keyReceiver"
        anchors.fill: parent
        onActiveFocusChanged: {
            if (!activeFocus)
                root.capturing = false
        }
        // A chord bound to one of the window's shortcuts arrives here first as an override.
        Keys.onShortcutOverride: event => { event.accepted = root._handle(event, false) }
        Keys.onPressed: event => { event.accepted = root._handle(event, true) }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            keyReceiver.forceActiveFocus()
            root.capturing = true
        }
    }
}
