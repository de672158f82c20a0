import QtQuick
import QtQuick.Controls.Basic
import Tovel

// One animatable number of the selected clip: the value at the playhead, a diamond that switches
// its keyframes off and on, the easing of the key at the playhead, a button that keys or unkeys the
// playhead, and a slider or a field that edits it. The value is always the controller's evaluation,
// so the row shows exactly what the preview draws; every change is one controller call.
Column {
    id: root

    required property var propDef
    required property var keyframeList
    property bool useSlider: false
    property real sliderFrom: 0
    property real sliderTo: 1
    property bool percent: false
    property string unit: ""

    readonly property bool animated: !!keyframeList && keyframeList.length > 0
    readonly property color graphColor: Theme.keyframeCurveColor(propDef ? propDef.key : "")
    // Refreshed by bumpValue() rather than by bindings: a playhead tick then costs one evaluation.
    property bool keyframesEnabled: true
    property var activeKey: null
    property real currentValue: 0
    readonly property real displayedValue: editing ? liveValue : currentValue
    readonly property string interpolationMode: !activeKey || activeKey.custom === true ? ""
                                              : (activeKey.easing ? String(activeKey.easing) : "linear")

    property int valueRevision: 0
    property bool editing: false
    property real liveValue: 0
    // True from a press on the slider until its release has been handled (the commit included);
    // hosts that rebuild their rows keep this one alive meanwhile.
    property bool gestureActive: false

    // The field commits only what the user typed, into the clip that had the selection when typing
    // began.
    property bool _textEdited: false
    property int _fieldTrack: -1
    property int _fieldClip: -1
    property bool _dragBegun: false

    readonly property string _key: propDef ? String(propDef.key) : ""
    readonly property string _label: propDef ? String(propDef.label) : ""
    readonly property real _def: propDef && propDef.def !== undefined ? Number(propDef.def) : 0
    readonly property int _decimals: propDef && propDef.decimals !== undefined ? propDef.decimals : 0

    spacing: 4

    function formatValue(v) {
        if (percent)
            return String(Math.floor(v * 100 + 0.5))
        return Number(v).toFixed(_decimals)
    }

    function displayReadout(v) {
        if (percent)
            return formatValue(v) + "%"
        return formatValue(v) + unit
    }

    // The leading number of the text (sign, digits, point, exponent), or NaN.
    function parseInput(text) {
        const match = /^\s*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)/.exec(String(text))
        if (!match)
            return NaN
        const v = parseFloat(match[1])
        if (!isFinite(v))
            return NaN
        return percent ? v / 100 : v
    }

    function valueAtPlayhead() {
        if (!keyframeList || keyframeList.length === 0)
            return _def
        return EditorState.propertyValueAt(EditorState.selectedTrack, EditorState.selectedClip, _key,
                                           EditorState.playheadSeconds, _def)
    }

    function keyframeAtPlayhead() {
        if (!keyframeList)
            return null
        const t = EditorState.playheadSeconds
        let best = null
        let bestDistance = 0
        for (let i = 0; i < keyframeList.length; ++i) {
            const key = keyframeList[i]
            const distance = Math.abs(Number(key.seconds) - t)
            if (distance <= 1 / 30 + 1e-9 && (best === null || distance < bestDistance)) {
                best = key
                bestDistance = distance
            }
        }
        return best
    }

    function bumpValue() {
        keyframesEnabled = EditorState.clipPropertyKeyframesEnabled(EditorState.selectedTrack, EditorState.selectedClip, _key)
        _followPlayhead()
    }

    // What moves with the playhead; the keyframes' switch does not.
    function _followPlayhead() {
        activeKey = keyframeAtPlayhead()
        currentValue = valueAtPlayhead()
        ++valueRevision
        syncEditors()
    }

    function syncEditors() {
        if (editing)
            return
        if (useSlider) {
            if (!slider.pressed)
                slider.value = currentValue
        } else if (!field.activeFocus) {
            field.text = formatValue(currentValue)
        }
    }

    function commitValue(v, track, clip) {
        if (v === undefined || v === null || isNaN(v))
            return
        EditorState.showKeyframeGraphProperty(_key)
        EditorState.setClipKeyframe(track === undefined ? EditorState.selectedTrack : track,
                                    clip === undefined ? EditorState.selectedClip : clip,
                                    _key, EditorState.playheadSeconds, v)
    }

    function setInterpolation(mode) {
        EditorState.showKeyframeGraphProperty(_key)
        EditorState.setKeyframeInterpolation(EditorState.selectedTrack, EditorState.selectedClip, _key, mode)
    }

    function toggleKey() {
        EditorState.showKeyframeGraphProperty(_key)
        if (activeKey)
            EditorState.removeClipKeyframe(EditorState.selectedTrack, EditorState.selectedClip, _key, activeKey.seconds)
        else
            commitValue(currentValue)
    }

    // A text the user did not edit is never written back: a focus loss alone would round the stored
    // value to the field's decimals.
    function finishFieldEdit() {
        const edited = _textEdited
        _textEdited = false
        editing = false
        if (edited) {
            const v = parseInput(field.text)
            if (!isNaN(v))
                commitValue(v, _fieldTrack, _fieldClip)
        }
        field.text = formatValue(currentValue)
        editing = field.activeFocus
        if (editing)
            liveValue = currentValue
    }

    onKeyframeListChanged: bumpValue()
    Component.onCompleted: bumpValue()

    // A hidden row follows nothing; it catches up when it shows again.
    onVisibleChanged: if (visible) bumpValue()

    Connections {
        target: EditorState
        enabled: root.visible
        // Also emitted with every tracksChanged and selectionChanged.
        function onSelectedClipDataChanged() { root.bumpValue() }
        function onPlayheadSecondsChanged() { root._followPlayhead() }
        function onSelectionChanged() {
            // A typed value belongs to the clip it was typed for.
            if (field.activeFocus && (EditorState.selectedTrack !== root._fieldTrack
                                      || EditorState.selectedClip !== root._fieldClip)) {
                root._textEdited = false
                root._fieldTrack = EditorState.selectedTrack
                root._fieldClip = EditorState.selectedClip
                root.liveValue = root.currentValue
                field.text = root.formatValue(root.currentValue)
            }
        }
    }

    // ---- Header: diamond, label, easing chips ------------------------------------------------

    Item {
        id: header
        // The chips go under the label, at its left edge, when the name and the chips at their
        // own widths do not fit beside each other: neither is cut to a letter or two.
        readonly property bool wrapped: diamond.width + label.implicitWidth + 2 + chips.naturalWidth + 2 * 6 > root.width
        width: root.width
        height: wrapped ? headerRow.height + 4 + chips.height : headerRow.height

        Row {
            id: headerRow
            spacing: 6

            KeyframeDiamond {
                id: diamond
                objectName: "keyframeDiamond"
                anchors.verticalCenter: parent.verticalCenter
                accentColor: root.graphColor
                animated: root.animated
                keysEnabled: root.keyframesEnabled
                tooltip: !root.animated ? qsTr("%1 has no keyframes yet").arg(root._label)
                       : root.keyframesEnabled ? qsTr("Turn off %1's keyframes — they are kept, but stop animating").arg(root._label)
                       : qsTr("Turn %1's keyframes back on").arg(root._label)
                onToggled: EditorState.toggleClipPropertyKeyframesEnabled(EditorState.selectedTrack, EditorState.selectedClip, root._key)
            }

            Item {
                id: labelZone
                anchors.verticalCenter: parent.verticalCenter
                width: header.wrapped ? Math.max(24, root.width - diamond.width - 6)
                                      : Math.max(24, root.width - diamond.width - chips.width - 2 * 6)
                height: label.height

                Text {
                    id: label
                    objectName: "propertyLabel"
                    textFormat: Text.PlainText
                    text: root._label
                    width: Math.min(implicitWidth + 2, labelZone.width)
                    elide: Text.ElideRight
                    HoverHandler { id: labelHover }
                    ThemedToolTip { text: label.text; visible: label.truncated && labelHover.hovered }
                    horizontalAlignment: Text.AlignLeft
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeXs
                    readonly property bool live: root.animated && root.keyframesEnabled
                    color: live ? Theme.panelForeground : Theme.mutedForeground
                    font.weight: live ? Font.Medium : Font.Normal
                }
            }
        }

        // Beside the label at the header's right end, or on a line of their own under it.
        Row {
            id: chips
            x: header.wrapped ? labelZone.x : root.width - width
            y: header.wrapped ? headerRow.height + 4 : (headerRow.height - height) / 2
            spacing: 6

            // A chip's width for its label in either weight.
            function needed(label) {
                return Math.ceil(chipMetrics.advanceWidth(label)) + 2 * Theme.spacingSm + 1
            }
            readonly property var setWidths: [28, 36, 34]
            readonly property var labels: [qsTr("Straight"), qsTr("Ease"), qsTr("Jump")]
            readonly property real naturalWidth: Math.max(setWidths[0], needed(labels[0]))
                                                 + Math.max(setWidths[1], needed(labels[1]))
                                                 + Math.max(setWidths[2], needed(labels[2])) + 2 * spacing
            // Only a row too narrow even for the chips alone squeezes them.
            readonly property real room: root.width - (header.wrapped ? labelZone.x : 0)
            readonly property real scale: Math.min(1, (room - 2 * spacing) / (naturalWidth - 2 * spacing))

            FontMetrics {
                id: chipMetrics
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeXs
                font.weight: Font.Medium
            }

            Repeater {
                model: [
                    { mode: "linear", text: qsTr("Straight"), width: 28,
                      tip: qsTr("Straight — changes at a steady rate between keyframes") },
                    { mode: "ease", text: qsTr("Ease"), width: 36,
                      tip: qsTr("Ease — accelerates out and decelerates in") },
                    { mode: "hold", text: qsTr("Jump"), width: 34,
                      tip: qsTr("Jump — holds the value until the next keyframe") }
                ]
                delegate: ThemedChip {
                    required property var modelData
                    objectName: "easingChip_" + modelData.mode
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    text: modelData.text
                    tooltip: modelData.tip
                    // The set width where the label fits in it, else the label's.
                    width: Math.floor(chips.scale * Math.max(modelData.width, chips.needed(text)))
                    chipHeight: 18
                    horizontalPadding: Theme.spacingSm
                    enabled: root.activeKey !== null
                    selected: root.interpolationMode === modelData.mode
                    onClicked: root.setInterpolation(modelData.mode)
                }
            }
        }
    }

    // ---- Value line: key button and editor ---------------------------------------------------

    Row {
        width: root.width
        spacing: 6

        IconButton {
            id: keyButton
            objectName: "keyButton"
            anchors.verticalCenter: parent.verticalCenter
            buttonSize: 24
            iconSize: 16
            glyph: root.activeKey ? Theme.icons.diamondMinus : Theme.icons.diamondPlus
            tooltip: root.activeKey ? qsTr("Remove %1's keyframe at the playhead").arg(root._label)
                                    : qsTr("Add a keyframe for %1 at the playhead").arg(root._label)
            onClicked: root.toggleKey()
        }

        Item {
            id: fieldEditor
            visible: !root.useSlider
            width: root.width - keyButton.width - 6
            height: 30

            ThemedTextField {
                id: field
                objectName: "valueField"
                anchors.fill: parent
                verticalAlignment: TextInput.AlignVCenter
                rightPadding: root.unit.length > 0 || root.percent ? 22 : 8

                onActiveFocusChanged: {
                    if (activeFocus) {
                        root.editing = true
                        root.liveValue = root.currentValue
                        root._textEdited = false
                        root._fieldTrack = EditorState.selectedTrack
                        root._fieldClip = EditorState.selectedClip
                    } else {
                        root.finishFieldEdit()
                    }
                }
                onTextEdited: {
                    root._textEdited = true
                    const v = root.parseInput(text)
                    if (!isNaN(v))
                        root.liveValue = v
                }
                // Enter, or the focus leaving: whichever comes first commits, once.
                onEditingFinished: root.finishFieldEdit()
            }

            Text {
                textFormat: Text.PlainText
                visible: root.unit.length > 0 || root.percent
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                z: 1
                text: root.percent ? "%" : root.unit
                color: Theme.mutedForeground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeXs
            }
        }

        Row {
            id: sliderEditor
            visible: root.useSlider
            width: root.width - keyButton.width - 6
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter

            ThemedSlider {
                id: slider
                objectName: "valueSlider"
                anchors.verticalCenter: parent.verticalCenter
                width: sliderEditor.width - readout.width - 8
                from: root.sliderFrom
                to: root.sliderTo

                // The arrows step this slider, not the window's playhead.
                Keys.onShortcutOverride: (event) => {
                    event.accepted = event.modifiers === Qt.NoModifier
                        && [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End,
                            Qt.Key_PageUp, Qt.Key_PageDown].indexOf(event.key) >= 0
                }

                onPressedChanged: {
                    if (pressed) {
                        root.gestureActive = true
                        root.editing = true
                        root.liveValue = value
                        root._dragBegun = false
                        return
                    }
                    // A press without a move leaves nothing to record.
                    if (root._dragBegun) {
                        root._dragBegun = false
                        EditorState.commitPreviewDrag()
                    }
                    root.editing = false
                    value = root.currentValue
                    root.gestureActive = false
                }
                onMoved: {
                    if (!pressed) {
                        // A step from the keyboard with no gesture around it: an undoable write.
                        root.commitValue(value)
                        return
                    }
                    root.liveValue = value
                    if (!root._dragBegun) {
                        EditorState.beginPreviewDrag(qsTr("Edit %1").arg(root._label))
                        root._dragBegun = true
                    }
                    EditorState.showKeyframeGraphProperty(root._key)
                    EditorState.previewSetClipKeyframe(EditorState.selectedTrack, EditorState.selectedClip, root._key,
                                                       EditorState.playheadSeconds, value)
                }
            }

            Text {
                id: readout
                objectName: "valueReadout"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(44, implicitWidth)
                horizontalAlignment: Text.AlignRight
                text: root.displayReadout(root.displayedValue)
                color: Theme.panelForeground
                font.family: Theme.monoFontFamily
                font.pixelSize: Theme.fontSizeSm
            }
        }
    }
}
