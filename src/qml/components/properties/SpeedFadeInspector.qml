import QtQuick
import Tovel

// How fast the selected clip plays (presets, a slider, reverse, the speed-curve window) and how it
// fades in and out. Speed is offered for video and audio clips, fades for every clip.
Item {
    id: root

    property int clipDataRevision: 0
    // Read once per change of the selected clip (the controller builds the map on every read), and
    // not at all while the page is hidden: the panel shows one page at a time.
    readonly property var clipData: visible ? EditorState.selectedClipData : ({})
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? String(clipData.kind) : ""

    readonly property bool _speedKind: clipKind === "video" || clipKind === "audio"
    readonly property real _speed: clipData && clipData.speed ? Number(clipData.speed) : 1
    readonly property bool _reverse: { clipDataRevision; return !!(clipData && clipData.reverse === true) }
    readonly property real _fadeIn: clipData && clipData.fadeIn ? Number(clipData.fadeIn) : 0
    readonly property real _fadeOut: clipData && clipData.fadeOut ? Number(clipData.fadeOut) : 0
    readonly property string _fadeCurve: clipData && clipData.fadeCurve ? String(clipData.fadeCurve) : "smooth"

    implicitHeight: speedColumn.height
    height: implicitHeight

    function refreshFields() {}

    function _mainWindow() {
        return root.Window.window
    }

    Connections {
        target: EditorState
        function onSelectionChanged() { ++root.clipDataRevision }
        function onSelectedClipDataChanged() { ++root.clipDataRevision }
        function onTracksChanged() { ++root.clipDataRevision }
    }

    component Caption: Text {
        textFormat: Text.PlainText
        color: Theme.mutedForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
    }

    // A slider whose drag is one undo step: the gesture opens at the first move (a press alone
    // records nothing), each move is a live call, the release commits. A step that arrives while
    // the slider is not held (the keyboard) goes to the undoable setter instead.
    component LiveSlider: ThemedSlider {
        id: live
        property string undoText: ""
        property var liveCall: function (v) {}
        property var commitCall: function (v) {}
        property var storedValue: function () { return 0 }
        property bool _begun: false

        value: storedValue()
        Keys.onShortcutOverride: (event) => {
            event.accepted = event.modifiers === Qt.NoModifier
                && [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End,
                    Qt.Key_PageUp, Qt.Key_PageDown].indexOf(event.key) >= 0
        }
        onPressedChanged: {
            if (pressed) {
                _begun = false
                return
            }
            if (_begun) {
                _begun = false
                EditorState.commitPreviewDrag()
            }
            value = Qt.binding(() => live.storedValue())
        }
        onMoved: {
            if (!pressed) {
                commitCall(value)
                return
            }
            if (!_begun) {
                EditorState.beginPreviewDrag(undoText)
                _begun = true
            }
            liveCall(value)
        }
    }

    Column {
        id: speedColumn
        objectName: "speedColumn"
        width: root.width
        spacing: Theme.spacingXl

        readonly property bool hasSpeedCurve: { root.clipDataRevision; return !!(root.clipData && root.clipData.hasSpeedCurve === true) }
        readonly property real fadeMax: Math.max(0.1, root.clipData && root.clipData.duration ? Number(root.clipData.duration) : 1)

        EmptyState {
            objectName: "speedEmptyState"
            width: parent.width
            compact: true
            glyph: Theme.icons.gauge
            title: qsTr("Not available")
            hint: qsTr("Speed applies to video and audio clips.")
            visible: !root._speedKind
        }

        Caption {
            text: qsTr("Playback speed")
            visible: root._speedKind
        }

        Row {
            width: parent.width
            spacing: 6
            visible: root._speedKind

            ThemedButton {
                objectName: "customSpeedButton"
                text: qsTr("Custom speed…")
                onClicked: root._mainWindow().openSpeedCurve(EditorState.selectedTrack, EditorState.selectedClip)
            }

            ThemedChip {
                objectName: "removeCurveChip"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Custom speed active — remove")
                selected: true
                visible: speedColumn.hasSpeedCurve
                onClicked: EditorState.clearClipSpeedCurve(EditorState.selectedTrack, EditorState.selectedClip)
            }
        }

        // Rows of chips and buttons wrap where the panel is too narrow for them.
        Flow {
            width: parent.width
            spacing: 6
            visible: root._speedKind

            Repeater {
                model: [
                    { label: "0.25×", value: 0.25 },
                    { label: "0.5×", value: 0.5 },
                    { label: "1×", value: 1.0 },
                    { label: "2×", value: 2.0 },
                    { label: "4×", value: 4.0 }
                ]
                delegate: ThemedChip {
                    required property var modelData
                    objectName: "speedPreset_" + modelData.value
                    text: modelData.label
                    enabled: !speedColumn.hasSpeedCurve
                    selected: !speedColumn.hasSpeedCurve && Math.abs(root._speed - modelData.value) < 0.01
                    onClicked: EditorState.setClipSpeed(EditorState.selectedTrack, EditorState.selectedClip, modelData.value)
                }
            }
        }

        LiveSlider {
            objectName: "speedSlider"
            width: parent.width
            visible: root._speedKind
            from: 0.25
            to: 4.0
            stepSize: 0.05
            enabled: !speedColumn.hasSpeedCurve
            undoText: qsTr("Speed changed")
            storedValue: function () { return root._speed }
            liveCall: function (v) { EditorState.previewSetClipSpeed(EditorState.selectedTrack, EditorState.selectedClip, v) }
            commitCall: function (v) { EditorState.setClipSpeed(EditorState.selectedTrack, EditorState.selectedClip, v) }
        }

        Text {
            objectName: "speedReadout"
            textFormat: Text.PlainText
            visible: root._speedKind
            text: (speedColumn.hasSpeedCurve ? qsTr("Custom speed") : root._speed.toFixed(2) + "×")
                  + (root._reverse ? qsTr(" (reversed)") : "")
            color: Theme.mutedForeground
            font.family: Theme.monoFontFamily
            font.pixelSize: Theme.fontSizeSm
        }

        ThemedChip {
            objectName: "reverseChip"
            visible: root._speedKind
            text: qsTr("Reverse")
            selected: root._reverse
            onClicked: EditorState.setClipReverse(EditorState.selectedTrack, EditorState.selectedClip, !root._reverse)
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.panelBorder
            opacity: 0.5
        }

        Caption {
            objectName: "fadeCaption"
            text: root.clipKind === "audio" ? qsTr("Fade in / out (volume)") : qsTr("Fade in / out")
        }

        Flow {
            width: parent.width
            spacing: 6

            ThemedButton {
                objectName: "fadeInButton"
                text: qsTr("Fade in")
                onClicked: EditorState.setClipFade(EditorState.selectedTrack, EditorState.selectedClip, 0.5, root._fadeOut)
            }
            ThemedButton {
                objectName: "fadeOutButton"
                text: qsTr("Fade out")
                onClicked: EditorState.setClipFade(EditorState.selectedTrack, EditorState.selectedClip, root._fadeIn, 0.5)
            }
            ThemedButton {
                objectName: "clearFadesButton"
                text: qsTr("Clear")
                variant: "ghost"
                enabled: root._fadeIn > 0 || root._fadeOut > 0
                onClicked: EditorState.setClipFade(EditorState.selectedTrack, EditorState.selectedClip, 0, 0)
            }
        }

        Text {
            objectName: "fadeInReadout"
            textFormat: Text.PlainText
            text: qsTr("Fade in: ") + root._fadeIn.toFixed(2) + "s"
            color: Theme.mutedForeground
            font.family: Theme.monoFontFamily
            font.pixelSize: Theme.fontSizeXs
        }

        LiveSlider {
            id: fadeInSlider
            objectName: "fadeInSlider"
            width: parent.width
            from: 0
            to: speedColumn.fadeMax
            stepSize: 0.05
            undoText: qsTr("Adjust fade")
            storedValue: function () { return root._fadeIn }
            liveCall: function (v) { EditorState.previewSetClipFade(EditorState.selectedTrack, EditorState.selectedClip, v, root._fadeOut) }
            commitCall: function (v) { EditorState.setClipFade(EditorState.selectedTrack, EditorState.selectedClip, v, root._fadeOut) }
        }

        Text {
            objectName: "fadeOutReadout"
            textFormat: Text.PlainText
            text: qsTr("Fade out: ") + root._fadeOut.toFixed(2) + "s"
            color: Theme.mutedForeground
            font.family: Theme.monoFontFamily
            font.pixelSize: Theme.fontSizeXs
        }

        LiveSlider {
            id: fadeOutSlider
            objectName: "fadeOutSlider"
            width: parent.width
            from: 0
            to: speedColumn.fadeMax
            stepSize: 0.05
            undoText: qsTr("Adjust fade")
            storedValue: function () { return root._fadeOut }
            liveCall: function (v) { EditorState.previewSetClipFade(EditorState.selectedTrack, EditorState.selectedClip, root._fadeIn, v) }
            commitCall: function (v) { EditorState.setClipFade(EditorState.selectedTrack, EditorState.selectedClip, root._fadeIn, v) }
        }

        Caption { text: qsTr("Fade style") }

        ThemedComboBox {
            id: fadeCurveCombo
            objectName: "fadeCurveCombo"
            width: parent.width
            readonly property var curveIds: ["linear", "smooth", "equalPower"]
            model: [qsTr("Linear"), qsTr("Smooth"), qsTr("Natural")]
            currentIndex: Math.max(0, curveIds.indexOf(root._fadeCurve))
            onActivated: (index) => {
                // Choosing the current style records nothing.
                if (curveIds[index] !== root._fadeCurve)
                    EditorState.setClipFadeCurve(EditorState.selectedTrack, EditorState.selectedClip, curveIds[index])
            }
        }
    }
}
