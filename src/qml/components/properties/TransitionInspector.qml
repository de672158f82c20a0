import QtQuick
import Tovel

// The transition that leaves the selected clip (or the transition selected on the timeline): its
// kind, duration and shader parameters, and its removal; where two clips meet without one, an offer
// to add a crossfade; otherwise a line of guidance.
Item {
    id: root

    property int clipDataRevision: 0
    property int transitionDataRevision: 0
    property bool suppressTransitionKindUpdate: false
    // Read once per change of the selected clip (the controller builds the map on every read), and
    // not at all while the page is hidden: the panel shows one page at a time.
    readonly property var clipData: visible ? EditorState.selectedClipData : ({})
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? String(clipData.kind) : ""
    readonly property int transitionEditTrack: EditorState.selectedTransitionTrack >= 0 ? EditorState.selectedTransitionTrack
                                                                                      : EditorState.selectedTrack
    readonly property int transitionEditLeftClip: EditorState.selectedTransitionLeftClip >= 0 ? EditorState.selectedTransitionLeftClip
                                                                                             : EditorState.selectedClip
    readonly property var activeTransition: {
        transitionDataRevision
        const selected = EditorState.selectedTransitionData
        if (selected && Object.keys(selected).length > 0)
            return selected
        return EditorState.transitionBetweenClips(transitionEditTrack, transitionEditLeftClip)
    }
    readonly property bool hasActiveTransition: !!activeTransition && Object.keys(activeTransition).length > 0
    readonly property string activeKind: hasActiveTransition && activeTransition.kind ? String(activeTransition.kind) : "crossfade"
    readonly property real activeDuration: hasActiveTransition && activeTransition.duration ? Number(activeTransition.duration) : 0.5
    // Whether the add offer applies. It reads the whole track list, so it is worked out when the
    // selection changes (which every recorded edit, undo and redo also signals) and when the page
    // shows, not at every step of a live gesture.
    property bool canAddOutgoingTransition: false

    function _canAdd() {
        if (!visible || hasActiveTransition)
            return false
        const t = EditorState.selectedTrack
        const c = EditorState.selectedClip
        const tracks = EditorState.tracks
        if (t < 0 || !tracks || t >= tracks.length)
            return false
        const track = tracks[t]
        if (track.type !== "video" && track.type !== "shape")
            return false
        const clips = track.clips
        if (c < 0 || !clips || c >= clips.length)
            return false
        const left = clips[c]
        const leftEnd = Number(left.start) + Number(left.duration)
        for (let i = 0; i < clips.length; ++i) {
            if (i === c || Number(clips[i].start) < Number(left.start))
                continue
            if (Number(clips[i].start) - leftEnd <= 0.001 + 1e-9)
                return true
        }
        return false
    }

    function _refreshOffer() {
        canAddOutgoingTransition = _canAdd()
    }

    onVisibleChanged: _refreshOffer()
    onHasActiveTransitionChanged: _refreshOffer()

    // The rows of the kind box and the rows looked up in them: one list, read again when add-ons
    // change. The crossfade comes first, also where no package draws it (the compositor does).
    property var kindRows: withCrossfade(EditorState.transitionKinds())

    function withCrossfade(rows) {
        const installed = rows.filter(r => r.kind === "crossfade")
        const crossfade = installed.length > 0 ? installed[0] : { kind: "crossfade", label: qsTr("Crossfade") }
        return [crossfade].concat(rows.filter(r => r.kind !== "crossfade"))
    }

    // The parameter rows shown: the active transition's, held from the press of a parameter slider
    // to its release so that the pressed slider is not destroyed.
    property var shownParams: []
    property bool paramDragActive: false

    // The duration text was typed into since the field last committed.
    property bool _durationTyped: false
    // The box's own index moves while the page is being made (its model arrives): those are no choice.
    property bool _ready: false

    implicitHeight: contentCol.height
    height: implicitHeight

    function kindIndex(kind) {
        for (let i = 0; i < kindRows.length; ++i) {
            if (kindRows[i].kind === kind)
                return i
        }
        return -1
    }

    function _followParams() {
        // The map itself: the flags derived from it may not have followed it yet.
        const active = activeTransition
        if (!paramDragActive)
            shownParams = active && active.params ? active.params : []
    }

    function refreshFields() {
        if (!hasActiveTransition)
            return
        transitionDurationField.value = activeDuration
        suppressTransitionKindUpdate = true
        transitionKindBox.currentIndex = kindIndex(activeKind)
        suppressTransitionKindUpdate = false
    }

    function commitEdits() {
        if (!hasActiveTransition || !activeTransition.id)
            return
        const id = String(activeTransition.id)
        // Only a value typed and not yet committed goes out; what the field already sent, or shows
        // after a refresh, is not sent again.
        if (_durationTyped && transitionDurationField.activeFocus)
            transitionDurationField.parseAndCommit()
        _durationTyped = false
        const index = transitionKindBox.currentIndex
        if (index >= 0 && index < kindRows.length && kindRows[index].kind !== activeKind)
            EditorState.setTransitionKind(transitionEditTrack, id, kindRows[index].kind)
    }

    onActiveTransitionChanged: _followParams()

    Component.onCompleted: {
        _followParams()
        refreshFields()
        _refreshOffer()
        _ready = true
    }

    Connections {
        target: EditorState
        function onSelectionChanged() {
            ++root.clipDataRevision
            ++root.transitionDataRevision
            root._refreshOffer()
            root.refreshFields()
        }
        function onSelectedTransitionDataChanged() {
            ++root.transitionDataRevision
            root.refreshFields()
        }
        function onTracksChanged() {
            ++root.clipDataRevision
            ++root.transitionDataRevision
            root.refreshFields()
        }
    }

    Connections {
        target: Addons
        function onKindChanged(kind) {
            root.suppressTransitionKindUpdate = true
            root.kindRows = root.withCrossfade(EditorState.transitionKinds())
            root.suppressTransitionKindUpdate = false
            root.refreshFields()
        }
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

        Text {
            objectName: "transitionGuidance"
            textFormat: Text.PlainText
            width: parent.width
            wrapMode: Text.WordWrap
            visible: !root.hasActiveTransition && !root.canAddOutgoingTransition
            text: root.clipKind === "video" || root.clipKind === "shape"
                  ? qsTr("Select where two clips overlap (shown in purple), or drag a clip so it overlaps the next one.")
                  : qsTr("Transitions work between two clips on a video or shape track.")
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeSm
        }

        Column {
            objectName: "transitionAddOffer"
            width: parent.width
            spacing: 8
            visible: !root.hasActiveTransition && root.canAddOutgoingTransition

            Text {
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: qsTr("No transition after this clip. Add one at the cut to the next clip.")
                color: Theme.mutedForeground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSm
            }

            ThemedButton {
                objectName: "addCrossfadeButton"
                text: qsTr("Add crossfade (0.5 s)")
                variant: "primary"
                onClicked: EditorState.addTransition(EditorState.selectedTrack, EditorState.selectedClip, "crossfade", 0.5)
            }
        }

        Column {
            objectName: "transitionEditor"
            width: parent.width
            spacing: 12
            visible: root.hasActiveTransition

            Text {
                objectName: "transitionCaption"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.WordWrap
                text: root.activeTransition && root.activeTransition.overlapping === true
                      ? qsTr("Overlap transition. Drag another kind from Transitions to replace it.")
                      : qsTr("Transition to the next clip. Move across the cut to preview it.")
                color: Theme.mutedForeground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeXs
            }

            Column {
                width: parent.width
                spacing: 4

                Caption { text: qsTr("Type") }

                ThemedComboBox {
                    id: transitionKindBox
                    objectName: "transitionKindBox"
                    width: parent.width
                    model: root.kindRows
                    textRole: "label"
                    valueRole: "kind"
                    // A kind that no installed package carries shows as itself.
                    displayText: currentIndex >= 0 && currentIndex < root.kindRows.length
                                 ? String(root.kindRows[currentIndex].label) : root.activeKind

                    function commitTransitionKind() {
                        if (!root.hasActiveTransition || currentIndex < 0 || currentIndex >= root.kindRows.length)
                            return
                        const kind = root.kindRows[currentIndex].kind
                        if (kind !== root.activeKind)
                            EditorState.setTransitionKind(root.transitionEditTrack, String(root.activeTransition.id), kind)
                    }

                    onActivated: commitTransitionKind()
                    onCurrentIndexChanged: {
                        if (root._ready && !root.suppressTransitionKindUpdate && root.hasActiveTransition)
                            commitTransitionKind()
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 4

                Caption { text: qsTr("Duration (s)") }

                ThemedNumberField {
                    id: transitionDurationField
                    objectName: "transitionDurationField"
                    width: parent.width
                    from: 0.05
                    to: 60
                    step: 0.05
                    decimals: 2
                    unit: "s"
                    onTextEdited: root._durationTyped = true
                    onEdited: (v) => {
                        const typed = root._durationTyped
                        root._durationTyped = false
                        if (!root.hasActiveTransition)
                            return
                        // A focus loss re-reads the shown, rounded text: that is no edit.
                        if (!typed && Math.abs(v - Number(root.activeDuration.toFixed(2))) < 1e-9)
                            return
                        if (Math.abs(v - root.activeDuration) > 0.0001)
                            EditorState.setTransitionDuration(root.transitionEditTrack, String(root.activeTransition.id), v)
                    }
                }
            }

            Repeater {
                model: root.shownParams

                delegate: Column {
                    id: paramRow
                    objectName: "transitionParamRow"
                    required property var modelData
                    readonly property bool isBoolean: modelData.isBoolean === true
                    width: contentCol.width
                    spacing: 4

                    Row {
                        width: parent.width
                        spacing: 8

                        Text {
                            textFormat: Text.PlainText
                            width: parent.width - 48
                            elide: Text.ElideRight
                            text: String(paramRow.modelData.label)
                            color: Theme.mutedForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeXs
                        }

                        Text {
                            objectName: "paramReadout"
                            textFormat: Text.PlainText
                            width: 40
                            horizontalAlignment: Text.AlignRight
                            text: paramRow.isBoolean ? (paramRow.modelData.value === true ? qsTr("On") : qsTr("Off"))
                                  : Number(trParamSlider.value).toFixed(
                                        Math.abs(Number(paramRow.modelData.max) - Number(paramRow.modelData.min)) >= 10 ? 1 : 2)
                            color: Theme.panelForeground
                            font.family: Theme.monoFontFamily
                            font.pixelSize: Theme.fontSizeXs
                        }
                    }

                    ThemedSwitch {
                        objectName: "paramSwitch"
                        visible: paramRow.isBoolean
                        checked: paramRow.modelData.value === true
                        onToggled: EditorState.setTransitionParam(root.transitionEditTrack, String(root.activeTransition.id),
                                                                  paramRow.modelData.key, checked ? 1 : 0)
                    }

                    ThemedSlider {
                        id: trParamSlider
                        objectName: "trParamSlider"
                        visible: !paramRow.isBoolean
                        width: parent.width
                        from: Number(paramRow.modelData.min)
                        to: Number(paramRow.modelData.max)
                        value: Number(paramRow.modelData.value)

                        property bool _begun: false

                        onPressedChanged: {
                            if (pressed) {
                                root.paramDragActive = true
                                _begun = false
                                return
                            }
                            if (_begun) {
                                _begun = false
                                EditorState.commitPreviewDrag()
                            }
                            value = Qt.binding(() => Number(paramRow.modelData.value))
                            root.paramDragActive = false
                            Qt.callLater(root._followParams)
                        }
                        onMoved: {
                            const id = String(root.activeTransition.id)
                            if (!pressed) {
                                EditorState.setTransitionParam(root.transitionEditTrack, id, paramRow.modelData.key, value)
                                return
                            }
                            if (!_begun) {
                                EditorState.beginPreviewDrag(qsTr("Edit transition"))
                                _begun = true
                            }
                            EditorState.previewSetTransitionParam(root.transitionEditTrack, id, paramRow.modelData.key, value)
                        }
                    }
                }
            }

            ThemedButton {
                objectName: "removeTransitionButton"
                text: qsTr("Remove transition")
                variant: "destructive"
                onClicked: EditorState.removeTransition(root.transitionEditTrack, String(root.activeTransition.id))
            }
        }
    }
}
