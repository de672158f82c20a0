import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The progress of a shareable copy being written: open while it is written, and left only by
// cancelling it, so that the project is not edited meanwhile.
ThemedDialog {
    id: root

    title: qsTr("Preparing shareable copy")
    preferredWidth: 360
    showAccept: false
    rejectText: qsTr("Cancel")
    rejectVariant: "destructive"
    closePolicy: Popup.CloseOnEscape

    onRejected: EditorState.cancelPackage()

    Connections {
        target: EditorState
        function onPackagingChanged() {
            if (EditorState.packaging)
                root.open()
            else
                root.close()
        }
    }

    contentItem: Column {
        width: parent ? parent.width : 328
        spacing: Theme.spacing2xl - Theme.spacingXs

        LabelledProgressRing {
            objectName: "packageProgressRing"
            width: parent.width
            value: EditorState.packageProgress
            indeterminate: !(EditorState.packageProgress > 0)
        }
        ThemedLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Copying your media into one file so it opens on any computer.")
        }
    }
}
