import QtQuick
import QtQuick.Window
import Tovel

// A window over the real controller and engine whose compositor draws a title, and then the end of
// the program (run by tovel_startup_probe --scripted for the shut-down test). `scenarioReport` tells
// whether the title's picture came before the window quit.
Window {
    id: root

    width: 640
    height: 360
    visible: true

    property string scenarioReport: "{}"

    Connections {
        target: EditorState.playback
        function onCurrentFrameChanged() {
            root.scenarioReport = JSON.stringify({ done: true })
            Qt.quit()
        }
    }
    Timer {
        interval: 20000
        running: true
        onTriggered: Qt.quit()
    }

    Component.onCompleted: {
        EditorState.addTextClip("Until next time", 0)
        // Not selected, so that the picture has the title (the canvas draws a selected one itself).
        EditorState.clearSelection()
        // The engine composites once a preview has given its size: the first picture has the title.
        EditorState.playback.setPreviewRenderSize(640, 360)
    }
}
