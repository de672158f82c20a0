import QtQuick
import QtQuick.Window
import QtMultimedia
import Tovel

// Noise removal judged on an excerpt before the whole clip is cleaned: the controller renders the
// excerpt untreated and cleaned, the window draws both as waveforms and plays either, switching at
// the same moment of playback.
Window {
    id: root

    property int trackIndex: -1
    property int clipIndex: -1
    property real clipDurationSeconds: 0
    property string originalPath: ""
    property string cleanPath: ""
    property bool showClean: true
    readonly property real previewSpan: 8
    readonly property bool hasPreview: originalPath.length > 0 && cleanPath.length > 0

    width: 760
    height: 560
    minimumWidth: 560
    minimumHeight: 460
    title: qsTr("Remove noise")
    color: Theme.appBackground

    function openFor(track, clip, durationSeconds) {
        trackIndex = track
        clipIndex = clip
        clipDurationSeconds = durationSeconds
        originalPath = ""
        cleanPath = ""
        showClean = true
        _resumeAt = -1
        player.stop()
        player.source = takeUrl()
        windowSlider.value = 0
        show()
        raise()
        requestActivate()
        EditorState.previewDenoise(track, clip, 0)
    }

    onClosing: {
        player.stop()
        if (EditorState.denoising)
            EditorState.cancelDenoise()
    }

    // The source is set here and where a new pair arrives, never bound, so that the playing position
    // is noted before the take changes and carried over into the other one (a stopped player stays
    // stopped, at its start). A position set before the new take can seek is lost: the take plays on
    // from the noted position once it has loaded and can seek.
    property real _resumeAt: -1

    onShowCleanChanged: {
        if (!hasPreview)
            return
        const at = player.playbackState === MediaPlayer.PlayingState ? player.position : -1
        _resumeAt = -1
        // Noted only once the old take has stopped: its own status changes are no answer.
        player.stop()
        _resumeAt = at
        player.source = takeUrl()
    }

    function _resumeWhenLoaded() {
        if (_resumeAt < 0)
            return
        const loaded = player.mediaStatus === MediaPlayer.LoadedMedia || player.mediaStatus === MediaPlayer.BufferedMedia
                       || player.mediaStatus === MediaPlayer.BufferingMedia
        if (!loaded || !player.seekable)
            return
        const at = _resumeAt
        _resumeAt = -1
        player.position = at
        player.play()
    }

    // The controller's file URL: a path holding "#" or "?" would not survive being joined to "file://".
    function takeUrl() {
        if (!hasPreview)
            return ""
        return EditorState.fileUrl(showClean ? cleanPath : originalPath)
    }

    Connections {
        target: EditorState
        function onDenoisePreviewReady(originalPath, cleanPath) {
            root._resumeAt = -1
            player.stop()
            root.originalPath = originalPath
            root.cleanPath = cleanPath
            player.source = root.takeUrl()
        }
        function onDenoiseFinished(ok, message) {
            if (ok)
                root.close()
        }
    }

    MediaPlayer {
        id: player
        objectName: "player"
        audioOutput: AudioOutput {}
        onMediaStatusChanged: root._resumeWhenLoaded()
        onSeekableChanged: root._resumeWhenLoaded()
    }

    Column {
        id: content
        objectName: "content"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        anchors.margins: Theme.spacingLg
        spacing: Theme.spacingLg

        ThemedLabel {
            width: content.width
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: qsTr("A short section of the clip is previewed here. Confirming runs the whole clip and adds the result as a new audio track above this one \u2014 the original is left untouched.")
        }

        Column {
            width: content.width
            spacing: Theme.spacingMd

            Repeater {
                model: [{ label: qsTr("Original"), clean: false }, { label: qsTr("Noise removed"), clean: true }]
                Column {
                    id: lane
                    required property var modelData
                    readonly property string path: modelData.clean ? root.cleanPath : root.originalPath
                    readonly property bool auditioned: root.showClean === modelData.clean
                    objectName: modelData.clean ? "cleanLane" : "originalLane"
                    onPathChanged: wave.readPeaks()
                    width: content.width
                    spacing: Theme.spacingSm

                    Row {
                        spacing: Theme.spacingMd
                        ThemedLabel {
                            objectName: "laneLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            tone: lane.auditioned ? "default" : "muted"
                            text: lane.modelData.label
                        }
                        ThemedLabel {
                            objectName: "playingMark"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            tone: "muted"
                            size: "sm"
                            visible: lane.auditioned && root.hasPreview
                            text: qsTr("\u00b7 playing")
                        }
                    }

                    Rectangle {
                        id: laneFrame
                        objectName: "laneFrame"
                        width: lane.width
                        height: 80
                        radius: Theme.radiusMd
                        color: Theme.panelBackground
                        border.width: Theme.borderWidth
                        border.color: lane.auditioned ? Theme.panelSecondaryForeground : Theme.panelBorder

                        SkeletonBox {
                            objectName: "laneSkeleton"
                            anchors.fill: parent
                            anchors.margins: Theme.spacingSm
                            visible: lane.path.length === 0
                        }

                        Canvas {
                            id: wave
                            objectName: "wave"
                            property var peaks: []

                            function readPeaks() {
                                peaks = lane.path.length > 0 ? EditorState.waveformPeaks(lane.path) : []
                            }

                            Component.onCompleted: readPeaks()
                            anchors.fill: parent
                            anchors.margins: Theme.spacingSm
                            visible: lane.path.length > 0
                            onPeaksChanged: requestPaint()
                            onWidthChanged: requestPaint()
                            onHeightChanged: requestPaint()

                            Connections {
                                target: EditorState
                                function onWaveformReady(path) {
                                    if (path === lane.path)
                                        wave.readPeaks()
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
                                    let i1 = Math.floor((x + 1) * n / w)
                                    if (i1 <= i0)
                                        i1 = Math.min(n, i0 + 1)
                                    let peak = 0
                                    for (let i = i0; i < i1; ++i)
                                        peak = Math.max(peak, peaks[i])
                                    const amp = peak * mid * 0.9
                                    if (amp > 0.5)
                                        ctx.fillRect(x, mid - amp, 1, 2 * amp)
                                }
                            }
                        }

                        Rectangle {
                            objectName: "lanePlayhead"
                            width: 1
                            height: laneFrame.height
                            color: Theme.panelSecondaryForeground
                            visible: lane.auditioned && player.duration > 0
                                     && player.playbackState !== MediaPlayer.StoppedState
                            x: player.duration > 0 ? player.position / player.duration * laneFrame.width : 0
                        }

                        MouseArea {
                            objectName: "laneClickArea"
                            anchors.fill: parent
                            enabled: root.hasPreview
                            onClicked: root.showClean = lane.modelData.clean
                        }
                    }
                }
            }
        }

        Row {
            objectName: "transport"
            spacing: Theme.spacingMd

            ThemedButton {
                objectName: "playButton"
                variant: "secondary"
                text: player.playbackState === MediaPlayer.PlayingState ? qsTr("Stop") : qsTr("Play")
                enabled: root.hasPreview
                onClicked: {
                    if (player.playbackState === MediaPlayer.PlayingState)
                        player.stop()
                    else
                        player.play()
                }
            }
            ThemedToggleButton {
                objectName: "originalToggle"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Original")
                checked: !root.showClean
                enabled: root.hasPreview
                onClicked: root.showClean = false
            }
            ThemedToggleButton {
                objectName: "cleanToggle"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Noise removed")
                checked: root.showClean
                enabled: root.hasPreview
                onClicked: root.showClean = true
            }
        }

        Row {
            id: excerptRow
            objectName: "excerptRow"
            width: content.width
            spacing: Theme.spacingMd
            visible: root.clipDurationSeconds > root.previewSpan

            ThemedLabel {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: qsTr("Preview from")
            }
            ThemedSlider {
                id: windowSlider
                objectName: "windowSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, excerptRow.width - 260)
                from: 0
                to: Math.max(0.001, root.clipDurationSeconds - root.previewSpan)
                enabled: !EditorState.denoising
                onPressedChanged: {
                    if (!pressed)
                        EditorState.previewDenoise(root.trackIndex, root.clipIndex, value)
                }
            }
            ThemedLabel {
                objectName: "windowLabel"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: windowSlider.value.toFixed(1) + qsTr("s")
            }
        }

        Column {
            objectName: "progressBlock"
            width: content.width
            spacing: Theme.spacingSm
            visible: EditorState.denoising

            LabelledProgressRing {
                anchors.horizontalCenter: parent.horizontalCenter
                ringSize: 64
                value: EditorState.denoiseProgress
                indeterminate: EditorState.denoiseProgress <= 0
            }
            ThemedLabel {
                objectName: "denoiseStatusLabel"
                width: content.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: EditorState.denoiseStatus
            }
            ThemedButton {
                objectName: "cancelRunButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Cancel")
                variant: "destructive"
                onClicked: EditorState.cancelDenoise()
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

        ThemedButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            variant: "ghost"
            onClicked: root.close()
        }
        ThemedButton {
            objectName: "removeNoiseButton"
            text: qsTr("Remove noise")
            variant: "primary"
            enabled: root.hasPreview && !EditorState.denoising
            onClicked: {
                player.stop()
                EditorState.applyDenoise(root.trackIndex, root.clipIndex)
            }
        }
    }
}
