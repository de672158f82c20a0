import QtQuick
import Tovel
import "effectrows.js" as EffectRows

// The video effects of the selected clip as cards, in chain order, each with its parameters as
// keyframe rows (switches for on/off parameters) and its removal; above them, for a video clip,
// the face scan that the face effects follow.
Item {
    id: root

    signal browseEffectsRequested()

    property int clipDataRevision: 0
    // Read once per change of the selected clip (the controller builds the map on every read), and
    // not at all while the page is hidden: the panel shows one page at a time.
    readonly property var clipData: visible ? EditorState.selectedClipData : ({})
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? String(clipData.kind) : ""
    readonly property var selectedEffects: visible ? EditorState.selectedClipEffects : []
    // Nothing can be downloaded: the face scan says where its files go instead.
    readonly property bool storeMissing: Addons.storeAvailable === false

    // The cards shown: the controller's list, held from the press of a parameter's slider to its
    // release so that the pressed row is not destroyed under the pointer.
    property var shownEffects: []
    property int _heldRows: 0
    // The repeater's model: renewed only when cards or rows come or go, so that an edit of a value
    // keeps the cards, their rows and the focused slider; the rows read their values from shownEffects.
    property var cardLayout: []
    property string _cardKey: ""

    implicitHeight: content.height
    height: implicitHeight

    function refreshFields() {}

    function _followEffects() {
        if (_heldRows !== 0)
            return
        // Copies: the list read from the controller's property is a view of that property, and
        // assigning the same view again would tell the rows nothing.
        shownEffects = Array.from(selectedEffects)
        const key = EffectRows.layoutKey(selectedEffects)
        if (key !== _cardKey) {
            _cardKey = key
            cardLayout = shownEffects
        }
    }

    function _rowHeld(held) {
        _heldRows = Math.max(0, _heldRows + (held ? 1 : -1))
        if (_heldRows === 0)
            Qt.callLater(_followEffects)
    }

    // A numeric parameter's decimals: one for a range 10 or more wide (either way round), else two.
    function paramDecimals(min, max) {
        return Math.abs(Number(max) - Number(min)) >= 10 ? 1 : 2
    }

    // An on/off parameter's state: true, or a number other than 0.
    function paramOn(value) {
        return value === true || (typeof value === "number" && value !== 0)
    }

    function _mainWindow() {
        return root.Window.window
    }

    onSelectedEffectsChanged: _followEffects()
    Component.onCompleted: _followEffects()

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

    Column {
        id: content
        width: root.width
        spacing: Theme.spacingXl

        Column {
            id: faceSection
            objectName: "faceSection"
            width: parent.width
            spacing: Theme.spacingSm
            visible: root.clipKind === "video"

            property bool runtimeReady: Addons.runtimeAvailable()
            property bool faceReady: EditorState.faceDetectionAvailable() && Addons.runtimeAvailable()
            readonly property bool hasTrack: root.clipData.hasFaceTrack === true

            Connections {
                target: Addons
                function onKindChanged(kind) {
                    if (kind !== "face-model" && kind !== "onnxruntime")
                        return
                    faceSection.runtimeReady = Addons.runtimeAvailable()
                    faceSection.faceReady = EditorState.faceDetectionAvailable() && faceSection.runtimeReady
                }
            }

            Caption { text: qsTr("Face tracking") }

            Caption {
                objectName: "faceHint"
                width: parent.width
                wrapMode: Text.WordWrap
                visible: faceSection.faceReady && !faceSection.hasTrack && !EditorState.faceDetecting
                text: qsTr("Scan this clip once, then the Funny Face effects will follow the face through it.")
            }

            ThemedButton {
                objectName: "detectFacesButton"
                width: parent.width
                visible: faceSection.faceReady && !EditorState.faceDetecting
                text: faceSection.hasTrack ? qsTr("Re-detect faces") : qsTr("Detect faces…")
                variant: faceSection.hasTrack ? "ghost" : "secondary"
                onClicked: EditorState.detectFacesForClip(EditorState.selectedTrack, EditorState.selectedClip)
            }

            ThemedButton {
                objectName: "clearFaceTrackButton"
                width: parent.width
                visible: faceSection.faceReady && faceSection.hasTrack && !EditorState.faceDetecting
                text: qsTr("Clear face track")
                variant: "ghost"
                onClicked: EditorState.clearFaceTrack(EditorState.selectedTrack, EditorState.selectedClip)
            }

            Caption {
                objectName: "faceStatus"
                width: parent.width
                wrapMode: Text.WordWrap
                visible: EditorState.faceDetecting
                text: EditorState.faceDetectStatus
            }

            ThemedProgressBar {
                width: parent.width
                visible: EditorState.faceDetecting
                value: EditorState.faceDetectProgress
            }

            ThemedButton {
                objectName: "cancelFacesButton"
                width: parent.width
                visible: EditorState.faceDetecting
                text: qsTr("Cancel")
                variant: "ghost"
                onClicked: EditorState.cancelFaceDetection()
            }

            ThemedButton {
                objectName: "faceInstallButton"
                width: parent.width
                variant: "primary"
                visible: !faceSection.faceReady && !root.storeMissing
                text: faceSection.runtimeReady ? qsTr("Download face detection (about 5 MB)") : qsTr("Install AI engine first")
                onClicked: root._mainWindow().openAddonManager(faceSection.runtimeReady ? "face-model" : "onnxruntime")
            }

            AiFolderGuide {
                objectName: "faceFolderGuide"
                width: parent.width
                visible: !faceSection.faceReady && root.storeMissing
                kind: faceSection.runtimeReady ? "face-model" : "onnxruntime"
            }
        }

        Column {
            objectName: "keyframeHintBlock"
            width: parent.width
            spacing: 10
            visible: root.selectedEffects.length > 0

            Caption {
                width: parent.width
                wrapMode: Text.WordWrap
                text: qsTr("Move to a time, set a value, then click the diamond to add a keyframe. With Auto keyframes on, dragging a slider also creates them.")
            }

            ThemedChip {
                objectName: "autoKeyChip"
                text: qsTr("Auto keyframes")
                selected: EditorState.autoKeyEnabled
                onClicked: EditorState.autoKeyEnabled = !EditorState.autoKeyEnabled
            }
        }

        EmptyState {
            objectName: "effectsEmptyState"
            width: parent.width
            visible: root.selectedEffects.length === 0
            glyph: Theme.icons.wand
            title: qsTr("No effects yet")
            hint: qsTr("Drag a preset from the Effects library onto this clip, or click a preset card.")
            actionText: qsTr("Browse effects")
            onActionTriggered: root.browseEffectsRequested()
        }

        Repeater {
            objectName: "effectList"
            model: root.cardLayout

            delegate: Column {
                id: effectCard
                objectName: "effectCard"
                required property var modelData
                required property int index
                // The values of now; the model holds the layout.
                readonly property var effect: root.shownEffects[index] !== undefined ? root.shownEffects[index] : modelData
                width: content.width
                spacing: 6

                Rectangle {
                    width: parent.width
                    height: headerRow.implicitHeight + 8
                    radius: Theme.radiusSm
                    color: Theme.panelAccent

                    Row {
                        id: headerRow
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 8
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter

                        Text {
                            objectName: "effectTitle"
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            width: headerRow.width - 28
                            elide: Text.ElideRight
                            text: effectCard.effect.label !== undefined ? String(effectCard.effect.label) : ""
                            color: Theme.panelForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                            font.weight: Font.Medium
                        }

                        IconButton {
                            objectName: "removeEffectButton"
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: Theme.icons.x
                            variant: "ghost"
                            buttonSize: 22
                            iconSize: 12
                            tooltip: qsTr("Remove effect")
                            onClicked: EditorState.removeEffect(EditorState.selectedTrack, EditorState.selectedClip, effectCard.index)
                        }
                    }
                }

                Repeater {
                    model: effectCard.modelData.params ? effectCard.modelData.params : []

                    delegate: Column {
                        id: paramRow
                        objectName: "effectParamRow"
                        required property var modelData
                        required property int index
                        readonly property var param: {
                            const params = effectCard.effect.params
                            return params && params[index] !== undefined ? params[index] : modelData
                        }
                        readonly property bool isBoolean: modelData.isBoolean === true
                        readonly property bool on: root.paramOn(param.value)
                        width: content.width
                        spacing: 4

                        Row {
                            visible: paramRow.isBoolean
                            width: parent.width
                            spacing: 8

                            Text {
                                textFormat: Text.PlainText
                                width: parent.width - 48
                                elide: Text.ElideRight
                                text: String(paramRow.param.label)
                                color: Theme.mutedForeground
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeXs
                            }

                            Text {
                                objectName: "paramReadout"
                                textFormat: Text.PlainText
                                width: 40
                                horizontalAlignment: Text.AlignRight
                                text: paramRow.on ? qsTr("On") : qsTr("Off")
                                color: Theme.panelForeground
                                font.family: Theme.monoFontFamily
                                font.pixelSize: Theme.fontSizeXs
                            }
                        }

                        ThemedSwitch {
                            objectName: "paramSwitch"
                            visible: paramRow.isBoolean
                            checked: paramRow.on
                            onToggled: EditorState.setEffectParam(EditorState.selectedTrack, EditorState.selectedClip,
                                                                  effectCard.index, paramRow.param.key, checked ? 1 : 0)
                        }

                        // Made only for numeric parameters: a boolean has nothing to interpolate.
                        Loader {
                            width: parent.width
                            active: !paramRow.isBoolean
                            visible: active
                            sourceComponent: PropertyKeyframeRow {
                                objectName: "effectParamKeyframeRow"
                                width: paramRow.width
                                propDef: ({
                                    key: String(paramRow.param.prop),
                                    label: String(paramRow.param.label),
                                    def: Number(paramRow.param.value),
                                    decimals: root.paramDecimals(paramRow.param.min, paramRow.param.max)
                                })
                                keyframeList: paramRow.param.keyframes && paramRow.param.keyframes.points
                                              ? paramRow.param.keyframes.points : []
                                useSlider: true
                                sliderFrom: Number(paramRow.param.min)
                                sliderTo: Number(paramRow.param.max)
                                onGestureActiveChanged: root._rowHeld(gestureActive)
                                Component.onDestruction: if (gestureActive) root._rowHeld(false)
                            }
                        }
                    }
                }
            }
        }
    }
}
