import QtQuick
import Tovel

// How the selected clip's picture combines with the tracks beneath it: one of seven blend modes.
Item {
    id: root

    property int clipDataRevision: 0
    // Read once per change of the selected clip (the controller builds the map on every read), and
    // not at all while the page is hidden: the panel shows one page at a time.
    readonly property var clipData: visible ? EditorState.selectedClipData : ({})
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? String(clipData.kind) : ""
    readonly property string blendMode: hasSelection && clipData.blendMode ? String(clipData.blendMode) : "normal"

    implicitHeight: content.height
    height: implicitHeight

    function refreshFields() {}

    function setMode(mode) {
        // Picking the mode the clip already has records nothing.
        if (mode !== blendMode)
            EditorState.setClipBlendMode(EditorState.selectedTrack, EditorState.selectedClip, mode)
    }

    Connections {
        target: EditorState
        function onSelectionChanged() { ++root.clipDataRevision }
        function onSelectedClipDataChanged() { ++root.clipDataRevision }
        function onTracksChanged() { ++root.clipDataRevision }
    }

    Column {
        id: content
        width: root.width
        spacing: Theme.spacingXl

        EmptyState {
            objectName: "blendingEmptyState"
            width: parent.width
            compact: true
            glyph: Theme.icons.film
            title: qsTr("Video only")
            hint: qsTr("This tab does not apply to audio clips.")
            visible: root.clipKind === "audio"
        }

        Text {
            textFormat: Text.PlainText
            visible: root.clipKind !== "audio"
            text: qsTr("How layers mix")
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeXs
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: root.clipKind !== "audio"
            wrapMode: Text.WordWrap
            opacity: 0.8
            text: qsTr("How this clip's colours combine with the tracks beneath it.")
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeXs
        }

        ThemedComboBox {
            id: blendModeBox
            objectName: "blendModeBox"
            width: parent.width
            visible: root.clipKind !== "audio"
            tooltip: qsTr("How this clip blends with the layers below")
            readonly property var labels: ({
                normal: qsTr("Normal"),
                multiply: qsTr("Multiply"),
                screen: qsTr("Screen"),
                overlay: qsTr("Overlay"),
                add: qsTr("Add"),
                darken: qsTr("Darken"),
                lighten: qsTr("Lighten")
            })
            readonly property var ids: ["normal", "multiply", "screen", "overlay", "add", "darken", "lighten"]
            model: ids.map(id => ({ id: id, label: labels[id] !== undefined ? labels[id] : id }))
            textRole: "label"
            valueRole: "id"
            currentIndex: Math.max(0, ids.indexOf(root.blendMode))
            onActivated: (index) => {
                root.setMode(ids[index])
                currentIndex = Qt.binding(() => Math.max(0, blendModeBox.ids.indexOf(root.blendMode)))
            }
        }

        ThemedButton {
            objectName: "resetBlendButton"
            visible: root.clipKind !== "audio" && root.blendMode !== "normal"
            text: qsTr("Reset to Normal")
            variant: "ghost"
            glyph: Theme.icons.reset
            onClicked: EditorState.setClipBlendMode(EditorState.selectedTrack, EditorState.selectedClip, "normal")
        }
    }
}
