import QtQuick
import Tovel

// The placeholder of a surface with nothing in it yet: an icon tile, a title, a hint and an optional
// call to action, stacked and centred; `compact` drops the tile. Hidden rows take no room.
Item {
    id: root

    property string glyph: Theme.icons.info
    property string title: ""
    property string hint: ""
    property string actionText: ""
    property string actionVariant: "secondary"
    property bool compact: false

    signal actionTriggered()

    implicitWidth: Math.min(260, parent ? parent.width : 260)
    width: parent ? parent.width : implicitWidth
    // The height follows the implicit height: a binding on it as well would be dropped whenever a
    // popup or a layout sizes the item, and Qt leaks a dropped binding of an item's height.
    implicitHeight: column.height

    // A hidden item keeps the keyboard focus and its keys: the button that filled the surface would
    // still take Space and Return once the content has replaced it. Its focus, not only the active
    // one: the content often arrives while a file dialog has the window's focus.
    onVisibleChanged: {
        if (!visible && actionButton.focus)
            actionButton.focus = false
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width, 260)
        spacing: Theme.spacingLg

        Rectangle {
            objectName: "emptyStateTile"
            visible: !root.compact
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            radius: Theme.radiusMd
            color: Theme.panelAccent

            IconGlyph {
                anchors.centerIn: parent
                glyph: root.glyph
                iconSize: Theme.iconSizeXl
                iconColor: Theme.mutedForeground
            }
        }
        Text {
            objectName: "emptyStateTitle"
            textFormat: Text.PlainText
            visible: root.title.length > 0
            width: column.width
            text: root.title
            color: Theme.panelForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeSm
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "emptyStateHint"
            textFormat: Text.PlainText
            visible: root.hint.length > 0
            width: column.width
            text: root.hint
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeXs
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        ThemedButton {
            id: actionButton
            objectName: "emptyStateAction"
            visible: root.actionText.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.actionText
            variant: root.actionVariant
            onClicked: root.actionTriggered()
        }
    }
}
