import QtQuick
import Tovel

// The canvas size and frame rate from the first video or image added to a project whose layout is
// not chosen: the addition waits, "Create" applies the setup and then adds the clip, cancelling
// drops the addition.
ThemedDialog {
    id: root

    property int assetIndex: -1
    property var pendingRunner: null
    property int outWidth: 1920
    property int outHeight: 1080
    property int outFps: 30
    property string aspectMode: "source"
    property string sourceName: ""

    readonly property var _aspects: [
        { id: "source", label: qsTr("Match clip") },
        { id: "16:9", label: "16:9" },
        { id: "9:16", label: "9:16" },
        { id: "4:3", label: "4:3" },
        { id: "1:1", label: "1:1" },
        { id: "custom", label: qsTr("Custom") }
    ]

    function openForAsset(index, runner) {
        assetIndex = index
        pendingRunner = runner
        _typing = null
        const suggestion = EditorState.suggestedProjectSetupForAsset(index) || ({})
        outWidth = suggestion.width ? suggestion.width : 1920
        outHeight = suggestion.height ? suggestion.height : 1080
        outFps = suggestion.fps ? suggestion.fps : 30
        aspectMode = suggestion.aspect ? suggestion.aspect : "source"
        sourceName = suggestion.name ? suggestion.name : ""
        open()
    }

    readonly property var _ratioModes: ["16:9", "9:16", "4:3", "1:1"]

    // The height a ratio gives a width.
    function _heightFor(mode, width) {
        if (mode === "16:9")
            return Math.max(16, Math.floor(width * 9 / 16 + 0.5))
        if (mode === "9:16")
            return Math.max(16, Math.floor(width * 16 / 9 + 0.5))
        if (mode === "4:3")
            return Math.max(16, Math.floor(width * 3 / 4 + 0.5))
        return width
    }

    function applyAspectPreset(mode) {
        aspectMode = mode
        if (_ratioModes.indexOf(mode) >= 0) {
            outHeight = _heightFor(mode, outWidth)
        } else if (mode === "source") {
            const suggestion = EditorState.suggestedProjectSetupForAsset(assetIndex) || ({})
            if (suggestion.width)
                outWidth = suggestion.width
            if (suggestion.height)
                outHeight = suggestion.height
        }
    }

    // The setup an edit of one field gives: a width keeps a chosen ratio or makes the size custom,
    // a height makes it custom, a rate leaves the size alone.
    function _afterEdit(field, value) {
        const setup = { width: outWidth, height: outHeight, fps: outFps, aspect: aspectMode }
        if (field === "width") {
            setup.width = value
            if (_ratioModes.indexOf(aspectMode) >= 0)
                setup.height = _heightFor(aspectMode, value)
            else
                setup.aspect = "custom"
        } else if (field === "height") {
            setup.height = value
            setup.aspect = "custom"
        } else if (field === "fps") {
            setup.fps = value
        }
        return setup
    }
    function _apply(setup) {
        _typing = null
        outWidth = setup.width
        outHeight = setup.height
        outFps = setup.fps
        aspectMode = setup.aspect
    }

    // The value being typed in a field, as the field will commit it ({ field, value }); null while
    // no field holds typed text that would change its value. The summary shows the setup it gives,
    // so that it reads what the fields show, and what Create applies, before the field has lost the
    // focus.
    property var _typing: null
    function _noteTyping(name, field) {
        const parsed = parseFloat(field.text)
        const value = isNaN(parsed) ? NaN : Math.round(field.clamp(parsed))
        _typing = isNaN(value) || value === Math.round(field.value) ? null : { field: name, value: value }
    }
    readonly property var _shownSetup: _typing ? _afterEdit(_typing.field, _typing.value)
                                               : { width: outWidth, height: outHeight, fps: outFps, aspect: aspectMode }

    title: qsTr("Set up your video")
    acceptText: qsTr("Create")

    onAccepted: {
        EditorState.setProjectSetup(outWidth, outHeight, outFps)
        EditorState.markProjectLayoutChosen()
        const runner = pendingRunner
        pendingRunner = null
        if (typeof runner === "function")
            runner()
    }
    onRejected: pendingRunner = null

    contentItem: Column {
        width: parent ? parent.width : 400
        spacing: 12

        ThemedLabel {
            objectName: "setupIntro"
            width: parent.width
            size: "sm"
            wrapMode: Text.WordWrap
            text: root.sourceName.length > 0
                  ? qsTr("First clip “%1”. Choose the video size before it is placed.").arg(root.sourceName)
                  : qsTr("Choose the video size before adding your first clip.")
        }

        ThemedLabel { text: qsTr("Aspect ratio") }

        Flow {
            width: parent.width
            spacing: 6

            Repeater {
                model: root._aspects

                ThemedChip {
                    required property var modelData
                    objectName: "aspect_" + modelData.id
                    text: modelData.label
                    chipHeight: 28
                    selected: root.aspectMode === modelData.id
                    onClicked: root.applyAspectPreset(modelData.id)
                }
            }
        }

        Row {
            width: parent.width
            spacing: Theme.spacingLg

            Column {
                width: (parent.width - parent.spacing) / 2
                spacing: Theme.spacingSm

                ThemedLabel { text: qsTr("Width") }
                ThemedNumberField {
                    id: widthField
                    objectName: "widthField"
                    width: parent.width
                    from: 16
                    to: 16384
                    step: 2
                    unit: "px"
                    value: root.outWidth
                    onEdited: (v) => root._apply(root._afterEdit("width", Math.round(v)))
                    onTextEdited: root._noteTyping("width", widthField)
                    onActiveFocusChanged: if (!activeFocus) root._typing = null
                }
            }
            Column {
                width: (parent.width - parent.spacing) / 2
                spacing: Theme.spacingSm

                ThemedLabel { text: qsTr("Height") }
                ThemedNumberField {
                    id: heightField
                    objectName: "heightField"
                    width: parent.width
                    from: 16
                    to: 16384
                    step: 2
                    unit: "px"
                    value: root.outHeight
                    onEdited: (v) => root._apply(root._afterEdit("height", Math.round(v)))
                    onTextEdited: root._noteTyping("height", heightField)
                    onActiveFocusChanged: if (!activeFocus) root._typing = null
                }
            }
        }

        Column {
            width: parent.width
            spacing: Theme.spacingSm

            ThemedLabel { text: qsTr("Frames per second") }
            ThemedNumberField {
                id: fpsField
                objectName: "fpsField"
                width: parent.width / 2 - Theme.spacingSm
                from: 1
                to: 240
                step: 1
                unit: "fps"
                value: root.outFps
                onEdited: (v) => root._apply(root._afterEdit("fps", Math.round(v)))
                onTextEdited: root._noteTyping("fps", fpsField)
                onActiveFocusChanged: if (!activeFocus) root._typing = null
            }
        }

        Row {
            width: parent.width
            spacing: Theme.spacingLg

            ThemedLabel {
                objectName: "setupSummary"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - resetButton.width - parent.spacing
                size: "sm"
                tone: "default"
                font.family: Theme.monoFontFamily
                elide: Text.ElideRight
                text: qsTr("Video: %1×%2, %3 frames per second").arg(root._shownSetup.width)
                      .arg(root._shownSetup.height).arg(root._shownSetup.fps)
            }
            ThemedButton {
                id: resetButton
                objectName: "resetButton"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Reset")
                variant: "ghost"
                glyph: Theme.icons.reset
                tooltip: qsTr("Restore the size suggested by your first clip")
                onClicked: root.applyAspectPreset("source")
            }
        }
    }
}
