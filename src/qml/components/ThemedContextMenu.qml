import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The right-click menu of the interface, 200 px wide, as tall as its visible entries. Entries are
// declared inline as ThemedMenuItem and ThemedMenuSeparator children; the owner opens it with popup().
Menu {
    id: root

    implicitWidth: 200
    padding: Theme.spacingSm
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    delegate: ThemedMenuItem {}

    background: Rectangle {
        radius: Theme.radiusSm
        color: Theme.panelBackground
        border.width: Theme.borderWidth
        border.color: Theme.panelBorder
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.durationFast; easing.type: Theme.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.durationFast; easing.type: Theme.easing }
    }
}
