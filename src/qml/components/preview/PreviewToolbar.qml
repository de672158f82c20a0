import QtQuick
import QtQuick.Layouts
import Tovel

// The transport bar under the preview canvas: current time and length, Play/Pause, and the switches
// for fit or fill, preview quality, playback mode, guides and the fullscreen preview. It keeps no
// state: every display is a binding and every control one call or write.
Item {
    id: bar

    property var panel
    property var previewViewport

    readonly property var _engine: EditorState.playback !== undefined ? EditorState.playback : null

    width: parent ? parent.width : 0
    height: Theme.previewToolbarPaddingTop + Theme.previewToolbarPaddingBottom + Theme.iconButtonSize

    // A preview too narrow for the whole bar (the smallest window) keeps every control: the total
    // length leaves the timecodes for their tooltip and the margins and gaps narrow.
    readonly property real _fullMargin: Theme.spacing2xl + Theme.spacingSm
    readonly property real _fullSwitchSpacing: Theme.spacingLg + Theme.spacingXs
    readonly property real _fullWidth: 2 * _fullMargin + 4 * Theme.spacingLg
                                       + currentTime.implicitWidth + timeSlash.implicitWidth + totalTime.implicitWidth
                                       + playButton.implicitWidth
                                       + fitToggle.width + qualityBox.width + modeBox.width + guidesButton.width
                                       + fullscreenButton.width + 2 * Theme.borderWidth + 6 * _fullSwitchSpacing
    readonly property bool compact: width < _fullWidth

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.compact ? Theme.spacingLg : bar._fullMargin
        anchors.rightMargin: bar.compact ? Theme.spacingLg : bar._fullMargin
        spacing: Theme.spacingLg

        Row {
            id: timecodes
            objectName: "previewTimecodes"
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: 0

            Text {
                id: currentTime
                textFormat: Text.PlainText
                objectName: "previewCurrentTime"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.panel.formatTimecode(bar.panel.currentSeconds)
                color: Theme.primary
                font.family: Theme.monoFontFamily
                font.pixelSize: Theme.fontSizeXs
            }
            Text {
                id: timeSlash
                textFormat: Text.PlainText
                visible: !bar.compact
                anchors.verticalCenter: parent.verticalCenter
                text: " / "
                color: Theme.mutedForeground
                font.family: Theme.monoFontFamily
                font.pixelSize: Theme.fontSizeXs
            }
            Text {
                id: totalTime
                textFormat: Text.PlainText
                visible: !bar.compact
                objectName: "previewTotalTime"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.panel.formatTimecode(bar.panel.durationSeconds)
                color: Theme.mutedForeground
                font.family: Theme.monoFontFamily
                font.pixelSize: Theme.fontSizeXs
            }

            HoverHandler { id: timeHover }
            ThemedToolTip {
                visible: timeHover.hovered
                text: bar.compact ? qsTr("Current time / total · %1 frames per second").arg(bar.panel.projectFps)
                                    + "\n" + currentTime.text + timeSlash.text + totalTime.text
                                  : qsTr("Current time / total · %1 frames per second").arg(bar.panel.projectFps)
            }
        }

        Item { Layout.fillWidth: true; Layout.minimumWidth: 0; implicitWidth: 0 }

        IconButton {
            id: playButton
            objectName: "previewPlayButton"
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: 0
            variant: "text"
            glyph: bar.panel.playing ? Theme.icons.pause : Theme.icons.play
            tooltip: bar.panel.playing ? qsTr("Pause") : qsTr("Play")
            onClicked: EditorState.togglePlayback()
        }

        Item { Layout.fillWidth: true; Layout.minimumWidth: 0; implicitWidth: 0 }

        Row {
            id: switches
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: 0
            spacing: bar.compact ? Theme.spacingSm : bar._fullSwitchSpacing

            ThemedToggleButton {
                id: fitToggle
                objectName: "previewFitToggle"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.previewViewport.fitMode ? qsTr("Fit") : qsTr("Fill")
                tooltip: bar.previewViewport.fitMode ? qsTr("Fit: show the whole picture. Click for Fill.")
                                                     : qsTr("Fill: zoom in to cover the preview area. Click for Fit.")
                checked: !bar.previewViewport.fitMode
                onClicked: bar.previewViewport.fitMode = !bar.previewViewport.fitMode
            }

            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: Theme.borderWidth; height: Theme.iconSizeBase; color: Theme.panelBorder }

            ThemedComboBox {
                id: qualityBox
                objectName: "previewQualityBox"
                readonly property var values: ["full", "half", "quarter"]
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: Theme.controlHeightSm
                leftPadding: Theme.spacingMd
                rightPadding: Theme.spacing2xl
                font.pixelSize: Theme.fontSizeXs
                width: implicitContentWidth + leftPadding + rightPadding
                model: [qsTr("Full"), qsTr("Half"), qsTr("Quarter")]
                currentIndex: bar._engine ? Math.max(0, values.indexOf(bar._engine.previewQuality)) : 0
                tooltip: qsTr("Preview quality — lower is smoother while editing")
                onActivated: if (bar._engine) bar._engine.previewQuality = values[currentIndex]
            }

            ThemedComboBox {
                id: modeBox
                objectName: "previewModeBox"
                readonly property var values: ["fast", "quality"]
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: Theme.controlHeightSm
                leftPadding: Theme.spacingMd
                rightPadding: Theme.spacing2xl
                font.pixelSize: Theme.fontSizeXs
                width: implicitContentWidth + leftPadding + rightPadding
                model: [qsTr("Fast"), qsTr("Quality")]
                currentIndex: bar._engine ? Math.max(0, values.indexOf(bar._engine.playbackMode)) : 0
                tooltip: qsTr("Playback mode") + "\n"
                         + qsTr("Fast: plays in real time with audio, skipping frames it cannot render in time — use this for general playback.") + "\n"
                         + qsTr("Quality: renders and shows every single frame, silently and slower than real time — use this to check complex transitions frame by frame.")
                onActivated: if (bar._engine) bar._engine.playbackMode = values[currentIndex]
            }

            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: Theme.borderWidth; height: Theme.iconSizeBase; color: Theme.panelBorder }

            IconButton {
                id: guidesButton
                objectName: "previewGuidesButton"
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                glyph: Theme.icons.grid
                tooltip: qsTr("Toggle guides")
                active: EditorState.guidesEnabled
                onClicked: EditorState.guidesEnabled = !EditorState.guidesEnabled
            }

            IconButton {
                id: fullscreenButton
                objectName: "fullscreenButton"
                anchors.verticalCenter: parent.verticalCenter
                variant: "text"
                glyph: bar.panel.previewFullscreen ? Theme.icons.minimize : Theme.icons.maximize
                tooltip: bar.panel.previewFullscreen ? qsTr("Exit fullscreen preview (Esc)") : qsTr("Fullscreen preview")
                active: bar.panel.previewFullscreen
                onClicked: bar.panel.fullscreenRequested()
            }
        }
    }
}
