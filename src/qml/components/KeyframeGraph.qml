import QtQuick
import Tovel
import "KeyframeGraphMath.js" as KeyMath

// The keyframe strip above the tracks: one curve per animated property of the selected clip on
// the timeline's own time axis, with chips that show or hide each curve, the detected beat grid and
// hits behind them, and the gestures that add keys, move them and shape their tangents. Every edit
// goes through EditorState; while a drag runs the strip draws a frozen copy of its series, so the
// change notifications of the live calls never rebuild the item under the pointer.
Item {
    id: graph
    objectName: "keyframeGraph"

    property real pxPerSecond: 50
    property real contentX: 0
    property real contentWidth: 800
    property real labelsWidth: Theme.trackLabelsWidth
    property string propertiesTab: ""

    readonly property bool hasClip: EditorState.selectedTrack >= 0 && EditorState.selectedClip >= 0
    property var clip: EditorState.selectedClipData
    readonly property real clipStart: clip && clip.start ? clip.start : 0
    readonly property real clipDuration: Math.max(0.1, clip && clip.duration ? clip.duration : 1)

    property real laneHeight: 88
    readonly property real minLaneHeight: 60
    readonly property real maxLaneHeight: 460
    readonly property bool curveEditing: laneHeight >= 140
    readonly property real defaultHandleSeconds: KeyMath.defaultHandleSeconds

    visible: (propertiesTab === "transform" || propertiesTab === "effects") && hasClip && !!clip
             && allSeries.length > 0
    height: visible ? laneHeight : 0

    // ---- series

    readonly property var allSeries: _buildSeries(clip, EditorState.keyframeGraphHiddenProperties)
    readonly property var series: draggingKey ? frozenSeries : allSeries.filter(e => e.shown)

    property string focusedProp: ""
    readonly property int focusedIndex: KeyMath.focusedIndex(series, focusedProp)

    // The handle lists change only when their content does: a drag's switch to the frozen copy of
    // the same series leaves them, and with them the diamond under the pointer, as they are.
    property var keyHandles: []
    property var tangentHandles: []
    readonly property int keyCount: keyHandles.length
    property string _keySignature: ""
    property string _tangentSignature: ""

    // ---- beat layer

    readonly property var beats: EditorState.beatAnalysis
    readonly property bool analyzed: !!beats && Number(beats.rangeDuration) > 0
    readonly property bool hasGrid: EditorState.beatGridVisible && !!beats && !!beats.beats && beats.beats.length > 0
    readonly property bool hasOnsets: EditorState.onsetsVisible && !!beats && !!beats.onsets && beats.onsets.length > 0
    readonly property real bpm: beats && beats.bpm ? Number(beats.bpm) : 0

    // ---- drag state

    property bool draggingKey: false
    property var frozenSeries: []
    property string dragProp: ""
    property int dragIndex: -1
    property real dragSeconds: 0
    property real dragValue: 0
    property int dragTangentIndex: -1
    property real dragTangentInDx: 0
    property real dragTangentInDy: 0
    property real dragTangentOutDx: 0
    property real dragTangentOutDy: 0

    readonly property string statusText: {
        const keys = keyCount === 0 ? qsTr("No keyframes") : keyCount + qsTr(" keyframe(s)")
        if (!EditorState.beatGridVisible || !analyzed)
            return keys
        return bpm > 0 ? keys + " · " + Math.round(bpm) + qsTr(" BPM") : keys + qsTr(" · no beat found")
    }

    function _buildSeries(clipData, hidden) {
        if (!hasClip || !clipData || clipData.kind === undefined)
            return []
        const track = EditorState.selectedTrack
        const index = EditorState.selectedClip
        const ids = EditorState.clipAnimatedProperties(track, index)
        const out = []
        for (let i = 0; i < ids.length; ++i) {
            const prop = ids[i]
            if (!supportsProperty(prop))
                continue
            const points = EditorState.clipKeyframes(track, index, prop) || []
            const base = EditorState.propertyBaseValue(track, index, prop, 0)
            const range = KeyMath.valueRange(clipData, prop, points, base)
            out.push({ prop: prop, label: chipLabel(prop), color: Theme.keyframeCurveColor(prop), points: points,
                       baseValue: base, enabled: EditorState.clipPropertyKeyframesEnabled(track, index, prop),
                       shown: (hidden || []).indexOf(prop) < 0, valueMin: range.min, valueMax: range.max })
        }
        return out
    }

    function _refreshHandles() {
        const keys = KeyMath.keyHandles(series)
        const keySignature = KeyMath.handlesSignature(keys)
        if (keySignature !== _keySignature) {
            _keySignature = keySignature
            keyHandles = keys
        }
        const grips = KeyMath.tangentHandles(series, focusedIndex, curveEditing)
        const gripSignature = KeyMath.handlesSignature(grips)
        if (gripSignature !== _tangentSignature) {
            _tangentSignature = gripSignature
            tangentHandles = grips
        }
    }
    onSeriesChanged: _refreshHandles()
    onFocusedIndexChanged: _refreshHandles()
    onCurveEditingChanged: _refreshHandles()
    Component.onCompleted: _refreshHandles()

    // ---- functions

    function effectParam(id) { return KeyMath.effectParam(clip, id) }
    function supportsProperty(id) { return hasClip && KeyMath.supportsProperty(clip, id) }
    function chipLabel(id) { return KeyMath.chipLabel(clip, id) }
    function propertyLabel(id) {
        switch (id) {
        case "x": return qsTr("X position")
        case "y": return qsTr("Y position")
        case "width": return qsTr("Width")
        case "height": return qsTr("Height")
        case "rotation": return qsTr("Rotation")
        case "opacity": return qsTr("Opacity")
        case "volume": return qsTr("Volume")
        }
        const found = effectParam(id)
        return found ? (found.effect.label || "") + " · " + (found.param.label || "") : String(id)
    }
    function valueRangeFor(id, pts, base) { return KeyMath.valueRange(clip, id, pts, base) }
    function xForSeconds(seconds) { return seconds * pxPerSecond }
    function secondsForX(x) { return x / pxPerSecond }
    function _range(entry) { return { min: entry.valueMin, max: entry.valueMax } }
    function yForValue(v, entry) { return KeyMath.yForValue(v, _range(entry), graphArea.height) }
    function valueForY(y, entry) { return KeyMath.valueForY(y, _range(entry), graphArea.height) }
    function handleSeconds(point, outgoing) { return KeyMath.handleSeconds(point, outgoing) }
    function handleValue(point, outgoing) { return KeyMath.handleValue(point, outgoing) }
    function isFocused(index) { return index === focusedIndex }
    function nearAnyBeat(seconds) { return KeyMath.nearAnyBeat(beats && beats.beats ? beats.beats : [], seconds) }

    function showBeatLayer(gridLayer) {
        if (gridLayer)
            EditorState.beatGridVisible = true
        else
            EditorState.onsetsVisible = true
        EditorState.analyzeBeats(clipStart, clipDuration)
    }

    function _clampTime(seconds) {
        return Math.max(clipStart, Math.min(clipStart + clipDuration, seconds))
    }

    // A key on the focused curve at its current value there, so inserting it keeps the animation.
    function addKeyAt(px) {
        if (focusedIndex < 0 || focusedIndex >= series.length)
            return
        const entry = series[focusedIndex]
        const seconds = _clampTime(EditorState.snapTime(secondsForX(px)))
        const value = EditorState.propertyValueAt(EditorState.selectedTrack, EditorState.selectedClip, entry.prop,
                                                  seconds, entry.baseValue)
        EditorState.showKeyframeGraphProperty(entry.prop)
        EditorState.setClipKeyframe(EditorState.selectedTrack, EditorState.selectedClip, entry.prop, seconds, value)
        focusedProp = entry.prop
    }

    // Whether a handle lies under a graph-area point: a double-click there belongs to the handle.
    function _handleNear(px, py) {
        for (let i = 0; i < keyHandles.length; ++i) {
            const h = keyHandles[i]
            const entry = series[h.seriesIndex]
            if (entry && Math.abs(xForSeconds(h.seconds) - px) <= 7 && Math.abs(yForValue(h.value, entry) - py) <= 7)
                return true
        }
        if (focusedIndex >= 0 && focusedIndex < series.length) {
            const entry = series[focusedIndex]
            for (let i = 0; i < tangentHandles.length; ++i) {
                const t = tangentHandles[i]
                const tx = xForSeconds(t.point.seconds + handleSeconds(t.point, t.outgoing))
                const ty = yForValue(handleValue(t.point, t.outgoing), entry)
                if (Math.abs(tx - px) <= 6 && Math.abs(ty - py) <= 6)
                    return true
            }
        }
        return false
    }

    // The ends of the gestures run here rather than in the delegates: the commit and the end of
    // the freeze rebuild the diamonds and grips, the one that started the gesture included.
    function chipClicked(prop, shown) {
        EditorState.toggleKeyframeGraphPropertyVisible(prop)
        if (!shown)
            focusedProp = prop
        else if (focusedProp === prop)
            focusedProp = ""
    }
    // The drag's own copy of the drawn series, so that nothing rebuilt meanwhile can reach it.
    function _copySeries(list) {
        return list.map(e => Object.assign({}, e, { points: (e.points || []).map(p => Object.assign({}, p)) }))
    }
    function beginKeyDrag(handle) {
        focusedProp = handle.prop
        frozenSeries = _copySeries(series)
        dragProp = handle.prop
        dragIndex = handle.pointIndex
        dragSeconds = handle.seconds
        dragValue = handle.value
        draggingKey = true
        EditorState.beginPreviewDrag(qsTr("Move keyframe"))
    }
    function beginTangentDrag(prop, pointIndex, p) {
        frozenSeries = _copySeries(series)
        dragProp = prop
        dragTangentIndex = pointIndex
        dragTangentInDx = KeyMath.num(p.inDx)
        dragTangentInDy = KeyMath.num(p.inDy)
        dragTangentOutDx = KeyMath.num(p.outDx)
        dragTangentOutDy = KeyMath.num(p.outDy)
        draggingKey = true
        EditorState.beginPreviewDrag(qsTr("Edit keyframe curve"))
    }
    function endDrag() {
        EditorState.commitPreviewDrag()
        draggingKey = false
        dragProp = ""
        dragIndex = -1
        dragTangentIndex = -1
    }

    function _dragState() {
        return { prop: dragProp, index: dragIndex, seconds: dragSeconds, value: dragValue,
                 tangentIndex: dragTangentIndex, inDx: dragTangentInDx, inDy: dragTangentInDy,
                 outDx: dragTangentOutDx, outDy: dragTangentOutDy }
    }

    // ---- drawing

    Rectangle {
        anchors.fill: parent
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.panelBorder
    }

    Row {
        anchors.fill: parent

        Item {
            id: gutter
            width: graph.labelsWidth
            height: parent.height

            Column {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 4

                Row {
                    width: parent.width
                    spacing: 4

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - beatButton.width - onsetButton.width - 2 * parent.spacing
                        textFormat: Text.PlainText
                        text: qsTr("Keyframes")
                        color: Theme.mutedForeground
                        font.family: Theme.fontFamily
                        font.pixelSize: Math.trunc(Theme.fontSizeXs)
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                    IconButton {
                        id: beatButton
                        objectName: "beatGridButton"
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Theme.icons.music
                        variant: "text"
                        buttonSize: 20
                        iconSize: 14
                        active: EditorState.beatGridVisible
                        enabled: !EditorState.beatAnalysisRunning
                        tooltip: EditorState.beatAnalysisRunning ? qsTr("Analyzing…")
                               : EditorState.beatGridVisible ? qsTr("Hide the beat markers")
                               : qsTr("Find the beat and show markers")
                        onClicked: {
                            if (EditorState.beatGridVisible)
                                EditorState.beatGridVisible = false
                            else
                                graph.showBeatLayer(true)
                        }
                    }
                    IconButton {
                        id: onsetButton
                        objectName: "onsetsButton"
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Theme.icons.audioLines
                        variant: "text"
                        buttonSize: 20
                        iconSize: 14
                        active: EditorState.onsetsVisible
                        enabled: !EditorState.beatAnalysisRunning
                        tooltip: EditorState.beatAnalysisRunning ? qsTr("Analyzing…")
                               : EditorState.onsetsVisible ? qsTr("Hide hits")
                               : qsTr("Find beats and hits in the audio under this clip")
                        onClicked: {
                            if (EditorState.onsetsVisible)
                                EditorState.onsetsVisible = false
                            else
                                graph.showBeatLayer(false)
                        }
                    }
                }

                Flow {
                    objectName: "keyframeChipRow"
                    width: parent.width
                    spacing: 3

                    Repeater {
                        model: graph.allSeries
                        delegate: ThemedChip {
                            required property var modelData
                            objectName: "keyframeChip_" + modelData.prop
                            text: modelData.label
                            chipHeight: 18
                            horizontalPadding: 3
                            accentColor: modelData.color
                            selected: modelData.shown
                            opacity: modelData.enabled ? 1.0 : 0.5
                            tooltip: {
                                const name = graph.propertyLabel(modelData.prop)
                                const state = modelData.enabled ? name : qsTr("%1 (keyframes off)").arg(name)
                                return modelData.shown ? qsTr("%1 — click to hide this curve").arg(state)
                                                       : qsTr("%1 — click to show this curve").arg(state)
                            }
                            onClicked: graph.chipClicked(modelData.prop, modelData.shown)
                        }
                    }
                }

                Text {
                    objectName: "keyframeStatus"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: graph.statusText
                    wrapMode: Text.Wrap
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.trunc(Theme.fontSizeXs)
                }
            }

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.panelBorder
            }
        }

        Item {
            id: viewport
            objectName: "keyframeViewport"
            width: Math.max(0, parent.width - graph.labelsWidth)
            height: parent.height
            clip: true

            Item {
                id: content
                x: -graph.contentX
                width: Math.max(viewport.width + graph.contentX, graph.contentWidth)
                height: parent.height

                Item {
                    id: graphArea
                    objectName: "keyframeGraphArea"
                    y: 6
                    width: parent.width
                    height: Math.max(0, parent.height - 12)

                    Rectangle {
                        x: graph.xForSeconds(graph.clipStart)
                        width: Math.max(2, graph.clipDuration * graph.pxPerSecond)
                        height: parent.height
                        color: Theme.panelAccent
                        opacity: 0.55
                        radius: 2
                    }
                    Rectangle {
                        x: graph.xForSeconds(graph.clipStart)
                        y: Math.floor(parent.height / 2)
                        width: Math.max(2, graph.clipDuration * graph.pxPerSecond)
                        height: 1
                        color: Theme.panelBorder
                    }

                    Canvas {
                        id: beatCanvas
                        objectName: "beatCanvas"
                        x: graph.contentX
                        width: viewport.width
                        height: parent.height
                        visible: graph.hasGrid || graph.hasOnsets
                        // A hidden canvas paints when it shows: a request schedules a frame even then.
                        function repaint() { if (visible) requestPaint() }
                        onVisibleChanged: repaint()
                        onWidthChanged: repaint()
                        onHeightChanged: repaint()

                        Connections {
                            target: graph
                            function onBeatsChanged() { beatCanvas.repaint() }
                            function onHasGridChanged() { beatCanvas.repaint() }
                            function onHasOnsetsChanged() { beatCanvas.repaint() }
                            function onPxPerSecondChanged() { beatCanvas.repaint() }
                            function onContentXChanged() { beatCanvas.repaint() }
                        }

                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.clearRect(0, 0, width, height)
                            const result = graph.beats
                            if (!result || !visible)
                                return
                            const localX = t => Math.round(graph.xForSeconds(t) - graph.contentX)
                            const list = result.beats || []
                            if (graph.hasGrid) {
                                for (let i = 0; i < list.length; ++i) {
                                    const bar = KeyMath.isBarLine(i, result.firstDownbeat, result.beatsPerBar)
                                    const px = localX(Number(list[i]))
                                    if (px < -2 || px > width + 2)
                                        continue
                                    ctx.fillStyle = bar ? Theme.beatBarColor : Theme.beatGridColor
                                    ctx.fillRect(px, 0, bar ? 2 : 1, height)
                                }
                            }
                            if (!graph.hasOnsets)
                                return
                            ctx.fillStyle = Theme.beatOnsetColor
                            const onsets = result.onsets || []
                            for (let i = 0; i < onsets.length; ++i) {
                                const s = Number(onsets[i].seconds)
                                if (graph.hasGrid && KeyMath.nearAnyBeat(list, s))
                                    continue
                                const ox = localX(s)
                                if (ox < -2 || ox > width + 2)
                                    continue
                                const h = KeyMath.onsetHeight(onsets[i].strength, height)
                                ctx.fillRect(ox - 1, (height - h) / 2, 2, h)
                            }
                        }
                    }

                    Canvas {
                        id: curveCanvas
                        objectName: "curveCanvas"
                        x: graph.contentX
                        width: viewport.width
                        height: parent.height
                        function repaint() { if (visible) requestPaint() }
                        onVisibleChanged: repaint()
                        onWidthChanged: repaint()
                        onHeightChanged: repaint()

                        Connections {
                            target: graph
                            function onSeriesChanged() { curveCanvas.repaint() }
                            function onPxPerSecondChanged() { curveCanvas.repaint() }
                            function onContentXChanged() { curveCanvas.repaint() }
                            function onDragSecondsChanged() { curveCanvas.repaint() }
                            function onDragValueChanged() { curveCanvas.repaint() }
                            function onDragTangentOutDyChanged() { curveCanvas.repaint() }
                            function onDragTangentOutDxChanged() { curveCanvas.repaint() }
                            function onDragTangentInDyChanged() { curveCanvas.repaint() }
                            function onDragTangentInDxChanged() { curveCanvas.repaint() }
                            function onFocusedPropChanged() { curveCanvas.repaint() }
                            function onLaneHeightChanged() { curveCanvas.repaint() }
                        }

                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.clearRect(0, 0, width, height)
                            ctx.save()
                            ctx.translate(-graph.contentX, 0)
                            const pps = graph.pxPerSecond
                            const spanX0 = graph.xForSeconds(graph.clipStart)
                            const spanX1 = graph.xForSeconds(graph.clipStart + graph.clipDuration)
                            const drag = graph._dragState()
                            const list = graph.series
                            for (let s = 0; s < list.length; ++s) {
                                const entry = list[s]
                                const pts = KeyMath.livePoints(entry.points || [], entry.prop, drag)
                                const focused = graph.isFocused(s)
                                const y = v => graph.yForValue(v, entry)
                                ctx.lineWidth = focused ? 2 : 1
                                let alpha = graph.curveEditing && !focused ? 0.35 : 1.0
                                if (!entry.enabled)
                                    alpha *= 0.45
                                ctx.globalAlpha = alpha
                                ctx.strokeStyle = entry.color
                                ctx.beginPath()
                                if (pts.length === 0) {
                                    ctx.moveTo(spanX0, y(entry.baseValue))
                                    ctx.lineTo(spanX1, y(entry.baseValue))
                                    ctx.stroke()
                                    continue
                                }
                                const first = KeyMath.num(pts[0].value)
                                ctx.moveTo(spanX0, y(first))
                                ctx.lineTo(graph.xForSeconds(pts[0].seconds), y(first))
                                for (let i = 0; i + 1 < pts.length; ++i) {
                                    const a = pts[i]
                                    const b = pts[i + 1]
                                    const ax = graph.xForSeconds(a.seconds)
                                    const ay = y(KeyMath.num(a.value))
                                    const bx = graph.xForSeconds(b.seconds)
                                    const by = y(KeyMath.num(b.value))
                                    if (a.hold) {
                                        ctx.lineTo(bx, ay)
                                        ctx.lineTo(bx, by)
                                        continue
                                    }
                                    const c1x = Math.min(bx, Math.max(ax, ax + KeyMath.num(a.outDx) * pps))
                                    const c2x = Math.min(bx, Math.max(ax, bx + KeyMath.num(b.inDx) * pps))
                                    ctx.bezierCurveTo(c1x, y(KeyMath.num(a.value) + KeyMath.num(a.outDy)),
                                                      c2x, y(KeyMath.num(b.value) + KeyMath.num(b.inDy)), bx, by)
                                }
                                ctx.lineTo(spanX1, y(KeyMath.num(pts[pts.length - 1].value)))
                                ctx.stroke()
                            }
                            ctx.globalAlpha = 1
                            ctx.restore()
                        }
                    }

                    MouseArea {
                        id: doubleClickArea
                        objectName: "keyframeDoubleClickArea"
                        z: 1
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton
                        onDoubleClicked: (mouse) => {
                            if (!graph._handleNear(mouse.x, mouse.y))
                                graph.addKeyAt(mouse.x)
                        }
                        onWheel: (wheel) => { wheel.accepted = false }
                    }

                    Repeater {
                        id: keyRepeater
                        objectName: "keyDiamonds"
                        model: graph.keyHandles
                        delegate: Item {
                            id: diamond
                            required property var modelData
                            required property int index
                            readonly property var entry: graph.series[modelData.seriesIndex]
                            property real dragDx: 0
                            property real dragDy: 0
                            property real editSeconds: modelData.seconds
                            property real baseSeconds: 0
                            property real baseValue: 0
                            // The playhead stood on the key when the drag began: it marks the key's own
                            // place and pulls nothing.
                            property bool playheadOnKey: false

                            objectName: "keyDiamond"
                            z: 2
                            width: 14
                            height: 14
                            x: graph.xForSeconds(modelData.seconds) - width / 2 + dragDx
                            y: (entry ? graph.yForValue(modelData.value, entry) : 0) - height / 2 + dragDy
                            opacity: graph.curveEditing && !graph.isFocused(modelData.seriesIndex) ? 0.4 : 1.0

                            Rectangle {
                                anchors.centerIn: parent
                                width: 10
                                height: 10
                                rotation: 45
                                radius: 1
                                color: diamond.modelData.color
                                border.width: 1
                                border.color: "#ffffff"
                            }

                            TapHandler {
                                acceptedButtons: Qt.LeftButton
                                onTapped: graph.focusedProp = diamond.modelData.prop
                            }

                            DragHandler {
                                id: keyDrag
                                target: null
                                acceptedButtons: Qt.LeftButton
                                onActiveChanged: {
                                    if (active) {
                                        diamond.editSeconds = diamond.modelData.seconds
                                        diamond.baseSeconds = diamond.modelData.seconds
                                        diamond.baseValue = diamond.modelData.value
                                        diamond.playheadOnKey = KeyMath.sameMicrosecond(EditorState.playheadSeconds,
                                                                                        diamond.modelData.seconds)
                                        graph.beginKeyDrag(diamond.modelData)
                                    } else {
                                        diamond.dragDx = 0
                                        diamond.dragDy = 0
                                        graph.endDrag()
                                    }
                                }
                                onActiveTranslationChanged: {
                                    if (!active)
                                        return
                                    const entry = diamond.entry
                                    const tx = activeTranslation.x
                                    const ty = activeTranslation.y
                                    let newSec = graph._clampTime(EditorState.snapTime(diamond.baseSeconds + tx / graph.pxPerSecond, [],
                                                                                          diamond.playheadOnKey))
                                    // Another key at that time would be merged with this one: the
                                    // key stays where it was last put instead.
                                    if (KeyMath.timeTaken(entry.points || [], diamond.modelData.pointIndex, newSec, graph.clipStart))
                                        newSec = diamond.editSeconds
                                    const baseY = graph.yForValue(diamond.baseValue, entry)
                                    const newVal = Math.max(entry.valueMin, Math.min(entry.valueMax, graph.valueForY(baseY + ty, entry)))
                                    EditorState.previewMoveClipKeyframe(EditorState.selectedTrack, EditorState.selectedClip,
                                                                        diamond.modelData.prop, diamond.editSeconds, newSec, newVal)
                                    diamond.editSeconds = newSec
                                    diamond.dragDx = graph.xForSeconds(newSec) - graph.xForSeconds(diamond.baseSeconds)
                                    diamond.dragDy = graph.yForValue(newVal, entry) - baseY
                                    graph.dragSeconds = newSec
                                    graph.dragValue = newVal
                                }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "keyframePlayhead"
                        z: 3
                        x: graph.xForSeconds(EditorState.playheadSeconds) - width / 2
                        width: Theme.playheadLineWidth
                        height: parent.height
                        color: Theme.primary
                    }

                    Repeater {
                        model: graph.tangentHandles
                        delegate: Item {
                            id: grip
                            required property var modelData
                            readonly property var entry: graph.series[graph.focusedIndex]
                            readonly property var point: modelData.point
                            readonly property real keyX: graph.xForSeconds(point.seconds)
                            readonly property real keyY: entry ? graph.yForValue(point.value, entry) : 0
                            readonly property real tipX: graph.xForSeconds(point.seconds + graph.handleSeconds(point, modelData.outgoing))
                            readonly property real tipY: entry ? graph.yForValue(graph.handleValue(point, modelData.outgoing), entry) : 0
                            property real dragDx: 0
                            property real dragDy: 0

                            objectName: "tangentGrip"
                            z: 4
                            width: parent.width
                            height: parent.height

                            Rectangle {
                                readonly property real dx: grip.tipX + grip.dragDx - grip.keyX
                                readonly property real dy: grip.tipY + grip.dragDy - grip.keyY
                                x: grip.keyX
                                y: grip.keyY
                                width: Math.sqrt(dx * dx + dy * dy)
                                height: 1
                                transformOrigin: Item.TopLeft
                                rotation: Math.atan2(dy, dx) * 180 / Math.PI
                                color: grip.modelData.color
                                opacity: 0.55
                            }

                            Rectangle {
                                id: gripKnob
                                objectName: "tangentKnob"
                                x: grip.tipX + grip.dragDx - 4
                                y: grip.tipY + grip.dragDy - 4
                                width: 8
                                height: 8
                                radius: 4
                                color: Theme.panelBackground
                                border.width: 1.5
                                border.color: grip.modelData.color

                                HoverHandler { cursorShape: Qt.PointingHandCursor }

                                DragHandler {
                                    target: null
                                    acceptedButtons: Qt.LeftButton
                                    onActiveChanged: {
                                        if (active) {
                                            graph.beginTangentDrag(grip.entry.prop, grip.modelData.pointIndex, grip.point)
                                        } else {
                                            grip.dragDx = 0
                                            grip.dragDy = 0
                                            graph.endDrag()
                                        }
                                    }
                                    onActiveTranslationChanged: {
                                        if (!active)
                                            return
                                        const p = grip.point
                                        const newX = grip.tipX + activeTranslation.x
                                        const newY = grip.tipY + activeTranslation.y
                                        const dx = graph.secondsForX(newX - grip.keyX)
                                        const dy = graph.valueForY(newY, grip.entry) - KeyMath.num(p.value)
                                        const t = KeyMath.tangentsAfterDrag(p, grip.modelData.outgoing, dx, dy)
                                        EditorState.previewSetKeyframeTangents(EditorState.selectedTrack, EditorState.selectedClip,
                                                                               grip.entry.prop, p.seconds, t.inDx, t.inDy,
                                                                               t.outDx, t.outDy, !!p.corner)
                                        graph.dragTangentInDx = t.inDx
                                        graph.dragTangentInDy = t.inDy
                                        graph.dragTangentOutDx = t.outDx
                                        graph.dragTangentOutDy = t.outDy
                                        grip.dragDx = newX - grip.tipX
                                        grip.dragDy = newY - grip.tipY
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The top edge resizes the lane, which stands below the tracks; above everything so that a
    // drag there never grabs a key.
    Rectangle {
        id: resizeGrip
        objectName: "keyframeResizeGrip"
        z: 100
        anchors.top: parent.top
        width: parent.width
        height: 5
        color: resizeHover.hovered || resizeDrag.active ? Theme.primary : "transparent"
        opacity: 0.6

        property real startHeight: 0

        HoverHandler {
            id: resizeHover
            cursorShape: Qt.SizeVerCursor
        }
        DragHandler {
            id: resizeDrag
            target: null
            xAxis.enabled: false
            onActiveChanged: if (active) resizeGrip.startHeight = graph.laneHeight
            onActiveTranslationChanged: {
                if (active)
                    graph.laneHeight = Math.max(graph.minLaneHeight, Math.min(graph.maxLaneHeight,
                                                                              resizeGrip.startHeight - activeTranslation.y))
            }
        }
    }
}
