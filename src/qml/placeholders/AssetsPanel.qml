import QtQuick
import QtQuick.Controls.Basic
import Tovel

// Stand-in for the assets panel: the media library with its import, a click on a card that adds
// the medium to the timeline, and the tab switch the window calls.
PanelFrame {
    id: root

    readonly property var tabIds: ["media", "sounds", "text", "stickers", "shapes", "effects", "templates",
                                   "transitions", "settings", "shortcuts"]
    property string currentTab: "media"

    readonly property var _mediaFilters: [
        qsTr("Media files (*.mp4 *.mov *.mkv *.webm *.avi *.m4v *.mp3 *.wav *.aac *.flac *.ogg *.m4a *.png *.jpg *.jpeg *.gif *.webp *.bmp *.tiff *.tif *.svg)"),
        qsTr("All files (*)")
    ]

    function showTab(tabId) {
        if (tabIds.indexOf(tabId) >= 0)
            currentTab = tabId
    }

    // A clicked card goes to the timeline, through the window's project setup for a first picture.
    function addAssetToTimeline(assetIndex) {
        const window = Window.window
        const add = () => EditorState.addClipFromAsset(assetIndex)
        if (window && typeof window.configureAndAddAsset === "function")
            window.configureAndAddAsset(assetIndex, add)
        else
            add()
    }

    function importMedia() {
        const urls = FileDialogs.openFiles(qsTr("Import media"), _mediaFilters)
        if (urls.length > 0)
            AssetLibrary.importUrls(urls)
    }

    Text {
        id: caption
        textFormat: Text.PlainText
        x: Theme.spacingXl
        y: Theme.spacingXl
        text: qsTr("Media (%1)").arg(AssetLibrary.count)
        color: Theme.panelForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeSm
        font.weight: Font.Medium
    }

    IconButton {
        objectName: "importButton"
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingSm
        anchors.verticalCenter: caption.verticalCenter
        glyph: Theme.icons.plus
        tooltip: qsTr("Import media")
        onClicked: root.importMedia()
    }

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - Theme.spacing3xl, 260)
        visible: AssetLibrary.count === 0
        glyph: Theme.icons.film
        title: qsTr("No media yet")
        hint: qsTr("Import videos, sounds or pictures to start.")
        actionText: qsTr("Import media")
        actionVariant: "primary"
        onActionTriggered: root.importMedia()
    }

    GridView {
        id: mediaGrid
        anchors.top: caption.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingXl
        visible: AssetLibrary.count > 0
        clip: true
        model: AssetLibrary
        cellWidth: Theme.assetCardWidth + Theme.assetCardGap
        cellHeight: Theme.assetCardWidth * 9 / 16 + 28
        ScrollBar.vertical: AppScrollBar {}

        delegate: Item {
            required property int index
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
                    source: EditorState.imageUrl(thumbnailPath)
                    sourceSize.width: Theme.assetCardWidth
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                IconGlyph {
                    anchors.centerIn: parent
                    visible: thumbnailPath.length === 0
                    glyph: kind === "audio" ? Theme.icons.music : (kind === "image" ? Theme.icons.image : Theme.icons.film)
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
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: duration
                        color: Theme.onMedia
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeTiny
                    }
                }
            }
            TapHandler {
                onTapped: root.addAssetToTimeline(index)
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            Text {
                textFormat: Text.PlainText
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
