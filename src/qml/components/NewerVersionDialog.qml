import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The question before a save over a project file that a newer version of Tovel wrote: this version
// reads only what it knows of such a file, so saving over it loses the rest. It only reports the
// choice; its opener saves. Cancel, which has the focus so that a hasty Space keeps the file, and
// Escape leave the file as it is; a press outside does nothing.
ThemedDialog {
    id: root

    // The file's name and the version of its project document, as the opener found them.
    property string fileName: ""
    property int version: 0

    signal saveChosen()

    function openFor(name, documentVersion) {
        fileName = name
        version = documentVersion
        open()
    }

    title: qsTr("Save over a newer project?")
    preferredWidth: 440
    showFooter: false
    showAccept: false
    acceptOnReturn: false
    closePolicy: Popup.CloseOnEscape

    onOpened: cancelButton.forceActiveFocus()

    contentItem: Column {
        width: parent ? parent.width : 400
        spacing: Theme.spacing2xl

        ThemedLabel {
            objectName: "newerVersionText"
            width: parent.width
            size: "sm"
            text: qsTr("“%1” was saved by a newer version of Tovel (project version %2). Saving over it leaves out what this version does not know. To keep the file as it is, use “Save with media…” to save a copy elsewhere.")
                      .arg(root.fileName).arg(root.version)
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacingLg

            ThemedButton {
                id: cancelButton
                objectName: "cancelButton"
                text: qsTr("Cancel")
                variant: "secondary"
                onClicked: root.reject()
            }
            ThemedButton {
                objectName: "saveOverButton"
                text: qsTr("Save Over It")
                variant: "destructive"
                onClicked: root.saveChosen()
            }
        }
    }
}
