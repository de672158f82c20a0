import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "assets/assetslogic.js" as AssetsLogic

// The whole emoji set beside the sticker packs, drawn in the emoji font that the renderer uses; a
// pick adds the emoji as an image clip at the playhead. The catalogue is read on first opening and
// again after the emoji font changes.
Popup {
    id: root

    property var allEmoji: []
    property var groups: []
    property string fontFamily: ""
    readonly property bool available: fontFamily.length > 0
    property string activeGroup: ""
    readonly property string query: searchField.text.trim().toLowerCase()
    readonly property var visibleEmoji: AssetsLogic.visibleEmoji(allEmoji, query, activeGroup)
    property bool loaded: false
    // When the picker last closed, so that the press that closed it is told from a new request.
    property real closedAt: 0

    signal addonManagerRequested()

    function reload() {
        loaded = true
        allEmoji = EditorState.emojiCatalog().map(e => ({ emoji: e.emoji, name: String(e.name).toLowerCase(),
                                                          group: e.group, keywords: String(e.keywords).toLowerCase() }))
        groups = EditorState.emojiGroups()
        fontFamily = EditorState.emojiFontFamily()
        activeGroup = groups.length > 0 ? groups[0] : ""
    }

    width: 340
    height: 420
    padding: Theme.pagePadding
    modal: false
    dim: false
    focus: true

    onAboutToShow: {
        if (!loaded)
            reload()
    }
    onClosed: closedAt = Date.now()
    onOpened: {
        searchField.clear()
        searchField.forceActiveFocus()
    }

    Connections {
        target: Addons
        function onKindChanged(kind) {
            if (kind !== "emoji-font")
                return
            root.loaded = false
            if (root.opened)
                root.reload()
        }
    }

    background: Rectangle {
        radius: Theme.radiusSm
        color: Theme.panelBackground
        border.width: Theme.borderWidth
        border.color: Theme.panelBorder
    }

    contentItem: Item {
        EmptyState {
            objectName: "emojiEmptyState"
            anchors.centerIn: parent
            width: parent.width
            compact: true
            visible: !root.available
            glyph: Theme.icons.smile
            title: qsTr("No emoji pack installed")
            hint: qsTr("Install the sticker pack to use emoji.")
            actionText: qsTr("Get extras")
            actionVariant: "primary"
            onActionTriggered: {
                root.close()
                root.addonManagerRequested()
            }
        }

        ThemedTextField {
            id: searchField
            objectName: "emojiSearch"
            visible: root.available
            width: parent.width
            placeholderText: qsTr("Search")
            font.family: Theme.fontFamily
            Keys.onEscapePressed: event => {
                root.close()
                event.accepted = true
            }
        }

        ChipStrip {
            id: groupStrip
            visible: root.available && root.query.length === 0
            anchors.top: searchField.bottom
            anchors.topMargin: Theme.spacingMd
            width: parent.width
            height: Theme.controlHeightSm
            sidePadding: 0
            chipSpacing: Theme.spacingSm
            categories: root.groups.map(group => ({ id: group, label: group }))
            activeId: root.activeGroup
            chipNamePrefix: "emojiGroupChip_"
            onPicked: (group) => root.activeGroup = group
        }

        GridView {
            id: grid
            objectName: "emojiGrid"
            readonly property var geometry: AssetsLogic.emojiGrid(width)
            visible: root.available
            anchors.top: groupStrip.bottom
            anchors.topMargin: Theme.spacingMd
            anchors.bottom: parent.bottom
            width: parent.width
            cellWidth: geometry.cell
            cellHeight: geometry.cell
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.visibleEmoji
            ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            delegate: Item {
                id: cell
                required property var modelData
                width: grid.cellWidth
                height: grid.cellHeight

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: Theme.radiusSm
                    color: cellHover.hovered ? Theme.popoverHover : "transparent"
                }
                EmojiGlyph {
                    anchors.centerIn: parent
                    emoji: cell.modelData.emoji
                    family: root.fontFamily
                    pixelSize: grid.geometry.glyph
                }
                HoverHandler {
                    id: cellHover
                    cursorShape: Qt.PointingHandCursor
                }
                // Made for the hovered cell only: a search makes a screenful of cells anew.
                Loader {
                    active: cellHover.hovered
                    sourceComponent: ThemedToolTip {
                        visible: true
                        text: cell.modelData.name
                    }
                }
                TapHandler {
                    onTapped: {
                        EditorState.addEmojiClip(cell.modelData.emoji, cell.modelData.name, -1)
                        root.close()
                    }
                }
            }
        }

        Text {
            objectName: "emojiNoMatch"
            anchors.top: grid.top
            width: parent.width
            visible: root.available && root.visibleEmoji.length === 0
            text: qsTr("No emoji match “%1”.").arg(searchField.text)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeSm
        }
    }
}
