import QtQuick
import Tovel

// Stand-in for the project properties dialog: title, author and description.
ThemedDialog {
    id: root

    function openDialog() {
        const metadata = EditorState.projectMetadata ? EditorState.projectMetadata : ({})
        titleField.text = metadata.title ? metadata.title : ""
        authorField.text = metadata.author ? metadata.author : ""
        descriptionField.text = metadata.description ? metadata.description : ""
        open()
    }

    title: qsTr("Project properties")
    acceptText: qsTr("Save")

    onAccepted: EditorState.setProjectMetadata(titleField.text, authorField.text, descriptionField.text)

    contentItem: Column {
        spacing: Theme.spacingLg

        ThemedLabel { text: qsTr("Title") }
        ThemedTextField { id: titleField; width: parent.width }
        ThemedLabel { text: qsTr("Author") }
        ThemedTextField { id: authorField; width: parent.width }
        ThemedLabel { text: qsTr("Description") }
        ThemedTextField { id: descriptionField; width: parent.width }
    }
}
