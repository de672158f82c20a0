import QtQuick
import Tovel
import "TimelineMath.js" as TimelineMath

// The track headers beside the rows: one per track, level with its row as the track area scrolls.
// A header names its track, carries the toggles its type has, a grip that reorders the tracks by
// dragging, a row-height zoom on the wheel and a menu with the track commands; deleting asks first.
// Every change goes to the controller and comes back as a new track list.
Item {
    id: root

    property var tracks: []
    property real contentY: 0
    property int draggingTrackFrom: -1
    property int draggingTrackTo: -1
    property int pendingDeleteTrack: -1
    // A grip press moves nothing until the pointer has travelled this far: jitter is no drag.
    readonly property real dragThreshold: 4

    // Row heights by the rule the panel uses, so that every header lines up with its row.
    readonly property var _heights: tracks.map(t => TimelineMath.rowHeight(trackBaseHeight(t.type), t.heightScale))

    clip: true

    function trackBaseHeight(type) {
        if (type === "video") return Theme.trackHeightVideo
        if (type === "audio") return Theme.trackHeightAudio
        if (type === "shape") return Theme.trackHeightShape
        if (type === "subtitle") return Theme.trackHeightSubtitle
        return Theme.trackHeightText
    }
    function trackHeight(index) {
        return index >= 0 && index < _heights.length ? _heights[index] : Theme.trackHeightVideo
    }
    function trackTypeIcon(type) {
        const icons = { video: Theme.icons.video, audio: Theme.icons.music, text: Theme.icons.type,
                        subtitle: Theme.icons.messageSquare, shape: Theme.icons.shapes }
        return icons[type] || Theme.icons.video
    }
    function trackTypeLabel(type) {
        if (type === "audio") return qsTr("Audio")
        if (type === "text") return qsTr("Text")
        if (type === "subtitle") return qsTr("Subtitle")
        if (type === "shape") return qsTr("Shape")
        return qsTr("Video")
    }
    function trackRowTop(index) {
        return TimelineMath.offsetOfRow(_heights, Theme.trackGap, index)
    }
    // The target of a reorder drag of `from` (the running drag's track by default) for a pointer
    // at y, measured from the top of the first row.
    function trackMoveTargetAtY(y, from) {
        return TimelineMath.reorderTarget(_heights, Theme.trackGap, y, from === undefined ? draggingTrackFrom : from)
    }
    function clearTrackDrag() {
        draggingTrackFrom = -1
        draggingTrackTo = -1
    }

    ThemedDialog {
        id: confirmDeleteTrack
        objectName: "confirmDeleteTrack"
        readonly property int clipCount: {
            const t = root.pendingDeleteTrack
            return t >= 0 && t < root.tracks.length && root.tracks[t].clips ? root.tracks[t].clips.length : 0
        }
        title: qsTr("Delete this track?")
        acceptText: qsTr("Delete track")
        acceptVariant: "destructive"
        preferredWidth: Theme.dialogWidthSm
        acceptOnReturn: false

        ThemedLabel {
            objectName: "confirmDeleteText"
            size: "sm"
            tone: "default"
            width: confirmDeleteTrack.availableWidth > 0 ? confirmDeleteTrack.availableWidth : Theme.dialogWidthSm
            text: confirmDeleteTrack.clipCount > 0
                  ? qsTr("This removes the track and its %n clip(s). You can undo afterwards.", "", confirmDeleteTrack.clipCount)
                  : qsTr("This removes the empty track. You can undo afterwards.")
        }

        onAccepted: {
            if (root.pendingDeleteTrack >= 0)
                EditorState.removeTrack(root.pendingDeleteTrack)
            root.pendingDeleteTrack = -1
        }
        onRejected: root.pendingDeleteTrack = -1
    }

    Repeater {
        model: root.tracks.length
        delegate: Item {
            id: trackLabelRow
            required property int index
            readonly property var track: root.tracks[index] || ({})
            readonly property string type: track.type || ""
            readonly property bool trackMuted: track.muted === true
            readonly property bool trackHidden: track.hidden === true
            readonly property bool trackWaveform: track.showWaveform === true
            readonly property real rowHeight: root.trackHeight(index)
            readonly property bool last: index === root.tracks.length - 1
            // The centre of the track part, above the gap that the header also covers.
            readonly property real centreY: rowHeight / 2

            objectName: "trackLabelRow" + index
            x: 0
            y: root.trackRowTop(index) - root.contentY
            width: Theme.trackLabelsWidth
            height: rowHeight + (last ? 0 : Theme.trackGap)
            opacity: root.draggingTrackFrom === index ? 0.45 : 1

            Rectangle {
                x: parent.width - 1
                width: 1
                height: trackLabelRow.rowHeight
                color: Theme.panelBorder
            }

            IconGlyph {
                id: grip
                objectName: "trackGrip"
                x: 8
                y: trackLabelRow.centreY - height / 2
                glyph: Theme.icons.gripVertical
                iconSize: 14
                iconColor: trackDragMouse.containsMouse || root.draggingTrackFrom === trackLabelRow.index
                           ? Theme.panelForeground : Theme.mutedForeground

                MouseArea {
                    id: trackDragMouse
                    objectName: "trackDragMouse"
                    anchors.fill: parent
                    anchors.margins: -4
                    acceptedButtons: Qt.LeftButton
                    hoverEnabled: true
                    preventStealing: true
                    cursorShape: Qt.SizeAllCursor

                    property real _pressY: 0
                    property bool _moved: false

                    function columnY(mouse) {
                        return mapToItem(root, 0, mouse.y).y + root.contentY
                    }

                    onPressed: (mouse) => {
                        _pressY = columnY(mouse)
                        _moved = false
                        root.draggingTrackFrom = trackLabelRow.index
                        root.draggingTrackTo = trackLabelRow.index
                    }
                    onPositionChanged: (mouse) => {
                        if (!pressed || root.draggingTrackFrom < 0)
                            return
                        const y = columnY(mouse)
                        if (!_moved && Math.abs(y - _pressY) <= root.dragThreshold)
                            return
                        _moved = true
                        root.draggingTrackTo = root.trackMoveTargetAtY(y)
                    }
                    onReleased: {
                        const from = root.draggingTrackFrom
                        const to = root.draggingTrackTo
                        root.clearTrackDrag()
                        if (from >= 0 && to >= 0 && from !== to)
                            EditorState.moveTrack(from, to)
                    }
                    onCanceled: root.clearTrackDrag()

                    ThemedToolTip {
                        text: qsTr("Drag to reorder track")
                        visible: trackDragMouse.containsMouse && root.draggingTrackFrom < 0
                    }
                }
            }

            Row {
                id: iconRow
                anchors.right: parent.right
                anchors.rightMargin: 12
                y: trackLabelRow.centreY - height / 2
                spacing: 8

                HeaderToggle {
                    objectName: "muteToggle"
                    visible: trackLabelRow.type === "video" || trackLabelRow.type === "audio"
                    on: trackLabelRow.trackMuted
                    glyph: on ? Theme.icons.volumeOff : Theme.icons.volumeHigh
                    onColor: Theme.destructive
                    tip: on ? qsTr("Unmute track") : qsTr("Mute track")
                    onToggled: EditorState.setTrackMuted(trackLabelRow.index, !on)
                }
                HeaderToggle {
                    objectName: "hideToggle"
                    visible: ["video", "text", "subtitle", "shape"].indexOf(trackLabelRow.type) >= 0
                    on: trackLabelRow.trackHidden
                    glyph: on ? Theme.icons.eyeOff : Theme.icons.eye
                    onColor: Theme.destructive
                    tip: on ? qsTr("Show track") : qsTr("Hide track")
                    onToggled: EditorState.setTrackHidden(trackLabelRow.index, !on)
                }
                HeaderToggle {
                    objectName: "waveformToggle"
                    visible: trackLabelRow.type === "video"
                    on: trackLabelRow.trackWaveform
                    glyph: on ? Theme.icons.audioLines : Theme.icons.film
                    onColor: Theme.primary
                    tip: on ? qsTr("Show thumbnails") : qsTr("Show waveform")
                    onToggled: EditorState.setTrackShowWaveform(trackLabelRow.index, !on)
                }
                IconGlyph {
                    id: typeIcon
                    objectName: "typeIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: root.trackTypeIcon(trackLabelRow.type)
                    iconSize: Theme.iconSizeBase
                    iconColor: Theme.mutedForeground

                    HoverHandler { id: typeHover }
                    ThemedToolTip {
                        text: root.trackTypeLabel(trackLabelRow.type)
                        visible: typeHover.hovered
                    }
                }
            }

            Text {
                objectName: "trackName"
                x: Theme.spacing3xl + Theme.spacingSm
                y: Theme.spacingMd
                width: Math.max(0, parent.width - x - Theme.spacingLg)
                visible: trackLabelRow.rowHeight >= 40
                text: root.trackTypeLabel(trackLabelRow.type) + " " + (trackLabelRow.index + 1)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.mutedForeground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeTiny
            }

            MouseArea {
                objectName: "trackMenuArea"
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: (mouse) => trackContextMenu.popup()
            }

            // Wheel only: presses, hovers and drags pass through to the header beneath.
            MouseArea {
                objectName: "trackWheelMouse"
                z: 40
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                hoverEnabled: false
                onWheel: (wheel) => {
                    if (wheel.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)) {
                        wheel.accepted = false
                        return
                    }
                    const dy = wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.pixelDelta.y
                    if (dy === 0)
                        return
                    EditorState.nudgeTrackHeightScale(trackLabelRow.index, dy > 0 ? 1 : -1)
                }
            }

            ThemedContextMenu {
                id: trackContextMenu
                objectName: "trackContextMenu"

                ThemedMenuItem {
                    objectName: "muteEntry"
                    text: trackLabelRow.trackMuted ? qsTr("Unmute track") : qsTr("Mute track")
                    icon.name: trackLabelRow.trackMuted ? Theme.icons.volumeHigh : Theme.icons.volumeOff
                    onTriggered: EditorState.setTrackMuted(trackLabelRow.index, !trackLabelRow.trackMuted)
                }
                ThemedMenuItem {
                    objectName: "visibilityEntry"
                    text: trackLabelRow.trackHidden ? qsTr("Show track") : qsTr("Hide track")
                    icon.name: trackLabelRow.trackHidden ? Theme.icons.eye : Theme.icons.eyeOff
                    onTriggered: EditorState.setTrackHidden(trackLabelRow.index, !trackLabelRow.trackHidden)
                }
                ThemedMenuItem {
                    objectName: "waveformEntry"
                    visible: trackLabelRow.type === "video"
                    text: trackLabelRow.trackWaveform ? qsTr("Show thumbnails") : qsTr("Show waveform")
                    icon.name: trackLabelRow.trackWaveform ? Theme.icons.film : Theme.icons.audioLines
                    onTriggered: EditorState.setTrackShowWaveform(trackLabelRow.index, !trackLabelRow.trackWaveform)
                }
                ThemedMenuSeparator {}
                ThemedMenuItem {
                    objectName: "resetHeightEntry"
                    text: qsTr("Reset row height")
                    icon.name: Theme.icons.minimize
                    enabled: trackLabelRow.track.heightScale !== 1
                    onTriggered: EditorState.setTrackHeightScale(trackLabelRow.index, 1)
                }
                ThemedMenuSeparator {}
                ThemedMenuItem {
                    objectName: "deleteTrackEntry"
                    text: qsTr("Delete track")
                    icon.name: Theme.icons.trash
                    onTriggered: {
                        root.pendingDeleteTrack = trackLabelRow.index
                        confirmDeleteTrack.open()
                    }
                }
            }
        }
    }

    // Where a reorder drag puts the track: along the bottom edge of its target when it moves down,
    // along the top edge when it moves up.
    Rectangle {
        id: insertionLine
        objectName: "insertionLine"
        readonly property int target: root.draggingTrackTo
        z: 10
        x: 4
        width: Math.max(0, root.width - 8)
        height: 2
        radius: 1
        color: Theme.primary
        visible: root.draggingTrackFrom >= 0 && target >= 0 && root.draggingTrackFrom !== target
        y: target < 0 ? 0
           : root.draggingTrackFrom < target ? root.trackRowTop(target) + root.trackHeight(target) - 1 - root.contentY
           : root.trackRowTop(target) - root.contentY
    }

    // A toggle of the icon row: its glyph shows the track's state, its tooltip what a click does.
    component HeaderToggle: IconGlyph {
        id: toggle
        property bool on: false
        property color onColor: Theme.destructive
        property string tip: ""
        signal toggled()

        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        iconSize: 16
        iconColor: on ? onColor : Theme.mutedForeground

        MouseArea {
            id: toggleMouse
            objectName: toggle.objectName + "Mouse"
            anchors.fill: parent
            anchors.margins: -4
            acceptedButtons: Qt.LeftButton
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: toggle.toggled()
        }
        ThemedToolTip {
            text: toggle.tip
            visible: toggleMouse.containsMouse
        }
    }
}
