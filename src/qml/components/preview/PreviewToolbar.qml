import QtQuick
import QtQuick.Controls.Basic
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
    // length leaves the timecodes for their tooltip and the margins and gaps narrow; where the
    // switches still do not fit, the trailing ones open above the bar from a button at its end.
    readonly property real _fullMargin: Theme.spacing2xl + Theme.spacingSm
    readonly property real _fullSwitchSpacing: Theme.spacingLg + Theme.spacingXs
    // The row layout gives its items whole pixels.
    readonly property real _fullWidth: 2 * _fullMargin + 4 * Theme.spacingLg
                                       + Math.ceil(currentTime.implicitWidth + timeSlash.implicitWidth + totalTime.implicitWidth)
                                       + Math.ceil(playButton.implicitWidth)
                                       + Math.ceil(fitToggle.width + qualityBox.width + modeBox.width + guidesButton.width
                                                   + fullscreenButton.width + 2 * Theme.borderWidth + 6 * _fullSwitchSpacing)
    readonly property bool compact: width < _fullWidth
    readonly property real _margin: compact ? Theme.spacingLg : _fullMargin
    readonly property real _switchSpacing: compact ? Theme.spacingSm : _fullSwitchSpacing

    // The switches in the bar's order; a separator goes with the control after it.
    readonly property var _switchItems: [fitToggle, qualitySeparator, qualityBox, modeBox, guidesSeparator,
                                         guidesButton, fullscreenButton]
    readonly property int _switchCount: 7
    readonly property real _switchRoom: width - 2 * _margin - 4 * Theme.spacingLg - Math.ceil(timecodes.implicitWidth)
                                        - Math.ceil(playButton.implicitWidth)
    // How many of the leading switches the bar shows; the others are in the overflow.
    readonly property int switchesShown: {
        const items = _switchItems
        let used = 0
        for (let i = 0; i < items.length; ++i)
            used += (i > 0 ? _switchSpacing : 0) + items[i].width
        if (Math.ceil(used) <= _switchRoom)
            return items.length
        let shown = 0
        used = 0
        for (let i = 0; i < items.length; ++i) {
            const next = used + (i > 0 ? _switchSpacing : 0) + items[i].width
            if (Math.ceil(next + _switchSpacing + moreButton.width) > _switchRoom)
                break
            used = next
            shown = i + 1
        }
        while (shown > 0 && (items[shown - 1] === qualitySeparator || items[shown - 1] === guidesSeparator))
            --shown
        return shown
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar._margin
        anchors.rightMargin: bar._margin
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
            objectName: "previewSwitches"
            Layout.alignment: Qt.AlignVCenter
            Layout.minimumWidth: 0
            spacing: bar._switchSpacing

            FitToggle {
                id: fitToggle
                objectName: "previewFitToggle"
                toolbar: bar
                visible: bar.switchesShown > 0
            }
            Separator { id: qualitySeparator; visible: bar.switchesShown > 1 }
            QualityChooser {
                id: qualityBox
                objectName: "previewQualityBox"
                toolbar: bar
                visible: bar.switchesShown > 2
            }
            ModeChooser {
                id: modeBox
                objectName: "previewModeBox"
                toolbar: bar
                visible: bar.switchesShown > 3
            }
            Separator { id: guidesSeparator; visible: bar.switchesShown > 4 }
            GuidesButton {
                id: guidesButton
                objectName: "previewGuidesButton"
                visible: bar.switchesShown > 5
            }
            FullscreenButton {
                id: fullscreenButton
                objectName: "fullscreenButton"
                toolbar: bar
                visible: bar.switchesShown > 6
            }

            IconButton {
                id: moreButton
                objectName: "previewMoreButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.switchesShown < bar._switchCount
                variant: "text"
                glyph: Theme.icons.chevronDown
                // The tip goes while the controls are open, so that it never lies over them.
                tooltip: overflowPopup.visible ? "" : qsTr("More controls")
                Accessible.name: qsTr("More controls")
                active: overflowPopup.visible
                onClicked: overflowPopup.visible ? overflowPopup.close() : overflowPopup.open()

                // The chevron points to where the controls open, above the bar, and turns while
                // they are open.
                Binding {
                    target: moreButton.contentItem
                    property: "rotation"
                    value: overflowPopup.visible ? 0 : 180
                }

                Popup {
                    id: overflowPopup
                    objectName: "previewOverflow"
                    x: moreButton.width - width
                    y: -height - Theme.spacingSm
                    padding: Theme.spacingSm
                    // Inside the window, however far right the button stands.
                    margins: Theme.spacingSm
                    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

                    background: Rectangle {
                        radius: Theme.radiusSm
                        color: Theme.panelBackground
                        border.width: Theme.borderWidth
                        border.color: Theme.panelBorder
                    }

                    enter: Transition {
                        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.durationFast; easing.type: Theme.easing }
                    }
                    exit: Transition {
                        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.durationFast; easing.type: Theme.easing }
                    }

                    // The controls the bar has no room for, in the bar's order.
                    contentItem: Row {
                        objectName: "previewOverflowRow"
                        spacing: bar._fullSwitchSpacing

                        FitToggle {
                            objectName: "overflowFitToggle"
                            toolbar: bar
                            visible: bar.switchesShown <= 0
                        }
                        Separator { visible: bar.switchesShown <= 0 }
                        QualityChooser {
                            objectName: "overflowQualityBox"
                            toolbar: bar
                            visible: bar.switchesShown <= 2
                        }
                        ModeChooser {
                            objectName: "overflowModeBox"
                            toolbar: bar
                            visible: bar.switchesShown <= 3
                        }
                        Separator { visible: bar.switchesShown <= 3 }
                        GuidesButton {
                            objectName: "overflowGuidesButton"
                            visible: bar.switchesShown <= 5
                        }
                        FullscreenButton {
                            objectName: "overflowFullscreenButton"
                            toolbar: bar
                            visible: bar.switchesShown <= 6
                            onClicked: overflowPopup.close()
                        }
                    }
                }
            }
        }
    }

    // ---- The switches, each made once for the bar and once for its overflow.

    component Separator: Rectangle {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: Theme.borderWidth
        height: Theme.iconSizeBase
        color: Theme.panelBorder
    }

    component FitToggle: ThemedToggleButton {
        property Item toolbar
        readonly property bool _fit: toolbar ? toolbar.previewViewport.fitMode : true
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        text: _fit ? qsTr("Fit") : qsTr("Fill")
        tooltip: _fit ? qsTr("Fit: show the whole picture. Click for Fill.")
                      : qsTr("Fill: zoom in to cover the preview area. Click for Fit.")
        checked: !_fit
        onClicked: toolbar.previewViewport.fitMode = !toolbar.previewViewport.fitMode
    }

    // Both choosers are as wide as the choice they show; their lists as wide as the longest.
    component Chooser: ThemedComboBox {
        property Item toolbar
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        implicitHeight: Theme.controlHeightSm
        leftPadding: Theme.spacingMd
        rightPadding: Theme.spacing2xl
        font.pixelSize: Theme.fontSizeXs
        width: implicitContentWidth + leftPadding + rightPadding
    }

    component QualityChooser: Chooser {
        readonly property var values: ["full", "half", "quarter"]
        readonly property var _engine: toolbar ? toolbar._engine : null
        model: [qsTr("Full"), qsTr("Half"), qsTr("Quarter")]
        currentIndex: _engine ? Math.max(0, values.indexOf(_engine.previewQuality)) : 0
        tooltip: qsTr("Preview quality — lower is smoother while editing")
        onActivated: if (_engine) _engine.previewQuality = values[currentIndex]
    }

    component ModeChooser: Chooser {
        readonly property var values: ["fast", "quality"]
        readonly property var _engine: toolbar ? toolbar._engine : null
        model: [qsTr("Fast"), qsTr("Quality")]
        currentIndex: _engine ? Math.max(0, values.indexOf(_engine.playbackMode)) : 0
        tooltip: qsTr("Playback mode") + "\n"
                 + qsTr("Fast: plays in real time with audio, skipping frames it cannot render in time — use this for general playback.") + "\n"
                 + qsTr("Quality: renders and shows every single frame, silently and slower than real time — use this to check complex transitions frame by frame.")
        onActivated: if (_engine) _engine.playbackMode = values[currentIndex]
    }

    component GuidesButton: IconButton {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        variant: "text"
        glyph: Theme.icons.grid
        tooltip: qsTr("Toggle guides")
        active: EditorState.guidesEnabled
        onClicked: EditorState.guidesEnabled = !EditorState.guidesEnabled
    }

    component FullscreenButton: IconButton {
        property Item toolbar
        readonly property bool _fullscreen: toolbar ? toolbar.panel.previewFullscreen : false
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        variant: "text"
        glyph: _fullscreen ? Theme.icons.minimize : Theme.icons.maximize
        tooltip: _fullscreen ? qsTr("Exit fullscreen preview (Esc)") : qsTr("Fullscreen preview")
        active: _fullscreen
        onClicked: toolbar.panel.fullscreenRequested()
    }
}
