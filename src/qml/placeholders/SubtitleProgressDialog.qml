import QtQuick
import QtQuick.Controls.Basic
import Tovel

// Stand-in for the caption progress dialog: open while the controller generates captions.
ThemedDialog {
    id: root

    readonly property bool _running: EditorState.subtitleGenerating === true

    on_RunningChanged: {
        if (_running)
            open()
        else
            close()
    }

    title: qsTr("Generating subtitles")
    showAccept: false
    rejectText: qsTr("Cancel")
    rejectVariant: "destructive"
    closePolicy: Popup.CloseOnEscape

    onRejected: EditorState.cancelSubtitleGeneration()

    contentItem: LabelledProgressRing {
        value: EditorState.subtitleGenProgress
        indeterminate: !(EditorState.subtitleGenProgress > 0)
    }
}
