import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "assetslogic.js" as AssetsLogic

// The installed sticker packs by category; a click on a sticker adds it at the playhead. The
// catalogue is read again whenever a sticker pack is installed or removed, so a pack installed from
// the empty state shows at once. The empty state leads to the add-on store only in a build that has
// one; otherwise it says where packs go.
Item {
    id: root

    // Copies of the catalogue, taken at creation and after each sticker-pack change only.
    property var categories: []
    property var allStickers: []
    readonly property var pages: categories
    readonly property bool hasStickers: allStickers.length > 0
    property int pageIndex: 0
    readonly property string currentPageId: pageIndex >= 0 && pageIndex < pages.length ? pages[pageIndex].id : ""
    readonly property bool storeAvailable: Addons.storeAvailable !== false

    function _read() {
        categories = EditorState.builtinStickerCategories()
        allStickers = EditorState.builtinStickers()
        pageIndex = 0
    }

    Component.onCompleted: _read()

    Connections {
        target: Addons
        function onKindChanged(kind) {
            if (kind === "stickers")
                root._read()
        }
    }

    Flow {
        id: pageBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 6

        Repeater {
            model: root.pages
            delegate: ThemedChip {
                required property var modelData
                required property int index
                objectName: "stickerChip_" + modelData.id
                text: modelData.label
                variant: "secondary"
                selected: index === root.pageIndex
                onClicked: root.pageIndex = index
            }
        }
    }

    Flickable {
        id: scroller
        anchors.top: pageBar.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: content.height + 24
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Column {
            id: content
            readonly property var currentStickers: root.allStickers.filter(s => s.category === root.currentPageId)
            width: Math.max(0, scroller.width - 12)
            spacing: 16

            EmptyState {
                objectName: "noStickerPacks"
                compact: true
                visible: !root.hasStickers
                glyph: Theme.icons.smile
                title: qsTr("No sticker packs installed")
                hint: root.storeAvailable ? qsTr("Install the emoji pack to add stickers.")
                                          : qsTr("Sticker packs placed in the “stickers” folder beside Tovel show here after a restart.")
                actionText: root.storeAvailable ? qsTr("Get extras") : ""
                actionVariant: "primary"
                onActionTriggered: {
                    const window = root.Window.window
                    if (window && typeof window.openAddonManager === "function")
                        window.openAddonManager("stickers")
                }
            }
            EmptyState {
                objectName: "emptyStickerPage"
                compact: true
                visible: root.hasStickers && content.currentStickers.length === 0
                glyph: Theme.icons.smile
                title: qsTr("Nothing in this category")
                hint: qsTr("Pick another category above.")
            }

            Grid {
                id: stickerGrid
                objectName: "stickerGrid"
                width: parent.width
                columns: AssetsLogic.gridColumns(width, Theme.assetCardWidth, Theme.assetCardGap)
                rowSpacing: Theme.assetCardGap
                columnSpacing: Theme.assetCardGap

                Repeater {
                    model: content.currentStickers
                    delegate: Column {
                        id: card
                        required property var modelData
                        objectName: "stickerCard"
                        width: Theme.assetCardWidth
                        spacing: Theme.spacingSm

                        Rectangle {
                            width: Theme.assetCardWidth
                            height: Theme.assetCardWidth
                            radius: Theme.radiusSm
                            clip: true
                            color: tileMouse.containsMouse ? Theme.popoverHover : Theme.panelAccent
                            Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                            SkeletonBox {
                                anchors.fill: parent
                                anchors.margins: Theme.pagePadding
                                visible: stickerImage.status === Image.Loading
                            }
                            Image {
                                id: stickerImage
                                objectName: "stickerImage"
                                anchors.fill: parent
                                anchors.margins: Theme.pagePadding
                                source: EditorState.imageUrl(card.modelData.path)
                                fillMode: Image.PreserveAspectFit
                                asynchronous: true
                                opacity: status === Image.Ready ? 1 : 0
                                Behavior on opacity { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
                            }
                            IconGlyph {
                                anchors.centerIn: parent
                                visible: stickerImage.status === Image.Error
                                glyph: Theme.icons.error
                                iconSize: Theme.iconSizeLg
                                iconColor: Theme.mutedForeground
                            }
                            ThemedToolTip {
                                visible: tileMouse.containsMouse
                                text: card.modelData.label
                            }
                            MouseArea {
                                id: tileMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: EditorState.addStickerClip(card.modelData.id, -1)
                            }
                        }
                        Text {
                            width: Theme.assetCardWidth
                            text: card.modelData.label
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.mutedForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeCard
                        }
                    }
                }
            }
        }
    }
}
