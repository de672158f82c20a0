import QtQuick
import Tovel

// The project's title, author and description, and when it was created and last modified. The
// fields are filled once per opening; only Save sends them. Return never saves: in the description
// it starts a new line.
ThemedDialog {
    id: root

    function openDialog() {
        const metadata = EditorState.projectMetadata ? EditorState.projectMetadata : ({})
        titleField.text = metadata.title ? metadata.title : ""
        authorField.text = metadata.author ? metadata.author : ""
        descriptionField.text = metadata.description ? metadata.description : ""
        createdLabel.text = _formatTime(metadata.createdAt)
        modifiedLabel.text = _formatTime(metadata.modifiedAt)
        open()
    }

    function _formatTime(value) {
        return value ? Qt.formatDateTime(value, Qt.locale().dateTimeFormat(Locale.ShortFormat)) : ""
    }

    title: qsTr("Project properties")
    acceptText: qsTr("Save")
    preferredWidth: Theme.dialogWidthMd
    acceptOnReturn: false

    onAccepted: EditorState.setProjectMetadata(titleField.text, authorField.text, descriptionField.text)

    contentItem: Column {
        width: parent ? parent.width : 400
        spacing: Theme.spacingLg

        ThemedLabel { text: qsTr("Title") }
        ThemedTextField {
            id: titleField
            objectName: "titleField"
            width: parent.width
            placeholderText: qsTr("Untitled Project")
        }
        ThemedLabel { text: qsTr("Author") }
        ThemedTextField {
            id: authorField
            objectName: "authorField"
            width: parent.width
            placeholderText: qsTr("Your name")
        }
        ThemedLabel { text: qsTr("Description") }
        ThemedTextArea {
            id: descriptionField
            objectName: "descriptionField"
            width: parent.width
            height: 96
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            placeholderText: qsTr("What this project is")
        }
        Row {
            spacing: Theme.spacingLg

            ThemedLabel { size: "sm"; text: qsTr("Created") }
            ThemedLabel { id: createdLabel; objectName: "createdLabel"; size: "sm"; tone: "default" }
            ThemedLabel { size: "sm"; text: qsTr("Modified") }
            ThemedLabel { id: modifiedLabel; objectName: "modifiedLabel"; size: "sm"; tone: "default" }
        }
    }
}
