import QtQuick
import Tovel

// Stand-in for the preview panel: the engine's picture on a canvas at the project's aspect, and the
// fullscreen button, whose request the window carries out.
PanelFrame {
    id: root

    property bool previewFullscreen: false

    signal fullscreenRequested()

    // The project's frame, read again after every change of the project (a new size, a load).
    property int _projectWidth: EditorState.projectWidth()
    property int _projectHeight: EditorState.projectHeight()
    property int _projectFps: EditorState.projectFps()

    Connections {
        target: EditorState
        function onTracksChanged() {
            root._projectWidth = EditorState.projectWidth()
            root._projectHeight = EditorState.projectHeight()
            root._projectFps = EditorState.projectFps()
        }
    }

    Rectangle {
        id: canvas
        objectName: "previewCanvas"
        readonly property real _aspect: root._projectWidth / Math.max(1, root._projectHeight)
        readonly property real _roomW: root.width - 2 * Theme.spacingXl
        readonly property real _roomH: root.height - toolbar.height - 2 * Theme.spacingXl
        anchors.horizontalCenter: parent.horizontalCenter
        y: Theme.spacingXl + (_roomH - height) / 2
        width: Math.max(0, Math.min(_roomW, _roomH * _aspect))
        height: width / _aspect
        color: "#000000"

        // The engine's picture at the playhead, as composited for the preview.
        PreviewItem {
            readonly property var engine: EditorState.playback
            anchors.fill: parent
            visible: !!engine && engine.hasFrame
            textureId: engine ? engine.previewTextureId : 0
            textureSize: engine ? engine.previewTextureSize : Qt.size(0, 0)
        }
    }

    Item {
        id: toolbar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Theme.timelineToolbarHeight

        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: qsTr("%1 × %2 · %3 fps").arg(root._projectWidth).arg(root._projectHeight).arg(root._projectFps)
            color: Theme.mutedForeground
            font.family: Theme.monoFontFamily
            font.pixelSize: Theme.fontSizeXs
        }

        IconButton {
            objectName: "fullscreenButton"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingSm
            anchors.verticalCenter: parent.verticalCenter
            glyph: root.previewFullscreen ? Theme.icons.minimize : Theme.icons.maximize
            tooltip: root.previewFullscreen ? qsTr("Exit fullscreen preview (Esc)") : qsTr("Fullscreen preview")
            onClicked: root.fullscreenRequested()
        }
    }
}
