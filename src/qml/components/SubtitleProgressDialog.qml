import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The progress of caption generation: open while captions are generated; Cancel or Escape stops it.
ThemedDialog {
    id: root

    title: qsTr("Generating subtitles")
    preferredWidth: 360
    showAccept: false
    rejectText: qsTr("Cancel")
    rejectVariant: "destructive"
    closePolicy: Popup.CloseOnEscape

    onRejected: EditorState.cancelSubtitleGeneration()

    Connections {
        target: EditorState
        function onSubtitleGeneratingChanged() {
            if (EditorState.subtitleGenerating)
                root.open()
            else
                root.close()
        }
    }

    contentItem: Column {
        width: parent ? parent.width : 328
        spacing: Theme.spacing2xl - Theme.spacingXs

        LabelledProgressRing {
            objectName: "subtitleProgressRing"
            width: parent.width
            value: EditorState.subtitleGenProgress
            indeterminate: !(EditorState.subtitleGenProgress > 0)
        }
        ThemedLabel {
            objectName: "subtitleStatusText"
            width: parent.width
            size: "sm"
            tone: "default"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: EditorState.subtitleGenStatus ? EditorState.subtitleGenStatus : qsTr("Working…")
        }
        ThemedLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("This can take a few minutes on longer clips.")
        }
    }
}
