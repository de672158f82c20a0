import QtQuick
import Tovel

// Where the selected clip sits on the canvas: position, size, opacity and angle as keyframe rows,
// quarter-turn presets, flips, a reset and the Auto keyframes switch. Audio clips get an empty
// state. Everything shown is read from the controller; every change is one call to it.
Item {
    id: root

    property int clipDataRevision: 0
    property int canvasRevision: 0
    // Read once per change of the selected clip (the controller builds the map on every read), and
    // not at all while the page is hidden: the panel shows one page at a time.
    readonly property var clipData: visible ? EditorState.selectedClipData : ({})
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? String(clipData.kind) : ""
    readonly property int canvasW: { canvasRevision; return Math.max(1, EditorState.projectWidth()) }
    readonly property int canvasH: { canvasRevision; return Math.max(1, EditorState.projectHeight()) }

    readonly property var propX: ({ key: "x", label: "X", def: 0, decimals: 0 })
    readonly property var propY: ({ key: "y", label: "Y", def: 0, decimals: 0 })
    readonly property var propWidth: ({ key: "width", label: "Width", def: canvasW, decimals: 0 })
    readonly property var propHeight: ({ key: "height", label: "Height", def: canvasH, decimals: 0 })
    readonly property var propOpacity: ({ key: "opacity", label: "Opacity", def: 1.0, decimals: 2 })
    readonly property var propRotation: ({ key: "rotation", label: "Angle", def: 0.0, decimals: 1 })

    // The angle at the playhead for the quarter-turn chips: the clip map's value after each change,
    // one evaluation of the rotation alone while the playhead moves.
    property real rotationNow: 0

    component Heading: Text {
        textFormat: Text.PlainText
        color: Theme.mutedForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
        font.weight: Font.Medium
    }

    implicitHeight: content.height
    height: implicitHeight

    function refreshFields() {}

    function keyframesOf(key) {
        const keyframes = clipData ? clipData.keyframes : undefined
        const entry = keyframes ? keyframes[key] : undefined
        return entry && entry.points ? entry.points : []
    }

    function _readRotation() {
        // The map itself, not the flags derived from it, which may not have followed it yet.
        const data = clipData
        rotationNow = data && data.rotationAtPlayhead !== undefined ? Number(data.rotationAtPlayhead) : 0
    }

    onClipDataChanged: _readRotation()
    Component.onCompleted: _readRotation()

    Connections {
        target: EditorState
        function onSelectionChanged() { ++root.clipDataRevision }
        function onSelectedClipDataChanged() { ++root.clipDataRevision }
        function onTracksChanged() {
            ++root.canvasRevision
            ++root.clipDataRevision
        }
        function onPlayheadSecondsChanged() {
            if (!root.visible)
                return
            root.rotationNow = root.hasSelection
                ? EditorState.propertyValueAt(EditorState.selectedTrack, EditorState.selectedClip, "rotation",
                                              EditorState.playheadSeconds, 0)
                : 0
        }
    }

    Column {
        id: content
        width: root.width
        spacing: Theme.spacingXl

        EmptyState {
            objectName: "transformEmptyState"
            width: parent.width
            compact: true
            title: qsTr("Video only")
            hint: qsTr("This tab does not apply to audio clips.")
            visible: root.clipKind === "audio"
        }

        Column {
            id: controls
            objectName: "transformControls"
            width: parent.width
            spacing: 10
            visible: root.clipKind !== "audio"

            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: qsTr("Move to a time, set a value, then click the diamond to add a keyframe. With Auto keyframes on, dragging a slider or the preview also creates them.")
                color: Theme.mutedForeground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeXs
            }

            ThemedChip {
                objectName: "autoKeyChip"
                text: qsTr("Auto keyframes")
                selected: EditorState.autoKeyEnabled
                onClicked: EditorState.autoKeyEnabled = !EditorState.autoKeyEnabled
            }

            Heading { text: qsTr("Position (px)") }

            PropertyKeyframeRow {
                objectName: "row_x"
                width: parent.width
                propDef: root.propX
                keyframeList: root.keyframesOf("x")
                useSlider: true
                sliderFrom: -root.canvasW
                sliderTo: 2 * root.canvasW
                unit: "px"
            }

            PropertyKeyframeRow {
                objectName: "row_y"
                width: parent.width
                propDef: root.propY
                keyframeList: root.keyframesOf("y")
                useSlider: true
                sliderFrom: -root.canvasH
                sliderTo: 2 * root.canvasH
                unit: "px"
            }

            Heading { text: qsTr("Size (px)") }

            PropertyKeyframeRow {
                objectName: "row_width"
                width: parent.width
                propDef: root.propWidth
                keyframeList: root.keyframesOf("width")
                useSlider: true
                sliderFrom: 1
                sliderTo: Math.max(2 * root.canvasW, 2)
                unit: "px"
            }

            PropertyKeyframeRow {
                objectName: "row_height"
                width: parent.width
                propDef: root.propHeight
                keyframeList: root.keyframesOf("height")
                useSlider: true
                sliderFrom: 1
                sliderTo: Math.max(2 * root.canvasH, 2)
                unit: "px"
            }

            Heading { text: qsTr("Opacity & rotation") }

            PropertyKeyframeRow {
                objectName: "row_opacity"
                width: parent.width
                propDef: root.propOpacity
                keyframeList: root.keyframesOf("opacity")
                useSlider: true
                sliderFrom: 0
                sliderTo: 1
                percent: true
            }

            PropertyKeyframeRow {
                objectName: "row_rotation"
                width: parent.width
                propDef: root.propRotation
                keyframeList: root.keyframesOf("rotation")
                useSlider: true
                sliderFrom: -180
                sliderTo: 180
                unit: "°"
            }

            Heading { text: qsTr("Rotate 90°") }

            Flow {
                width: parent.width
                spacing: 6

                Repeater {
                    model: [0, 90, 180, -90]
                    delegate: ThemedChip {
                        required property var modelData
                        objectName: "angleChip_" + modelData
                        text: modelData + "°"
                        selected: Math.abs(root.rotationNow - modelData) < 0.5
                        onClicked: EditorState.setClipRotationSnap(EditorState.selectedTrack, EditorState.selectedClip, modelData)
                    }
                }
            }

            Heading { text: qsTr("Flip") }

            Flow {
                width: parent.width
                spacing: 6

                ThemedChip {
                    objectName: "flipHChip"
                    text: qsTr("Flip H")
                    selected: root.clipData.flipH === true
                    onClicked: EditorState.setClipFlip(EditorState.selectedTrack, EditorState.selectedClip,
                                                       !(root.clipData.flipH === true), root.clipData.flipV === true)
                }

                ThemedChip {
                    objectName: "flipVChip"
                    text: qsTr("Flip V")
                    selected: root.clipData.flipV === true
                    onClicked: EditorState.setClipFlip(EditorState.selectedTrack, EditorState.selectedClip,
                                                       root.clipData.flipH === true, !(root.clipData.flipV === true))
                }
            }

            ThemedButton {
                objectName: "resetTransformButton"
                text: qsTr("Reset position & size")
                onClicked: EditorState.resetClipTransform(EditorState.selectedTrack, EditorState.selectedClip)
            }
        }
    }
}
