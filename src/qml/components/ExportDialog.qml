import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tovel

// The export settings: output size as scale chips and, behind "Advanced", the video encoder with
// its rate control and preset and the audio encoder with its bitrate. Every opening starts from the
// controller's defaults; nothing reaches the controller before "Export".
ThemedDialog {
    id: root

    property string scaleId: "source"
    property int targetHeight: 0
    property int videoBitrateKbps: 12000
    property string videoCodecId: "h264"
    property string rateControl: "crf"
    property int crf: 23
    property string videoPreset: "medium"
    property string audioCodecId: "aac"
    property int audioBitrateKbps: 192
    property bool advancedOpen: false
    // The media files that are gone, named by the controller when the dialog opens; the export may
    // still go on.
    property string mediaWarning: ""
    property var videoCodecs: []
    property var audioCodecs: []
    property var scaleOptions: []
    property var currentVideoCodec: ({})
    property var currentAudioCodec: ({})

    readonly property bool videoLossless: !!currentVideoCodec.lossless
    readonly property bool videoSupportsCrf: !!currentVideoCodec.supportsCrf
    readonly property bool videoSupportsBitrate: !!currentVideoCodec.supportsBitrate
    readonly property bool videoSupportsPreset: !!currentVideoCodec.supportsPreset
    readonly property var videoPresetList: currentVideoCodec.presets ? currentVideoCodec.presets : []
    readonly property bool audioLossless: !!currentAudioCodec.lossless

    function codecById(list, id) {
        for (let i = 0; i < list.length; ++i) {
            if (list[i].id === id)
                return list[i]
        }
        return null
    }

    function _indexOfId(list, id) {
        for (let i = 0; i < list.length; ++i) {
            if (list[i].id === id)
                return i
        }
        return -1
    }

    function firstAvailableId(list, preferred) {
        const row = codecById(list, preferred)
        if (row && row.available)
            return preferred
        for (let i = 0; i < list.length; ++i) {
            if (list[i].available)
                return list[i].id
        }
        return preferred
    }

    function applyVideoCodecDefaults(codec) {
        if (!codec)
            return
        if (codec.defaultCrf !== undefined)
            crf = codec.defaultCrf
        if (typeof codec.defaultPreset === "string" && codec.defaultPreset.length > 0)
            videoPreset = codec.defaultPreset
        if (codec.lossless)
            rateControl = "crf"
        else if (!codec.supportsCrf && codec.supportsBitrate)
            rateControl = "bitrate"
        else if (codec.supportsCrf)
            rateControl = "crf"
    }

    function refreshCodecMeta() {
        const video = codecById(videoCodecs, videoCodecId)
        const audio = codecById(audioCodecs, audioCodecId)
        currentVideoCodec = video ? video : ({})
        currentAudioCodec = audio ? audio : ({})
        if (videoLossless)
            rateControl = "crf"
        else if (!videoSupportsCrf && videoSupportsBitrate)
            rateControl = "bitrate"
        else if (videoSupportsCrf && rateControl !== "bitrate")
            rateControl = "crf"
    }

    function syncComboIndices() {
        videoCodecCombo.currentIndex = Math.max(0, _indexOfId(videoCodecs, videoCodecId))
        audioCodecCombo.currentIndex = Math.max(0, _indexOfId(audioCodecs, audioCodecId))
        if (videoSupportsPreset && videoPresetList.length > 0) {
            let index = videoPresetList.indexOf(videoPreset)
            if (index < 0) {
                const fallback = currentVideoCodec.defaultPreset ? currentVideoCodec.defaultPreset : ""
                index = videoPresetList.indexOf(fallback)
            }
            if (index < 0)
                index = 0
            presetCombo.currentIndex = index
            videoPreset = videoPresetList[index]
        }
    }

    function buildSettings() {
        return {
            targetHeight: targetHeight,
            videoCodecId: videoCodecId,
            rateControl: videoLossless ? "crf" : rateControl,
            crf: crf,
            videoBitrateKbps: videoBitrateKbps,
            videoPreset: videoPreset,
            audioCodecId: audioCodecId,
            audioBitrateKbps: audioBitrateKbps
        }
    }

    function openDialog() {
        videoCodecs = EditorState.exportVideoCodecs()
        audioCodecs = EditorState.exportAudioCodecs()
        scaleOptions = EditorState.exportScaleOptions()
        const defaults = EditorState.exportDefaultSettings()
        videoCodecId = firstAvailableId(videoCodecs, defaults.videoCodecId ? defaults.videoCodecId : "h264")
        audioCodecId = firstAvailableId(audioCodecs, defaults.audioCodecId ? defaults.audioCodecId : "aac")
        rateControl = defaults.rateControl ? defaults.rateControl : "crf"
        crf = defaults.crf ? defaults.crf : 23
        videoBitrateKbps = defaults.videoBitrateKbps ? defaults.videoBitrateKbps : 12000
        videoPreset = defaults.videoPreset ? defaults.videoPreset : "medium"
        audioBitrateKbps = defaults.audioBitrateKbps ? defaults.audioBitrateKbps : 192
        advancedOpen = false
        mediaWarning = EditorState.missingMediaWarning()
        if (scaleOptions.length > 0) {
            scaleId = scaleOptions[0].id
            targetHeight = scaleOptions[0].targetHeight
            if (scaleOptions[0].videoBitrateKbps)
                videoBitrateKbps = scaleOptions[0].videoBitrateKbps
        } else {
            scaleId = "source"
            targetHeight = 0
        }
        applyVideoCodecDefaults(codecById(videoCodecs, videoCodecId))
        refreshCodecMeta()
        syncComboIndices()
        open()
    }

    function _chooseScale(row) {
        scaleId = row.id
        targetHeight = row.targetHeight
        if (row.videoBitrateKbps) {
            videoBitrateKbps = row.videoBitrateKbps
            // The chip's bitrate replaces what was typed into the field: a focused field would
            // commit its text over the chip's value when it loses the focus.
            videoBitrateField.revert()
        }
    }

    function _activateVideoCodec(index) {
        const row = index >= 0 && index < videoCodecs.length ? videoCodecs[index] : null
        if (!row || !row.available) {
            videoCodecCombo.currentIndex = Math.max(0, _indexOfId(videoCodecs, videoCodecId))
            return
        }
        videoCodecId = row.id
        applyVideoCodecDefaults(row)
        refreshCodecMeta()
        syncComboIndices()
    }

    function _activateAudioCodec(index) {
        const row = index >= 0 && index < audioCodecs.length ? audioCodecs[index] : null
        if (!row || !row.available) {
            audioCodecCombo.currentIndex = Math.max(0, _indexOfId(audioCodecs, audioCodecId))
            return
        }
        audioCodecId = row.id
        refreshCodecMeta()
    }

    title: qsTr("Export video")
    acceptText: qsTr("Export")
    preferredWidth: Theme.dialogWidthLg

    onAccepted: {
        const container = EditorState.exportPreferredContainer(videoCodecId, audioCodecId)
        const url = FileDialogs.saveFile(qsTr("Export Video"), EditorState.exportSaveFilters(container),
                                         EditorState.exportDefaultSuffix(container))
        if (String(url).length > 0) {
            EditorState.exportWithSettings(url, buildSettings())
            Toasts.info(qsTr("Export started…"))
        } else {
            Toasts.info(qsTr("Export cancelled."))
        }
    }

    contentItem: Column {
        width: parent ? parent.width : Theme.dialogWidthLg
        spacing: Theme.spacingXl

        ThemedLabel {
            width: parent.width
            size: "sm"
            wrapMode: Text.WordWrap
            text: qsTr("Saves what you see in the preview. Pick a size — the picture shape stays the same.")
        }

        Rectangle {
            objectName: "mediaWarning"
            width: parent.width
            visible: root.mediaWarning.length > 0
            height: visible ? mediaWarningText.implicitHeight + 2 * Theme.spacingLg : 0
            radius: Theme.radiusMd
            color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.12)
            border.width: Theme.borderWidth
            border.color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.55)

            IconGlyph {
                id: mediaWarningIcon
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingLg
                anchors.top: parent.top
                anchors.topMargin: Theme.spacingLg + 1
                glyph: Theme.icons.warning
                iconSize: Theme.iconSizeMd
                iconColor: Theme.warning
            }
            ThemedLabel {
                id: mediaWarningText
                objectName: "mediaWarningText"
                anchors.left: mediaWarningIcon.right
                anchors.leftMargin: Theme.spacingMd
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingLg
                anchors.verticalCenter: parent.verticalCenter
                tone: "default"
                size: "sm"
                text: qsTr("%1. You can export anyway, or put the files back first.").arg(root.mediaWarning)
            }
        }

        ThemedLabel {
            text: qsTr("Downscale")
        }

        Flow {
            objectName: "scaleChips"
            width: parent.width
            spacing: Theme.spacingMd

            Repeater {
                model: root.scaleOptions

                ThemedChip {
                    required property var modelData
                    objectName: "scaleChip_" + modelData.id
                    text: modelData.label
                    selected: root.scaleId === modelData.id
                    tooltip: qsTr("Export at %1×%2").arg(modelData.width).arg(modelData.height)
                    onClicked: root._chooseScale(modelData)
                }
            }
        }

        AbstractButton {
            id: advancedToggle
            objectName: "advancedToggle"
            width: parent.width
            height: advancedHeader.implicitHeight
            // Checked follows the property; the click only toggles the property.
            checkable: false
            checked: root.advancedOpen
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.CheckBox
            Accessible.name: qsTr("Advanced")
            Accessible.checkable: true
            Accessible.checked: root.advancedOpen
            Accessible.onPressAction: root.advancedOpen = !root.advancedOpen
            onClicked: root.advancedOpen = !root.advancedOpen

            HoverHandler { cursorShape: Qt.PointingHandCursor }

            contentItem: Item {}
            background: Rectangle {
                color: "transparent"
                radius: Theme.radiusSm
                FocusRing { shown: advancedToggle.visualFocus }
            }

            Row {
                id: advancedHeader
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingSm

                IconGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: Theme.icons.chevronRight
                    iconSize: Theme.iconSizeSm
                    iconColor: Theme.mutedForeground
                    rotation: root.advancedOpen ? 90 : 0
                    Behavior on rotation {
                        NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing }
                    }
                }
                ThemedLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Advanced")
                }
            }
        }

        Column {
            id: advancedSection
            objectName: "advancedSection"
            width: parent.width
            spacing: Theme.spacingXl
            visible: root.advancedOpen
            height: visible ? implicitHeight : 0
            clip: true

            Column {
                width: parent.width
                spacing: Theme.spacingSm

                ThemedLabel {
                    size: "sm"
                    text: qsTr("Video encoder")
                }
                ThemedComboBox {
                    id: videoCodecCombo
                    objectName: "videoCodecCombo"
                    width: parent.width
                    model: root.videoCodecs
                    textRole: "label"
                    valueRole: "id"
                    onActivated: (index) => root._activateVideoCodec(index)
                }
            }

            Column {
                objectName: "rateControlBlock"
                width: parent.width
                spacing: Theme.spacingMd
                visible: !root.videoLossless

                Row {
                    spacing: Theme.spacingMd

                    ThemedToggleButton {
                        objectName: "crfToggle"
                        text: qsTr("Constant Quality")
                        checkable: false
                        checked: root.rateControl === "crf"
                        enabled: root.videoSupportsCrf
                        onClicked: if (root.videoSupportsCrf) root.rateControl = "crf"
                    }
                    ThemedToggleButton {
                        objectName: "bitrateToggle"
                        text: qsTr("Bitrate")
                        checkable: false
                        checked: root.rateControl === "bitrate"
                        enabled: root.videoSupportsBitrate
                        onClicked: if (root.videoSupportsBitrate) root.rateControl = "bitrate"
                    }
                }

                Column {
                    objectName: "crfBlock"
                    width: parent.width
                    spacing: Theme.spacingSm
                    visible: root.rateControl === "crf" && root.videoSupportsCrf

                    ThemedLabel {
                        objectName: "crfCaption"
                        size: "sm"
                        text: qsTr("RF %1").arg(root.crf)
                    }
                    ThemedSlider {
                        objectName: "crfSlider"
                        width: parent.width
                        from: 0
                        to: 51
                        stepSize: 1
                        value: root.crf
                        valueFormatter: function (v) { return qsTr("RF %1").arg(Math.round(v)) }
                        onMoved: root.crf = Math.round(value)
                    }
                    Item {
                        width: parent.width
                        height: higherLabel.implicitHeight

                        ThemedLabel {
                            id: higherLabel
                            anchors.left: parent.left
                            text: qsTr("Higher quality")
                        }
                        ThemedLabel {
                            anchors.right: parent.right
                            text: qsTr("Lower quality")
                        }
                    }
                }

                Row {
                    objectName: "bitrateRow"
                    spacing: Theme.spacingMd
                    visible: root.rateControl === "bitrate" && root.videoSupportsBitrate

                    ThemedLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        size: "sm"
                        text: qsTr("Bitrate (kbps)")
                    }
                    ThemedNumberField {
                        id: videoBitrateField
                        objectName: "videoBitrateField"
                        width: 120
                        from: 100
                        to: 100000
                        step: 100
                        unit: "kbps"
                        value: root.videoBitrateKbps
                        onEdited: (v) => root.videoBitrateKbps = Math.round(v)
                    }
                }
            }

            Column {
                objectName: "presetBlock"
                width: parent.width
                spacing: Theme.spacingSm
                visible: root.videoSupportsPreset && root.videoPresetList.length > 0

                ThemedLabel {
                    size: "sm"
                    text: qsTr("Preset")
                }
                ThemedComboBox {
                    id: presetCombo
                    objectName: "presetCombo"
                    width: parent.width
                    model: root.videoPresetList
                    onActivated: (index) => {
                        if (index >= 0 && index < root.videoPresetList.length)
                            root.videoPreset = root.videoPresetList[index]
                    }
                }
            }

            GridLayout {
                width: parent.width
                columns: 2
                columnSpacing: Theme.spacingLg
                rowSpacing: Theme.spacingSm

                ThemedLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    size: "sm"
                    text: qsTr("Audio encoder")
                }
                ThemedLabel {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    size: "sm"
                    text: qsTr("Bitrate (kbps)")
                    opacity: root.audioLossless ? 0 : 1
                }
                ThemedComboBox {
                    id: audioCodecCombo
                    objectName: "audioCodecCombo"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    model: root.audioCodecs
                    textRole: "label"
                    valueRole: "id"
                    onActivated: (index) => root._activateAudioCodec(index)
                }
                ThemedNumberField {
                    objectName: "audioBitrateField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: !root.audioLossless
                    from: 32
                    to: 512
                    step: 16
                    unit: "kbps"
                    value: root.audioBitrateKbps
                    onEdited: (v) => root.audioBitrateKbps = Math.round(v)
                }
                Item {
                    // Keeps the encoder's column at half the width while the bitrate is hidden.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: root.audioLossless
                }
            }
        }
    }
}
