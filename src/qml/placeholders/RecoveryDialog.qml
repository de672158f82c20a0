import QtQuick
import QtQuick.Controls.Basic
import Tovel

// Stand-in for the recovery dialog: restore the autosave of the last session or start a new one.
ThemedDialog {
    id: root

    readonly property var _info: EditorState.recoveryInfo ? EditorState.recoveryInfo : ({})

    title: qsTr("Unsaved work from last session")
    acceptText: qsTr("Restore")
    rejectText: qsTr("New session")
    closePolicy: Popup.NoAutoClose

    onAccepted: EditorState.restoreAutosave()
    onRejected: EditorState.discardAutosave()

    contentItem: Column {
        spacing: Theme.spacingSm

        ThemedLabel {
            width: parent.width
            tone: "default"
            size: "sm"
            text: root._info.projectName ? root._info.projectName : qsTr("Untitled project")
        }
        ThemedLabel {
            width: parent.width
            visible: !!root._info.savedAt
            text: qsTr("Auto-saved: %1").arg(root._info.savedAt ? root._info.savedAt : "")
        }
        ThemedLabel {
            width: parent.width
            visible: !!root._info.originalPath
            text: root._info.originalPath ? root._info.originalPath : ""
            elide: Text.ElideLeft
            wrapMode: Text.NoWrap
        }
    }
}
