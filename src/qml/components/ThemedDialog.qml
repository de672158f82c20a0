import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Tovel

// The modal dialog of the interface: a panel-coloured frame with a title bar, the instance's content
// and a footer whose accept button is always the rightmost. Return and Enter accept while the dialog
// is open; Escape and a press outside reject, as far as the close policy allows.
Dialog {
    id: root

    property string acceptText: qsTr("OK")
    property string rejectText: qsTr("Cancel")
    property bool showFooter: true
    property bool showAccept: true
    property bool showReject: true
    property string acceptVariant: "primary"
    property string rejectVariant: "secondary"
    property real preferredWidth: Theme.dialogWidthMd
    property bool acceptOnReturn: true

    // Centred over the whole window, not over the item that declares it.
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    standardButtons: Dialog.NoButton
    padding: Theme.spacing2xl
    width: parent ? Math.min(preferredWidth, parent.width - Theme.dialogMargin) : preferredWidth

    // Every way of accepting comes here. The focused field commits what was typed when it loses
    // the focus, so the accept button takes it first (a click leaves it where it was), or the
    // dialog itself where the footer is hidden: the dialog then reads what its fields show, not
    // what they held before the typing.
    function _acceptWhatTheFieldsShow() {
        if (acceptButton.visible)
            acceptButton.forceActiveFocus()
        else
            root.forceActiveFocus()
        if (acceptButton.enabled)
            root.accept()
    }

    onOpened: {
        if (showAccept) {
            acceptButton.forceActiveFocus()
        } else {
            // Not back to a button hidden since the last opening.
            acceptButton.focus = false
            root.forceActiveFocus()
        }
    }

    // Set, so that the dimming stays while a combo box's list lifts the modality for a moment,
    // and in the same shade: the modeless dimming looks like the modal one.
    dim: true
    T.Overlay.modeless: Rectangle {
        color: Color.transparent(root.palette.shadow, 0.5)
    }

    background: Rectangle {
        // How a combo box inside finds its dialog.
        readonly property var hostedDialog: root
        color: Theme.panelBackground
        border.width: Theme.borderWidth
        border.color: Theme.panelBorder
        radius: Theme.radiusMd
    }

    header: Item {
        // The dialog lays the bar out across its whole width.
        implicitWidth: 0
        implicitHeight: root.title.length > 0 ? 44 : 0
        visible: root.title.length > 0

        Text {
            objectName: "dialogTitle"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: Theme.spacing2xl
            anchors.rightMargin: Theme.spacing2xl
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: Theme.panelForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBase
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Theme.borderWidth
            color: Theme.panelBorder
        }
    }

    footer: Item {
        // The dialog lays the bar out across its whole width.
        implicitWidth: 0
        implicitHeight: root.showFooter ? 56 : 0
        visible: root.showFooter

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: Theme.borderWidth
            color: Theme.panelBorder
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing2xl
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingLg

            ThemedButton {
                id: rejectButton
                objectName: "dialogReject"
                text: root.rejectText
                variant: root.rejectVariant
                visible: root.showReject
                onClicked: root.reject()
            }
            ThemedButton {
                id: acceptButton
                objectName: "dialogAccept"
                text: root.acceptText
                variant: root.acceptVariant
                visible: root.showAccept
                onClicked: root._acceptWhatTheFieldsShow()
            }
        }
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.durationBase; easing.type: Theme.easing }
            NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: Theme.durationBase; easing.type: Theme.easing }
        }
    }
    exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.durationFast; easing.type: Theme.easing }
            NumberAnimation { property: "scale"; from: 1; to: 0.96; duration: Theme.durationFast; easing.type: Theme.easing }
        }
    }

    // A shortcut and not a key handler: it fires whichever control inside holds the focus, and only
    // for a dialog that is open, however many instances exist.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible && root.acceptOnReturn && root.showAccept && acceptButton.enabled
        onActivated: root._acceptWhatTheFieldsShow()
    }
}
