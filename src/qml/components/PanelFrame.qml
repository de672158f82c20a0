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

    // Above the content, taking nothing: the press goes on to the item beneath.
    MouseArea {
        objectName: "panelFocusArea"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            frame.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = false
        }
    }
}
