import QtQuick
import Tovel
import "components/preview/PreviewMath.js" as PreviewMath

// The centre panel: the engine's composite at the playhead on a canvas scaled into the panel (Fit
// or Fill, user zoom and pan in crop mode), alignment guides, a notice while there is no picture,
// the transform and crop overlays over the canvas, the fullscreen scrub bar and the transport bar.
PanelFrame {
    id: root

    readonly property real currentSeconds: EditorState.playheadSeconds
    readonly property real durationSeconds: EditorState.durationSeconds
    readonly property bool playing: EditorState.playing
    property bool previewFullscreen: false
    // Read again on every change of the project (a new size or rate, a load).
    readonly property int projectFps: {
        EditorState.tracks
        const fps = EditorState.projectFps()
        return fps > 0 ? fps : 30
    }

    signal fullscreenRequested()

    function formatTimecode(seconds) {
        return PreviewMath.formatTimecode(seconds, root.projectFps)
    }

    readonly property var _engine: EditorState.playback !== undefined ? EditorState.playback : null

    function _refresh() {
        if (root._engine)
            root._engine.refreshFrame()
    }

    Column {
        id: column
        anchors.fill: parent

        Item {
            id: viewportOuter
            objectName: "previewViewportOuter"
            width: column.width
            height: Math.max(0, column.height - toolbar.height - scrubBar.height)
            clip: true

            // A press anywhere on the picture area gives the panel the keyboard focus, so that the
            // canvas's keys and the window's shortcuts reach what the user clicked; the press goes
            // on to whatever lies above.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onPressed: (mouse) => {
                    if (!root.activeFocus && !transformOverlay.interacting)
                        root.forceActiveFocus(Qt.MouseFocusReason)
                    mouse.accepted = false
                }
                onWheel: (wheel) => { wheel.accepted = false }
            }

            Item {
                id: viewport
                objectName: "previewViewport"
                anchors.fill: parent
                anchors.margins: Theme.spacingLg

                readonly property real aspect: {
                    EditorState.tracks
                    const w = EditorState.projectWidth()
                    const h = EditorState.projectHeight()
                    return w > 0 && h > 0 ? w / h : 16 / 9
                }
                property bool fitMode: true
                property real cropZoom: EditorState.canvasCropMode ? 0.72 : 1.0
                Behavior on cropZoom { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
                property real userZoom: 1.0
                property real panX: 0
                property real panY: 0
                readonly property var _base: PreviewMath.canvasBase(width, height, aspect, fitMode)
                readonly property real baseWidth: _base.width
                readonly property real baseHeight: _base.height
                readonly property real fitWidth: baseWidth * cropZoom * userZoom
                readonly property real fitHeight: baseHeight * cropZoom * userZoom

                function resetView() {
                    userZoom = 1.0
                    panX = 0
                    panY = 0
                }

                function zoomAt(mx, my, factor) {
                    const next = PreviewMath.zoomAt(viewport, mx, my, factor)
                    if (!next)
                        return
                    userZoom = next.userZoom
                    panX = next.panX
                    panY = next.panY
                }

                Rectangle {
                    id: canvasRect
                    objectName: "previewCanvas"
                    width: viewport.fitWidth
                    height: viewport.fitHeight
                    x: (viewport.width - width) / 2 + viewport.panX
                    y: (viewport.height - height) / 2 + viewport.panY
                    color: Theme.overlayColor
                    border.width: Theme.borderWidth
                    border.color: Theme.border
                    clip: true

                    PreviewItem {
                        id: preview
                        objectName: "previewItem"
                        anchors.fill: parent

                        function updateRenderSize() {
                            if (root._engine)
                                root._engine.setPreviewRenderSize(Math.floor(width + 0.5), Math.floor(height + 0.5))
                        }
                        onWidthChanged: updateRenderSize()
                        onHeightChanged: updateRenderSize()
                        Component.onCompleted: updateRenderSize()
                    }

                    Item {
                        id: guides
                        objectName: "previewGuides"
                        anchors.fill: parent
                        visible: EditorState.guidesEnabled
                        readonly property string type: EditorState.guideType

                        Repeater {
                            model: guides.type === "thirds" ? [1 / 3, 2 / 3] : guides.type === "crosshair" ? [0.5] : []
                            delegate: Item {
                                required property real modelData
                                anchors.fill: parent
                                Rectangle { x: Math.round(guides.width * modelData); width: 1; height: guides.height; color: Theme.guideMedium }
                                Rectangle { y: Math.round(guides.height * modelData); height: 1; width: guides.width; color: Theme.guideMedium }
                            }
                        }
                        Repeater {
                            model: guides.type === "safe" ? [{ inset: 0.05, color: Theme.guideMedium }, { inset: 0.025, color: Theme.guideWeak }] : []
                            delegate: Rectangle {
                                required property var modelData
                                x: guides.width * modelData.inset
                                y: guides.height * modelData.inset
                                width: guides.width * (1 - 2 * modelData.inset)
                                height: guides.height * (1 - 2 * modelData.inset)
                                color: "transparent"
                                border.width: 1
                                border.color: modelData.color
                            }
                        }
                    }

                    Text {
                        textFormat: Text.PlainText
                        id: notice
                        objectName: "previewNotice"
                        anchors.centerIn: parent
                        // File names can be long: the sentence wraps within the canvas.
                        width: Math.min(implicitWidth, Math.max(0, parent.width - 2 * Theme.spacingLg))
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        readonly property bool audioOnly: {
                            EditorState.tracks
                            EditorState.playheadSeconds
                            const clip = EditorState.activeAudioClipAtPlayhead()
                            return !!clip && !!clip.path && clip.path.length > 0
                        }
                        // A clip under the playhead whose file is gone or cannot be read shows as
                        // nothing: the notice says why, over whatever else is drawn.
                        readonly property string mediaProblem: {
                            EditorState.tracks
                            EditorState.playheadSeconds
                            return EditorState.mediaProblemAtPlayhead()
                        }
                        text: mediaProblem.length > 0 ? mediaProblem
                                                      : audioOnly ? qsTr("Audio only") : qsTr("No clip at the current time")
                        opacity: mediaProblem.length > 0 || !(root._engine && root._engine.hasFrame) ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
                        color: Theme.guideMedium
                        font.family: Theme.fontFamily
                        font.pixelSize: Math.floor(Theme.fontSizeSm)
                    }
                }

                TransformOverlay {
                    id: transformOverlay
                    objectName: "transformOverlay"
                    x: canvasRect.x
                    y: canvasRect.y
                    width: canvasRect.width
                    height: canvasRect.height
                    visibleTop: -(canvasRect.y + viewport.anchors.margins)
                    z: 100
                    visible: {
                        EditorState.tracks
                        return !root.playing && EditorState.projectWidth() > 0 && !EditorState.canvasCropMode
                    }
                }

                CropOverlay {
                    id: cropOverlay
                    objectName: "cropOverlay"
                    anchors.fill: parent
                    z: 200
                    visible: EditorState.canvasCropMode
                    enabled: visible
                    previewViewport: viewport
                    previewCanvas: canvasRect
                }
            }
        }

        Item {
            id: scrubBar
            objectName: "previewScrubBar"
            width: column.width
            visible: root.previewFullscreen
            height: visible ? Theme.controlHeight : 0

            ThemedSlider {
                id: scrubSlider
                objectName: "previewScrubSlider"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: Theme.spacing2xl + Theme.spacingSm
                anchors.rightMargin: Theme.spacing2xl + Theme.spacingSm
                from: 0
                to: Math.max(0.001, root.durationSeconds)
                valueFormatter: function (v) { return root.formatTimecode(v) }
                onMoved: EditorState.playheadSeconds = value
                Binding on value {
                    when: !scrubSlider.pressed
                    value: root.currentSeconds
                    restoreMode: Binding.RestoreNone
                }
            }
        }

        PreviewToolbar {
            id: toolbar
            objectName: "previewToolbar"
            panel: root
            previewViewport: viewport
        }
    }

    Connections {
        target: EditorState
        function onPlayheadSecondsChanged() {
            if (!EditorState.playing)
                root._refresh()
        }
        function onTracksChanged() { root._refresh() }
        function onPlayingChanged() {
            if (!EditorState.playing)
                root._refresh()
        }
    }

    Connections {
        target: root._engine
        ignoreUnknownSignals: true
        function onCurrentFrameChanged() {
            preview.textureSize = root._engine.previewTextureSize
            preview.textureId = root._engine.previewTextureId
        }
    }

    Component.onCompleted: {
        root._refresh()
        if (root._engine && root._engine.hasFrame) {
            preview.textureSize = root._engine.previewTextureSize
            preview.textureId = root._engine.previewTextureId
        }
    }
}
