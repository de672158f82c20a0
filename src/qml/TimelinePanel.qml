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
    // The part of the rows the view shows, in the rows' column: the ruler lies over its top.
    readonly property real timelineRowsViewY: flick.contentY
    readonly property real timelineRowsViewH: Math.max(0, flick.height - flick.headerHeight)
    // The panel-level media drop target, whose frame the rows convert media drops into.
    readonly property Item assetDropTarget: timelineAssetDrop
    readonly property real tickStepSeconds: TimelineMath.tickStep(pxPerSecond)
    // Clips that did not change keep their objects from one list to the next (see the rows' items).
    readonly property var tracks: _trackList.tracks || []
    readonly property TimelineTrackList _trackList: TimelineTrackList { source: EditorState.tracks }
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

    // Each row's selected clips as ",c1,c2,", read once per selection change for all rows: a row's
    // clip items look again only when their row's text changed.
    readonly property var selectedClipsByTrack: EditorState.selectedClipsByTrack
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
        if (type === "effect") return Theme.clipEffect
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

    // ---- box selection

    function clipsInMarquee(left, top, right, bottom) {
        return _trackList.clipsInBox(_rowHeights, Theme.trackGap, pxPerSecond, left, top, right, bottom)
    }

    // An additive box only ever adds: the selection there is already holds its earlier hits.
    function applyMarqueeSelection() {
        EditorState.selectClips(clipsInMarquee(marqueeLeft, marqueeTop, marqueeLeft + marqueeWidth, marqueeTop + marqueeHeight),
                                marqueeAdditive)
    }

    function _marqueeBeyondThreshold() {
        return marqueeWidth > 2 || marqueeHeight > 2
    }

    function endMarquee(apply) {
        if (!marqueeActive)
            return
        if (apply && _marqueeBeyondThreshold())
            applyMarqueeSelection()
        else if (apply && !marqueeAdditive)
            EditorState.clearSelection()
        marqueeActive = false
    }

    // ---- move-follow: the other selected clips ride along with the dragged one

    // The clips of the move that runs ({"track", "clip"} rows), taken at its start: the snap leaves
    // their edges out.
    property var _movingClips: []

    function beginMoveFollow(trackIndex, clipIndex) {
        moveLeaderTrack = trackIndex
        moveLeaderClip = clipIndex
        moveFollowDeltaX = 0
        // A selected clip takes the selection along.
        _movingClips = EditorState.selectionContains(trackIndex, clipIndex)
            ? EditorState.selection : [{ track: trackIndex, clip: clipIndex }]
        moveFollowActive = true
    }
    function updateMoveFollow(deltaX) {
        if (moveFollowActive)
            moveFollowDeltaX = deltaX
    }
    function clearMoveFollow() {
        moveFollowActive = false
        _movingClips = []
        moveLeaderTrack = -1
        moveLeaderClip = -1
        moveFollowDeltaX = 0
    }

    // ---- landing preview and snapping

    // The outline keeps its start after a clear: a move is committed at the start it showed.
    function showLandingPreview(trackIndex, desiredStart, duration) {
        const snapped = snapClipStart(desiredStart, duration)
        dropTrackIndex = trackIndex
        dropStartSeconds = snapped.start
        dropDurationSeconds = duration
        snapGuideSeconds = snapped.guide
    }
    function clearLandingOutline() {
        dropTrackIndex = -1
        snapGuideSeconds = -1
    }
    function clearLandingPreview() {
        clearLandingOutline()
        dropCreatesNewTrack = false
    }
    // A moving clip never snaps to where it and its fellows were: the controller leaves them out.
    function snapClipStart(desiredStart, duration) {
        const moving = moveFollowActive ? _movingClips : []
        return TimelineMath.snapSpanStart(desiredStart, duration, t => EditorState.snapTime(t, moving))
    }

    // ---- drops

    function clearEffectDropHighlight() {
        effectDropTrackIndex = -1
        effectDropClipIndex = -1
    }
    function updateEffectDropHighlight(trackIndex, xPixels) {
        const clip = clipIndexAtPosition(trackIndex, xPixels)
        effectDropTrackIndex = clip >= 0 ? trackIndex : -1
        effectDropClipIndex = clip
    }
    function transitionLeftClipAtPosition(trackIndex, xPixels) {
        if (trackIndex < 0 || trackIndex >= tracks.length)
            return -1
        const type = tracks[trackIndex].type
        if (type !== "video" && type !== "shape")
            return -1
        return TimelineMath.transitionJointAt(tracks[trackIndex].clips, xPixels / pxPerSecond)
    }
    function applyTransitionDrop(trackIndex, xPixels, kind) {
        const left = transitionLeftClipAtPosition(trackIndex, xPixels)
        if (left < 0 || !kind)
            return
        EditorState.addTransition(trackIndex, left, kind, 0.5)
    }
    function assetDurationSeconds(assetIndex) {
        const asset = AssetLibrary.assetAt(assetIndex)
        if (!asset || asset.kind === "image" || !(asset.durationSeconds > 0))
            return 5.0
        return asset.durationSeconds
    }

    // Where a media drop at (dropX, dropY) of the asset drop area lands: { newTrack, track, time }.
    // With no clip on the timeline the first accepting track takes it, or a new one when none does.
    function _assetLanding(assetIndex, dropX, dropY) {
        const time = Math.max(0, dropX / pxPerSecond)
        if (!timelineHasClips()) {
            const target = firstCompatibleTrackIndex(assetIndex)
            return { newTrack: target < 0, track: target, time: time }
        }
        const slop = assetDropTopSlop
        if (slop > 0 && dropY < slop)
            return { newTrack: true, track: -1, time: time }
        const row = trackIndexAtY(dropY - slop)
        if (row >= 0 && EditorState.trackAcceptsAsset(row, assetIndex))
            return { newTrack: false, track: row, time: time }
        return { newTrack: true, track: -1, time: time }
    }

    function updateAssetDropPreview(assetIndex, dropX, dropY) {
        const landing = _assetLanding(assetIndex, dropX, dropY)
        const duration = assetDurationSeconds(assetIndex)
        if (!landing.newTrack) {
            dropCreatesNewTrack = false
            showLandingPreview(landing.track, landing.time, duration)
            return
        }
        const snapped = snapClipStart(landing.time, duration)
        dropCreatesNewTrack = true
        dropTrackIndex = -1
        dropStartSeconds = snapped.start
        dropDurationSeconds = duration
        snapGuideSeconds = snapped.guide
    }

    // The track and time are decided now, while the drag's band and rows are as the user saw them;
    // only the controller call may wait for the project settings.
    function performAssetDrop(assetIndex, dropX, dropY) {
        if (assetIndex < 0)
            return
        const landing = _assetLanding(assetIndex, dropX, dropY)
        const run = landing.newTrack
                  ? function () { EditorState.addClipFromAssetOnNewTrack(assetIndex, landing.time) }
                  : function () { EditorState.addClipFromAssetAt(assetIndex, landing.track, landing.time) }
        const w = root.Window.window
        if (w && typeof w.configureAndAddAsset === "function")
            w.configureAndAddAsset(assetIndex, run)
        else
            run()
    }

    // The asset index a drag carries: the announced one, else the leading number of its text.
    function assetIndexFromDrop(drop) {
        if (EditorState.draggingAssetIndex >= 0)
            return EditorState.draggingAssetIndex
        let text = drop.hasText ? drop.text : ""
        if (!text && drop.formats && drop.formats.indexOf("text/plain") >= 0)
            text = drop.getDataAsString("text/plain")
        const match = /^\s*[-+]?\d+/.exec(String(text || ""))
        return match ? parseInt(match[0], 10) : -1
    }

    // ---- tools

    // A key that one of the editor's actions is bound to belongs to that action: two shortcuts of
    // one key would both stay silent.
    readonly property var _actionKeys: {
        const keys = {}
        for (const action of EditorState.actions)
            keys[String(action.shortcut).trim().toUpperCase()] = true
        return keys
    }

    onTimelineToolChanged: {
        if (timelineTool === "") {
            cutHoverSeconds = -1
            cutHoverTrack = -1
            cutHoverClip = -1
        }
    }

    Shortcut {
        objectName: "selectToolShortcut"
        sequence: "V"
        context: Qt.ApplicationShortcut
        enabled: ShortcutGate.editorKeysFree && !root._actionKeys["V"]
        onActivated: root.timelineTool = ""
    }
    Shortcut {
        objectName: "bladeToolShortcut"
        sequence: "B"
        context: Qt.ApplicationShortcut
        enabled: ShortcutGate.editorKeysFree && !root._actionKeys["B"]
        onActivated: root.timelineTool = "split"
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

        Item {
            id: toolbarSlot
            width: parent.width
            height: childrenRect.height

            TimelineToolbar {
                id: toolbar
                objectName: "timelineToolbar"
                panel: root
                width: toolbarSlot.width
            }
        }

        Column {
            width: parent.width
            height: parent.height - toolbarSlot.height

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
                    // Room below the last row for the horizontal bar, which lies over the view.
                    contentHeight: Math.max(height, headerHeight + root.totalTracksHeight() + Theme.trackGap
                                                    + horizontalBar.height)
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.horizontal: AppScrollBar { id: horizontalBar; objectName: "timelineHorizontalBar"; policy: ScrollBar.AlwaysOn }
                    ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

                    Item {
                        id: timelineContent
                        objectName: "timelineContent"
                        width: flick.contentWidth
                        height: flick.contentHeight

                        // Empty track space: a press clears the selection (Shift keeps it) and a
                        // drag draws a box that selects what it touches, live. Its coordinates are
                        // the track column's.
                        MouseArea {
                            id: marqueeArea
                            objectName: "marqueeArea"
                            z: 0
                            y: flick.headerHeight
                            width: parent.width
                            height: Math.max(root.totalTracksHeight() + Theme.trackGap, flick.height - flick.headerHeight)
                            enabled: root.timelineTool === ""
                            acceptedButtons: Qt.LeftButton
                            preventStealing: true
                            cursorShape: pressed ? Qt.CrossCursor : Qt.ArrowCursor
                            onPressed: (mouse) => {
                                root.takeFocus()
                                root.marqueeAdditive = (mouse.modifiers & Qt.ShiftModifier) !== 0
                                root.marqueeOriginX = mouse.x
                                root.marqueeOriginY = mouse.y
                                root.marqueeCurrentX = mouse.x
                                root.marqueeCurrentY = mouse.y
                                root.marqueeActive = true
                                if (!root.marqueeAdditive)
                                    EditorState.clearSelection()
                            }
                            onPositionChanged: (mouse) => {
                                if (!root.marqueeActive)
                                    return
                                root.marqueeCurrentX = Math.max(0, mouse.x)
                                root.marqueeCurrentY = Math.max(0, mouse.y)
                                if (root._marqueeBeyondThreshold())
                                    root.applyMarqueeSelection()
                            }
                            onReleased: root.endMarquee(true)
                            onCanceled: root.endMarquee(false)
                        }

                        WheelHandlerArea {
                            id: rulerWheelArea
                            objectName: "rulerWheelArea"
                            z: 1
                            y: flick.contentY
                            width: parent.width
                            height: flick.headerHeight
                        }

                        // Media drags from the library, over all rows and the new-track band above
                        // them, while the library announces one.
                        DropArea {
                            id: timelineAssetDrop
                            objectName: "timelineAssetDrop"
                            z: 250
                            enabled: EditorState.draggingAssetIndex >= 0
                            keys: ["text/plain"]
                            y: flick.headerHeight - root.assetDropTopSlop
                            width: parent.width
                            height: Math.max(root.totalTracksHeight() + root.assetDropTopSlop, Theme.trackHeightVideo)
                            opacity: 0

                            function updateAssetDrag(drop) {
                                const asset = root.assetIndexFromDrop(drop)
                                if (asset < 0)
                                    root.clearLandingPreview()
                                else
                                    root.updateAssetDropPreview(asset, drop.x, drop.y)
                            }

                            onEntered: (drag) => updateAssetDrag(drag)
                            onPositionChanged: (drag) => updateAssetDrag(drag)
                            onExited: root.clearLandingPreview()
                            onDropped: (drop) => {
                                drop.accept(Qt.CopyAction)
                                const asset = root.assetIndexFromDrop(drop)
                                root.clearLandingPreview()
                                root.performAssetDrop(asset, drop.x, drop.y)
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
                                // The ticks made only grow in number: a repeater counting the
                                // visible ticks would make them all anew whenever a zoom step
                                // changes their number. Those beyond the count are hidden.
                                property int tickSlots: 0
                                onVisibleTickCountChanged: if (visibleTickCount > tickSlots) tickSlots = visibleTickCount
                                Component.onCompleted: tickSlots = Math.max(tickSlots, visibleTickCount)

                                Repeater {
                                    id: tickRepeater
                                    model: ruler.tickSlots
                                    delegate: Item {
                                        required property int index
                                        readonly property bool shown: index < ruler.visibleTickCount
                                        readonly property real tickSeconds: (ruler.firstVisibleTick + index) * root.tickStepSeconds
                                        visible: shown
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
                                            text: parent.shown ? root.formatTick(parent.tickSeconds) : ""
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

                                // The playhead moves with the scrub: it is no target of its own, or
                                // each step would be pulled back to where the last one left it.
                                function scrubTo(x) {
                                    EditorState.playheadSeconds = EditorState.snapTime(Math.max(0, x) / root.pxPerSecond, [], true)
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

                        Rectangle {
                            id: marqueeBox
                            objectName: "marqueeBox"
                            z: 8
                            visible: root.marqueeActive && root._marqueeBeyondThreshold()
                            x: root.marqueeLeft
                            y: flick.headerHeight + root.marqueeTop
                            width: root.marqueeWidth
                            height: root.marqueeHeight
                            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                            border.width: Theme.borderWidth
                            border.color: Theme.primary
                        }

                        // The time snapped to. While it fades out it stays at the last time it showed.
                        Rectangle {
                            id: snapGuide
                            objectName: "snapGuide"
                            property real shownSeconds: 0
                            z: 6
                            x: shownSeconds * root.pxPerSecond
                            y: flick.headerHeight
                            width: Theme.borderWidth
                            height: root.totalTracksHeight()
                            color: Theme.snapGuide
                            opacity: root.snapGuideSeconds >= 0 ? 1 : 0
                            visible: opacity > 0
                            Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                            Connections {
                                target: root
                                function onSnapGuideSecondsChanged() {
                                    if (root.snapGuideSeconds >= 0)
                                        snapGuide.shownSeconds = root.snapGuideSeconds
                                }
                            }

                            // In the bookmark row, wherever the view is scrolled: over the first
                            // row it would cover the clips' names.
                            Rectangle {
                                objectName: "snapGuideLabel"
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: flick.contentY + Theme.timelineRulerHeight
                                   + (Theme.timelineBookmarkRowHeight - height) / 2 - snapGuide.y
                                width: snapLabel.implicitWidth + Theme.spacingLg
                                height: snapLabel.implicitHeight + Theme.spacingSm
                                radius: Theme.radiusXs
                                color: Theme.snapGuide

                                Text {
                                    id: snapLabel
                                    objectName: "snapGuideText"
                                    anchors.centerIn: parent
                                    text: root.formatTime(snapGuide.shownSeconds)
                                    textFormat: Text.PlainText
                                    color: Theme.overlayColor
                                    font.family: Theme.monoFontFamily
                                    font.pixelSize: Theme.fontSizeTiny
                                }
                            }
                        }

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

                        // ---- cut tools: the overlay takes the pointer over the rows

                        Item {
                            id: cutOverlay
                            objectName: "cutOverlay"
                            z: 20
                            visible: root.timelineTool !== ""
                            enabled: visible
                            y: flick.headerHeight
                            width: parent.width
                            height: root.totalTracksHeight()

                            readonly property bool trimMode: root.timelineTool === "trimStart" || root.timelineTool === "trimEnd"
                            readonly property var hoverClip: {
                                const t = root.cutHoverTrack
                                const c = root.cutHoverClip
                                if (t < 0 || c < 0 || t >= root.tracks.length || c >= root.tracks[t].clips.length)
                                    return null
                                return root.tracks[t].clips[c]
                            }

                            function seconds(mx) {
                                return EditorState.snapTime(Math.max(0, mx) / root.pxPerSecond)
                            }
                            function updateHover(mx, my) {
                                root.cutHoverSeconds = seconds(mx)
                                const row = root.trackIndexAtY(my)
                                root.cutHoverTrack = row
                                root.cutHoverClip = row >= 0 ? root.clipIndexAtPosition(row, Math.max(0, mx)) : -1
                            }

                            MouseArea {
                                id: cutMouse
                                objectName: "cutMouse"
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.CrossCursor
                                acceptedButtons: Qt.LeftButton
                                onEntered: cutOverlay.updateHover(mouseX, mouseY)
                                onPositionChanged: (mouse) => cutOverlay.updateHover(mouse.x, mouse.y)
                                onExited: {
                                    root.cutHoverSeconds = -1
                                    root.cutHoverTrack = -1
                                    root.cutHoverClip = -1
                                }
                                onPressed: root.takeFocus()
                                onClicked: (mouse) => {
                                    const at = cutOverlay.seconds(mouse.x)
                                    const row = root.trackIndexAtY(mouse.y)
                                    if (row < 0)
                                        return
                                    const clip = root.clipIndexAtPosition(row, Math.max(0, mouse.x))
                                    if (clip < 0)
                                        return
                                    if (root.timelineTool === "trimStart")
                                        EditorState.splitClipLeftAt(row, clip, at)
                                    else if (root.timelineTool === "trimEnd")
                                        EditorState.splitClipRightAt(row, clip, at)
                                    else
                                        EditorState.splitClipAt(row, clip, at)
                                }
                            }

                            // The side of the hovered clip that a trim removes, reddest at the cut.
                            Rectangle {
                                id: doomGradient
                                objectName: "doomGradient"
                                readonly property real bandLength: 80
                                readonly property real clipStartX: cutOverlay.hoverClip ? cutOverlay.hoverClip.start * root.pxPerSecond : 0
                                readonly property real clipEndX: cutOverlay.hoverClip
                                                                 ? (cutOverlay.hoverClip.start + cutOverlay.hoverClip.duration) * root.pxPerSecond : 0
                                readonly property real cutX: TimelineMath.clamp(root.cutHoverSeconds * root.pxPerSecond, clipStartX, clipEndX)
                                readonly property color solid: Qt.rgba(Theme.destructive.r, Theme.destructive.g, Theme.destructive.b, 0.55)
                                readonly property color clear: Qt.rgba(Theme.destructive.r, Theme.destructive.g, Theme.destructive.b, 0)
                                readonly property bool trimStart: root.timelineTool === "trimStart"

                                visible: cutOverlay.trimMode && cutOverlay.hoverClip !== null && root.cutHoverSeconds >= 0
                                y: cutOverlay.hoverClip ? root.trackOffsetY(root.cutHoverTrack) : 0
                                height: cutOverlay.hoverClip ? root.trackHeight(root.cutHoverTrack) : 0
                                x: trimStart ? Math.max(clipStartX, cutX - bandLength) : cutX
                                width: trimStart ? cutX - x : Math.min(clipEndX, cutX + bandLength) - cutX
                                radius: Theme.radiusSm
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0.0; color: doomGradient.trimStart ? doomGradient.clear : doomGradient.solid }
                                    GradientStop { position: 1.0; color: doomGradient.trimStart ? doomGradient.solid : doomGradient.clear }
                                }
                            }

                            // The virtual playhead at the snapped pointer time: one dash per 7 px.
                            Column {
                                id: cutLine
                                objectName: "cutLine"
                                x: root.cutHoverSeconds * root.pxPerSecond
                                y: 0
                                visible: root.cutHoverSeconds >= 0
                                spacing: 3

                                Repeater {
                                    model: Math.ceil(cutOverlay.height / 7)
                                    delegate: Rectangle {
                                        width: 2
                                        height: 4
                                        color: Theme.destructive
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // The keyframe graph and the subtitle cue lane stand below the tracks, each at its own
            // height: opening one never moves the ruler or a row under the pointer.
            Item {
                id: lanesSlot
                width: parent.width
                height: childrenRect.height

                Column {
                    width: parent.width

                    KeyframeGraph {
                        id: keyframeGraph
                        width: parent.width
                        pxPerSecond: root.pxPerSecond
                        labelsWidth: Theme.trackLabelsWidth
                        propertiesTab: root.propertiesTab
                        contentX: flick.contentX
                        contentWidth: flick.contentWidth
                    }
                    SubtitleCueLane {
                        id: subtitleLane
                        width: parent.width
                        tracks: root.tracks
                        pxPerSecond: root.pxPerSecond
                        labelsWidth: Theme.trackLabelsWidth
                        contentX: flick.contentX
                        contentWidth: flick.contentWidth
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
