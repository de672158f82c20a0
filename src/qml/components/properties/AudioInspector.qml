import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "effectrows.js" as EffectRows

// The sound of the selected clip: its volume as a keyframe row, the audio effects applied to it
// with their parameters, and the noise-removal and caption tools, each replaced by an install
// button while the AI engine or its model is missing, or where the build has no store by where to
// put their files.
Item {
    id: root

    signal browseAudioEffectsRequested()

    property int clipDataRevision: 0
    // Read once per change of the selected clip (the controller builds the map on every read), and
    // not at all while the page is hidden: the panel shows one page at a time.
    readonly property var clipData: visible ? EditorState.selectedClipData : ({})
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? String(clipData.kind) : ""
    readonly property bool hasAudio: clipKind === "audio" || clipKind === "video"
    readonly property var selectedAudioEffects: visible ? EditorState.selectedClipAudioEffects : []
    // Read when the page is made and when hasAudio changes, not at every selection change.
    property var audioFxCatalog: []
    readonly property var propVolume: ({ key: "volume", label: "Volume", def: 1.0, decimals: 2 })
    // Nothing can be downloaded: the AI tools say where their files go instead.
    readonly property bool storeMissing: Addons.storeAvailable === false

    // The cards shown: the controller's list, except that from the press of a parameter slider to
    // its release the cards stay as they were, so that the pressed slider is not destroyed.
    property var shownAudioEffects: []
    property bool paramDragActive: false
    // The repeater's model: renewed only when cards or rows come or go, so that an edit of a value
    // keeps the cards, their rows and the focused slider; the rows read their values from
    // shownAudioEffects.
    property var cardLayout: []
    property string _cardKey: ""

    implicitHeight: audioTabColumn.height
    height: implicitHeight

    function refreshFields() {}

    function _readCatalog() {
        audioFxCatalog = hasAudio ? EditorState.audioEffectCatalog() : []
    }

    function _followEffects() {
        if (paramDragActive)
            return
        // Copies: the list read from the controller's property is a view of that property, and
        // assigning the same view again would tell the rows nothing.
        shownAudioEffects = Array.from(selectedAudioEffects)
        const key = EffectRows.layoutKey(selectedAudioEffects)
        if (key !== _cardKey) {
            _cardKey = key
            cardLayout = shownAudioEffects
        }
    }

    function _mainWindow() {
        return root.Window.window
    }

    function volumeKeyframes() {
        const keyframes = clipData ? clipData.keyframes : undefined
        const entry = keyframes ? keyframes.volume : undefined
        return entry && entry.points ? entry.points : []
    }

    // The caption button's text: the job's progress in whole percent, halves upward.
    function captionButtonText(generating, progress) {
        return generating ? qsTr("Creating captions… %1%").arg(Math.floor(progress * 100 + 0.5))
                          : qsTr("Create captions from speech")
    }

    function formatParam(value, min, max) {
        return Number(value).toFixed(Math.abs(Number(max) - Number(min)) >= 10 ? 1 : 2)
    }

    onHasAudioChanged: _readCatalog()
    onSelectedAudioEffectsChanged: _followEffects()
    Component.onCompleted: {
        _readCatalog()
        _followEffects()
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

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Theme.panelBorder
        opacity: 0.5
    }

    Column {
        id: audioTabColumn
        objectName: "audioTabColumn"
        width: root.width
        spacing: Theme.spacingXl

        // Without a store, a model the speech engine finds in its folders counts as installed.
        function speechModelFound() {
            return root.storeMissing ? EditorState.whisperAvailable() : Addons.hasKind("whisper-model")
        }

        property bool whisperReady: speechModelFound() && Addons.runtimeAvailable()
        property bool runtimeReady: Addons.runtimeAvailable()

        Connections {
            target: Addons
            function onKindChanged(kind) {
                if (kind !== "whisper-model" && kind !== "onnxruntime")
                    return
                audioTabColumn.runtimeReady = Addons.runtimeAvailable()
                audioTabColumn.whisperReady = audioTabColumn.speechModelFound() && audioTabColumn.runtimeReady
            }
        }

        EmptyState {
            objectName: "audioEmptyState"
            width: parent.width
            compact: true
            glyph: Theme.icons.volumeOff
            title: qsTr("No audio")
            hint: qsTr("This clip has no audio track.")
            visible: !root.hasAudio
        }

        PropertyKeyframeRow {
            objectName: "row_volume"
            width: parent.width
            visible: root.hasAudio
            propDef: root.propVolume
            keyframeList: root.volumeKeyframes()
            useSlider: true
            sliderFrom: 0
            sliderTo: 2
            percent: true
        }

        Divider { visible: root.hasAudio }

        Column {
            id: denoiseSection
            objectName: "denoiseSection"
            width: parent.width
            spacing: Theme.spacingSm
            visible: root.hasAudio

            property bool denoiseReady: EditorState.denoiseAvailable()
            property bool runtimeReady: Addons.runtimeAvailable()

            Connections {
                target: Addons
                function onKindChanged(kind) {
                    if (kind === "denoise-model")
                        denoiseSection.denoiseReady = EditorState.denoiseAvailable()
                    else if (kind === "onnxruntime")
                        denoiseSection.runtimeReady = Addons.runtimeAvailable()
                }
            }

            Caption { text: qsTr("Noise") }

            ThemedButton {
                objectName: "removeNoiseButton"
                width: parent.width
                text: qsTr("Remove noise…")
                visible: denoiseSection.denoiseReady && denoiseSection.runtimeReady
                enabled: !EditorState.denoising
                onClicked: {
                    const data = EditorState.selectedClipData
                    root._mainWindow().openDenoise(EditorState.selectedTrack, EditorState.selectedClip,
                                                   data && data.duration !== undefined ? Number(data.duration) : 0)
                }
            }

            ThemedButton {
                objectName: "denoiseInstallButton"
                width: parent.width
                variant: "primary"
                visible: (!denoiseSection.denoiseReady || !denoiseSection.runtimeReady) && !root.storeMissing
                text: denoiseSection.runtimeReady ? qsTr("Download noise removal (about 9 MB)") : qsTr("Install AI engine first")
                onClicked: root._mainWindow().openAddonManager(denoiseSection.runtimeReady ? "denoise-model" : "onnxruntime")
            }

            AiFolderGuide {
                objectName: "denoiseFolderGuide"
                width: parent.width
                visible: (!denoiseSection.denoiseReady || !denoiseSection.runtimeReady) && root.storeMissing
                kind: denoiseSection.runtimeReady ? "denoise-model" : "onnxruntime"
            }
        }

        Divider { visible: root.hasAudio }

        Caption {
            text: qsTr("Audio effects")
            visible: root.hasAudio
        }

        Caption {
            objectName: "noAudioEffectsText"
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("No audio effects installed. Get the Audio Effects pack from Extras.")
            visible: root.hasAudio && root.audioFxCatalog.length === 0
        }

        ThemedButton {
            objectName: "installAudioEffectsButton"
            width: parent.width
            variant: "primary"
            text: qsTr("Install audio effects")
            visible: root.hasAudio && root.audioFxCatalog.length === 0
            onClicked: root._mainWindow().openAddonManager("audio-effects")
        }

        EmptyState {
            objectName: "noAudioEffectsState"
            width: parent.width
            glyph: Theme.icons.headphones
            title: qsTr("No audio effects yet")
            hint: qsTr("Drag a preset from the Sounds library onto this clip, or click a preset card.")
            actionText: qsTr("Browse sounds")
            visible: root.hasAudio && root.audioFxCatalog.length > 0 && root.selectedAudioEffects.length === 0
            onActionTriggered: root.browseAudioEffectsRequested()
        }

        Repeater {
            id: effectList
            objectName: "audioEffectList"
            model: root.cardLayout

            delegate: Column {
                id: audioEffectCard
                objectName: "audioEffectCard"
                required property var modelData
                required property int index
                // The values of now; the model holds the layout.
                readonly property var effect: root.shownAudioEffects[index] !== undefined
                                              ? root.shownAudioEffects[index] : modelData
                width: audioTabColumn.width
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
                        spacing: 6

                        IconGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: audioEffectCard.effect.icon ? audioEffectCard.effect.icon : "audio-lines"
                            iconSize: 14
                            iconColor: Theme.mutedForeground
                        }

                        Text {
                            objectName: "audioEffectTitle"
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            width: headerRow.width - 48
                            elide: Text.ElideRight
                            text: audioEffectCard.effect.missing === true
                                  ? qsTr("%1 (not installed)").arg(audioEffectCard.effect.label)
                                  : String(audioEffectCard.effect.label)
                            color: Theme.panelForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                            font.weight: Font.Medium
                        }

                        IconButton {
                            objectName: "removeAudioEffectButton"
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: Theme.icons.x
                            variant: "ghost"
                            buttonSize: 22
                            iconSize: 12
                            tooltip: qsTr("Remove audio effect")
                            onClicked: EditorState.removeAudioEffect(EditorState.selectedTrack, EditorState.selectedClip,
                                                                     audioEffectCard.index)
                        }
                    }
                }

                Repeater {
                    model: audioEffectCard.modelData.params ? audioEffectCard.modelData.params : []

                    delegate: Column {
                        id: audioParamRow
                        objectName: "audioParamRow"
                        required property var modelData
                        required property int index
                        readonly property var param: {
                            const params = audioEffectCard.effect.params
                            return params && params[index] !== undefined ? params[index] : modelData
                        }
                        readonly property bool isBoolean: modelData.isBoolean === true
                        width: audioTabColumn.width
                        spacing: 4

                        Row {
                            width: parent.width
                            spacing: 8

                            Text {
                                textFormat: Text.PlainText
                                width: parent.width - 48
                                elide: Text.ElideRight
                                text: String(audioParamRow.param.label)
                                color: Theme.mutedForeground
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeXs
                            }

                            Text {
                                objectName: "paramReadout"
                                textFormat: Text.PlainText
                                width: 40
                                horizontalAlignment: Text.AlignRight
                                text: audioParamRow.isBoolean ? (audioParamRow.param.value ? qsTr("On") : qsTr("Off"))
                                      : root.formatParam(audioParamSlider.value, audioParamRow.param.min,
                                                         audioParamRow.param.max)
                                color: Theme.panelForeground
                                font.family: Theme.monoFontFamily
                                font.pixelSize: Theme.fontSizeXs
                            }
                        }

                        ThemedSwitch {
                            objectName: "paramSwitch"
                            visible: audioParamRow.isBoolean
                            checked: !!audioParamRow.param.value
                            onToggled: EditorState.setAudioEffectParam(EditorState.selectedTrack, EditorState.selectedClip,
                                                                       audioEffectCard.index, audioParamRow.param.key,
                                                                       checked ? 1 : 0)
                        }

                        ThemedSlider {
                            id: audioParamSlider
                            objectName: "audioParamSlider"
                            visible: !audioParamRow.isBoolean
                            width: parent.width
                            from: Number(audioParamRow.param.min)
                            to: Number(audioParamRow.param.max)
                            value: Number(audioParamRow.param.value)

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
                                value = Qt.binding(() => Number(audioParamRow.param.value))
                                root.paramDragActive = false
                                Qt.callLater(root._followEffects)
                            }
                            onMoved: {
                                const t = EditorState.selectedTrack
                                const c = EditorState.selectedClip
                                if (!pressed) {
                                    EditorState.setAudioEffectParam(t, c, audioEffectCard.index, audioParamRow.param.key, value)
                                    return
                                }
                                if (!_begun) {
                                    EditorState.beginPreviewDrag(qsTr("Edit audio effect"))
                                    _begun = true
                                }
                                EditorState.previewSetAudioEffectParam(t, c, audioEffectCard.index, audioParamRow.param.key, value)
                            }
                        }
                    }
                }
            }
        }

        Divider { visible: root.hasAudio }

        Caption {
            text: qsTr("Auto subtitles")
            visible: root.hasAudio
        }

        ThemedComboBox {
            id: subtitleLanguageBox
            objectName: "subtitleLanguageBox"
            width: parent.width
            visible: audioTabColumn.whisperReady && root.hasAudio
            enabled: !EditorState.subtitleGenerating
            model: EditorState.whisperLanguages()
            textRole: "label"
            valueRole: "code"
            Component.onCompleted: currentIndex = 0
        }

        ThemedButton {
            objectName: "captionButton"
            width: parent.width
            visible: audioTabColumn.whisperReady && root.hasAudio
            enabled: !EditorState.subtitleGenerating
            text: root.captionButtonText(EditorState.subtitleGenerating, EditorState.subtitleGenProgress)
            onClicked: {
                const code = subtitleLanguageBox.currentValue
                EditorState.generateSubtitlesForClip(EditorState.selectedTrack, EditorState.selectedClip,
                                                     code === undefined || code === null ? "" : String(code))
            }
        }

        ThemedButton {
            objectName: "speechInstallButton"
            width: parent.width
            variant: "primary"
            visible: !audioTabColumn.whisperReady && root.hasAudio && !root.storeMissing
            text: audioTabColumn.runtimeReady ? qsTr("Download speech recognition (about 670 MB)") : qsTr("Install AI engine first")
            // A narrow pane drops the size from the label; the tooltip then gives it whole.
            shortText: audioTabColumn.runtimeReady ? qsTr("Download speech recognition") : ""
            onClicked: root._mainWindow().openAddonManager(audioTabColumn.runtimeReady ? "whisper-model" : "onnxruntime")
        }

        AiFolderGuide {
            objectName: "speechFolderGuide"
            width: parent.width
            visible: !audioTabColumn.whisperReady && root.hasAudio && root.storeMissing
            kind: audioTabColumn.runtimeReady ? "whisper-model" : "onnxruntime"
        }
    }
}
