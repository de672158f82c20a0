import QtQuick
import Tovel

// One clip on a track row, in the form the timeline panel hosts it: it lays itself out in its row
// from the panel's track list and scale, is drawn selected while the controller's selection holds
// it, and selects its clip on a left press (Shift adds). Moving, trimming and the clip's pictures
// and menu are not drawn here.
Item {
    id: root

    property var panel: null
    property var timelineColumn: null
    property int trackIndex: -1
    required property int index
    readonly property int clipIndex: index

    readonly property var track: panel && panel.tracks[trackIndex] ? panel.tracks[trackIndex] : null
    readonly property var clipData: track && track.clips[clipIndex] ? track.clips[clipIndex] : ({})
    readonly property real ring: Theme.clipSelectionRingWidth
    readonly property bool selected: {
        EditorState.selection
        return EditorState.selectionContains(trackIndex, clipIndex)
    }

    x: (clipData.start || 0) * (panel ? panel.pxPerSecond : 0) + ring
    y: ring
    width: Math.max(Theme.clipMinWidth, (clipData.duration || 0) * (panel ? panel.pxPerSecond : 0) - 2 * ring)
    height: Math.max(0, (parent ? parent.height : 0) - 2 * ring)

    Rectangle {
        anchors.fill: parent
        anchors.margins: -root.ring
        radius: Theme.radiusSm + root.ring
        color: "transparent"
        border.width: root.ring
        border.color: Theme.primary
        visible: root.selected
    }
    Rectangle {
        id: body
        anchors.fill: parent
        radius: Theme.radiusSm
        color: root.panel && root.track
               ? root.panel.clipColor(root.track.type === "shape" ? "graphic" : root.track.type)
               : Theme.clipVideoPlaceholder
        border.width: Theme.borderWidth
        border.color: Qt.rgba(1, 1, 1, 0.12)
        clip: true

        Text {
            x: Theme.spacingLg
            y: Theme.spacingSm
            width: parent.width - 2 * Theme.spacingLg
            text: root.clipData.name || ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.onMedia
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeTiny
            font.weight: Font.Medium
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => {
            if (root.panel)
                root.panel.takeFocus()
            if (mouse.modifiers & Qt.ShiftModifier)
                EditorState.addToSelection(root.trackIndex, root.clipIndex)
            else
                EditorState.selectClip(root.trackIndex, root.clipIndex)
        }
    }
}
