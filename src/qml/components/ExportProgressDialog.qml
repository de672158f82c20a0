import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The progress of a running export. Closing it leaves the export running (the header then shows its
// badge); it stays open when the export ends and then tells how it ended: "Export finished." after
// a success only, the failure with the pipeline's reason, or the cancel.
// Return never cancels: "Cancel export" has to be clicked or activated as the focused button.
ThemedDialog {
    id: root

    // How the last export ended: "" while one runs or before any, "finished", "failed" or "cancelled";
    // with the reason the controller gave for a failure.
    property string outcome: ""
    property string reason: ""

    function openDialog() {
        open()
    }

    Connections {
        target: EditorState
        function onExportInProgressChanged() {
            if (EditorState.exportInProgress) {
                root.outcome = ""
                root.reason = ""
            }
        }
        function onExportFinished(success) {
            const message = EditorState.lastMessage ? String(EditorState.lastMessage) : ""
            root.outcome = success ? "finished" : message === "Export cancelled" ? "cancelled" : "failed"
            root.reason = root.outcome === "failed" ? message.replace(/\.$/, "") : ""
        }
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
                  : root.outcome === "finished" ? qsTr("Export finished.")
                  : root.outcome === "cancelled" ? qsTr("Export cancelled.")
                  : root.outcome === "failed"
                    ? (root.reason.length > 0 ? qsTr("Export failed: %1.").arg(root.reason) : qsTr("Export failed."))
                  : ""
        }
    }
}
