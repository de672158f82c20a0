import QtQuick
import QtQuick.Window
import Tovel

// Stand-in for the speed-curve window of one clip.
Window {
    id: root

    property int trackIndex: -1
    property int clipIndex: -1

    function openFor(track, clip) {
        trackIndex = track
        clipIndex = clip
        if (typeof EditorState.beginSpeedCurveSession === "function")
            EditorState.beginSpeedCurveSession(track, clip)
        show()
        raise()
        requestActivate()
    }

    width: 900
    height: 720
    minimumWidth: 680
    minimumHeight: 560
    title: qsTr("Custom speed")
    color: Theme.appBackground

    onClosing: {
        if (typeof EditorState.endSpeedCurveSession === "function")
            EditorState.endSpeedCurveSession()
    }

    EmptyState {
        anchors.centerIn: parent
        width: 260
        glyph: Theme.icons.gauge
        title: qsTr("Custom speed")
    }
}
