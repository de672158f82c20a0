import QtQuick
import Tovel
import "SubtitleMath.js" as SubtitleMath

// The cue strip above the tracks while the subtitle editor is open on a subtitle clip: one block
// per cue on the timeline's own time axis, over the clip's span and the voice waveform of the
// timeline's sound. Blocks move and their edges drag through one live gesture each; the blocks
// show a snapshot of the cues, so the live updates never rebuild them under the pointer.
Item {
    id: lane
    objectName: "subtitleCueLane"

    property real pxPerSecond: 50
    property real contentX: 0
    property real contentWidth: 800
    property real labelsWidth: Theme.trackLabelsWidth
    readonly property real minCueDur: SubtitleMath.minCueDuration

    property var clip: EditorState.selectedClipData
    readonly property bool isSubtitle: !!clip && clip.kind === "subtitle"
    readonly property var cues: clip && clip.subtitleCues ? clip.subtitleCues : []
    readonly property real clipStart: clip && clip.start ? clip.start : 0
    readonly property real clipDuration: clip && clip.duration ? clip.duration : 0
    // The timeline passes its own copy: reading the controller's list again per change converts
    // every clip once more.
    property var tracks: EditorState.tracks
    property var mediaWaveformRange: SubtitleMath.mediaRange(tracks)

    property bool anyDragging: false
    property var displayCues: []

    visible: EditorState.subtitleEditing && isSubtitle
    height: visible ? 46 : 0

    onCuesChanged: if (!anyDragging) refreshDisplay()
    Component.onCompleted: refreshDisplay()

    onTracksChanged: mediaWaveformRange = SubtitleMath.mediaRange(tracks)

    function refreshDisplay() { displayCues = SubtitleMath.cloneCues(cues) }
    function xForSeconds(localSeconds) { return (clipStart + localSeconds) * pxPerSecond }
    function beginDrag() { anyDragging = true }
    function endDrag() {
        anyDragging = false
        refreshDisplay()
    }
    // The snapshot refresh rebuilds every block, the one whose drag ends included, so the lane
    // carries the commit that follows it.
    function finishDrag() {
        endDrag()
        EditorState.commitPreviewDrag()
    }
    function baseCues() { return displayCues }
    function loBound(index) { return SubtitleMath.loBound(baseCues(), index) }
    function hiBound(index) { return SubtitleMath.hiBound(baseCues(), index, clipDuration) }
    function clampVal(v, lo, hi) { return SubtitleMath.clampVal(v, lo, hi) }
    function snapTargets(excludeIndex) {
        return SubtitleMath.snapTargets(EditorState.playheadSeconds - clipStart, clipDuration, baseCues(), excludeIndex)
    }
    function snap(v, targets) { return SubtitleMath.snap(v, targets, pxPerSecond) }
    function commitCue(index, newStart, newEnd) {
        const base = baseCues()
        const list = []
        for (let i = 0; i < base.length; ++i)
            list.push(i === index ? { start: newStart, end: newEnd, text: base[i].text }
                                  : { start: base[i].start, end: base[i].end, text: base[i].text })
        EditorState.previewSetSubtitleCues(EditorState.selectedTrack, EditorState.selectedClip, list)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.panelBorder
    }

    Row {
        anchors.fill: parent

        Item {
            width: lane.labelsWidth
            height: parent.height

            Column {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 2

                Text {
                    width: parent.width
                    textFormat: Text.PlainText
                    text: qsTr("Subtitles")
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.trunc(Theme.fontSizeXs)
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "cueLaneCount"
                    width: parent.width
                    textFormat: Text.PlainText
                    text: lane.cues.length + qsTr(" caption(s)")
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.trunc(Theme.fontSizeXs)
                    opacity: 0.8
                    elide: Text.ElideRight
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
            objectName: "cueLaneViewport"
            width: Math.max(0, lane.width - lane.labelsWidth)
            height: parent.height
            clip: true

            Item {
                id: content
                x: -lane.contentX
                width: Math.max(viewport.width + lane.contentX, lane.contentWidth)
                height: parent.height

                Rectangle {
                    z: 0
                    x: lane.xForSeconds(0)
                    width: Math.max(2, lane.clipDuration * lane.pxPerSecond)
                    height: parent.height
                    color: Theme.panelAccent
                    opacity: 0.4
                }

                // The waveform spans the media's whole range, but its canvas covers only the part of
                // it in view: a canvas as wide as the range would pass the texture size limit at high
                // zoom and take hundreds of megabytes.
                Canvas {
                    id: voiceWaveform
                    objectName: "voiceWaveform"
                    readonly property real waveStart: lane.mediaWaveformRange.start
                    readonly property real waveDuration: lane.mediaWaveformRange.duration
                    readonly property real waveX: waveStart * lane.pxPerSecond
                    readonly property real waveWidth: Math.max(2, waveDuration * lane.pxPerSecond)
                    readonly property var slice: SubtitleMath.visibleSlice(waveX, waveWidth, lane.contentX, viewport.width)
                    readonly property int peakCount: SubtitleMath.peakCount(waveWidth)
                    property var peaks: []

                    z: 1
                    x: slice.x
                    width: slice.width
                    height: parent.height
                    opacity: 0.75
                    visible: waveDuration > 0 && width > 0

                    // Asked only while shown (a request may start a mix of the timeline's sound);
                    // a hidden lane asks again when it shows.
                    property bool _stale: true
                    function request() {
                        if (!visible) {
                            _stale = true
                            return
                        }
                        _stale = false
                        peaks = waveDuration > 0 ? EditorState.subtitleWaveformPeaks(waveStart, waveDuration, peakCount) : []
                    }
                    onVisibleChanged: if (visible && _stale) request()
                    onWaveStartChanged: request()
                    onWaveDurationChanged: request()
                    onPeakCountChanged: request()
                    Component.onCompleted: request()
                    onPeaksChanged: requestPaint()
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    onXChanged: requestPaint()

                    Connections {
                        target: EditorState
                        function onTracksChanged() { voiceWaveform.request() }
                        function onSubtitleWaveformReady(s, d, n) {
                            if (!voiceWaveform.visible)
                                voiceWaveform._stale = true
                            else if (Math.abs(s - voiceWaveform.waveStart) < 1e-6 && Math.abs(d - voiceWaveform.waveDuration) < 1e-6
                                    && n === voiceWaveform.peakCount)
                                voiceWaveform.peaks = EditorState.subtitleWaveformPeaks(s, d, n)
                        }
                    }

                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.clearRect(0, 0, width, height)
                        if (!peaks || peaks.length === 0)
                            return
                        ctx.fillStyle = Theme.panelWaveformColor
                        const mid = height / 2
                        const columns = Math.max(1, Math.floor(width))
                        const first = Math.max(0, Math.round(x - waveX))
                        const amps = SubtitleMath.columnAmplitudes(peaks, waveWidth, first, columns, mid)
                        for (let k = 0; k < amps.length; ++k) {
                            if (amps[k] > 0.5)
                                ctx.fillRect(k, mid - amps[k], 1, 2 * amps[k])
                        }
                    }
                }

                Repeater {
                    model: lane.displayCues
                    delegate: Rectangle {
                        id: block
                        required property var modelData
                        required property int index
                        readonly property bool isSelected: index === EditorState.selectedSubtitleCue
                        readonly property real localPlayhead: EditorState.playheadSeconds - lane.clipStart
                        readonly property bool isActive: modelData.start <= localPlayhead && localPlayhead < modelData.end
                        readonly property real gripW: SubtitleMath.gripWidth(width)
                        property bool dragging: false
                        property real dragX: 0
                        property real dragW: 0
                        property real editStart: 0
                        property real editEnd: 0

                        objectName: "cueBlock"
                        z: isSelected ? 20 : 10
                        height: lane.height - 16
                        y: 8
                        x: dragging ? dragX : lane.xForSeconds(modelData.start)
                        width: Math.max(3, dragging ? dragW : (modelData.end - modelData.start) * lane.pxPerSecond)
                        radius: Theme.radiusSm
                        color: !isSelected && isActive ? Qt.lighter(Theme.clipSubtitle, 1.15) : Theme.clipSubtitle
                        opacity: isSelected ? 1.0 : isActive ? 0.85 : 0.5
                        border.width: isSelected ? 2 : 0
                        border.color: Theme.primary

                        Behavior on opacity { NumberAnimation { duration: 120 } }

                        function startEdit() {
                            editStart = modelData.start
                            editEnd = modelData.end
                            dragX = lane.xForSeconds(editStart)
                            dragW = (editEnd - editStart) * lane.pxPerSecond
                            dragging = true
                            lane.beginDrag()
                        }
                        function finishEdit() {
                            dragging = false
                            lane.finishDrag()
                        }

                        Text {
                            objectName: "cueBlockText"
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            anchors.rightMargin: 6
                            textFormat: Text.PlainText
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            readonly property bool empty: !block.modelData.text
                            text: empty ? qsTr("(empty)") : block.modelData.text
                            font.italic: empty
                            color: Theme.primaryForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Math.trunc(Theme.fontSizeXs)
                        }

                        Item {
                            id: body
                            objectName: "cueBody"
                            x: block.gripW
                            width: Math.max(0, block.width - 2 * block.gripW)
                            height: parent.height
                            HoverHandler { cursorShape: Qt.OpenHandCursor }
                            TapHandler {
                                acceptedButtons: Qt.LeftButton
                                onTapped: EditorState.selectedSubtitleCue = block.index
                            }
                            DragHandler {
                                target: null
                                yAxis.enabled: false
                                acceptedButtons: Qt.LeftButton
                                onActiveChanged: active ? block.startEdit() : block.finishEdit()
                                onActiveTranslationChanged: {
                                    if (!active)
                                        return
                                    const i = block.index
                                    const ns = SubtitleMath.movedStart(block.editStart, block.editEnd,
                                                                       activeTranslation.x / lane.pxPerSecond,
                                                                       lane.snapTargets(i), lane.pxPerSecond,
                                                                       lane.loBound(i), lane.hiBound(i))
                                    const d = block.editEnd - block.editStart
                                    block.dragX = lane.xForSeconds(ns)
                                    lane.commitCue(i, ns, ns + d)
                                }
                            }
                        }

                        Rectangle {
                            objectName: "cueLeftGrip"
                            width: block.gripW
                            height: parent.height
                            radius: Theme.radiusSm
                            color: block.isSelected ? Theme.primary : "transparent"
                            opacity: 0.6
                            HoverHandler { cursorShape: Qt.SizeHorCursor }
                            DragHandler {
                                target: null
                                yAxis.enabled: false
                                acceptedButtons: Qt.LeftButton
                                onActiveChanged: active ? block.startEdit() : block.finishEdit()
                                onActiveTranslationChanged: {
                                    if (!active)
                                        return
                                    const i = block.index
                                    let ns = lane.snap(block.editStart + activeTranslation.x / lane.pxPerSecond, lane.snapTargets(i))
                                    ns = lane.clampVal(ns, lane.loBound(i), block.editEnd - lane.minCueDur)
                                    block.dragX = lane.xForSeconds(ns)
                                    block.dragW = (block.editEnd - ns) * lane.pxPerSecond
                                    lane.commitCue(i, ns, block.editEnd)
                                }
                            }
                        }

                        Rectangle {
                            objectName: "cueRightGrip"
                            x: block.width - width
                            width: block.gripW
                            height: parent.height
                            radius: Theme.radiusSm
                            color: block.isSelected ? Theme.primary : "transparent"
                            opacity: 0.6
                            HoverHandler { cursorShape: Qt.SizeHorCursor }
                            DragHandler {
                                target: null
                                yAxis.enabled: false
                                acceptedButtons: Qt.LeftButton
                                onActiveChanged: active ? block.startEdit() : block.finishEdit()
                                onActiveTranslationChanged: {
                                    if (!active)
                                        return
                                    const i = block.index
                                    let ne = lane.snap(block.editEnd + activeTranslation.x / lane.pxPerSecond, lane.snapTargets(i))
                                    ne = lane.clampVal(ne, block.editStart + lane.minCueDur, lane.hiBound(i))
                                    block.dragW = (ne - block.editStart) * lane.pxPerSecond
                                    lane.commitCue(i, block.editStart, ne)
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "cueLanePlayhead"
                    z: 50
                    x: lane.xForSeconds(EditorState.playheadSeconds - lane.clipStart) - Theme.playheadLineWidth / 2
                    width: Theme.playheadLineWidth
                    height: parent.height
                    color: Theme.primary
                }
            }
        }
    }
}
