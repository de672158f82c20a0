import QtQuick
import Tovel
import "TimelineMath.js" as TimelineMath

// One clip on a track row: its body coloured by track type with the selection and effect-drop
// highlights, the fade ramps, the filmstrip or the waveform of the part on screen, the name band;
// and its gestures: select, move in time and across tracks, trim either edge, drag the fade dots,
// and the clip menu. It keeps no project state: everything is read from the panel's track list and
// every change goes through EditorState.
Item {
    id: clipItem

    // ---- data
    property var panel: null
    readonly property var trackRow: parent
    property var timelineColumn: null
    required property int index
    property int trackIndex: -1
    readonly property int clipIndex: index
    // The row's track where the item sits in a timeline row, which takes another object only when
    // the track changed; the panel's list where it does not.
    readonly property var _track: rowLaid ? null
                                  : trackRow && trackRow.track !== undefined ? trackRow.track
                                  : panel && panel.tracks && panel.tracks[trackIndex] ? panel.tracks[trackIndex] : null
    // The row's model gives the clip itself; an item standing alone reads it by index.
    property var rowClip: undefined
    readonly property var _clipSource: rowClip !== undefined ? rowClip
                                       : _track && _track.clips && _track.clips[clipIndex] ? _track.clips[clipIndex] : null
    // Taken over only when it is another object: every binding below reads it, and the panel's list
    // keeps the object of a clip that did not change.
    property var clipData: ({})
    on_ClipSourceChanged: _takeClipData()
    // Set once the item knows its panel and place: nothing is asked of the controller before.
    property bool _complete: false
    Component.onCompleted: {
        _takeClipData()
        _complete = true
        // Taken once in any case: the bindings above give way to the handlers.
        if (!_drawLive)
            _takeDrawGeometry()
    }
    function _takeClipData() {
        const source = _clipSource || ({})
        if (source !== clipData && !(_clipSource === null && Object.keys(clipData).length === 0))
            clipData = source
    }
    // The row's model tells the item alone when its own state changed; an item standing alone asks.
    property var rowSelected: undefined
    readonly property bool selected: {
        if (rowSelected !== undefined)
            return rowSelected
        EditorState.selection
        return EditorState.selectionContains(trackIndex, clipIndex)
    }
    // A timeline row gives its track's type and waveform switch once for all its items.
    readonly property string trackType: rowLaid ? trackRow.trackType : _track && _track.type ? _track.type : ""
    readonly property bool showWaveform: rowLaid ? trackRow.showWaveform : _track !== null && _track.showWaveform === true
    readonly property var clipEffects: clipData.effects && clipData.effects.length > 0 ? clipData.effects : []
    readonly property bool effectDropTarget: panel !== null && panel.effectDropTrackIndex === trackIndex
                                             && panel.effectDropClipIndex === clipIndex
    readonly property bool showTrimHandles: selected
    // While a box selects, the look changes at once: a step over many clips starts no animations.
    readonly property bool _boxSelecting: panel !== null && panel.marqueeActive === true
    // Where a timeline row places the item (its model lays out its clips at the panel's scale and
    // tells only the items near the view, or leaving it): the place, the scale and the view it was
    // laid out at, and whether it is near the view. An item standing alone places itself.
    property bool rowLaid: false
    property bool rowNearView: true
    property real rowX: 0
    property real rowWidth: 0
    property real rowPps: 0
    property real rowViewX: 0
    property real rowViewW: 0
    // An item away from the view that a drag led by another clip slides along places itself too.
    readonly property bool _selfPlaced: !rowLaid || moveFollowFollower && !rowNearView
    readonly property real pxPerSecond: !_selfPlaced ? rowPps : panel ? panel.pxPerSecond : 0
    readonly property real _viewX: !_selfPlaced ? rowViewX : panel ? panel.timelineViewX || 0 : 0
    readonly property real _viewW: !_selfPlaced ? rowViewW : panel ? panel.timelineViewW || 0 : 0
    // Where the clip puts the item at rest (with the slide of a drag led by another clip).
    readonly property real _restX: (!_selfPlaced ? rowX : (clipData.start || 0) * pxPerSecond + Theme.clipSelectionRingWidth)
                                   + followOffsetX
    readonly property real _restWidth: !_selfPlaced ? rowWidth
                                                    : Math.max(Theme.clipMinWidth, (clipData.duration || 0) * pxPerSecond
                                                                                   - 2 * Theme.clipSelectionRingWidth)
    // Only an item over the view, or near it, follows the zoom and keeps its drawing and handles
    // laid out and shown: the others keep where and what they last were, so that a zoom or scroll
    // step costs what is on screen. A dragged item stays in view.
    readonly property bool inView: !panel || clipMouse.drag.active
                                   || (!_selfPlaced ? rowNearView
                                                    : (!trackRow || trackRow.rowInView !== false) && _nearPanelView())
    function _nearPanelView() {
        return TimelineMath.spanInView(_restX, _restWidth, panel.timelineViewX, panel.timelineViewW,
                                       Theme.pixelsPerSecondBase * 5)
    }
    // What the drawing and the handles are laid out by: bound until the item is complete, then
    // taken while the item is in view, each from its own source, so that a step that changes one
    // input touches only what depends on it. Taken by handlers rather than bindings with a
    // condition each: an item entering or leaving the view then runs one handler, not five. An
    // item that the row places hears of a new place only near the view: it takes every one, and
    // its view state is not read, so that entering or leaving the view runs none of these.
    property real drawPps: pxPerSecond
    property real drawWidth: width
    property real drawX: x
    property real drawViewX: panel ? panel.timelineViewX || 0 : 0
    property real drawViewW: panel ? panel.timelineViewW || 0 : 0
    readonly property bool _drawLive: _complete && (!_selfPlaced || inView)
    on_DrawLiveChanged: if (_drawLive) _takeDrawGeometry()
    onPxPerSecondChanged: if (_drawLive) drawPps = pxPerSecond
    onWidthChanged: if (_drawLive) drawWidth = width
    on_ViewXChanged: if (_drawLive) drawViewX = _viewX
    on_ViewWChanged: if (_drawLive) drawViewW = _viewW
    function _takeDrawGeometry() {
        drawPps = pxPerSecond
        drawWidth = width
        drawX = x
        drawViewX = _viewX
        drawViewW = _viewW
    }
    readonly property real minDurationSeconds: Math.max(Theme.clipMinDurationSeconds,
                                                        pxPerSecond > 0 ? Theme.clipMinWidth / pxPerSecond : 0)
    // The texts keep clear of the trim bars at both edges (and of the fade dots over them).
    readonly property real textInset: Math.min(Theme.clipTrimHandleWidth + 3, drawWidth / 4)
    readonly property bool hasNameBand: trackType === "video" || trackType === "audio" || trackType === "shape"
    readonly property bool hasTitleLines: trackType === "text" || trackType === "subtitle"
    readonly property real headerBandHeight: TimelineMath.nameBandHeight(clipData, height, Theme.clipHeaderBandHeight)
    readonly property string effectLine: clipEffects.map(e => e && e.label ? String(e.label) : qsTr("Effect")).join(" · ")
    readonly property bool showFilmstrip: (clipData.filmstripPath || "").length > 0 && !showWaveform
                                          && (trackType === "video" || trackType === "shape" || clipData.kind === "image")
    property int decodeRevision: 0

    // ---- gestures
    readonly property bool timelineFadeHandles: trackType !== "text" && trackType !== "subtitle"
    readonly property int trimCursorSide: leftTrimMouse.containsMouse ? -1 : rightTrimMouse.containsMouse ? 1 : 0
    readonly property int trimCursorHeight: Math.floor(height + 0.5)
    readonly property bool moveFollowFollower: panel !== null && panel.moveFollowActive && selected
                                               && !(panel.moveLeaderTrack === trackIndex && panel.moveLeaderClip === clipIndex)
    readonly property real followOffsetX: moveFollowFollower ? panel.moveFollowDeltaX : 0
    readonly property bool _handlePressed: leftTrimMouse.pressed || rightTrimMouse.pressed || _fadeDotPressed

    // The handle whose live edit is open; Escape while it is pressed puts the clip back, and the
    // pointer moves that follow until the release change nothing.
    property var _gestureHandle: null

    function _beginHandleGesture(area) {
        _gestureHandle = area
        // The handle takes the keys for the gesture's length, so that Escape reaches it.
        area.forceActiveFocus(Qt.MouseFocusReason)
    }
    function _endHandleGesture(area, commit) {
        if (_gestureHandle !== area)
            return
        _gestureHandle = null
        if (panel && typeof panel.takeFocus === "function")
            panel.takeFocus()
        if (commit)
            EditorState.commitPreviewDrag()
        else
            EditorState.cancelPreviewDrag()
    }
    function _handleGestureOpen(area) {
        return _gestureHandle === area
    }

    // The room beyond an edge that its trim area takes: a neighbour's edge there is the neighbour's.
    // A timeline row's model gives the gaps and tells only the items whose gaps an edit changed;
    // an item standing alone reads them again when its track's clips change. A zoom step only
    // scales them.
    property real rowLeftGap: Infinity
    property real rowRightGap: Infinity
    readonly property var _rowClipList: rowLaid ? []
                                        : trackRow && trackRow.clips !== undefined ? trackRow.clips
                                        : _track && _track.clips ? _track.clips : []
    readonly property real _leftTrimGap: rowLaid ? rowLeftGap : TimelineMath.trimOutsideGap(_rowClipList, clipIndex, -1)
    readonly property real _rightTrimGap: rowLaid ? rowRightGap : TimelineMath.trimOutsideGap(_rowClipList, clipIndex, 1)
    function _trimOutsideReach(side) {
        const gap = side < 0 ? _leftTrimGap : _rightTrimGap
        // A neighbour meeting the edge, or none, leaves a reach that no zoom changes: the scale is
        // not read then, so that a zoom step passes the trim areas by.
        return TimelineMath.trimReachAtScale(gap, gap === 0 || gap === Infinity ? 0 : drawPps,
                                             Theme.clipSelectionRingWidth, 10)
    }

    function applyTrimCursor() {
        EditorState.setTimelineTrimCursor(trimCursorSide, trimCursorHeight)
    }

    // The row under the item's centre, in the track column; -1 over a gap or outside all rows.
    function _rowUnderCentre() {
        if (!panel || !timelineColumn)
            return -1
        const centre = clipItem.mapToItem(timelineColumn, width / 2, height / 2)
        return panel.trackIndexAtY(centre.y)
    }

    function updateMovePreview() {
        if (!clipMouse.moving || !panel)
            return
        panel.updateMoveFollow(x - clipMouse.moveOriginX)
        const desiredStart = Math.max(0, (x - Theme.clipSelectionRingWidth) / pxPerSecond)
        const target = _rowUnderCentre()
        panel.showLandingPreview(target >= 0 ? target : trackIndex, desiredStart, clipData.duration || 0)
    }

    Connections {
        target: EditorState
        enabled: waveformHost.visible && clipItem.inView
        function onWaveformRangeReady(path) {
            if (path === (clipItem.clipData.path || ""))
                ++clipItem.decodeRevision
        }
    }

    onXChanged: {
        if (_drawLive)
            drawX = x
        updateMovePreview()
    }
    onYChanged: updateMovePreview()
    onTrimCursorSideChanged: applyTrimCursor()
    onTrimCursorHeightChanged: {
        if (trimCursorSide !== 0)
            applyTrimCursor()
    }
    Component.onDestruction: {
        if (trimCursorSide !== 0)
            EditorState.setTimelineTrimCursor(0, 0)
    }

    objectName: "clipItem"
    // Away from the view the item is only transparent (and beyond the view's clip, so that it takes
    // no pointer): hiding it would walk its whole tree of items at every scroll step that it
    // leaves or enters the view by.
    opacity: inView ? 1 : 0
    height: Math.max(0, (trackRow ? trackRow.height : 0) - 2 * Theme.clipSelectionRingWidth)

    // At rest the item follows the clip's start (and the slide of a drag led by another clip);
    // while its own drag runs, the drag moves it. The row tells its items a new place only near
    // the view; an item placing itself follows only there.
    Binding {
        target: clipItem
        property: "x"
        value: clipItem._restX
        when: !clipMouse.drag.active && (!clipItem._selfPlaced || clipItem.inView)
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: clipItem
        property: "width"
        value: clipItem._restWidth
        when: !clipItem._selfPlaced || clipItem.inView
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: clipItem
        property: "y"
        value: Theme.clipSelectionRingWidth
        when: !clipMouse.drag.active
        restoreMode: Binding.RestoreNone
    }

    // ---- body and drawing

    Rectangle {
        id: clipBackground
        objectName: "clipBackground"
        readonly property color baseColor: clipItem.panel
                                           ? clipItem.panel.clipColor(clipItem.trackType === "shape" ? "graphic" : clipItem.trackType)
                                           : Theme.clipVideoPlaceholder

        width: clipItem.drawWidth
        height: parent.height
        radius: Theme.radiusSm
        clip: true
        color: clipMouse.containsMouse ? Qt.lighter(baseColor, 1.15) : baseColor
        border.width: clipItem.effectDropTarget ? Theme.borderWidthFocus
                                                : clipItem.selected ? Theme.clipSelectionRingWidth : 0
        border.color: clipItem.effectDropTarget ? Theme.clipEffect : Theme.primary
        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        Behavior on border.width {
            enabled: clipItem.inView && !clipItem._boxSelecting
            NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        // Only clips that show pictures hold a filmstrip.
        Loader {
            z: 0
            anchors.fill: parent
            anchors.topMargin: clipItem.hasNameBand ? clipItem.headerBandHeight : 0
            active: clipItem.showFilmstrip
            sourceComponent: ClipFilmstrip {
                objectName: "clipFilmstrip"
                filmstripPath: clipItem.clipData.filmstripPath || ""
                sourcePath: clipItem.clipData.kind === "video" ? (clipItem.clipData.path || "") : ""
                inPoint: clipItem.clipData.inPoint || 0
                outPoint: clipItem.clipData.outPoint || 0
                sourceDuration: clipItem.clipData.sourceDuration || 0
                frameCount: clipItem.clipData.kind === "image" ? 1 : 8
                worldX: clipItem.drawX
                viewX: clipItem.drawViewX
                viewW: clipItem.drawViewW
            }
        }

        // Titles of text and subtitle clips, which have no name band.
        Column {
            objectName: "titleColumn"
            z: 0
            visible: clipItem.hasTitleLines
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: clipItem.textInset
            anchors.rightMargin: clipItem.textInset
            spacing: 1

            ClipText {
                objectName: "clipTitle"
                shown: clipItem.hasTitleLines
                text: clipItem.trackType === "subtitle"
                      ? (clipItem.clipData.name || qsTr("Subtitles"))
                      : (clipItem.clipData.textContent || clipItem.clipData.name || "")
                color: Theme.onMedia
                font.pixelSize: Math.floor(Theme.fontSizeXs)
            }
            ClipText {
                objectName: "titleEffectLine"
                shown: clipItem.hasTitleLines && clipItem.clipEffects.length > 0
                text: clipItem.effectLine
                // Clip bodies keep their colours in both modes, and so does this line.
                color: Theme.primary
                font.pixelSize: Math.floor(Theme.fontSizeTiny)
            }
        }

        // The waveform of the part of the clip on screen (one step of 256 px beyond the viewport on
        // either side), one bar per screen pixel.
        Item {
            id: waveformHost
            objectName: "waveformHost"
            z: 0
            visible: clipItem.trackType === "audio" || (clipItem.trackType === "video" && clipItem.showWaveform)
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.top: parent.top
            anchors.topMargin: clipItem.headerBandHeight
            clip: true

            ClipWaveform {
                objectName: "waveformCanvas"
                anchors.fill: parent
                // Hidden hosts ask for nothing: a video clip without waveform never queues decoding.
                active: clipItem._complete && waveformHost.visible && clipItem.inView
                source: EditorState
                path: clipItem.clipData.path || ""
                inPoint: clipItem.clipData.inPoint || 0
                outPoint: clipItem.clipData.outPoint || 0
                worldX: clipItem.drawX
                viewX: clipItem.drawViewX
                viewW: clipItem.drawViewW
                revision: clipItem.decodeRevision
                color: Theme.waveformColor
            }
        }

        // The name band of media clips: the name and, when there are effects, their labels.
        Rectangle {
            objectName: "nameBand"
            z: 1
            visible: clipItem.hasNameBand
            width: parent.width
            height: clipItem.headerBandHeight
            color: Theme.scrimColor

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: clipItem.textInset
                anchors.rightMargin: clipItem.textInset
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1

                ClipText {
                    objectName: "clipName"
                    shown: clipItem.hasNameBand
                    text: clipItem.clipData.name || ""
                    color: Theme.onMedia
                    font.pixelSize: Math.floor(Theme.fontSizeTiny)
                }
                ClipText {
                    objectName: "effectLine"
                    shown: clipItem.hasNameBand && clipItem.clipEffects.length > 0
                    text: clipItem.effectLine
                    // Drawn over pictures: the same in both modes.
                    color: Theme.primary
                    font.pixelSize: Math.floor(Theme.fontSizeTiny)
                }
            }
        }

        // Fade ramps, each only as wide as its fade; without a fade the scale is not read, so that a
        // zoom step passes the ramp by.
        FadeRamp {
            objectName: "fadeInCanvas"
            x: 0
            width: clipItem.clipData.fadeIn > 0
                   ? Math.max(0, Math.min(clipBackground.width, clipItem.clipData.fadeIn * clipItem.drawPps)) : 0
        }
        FadeRamp {
            objectName: "fadeOutCanvas"
            mirrored: true
            width: clipItem.clipData.fadeOut > 0
                   ? Math.max(0, Math.min(clipBackground.width, clipItem.clipData.fadeOut * clipItem.drawPps)) : 0
            x: clipBackground.width - width
        }

        Rectangle {
            objectName: "effectDropOverlay"
            z: 4
            anchors.fill: parent
            visible: clipItem.effectDropTarget
            color: Qt.rgba(Theme.clipEffect.r, Theme.clipEffect.g, Theme.clipEffect.b, 0.28)
        }
    }

    // ---- move area: hover, selection, moving and the clip menu

    MouseArea {
        id: clipMouse
        objectName: "clipMouse"

        property int originTrack: clipItem.trackIndex
        property int originClip: clipItem.clipIndex
        property real moveOriginX: 0
        property bool didDrag: false
        property bool moving: false
        readonly property var contextMenu: menuLoader.item
        readonly property bool overHandle: leftTrimMouse.containsMouse || rightTrimMouse.containsMouse
                                           || clipItem._fadeDotHovered

        z: 2
        anchors.fill: clipBackground
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        enabled: !clipItem._handlePressed
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: drag.active ? Qt.ClosedHandCursor : overHandle ? Qt.BlankCursor : Qt.OpenHandCursor
        drag.target: clipItem
        drag.axis: Drag.XAndYAxis
        drag.threshold: 8
        // The clip stays under the pointer where it was grabbed, without losing the threshold's travel.
        drag.smoothed: false
        drag.minimumX: Theme.clipSelectionRingWidth
        drag.minimumY: -Math.max(clipItem.trackRow ? clipItem.trackRow.height : 0,
                                 clipItem.panel ? clipItem.panel.totalTracksHeight() : 0)
        drag.maximumY: Math.max(2 * (clipItem.trackRow ? clipItem.trackRow.height : 0),
                                clipItem.panel ? clipItem.panel.totalTracksHeight() : 0)

        function select(modifiers) {
            if (modifiers & Qt.ShiftModifier)
                EditorState.addToSelection(clipItem.trackIndex, clipItem.clipIndex)
            else
                EditorState.selectClip(clipItem.trackIndex, clipItem.clipIndex)
        }

        onPressed: (mouse) => {
            if (clipItem.panel && typeof clipItem.panel.takeFocus === "function")
                clipItem.panel.takeFocus()
            originTrack = clipItem.trackIndex
            originClip = clipItem.clipIndex
            moveOriginX = (clipItem.clipData.start || 0) * clipItem.pxPerSecond + Theme.clipSelectionRingWidth
            didDrag = false
            moving = false
            if (mouse.button === Qt.RightButton) {
                if (!clipItem.selected)
                    EditorState.selectClip(clipItem.trackIndex, clipItem.clipIndex)
                menuLoader.active = true
                menuLoader.item.popup()
                return
            }
            select(mouse.modifiers)
        }
        onPositionChanged: {
            if (!pressed || !drag.active)
                return
            didDrag = true
            if (!moving) {
                moving = true
                clipItem.panel.beginMoveFollow(originTrack, originClip)
            }
            clipItem.updateMovePreview()
        }
        onReleased: {
            const moved = drag.active || didDrag
            didDrag = false
            moving = false
            // Everything the edit needs is taken now: the edit rebuilds the track list, and a move
            // to another track destroys this item before the call returns.
            const panel = clipItem.panel
            const fromTrack = originTrack
            const fromClip = originClip
            const outlineShown = panel.dropTrackIndex >= 0
            // The start the landing outline showed, snapped as the user saw it.
            const newStart = outlineShown ? panel.dropStartSeconds
                                          : Math.max(0, (clipItem.x - Theme.clipSelectionRingWidth) / clipItem.pxPerSecond)
            const target = clipItem._rowUnderCentre()
            panel.clearMoveFollow()
            panel.clearLandingPreview()
            if (!moved)
                return
            clipItem.y = Theme.clipSelectionRingWidth
            if (target >= 0 && target !== fromTrack)
                EditorState.moveClipToTrack(fromTrack, fromClip, target, newStart)
            else
                EditorState.moveClip(fromTrack, fromClip, newStart)
            // Nothing after the edit: this item may be gone.
        }
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton || didDrag)
                return
            select(mouse.modifiers)
        }
        onCanceled: {
            didDrag = false
            moving = false
            if (clipItem.panel) {
                clipItem.panel.clearMoveFollow()
                clipItem.panel.clearLandingPreview()
            }
        }

        // Made at the first right press: one menu per clip item would cost every refresh.
        Loader {
            id: menuLoader
            active: false
            sourceComponent: Component {
                ThemedContextMenu {
                    id: clipContextMenu
                    objectName: "clipContextMenu"

                    ThemedMenuItem {
                        objectName: "menuSplit"
                        text: qsTr("Split at current time")
                        icon.name: Theme.icons.scissors
                        onTriggered: EditorState.splitAtPlayhead()
                    }
                    ThemedMenuItem {
                        objectName: "menuSeparateAudio"
                        text: qsTr("Separate audio")
                        icon.name: Theme.icons.audioLines
                        visible: clipItem.trackType === "video" && EditorState.separateAudioAvailable
                        onTriggered: EditorState.separateAudioFromSelection()
                    }
                    ThemedMenuItem {
                        objectName: "menuUnlink"
                        text: qsTr("Unlink")
                        icon.name: Theme.icons.unlink
                        visible: clipItem.clipData.linked === true && EditorState.unlinkAvailable
                        onTriggered: EditorState.unlinkSelectedClips()
                    }
                    ThemedMenuSeparator {}
                    ThemedMenuItem {
                        objectName: "menuCut"
                        text: qsTr("Cut")
                        icon.name: Theme.icons.scissors
                        onTriggered: EditorState.cutSelection()
                    }
                    ThemedMenuItem {
                        objectName: "menuCopy"
                        text: qsTr("Copy")
                        icon.name: Theme.icons.copy
                        onTriggered: EditorState.copySelection()
                    }
                    ThemedMenuItem {
                        objectName: "menuDuplicate"
                        text: qsTr("Duplicate")
                        icon.name: Theme.icons.copyPlus
                        onTriggered: EditorState.duplicateSelectedClip()
                    }
                    ThemedMenuSeparator {}
                    ThemedMenuItem {
                        objectName: "menuDelete"
                        text: qsTr("Delete")
                        icon.name: Theme.icons.trash
                        onTriggered: EditorState.deleteSelectedClip()
                    }
                }
            }
        }
    }

    // ---- trim handles

    TrimHandle {
        id: leftTrimHandle
        objectName: "leftTrimHandle"
        side: -1
        anchors.left: clipBackground.left
        hoverHandler: leftTrimHover
        mouseArea: leftTrimMouse

        HoverHandler {
            id: leftTrimHover
            margin: 10
            cursorShape: Qt.BlankCursor
        }
        TrimMouse {
            id: leftTrimMouse
            objectName: "leftTrimMouse"
            outsideReach: clipItem._trimOutsideReach(-1)
            x: -outsideReach
            onPositionChanged: (mouse) => {
                if (!pressed || !clipItem._handleGestureOpen(leftTrimMouse))
                    return
                const t = mapToItem(clipItem.trackRow, mouse.x, 0).x / clipItem.pxPerSecond
                const end = (clipItem.clipData.start || 0) + (clipItem.clipData.duration || 0)
                const newStart = Math.min(t, end - clipItem.minDurationSeconds)
                EditorState.trimClipLeft(clipItem.trackIndex, clipItem.clipIndex, Math.max(0, newStart))
            }
        }
        LazyToolTip {
            text: qsTr("Drag to trim the start")
            shown: clipItem.showTrimHandles && (leftTrimMouse.containsMouse || leftTrimHover.hovered) && !leftTrimMouse.pressed
        }
    }
    TrimHandle {
        id: rightTrimHandle
        objectName: "rightTrimHandle"
        side: 1
        anchors.right: clipBackground.right
        hoverHandler: rightTrimHover
        mouseArea: rightTrimMouse

        HoverHandler {
            id: rightTrimHover
            margin: 10
            cursorShape: Qt.BlankCursor
        }
        TrimMouse {
            id: rightTrimMouse
            objectName: "rightTrimMouse"
            // Measured from the clip's edge: the bar narrows under the pointer, the area does not.
            outsideReach: clipItem._trimOutsideReach(1)
            x: parent.width - Theme.clipTrimHandleWidth - 4
            onPositionChanged: (mouse) => {
                if (!pressed || !clipItem._handleGestureOpen(rightTrimMouse))
                    return
                const t = mapToItem(clipItem.trackRow, mouse.x, 0).x / clipItem.pxPerSecond
                const newEnd = Math.max(t, (clipItem.clipData.start || 0) + clipItem.minDurationSeconds)
                EditorState.trimClipRight(clipItem.trackIndex, clipItem.clipIndex, newEnd)
            }
        }
        LazyToolTip {
            text: qsTr("Drag to trim the end")
            shown: clipItem.showTrimHandles && (rightTrimMouse.containsMouse || rightTrimHover.hovered) && !rightTrimMouse.pressed
        }
    }

    // ---- fade dots

    // Shown on a selected clip alone, and made only for it while it is in view: every clip would
    // otherwise carry two dots with their areas, handlers and tool tips that nobody can reach. A
    // box that is still being drawn makes none, so that a step over many clips stays cheap; they
    // come when it is let go.
    readonly property bool _fadeDotsShown: timelineFadeHandles && selected && inView && !_boxSelecting
    readonly property var _fadeDots: fadeDotsLoader.item
    readonly property bool _fadeDotPressed: _fadeDots !== null && _fadeDots.pressed
    readonly property bool _fadeDotHovered: _fadeDots !== null && _fadeDots.hovered
    Loader {
        id: fadeDotsLoader
        z: 40
        anchors.fill: parent
        active: clipItem._fadeDotsShown
        sourceComponent: Component {
            Item {
                readonly property bool pressed: fadeInMouse.pressed || fadeOutMouse.pressed
                readonly property bool hovered: fadeInMouse.containsMouse || fadeOutMouse.containsMouse

                FadeDot {
                    id: fadeInHandle
                    objectName: "fadeInHandle"
                    mouseArea: fadeInMouse
                    restX: Math.max(0, Math.min(clipItem.drawWidth - 13, (clipItem.clipData.fadeIn || 0) * clipItem.drawPps - 6.5))

                    FadeMouse {
                        id: fadeInMouse
                        objectName: "fadeInMouse"
                        onPositionChanged: (mouse) => {
                            if (!pressed || !clipItem._handleGestureOpen(fadeInMouse))
                                return
                            const px = Math.max(0, Math.min(clipItem.width, mapToItem(clipItem, mouse.x, 0).x))
                            fadeInHandle.x = Math.min(clipItem.width - 13, px - 6.5)
                            EditorState.previewSetClipFade(clipItem.trackIndex, clipItem.clipIndex, px / clipItem.pxPerSecond,
                                                           clipItem.clipData.fadeOut || 0)
                        }
                    }
                    LazyToolTip {
                        text: qsTr("Fade in %1s").arg(Number(clipItem.clipData.fadeIn || 0).toFixed(2))
                        shown: fadeInMouse.pressed || fadeInMouse.containsMouse
                    }
                }
                FadeDot {
                    id: fadeOutHandle
                    objectName: "fadeOutHandle"
                    mouseArea: fadeOutMouse
                    restX: Math.max(0, Math.min(clipItem.drawWidth - 13,
                                                clipItem.drawWidth - (clipItem.clipData.fadeOut || 0) * clipItem.drawPps - 6.5))

                    FadeMouse {
                        id: fadeOutMouse
                        objectName: "fadeOutMouse"
                        onPositionChanged: (mouse) => {
                            if (!pressed || !clipItem._handleGestureOpen(fadeOutMouse))
                                return
                            const px = Math.max(0, Math.min(clipItem.width, mapToItem(clipItem, mouse.x, 0).x))
                            fadeOutHandle.x = Math.max(0, px - 6.5)
                            EditorState.previewSetClipFade(clipItem.trackIndex, clipItem.clipIndex, clipItem.clipData.fadeIn || 0,
                                                           Math.max(0, (clipItem.width - px) / clipItem.pxPerSecond))
                        }
                    }
                    LazyToolTip {
                        text: qsTr("Fade out %1s").arg(Number(clipItem.clipData.fadeOut || 0).toFixed(2))
                        shown: fadeOutMouse.pressed || fadeOutMouse.containsMouse
                    }
                }
            }
        }
    }

    // A trim bar at one edge of the body: thin under the pointer, invisible on an unselected clip
    // (which still takes hover and presses, so that every clip shows the trim pointer).
    component TrimHandle: Rectangle {
        property int side: -1
        property var hoverHandler: null
        property var mouseArea: null
        readonly property bool active: mouseArea !== null && (mouseArea.containsMouse || mouseArea.pressed)
                                       || hoverHandler !== null && hoverHandler.hovered

        z: 30
        anchors.top: clipBackground.top
        anchors.bottom: clipBackground.bottom
        width: active ? Math.max(2, Theme.clipTrimHandleWidth * 0.35) : Theme.clipTrimHandleWidth
        color: clipItem.showTrimHandles ? Theme.primary : "transparent"
        opacity: !clipItem.showTrimHandles ? 0 : active ? 1.0 : 0.85
        Behavior on opacity {
            enabled: clipItem.showTrimHandles && !clipItem._boxSelecting
            NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing }
        }
        Behavior on width {
            enabled: clipItem.showTrimHandles
            NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing }
        }
    }

    // The hit area of a trim bar: 10 px beyond the clip's edge, 4 px beyond the resting bar's inner
    // edge (the trim reach), 6 px below the clip; its top leaves the corner to the fade dot when the
    // clip can show one.
    component TrimMouse: MouseArea {
        id: trimArea
        readonly property real topInset: clipItem.timelineFadeHandles && clipItem.showTrimHandles ? 16 : -6

        property real outsideReach: 10

        y: topInset
        width: Theme.clipTrimHandleWidth + 4 + outsideReach
        height: parent.height - topInset + 6
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.BlankCursor
        onPressed: {
            clipItem._beginHandleGesture(trimArea)
            if (!clipItem.selected)
                EditorState.selectClip(clipItem.trackIndex, clipItem.clipIndex)
            EditorState.beginPreviewDrag()
        }
        onReleased: clipItem._endHandleGesture(trimArea, true)
        onCanceled: clipItem._endHandleGesture(trimArea, false)
        Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape && pressed }
        Keys.onEscapePressed: clipItem._endHandleGesture(trimArea, false)
    }

    // A fade dot at the top of the clip: its centre marks where the fade ends (fade-in) or begins
    // (fade-out); while pressed the drag places it.
    component FadeDot: Rectangle {
        property var mouseArea: null
        property real restX: 0

        z: 40
        y: 2
        width: 13
        height: 13
        radius: 6.5
        visible: clipItem.drawWidth > 26
        color: Theme.primary
        border.width: 2
        border.color: Theme.onMedia

        Binding on x {
            value: restX
            when: !(mouseArea && mouseArea.pressed)
            restoreMode: Binding.RestoreNone
        }
    }

    component FadeMouse: MouseArea {
        id: fadeArea
        z: 1
        anchors.fill: parent
        anchors.margins: -6
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.SizeHorCursor
        onPressed: {
            clipItem._beginHandleGesture(fadeArea)
            EditorState.beginPreviewDrag(qsTr("Adjust fade"))
        }
        onReleased: clipItem._endHandleGesture(fadeArea, true)
        onCanceled: clipItem._endHandleGesture(fadeArea, false)
        Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape && pressed }
        Keys.onEscapePressed: clipItem._endHandleGesture(fadeArea, false)

        HoverHandler { cursorShape: Qt.SizeHorCursor }
    }

    // A line of the clip's texts, cut with an ellipsis only while it is wider than its room; it
    // keeps its own width while it fits, so that a zoom step draws no text anew.
    // A line that is not shown keeps no width: a zoom step passes it by.
    component ClipText: ClipLabel {
        property bool shown: true
        visible: shown
        width: shown ? Math.min(implicitWidth, parent.width) : 0
        font.family: Theme.fontFamily
    }

    // A fade ramp: the dimmed triangle over the fade's span (its tall edge at the clip's edge) and
    // its slope line. Drawn by rotated rectangles cut to the ramp, so that a zoom step moves a few
    // nodes and paints nothing.
    component FadeRamp: Item {
        id: ramp
        property bool mirrored: false
        readonly property real _slope: Math.sqrt(width * width + height * height)
        readonly property real _angle: -Math.atan2(height, width) * 180 / Math.PI
        // From the slope to the far corner of the triangle, with a pixel to spare.
        readonly property real _depth: _slope > 0 ? width * height / _slope + 2 : 0

        z: 2
        y: 0
        height: clipBackground.height
        visible: width > 0.5
        clip: true
        transform: Scale { xScale: ramp.mirrored ? -1 : 1; origin.x: ramp.width / 2 }

        Rectangle {
            visible: ramp.visible
            antialiasing: true
            color: Qt.rgba(0, 0, 0, 0.38)
            width: ramp._slope
            height: ramp._depth
            y: ramp.height - height
            transformOrigin: Item.BottomLeft
            rotation: ramp._angle
        }
        Rectangle {
            visible: ramp.visible
            antialiasing: true
            color: Qt.rgba(1, 1, 1, 0.9)
            width: ramp._slope
            height: 1.5
            y: ramp.height - height / 2
            transformOrigin: Item.Left
            rotation: ramp._angle
        }
    }
}
