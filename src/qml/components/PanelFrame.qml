import QtQuick
import Tovel

// The surface of every main panel: panel colour, a hairline border, small corners, and clipping of
// whatever the panel holds. Children declared in a frame fill it exactly (no inset for the border).
// A press anywhere in the panel gives it the keyboard focus, so that the editor's keys act again
// after any click (a field inside takes the focus from it in the same press).
Rectangle {
    id: frame

    default property alias content: contentItem.data

    color: Theme.panelBackground
    border.color: Theme.panelBorder
    border.width: 1
    radius: Theme.radiusSm
    clip: true

    Item {
        id: contentItem
        anchors.fill: parent
    }

    // A press inside the item of this panel that holds the focus (a text being edited) leaves the
    // focus there: taking it away would end the edit before the press places the caret.
    function pressIsInFocusedItem(x, y) {
        const focused = frame.Window.activeFocusItem
        if (!focused || focused === frame)
            return false
        let inside = false
        for (let item = focused.parent; item; item = item.parent) {
            if (item === frame) {
                inside = true
                break
            }
        }
        if (!inside)
            return false
        const p = focused.mapFromItem(frame, x, y)
        return focused.contains(p)
    }

    // Above the content, taking nothing: the press goes on to the item beneath.
    MouseArea {
        objectName: "panelFocusArea"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            if (!frame.pressIsInFocusedItem(mouse.x, mouse.y))
                frame.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
    }
}
