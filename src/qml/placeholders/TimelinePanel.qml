import QtQuick
import Tovel

// Stand-in for the timeline panel: the tool mode and the properties tab the window sets, and the
// project's tracks.
PanelFrame {
    id: root

    property string propertiesTab: ""
    property string timelineTool: ""

    Column {
        anchors.fill: parent
        anchors.margins: Theme.spacingXl
        spacing: Theme.trackGap

        Repeater {
            model: EditorState.timelineModel
            delegate: Rectangle {
                required property string type
                required property int clipCount
                width: parent.width
                height: Theme.trackHeightAudio
                radius: Theme.radiusSm
                color: Theme.panelAccent

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacingXl
                    text: clipCount === 1 ? qsTr("%1 track · 1 clip").arg(type)
                                          : qsTr("%1 track · %2 clips").arg(type).arg(clipCount)
                    color: Theme.panelForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }
            }
        }
    }
}
