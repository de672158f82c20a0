import QtQuick
import Tovel

// A slim determinate bar: a rounded track and a fill as wide as the fraction done, eased.
Item {
    id: root

    property real value: 0
    property real barHeight: Theme.spacingMd

    implicitHeight: barHeight
    height: barHeight

    Rectangle {
        id: track
        anchors.fill: parent
        radius: height / 2
        color: Theme.panelMuted

        Rectangle {
            id: fill
            objectName: "progressFill"
            width: track.width * Math.max(0, Math.min(1, root.value))
            height: track.height
            radius: track.radius
            color: Theme.primary

            Behavior on width { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
        }
    }
}
