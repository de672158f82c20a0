import QtQuick
import QtQuick.Window
import Tovel

// The prompting surface of the subject cut-out: include and exclude points on a reference frame, the
// predicted mask over it, and the run over the whole clip. The session lives in the controller; the
// window shows it and forwards clicks as fractions of the frame.
Window {
    id: root

    property int trackIndex: -1
    property int clipIndex: -1
    property real clipStartSeconds: 0
    property real clipDurationSeconds: 0
    // Read again whenever an add-on is installed or removed, so a model installed meanwhile shows.
    property string modelVariant: EditorState.segmentationModelVariant()

    width: 1100
    height: 720
    minimumWidth: 780
    minimumHeight: 520
    title: qsTr("Cut out subject")
    color: Theme.appBackground

    function openFor(track, clip, startSeconds, durationSeconds, sessionAlreadyStarted) {
        trackIndex = track
        clipIndex = clip
        clipStartSeconds = startSeconds
        clipDurationSeconds = durationSeconds
        frameSlider.value = 0
        if (sessionAlreadyStarted !== true)
            EditorState.beginSegmentationSession(track, clip, startSeconds)
        show()
        raise()
        requestActivate()
    }

    onClosing: EditorState.endSegmentationSession()

    Connections {
        target: EditorState
        function onSegmentationFinished(ok, message) {
            if (ok)
                root.close()
        }
    }

    Connections {
        target: Addons
        function onKindChanged(kind) { root.modelVariant = EditorState.segmentationModelVariant() }
    }

    Row {
        anchors.fill: parent
        anchors.margins: Theme.spacingLg
        spacing: Theme.spacingLg

        Column {
            id: frameColumn
            width: parent.width - sidebar.width - Theme.spacingLg
            height: parent.height
            spacing: Theme.spacingMd

            Item {
                id: stage
                objectName: "stage"
                readonly property real frameW: EditorState.segmentFrameSize.width
                readonly property real frameH: EditorState.segmentFrameSize.height
                readonly property real aspect: frameH > 0 ? frameW / frameH : 16 / 9
                readonly property real fitW: Math.min(width, height * aspect)
                readonly property real fitH: fitW / aspect
                readonly property real fitX: (width - fitW) / 2
                readonly property real fitY: (height - fitH) / 2
                width: frameColumn.width
                height: Math.max(0, frameColumn.height - scrubRow.height - Theme.spacingMd)

                Rectangle {
                    anchors.fill: parent
                    color: Theme.panelBackground
                    radius: Theme.radiusMd
                }

                Image {
                    id: frameImage
                    objectName: "frameImage"
                    x: stage.fitX
                    y: stage.fitY
                    width: stage.fitW
                    height: stage.fitH
                    fillMode: Image.Stretch
                    cache: false
                    source: EditorState.segmentSessionActive && stage.frameH > 0
                        ? "image://segment/frame?rev=" + EditorState.segmentRevision : ""
                }

                Image {
                    id: maskImage
                    objectName: "maskImage"
                    x: stage.fitX
                    y: stage.fitY
                    width: stage.fitW
                    height: stage.fitH
                    fillMode: Image.Stretch
                    cache: false
                    opacity: 0.45
                    source: EditorState.segmentSessionActive
                        ? "image://segment/mask?rev=" + EditorState.segmentRevision : ""
                }

                MouseArea {
                    id: clickArea
                    objectName: "stageClickArea"
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    enabled: EditorState.segmentSessionActive && !EditorState.segmentEncoding
                             && !EditorState.segmenting
                    onClicked: mouse => {
                        const nx = (mouse.x - stage.fitX) / stage.fitW
                        const ny = (mouse.y - stage.fitY) / stage.fitH
                        if (nx < 0 || nx > 1 || ny < 0 || ny > 1)
                            return
                        EditorState.addSegmentationPoint(nx, ny, mouse.button === Qt.LeftButton)
                    }
                }

                Repeater {
                    objectName: "markers"
                    model: EditorState.segmentPoints
                    Rectangle {
                        required property int index
                        required property var modelData
                        objectName: "marker" + index
                        x: stage.fitX + modelData.x * stage.fitW - 7
                        y: stage.fitY + modelData.y * stage.fitH - 7
                        width: 14
                        height: 14
                        radius: 7
                        color: modelData.include ? Theme.constructive : Theme.destructive
                        border.width: 2
                        border.color: Theme.primaryForeground

                        MouseArea {
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton
                            enabled: !EditorState.segmenting
                            cursorShape: Qt.PointingHandCursor
                            onClicked: EditorState.removeSegmentationPoint(parent.index)
                        }
                    }
                }

                Rectangle {
                    objectName: "encodingNotice"
                    anchors.centerIn: parent
                    width: encodingLabel.implicitWidth + Theme.spacingXl
                    height: encodingLabel.implicitHeight + Theme.spacingLg
                    radius: Theme.radiusMd
                    color: Theme.scrimStrong
                    visible: EditorState.segmentEncoding

                    ThemedLabel {
                        id: encodingLabel
                        objectName: "encodingLabel"
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: qsTr("Looking at this moment\u2026")
                    }
                }
            }

            Row {
                id: scrubRow
                objectName: "scrubRow"
                width: frameColumn.width
                spacing: Theme.spacingMd

                ThemedLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: qsTr("Frame")
                }
                ThemedSlider {
                    id: frameSlider
                    objectName: "frameSlider"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, scrubRow.width - 220)
                    from: 0
                    to: Math.max(0.001, root.clipDurationSeconds)
                    enabled: !EditorState.segmentEncoding && !EditorState.segmenting
                    // A new frame clears the points and is encoded anew: it is asked for when the
                    // slider is let go. The slider counts as pressed while an arrow key is down; a
                    // held key's repeats would let it go at every step, so they are kept from it and
                    // only the label follows until the key is released.
                    Keys.onReleased: (event) => { event.accepted = event.isAutoRepeat }
                    onPressedChanged: {
                        if (!pressed)
                            EditorState.setSegmentationFrame(root.clipStartSeconds + value)
                    }
                }
                ThemedLabel {
                    objectName: "frameTimeLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: frameSlider.value.toFixed(2) + "s"
                }
            }
        }

        Column {
            id: sidebar
            objectName: "sidebar"
            width: 260
            height: parent.height
            spacing: Theme.spacingLg

            ThemedLabel {
                width: sidebar.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                text: qsTr("Left-click marks the subject, right-click marks what to exclude. Click a marker to remove it.")
            }
            ThemedLabel {
                objectName: "modelLabel"
                width: sidebar.width
                textFormat: Text.PlainText
                text: qsTr("AI: %1").arg(root.modelVariant.length > 0 ? root.modelVariant : qsTr("not installed"))
            }
            Column {
                width: sidebar.width
                spacing: Theme.spacingSm

                ThemedLabel {
                    textFormat: Text.PlainText
                    text: qsTr("Result")
                }
                ThemedComboBox {
                    id: outputBox
                    objectName: "outputBox"
                    width: sidebar.width
                    textRole: "label"
                    valueRole: "value"
                    model: [{ label: qsTr("Two clips (subject + background)"), value: "clips" },
                            { label: qsTr("Hide everything except the subject"), value: "mask" }]
                    visible: !EditorState.segmentationForTemplate
                    enabled: !EditorState.segmenting
                }
                ThemedLabel {
                    objectName: "templateNote"
                    width: sidebar.width
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    visible: EditorState.segmentationForTemplate
                    text: qsTr("The cutout is only for this effect \u2014 no extra tracks are added.")
                }
            }
            ThemedButton {
                objectName: "clearPointsButton"
                width: sidebar.width
                text: qsTr("Clear points")
                variant: "secondary"
                enabled: EditorState.segmentPoints.length > 0 && !EditorState.segmenting
                onClicked: EditorState.clearSegmentationPoints()
            }
            ThemedButton {
                objectName: "runButton"
                width: sidebar.width
                variant: "primary"
                text: EditorState.segmenting
                    ? qsTr("Cutting out\u2026 %1%").arg(Math.round(EditorState.segmentProgress * 100))
                    : EditorState.segmentationForTemplate ? qsTr("Cut out & apply effect") : qsTr("Cut out subject")
                enabled: EditorState.segmentPoints.length > 0 && !EditorState.segmenting && !EditorState.segmentEncoding
                onClicked: EditorState.runSegmentationSession(EditorState.segmentationForTemplate
                                                              ? "template" : outputBox.currentValue)
            }
            Column {
                objectName: "progressBlock"
                width: sidebar.width
                spacing: Theme.spacingSm
                visible: EditorState.segmenting

                LabelledProgressRing {
                    anchors.horizontalCenter: parent.horizontalCenter
                    value: EditorState.segmentProgress
                    indeterminate: EditorState.segmentProgress <= 0
                }
                ThemedLabel {
                    objectName: "segmentStatusLabel"
                    width: sidebar.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: EditorState.segmentStatus
                }
                ThemedButton {
                    objectName: "cancelRunButton"
                    width: sidebar.width
                    text: qsTr("Cancel")
                    variant: "destructive"
                    onClicked: EditorState.cancelSegmentation()
                }
            }
            ThemedLabel {
                width: sidebar.width
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
                visible: !EditorState.segmenting
                text: qsTr("Each moment is processed, so longer clips take longer.")
            }
        }
    }
}
