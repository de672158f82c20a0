import QtQuick
import Tovel

// Cutting the selected clip out: the AI subject cut-out for video clips (in a window of its own,
// installed through the add-on manager when missing, or told where its files go where the build has
// no store) and a parametric mask shape for every visual clip. Every edit sends the whole mask with one key changed.
Item {
    id: root

    property int clipDataRevision: 0
    // Read once per change of the selected clip (the controller builds the map on every read), and
    // not at all while the page is hidden: the panel shows one page at a time.
    readonly property var clipData: visible ? EditorState.selectedClipData : ({})
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? String(clipData.kind) : ""
    readonly property bool _maskable: clipKind !== "audio" && clipKind !== "text" && clipKind !== "subtitle"
    // Nothing can be downloaded: the cut-out says where its files go instead.
    readonly property bool storeMissing: Addons.storeAvailable === false
    readonly property var _mask: hasSelection && clipData.mask ? clipData.mask : null
    readonly property string currentShape: _mask && _mask.shape ? String(_mask.shape) : "none"
    readonly property var shapeIds: ["none", "rectangle", "ellipse", "star", "heart", "bars", "freeform"]
    readonly property var paramRows: [
        { key: "x", label: "Center X", min: 0, max: 1, stepSize: 0.01 },
        { key: "y", label: "Center Y", min: 0, max: 1, stepSize: 0.01 },
        { key: "w", label: "Width", min: 0.05, max: 1, stepSize: 0.01 },
        { key: "h", label: "Height", min: 0.05, max: 1, stepSize: 0.01 },
        { key: "rotation", label: "Rotation", min: -180, max: 180, stepSize: 0.01 },
        { key: "feather", label: "Feather", min: 0, max: 64, stepSize: 1 }
    ]

    implicitHeight: contentCol.height
    height: implicitHeight

    function refreshFields() {}

    // The current mask with one key changed; the rest, the freeform outline included, travels as is.
    function maskWith(key, value) {
        const copy = {}
        const current = EditorState.selectedClipData.mask
        if (current) {
            for (const k in current)
                copy[k] = current[k]
        }
        copy[key] = value
        return copy
    }

    function setMaskKey(key, value) {
        EditorState.setClipMask(EditorState.selectedTrack, EditorState.selectedClip, maskWith(key, value))
    }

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

    Column {
        id: contentCol
        width: root.width
        spacing: Theme.spacingXl

        EmptyState {
            objectName: "masksEmptyState"
            width: parent.width
            compact: true
            glyph: Theme.icons.mask
            title: qsTr("Not available")
            hint: qsTr("Masks apply to visual clips.")
            visible: !root._maskable
        }

        Column {
            id: segmentSection
            objectName: "segmentSection"
            width: parent.width
            spacing: Theme.spacingSm
            visible: root.clipKind === "video"

            property bool segmentReady: EditorState.segmentationAvailable()
            property bool runtimeReady: Addons.runtimeAvailable()

            Connections {
                target: Addons
                function onKindChanged(kind) {
                    if (kind === "sam2-model")
                        segmentSection.segmentReady = EditorState.segmentationAvailable()
                    else if (kind === "onnxruntime")
                        segmentSection.runtimeReady = Addons.runtimeAvailable()
                }
            }

            Caption {
                width: parent.width
                text: qsTr("Subject")
            }

            ThemedButton {
                objectName: "cutOutButton"
                width: parent.width
                text: qsTr("Cut out subject…")
                visible: segmentSection.segmentReady && segmentSection.runtimeReady
                enabled: !EditorState.segmenting
                onClicked: {
                    const data = EditorState.selectedClipData
                    root._mainWindow().openSegmentation(EditorState.selectedTrack, EditorState.selectedClip,
                                                        data && data.start !== undefined ? Number(data.start) : 0,
                                                        data && data.duration !== undefined ? Number(data.duration) : 0)
                }
            }

            ThemedButton {
                objectName: "cutOutInstallButton"
                width: parent.width
                variant: "primary"
                visible: (!segmentSection.segmentReady || !segmentSection.runtimeReady) && !root.storeMissing
                text: segmentSection.runtimeReady ? qsTr("Download cutout AI (about 190 MB)") : qsTr("Install AI engine first")
                onClicked: root._mainWindow().openAddonManager(segmentSection.runtimeReady ? "sam2-model" : "onnxruntime")
            }

            AiFolderGuide {
                objectName: "cutOutFolderGuide"
                width: parent.width
                visible: (!segmentSection.segmentReady || !segmentSection.runtimeReady) && root.storeMissing
                kind: segmentSection.runtimeReady ? "sam2-model" : "onnxruntime"
            }
        }

        Caption {
            width: parent.width
            visible: maskShapeBox.visible
            text: qsTr("Cutout shape")
        }

        Caption {
            width: parent.width
            visible: maskShapeBox.visible
            wrapMode: Text.WordWrap
            opacity: 0.8
            text: qsTr("Hides everything outside the shape. Feather softens its edge.")
        }

        ThemedComboBox {
            id: maskShapeBox
            objectName: "maskShapeBox"
            width: parent.width
            visible: root._maskable
            tooltip: qsTr("Shape used to cut out this clip")
            readonly property var labels: ({
                none: qsTr("None"), rectangle: qsTr("Rectangle"), ellipse: qsTr("Ellipse"), star: qsTr("Star"),
                heart: qsTr("Heart"), bars: qsTr("Bars"), freeform: qsTr("Freeform")
            })
            model: root.shapeIds.map(id => ({ id: id, label: labels[id] !== undefined ? labels[id] : id }))
            textRole: "label"
            valueRole: "id"
            currentIndex: Math.max(0, root.shapeIds.indexOf(root.currentShape))
            onActivated: (index) => {
                // Picking the shape the mask already has records nothing.
                if (root.shapeIds[index] !== root.currentShape)
                    root.setMaskKey("shape", root.shapeIds[index])
                currentIndex = Qt.binding(() => Math.max(0, root.shapeIds.indexOf(root.currentShape)))
            }
        }

        ThemedButton {
            objectName: "removeCutoutButton"
            visible: maskShapeBox.visible && root.currentShape !== "none"
            text: qsTr("Remove cutout")
            variant: "destructive"
            glyph: Theme.icons.trash
            onClicked: root.setMaskKey("shape", "none")
        }

        Repeater {
            model: root.paramRows

            delegate: Column {
                id: maskRow
                objectName: "maskParamRow_" + modelData.key
                required property var modelData
                width: contentCol.width
                spacing: 4
                visible: root._maskable && root._mask !== null && root.currentShape !== "none"
                         && (modelData.key !== "rotation" || root.currentShape !== "bars")

                Caption { text: maskRow.modelData.label }

                ThemedSlider {
                    id: maskSlider
                    objectName: "maskSlider_" + maskRow.modelData.key
                    width: parent.width
                    from: maskRow.modelData.min
                    to: maskRow.modelData.max
                    stepSize: maskRow.modelData.stepSize
                    value: root._mask && root._mask[maskRow.modelData.key] !== undefined ? Number(root._mask[maskRow.modelData.key]) : 0

                    property bool _begun: false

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
                        value = Qt.binding(() => root._mask && root._mask[maskRow.modelData.key] !== undefined
                                           ? Number(root._mask[maskRow.modelData.key]) : 0)
                    }
                    onMoved: {
                        if (!pressed) {
                            root.setMaskKey(maskRow.modelData.key, value)
                            return
                        }
                        if (!_begun) {
                            EditorState.beginPreviewDrag(qsTr("Mask changed"))
                            _begun = true
                        }
                        EditorState.previewSetClipMask(EditorState.selectedTrack, EditorState.selectedClip,
                                                       root.maskWith(maskRow.modelData.key, value))
                    }
                }
            }
        }

        Row {
            objectName: "invertRow"
            width: parent.width
            spacing: 8
            visible: root._maskable && root._mask !== null && root.currentShape !== "none"

            Caption {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Invert")
            }

            ThemedSwitch {
                objectName: "invertSwitch"
                anchors.verticalCenter: parent.verticalCenter
                checked: root._mask !== null && root._mask.invert === true
                onToggled: root.setMaskKey("invert", checked)
            }
        }
    }
}
