import QtQuick
import Tovel

// Stand-in for the project setup dialog: the suggested frame size and rate for the first visual
// clip, applied on "Create" before the clip is added.
ThemedDialog {
    id: root

    property int assetIndex: -1
    property var _runner: null
    property int _width: 1920
    property int _height: 1080
    property int _fps: 30

    function openForAsset(index, runner) {
        assetIndex = index
        _runner = runner
        const suggestion = EditorState.suggestedProjectSetupForAsset(index)
        _width = suggestion && suggestion.width > 0 ? suggestion.width : 1920
        _height = suggestion && suggestion.height > 0 ? suggestion.height : 1080
        _fps = suggestion && suggestion.fps > 0 ? Math.round(suggestion.fps) : 30
        open()
    }

    title: qsTr("Set up your video")
    acceptText: qsTr("Create")

    onAccepted: {
        EditorState.setProjectSetup(_width, _height, _fps)
        EditorState.markProjectLayoutChosen()
        const runner = _runner
        _runner = null
        if (runner)
            runner()
    }
    onRejected: _runner = null

    contentItem: ThemedLabel {
        size: "sm"
        text: qsTr("%1 × %2 at %3 frames per second, taken from your first clip.").arg(root._width).arg(root._height).arg(root._fps)
    }
}
