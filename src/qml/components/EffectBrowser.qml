import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "assets/assetslogic.js" as AssetsLogic

// The installed video effect presets, one category at a time. A card dragged onto a clip of the
// timeline adds its effect there; a click on it, or on its "+", adds it to the selected clip. Only
// the cards of the shown category exist, and their thumbnails are asked for only while on screen.
// The lists are read again when effect packages are installed or removed.
Column {
    id: root

    property var categories: []
    property var presets: []
    property string activeCategory: ""
    readonly property var shownPresets: presets.filter(p => p.category === activeCategory)

    function applyPreset(effectId) {
        if (EditorState.selectedClip < 0)
            return
        EditorState.addEffect(EditorState.selectedTrack, EditorState.selectedClip, effectId)
    }

    function _read() {
        categories = EditorState.effectCategories()
        presets = EditorState.effectCatalog()
        if (!categories.some(c => c.id === activeCategory))
            activeCategory = categories.length > 0 ? categories[0].id : ""
    }

    Component.onCompleted: _read()

    Connections {
        target: Addons
        function onKindChanged(kind) {
            if (kind === "effects")
                root._read()
        }
    }

    spacing: 0

    Text {
        id: tip
        objectName: "effectTip"
        width: root.width - 24
        leftPadding: 12
        rightPadding: 12
        topPadding: 8
        bottomPadding: 4
        text: EditorState.selectedClip >= 0 ? qsTr("Drag a preset onto a clip, or click to apply to the selection")
                                            : qsTr("Drag a preset onto a clip in the timeline")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.mutedForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
    }

    ChipStrip {
        objectName: "effectStrip"
        width: root.width
        height: 34
        categories: root.categories
        activeId: root.activeCategory
        chipNamePrefix: "effectChip_"
        onPicked: (categoryId) => root.activeCategory = categoryId
    }

    Flickable {
        id: presetArea
        objectName: "effectArea"
        width: root.width
        height: Math.max(0, root.height - tip.height - 34)
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: grid.height + 24
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        EmptyState {
            objectName: "effectCategoryEmpty"
            x: 12
            y: 12
            width: Math.max(0, root.width - 24)
            compact: true
            visible: root.shownPresets.length === 0
            title: qsTr("Nothing in this category")
            hint: qsTr("Pick another category above.")
        }

        Grid {
            id: grid
            objectName: "effectGrid"
            x: 12
            y: 12
            width: Math.max(0, root.width - 24)
            columns: AssetsLogic.gridColumns(width, Theme.assetCardWidth, Theme.assetCardGap)
            rowSpacing: Theme.assetCardGap
            columnSpacing: Theme.assetCardGap

            Repeater {
                model: root.shownPresets
                delegate: BrowserCard {
                    id: card
                    required property var modelData
                    readonly property string thumbnail: modelData.thumbnailPath ? modelData.thumbnailPath : ""
                    objectName: "effectCard"
                    viewport: presetArea
                    label: modelData.label
                    caption: modelData.compositorOnly === true ? qsTr("Built-in") : ""
                    dragKey: "application/x-tovel-effect"
                    dragPayload: modelData.id
                    onActivated: root.applyPreset(modelData.id)

                    Image {
                        objectName: "effectThumbnail"
                        anchors.fill: parent
                        visible: card.thumbnail.length > 0
                        source: card.thumbnail.length > 0 && card.onScreen ? EditorState.imageUrl(card.thumbnail) : ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        smooth: true
                    }
                    Text {
                        objectName: "effectFallback"
                        anchors.centerIn: parent
                        width: parent.width - 12
                        visible: card.thumbnail.length === 0
                        text: card.modelData.label
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: Theme.mutedForeground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeCard
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }
}
