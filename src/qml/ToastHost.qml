import QtQuick
import Tovel

// Shows the Toasts queue as a stack of cards at the bottom centre of its parent, the newest at the
// bottom. Only the dismiss buttons take clicks: a press anywhere else reaches the item beneath.
Item {
    id: root

    anchors.fill: parent
    z: 1000

    function _accent(severity) {
        if (severity === "error")
            return Theme.destructive
        if (severity === "warning")
            return Theme.warning
        if (severity === "success")
            return Theme.constructive
        return Theme.primary
    }

    function _glyph(severity) {
        if (severity === "error")
            return Theme.icons.error
        if (severity === "warning")
            return Theme.icons.warning
        if (severity === "success")
            return Theme.icons.success
        return Theme.icons.info
    }

    Column {
        id: column
        objectName: "toastColumn"

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacing3xl
        width: Math.min(460, root.width - 2 * Theme.spacing3xl)
        spacing: Theme.spacingLg

        add: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.durationBase; easing.type: Theme.easing }
        }
        move: Transition {
            NumberAnimation { property: "y"; duration: Theme.durationBase; easing.type: Theme.easing }
        }

        Repeater {
            model: Toasts.model

            delegate: Rectangle {
                id: toast

                required property int toastId
                required property string severity
                required property string message
                required property int repeats
                required property int timeout

                width: column.width
                height: toastRow.implicitHeight + 2 * Theme.spacingXl
                color: Theme.panelBackground
                radius: Theme.radiusMd
                border.width: Theme.borderWidth
                border.color: Theme.panelBorder

                // Severity shows in this bar alone, so that the message reads well in both modes. It
                // is the left edge of a card-shaped fill, so that it follows the card's corners.
                Item {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 3
                    clip: true

                    Rectangle {
                        width: 2 * Theme.radiusMd + 1
                        height: parent.height
                        radius: Theme.radiusMd
                        color: root._accent(toast.severity)
                    }
                }

                Row {
                    id: toastRow

                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacingXl + Theme.spacingSm
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacingLg
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacingMd

                    IconGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: root._glyph(toast.severity)
                        iconSize: Theme.iconSizeBase
                        iconColor: root._accent(toast.severity)
                    }

                    Text {
                        objectName: "toastMessage"
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        width: toastRow.width - 2 * toastRow.spacing - Theme.iconSizeBase - dismissButton.width
                        // One pass over the template, so that a message holding "%2" stays as it is.
                        text: toast.repeats > 1
                              ? qsTr("%1  (×%2)").replace(/%([12])/g, (marker, n) => n === "1" ? toast.message : String(toast.repeats))
                              : toast.message
                        color: Theme.panelForeground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeSm
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }

                    IconButton {
                        id: dismissButton
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Theme.icons.x
                        iconSize: Theme.iconSizeMd
                        variant: "ghost"
                        tooltip: qsTr("Dismiss")
                        onClicked: Toasts.dismiss(toast.toastId)
                    }
                }

                // Started with the card; a merged repeat neither restarts nor extends it.
                Timer {
                    interval: toast.timeout
                    running: toast.timeout > 0
                    onTriggered: Toasts.dismiss(toast.toastId)
                }

                // A message cut at three lines can still be read whole.
                ThemedToolTip {
                    text: toast.message
                    visible: toastHover.hovered && toast.message.length > 120
                }

                HoverHandler { id: toastHover }
            }
        }
    }
}
