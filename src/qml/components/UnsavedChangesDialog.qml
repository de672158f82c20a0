import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The unsaved-changes prompt: Save, Don't Save or Cancel. It only reports the choice; its opener
// saves, closes it and runs what waited (the header's confirmIfDirty). Cancel and Escape reject and
// close it; a press outside does nothing.
ThemedDialog {
    id: root

    signal saveChosen()
    signal discardChosen()

    function openDialog() {
        open()
    }

    title: qsTr("Unsaved changes")
    preferredWidth: 440
    showFooter: false
    // The frame's own Return shortcut and focus rule are off: Return chooses Save here, and Save
    // takes the focus.
    showAccept: false
    acceptOnReturn: false
    closePolicy: Popup.CloseOnEscape

    onOpened: saveButton.forceActiveFocus()

    contentItem: Column {
        width: parent ? parent.width : 400
        spacing: Theme.spacing2xl

        ThemedLabel {
            objectName: "unsavedText"
            width: parent.width
            size: "sm"
            text: qsTr("“%1” has unsaved changes. Save before continuing?")
                      .arg(EditorState.projectName ? EditorState.projectName : qsTr("Untitled project"))
        }

        Item {
            width: parent.width
            height: saveButton.height

            ThemedButton {
                objectName: "discardButton"
                anchors.left: parent.left
                text: qsTr("Don't Save")
                variant: "destructive"
                onClicked: root.discardChosen()
            }
            Row {
                anchors.right: parent.right
                spacing: Theme.spacingLg

                ThemedButton {
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    variant: "secondary"
                    onClicked: root.reject()
                }
                ThemedButton {
                    id: saveButton
                    objectName: "saveButton"
                    text: qsTr("Save")
                    variant: "primary"
                    onClicked: root.saveChosen()
                }
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible
        onActivated: root.saveChosen()
    }
}
