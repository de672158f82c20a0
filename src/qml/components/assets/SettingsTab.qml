import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Tovel
import "assetslogic.js" as AssetsLogic

// The project's canvas size, the preview guides, the canvas background and the update check on one
// scrolling page. Every control shows a value of the controller or the update checker and writes
// back only from its user signal; the new value returns through the property's change signal.
Item {
    id: root

    readonly property var canvasPresets: AssetsLogic.canvasPresets
    readonly property var guideTypes: [
        { id: "thirds", label: qsTr("Rule of thirds") },
        { id: "crosshair", label: qsTr("Center cross") },
        { id: "safe", label: qsTr("Safe margins") }
    ]
    readonly property var backgroundKinds: [
        { id: "color", label: qsTr("Solid color") },
        { id: "blur", label: qsTr("Blur") }
    ]

    // The size methods have no signal of their own: every change of the size comes with a track change.
    readonly property int canvasW: { EditorState.tracks; return EditorState.projectWidth() }
    readonly property int canvasH: { EditorState.tracks; return EditorState.projectHeight() }
    readonly property var _background: EditorState.background ? EditorState.background : ({})
    readonly property string _backgroundColor: _background.color ? _background.color : "#ff000000"
    readonly property bool _cropping: EditorState.canvasCropMode
    readonly property bool _updatesSupported: Updates.supported === true

    // The hex field shows the stored colour again once it changes, also after the user typed in it.
    Connections {
        target: EditorState
        function onBackgroundChanged() {
            hexField.text = root._backgroundColor
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: page.height + Theme.spacing3xl
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Column {
            id: page
            x: Theme.pagePadding
            width: Math.max(0, root.width - 2 * Theme.pagePadding)
            topPadding: Theme.pagePadding
            spacing: Theme.spacingLg

            SectionHeading { text: qsTr("Video size"); topPadding: 0 }

            ThemedButton {
                objectName: "layoutButton"
                width: parent.width
                variant: "secondary"
                glyph: Theme.icons.ratio
                text: qsTr("Choose layout…")
                tooltip: qsTr("Pick a layout (widescreen, vertical, square, …) and quality")
                enabled: !root._cropping
                onClicked: {
                    const window = root.Window.window
                    if (window && typeof window.openLayoutChooser === "function")
                        window.openLayoutChooser()
                }
            }

            ThemedComboBox {
                id: presetBox
                objectName: "presetBox"
                width: parent.width
                // A narrow page takes the text's inset in, rather than cut the size's name.
                leftPadding: presetMetrics.advanceWidth(displayText) + 2 * Theme.spacingLg + indicator.width + spacing
                             + rightPadding > width ? Theme.spacingXs : Theme.spacingLg

                FontMetrics {
                    id: presetMetrics
                    font: presetBox.font
                }
                model: root.canvasPresets.map((p, i) => i === 0 ? qsTr("Custom") : p.label)
                currentIndex: AssetsLogic.presetIndex(root.canvasW, root.canvasH)
                tooltip: qsTr("Change the video size. Clips keep their current size and position.")
                enabled: !root._cropping
                onActivated: index => {
                    if (index > 0)
                        EditorState.setProjectResolution(root.canvasPresets[index].width, root.canvasPresets[index].height)
                }
            }

            Row {
                width: parent.width
                spacing: Theme.spacingLg

                Column {
                    width: (parent.width - Theme.spacingLg) / 2
                    spacing: Theme.spacingSm
                    ThemedLabel { text: qsTr("Width") }
                    ThemedNumberField {
                        objectName: "widthField"
                        width: parent.width
                        unit: "px"
                        step: 2
                        from: 16
                        to: 7680
                        value: root.canvasW
                        enabled: !root._cropping
                        onEdited: value => EditorState.setProjectResolution(value, root.canvasH)
                    }
                }
                Column {
                    width: (parent.width - Theme.spacingLg) / 2
                    spacing: Theme.spacingSm
                    ThemedLabel { text: qsTr("Height") }
                    ThemedNumberField {
                        objectName: "heightField"
                        width: parent.width
                        unit: "px"
                        step: 2
                        from: 16
                        to: 4320
                        value: root.canvasH
                        enabled: !root._cropping
                        onEdited: value => EditorState.setProjectResolution(root.canvasW, value)
                    }
                }
            }

            ThemedButton {
                objectName: "cropButton"
                width: parent.width
                glyph: Theme.icons.crop
                text: root._cropping ? qsTr("Cancel crop") : qsTr("Crop video size")
                variant: root._cropping ? "primary" : "secondary"
                tooltip: qsTr("Drag the preview edges to change what’s included")
                onClicked: EditorState.canvasCropMode = !EditorState.canvasCropMode
            }

            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                opacity: 0.7
                text: qsTr("Changing size doesn’t shrink your clips — anything outside the new edges is cut off.")
                color: Theme.mutedForeground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeXs
            }

            SectionHeading { text: qsTr("Preview guides") }

            // The box goes below the switch where the pane is too narrow for both.
            Flow {
                width: page.width
                spacing: Theme.spacingLg
                ThemedCheckBox {
                    objectName: "guidesCheckBox"
                    height: guideBox.height
                    text: qsTr("Enabled")
                    tooltip: qsTr("Show alignment guides over the preview")
                    checked: EditorState.guidesEnabled
                    onToggled: EditorState.guidesEnabled = checked
                }
                ThemedComboBox {
                    id: guideBox
                    objectName: "guideBox"
                    width: Math.min(implicitWidth, page.width)
                    model: root.guideTypes
                    textRole: "label"
                    valueRole: "id"
                    currentIndex: Math.max(0, root.guideTypes.findIndex(g => g.id === EditorState.guideType))
                    tooltip: qsTr("Which guide to show")
                    enabled: EditorState.guidesEnabled
                    onActivated: index => EditorState.guideType = root.guideTypes[index].id
                }
            }

            SectionHeading { text: qsTr("Background") }

            ThemedComboBox {
                objectName: "backgroundKindBox"
                model: root.backgroundKinds
                textRole: "label"
                valueRole: "id"
                currentIndex: Math.max(0, root.backgroundKinds.findIndex(k => k.id === root._background.kind))
                tooltip: qsTr("Fill behind clips that don’t cover the whole screen")
                onActivated: index => EditorState.setBackground({ kind: root.backgroundKinds[index].id })
            }

            Row {
                objectName: "colorRow"
                visible: root._background.kind !== "blur"
                spacing: Theme.spacingMd

                Rectangle {
                    objectName: "colorSwatch"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.spacing3xl
                    height: Theme.spacing3xl
                    radius: Theme.radiusSm
                    color: root._backgroundColor
                    border.width: swatchMouse.containsMouse ? Theme.borderWidthFocus : Theme.borderWidth
                    border.color: swatchMouse.containsMouse ? Theme.primary : Theme.panelBorder
                    Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                    MouseArea {
                        id: swatchMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            colorDialog.selectedColor = root._backgroundColor
                            colorDialog.open()
                        }
                    }
                    ThemedToolTip {
                        visible: swatchMouse.containsMouse
                        text: qsTr("Choose background colour")
                    }
                }

                ThemedTextField {
                    id: hexField
                    objectName: "hexField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 92
                    text: root._backgroundColor
                    errorText: text.length === 0 || AssetsLogic.validHex(text) ? "" : qsTr("Enter a color like #FF0000")
                    onEditingFinished: {
                        if (AssetsLogic.validHex(text))
                            EditorState.setBackground({ kind: "color", color: text })
                    }
                }
            }

            Column {
                objectName: "blurColumn"
                width: parent.width
                visible: root._background.kind === "blur"
                spacing: Theme.spacingSm

                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Blur strength")
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeXs
                }
                ThemedSlider {
                    id: blurSlider
                    objectName: "blurSlider"
                    width: parent.width
                    from: 1
                    to: 100
                    stepSize: 1
                    value: AssetsLogic.blurSliderValue(root._background.blurStrength)
                    valueFormatter: v => String(Math.round(v))
                    // A drag, or a click on the track, sends once on release and only when the value
                    // moved. The slider counts as pressed during an arrow key too: a key step is sent
                    // when the key is released.
                    function send() {
                        if (value !== AssetsLogic.blurSliderValue(root._background.blurStrength))
                            EditorState.setBackground({ kind: "blur", blurStrength: value })
                    }
                    onPressedChanged: if (!pressed) send()
                }
            }

            SectionHeading { text: qsTr("Updates"); visible: root._updatesSupported }

            ThemedSwitch {
                objectName: "updateSwitch"
                visible: root._updatesSupported
                text: qsTr("Check on startup")
                tooltip: qsTr("Check online once a day for a newer version")
                checked: Updates.enabled === true
                onToggled: Updates.enabled = checked
            }

            Row {
                visible: root._updatesSupported
                width: parent.width
                spacing: Theme.spacingMd
                ThemedButton {
                    id: checkButton
                    objectName: "checkNowButton"
                    variant: "secondary"
                    glyph: Theme.icons.refresh
                    text: Updates.checking ? qsTr("Checking…") : qsTr("Check now")
                    enabled: !Updates.checking
                    onClicked: Updates.checkNow()
                }
                ThemedLabel {
                    objectName: "updateStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, parent.width - checkButton.width - parent.spacing)
                    text: Updates.status ? Updates.status : qsTr("Tovel %1").arg(Updates.currentVersion)
                    textFormat: Text.PlainText
                }
            }
        }
    }

    ColorDialog {
        id: colorDialog
        title: qsTr("Choose background colour")
        options: ColorDialog.ShowAlphaChannel
        onAccepted: EditorState.setBackground({ kind: "color", color: AssetsLogic.colorToHex(selectedColor.r, selectedColor.g, selectedColor.b, selectedColor.a) })
    }
}
