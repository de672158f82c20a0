import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tovel

// The editor's window: the open project, its media library and its tracks, read from the
// application's singletons. Every outcome the controller reports is shown as a toast.
ApplicationWindow {
    id: root

    width: 1280
    height: 800
    minimumWidth: Theme.windowMinimumWidth
    minimumHeight: Theme.windowMinimumHeight
    visible: true
    title: "Tovel"
    color: Theme.appBackground

    readonly property var _mediaFilters: [
        qsTr("Media files (*.mp4 *.mov *.mkv *.webm *.avi *.m4v *.mp3 *.wav *.aac *.flac *.ogg *.m4a *.png *.jpg *.jpeg *.gif *.webp *.bmp *.tiff *.tif *.svg)"),
        qsTr("All files (*)")
    ]

    function _imageUrl(path) {
        return path.length > 0 ? "image://tovel/" + encodeURIComponent(path) : ""
    }

    function importMedia() {
        const before = AssetLibrary.count
        const urls = FileDialogs.openFiles(qsTr("Import media"), _mediaFilters)
        if (urls.length === 0)
            return
        AssetLibrary.importUrls(urls)
        const added = AssetLibrary.count - before
        if (added < urls.length)
            Toasts.warning(urls.length - added === 1 ? qsTr("1 file could not be added")
                                                     : qsTr("%1 files could not be added").arg(urls.length - added))
    }

    Connections {
        target: EditorState
        function onLastMessageChanged() {
            const text = EditorState.lastMessage
            if (text.length === 0)
                return
            if (/fail|error|could not|unable|invalid|denied/i.test(text))
                Toasts.error(text)
            else
                Toasts.info(text)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.panelGap
        spacing: Theme.panelGap

        // ---- header: the project and the global actions
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.headerHeight
            radius: Theme.radiusMd
            color: Theme.panelBackground
            border.width: Theme.borderWidth
            border.color: Theme.panelBorder

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing2xl
                anchors.rightMargin: Theme.spacing2xl
                spacing: Theme.spacingXl

                IconGlyph {
                    glyph: "film"
                    iconSize: Theme.iconSizeXl
                    iconColor: Theme.primary
                }
                Text {
                    objectName: "projectName"
                    text: EditorState.projectName
                    color: Theme.panelForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeBase
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "unsavedMark"
                    visible: EditorState.hasUnsavedChanges
                    text: qsTr("Unsaved changes")
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: qsTr("%1 × %2 · %3 fps").arg(EditorState.projectWidth()).arg(EditorState.projectHeight())
                              .arg(EditorState.projectFps())
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }
                ThemedButton {
                    text: qsTr("Import media")
                    glyph: "upload"
                    variant: "primary"
                    onClicked: root.importMedia()
                }
            }
        }

        // ---- body: media library, preview area
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Theme.panelGap

            Rectangle {
                Layout.preferredWidth: 4 * Theme.assetCardWidth + 5 * Theme.assetCardGap
                Layout.fillHeight: true
                radius: Theme.radiusMd
                color: Theme.panelBackground
                border.width: Theme.borderWidth
                border.color: Theme.panelBorder

                Text {
                    id: mediaTitle
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: Theme.spacing2xl
                    text: qsTr("Media (%1)").arg(AssetLibrary.count)
                    color: Theme.panelForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeBase
                    font.weight: Font.DemiBold
                }

                Text {
                    anchors.centerIn: parent
                    visible: AssetLibrary.count === 0
                    text: qsTr("No media yet. Import videos, sounds or pictures.")
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }

                GridView {
                    id: mediaGrid
                    objectName: "mediaGrid"
                    anchors.top: mediaTitle.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: Theme.spacing2xl
                    clip: true
                    model: AssetLibrary
                    cellWidth: Theme.assetCardWidth + Theme.assetCardGap
                    cellHeight: Theme.assetCardWidth * 9 / 16 + 40
                    ScrollBar.vertical: AppScrollBar {}
                    Component.onCompleted: AssetLibrary.ensureAllMedia()

                    delegate: Item {
                        required property string name
                        required property string kind
                        required property string duration
                        required property string thumbnailPath
                        width: mediaGrid.cellWidth
                        height: mediaGrid.cellHeight

                        Rectangle {
                            id: card
                            width: Theme.assetCardWidth
                            height: Theme.assetCardWidth * 9 / 16
                            radius: Theme.radiusSm
                            color: Theme.clipVideoPlaceholder
                            clip: true

                            Image {
                                anchors.fill: parent
                                source: root._imageUrl(thumbnailPath)
                                sourceSize.width: Theme.assetCardWidth
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                            }
                            IconGlyph {
                                anchors.centerIn: parent
                                visible: thumbnailPath.length === 0
                                glyph: kind === "audio" ? "music" : (kind === "image" ? "image" : "film")
                                iconSize: Theme.iconSizeXl
                                iconColor: Theme.onMedia
                            }
                            Rectangle {
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: Theme.spacingSm
                                visible: duration.length > 0
                                width: durationText.implicitWidth + 2 * Theme.spacingSm
                                height: durationText.implicitHeight + Theme.spacingXs
                                radius: Theme.radiusXs
                                color: Theme.scrimStrong

                                Text {
                                    id: durationText
                                    anchors.centerIn: parent
                                    text: duration
                                    color: Theme.onMedia
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSizeTiny
                                }
                            }
                        }
                        Text {
                            anchors.top: card.bottom
                            anchors.topMargin: Theme.spacingSm
                            width: Theme.assetCardWidth
                            text: name
                            elide: Text.ElideMiddle
                            color: Theme.panelForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeCard
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: Theme.radiusMd
                color: Theme.panelBackground
                border.width: Theme.borderWidth
                border.color: Theme.panelBorder

                Rectangle {
                    id: canvas
                    anchors.centerIn: parent
                    readonly property real _aspect: EditorState.projectWidth() / Math.max(1, EditorState.projectHeight())
                    width: Math.min(parent.width - 2 * Theme.spacing3xl, (parent.height - 2 * Theme.spacing3xl) * _aspect)
                    height: width / _aspect
                    color: "#000000"
                    radius: Theme.radiusXs
                }
                Text {
                    anchors.top: canvas.bottom
                    anchors.topMargin: Theme.spacingLg
                    anchors.horizontalCenter: canvas.horizontalCenter
                    text: qsTr("%1 s").arg(EditorState.durationSeconds.toFixed(1))
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }
            }
        }

        // ---- tracks of the timeline
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 200
            radius: Theme.radiusMd
            color: Theme.panelBackground
            border.width: Theme.borderWidth
            border.color: Theme.panelBorder

            Column {
                anchors.fill: parent
                anchors.margins: Theme.spacing2xl
                spacing: Theme.trackGap

                Repeater {
                    objectName: "trackRows"
                    model: EditorState.timelineModel
                    delegate: Rectangle {
                        required property string type
                        required property int clipCount
                        width: parent.width
                        height: Theme.trackHeightAudio
                        radius: Theme.radiusSm
                        color: Theme.panelMuted

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.left: parent.left
                            anchors.leftMargin: Theme.spacingXl
                            text: clipCount === 1 ? qsTr("%1 track · 1 clip").arg(type)
                                                  : qsTr("%1 track · %2 clips").arg(type).arg(clipCount)
                            color: Theme.panelForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                        }
                    }
                }
            }
        }
    }

    ToastHost {}
}
