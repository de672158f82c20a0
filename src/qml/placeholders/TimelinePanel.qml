import QtQuick
import Tovel

// Stand-in for the timeline panel: the tool mode and the properties tab the window sets, and the
// project's tracks with their clips at 50 px a second.
PanelFrame {
    id: root

    property string propertiesTab: ""
    property string timelineTool: ""

    function _clipColor(kind) {
        if (kind === "audio") return Theme.clipAudio
        if (kind === "text") return Theme.clipText
        if (kind === "subtitle") return Theme.clipSubtitle
        if (kind === "shape" || kind === "image") return Theme.clipGraphic
        return Theme.clipVideoPlaceholder
    }

    Column {
        anchors.fill: parent
        anchors.margins: Theme.spacingXl
        spacing: Theme.trackGap

        Repeater {
            model: EditorState.tracks
            delegate: Rectangle {
                required property var modelData
                width: parent.width
                height: modelData.type === "video" ? Theme.trackHeightVideo : Theme.trackHeightAudio
                radius: Theme.radiusSm
                color: Theme.panelAccent
                clip: true

                Text {
                    textFormat: Text.PlainText
                    visible: modelData.clips.length === 0
                    anchors.verticalCenter: parent.verticalCenter
                    x: Theme.spacingXl
                    text: qsTr("%1 track").arg(modelData.type)
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }

                Repeater {
                    model: modelData.clips
                    delegate: Rectangle {
                        required property var modelData
                        x: modelData.start * Theme.pixelsPerSecondBase
                        y: Theme.spacingXs
                        width: Math.max(Theme.clipMinWidth, modelData.duration * Theme.pixelsPerSecondBase)
                        height: parent.height - 2 * Theme.spacingXs
                        radius: Theme.radiusSm
                        color: root._clipColor(modelData.kind)
                        border.width: Theme.borderWidth
                        border.color: Theme.panelBorder

                        Text {
                            textFormat: Text.PlainText
                            x: Theme.spacingLg
                            y: Theme.spacingSm
                            width: parent.width - 2 * Theme.spacingLg
                            text: modelData.name
                            elide: Text.ElideRight
                            color: Theme.onMedia
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeXs
                        }
                    }
                }
            }
        }
    }
}
