import QtQuick
import Tovel

// The diamond at the head of a keyframe row: a grey outline while the property has no keyframes, a
// ghost in the property's colour while its keyframes are switched off, solid while they animate it.
// A tap asks to switch them off or on; the row answers and passes the new state back.
Item {
    id: root

    property color accentColor: Theme.primary
    property bool animated: false
    property bool keysEnabled: true
    property string tooltip: ""
    readonly property bool live: animated && keysEnabled

    signal toggled()

    implicitWidth: 12
    implicitHeight: 12
    width: 12
    height: 12

    Rectangle {
        objectName: "diamondShape"
        anchors.centerIn: parent
        width: 9
        height: 9
        radius: 2
        rotation: 45
        border.width: 1.5
        color: root.live ? root.accentColor : "transparent"
        border.color: !root.animated ? Theme.mutedForeground
                    : root.keysEnabled ? root.accentColor
                    : Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.45)

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
    }

    // The tap handler's cursor shows only while a tap is active: the hover says it can be clicked.
    HoverHandler {
        id: hover
        cursorShape: root.animated ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    TapHandler {
        enabled: root.animated
        onTapped: root.toggled()
    }

    ThemedToolTip {
        text: root.tooltip
        visible: hover.hovered && root.tooltip.length > 0
    }
}
