import QtQuick
import QtQuick.Controls.Basic
import Tovel

// Stand-in for the packaging progress dialog: open while a shareable copy is written.
ThemedDialog {
    id: root

    readonly property bool _running: EditorState.packaging === true

    on_RunningChanged: {
        if (_running)
            open()
        else
            close()
    }

    title: qsTr("Saving a shareable copy")
    showAccept: false
    rejectText: qsTr("Cancel")
    rejectVariant: "destructive"
    closePolicy: Popup.CloseOnEscape

    onRejected: EditorState.cancelPackage()

    contentItem: LabelledProgressRing {
        value: EditorState.packageProgress
    }
}
