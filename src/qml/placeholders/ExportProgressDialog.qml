import QtQuick
import QtQuick.Controls.Basic
import Tovel

// Stand-in for the export progress dialog. Closing it leaves the export running; it closes itself
// when the export ends.
ThemedDialog {
    id: root

    function openDialog() {
        open()
    }

    title: qsTr("Exporting")
    rejectText: qsTr("Close")
    acceptText: qsTr("Cancel export")
    acceptVariant: "destructive"
    showAccept: EditorState.exportInProgress
    acceptOnReturn: false
    closePolicy: Popup.CloseOnEscape

    onAccepted: EditorState.cancelExport()

    Connections {
        target: EditorState
        function onExportInProgressChanged() {
            if (!EditorState.exportInProgress)
                root.close()
        }
    }

    contentItem: LabelledProgressRing {
        value: EditorState.exportProgress
    }
}
