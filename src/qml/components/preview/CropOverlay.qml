import QtQuick
import Tovel

// The canvas crop tool: a frame over the preview whose edges and corners choose the new canvas in
// project pixels (also beyond the current edges, to grow it), the rest dimmed; middle-drag pans and
// Ctrl + wheel zooms the preview about the pointer. Apply hands the frame to the controller as one
// step "Crop canvas" and leaves crop mode.
Item {
    id: root

    property var previewViewport
    property var previewCanvas

    readonly property int projW: {
        EditorState.tracks
        return Math.max(1, EditorState.projectWidth())
    }
    readonly property int projH: {
        EditorState.tracks
        return Math.max(1, EditorState.projectHeight())
    }
    readonly property real pxScale: previewCanvas ? previewCanvas.width / projW : 0

    property real cropX: 0
    property real cropY: 0
    property real cropW: projW
    property real cropH: projH
    readonly property int outW: Math.floor(cropW + 0.5)
    readonly property int outH: Math.floor(cropH + 0.5)
    readonly property bool changed: outW !== projW || outH !== projH
                                    || Math.floor(cropX + 0.5) !== 0 || Math.floor(cropY + 0.5) !== 0

    readonly property real frameX: (previewCanvas ? previewCanvas.x : 0) + cropX * pxScale
    readonly property real frameY: (previewCanvas ? previewCanvas.y : 0) + cropY * pxScale
    readonly property real frameW: cropW * pxScale
    readonly property real frameH: cropH * pxScale

    property bool didResize: false
    property bool didZoom: false
    property bool didPan: false
    property bool hintDismissed: false

    function maybeDismissHint() {
        if (didResize && didZoom && didPan)
            hintDismissed = true
    }
    onDidResizeChanged: maybeDismissHint()
    onDidZoomChanged: maybeDismissHint()
    onDidPanChanged: maybeDismissHint()

    function reset() {
        cropX = 0
        cropY = 0
        cropW = projW
        cropH = projH
    }

    function apply() {
        if (changed)
            EditorState.applyCanvasCrop(cropX, cropY, cropW, cropH)
        EditorState.canvasCropMode = false
    }

    onVisibleChanged: {
        if (previewViewport)
            previewViewport.resetView()
        if (visible)
            reset()
    }

    MouseArea {
        id: navigation
        objectName: "cropNavigation"
        anchors.fill: parent
        acceptedButtons: Qt.MiddleButton
        property real lastX: 0
        property real lastY: 0
        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.ArrowCursor
        onPressed: (mouse) => {
            root.forceActiveFocus(Qt.MouseFocusReason)
            lastX = mouse.x
            lastY = mouse.y
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            root.previewViewport.panX += mouse.x - lastX
            root.previewViewport.panY += mouse.y - lastY
            lastX = mouse.x
            lastY = mouse.y
            root.didPan = true
        }
        onWheel: (wheel) => {
            if (!(wheel.modifiers & Qt.ControlModifier) || wheel.angleDelta.y === 0) {
                wheel.accepted = false
                return
            }
            root.previewViewport.zoomAt(wheel.x, wheel.y, wheel.angleDelta.y > 0 ? 1.15 : 1 / 1.15)
            root.didZoom = true
            wheel.accepted = true
        }
    }

    Rectangle { x: 0; y: 0; width: Math.max(0, root.frameX); height: root.height; color: Theme.overlayColor; opacity: 0.65 }
    Rectangle {
        x: root.frameX + root.frameW; y: 0
        width: Math.max(0, root.width - x); height: root.height
        color: Theme.overlayColor; opacity: 0.65
    }
    Rectangle {
        x: root.frameX; y: 0
        width: Math.max(0, root.frameW); height: Math.max(0, root.frameY)
        color: Theme.overlayColor; opacity: 0.65
    }
    Rectangle {
        x: root.frameX; y: root.frameY + root.frameH
        width: Math.max(0, root.frameW); height: Math.max(0, root.height - y)
        color: Theme.overlayColor; opacity: 0.65
    }

    Rectangle {
        objectName: "cropFrame"
        x: root.frameX
        y: root.frameY
        width: root.frameW
        height: root.frameH
        color: "transparent"
        border.width: Theme.borderWidthFocus
        border.color: Theme.primary
        Repeater {
            model: [1 / 3, 2 / 3]
            delegate: Item {
                required property real modelData
                anchors.fill: parent
                Rectangle { x: parent.width * modelData; width: 1; height: parent.height; color: Theme.guideWeak }
                Rectangle { y: parent.height * modelData; height: 1; width: parent.width; color: Theme.guideWeak }
            }
        }
    }

    Repeater {
        model: [
            { dx: -1, dy: 0, cursor: Qt.SizeHorCursor }, { dx: 1, dy: 0, cursor: Qt.SizeHorCursor },
            { dx: 0, dy: -1, cursor: Qt.SizeVerCursor }, { dx: 0, dy: 1, cursor: Qt.SizeVerCursor },
            { dx: -1, dy: -1, cursor: Qt.SizeFDiagCursor }, { dx: 1, dy: 1, cursor: Qt.SizeFDiagCursor },
            { dx: 1, dy: -1, cursor: Qt.SizeBDiagCursor }, { dx: -1, dy: 1, cursor: Qt.SizeBDiagCursor }
        ]
        delegate: Rectangle {
            id: grip
            required property var modelData
            required property int index
            readonly property real hs: Theme.spacingLg
            property real startX: 0
            property real startY: 0
            property real startCropX: 0
            property real startCropY: 0
            property real startCropW: 0
            property real startCropH: 0
            objectName: "cropGrip" + index
            x: root.frameX + (modelData.dx === 0 ? root.frameW / 2 : modelData.dx < 0 ? 0 : root.frameW) - hs / 2
            y: root.frameY + (modelData.dy === 0 ? root.frameH / 2 : modelData.dy < 0 ? 0 : root.frameH) - hs / 2
            width: hs
            height: hs
            radius: Theme.radiusXs
            border.width: Theme.borderWidth
            readonly property bool lit: gripArea.containsMouse || gripArea.pressed
            color: lit ? Theme.primaryForeground : Theme.primary
            border.color: lit ? Theme.primary : Theme.primaryForeground
            Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

            MouseArea {
                id: gripArea
                anchors.fill: parent
                anchors.margins: -Theme.spacingMd
                hoverEnabled: true
                cursorShape: grip.modelData.cursor
                onPressed: (mouse) => {
                    root.forceActiveFocus(Qt.MouseFocusReason)
                    const p = mapToItem(root, mouse.x, mouse.y)
                    grip.startX = p.x
                    grip.startY = p.y
                    grip.startCropX = root.cropX
                    grip.startCropY = root.cropY
                    grip.startCropW = root.cropW
                    grip.startCropH = root.cropH
                }
                onPositionChanged: (mouse) => {
                    if (!pressed || root.pxScale <= 0)
                        return
                    const p = mapToItem(root, mouse.x, mouse.y)
                    const ddx = (p.x - grip.startX) / root.pxScale
                    const ddy = (p.y - grip.startY) / root.pxScale
                    root.didResize = true
                    if (grip.modelData.dx < 0) {
                        const nx = Math.min(grip.startCropX + ddx, grip.startCropX + grip.startCropW - 16)
                        root.cropX = nx
                        root.cropW = grip.startCropX + grip.startCropW - nx
                    } else if (grip.modelData.dx > 0) {
                        root.cropW = Math.max(16, grip.startCropW + ddx)
                    }
                    if (grip.modelData.dy < 0) {
                        const ny = Math.min(grip.startCropY + ddy, grip.startCropY + grip.startCropH - 16)
                        root.cropY = ny
                        root.cropH = grip.startCropY + grip.startCropH - ny
                    } else if (grip.modelData.dy > 0) {
                        root.cropH = Math.max(16, grip.startCropH + ddy)
                    }
                }
                onWheel: (wheel) => { wheel.accepted = false }
            }
        }
    }

    Rectangle {
        id: cropHint
        objectName: "cropHint"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Theme.spacingLg
        width: hintRow.width + Theme.spacing2xl
        height: hintRow.height + Theme.spacingLg
        radius: Theme.radiusSm
        color: Theme.scrimStrong
        border.width: Theme.borderWidth
        border.color: Theme.guideWeak
        opacity: root.hintDismissed ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.durationSlow; easing.type: Theme.easing } }

        Row {
            id: hintRow
            anchors.centerIn: parent
            spacing: Theme.spacingLg
            Repeater {
                model: [
                    { text: qsTr("Drag the edges to reframe"), used: root.didResize, sep: false },
                    { text: "·", used: false, sep: true },
                    { text: qsTr("Ctrl + scroll to zoom"), used: root.didZoom, sep: false },
                    { text: "·", used: false, sep: true },
                    { text: qsTr("Middle-drag to pan"), used: root.didPan, sep: false }
                ]
                delegate: Text {
                    required property var modelData
                    text: modelData.text
                    color: modelData.sep ? Theme.guideWeak : modelData.used ? Theme.guideMedium : Theme.onMedia
                    font.family: Theme.fontFamily
                    font.pixelSize: Math.floor(Theme.fontSizeXs)
                }
            }
        }
    }

    Row {
        id: controls
        objectName: "cropControls"
        spacing: Theme.spacingMd
        x: Math.max(0, Math.min(root.width - width, root.frameX + (root.frameW - width) / 2))
        y: Math.max(0, Math.min(root.height - height, root.frameY + root.frameH + Theme.spacingMd))

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: sizeLabel.implicitWidth + Theme.spacingLg
            height: sizeLabel.implicitHeight + Theme.spacingSm
            radius: Theme.radiusSm
            color: Theme.scrimStrong
            border.width: Theme.borderWidth
            border.color: Theme.guideWeak
            Text {
                textFormat: Text.PlainText
                id: sizeLabel
                objectName: "cropSizeLabel"
                anchors.centerIn: parent
                text: root.outW + "×" + root.outH + "   "
                      + Math.floor((root.previewViewport ? root.previewViewport.userZoom : 1) * 100 + 0.5) + "%"
                color: Theme.onMedia
                font.family: Theme.monoFontFamily
                font.pixelSize: Math.floor(Theme.fontSizeXs)
            }
        }
        ThemedButton {
            objectName: "cropFitViewButton"
            variant: "secondary"
            text: qsTr("Fit view")
            tooltip: qsTr("Recentre and reset zoom")
            enabled: !!root.previewViewport && (root.previewViewport.userZoom !== 1.0 || root.previewViewport.panX !== 0 || root.previewViewport.panY !== 0)
            onClicked: root.previewViewport.resetView()
        }
        ThemedButton {
            objectName: "cropResetButton"
            variant: "secondary"
            text: qsTr("Reset")
            tooltip: qsTr("Reset crop to the full video size")
            enabled: root.changed
            onClicked: root.reset()
        }
        ThemedButton {
            objectName: "cropApplyButton"
            variant: "primary"
            text: qsTr("Apply")
            onClicked: root.apply()
        }
    }
}
