import QtQuick
import Tovel

// The selected clip's name, kind and file, with its place on the timeline and the part of the
// source it plays. Each committed field is one controller call, addressed to the clip that was
// selected when the field took the focus.
Item {
    id: root

    property int clipDataRevision: 0
    readonly property var clipData: { clipDataRevision; return EditorState.selectedClipData }
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? clipData.kind : ""

    // The clip a focused field edits, taken when it took the focus.
    property int _editTrack: -1
    property int _editClip: -1

    implicitHeight: column.height
    height: implicitHeight

    function clipKindLabel(kind) {
        switch (kind) {
        case "video": return qsTr("Video")
        case "audio": return qsTr("Audio")
        case "image": return qsTr("Image")
        case "text": return qsTr("Text")
        case "subtitle": return qsTr("Subtitle")
        case "shape": return qsTr("Shape")
        }
        return kind && kind.length > 0 ? kind : "—"
    }

    readonly property var _fields: [startField, durationField, inPointField, outPointField]
    readonly property var _keys: ["start", "duration", "inPoint", "outPoint"]

    function _focusedField() {
        for (let i = 0; i < _fields.length; ++i)
            if (_fields[i].activeFocus)
                return _fields[i]
        return null
    }

    function _captureEdit() {
        _editTrack = EditorState.selectedTrack
        _editClip = EditorState.selectedClip
    }

    // The stored map of the clip being edited, or null when it is gone.
    function _editedClip() {
        if (_editTrack === EditorState.selectedTrack && _editClip === EditorState.selectedClip)
            return EditorState.selectedClipData
        const map = EditorState.clipAt(_editTrack, _editClip)
        return map && Object.keys(map).length > 0 ? map : null
    }

    function applyTrim(inPoint, outPoint) {
        if (!hasSelection || typeof inPoint !== "number" || typeof outPoint !== "number"
                || isNaN(inPoint) || isNaN(outPoint))
            return
        EditorState.setClipTrim(_editTrack, _editClip, inPoint, outPoint)
    }

    // After a commit the field shows what the controller stored, not the typed number.
    function _showStored(field) {
        const stored = _editedClip()
        if (!stored)
            return
        const value = stored[_keys[_fields.indexOf(field)]]
        if (typeof value !== "number")
            return
        field.value = value
        field.text = field.format(value)
    }

    function refreshFields() {
        if (!hasSelection)
            return
        for (let i = 0; i < _fields.length; ++i)
            if (typeof clipData[_keys[i]] === "number")
                _fields[i].value = clipData[_keys[i]]
    }

    // A selection change ends the edit in progress: the field commits to its own clip first.
    function _endEditOnSelection() {
        const field = _focusedField()
        if (field && (_editTrack !== EditorState.selectedTrack || _editClip !== EditorState.selectedClip))
            focusSink.forceActiveFocus()
    }

    Component.onCompleted: refreshFields()

    Connections {
        target: EditorState
        function onSelectionChanged() {
            root._endEditOnSelection()
            ++root.clipDataRevision
            root.refreshFields()
        }
        function onSelectedClipDataChanged() {
            ++root.clipDataRevision
            root.refreshFields()
        }
        function onTracksChanged() {
            ++root.clipDataRevision
            root.refreshFields()
        }
    }

    // Takes the focus from a field whose clip is no longer selected.
    Item { id: focusSink; objectName: "generalFocusSink"; focus: false }

    component Caption: Text {
        property string tip: ""
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.mutedForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
        HoverHandler { id: captionHover }
        ThemedToolTip { text: parent.tip; visible: parent.tip.length > 0 && captionHover.hovered }
    }

    component TimeField: ThemedNumberField {
        width: parent ? parent.width : 0
        from: 0
        to: 86400
        step: 0.1
        decimals: 2
        unit: "s"
        onActiveFocusChanged: if (activeFocus) root._captureEdit()
    }

    Column {
        id: column
        width: root.width
        spacing: Theme.spacingXl

        Text {
            objectName: "clipNameLabel"
            width: parent.width
            text: root.clipData && root.clipData.name ? root.clipData.name : "Untitled clip"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.panelForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBase
            font.weight: Font.Medium
        }

        Column {
            width: parent.width
            spacing: 4
            Caption { text: qsTr("Type") }
            Text {
                objectName: "clipKindLabel"
                width: parent.width
                text: root.clipKindLabel(root.clipKind)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.panelForeground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSm
            }
        }

        Row {
            width: parent.width
            spacing: 8
            Column {
                width: (parent.width - 8) / 2
                spacing: 4
                Caption { text: qsTr("Starts at (s)") }
                TimeField {
                    id: startField
                    objectName: "startField"
                    onEdited: (v) => {
                        EditorState.setClipStart(root._editTrack, root._editClip, v)
                        root._showStored(startField)
                    }
                }
            }
            Column {
                width: (parent.width - 8) / 2
                spacing: 4
                Caption { text: qsTr("Duration (s)") }
                TimeField {
                    id: durationField
                    objectName: "durationField"
                    from: 0.1
                    onEdited: (v) => {
                        EditorState.setClipDuration(root._editTrack, root._editClip, v)
                        root._showStored(durationField)
                    }
                }
            }
        }

        Column {
            objectName: "trimSection"
            width: parent.width
            spacing: 8
            visible: root.clipKind !== "text" && root.clipKind !== "subtitle"
            Caption { text: qsTr("Trim"); tip: qsTr("Which part of the original file this clip plays") }
            Row {
                width: parent.width
                spacing: 8
                Column {
                    width: (parent.width - 8) / 2
                    spacing: 4
                    Caption { text: qsTr("From (s)"); tip: qsTr("Seconds into the file where this clip starts") }
                    TimeField {
                        id: inPointField
                        objectName: "inPointField"
                        onEdited: (v) => {
                            const clip = root._editedClip()
                            if (clip)
                                root.applyTrim(v, clip.outPoint)
                            root._showStored(inPointField)
                        }
                    }
                }
                Column {
                    width: (parent.width - 8) / 2
                    spacing: 4
                    Caption { text: qsTr("To (s)"); tip: qsTr("Seconds into the file where this clip ends") }
                    TimeField {
                        id: outPointField
                        objectName: "outPointField"
                        onEdited: (v) => {
                            const clip = root._editedClip()
                            if (clip)
                                root.applyTrim(clip.inPoint, v)
                            root._showStored(outPointField)
                        }
                    }
                }
            }
        }

        Column {
            objectName: "fileSection"
            width: parent.width
            spacing: 4
            visible: !!root.clipData && !!root.clipData.path && root.clipData.path.length > 0
            Caption { text: qsTr("File") }
            Text {
                id: pathText
                objectName: "pathLabel"
                width: parent.width
                text: root.clipData && root.clipData.path ? root.clipData.path : ""
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.panelForeground
                font.family: Theme.monoFontFamily
                font.pixelSize: Theme.fontSizeSm
                HoverHandler { id: pathHover }
                ThemedToolTip { text: pathText.text; visible: pathHover.hovered }
            }
        }
    }
}
