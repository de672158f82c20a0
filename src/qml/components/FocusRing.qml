import QtQuick
import Tovel

// The keyboard focus mark of a control: a ring over the piece it marks, in the focus colour.
Rectangle {
    property bool shown: false

    anchors.fill: parent
    radius: parent.radius
    color: "transparent"
    border.width: Theme.borderWidthFocus
    border.color: Theme.focusRing
    visible: shown
}
