import QtQuick
import QtQuick.Window
import Tovel

// Stand-in for the noise-removal window of one clip.
Window {
    id: root

    property int trackIndex: -1
    property int clipIndex: -1
    property real durationSeconds: 0

    function openFor(track, clip, duration) {
        trackIndex = track
        clipIndex = clip
        durationSeconds = duration
        show()
        raise()
        requestActivate()
    }

    width: 760
    height: 560
    minimumWidth: 560
    minimumHeight: 460
    title: qsTr("Remove noise")
    color: Theme.appBackground

    EmptyState {
        anchors.centerIn: parent
        width: 260
        glyph: Theme.icons.audioLines
        title: qsTr("Remove noise")
    }
}
