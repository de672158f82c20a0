import QtQuick
import QtQuick.Controls.Basic
import Tovel

// One entry of a ThemedContextMenu: an optional icon and an elided label. A hidden entry takes no
// height, so that conditional entries leave no gap in the menu's list.
MenuItem {
    id: control

    implicitHeight: visible ? Theme.controlHeightSm + Theme.spacingSm : 0
    height: implicitHeight
    hoverEnabled: true

    contentItem: Item {
        implicitHeight: Theme.controlHeightSm

        Row {
            id: row
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingLg
            anchors.rightMargin: Theme.spacingLg
            spacing: Theme.spacingLg

            IconGlyph {
                id: entryIcon
                anchors.verticalCenter: parent.verticalCenter
                visible: control.icon.name.length > 0
                glyph: control.icon.name
                iconSize: Theme.iconSizeMd
                iconColor: control.enabled ? Theme.panelForeground : Theme.mutedForeground
                opacity: control.enabled ? 1 : 0.5
            }
            Text {
                objectName: "menuItemLabel"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, row.width - (entryIcon.visible ? entryIcon.width + row.spacing : 0))
                text: control.text
                color: Theme.panelForeground
                opacity: control.enabled ? 1 : 0.5
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeXs
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    background: Rectangle {
        radius: Theme.radiusXs
        color: control.highlighted && control.enabled ? Theme.panelAccent : "transparent"

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
    }

    CursorOverlay { objectName: "menuItemCursor"; control: control }
}
