import QtQuick
import Tovel

// The chrome of the text inputs: a flat fill whose border shows an error first, then any active
// focus, then hover.
Rectangle {
    required property var control
    required property bool hasError

    radius: Theme.radiusSm
    color: Theme.panelAccent
    border.width: hasError || control.activeFocus ? Theme.borderWidthFocus
                : control.hovered ? Theme.borderWidth : 0
    border.color: hasError ? Theme.destructive
                : control.activeFocus ? Theme.focusRing : Theme.panelMuted

    Behavior on border.width { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
    Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
}
