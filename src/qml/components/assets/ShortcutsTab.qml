import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The editor's actions with their key sequences, each rebindable through its capture field. Every
// change of the actions rebuilds the rows, so each field shows the stored sequence.
Item {
    id: root

    readonly property var _actions: EditorState.actions ? EditorState.actions : []

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.height + Theme.spacing3xl
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Column {
            id: column
            x: Theme.pagePadding
            width: Math.max(0, root.width - 2 * Theme.pagePadding)
            spacing: Theme.spacingMd
            topPadding: Theme.pagePadding

            Text {
                textFormat: Text.PlainText
                width: parent.width
                bottomPadding: Theme.spacingSm
                text: qsTr("Click a shortcut, then press the keys. Esc cancels, Backspace clears.")
                wrapMode: Text.WordWrap
                color: Theme.mutedForeground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeXs
            }

            EmptyState {
                objectName: "shortcutsEmptyState"
                width: parent.width
                compact: true
                glyph: Theme.icons.keyboard
                title: qsTr("No shortcuts available")
                visible: root._actions.length === 0
            }

            Repeater {
                model: root._actions
                delegate: Item {
                    required property var modelData
                    objectName: "shortcutRow"
                    width: column.width
                    height: Math.max(label.implicitHeight, field.height)

                    Text {
                        textFormat: Text.PlainText
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(90, column.width - 128)
                        text: modelData.label
                        wrapMode: Text.WordWrap
                        color: Theme.panelForeground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeXs
                    }
                    ShortcutCaptureField {
                        id: field
                        objectName: "captureField_" + modelData.id
                        x: label.width + Theme.spacingLg
                        actionId: modelData.id
                        shortcut: modelData.shortcut
                    }
                }
            }
        }
    }
}
