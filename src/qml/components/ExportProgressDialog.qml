import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The progress of a running export. Closing it leaves the export running (the header then shows its
// badge); it stays open when the export ends and then reads "Export finished." with the final ring.
// Return never cancels: "Cancel export" has to be clicked or activated as the focused button.
ThemedDialog {
    id: root

    function openDialog() {
        open()
    }

    title: EditorState.exportInProgress ? qsTr("Exporting video") : qsTr("Export")
    preferredWidth: Theme.dialogWidthSm
    rejectText: qsTr("Close")
    acceptText: qsTr("Cancel export")
    acceptVariant: "destructive"
    showAccept: EditorState.exportInProgress
    acceptOnReturn: false

    onAccepted: {
        if (EditorState.exportInProgress)
            EditorState.cancelExport()
    }

    contentItem: Column {
        width: parent ? parent.width : 308
        spacing: Theme.spacing2xl

        LabelledProgressRing {
            objectName: "exportProgressRing"
            width: parent.width
            value: EditorState.exportProgress
            indeterminate: EditorState.exportInProgress && !(EditorState.exportProgress > 0)
        }
        ThemedLabel {
            objectName: "exportProgressText"
            width: parent.width
            size: "sm"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: EditorState.exportInProgress
                  ? qsTr("Rendering your video. Close to keep editing, or cancel to stop.")
                  : qsTr("Export finished.")
        }
    }
}
