import QtQuick
import QtQuick.Controls.Basic
import Tovel

// Text and subtitles: a text clip (typed, or empty to type on the preview), an empty subtitle clip,
// a SubRip file as a subtitle clip, and captions from the selected clip's speech once the speech
// model and the AI runtime are installed (where the build has no store, once they are found in
// their folders, which the tab names).
Item {
    id: root

    readonly property real contentWidth: Math.max(0, width - 2 * Theme.pagePadding)
    property bool runtimeReady: false
    property bool whisperReady: false
    // Nothing can be downloaded: a model the speech engine finds in its folders counts as installed.
    readonly property bool storeMissing: Addons.storeAvailable === false
    readonly property string captionClipKind: EditorState.selectedClipData && EditorState.selectedClipData.kind
                                              ? EditorState.selectedClipData.kind : ""
    readonly property bool captionTargetReady: captionClipKind === "video" || captionClipKind === "audio"
    readonly property var _languages: EditorState.whisperLanguages()

    function _readReadiness() {
        runtimeReady = Addons.runtimeAvailable()
        whisperReady = runtimeReady && (storeMissing ? EditorState.whisperAvailable() : Addons.hasKind("whisper-model"))
    }

    Component.onCompleted: _readReadiness()

    Connections {
        target: Addons
        function onKindChanged(kind) {
            if (kind === "whisper-model" || kind === "onnxruntime")
                root._readReadiness()
        }
    }

    component Hint: Text {
        width: root.contentWidth
        wrapMode: Text.WordWrap
        color: Theme.mutedForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
    }
    component Divider: Rectangle {
        width: root.contentWidth
        height: Theme.borderWidth
        color: Theme.panelBorder
    }

    // Taller than the pane at laptop sizes: the caption controls at the end must stay reachable.
    Flickable {
        id: scroller
        objectName: "textScroller"
        anchors.fill: parent
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: page.height + 2 * Theme.pagePadding
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Column {
            id: page
            x: Theme.pagePadding
            y: Theme.pagePadding
            width: root.contentWidth
            spacing: Theme.spacingLg

            ThemedTextField {
                id: textField
                objectName: "textField"
                width: root.contentWidth
                placeholderText: qsTr("Enter text (optional)")
                font.family: Theme.fontFamily
            }
            ThemedButton {
                objectName: "addTextButton"
                variant: "primary"
                glyph: Theme.icons.type
                text: qsTr("Add to timeline")
                onClicked: {
                    EditorState.addTextClip(textField.text, -1)
                    textField.clear()
                }
            }
            Hint {
                text: qsTr("Leave it empty and just add — the clip lands on the preview ready to type. You can always double-click text on the preview to edit it.")
            }
            Divider {}
            Hint {
                text: qsTr("Subtitle track — one clip holds many timed captions. Place it on the timeline, trim its length, then add caption lines at each moment in the clip panel.")
            }
            ThemedButton {
                objectName: "addSubtitleButton"
                variant: "secondary"
                glyph: Theme.icons.messageSquare
                text: qsTr("Add subtitle clip")
                onClicked: EditorState.addSubtitleClip(-1)
            }
            ThemedButton {
                objectName: "importSubtitleButton"
                variant: "secondary"
                glyph: Theme.icons.upload
                text: qsTr("Import subtitle file")
                tooltip: qsTr("Import a .srt file as a subtitle clip")
                onClicked: {
                    const url = FileDialogs.openFile(qsTr("Import Subtitles"), [qsTr("SubRip subtitles (*.srt)"), qsTr("All files (*)")])
                    if (String(url).length > 0)
                        EditorState.importSubtitleFile(url, -1)
                }
            }
            Divider {}
            Text {
                textFormat: Text.PlainText
                text: qsTr("Add auto caption")
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSm
            }
            Hint {
                objectName: "captionDescription"
                text: root.captionTargetReady ? qsTr("Creates captions from the speech in the selected clip.")
                                              : qsTr("Select a video or audio clip on the timeline first.")
            }
            ThemedComboBox {
                id: languageBox
                objectName: "languageBox"
                width: root.contentWidth
                visible: root.whisperReady
                enabled: root.captionTargetReady && !EditorState.subtitleGenerating
                model: root._languages
                textRole: "label"
                valueRole: "code"
                Component.onCompleted: currentIndex = 0
            }
            ThemedButton {
                objectName: "autoCaptionButton"
                width: root.contentWidth
                visible: root.whisperReady && !EditorState.subtitleGenerating
                enabled: root.captionTargetReady
                variant: "secondary"
                glyph: Theme.icons.messageSquare
                text: qsTr("Add auto caption")
                tooltip: root.captionTargetReady ? qsTr("Create captions from the selected clip's speech")
                                                 : qsTr("Select a video or audio clip first")
                onClicked: EditorState.generateSubtitlesForClip(EditorState.selectedTrack, EditorState.selectedClip,
                                                                languageBox.currentValue !== undefined ? languageBox.currentValue : "")
            }
            Column {
                objectName: "captionProgress"
                width: root.contentWidth
                visible: root.whisperReady && EditorState.subtitleGenerating
                spacing: Theme.spacingMd

                Text {
                    textFormat: Text.PlainText
                    objectName: "captionStatus"
                    width: parent.width
                    elide: Text.ElideRight
                    text: EditorState.subtitleGenStatus.length > 0 ? EditorState.subtitleGenStatus
                          : qsTr("Creating captions… %1%").arg(Math.round(EditorState.subtitleGenProgress * 100))
                    color: Theme.panelForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeXs
                }
                Rectangle {
                    id: track
                    width: parent.width
                    height: Theme.spacingMd
                    radius: height / 2
                    color: Theme.panelMuted
                    Rectangle {
                        objectName: "captionProgressFill"
                        height: parent.height
                        radius: height / 2
                        color: Theme.primary
                        width: track.width * Math.max(0, Math.min(1, EditorState.subtitleGenProgress))
                        Behavior on width { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
                    }
                }
                ThemedButton {
                    variant: "destructive"
                    glyph: Theme.icons.x
                    text: qsTr("Cancel")
                    tooltip: qsTr("Stop creating captions")
                    onClicked: EditorState.cancelSubtitleGeneration()
                }
            }
            ThemedButton {
                objectName: "captionDownloadButton"
                width: root.contentWidth
                visible: !root.whisperReady && !root.storeMissing
                variant: "primary"
                glyph: Theme.icons.download
                text: root.runtimeReady ? qsTr("Download speech recognition (about 670 MB)") : qsTr("Install AI engine first")
                // A narrow pane drops the size from the label; the tooltip then gives it whole.
                shortText: root.runtimeReady ? qsTr("Download speech recognition") : ""
                tooltip: qsTr("Needed for auto captions from speech")
                onClicked: {
                    const window = root.Window.window
                    if (window && typeof window.openAddonManager === "function")
                        window.openAddonManager(root.runtimeReady ? "whisper-model" : "onnxruntime")
                }
            }
            AiFolderGuide {
                objectName: "captionFolderGuide"
                width: root.contentWidth
                visible: !root.whisperReady && root.storeMissing
                kind: root.runtimeReady ? "whisper-model" : "onnxruntime"
            }
        }
    }
}
