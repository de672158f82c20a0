import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "components/timeline/TimelineMath.js" as TimelineMath

// The timeline: the project's tracks as rows of clips under a time ruler, zoomed and scrolled by
// the wheel, with the seek strip, the draggable playhead and the bookmarks on top and the transition
// regions over the joints of clips. It keeps only view state (zoom, scroll position, previews) and
// sends every edit to EditorState; the track list is read once per tracksChanged into `tracks`.
PanelFrame {
    id: root

    property real zoom: 1.0
    property string propertiesTab: ""
    property string timelineTool: ""
    property real cutHoverSeconds: -1
    property int cutHoverTrack: -1
    property int cutHoverClip: -1
    readonly property real minZoom: 0.05
    readonly property real maxZoom: 40.0
    readonly property real pxPerSecond: Theme.pixelsPerSecondBase * zoom
    readonly property real timelineViewX: flick.contentX
    readonly property real timelineViewW: flick.width
    readonly property real tickStepSeconds: TimelineMath.tickStep(pxPerSecond)
    readonly property var tracks: TimelineMath.plainTracks(EditorState.tracks)
    readonly property real assetDropTopSlop: EditorState.draggingAssetIndex >= 0 && timelineHasClips()
                                             ? Theme.newTrackHitSlop : 0
    property real snapGuideSeconds: -1
    property int dropTrackIndex: -1
    property real dropStartSeconds: 0
    property real dropDurationSeconds: 0
    property bool dropCreatesNewTrack: false
    property int effectDropTrackIndex: -1
    property int effectDropClipIndex: -1
    property bool marqueeActive: false
    property bool marqueeAdditive: false
    property real marqueeOriginX: 0
    property real marqueeOriginY: 0
    property real marqueeCurrentX: 0
    property real marqueeCurrentY: 0
    readonly property real marqueeLeft: Math.min(marqueeOriginX, marqueeCurrentX)
    readonly property real marqueeTop: Math.min(marqueeOriginY, marqueeCurrentY)
    readonly property real marqueeWidth: Math.abs(marqueeCurrentX - marqueeOriginX)
    readonly property real marqueeHeight: Math.abs(marqueeCurrentY - marqueeOriginY)
    property bool moveFollowActive: false
    property int moveLeaderTrack: -1
    property int moveLeaderClip: -1
    property real moveFollowDeltaX: 0

    // Every row's height, once per track list: the geometry functions and the rows index it.
    readonly property var _rowHeights: tracks.map(t => TimelineMath.rowHeight(trackBaseHeight(t.type), t.heightScale))
    readonly property real _totalTracksHeight: TimelineMath.totalHeight(_rowHeights, Theme.trackGap)

    // ---- geometry and colours

    function trackBaseHeight(type) {
        if (type === "video") return Theme.trackHeightVideo
        if (type === "audio") return Theme.trackHeightAudio
        if (type === "shape") return Theme.trackHeightShape
        if (type === "subtitle") return Theme.trackHeightSubtitle
        return Theme.trackHeightText
    }
    function trackHeight(index) {
        return index >= 0 && index < _rowHeights.length ? _rowHeights[index] : Theme.trackHeightVideo
    }
    function trackOffsetY(index) {
        return TimelineMath.offsetOfRow(_rowHeights, Theme.trackGap, index)
    }
    function totalTracksHeight() {
        return _totalTracksHeight
    }
    function clipColor(type) {
        if (type === "text") return Theme.clipText
        if (type === "subtitle") return Theme.clipSubtitle
        if (type === "audio") return Theme.clipAudio
        if (type === "graphic") return Theme.clipGraphic
        return Theme.clipVideoPlaceholder
    }
    function formatTime(seconds) {
        return TimelineMath.formatTime(seconds)
    }
    function formatTick(seconds) {
        return TimelineMath.formatTick(seconds, tickStepSeconds)
    }

    // ---- lookups

    function clipIndexAtPosition(trackIndex, xPixels) {
        if (trackIndex < 0 || trackIndex >= tracks.length)
            return -1
        return TimelineMath.clipAt(tracks[trackIndex].clips, xPixels / pxPerSecond)
    }
    function timelineHasClips() {
        for (let i = 0; i < tracks.length; ++i) {
            if (tracks[i].clips.length > 0)
                return true
        }
        return false
    }
    function firstCompatibleTrackIndex(assetIndex) {
        for (let i = 0; i < tracks.length; ++i) {
            if (EditorState.trackAcceptsAsset(i, assetIndex))
                return i
        }
        return -1
    }
    function trackIndexAtY(y) {
        return TimelineMath.rowAtY(_rowHeights, Theme.trackGap, y)
    }

    // ---- navigation

    function handleTimelineWheel(wheel) {
        wheel.accepted = true
        const maxX = Math.max(0, flick.contentWidth - flick.width)
        const maxY = Math.max(0, flick.contentHeight - flick.height)
        const dy = wheel.angleDelta.y
        const dx = wheel.angleDelta.x
        if (wheel.modifiers & Qt.ControlModifier) {
            const next = TimelineMath.zoomAround(zoom, TimelineMath.wheelZoomFactor(dy), minZoom, maxZoom,
                                                 Theme.pixelsPerSecondBase, wheel.x, flick.contentX, flick.width,
                                                 EditorState.durationSeconds + 5)
            zoom = next.zoom
            flick.contentX = next.contentX
            return
        }
        if (wheel.modifiers & Qt.ShiftModifier) {
            flick.contentX = TimelineMath.clamp(flick.contentX - (dy !== 0 ? dy : dx), 0, maxX)
            return
        }
        if (dx !== 0)
            flick.contentX = TimelineMath.clamp(flick.contentX - dx, 0, maxX)
        if (dy !== 0) {
            if (maxY > 0)
                flick.contentY = TimelineMath.clamp(flick.contentY - dy, 0, maxY)
            else
                flick.contentX = TimelineMath.clamp(flick.contentX - dy, 0, maxX)
        }
    }

    function ensurePlayheadVisible() {
        const target = TimelineMath.followPosition(EditorState.playheadSeconds * pxPerSecond, flick.contentX,
                                                   flick.width, flick.contentWidth, 64)
        if (target !== flick.contentX)
            flick.contentX = target
    }

    // A click anywhere in the panel gives it the keyboard focus, so that its shortcuts apply.
    function takeFocus() {
        root.forceActiveFocus(Qt.MouseFocusReason)
    }

    // ---- media dropped on a timeline without tracks: a new track takes the clip

    function _dropAssetOnNewTrack(assetIndex, seconds) {
        const run = function () { EditorState.addClipFromAssetOnNewTrack(assetIndex, seconds) }
        const w = root.Window.window
        if (w && typeof w.configureAndAddAsset === "function")
            w.configureAndAddAsset(assetIndex, run)
        else
            run()
    }

    Connections {
        target: EditorState
        function onPlayheadSecondsChanged() {
            if (EditorState.playing)
                root.ensurePlayheadVisible()
        }
    }

    Column {
        anchors.fill: parent

        // The timeline toolbar stands here, full width, at its own height.
        Item {
            id: toolbarSlot
            width: parent.width
            height: childrenRect.height
        }

        Column {
            width: parent.width
            height: parent.height - toolbarSlot.height

            // The keyframe graph and the subtitle cue lane stand here, each at its own height.
            Item {
                id: lanesSlot
                width: parent.width
                height: childrenRect.height
            }

            Row {
                id: trackAreaRow
                width: parent.width
                height: parent.height - lanesSlot.height

                Column {
                    id: labelColumn
                    width: Theme.trackLabelsWidth
                    height: parent.height

                    Item {
                        id: cornerCell
                        width: Theme.trackLabelsWidth
                        height: Theme.timelineRulerHeight + Theme.timelineBookmarkRowHeight

                        IconButton {
                            id: addTrackButton
                            objectName: "addTrackButton"
                            anchors.centerIn: parent
                            glyph: Theme.icons.plus
                            variant: "text"
                            tooltip: qsTr("Add new track")
                            onClicked: addTrackMenu.open()

                            NewTrackMenu {
                                id: addTrackMenu
                                objectName: "addTrackMenu"
                                x: Math.max(0, (addTrackButton.width - width) / 2)
                                y: addTrackButton.height + 4
                            }
                        }
                        Rectangle {
                            anchors.right: parent.right
                            width: 1
                            height: parent.height
                            color: Theme.panelBorder
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: Theme.panelBorder
                        }
                    }
                    TrackHeaderColumn {
                        id: trackLabelsArea
                        objectName: "trackLabelsArea"
                        width: Theme.trackLabelsWidth
                        height: Math.max(0, parent.height - cornerCell.height)
                        tracks: root.tracks
                        contentY: flick.contentY
                    }
                }

                Flickable {
                    id: flick
                    objectName: "timelineFlick"
                    readonly property real headerHeight: Theme.timelineRulerHeight + Theme.timelineBookmarkRowHeight

                    width: parent.width - Theme.trackLabelsWidth
                    height: parent.height
                    contentWidth: Math.max(width, (EditorState.durationSeconds + 5) * root.pxPerSecond)
                    contentHeight: Math.max(height, headerHeight + root.totalTracksHeight() + Theme.trackGap)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.horizontal: AppScrollBar { policy: ScrollBar.AlwaysOn }
                    ScrollBar.vertical: AppScrollBar {}

                    Item {
                        id: timelineContent
                        objectName: "timelineContent"
                        width: flick.contentWidth
                        height: flick.contentHeight

                        // Empty track space: a press gives the panel the focus (box selection
                        // starts here too).
                        MouseArea {
                            id: marqueeArea
                            objectName: "marqueeArea"
                            z: 0
                            y: flick.headerHeight
                            width: parent.width
                            height: Math.max(root.totalTracksHeight() + Theme.trackGap, flick.height - flick.headerHeight)
                            onPressed: root.takeFocus()
                        }

                        WheelHandlerArea {
                            id: rulerWheelArea
                            objectName: "rulerWheelArea"
                            z: 1
                            y: flick.contentY
                            width: parent.width
                            height: flick.headerHeight
                        }

                        // A media drop on the empty timeline puts the clip on a new track.
                        DropArea {
                            id: timelineAssetDrop
                            objectName: "timelineAssetDrop"
                            z: 250
                            enabled: EditorState.draggingAssetIndex >= 0 && root.tracks.length === 0
                            y: flick.headerHeight
                            width: parent.width
                            height: Math.max(Theme.trackHeightVideo, flick.height - flick.headerHeight)
                            onDropped: (drop) => {
                                const fromText = parseInt(drop.hasText ? drop.text : "", 10)
                                const asset = isNaN(fromText) ? EditorState.draggingAssetIndex : fromText
                                drop.accept(Qt.CopyAction)
                                if (asset >= 0)
                                    root._dropAssetOnNewTrack(asset, Math.max(0, drop.x) / root.pxPerSecond)
                            }
                        }

                        WheelHandlerArea {
                            id: trackWheelArea
                            objectName: "trackWheelArea"
                            z: 150
                            y: flick.headerHeight - root.assetDropTopSlop
                            width: parent.width
                            height: Math.max(root.totalTracksHeight() + root.assetDropTopSlop, Theme.trackHeightVideo)
                        }

                        // ---- seek strip: ruler, bookmarks, scrubbing

                        Item {
                            id: seekStrip
                            objectName: "seekStrip"
                            z: 2
                            y: flick.contentY
                            width: parent.width
                            height: Theme.timelineRulerHeight + Theme.timelineBookmarkRowHeight

                            Rectangle {
                                anchors.fill: parent
                                color: Theme.panelBackground
                            }
                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 1
                                color: Theme.panelBorder
                            }

                            Item {
                                id: ruler
                                objectName: "ruler"
                                width: parent.width
                                height: Theme.timelineRulerHeight

                                readonly property real tickStepPx: root.tickStepSeconds * root.pxPerSecond
                                readonly property var window: TimelineMath.tickWindow(tickStepPx, flick.contentX,
                                                                                      flick.width, flick.contentWidth)
                                readonly property int tickIndexMax: window.indexMax
                                readonly property int firstVisibleTick: window.first
                                readonly property int visibleTickCount: window.count

                                Repeater {
                                    id: tickRepeater
                                    model: Math.max(0, ruler.visibleTickCount)
                                    delegate: Item {
                                        required property int index
                                        readonly property real tickSeconds: (ruler.firstVisibleTick + index) * root.tickStepSeconds
                                        x: tickSeconds * root.pxPerSecond
                                        width: root.tickStepSeconds * root.pxPerSecond
                                        height: ruler.height

                                        Rectangle {
                                            y: parent.height - 10
                                            width: 1
                                            height: 8
                                            color: Qt.rgba(Theme.mutedForeground.r, Theme.mutedForeground.g,
                                                           Theme.mutedForeground.b, 0.28)
                                        }
                                        Text {
                                            textFormat: Text.PlainText
                                            x: 4
                                            y: 4
                                            text: root.formatTick(parent.tickSeconds)
                                            color: Theme.mutedForeground
                                            font.pixelSize: Theme.fontSizeTick
                                            font.family: Theme.fontFamily
                                        }
                                    }
                                }
                            }

                            MouseArea {
                                id: rulerScrub
                                objectName: "rulerScrub"
                                z: 1
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                preventStealing: true

                                function scrubTo(x) {
                                    EditorState.playheadSeconds = EditorState.snapTime(Math.max(0, x) / root.pxPerSecond)
                                }

                                onPressed: (mouse) => {
                                    root.takeFocus()
                                    scrubTo(mouse.x)
                                }
                                onPositionChanged: (mouse) => {
                                    if (pressed)
                                        scrubTo(mouse.x)
                                }

                                ThemedToolTip {
                                    text: qsTr("Click or drag to seek")
                                    visible: rulerScrub.containsMouse && !rulerScrub.pressed && !playheadDragArea.dragActive
                                }
                            }

                            Item {
                                id: bookmarkRow
                                objectName: "bookmarkRow"
                                z: 2
                                y: Theme.timelineRulerHeight
                                width: parent.width
                                height: Theme.timelineBookmarkRowHeight

                                Repeater {
                                    model: EditorState.bookmarks
                                    delegate: Rectangle {
                                        required property var modelData
                                        required property int index
                                        objectName: "bookmarkMarker" + index
                                        z: 3
                                        width: 8
                                        height: 8
                                        radius: 4
                                        color: Theme.primary
                                        x: modelData.seconds * root.pxPerSecond - 4
                                        anchors.verticalCenter: parent.verticalCenter

                                        MouseArea {
                                            id: bookmarkMouse
                                            anchors.fill: parent
                                            anchors.margins: -6
                                            hoverEnabled: true
                                            cursorShape: Qt.PointingHandCursor
                                            preventStealing: true
                                            onPressed: root.takeFocus()
                                            onClicked: EditorState.goToBookmark(parent.index)
                                        }
                                        ThemedToolTip {
                                            objectName: "bookmarkToolTip"
                                            visible: bookmarkMouse.containsMouse
                                            text: parent.modelData.label + " @ " + root.formatTime(parent.modelData.seconds)
                                            // The label comes from the project file.
                                            Component.onCompleted: contentItem.textFormat = Text.PlainText
                                        }
                                    }
                                }
                            }
                        }

                        // ---- empty timeline

                        EmptyState {
                            id: emptyState
                            objectName: "timelineEmptyState"
                            z: 4
                            visible: root.tracks.length === 0
                            x: flick.contentX + (flick.width - width) / 2
                            y: flick.contentY + flick.headerHeight + Math.max(0, (flick.height - flick.headerHeight - height) / 2)
                            width: Math.min(flick.width - Theme.spacing3xl, 320)
                            glyph: Theme.icons.layers
                            title: qsTr("Your timeline is empty")
                            hint: qsTr("Drag media here from the library, or add an empty track to start.")
                            actionText: qsTr("New track")
                            actionVariant: "primary"
                            onActionTriggered: newTrackMenuFromEmpty.open()

                            NewTrackMenu {
                                id: newTrackMenuFromEmpty
                                objectName: "newTrackMenuFromEmpty"
                                x: 0
                                y: emptyState.height
                            }
                        }

                        // ---- track rows

                        Column {
                            id: trackColumn
                            objectName: "trackColumn"
                            z: 1
                            y: flick.headerHeight
                            width: parent.width
                            spacing: Theme.trackGap

                            // The landing row of a media drag that would create a new track.
                            Rectangle {
                                visible: root.dropCreatesNewTrack
                                z: 5
                                x: root.dropStartSeconds * root.pxPerSecond
                                width: root.dropDurationSeconds * root.pxPerSecond
                                height: visible ? root.trackBaseHeight(EditorState.trackTypeForAsset(EditorState.draggingAssetIndex)) : 0
                                radius: Theme.radiusSm
                                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                                border.width: 2
                                border.color: Theme.primary
                            }

                            Repeater {
                                id: rowRepeater
                                model: root.tracks.length
                                delegate: TimelineTrackRow {
                                    panel: root
                                    timelineColumn: trackColumn
                                    width: flick.contentWidth
                                }
                            }
                        }

                        // The snap guide and the selection box stand here (z 6 and 8).

                        // ---- playhead

                        Item {
                            id: playhead
                            objectName: "playhead"
                            z: 3
                            y: 0
                            width: Theme.playheadLineWidth
                            height: Theme.timelineRulerHeight + Theme.timelineBookmarkRowHeight + root.totalTracksHeight()

                            readonly property bool dragging: playheadDragArea.dragActive || playheadLineDrag.dragActive

                            // Restoring the value from before the binding at each drag start would
                            // put the line at 0 for a moment, and the live seek would follow it there.
                            Binding {
                                target: playhead
                                property: "x"
                                value: EditorState.playheadSeconds * root.pxPerSecond
                                when: !playhead.dragging
                                restoreMode: Binding.RestoreNone
                            }

                            onXChanged: {
                                if (dragging)
                                    EditorState.playheadSeconds = x / root.pxPerSecond
                            }

                            function finishSeek() {
                                EditorState.playheadSeconds = EditorState.snapTime(x / root.pxPerSecond)
                            }

                            Rectangle {
                                x: 0
                                y: Theme.timelineRulerHeight * 0.55
                                width: Theme.playheadLineWidth
                                height: parent.height - y
                                color: Theme.primary
                            }
                            Item {
                                id: playheadHandle
                                width: Theme.playheadHandleSize
                                height: Theme.playheadHandleSize + 2
                                x: -width / 2 + Theme.playheadLineWidth / 2
                                y: 3

                                Rectangle {
                                    anchors.top: parent.top
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: parent.width
                                    height: parent.height * 0.55
                                    radius: 2
                                    color: Theme.primary
                                }
                                Canvas {
                                    id: headTip
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    anchors.top: parent.top
                                    anchors.topMargin: parent.height * 0.4
                                    width: parent.width
                                    height: parent.height * 0.6
                                    onWidthChanged: requestPaint()
                                    onHeightChanged: requestPaint()
                                    Component.onCompleted: requestPaint()
                                    onPaint: {
                                        const ctx = getContext("2d")
                                        ctx.reset()
                                        ctx.beginPath()
                                        ctx.moveTo(0, 0)
                                        ctx.lineTo(width, 0)
                                        ctx.lineTo(width * 0.5, height)
                                        ctx.closePath()
                                        ctx.fillStyle = Theme.primary
                                        ctx.fill()
                                    }
                                    Connections {
                                        target: Theme
                                        function onPrimaryChanged() { headTip.requestPaint() }
                                    }
                                }
                            }
                            PlayheadGrab {
                                id: playheadDragArea
                                objectName: "playheadDragArea"
                                width: Theme.playheadSeekGrabWidth
                                height: Theme.timelineRulerHeight + Theme.timelineBookmarkRowHeight
                                x: -(width - Theme.playheadLineWidth) / 2
                                y: 0
                                hoverEnabled: true
                            }
                            PlayheadGrab {
                                id: playheadLineDrag
                                objectName: "playheadLineDrag"
                                width: 7
                                height: playhead.height - playheadDragArea.height
                                x: -(7 - Theme.playheadLineWidth) / 2
                                y: playheadDragArea.height
                            }
                        }

                        // The cut-tool overlay stands here (z 20).
                    }
                }
            }
        }
    }

    // A grab of the playhead: from the first pointer move after a left press the line follows the
    // pointer's horizontal travel since the press, within the content; the release seeks once more,
    // snapped. A cancelled press ends the drag where the live seek left the playhead.
    component PlayheadGrab: MouseArea {
        property bool dragActive: false
        property real _pressSceneX: 0
        property real _pressX: 0

        cursorShape: Qt.SizeHorCursor
        preventStealing: true
        onPressed: (mouse) => {
            root.takeFocus()
            _pressSceneX = mapToItem(null, mouse.x, 0).x
            _pressX = playhead.x
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            const dx = mapToItem(null, mouse.x, 0).x - _pressSceneX
            if (!dragActive && dx === 0)
                return
            dragActive = true
            playhead.x = TimelineMath.clamp(_pressX + dx, 0, flick.contentWidth - Theme.playheadLineWidth)
        }
        onReleased: {
            playhead.finishSeek()
            dragActive = false
        }
        onCanceled: dragActive = false
    }

    // A wheel-only area over the track area: presses, hovers and drops pass through it.
    component WheelHandlerArea: MouseArea {
        acceptedButtons: Qt.NoButton
        hoverEnabled: false
        onWheel: (wheel) => root.handleTimelineWheel(wheel)
    }
}
