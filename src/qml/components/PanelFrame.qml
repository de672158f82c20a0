import QtQuick
import Tovel

// The surface of every main panel: panel colour, a hairline border, small corners, and clipping of
// whatever the panel holds. Children declared in a frame fill it exactly (no inset for the border).
Rectangle {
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
}
