import QtQuick
import Tovel

// The style of the selected shape clip: which shape it draws, its fill, its outline and the
// geometry values its shape has. Every change sends the one key that changed.
Item {
    id: root

    property int clipDataRevision: 0
    // Read once per change of the selected clip (the controller builds the map on every read), and
    // not at all while the page is hidden: the panel shows one page at a time.
    readonly property var clipData: visible ? EditorState.selectedClipData : ({})
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? String(clipData.kind) : ""
    readonly property bool hasShapeStyle: hasSelection && clipKind === "shape" && !!clipData.shapeStyle
    readonly property var defaultStyle: ({
        kind: "rectangle", fillKind: "solid", fill: "#ff00b4ff", fillSecondary: "#ff7a00ff", gradientAngle: 90,
        stroke: "#ffffffff", strokeWidth: 4, strokeStyle: "solid", cornerRadius: 0, points: 5, innerRatio: 0.5,
        headSize: 0.4, thickness: 0.4, tailX: 0.25, tailSize: 0.2
    })
    readonly property var shapeStyle: hasShapeStyle ? clipData.shapeStyle : defaultStyle
    readonly property var shapeCatalog: EditorState.builtinShapes()
    readonly property var shapeFamilies: ({
        corner: ["rounded-rectangle", "speech-bubble-rect", "callout"],
        star: ["star", "burst"],
        arrow: ["arrow", "double-arrow", "block-arrow", "chevron", "banner"],
        shaft: ["arrow", "double-arrow", "chevron", "cross", "curved-arrow"],
        bubble: ["speech-bubble", "speech-bubble-rect", "thought-bubble", "callout"]
    })

    implicitHeight: shapeTabColumn.height
    height: implicitHeight

    function shapeHas(family) {
        const kinds = shapeFamilies[family]
        return !!kinds && kinds.indexOf(String(shapeStyle.kind)) >= 0
    }

    function setShapeKey(key, value) {
        const patch = {}
        patch[key] = value
        EditorState.setShapeStyle(EditorState.selectedTrack, EditorState.selectedClip, patch)
    }

    function refreshFields() {
        if (!hasShapeStyle)
            return
        const fields = [[gradientAngleField, "gradientAngle"], [strokeWidthField, "strokeWidth"],
                        [cornerRadiusField, "cornerRadius"], [shapePointsField, "points"]]
        // A field keeps text the user is typing by itself; everything else shows the stored style.
        for (const [field, key] of fields)
            field.value = Number(shapeStyle[key])
    }

    Component.onCompleted: refreshFields()
    // Hidden, the page reads no clip: when it shows again it catches up on the clip selected now.
    onShapeStyleChanged: refreshFields()

    Connections {
        target: EditorState
        function onSelectionChanged() { ++root.clipDataRevision; root.refreshFields() }
        function onSelectedClipDataChanged() { ++root.clipDataRevision; root.refreshFields() }
        function onTracksChanged() { ++root.clipDataRevision; root.refreshFields() }
    }

    // A choice list over fixed ids, shown by their labels.
    component IdChoice: ThemedComboBox {
        id: choice
        property var ids: []
        property var labels: ({})
        property string current: ""
        property string key: ""
        width: parent ? parent.width : 0
        model: ids.map(id => ({ id: id, label: labels[id] !== undefined ? labels[id] : id }))
        textRole: "label"
        valueRole: "id"
        currentIndex: Math.max(0, ids.indexOf(current))
        onActivated: (index) => {
            // Picking what the style already holds records nothing.
            if (ids[index] !== current)
                root.setShapeKey(key, ids[index])
            currentIndex = Qt.binding(() => Math.max(0, choice.ids.indexOf(choice.current)))
        }
    }

    // A geometry slider: one undo step per drag, opened at the first move, the value bound to the
    // style again at the release.
    component StyleSlider: ThemedSlider {
        id: styleSlider
        property string key: ""
        property bool _begun: false
        width: parent ? parent.width : 0
        stepSize: 0.01
        value: Number(root.shapeStyle[key])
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
            value = Qt.binding(() => Number(root.shapeStyle[styleSlider.key]))
        }
        onMoved: {
            if (pressed && !_begun) {
                EditorState.beginPreviewDrag(qsTr("Shape style changed"))
                _begun = true
            }
            root.setShapeKey(key, value)
        }
    }

    component Caption: ThemedLabel {}
    component Hint: ThemedLabel {
        width: parent ? parent.width : 0
        opacity: 0.8
    }

    Column {
        id: shapeTabColumn
        objectName: "shapeTabColumn"
        width: root.width
        spacing: Theme.spacingXl

        // One entry per kind: the catalogue's later rows of a kind already listed are left out.
        readonly property var kindOptions: {
            const seen = {}
            const rows = []
            for (const row of root.shapeCatalog) {
                if (seen[row.kind])
                    continue
                seen[row.kind] = true
                rows.push(row)
            }
            return rows
        }

        Column {
            width: parent.width
            spacing: Theme.spacingXs

            Caption { text: qsTr("Shape") }
            Hint { text: qsTr("Swapping the shape keeps its position, size and effects.") }

            ThemedComboBox {
                id: shapeKindBox
                objectName: "shapeKindBox"
                width: parent.width
                model: shapeTabColumn.kindOptions
                textRole: "label"
                valueRole: "id"
                tooltip: qsTr("Shape drawn by this clip")
                function indexForStyle() {
                    const kind = String(root.shapeStyle.kind)
                    const rows = shapeTabColumn.kindOptions
                    for (let i = 0; i < rows.length; ++i) {
                        if (rows[i].kind === kind)
                            return i
                    }
                    return 0
                }
                currentIndex: indexForStyle()
                onActivated: (index) => {
                    root.setShapeKey("kind", shapeTabColumn.kindOptions[index].id)
                    currentIndex = Qt.binding(() => shapeKindBox.indexForStyle())
                }
            }
        }

        Column {
            width: parent.width
            spacing: Theme.spacingSm

            Caption { text: qsTr("Fill") }

            IdChoice {
                objectName: "fillKindBox"
                tooltip: qsTr("How the shape's interior is painted")
                ids: ["none", "solid", "linear", "radial"]
                labels: ({ none: qsTr("None"), solid: qsTr("Solid"), linear: qsTr("Linear gradient"),
                           radial: qsTr("Radial gradient") })
                current: String(root.shapeStyle.fillKind)
                key: "fillKind"
            }

            ColorSwatchField {
                objectName: "fillColorField"
                visible: root.shapeStyle.fillKind !== "none"
                hex: String(root.shapeStyle.fill)
                tooltip: root.shapeStyle.fillKind === "solid" ? qsTr("Choose fill colour") : qsTr("Choose the gradient's start colour")
                onEdited: (value) => root.setShapeKey("fill", value)
            }

            ColorSwatchField {
                objectName: "fillSecondaryField"
                visible: root.shapeStyle.fillKind === "linear" || root.shapeStyle.fillKind === "radial"
                hex: String(root.shapeStyle.fillSecondary)
                tooltip: qsTr("Choose the gradient's end colour")
                onEdited: (value) => root.setShapeKey("fillSecondary", value)
            }

            Column {
                objectName: "gradientAngleSection"
                width: parent.width
                spacing: Theme.spacingXs
                visible: root.shapeStyle.fillKind === "linear"

                Caption { text: qsTr("Gradient angle") }
                ThemedNumberField {
                    id: gradientAngleField
                    objectName: "gradientAngleField"
                    width: parent.width
                    unit: "°"
                    decimals: 0
                    step: 15
                    from: -360
                    to: 360
                    onEdited: (v) => root.setShapeKey("gradientAngle", v)
                }
            }
        }

        Column {
            width: parent.width
            spacing: Theme.spacingSm

            Caption { text: qsTr("Stroke") }

            IdChoice {
                objectName: "strokeStyleBox"
                tooltip: qsTr("Outline style")
                ids: ["none", "solid", "dash", "dot", "dashdot"]
                labels: ({ none: qsTr("None"), solid: qsTr("Solid"), dash: qsTr("Dashed"), dot: qsTr("Dotted"),
                           dashdot: qsTr("Dash-dot") })
                current: String(root.shapeStyle.strokeStyle)
                key: "strokeStyle"
            }

            ColorSwatchField {
                objectName: "strokeColorField"
                visible: root.shapeStyle.strokeStyle !== "none"
                hex: String(root.shapeStyle.stroke)
                tooltip: qsTr("Choose stroke colour")
                onEdited: (value) => root.setShapeKey("stroke", value)
            }

            Column {
                objectName: "strokeWidthSection"
                width: parent.width
                spacing: Theme.spacingXs
                visible: root.shapeStyle.strokeStyle !== "none"

                Caption { text: qsTr("Stroke width") }
                ThemedNumberField {
                    id: strokeWidthField
                    objectName: "strokeWidthField"
                    width: parent.width
                    unit: "px"
                    decimals: 0
                    step: 1
                    from: 0
                    to: 200
                    onEdited: (v) => root.setShapeKey("strokeWidth", v)
                }
            }
        }

        Column {
            objectName: "cornerSection"
            width: parent.width
            spacing: Theme.spacingXs
            visible: root.shapeHas("corner")

            Caption { text: qsTr("Corner radius") }
            ThemedNumberField {
                id: cornerRadiusField
                objectName: "cornerRadiusField"
                width: parent.width
                unit: "px"
                decimals: 0
                step: 4
                from: 0
                to: 2000
                onEdited: (v) => root.setShapeKey("cornerRadius", v)
            }
        }

        Column {
            objectName: "starSection"
            width: parent.width
            spacing: Theme.spacingSm
            visible: root.shapeHas("star")

            Caption { text: qsTr("Points") }
            ThemedNumberField {
                id: shapePointsField
                objectName: "shapePointsField"
                width: parent.width
                decimals: 0
                step: 1
                from: 3
                to: 60
                onEdited: (v) => root.setShapeKey("points", v)
            }
            Caption { text: qsTr("Inner radius") }
            Hint { text: qsTr("How deep the notches cut between the points.") }
            StyleSlider {
                objectName: "innerRatioSlider"
                key: "innerRatio"
                from: 0.05
                to: 0.95
            }
        }

        Column {
            objectName: "headSection"
            width: parent.width
            spacing: Theme.spacingXs
            visible: root.shapeHas("arrow")

            Caption { text: qsTr("Head size") }
            StyleSlider {
                objectName: "headSizeSlider"
                key: "headSize"
                from: 0.05
                to: 0.9
            }
        }

        Column {
            objectName: "thicknessSection"
            width: parent.width
            spacing: Theme.spacingXs
            visible: root.shapeHas("shaft")

            Caption { text: qsTr("Thickness") }
            StyleSlider {
                objectName: "thicknessSlider"
                key: "thickness"
                from: 0.05
                to: 1.0
            }
        }

        Column {
            objectName: "tailSection"
            width: parent.width
            spacing: Theme.spacingSm
            visible: root.shapeHas("bubble")

            Caption { text: qsTr("Tail position") }
            Hint { text: qsTr("Where the tail meets the bottom of the bubble.") }
            StyleSlider {
                objectName: "tailXSlider"
                key: "tailX"
                from: 0.08
                to: 0.92
            }
            Caption { text: qsTr("Tail size") }
            StyleSlider {
                objectName: "tailSizeSlider"
                key: "tailSize"
                from: 0.05
                to: 0.5
            }
        }
    }
}
