import QtQuick
import Tovel
import "TimelineMath.js" as TimelineMath

// The track headers beside the rows: one per track, level with its row as the track area scrolls,
// showing the track's type. The toggles, reordering and the row-height wheel are not here.
Item {
    id: root

    property var tracks: []
    property real contentY: 0
    // Row heights by the rule the panel uses, so that every header lines up with its row.
    readonly property var heights: {
        const bases = { video: Theme.trackHeightVideo, audio: Theme.trackHeightAudio, shape: Theme.trackHeightShape,
                        subtitle: Theme.trackHeightSubtitle }
        return tracks.map(t => TimelineMath.rowHeight(bases[t.type] || Theme.trackHeightText, t.heightScale))
    }

    clip: true

    Repeater {
        model: root.tracks.length
        delegate: Item {
            id: header
            required property int index
            readonly property string type: root.tracks[index] ? root.tracks[index].type : ""
            readonly property var names: ({ video: qsTr("Video"), audio: qsTr("Audio"), text: qsTr("Text"),
                                            subtitle: qsTr("Subtitle"), shape: qsTr("Shape") })
            readonly property var glyphs: ({ video: Theme.icons.film, audio: Theme.icons.music, text: Theme.icons.type,
                                             subtitle: Theme.icons.messageSquare, shape: Theme.icons.shapes })
            x: 0
            y: TimelineMath.offsetOfRow(root.heights, Theme.trackGap, index) - root.contentY
            width: root.width
            height: root.heights[index] || 0

            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: Theme.spacingXl
                spacing: Theme.spacingLg
                IconGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: header.glyphs[header.type] || Theme.icons.layers
                    iconSize: Theme.iconSizeMd
                    iconColor: Theme.mutedForeground
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.names[header.type] || header.type
                    textFormat: Text.PlainText
                    color: Theme.panelForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: -Theme.trackGap / 2
                width: parent.width
                height: 1
                color: Theme.panelBorder
                opacity: 0.5
            }
        }
    }
}
