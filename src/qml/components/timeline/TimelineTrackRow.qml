import QtQuick
import Tovel
import "TimelineMath.js" as TimelineMath

// One track of the timeline panel: a tinted row of its track's height hosting a clip item per clip
// and, over each joint of two clips on a video or shape track, the transition region that shows,
// selects or adds the transition between them. Everything is read by index from the panel's tracks.
Rectangle {
    id: trackRow

    property var panel: null
    property var timelineColumn: null
    required property int index
    readonly property int trackIndex: index
    // The track as last taken: the panel's list keeps a track's object while nothing of it changed,
    // and a var property announces even the same object, so the row takes only another one and the
    // clip items and regions of an unchanged row hear nothing.
    property var track: _emptyTrack
    readonly property var _emptyTrack: ({ type: "", clips: [] })
    readonly property var _listedTrack: panel && panel.tracks[trackIndex] ? panel.tracks[trackIndex] : _emptyTrack
    on_ListedTrackChanged: if (_listedTrack !== track) track = _listedTrack
    Component.onCompleted: track = _listedTrack
    readonly property var clips: track.clips || []
    // Read by every clip item and joint: these announce only a change.
    readonly property string trackType: track.type || ""
    readonly property bool showWaveform: track.showWaveform === true
    // The row's selected clips as ",c1,c2,", which announces only a change of this row's selection.
    readonly property string selectedClipsText: panel && panel.selectedClipsByTrack[trackIndex] !== undefined
                                                ? panel.selectedClipsByTrack[trackIndex] : ","
    // The track's transitions as text, which announces only a change: a joint's region asks for its
    // transition again only then or when its own clips changed. Empty when the list does not say.
    readonly property string transitionsText: track.transitions !== undefined ? JSON.stringify(track.transitions) : ""
    // The left clip of the selected transition where it is this row's, else -1. The controller
    // announces the selected transition with every refresh; this announces only a change of it,
    // so that the joints hear nothing of a refresh that left it as it was.
    readonly property int selectedTransitionLeftClip: EditorState.selectedTransitionTrack === trackIndex
                                                      ? EditorState.selectedTransitionLeftClip : -1

    // Whether the row lies in the view's height, or near it: the clips and joints of a row away
    // from it are transparent and do not follow zoom or scroll steps.
    readonly property bool rowInView: !panel || panel.timelineRowsViewH === undefined
                                      || TimelineMath.spanInView(y, height, panel.timelineRowsViewY, panel.timelineRowsViewH,
                                                                 Theme.trackHeightVideo)

    objectName: "trackRow" + trackIndex
    height: panel ? panel.trackHeight(trackIndex) : 0
    color: Qt.rgba(Theme.panelAccent.r, Theme.panelAccent.g, Theme.panelAccent.b, trackHover.hovered ? 0.5 : 0.22)
    Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

    HoverHandler { id: trackHover }

    // Drops of every kind the library panels drag, also over the row's clips (they take no drags).
    DropArea {
        id: rowDrop
        objectName: "rowDrop"
        anchors.fill: parent
        keys: ["text/plain", "application/x-tovel-effect", "application/x-tovel-audio-effect",
               "application/x-tovel-shape", "application/x-tovel-transition"]

        function carries(drop, key) {
            return drop.keys.indexOf(key) >= 0
        }
        function isTransitionDrag(drop) { return carries(drop, "application/x-tovel-transition") }
        function isEffectDrag(drop) { return carries(drop, "application/x-tovel-effect") }
        function isAudioEffectDrag(drop) { return carries(drop, "application/x-tovel-audio-effect") }
        function isShapeDrag(drop) { return carries(drop, "application/x-tovel-shape") }
        function assetIndexFromDrop(drop) { return trackRow.panel.assetIndexFromDrop(drop) }
        // The pointer in the panel-level media target's frame, which the media decision measures in.
        function targetY(drop) {
            const target = trackRow.panel.assetDropTarget
            return target ? rowDrop.mapToItem(target, drop.x, drop.y).y : drop.y
        }

        function updateAssetPreview(drop) {
            const panel = trackRow.panel
            if (isTransitionDrag(drop)) {
                panel.clearLandingPreview()
                panel.clearEffectDropHighlight()
                return
            }
            if (isEffectDrag(drop) || isAudioEffectDrag(drop)) {
                panel.updateEffectDropHighlight(trackRow.trackIndex, drop.x)
                return
            }
            panel.clearEffectDropHighlight()
            const time = Math.max(0, drop.x / panel.pxPerSecond)
            if (isShapeDrag(drop)) {
                if (trackRow.track.type === "shape")
                    panel.showLandingPreview(trackRow.trackIndex, time, 5.0)
                else
                    panel.clearLandingPreview()
                return
            }
            const asset = assetIndexFromDrop(drop)
            if (asset < 0 || !EditorState.trackAcceptsAsset(trackRow.trackIndex, asset) || !panel.timelineHasClips())
                return
            const y = targetY(drop)
            const slop = panel.assetDropTopSlop
            if ((slop > 0 && y < slop) || panel.trackIndexAtY(y - slop) !== trackRow.trackIndex)
                return
            panel.showLandingPreview(trackRow.trackIndex, time, panel.assetDurationSeconds(asset))
        }

        onEntered: (drag) => updateAssetPreview(drag)
        onPositionChanged: (drag) => updateAssetPreview(drag)
        onExited: {
            trackRow.panel.clearLandingOutline()
            trackRow.panel.clearEffectDropHighlight()
        }
        onDropped: (drop) => {
            drop.accept(Qt.CopyAction)
            const panel = trackRow.panel
            const row = trackRow.trackIndex
            if (isTransitionDrag(drop)) {
                panel.applyTransitionDrop(row, drop.x, drop.getDataAsString("application/x-tovel-transition"))
            } else if (isEffectDrag(drop) || isAudioEffectDrag(drop)) {
                const audio = !isEffectDrag(drop)
                const id = drop.getDataAsString(audio ? "application/x-tovel-audio-effect" : "application/x-tovel-effect")
                const clip = panel.clipIndexAtPosition(row, drop.x)
                panel.clearEffectDropHighlight()
                if (clip < 0 || !id)
                    return
                if (audio)
                    EditorState.addAudioEffect(row, clip, id)
                else
                    EditorState.addEffect(row, clip, id)
                EditorState.selectClip(row, clip)
            } else if (isShapeDrag(drop)) {
                const id = drop.getDataAsString("application/x-tovel-shape")
                panel.clearLandingPreview()
                EditorState.addShapeClipAt(id, row, Math.max(0, drop.x / panel.pxPerSecond))
            } else {
                const asset = assetIndexFromDrop(drop)
                if (asset < 0)
                    return
                const y = targetY(drop)
                panel.clearLandingPreview()
                panel.performAssetDrop(asset, drop.x, y)
            }
        }
    }

    // The new-track bar over the first row while a media drag would create a track.
    Rectangle {
        visible: trackRow.panel && trackRow.panel.dropCreatesNewTrack && trackRow.trackIndex === 0
        z: 6
        anchors.top: parent.top
        width: parent.width
        height: 3
        color: Theme.primary
    }
    // The landing outline of a dragged clip or asset.
    Rectangle {
        visible: trackRow.panel && trackRow.panel.dropTrackIndex === trackRow.trackIndex
        z: 5
        x: trackRow.panel ? trackRow.panel.dropStartSeconds * trackRow.panel.pxPerSecond : 0
        width: trackRow.panel ? trackRow.panel.dropDurationSeconds * trackRow.panel.pxPerSecond : 0
        height: parent.height
        radius: Theme.radiusSm
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
        border.width: 2
        border.color: Theme.primary
    }

    // Both repeaters follow it: an edit makes items only for the clips it added. It also lays the
    // items out at the panel's scale, so that a zoom or scroll step reaches only those near the view.
    TimelineRowClips {
        id: rowClips
        clips: trackRow.clips
        selectedClips: trackRow.selectedClipsText
        pixelsPerSecond: trackRow.panel ? trackRow.panel.pxPerSecond : 0
        viewX: trackRow.panel ? trackRow.panel.timelineViewX || 0 : 0
        viewWidth: trackRow.panel ? trackRow.panel.timelineViewW || 0 : 0
        viewMargin: Theme.pixelsPerSecondBase * 5
        rowNearView: trackRow.rowInView
        itemInset: Theme.clipSelectionRingWidth
        itemMinWidth: Theme.clipMinWidth
    }

    Repeater {
        model: rowClips
        // The item's own properties take the model's roles as they are: no binding stands between.
        delegate: TimelineClipItem {
            required rowClip
            required rowSelected
            required rowNearView
            required rowX
            required rowWidth
            required rowPps
            required rowViewX
            required rowViewW
            required rowLeftGap
            required rowRightGap
            rowLaid: true
            panel: trackRow.panel
            timelineColumn: trackRow.timelineColumn
            trackIndex: trackRow.trackIndex
        }
    }

    Repeater {
        model: rowClips
        delegate: Item {
            id: transitionRegion
            required property int index
            required property bool jointNearView
            required property real jointX
            required property real jointWidth
            required property real jointPps
            // The joint's two clips as the row's model gives them: it tells a joint only when
            // either is another clip or another object (the panel's list keeps a clip's object
            // while it did not change), so that an edit reaches the joints of its clips alone.
            required property var rowClip
            required property int jointPartner
            required property var jointPartnerClip
            readonly property int leftClipIndex: index
            readonly property string trackType: trackRow.trackType
            readonly property bool takesTransitions: trackType === "video" || trackType === "shape"
            // The joint's clips as last taken.
            property int partnerIndex: -1
            property var leftClip: null
            property var rightClip: null
            readonly property bool clipsLinked: partnerIndex >= 0
            // Read again with every change of the joint's clips, the track's transitions or the
            // selected transition: the controller's lookup itself announces nothing. An equal
            // answer keeps the old object.
            property var transitionData: ({})
            // Whether either clip of the joint is another object now.
            function _takeClips() {
                const partner = takesTransitions ? jointPartner : -1
                const left = rowClip || null
                const right = partner >= 0 ? jointPartnerClip || null : null
                const changed = left !== leftClip || right !== rightClip
                partnerIndex = partner
                if (left !== leftClip)
                    leftClip = left
                if (right !== rightClip)
                    rightClip = right
                return changed
            }
            function _readTransition() {
                const data = clipsLinked ? EditorState.transitionBetweenClips(trackRow.trackIndex, leftClipIndex) : ({})
                if (!TimelineMath.sameData(data, transitionData))
                    transitionData = data
            }
            onRowClipChanged: if (_takeClips()) _readTransition()
            onJointPartnerChanged: if (_takeClips()) _readTransition()
            onJointPartnerClipChanged: if (_takeClips()) _readTransition()
            // Where the list does not say which transitions the track has, every change of the
            // row's clips may have changed the joint's.
            readonly property var _rowClips: trackRow.transitionsText === "" ? trackRow.clips : null
            on_RowClipsChanged: if (_rowClips !== null) _readTransition()
            readonly property string _transitionsText: trackRow.transitionsText
            on_TransitionsTextChanged: _readTransition()
            // Read again when the row's selected transition moves.
            readonly property int _selectedTransitionLeftClip: trackRow.selectedTransitionLeftClip
            on_SelectedTransitionLeftClipChanged: _readTransition()
            onTakesTransitionsChanged: { _takeClips(); _readTransition() }
            // A clip added or removed before the joint moves it to another index.
            onLeftClipIndexChanged: { _takeClips(); _readTransition() }
            Component.onCompleted: {
                _takeClips()
                _readTransition()
                rowClips.setJointSpan(index, span.start, span.end)
                if (live)
                    _metView = true
                _partCount = pressParts.length
            }
            readonly property bool hasTransition: transitionData !== null && transitionData !== undefined
                                                  && Object.keys(transitionData).length > 0
            readonly property string transitionName: TimelineMath.transitionName(transitionData, qsTr("Crossfade"))
            readonly property bool transitionSelected: trackRow.selectedTransitionLeftClip === leftClipIndex
            readonly property var span: TimelineMath.regionSpan(leftClip, rightClip, transitionData)
            readonly property real regionStart: span.start
            readonly property real regionEnd: span.end
            // The row's model places the region by its span (read from the span itself: the
            // bindings of its parts may not have followed yet).
            onSpanChanged: rowClips.setJointSpan(index, span.start, span.end)
            readonly property bool showRegion: takesTransitions && clipsLinked && regionEnd > regionStart
            // Near the view: only such a region is shown and takes presses (see the clip items).
            // The row's model tells only such a region its place, so that the others hear
            // nothing of a zoom or scroll step.
            readonly property bool live: jointNearView
            // Whether the region came near the view once: only then are its press parts laid out
            // and its hatch painted.
            property bool _metView: false
            onLiveChanged: if (live) _metView = true
            x: jointX
            width: jointWidth

            // Below the name bands of its clips, which it would cover.
            readonly property real _itemHeight: Math.max(0, trackRow.height - 2 * Theme.clipSelectionRingWidth)
            readonly property real _bandHeight: Math.max(TimelineMath.nameBandHeight(leftClip, _itemHeight, Theme.clipHeaderBandHeight),
                                                         TimelineMath.nameBandHeight(rightClip, _itemHeight, Theme.clipHeaderBandHeight))

            objectName: "transitionRegion" + leftClipIndex
            visible: showRegion
            // Away from the view only transparent, as the clip items are.
            opacity: live ? 1 : 0
            z: 10
            y: Theme.clipSelectionRingWidth + _bandHeight
            height: Math.max(0, _itemHeight - _bandHeight)

            Rectangle {
                id: regionBody
                anchors.fill: parent
                radius: Theme.radiusSm
                border.color: Theme.transitionOverlap
                border.width: transitionRegion.transitionSelected ? 2 : 1
                color: Qt.rgba(Theme.transitionOverlap.r, Theme.transitionOverlap.g, Theme.transitionOverlap.b,
                               transitionRegion.transitionSelected ? 0.85 : transitionRegion.hasTransition ? 0.65 : 0.35)

                // Painted wider than the region and cut to it, so that a zoom step repaints the
                // hatch only when it crosses a painted width, and a region coming back into view
                // shows what it painted.
                Item {
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    visible: transitionRegion._metView

                    Canvas {
                        id: hatch
                        property real _paintedWidth: -1
                        property real _paintedHeight: -1
                        width: TimelineMath.paintedWidth(parent.width)
                        height: parent.height
                        opacity: 0.35
                        onWidthChanged: requestPaint()
                        onHeightChanged: requestPaint()
                        onVisibleChanged: if (visible && (width !== _paintedWidth || height !== _paintedHeight)) requestPaint()
                        onPaint: {
                            _paintedWidth = width
                            _paintedHeight = height
                            const ctx = getContext("2d")
                            ctx.clearRect(0, 0, width, height)
                            ctx.strokeStyle = Theme.onMedia
                            ctx.lineWidth = 1
                            ctx.beginPath()
                            for (let x = -height; x < width; x += 6) {
                                ctx.moveTo(x, height)
                                ctx.lineTo(x + height, 0)
                            }
                            ctx.stroke()
                        }
                    }
                }
                // Not a Text: see ClipLabel.
                ClipLabel {
                    objectName: "transitionLabel"
                    anchors.centerIn: parent
                    visible: regionBody.width >= 28
                    text: transitionRegion.transitionName.length > 0 ? transitionRegion.transitionName.charAt(0) : "≫"
                    color: Theme.onMedia
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeTiny
                    font.bold: true
                }
            }
            // A transition dropped on a shown region goes to the region's own joint.
            DropArea {
                objectName: "transitionDrop"
                anchors.fill: parent
                enabled: transitionRegion.showRegion
                keys: ["application/x-tovel-transition"]
                onDropped: (drop) => {
                    drop.accept(Qt.CopyAction)
                    const kind = drop.getDataAsString("application/x-tovel-transition")
                    if (kind)
                        EditorState.addTransition(trackRow.trackIndex, transitionRegion.leftClipIndex, kind, 0.5)
                }
            }

            // The region takes presses only between its clips' trim bands: an edge is for trimming.
            // They are laid out from the span at the row's scale, where the row's model places the
            // region, so that a zoom step makes them once (not for each of place, width and scale)
            // and a region leaving or coming back into view keeps them (transparent with the region).
            readonly property real trimReach: Theme.clipTrimHandleWidth + 4
            readonly property var pressParts: {
                if (!showRegion || !_metView)
                    return []
                const pps = jointPps
                const ring = Theme.clipSelectionRingWidth
                const left = span.start * pps
                const right = left + Math.max(rowClips.jointMinWidth, (span.end - span.start) * pps)
                const items = [leftClip, rightClip].map(c => c ? TimelineMath.clipItemSpan(c.start, c.duration, pps,
                                                                                           ring, Theme.clipMinWidth) : null)
                return TimelineMath.regionPressParts(left, right, items, trimReach)
            }
            property int _hoveredParts: 0
            readonly property bool containsMouse: _hoveredParts > 0
            // The areas made only grow in number: a repeater by the parts' count would make them
            // all anew whenever a zoom step changes it (even for a moment, as the region's place and
            // the scale follow one after the other). Those beyond the parts are hidden and take
            // nothing. A region away from the view keeps its (transparent) areas, so that coming
            // back on a scroll makes none anew.
            property int _partCount: 0
            onPressPartsChanged: if (pressParts.length > _partCount) _partCount = pressParts.length

            // By count: a zoom step moves the parts and keeps their areas.
            Repeater {
                model: transitionRegion._partCount
                delegate: MouseArea {
                    required property int index
                    readonly property bool _inUse: index < transitionRegion.pressParts.length
                    readonly property var part: _inUse ? transitionRegion.pressParts[index] : null
                    objectName: "transitionMouse"
                    visible: _inUse
                    enabled: _inUse
                    x: part ? part.x : 0
                    width: part ? part.width : 0
                    height: transitionRegion.height
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    acceptedButtons: Qt.LeftButton
                    onContainsMouseChanged: transitionRegion._hoveredParts += containsMouse ? 1 : -1
                    Component.onDestruction: if (containsMouse) transitionRegion._hoveredParts -= 1
                    onPressed: trackRow.panel.takeFocus()
                    onClicked: {
                        if (transitionRegion.hasTransition)
                            EditorState.selectTransition(trackRow.trackIndex, transitionRegion.leftClipIndex)
                        else
                            EditorState.addTransition(trackRow.trackIndex, transitionRegion.leftClipIndex, "crossfade", 0.5)
                    }
                }
            }
            // The label comes from an installed package: the tooltip shows it as plain text.
            LazyToolTip {
                objectName: "transitionToolTip"
                delay: 400
                shown: transitionRegion.containsMouse && transitionRegion.hasTransition
                text: transitionRegion.transitionName
            }
        }
    }
}
