import QtQuick
import QtQuick.Window
import Tovel

// The speed-ramp editor of one clip: the controller's audition of the clip alone, a strip of its
// source with a playhead, and the curve graph. Gestures edit the local `points` only and hand the
// whole list to the controller once when they end; the controller's normalised list is read back.
Window {
    id: root

    property int trackIndex: -1
    property int clipIndex: -1
    property var points: []
    property int selectedPoint: -1
    readonly property real minSpeed: 0.1
    readonly property real maxSpeed: 8.0
    readonly property real logSpan: Math.log(maxSpeed / minSpeed)
    // The side of a point's knob: within it a press takes the point, also where a handle lies over it.
    readonly property real knobSize: 11
    readonly property var selected: selectedPoint >= 0 && selectedPoint < points.length ? points[selectedPoint] : null

    width: 900
    height: 720
    minimumWidth: 680
    minimumHeight: 560
    title: qsTr("Custom speed")
    color: Theme.appBackground

    function openFor(track, clip) {
        trackIndex = track
        clipIndex = clip
        selectedPoint = -1
        EditorState.beginSpeedCurveSession(track, clip)
        points = EditorState.speedCurvePoints
        show()
        raise()
        requestActivate()
    }

    onClosing: EditorState.endSpeedCurveSession()

    Connections {
        target: EditorState
        function onSpeedCurveApplied() { root.close() }
    }

    // ---- Axis mapping and the curve ------------------------------------------------------------

    function yForSpeed(speed, h) {
        const s = Math.max(minSpeed, Math.min(maxSpeed, speed))
        return h - (Math.log(s / minSpeed) / logSpan) * h
    }

    function speedForY(y, h) {
        const t = Math.max(0, Math.min(1, (h - y) / Math.max(1, h)))
        return minSpeed * Math.exp(t * logSpan)
    }

    function speedAtPos(pos) {
        if (!points || points.length < 2)
            return 1
        for (let i = 0; i + 1 < points.length; ++i) {
            const a = points[i]
            const b = points[i + 1]
            if (pos < a.pos || pos > b.pos)
                continue
            if (b.pos - a.pos < 1e-9)
                return b.speed
            const x0 = a.pos, x1 = a.pos + a.outDx, x2 = b.pos + b.inDx, x3 = b.pos
            let lo = 0, hi = 1
            for (let k = 0; k < 20; ++k) {
                const mid = (lo + hi) / 2
                const m = 1 - mid
                const x = m * m * m * x0 + 3 * m * m * mid * x1 + 3 * m * mid * mid * x2 + mid * mid * mid * x3
                if (x < pos)
                    lo = mid
                else
                    hi = mid
            }
            const t = (lo + hi) / 2
            const m = 1 - t
            return m * m * m * a.speed + 3 * m * m * t * (a.speed + a.outDy)
                + 3 * m * t * t * (b.speed + b.inDy) + t * t * t * b.speed
        }
        return points[points.length - 1].speed
    }

    function clonePoints() {
        const out = []
        for (const p of points)
            out.push({ pos: p.pos, speed: p.speed, inDx: p.inDx, inDy: p.inDy,
                       outDx: p.outDx, outDy: p.outDy, corner: p.corner })
        return out
    }

    function commit() {
        EditorState.setSpeedCurvePoints(points)
        points = EditorState.speedCurvePoints
        curveCanvas.requestPaint()
    }

    function addPointAt(pos) {
        const at = Math.max(0.001, Math.min(0.999, pos))
        const next = clonePoints()
        const point = { pos: at, speed: speedAtPos(at), inDx: 0, inDy: 0, outDx: 0, outDy: 0, corner: true }
        let index = next.findIndex(p => p.pos > at)
        if (index < 0)
            index = Math.max(0, next.length - 1)
        next.splice(index, 0, point)
        points = next
        selectedPoint = index
        commit()
    }

    function deleteSelected() {
        if (selectedPoint <= 0 || selectedPoint >= points.length - 1)
            return
        const next = clonePoints()
        next.splice(selectedPoint, 1)
        points = next
        selectedPoint = -1
        commit()
    }

    function setSelectedCorner(corner) {
        if (selectedPoint < 0 || selectedPoint >= points.length)
            return
        const next = clonePoints()
        const i = selectedPoint
        const p = next[i]
        p.corner = corner
        if (corner) {
            p.inDx = 0
            p.inDy = 0
            p.outDx = 0
            p.outDy = 0
        } else {
            const prev = next[Math.max(0, i - 1)]
            const after = next[Math.min(next.length - 1, i + 1)]
            const spanX = Math.max(1e-6, after.pos - prev.pos)
            const slope = (after.speed - prev.speed) / spanX
            const outX = (after.pos - p.pos) / 3
            const inX = (p.pos - prev.pos) / 3
            p.outDx = outX
            p.outDy = slope * outX
            p.inDx = -inX
            p.inDy = -slope * inX
        }
        points = next
        commit()
    }

    function resetCurve() {
        points = [{ pos: 0, speed: 1, inDx: 0, inDy: 0, outDx: 0, outDy: 0, corner: true },
                  { pos: 1, speed: 1, inDx: 0, inDy: 0, outDx: 0, outDy: 0, corner: true }]
        selectedPoint = -1
        commit()
    }

    // ---- Content ------------------------------------------------------------------------------

    Column {
        id: content
        objectName: "content"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        anchors.margins: Theme.spacingLg
        spacing: Theme.spacingMd

        Rectangle {
            id: stage
            objectName: "stage"
            readonly property real aspect: EditorState.speedCurveFrameSize.height > 0
                ? EditorState.speedCurveFrameSize.width / EditorState.speedCurveFrameSize.height : 16 / 9
            width: content.width
            height: Math.max(0, content.height - transport.height - strip.height - toolbar.height - graph.height
                             - 4 * Theme.spacingMd)
            radius: Theme.radiusMd
            color: Theme.panelBackground

            Image {
                id: frameImage
                objectName: "frameImage"
                anchors.centerIn: parent
                width: Math.min(stage.width, stage.height * stage.aspect)
                height: width / stage.aspect
                fillMode: Image.PreserveAspectFit
                cache: false
                // Asked for only once the audition has a frame: an audio clip never has one.
                source: EditorState.speedCurveSessionActive && EditorState.speedCurveFrameSize.width > 0
                    ? "image://clippreview/frame?rev=" + EditorState.speedCurveRevision : ""
            }

            ThemedLabel {
                objectName: "audioOnlyLabel"
                anchors.centerIn: parent
                tone: "muted"
                textFormat: Text.PlainText
                text: qsTr("Audio only")
                visible: EditorState.speedCurveFrameSize.width <= 0
            }
        }

        Row {
            id: transport
            objectName: "transport"
            width: content.width
            spacing: Theme.spacingMd

            IconButton {
                id: playButton
                objectName: "playButton"
                anchors.verticalCenter: parent.verticalCenter
                glyph: EditorState.speedCurvePlaying ? Theme.icons.pause : Theme.icons.play
                tooltip: EditorState.speedCurvePlaying ? qsTr("Pause") : qsTr("Play")
                onClicked: {
                    if (EditorState.speedCurvePlaying)
                        EditorState.pauseSpeedCurvePreview()
                    else
                        EditorState.playSpeedCurvePreview()
                }
            }
            ThemedLabel {
                objectName: "positionReadout"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: EditorState.speedCurvePosition.toFixed(2) + "s / "
                      + EditorState.speedCurveRetimedDuration.toFixed(2) + "s"
            }
            ThemedLabel {
                objectName: "lengthReadout"
                anchors.verticalCenter: parent.verticalCenter
                tone: "muted"
                textFormat: Text.PlainText
                text: EditorState.speedCurveSourceDuration.toFixed(2) + "s \u2192 "
                      + EditorState.speedCurveRetimedDuration.toFixed(2) + "s"
            }
        }

        Rectangle {
            id: strip
            objectName: "strip"
            width: content.width
            height: 56
            radius: Theme.radiusSm
            color: Theme.panelBackground
            border.width: Theme.borderWidth
            border.color: Theme.panelBorder
            clip: true

            ClipFilmstrip {
                id: filmstrip
                objectName: "filmstrip"
                anchors.fill: parent
                anchors.margins: Theme.borderWidth
                filmstripPath: EditorState.speedCurveFilmstripPath
                frameWidth: Math.floor(width / frameCount)
            }

            Canvas {
                id: waveCanvas
                objectName: "waveCanvas"
                property var peaks: []
                anchors.fill: parent
                anchors.margins: Theme.borderWidth
                visible: EditorState.speedCurveFilmstripPath.length === 0

                function readPeaks() {
                    const path = EditorState.speedCurveClipPath
                    peaks = path.length > 0 ? EditorState.waveformPeaks(path) : []
                }

                Component.onCompleted: readPeaks()
                onPeaksChanged: requestPaint()
                onWidthChanged: requestPaint()

                Connections {
                    target: EditorState
                    function onSpeedCurveSessionChanged() { waveCanvas.readPeaks() }
                    function onWaveformReady(path) {
                        if (path === EditorState.speedCurveClipPath)
                            waveCanvas.readPeaks()
                    }
                }

                onPaint: {
                    const ctx = getContext("2d")
                    ctx.clearRect(0, 0, width, height)
                    if (!peaks || peaks.length === 0)
                        return
                    ctx.fillStyle = Theme.panelWaveformColor
                    const mid = height / 2
                    const w = Math.max(1, Math.floor(width))
                    const n = peaks.length
                    for (let x = 0; x < w; ++x) {
                        const i0 = Math.floor(x * n / w)
                        const i1 = Math.max(i0 + 1, Math.floor((x + 1) * n / w))
                        let peak = 0
                        for (let i = i0; i < i1 && i < n; ++i)
                            peak = Math.max(peak, peaks[i])
                        const amp = peak * mid * 0.9
                        if (amp > 0.5)
                            ctx.fillRect(x, mid - amp, 1, 2 * amp)
                    }
                }
            }

            Rectangle {
                objectName: "stripPlayhead"
                x: EditorState.speedCurveSourcePosition * strip.width
                width: Theme.playheadLineWidth
                height: strip.height
                color: Theme.primary
            }

            MouseArea {
                objectName: "stripScrub"
                anchors.fill: parent
                preventStealing: true
                onPressed: mouse => EditorState.seekSpeedCurvePreviewAtSource(mouse.x / strip.width)
                onPositionChanged: mouse => {
                    if (pressed)
                        EditorState.seekSpeedCurvePreviewAtSource(mouse.x / strip.width)
                }
            }
        }

        Row {
            id: toolbar
            objectName: "toolbar"
            width: content.width
            spacing: Theme.spacingSm

            ThemedButton {
                objectName: "addPointButton"
                text: qsTr("Add point")
                variant: "secondary"
                onClicked: root.addPointAt(EditorState.speedCurveSourcePosition)
            }
            ThemedToggleButton {
                objectName: "sharpButton"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Sharp")
                enabled: root.selected !== null
                checked: root.selected !== null && root.selected.corner === true
                onClicked: root.setSelectedCorner(true)
            }
            ThemedToggleButton {
                objectName: "smoothButton"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Smooth")
                enabled: root.selected !== null
                checked: root.selected !== null && root.selected.corner === false
                onClicked: root.setSelectedCorner(false)
            }
            ThemedButton {
                objectName: "deletePointButton"
                text: qsTr("Delete point")
                variant: "ghost"
                enabled: root.selectedPoint > 0 && root.selectedPoint < root.points.length - 1
                onClicked: root.deleteSelected()
            }
            ThemedButton {
                objectName: "resetButton"
                text: qsTr("Reset")
                variant: "ghost"
                onClicked: root.resetCurve()
            }
            ThemedLabel {
                objectName: "selectedSpeedLabel"
                anchors.verticalCenter: parent.verticalCenter
                tone: "muted"
                textFormat: Text.PlainText
                visible: root.selected !== null
                text: root.selected !== null ? Number(root.selected.speed).toFixed(2) + "\u00d7" : ""
            }
        }

        Rectangle {
            id: graph
            objectName: "graph"
            width: content.width
            height: 220
            radius: Theme.radiusSm
            color: Theme.panelBackground
            border.width: Theme.borderWidth
            border.color: Theme.panelBorder
            clip: true

            Item {
                id: plot
                objectName: "plot"
                anchors.fill: parent
                anchors.topMargin: Theme.spacingSm
                anchors.bottomMargin: Theme.spacingSm

                Repeater {
                    model: [0.1, 0.25, 0.5, 1, 2, 4, 8]
                    Item {
                        required property real modelData
                        readonly property real lineY: root.yForSpeed(modelData, plot.height)
                        width: plot.width
                        height: plot.height
                        Rectangle {
                            y: parent.lineY
                            width: parent.width
                            height: 1
                            color: modelData === 1 ? Theme.panelSecondaryForeground : Theme.panelBorder
                            opacity: modelData === 1 ? 0.6 : 0.35
                        }
                        Text {
                            x: 2
                            y: parent.lineY - height - 1
                            textFormat: Text.PlainText
                            text: String(modelData) + "\u00d7"
                            color: Theme.mutedForeground
                            font.family: Theme.monoFontFamily
                            font.pixelSize: Theme.fontSizeXs
                        }
                    }
                }

                Canvas {
                    id: curveCanvas
                    objectName: "curveCanvas"
                    anchors.fill: parent
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    Connections {
                        target: root
                        function onPointsChanged() { curveCanvas.requestPaint() }
                        function onSelectedPointChanged() { curveCanvas.requestPaint() }
                    }
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.clearRect(0, 0, width, height)
                        const pts = root.points
                        if (!pts || pts.length < 2)
                            return
                        const w = width, h = height
                        ctx.strokeStyle = Theme.primary
                        ctx.lineWidth = 2
                        ctx.beginPath()
                        ctx.moveTo(pts[0].pos * w, root.yForSpeed(pts[0].speed, h))
                        for (let i = 0; i + 1 < pts.length; ++i) {
                            const a = pts[i], b = pts[i + 1]
                            ctx.bezierCurveTo((a.pos + a.outDx) * w, root.yForSpeed(a.speed + a.outDy, h),
                                              (b.pos + b.inDx) * w, root.yForSpeed(b.speed + b.inDy, h),
                                              b.pos * w, root.yForSpeed(b.speed, h))
                        }
                        ctx.stroke()
                        const s = root.selected
                        if (s) {
                            ctx.strokeStyle = Theme.mutedForeground
                            ctx.lineWidth = 1
                            ctx.beginPath()
                            ctx.moveTo((s.pos + s.inDx) * w, root.yForSpeed(s.speed + s.inDy, h))
                            ctx.lineTo(s.pos * w, root.yForSpeed(s.speed, h))
                            ctx.lineTo((s.pos + s.outDx) * w, root.yForSpeed(s.speed + s.outDy, h))
                            ctx.stroke()
                        }
                    }
                }

                MouseArea {
                    objectName: "plotClickArea"
                    anchors.fill: parent
                    onClicked: root.selectedPoint = -1
                    onDoubleClicked: mouse => root.addPointAt(mouse.x / plot.width)
                }

                Item {
                    id: graphPlayhead
                    objectName: "graphPlayhead"
                    z: 3
                    y: 0
                    width: Theme.playheadLineWidth
                    height: plot.height

                    Binding on x {
                        when: !graphPlayheadDrag.drag.active
                        value: EditorState.speedCurveSourcePosition * plot.width
                    }
                    onXChanged: {
                        if (graphPlayheadDrag.drag.active && plot.width > 0)
                            EditorState.seekSpeedCurvePreviewAtSource(x / plot.width)
                    }

                    Rectangle {
                        anchors.left: parent.left
                        width: Theme.playheadLineWidth
                        height: plot.height
                        color: Theme.primary
                    }
                    Rectangle {
                        x: -Theme.playheadHandleSize / 2 + Theme.playheadLineWidth / 2
                        y: 0
                        width: Theme.playheadHandleSize
                        height: width
                        radius: width / 2
                        color: Theme.primary
                    }
                    MouseArea {
                        id: graphPlayheadDrag
                        objectName: "graphPlayheadDrag"
                        x: -(9 - Theme.playheadLineWidth) / 2
                        width: 9
                        height: plot.height
                        cursorShape: Qt.SizeHorCursor
                        // No preventStealing: in this Qt it keeps the drag from ever starting. The
                        // drag takes the grab for itself once the pointer moves.
                        drag.target: graphPlayhead
                        drag.axis: Drag.XAxis
                        drag.threshold: 0
                        drag.minimumX: 0
                        drag.maximumX: Math.max(0, plot.width - Theme.playheadLineWidth)
                    }
                }

                // Repeated over the count, never the list: `points` is replaced on every drag move,
                // and a list model would rebuild the delegate that holds the grab.
                Repeater {
                    id: knobs
                    model: root.points.length
                    Rectangle {
                        id: knob
                        required property int index
                        readonly property var point: index < root.points.length ? root.points[index] : null
                        readonly property bool isEnd: index === 0 || index === root.points.length - 1
                        property real basePos: 0
                        property real baseSpeed: 1
                        objectName: "knob" + index
                        z: 4
                        width: root.knobSize
                        height: root.knobSize
                        radius: 2
                        border.width: 2
                        border.color: Theme.primary
                        color: index === root.selectedPoint ? Theme.primary : Theme.panelBackground
                        x: (point ? point.pos : 0) * plot.width - width / 2
                        y: root.yForSpeed(point ? point.speed : 1, plot.height) - height / 2

                        MouseArea {
                            id: knobArea
                            property point pressScene
                            property bool dragging: false
                            anchors.fill: parent
                            preventStealing: true
                            cursorShape: Qt.PointingHandCursor
                            onPressed: mouse => {
                                pressScene = mapToItem(null, mouse.x, mouse.y)
                                dragging = false
                            }
                            onPositionChanged: mouse => {
                                if (!pressed)
                                    return
                                const now = mapToItem(null, mouse.x, mouse.y)
                                const dx = now.x - pressScene.x
                                const dy = now.y - pressScene.y
                                if (!dragging) {
                                    if (Math.abs(dx) < Qt.styleHints.startDragDistance
                                            && Math.abs(dy) < Qt.styleHints.startDragDistance)
                                        return
                                    dragging = true
                                    knob.basePos = knob.point.pos
                                    knob.baseSpeed = knob.point.speed
                                    root.selectedPoint = knob.index
                                }
                                const w = plot.width, h = plot.height
                                const next = root.clonePoints()
                                const p = next[knob.index]
                                if (!knob.isEnd) {
                                    const lo = next[knob.index - 1].pos + 0.002
                                    const hi = next[knob.index + 1].pos - 0.002
                                    p.pos = Math.max(lo, Math.min(hi, knob.basePos + dx / w))
                                }
                                p.speed = root.speedForY(root.yForSpeed(knob.baseSpeed, h) + dy, h)
                                root.points = next
                            }
                            onReleased: {
                                if (dragging) {
                                    dragging = false
                                    root.commit()
                                } else {
                                    root.selectedPoint = knob.index
                                }
                            }
                            onCanceled: {
                                if (dragging) {
                                    dragging = false
                                    root.commit()
                                }
                            }
                        }
                    }
                }

                Repeater {
                    id: handles
                    model: root.selected !== null ? 2 : 0
                    Rectangle {
                        id: handle
                        required property int index
                        readonly property bool isOut: index === 1
                        readonly property real dx: root.selected ? (isOut ? root.selected.outDx : root.selected.inDx) : 0
                        readonly property real dy: root.selected ? (isOut ? root.selected.outDy : root.selected.inDy) : 0
                        property real baseDx: 0
                        property real baseDy: 0
                        objectName: isOut ? "outHandle" : "inHandle"
                        z: 5
                        width: 9
                        height: 9
                        radius: 4.5
                        color: Theme.panelBackground
                        border.width: 2
                        border.color: Theme.mutedForeground
                        x: root.selected ? (root.selected.pos + dx) * plot.width - width / 2 : 0
                        y: root.selected ? root.yForSpeed(root.selected.speed + dy, plot.height) - height / 2 : 0

                        MouseArea {
                            property point pressScene
                            property bool dragging: false
                            anchors.fill: parent
                            preventStealing: true
                            cursorShape: Qt.PointingHandCursor
                            onPressed: mouse => {
                                // A handle drawn over its point leaves the point's own square to
                                // the point: the press goes on to the knob below.
                                const inPlot = mapToItem(plot, mouse.x, mouse.y)
                                const sel = root.selected
                                if (sel && Math.abs(inPlot.x - sel.pos * plot.width) <= root.knobSize / 2
                                        && Math.abs(inPlot.y - root.yForSpeed(sel.speed, plot.height)) <= root.knobSize / 2) {
                                    mouse.accepted = false
                                    return
                                }
                                pressScene = mapToItem(null, mouse.x, mouse.y)
                                dragging = false
                            }
                            onPositionChanged: mouse => {
                                if (!pressed || root.selectedPoint < 0)
                                    return
                                const now = mapToItem(null, mouse.x, mouse.y)
                                const tx = now.x - pressScene.x
                                const ty = now.y - pressScene.y
                                if (!dragging) {
                                    if (Math.abs(tx) < Qt.styleHints.startDragDistance
                                            && Math.abs(ty) < Qt.styleHints.startDragDistance)
                                        return
                                    dragging = true
                                    handle.baseDx = handle.dx
                                    handle.baseDy = handle.dy
                                }
                                const w = plot.width, h = plot.height
                                const next = root.clonePoints()
                                const p = next[root.selectedPoint]
                                const baseX = (p.pos + handle.baseDx) * w
                                const baseY = root.yForSpeed(p.speed + handle.baseDy, h)
                                const newDx = (baseX + tx) / w - p.pos
                                const newDy = root.speedForY(baseY + ty, h) - p.speed
                                if (handle.isOut) {
                                    p.outDx = Math.max(0, newDx)
                                    p.outDy = newDy
                                    if (!p.corner) {
                                        p.inDx = -p.outDx
                                        p.inDy = -p.outDy
                                    }
                                } else {
                                    p.inDx = Math.min(0, newDx)
                                    p.inDy = newDy
                                    if (!p.corner) {
                                        p.outDx = -p.inDx
                                        p.outDy = -p.inDy
                                    }
                                }
                                root.points = next
                            }
                            onReleased: {
                                if (dragging) {
                                    dragging = false
                                    root.commit()
                                }
                            }
                            onCanceled: {
                                if (dragging) {
                                    dragging = false
                                    root.commit()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Row {
        id: footer
        objectName: "footer"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingLg
        spacing: Theme.spacingMd

        ThemedLabel {
            anchors.verticalCenter: parent.verticalCenter
            tone: "muted"
            textFormat: Text.PlainText
            text: qsTr("Applied as a copy on a new track \u2014 the original clip is left alone.")
        }
        ThemedButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            variant: "ghost"
            onClicked: root.close()
        }
        ThemedButton {
            objectName: "applyButton"
            text: qsTr("Apply")
            variant: "primary"
            onClicked: EditorState.applySpeedCurve()
        }
    }
}
