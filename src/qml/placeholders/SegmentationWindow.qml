import QtQuick
import QtQuick.Window
import Tovel

// Stand-in for the subject cut-out window of one clip.
Window {
    id: root

    property int trackIndex: -1
    property int clipIndex: -1
    property real startSeconds: 0
    property real durationSeconds: 0

    function openFor(track, clip, start, duration, sessionAlreadyStarted) {
        trackIndex = track
        clipIndex = clip
        startSeconds = start
        durationSeconds = duration
        if (!sessionAlreadyStarted && typeof EditorState.beginSegmentationSession === "function")
            EditorState.beginSegmentationSession(track, clip, start)
        show()
        raise()
        requestActivate()
    }

    width: 1100
    height: 720
    minimumWidth: 780
    minimumHeight: 520
    title: qsTr("Cut out subject")
    color: Theme.appBackground

    onClosing: {
        if (typeof EditorState.endSegmentationSession === "function")
            EditorState.endSegmentationSession()
    }

    EmptyState {
        anchors.centerIn: parent
        width: 260
        glyph: Theme.icons.scissors
        title: qsTr("Cut out subject")
    }
}
