import QtQuick
import Tovel

// Stand-in for the export dialog: the controller's default settings, a target file, and the export.
ThemedDialog {
    id: root

    property var _settings: ({})
    property string _summary: ""

    function openDialog() {
        _settings = EditorState.exportDefaultSettings()
        _summary = qsTr("The whole timeline at %1 × %2, %3 frames per second.")
                       .arg(EditorState.projectWidth()).arg(EditorState.projectHeight()).arg(EditorState.projectFps())
        open()
    }

    title: qsTr("Export video")
    acceptText: qsTr("Export")

    onAccepted: {
        const container = _settings.container ? _settings.container : "mp4"
        const url = FileDialogs.saveFile(qsTr("Export video"), EditorState.exportSaveFilters(container),
                                         EditorState.exportDefaultSuffix(container))
        if (String(url).length > 0)
            EditorState.exportWithSettings(url, _settings)
    }

    contentItem: ThemedLabel {
        size: "sm"
        text: root._summary
    }
}
