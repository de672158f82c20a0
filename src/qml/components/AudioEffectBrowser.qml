import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "assets/assetslogic.js" as AssetsLogic

// The installed audio effect presets, one category at a time, as the sounds tab shows them. A card
// dragged onto a clip of the timeline adds its effect to that clip's rack; a click on it, or on its
// "+", adds it to the selected clip. Without any package an empty state leads to the add-on manager;
// the lists are read again when audio effect packages are installed or removed, so an install
// started there shows its presets at once. Only the cards of the shown category exist, and their
// thumbnails are asked for only while on screen.
Column {
    id: root

    property var categories: []
    property var catalog: []
    property string activeCategory: ""
    readonly property var shownPresets: catalog.filter(p => p.category === activeCategory)

    function applyPreset(effectId) {
        if (EditorState.selectedClip < 0)
            return
        EditorState.addAudioEffect(EditorState.selectedTrack, EditorState.selectedClip, effectId)
    }

    function _read() {
        categories = EditorState.audioEffectCategories()
        catalog = EditorState.audioEffectCatalog()
        if (!categories.some(c => c.id === activeCategory))
            activeCategory = categories.length > 0 ? categories[0].id : ""
    }

    Component.onCompleted: _read()

    Connections {
        target: Addons
        function onKindChanged(kind) {
            if (kind === "audio-effects")
                root._read()
        }
    }

    spacing: 0

    readonly property bool _empty: catalog.length === 0

    EmptyState {
        objectName: "audioEffectsEmptyState"
        width: root.width
        visible: root._empty
        glyph: Theme.icons.headphones
        title: qsTr("No audio effects")
        hint: qsTr("Install the Audio Effects pack from Extras to browse presets here.")
        actionText: qsTr("Install audio effects")
        onActionTriggered: {
            const window = root.Window.window
            if (window && typeof window.openAddonManager === "function")
                window.openAddonManager("audio-effects")
        }
    }

    Text {
        id: tip
        visible: !root._empty
        objectName: "audioEffectTip"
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
        objectName: "audioEffectStrip"
        width: root.width
        height: 34
        visible: !root._empty
        categories: root.categories
        activeId: root.activeCategory
        chipNamePrefix: "audioEffectChip_"
        onPicked: (categoryId) => root.activeCategory = categoryId
    }

    Flickable {
        id: presetArea
        objectName: "audioEffectArea"
        width: root.width
        height: Math.max(0, root.height - tip.height - 34)
        visible: !root._empty
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: grid.height + 24
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        EmptyState {
            objectName: "audioEffectCategoryEmpty"
            x: 12
            y: 12
            width: Math.max(0, root.width - 24)
            compact: true
            visible: !root._empty && root.shownPresets.length === 0
            title: qsTr("Nothing in this category")
            hint: qsTr("Pick another category above.")
        }

        Grid {
            id: grid
            objectName: "audioEffectGrid"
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
                    objectName: "audioEffectCard"
                    viewport: presetArea
                    label: modelData.label
                    fill: Theme.panelBackground
                    hoverFill: Theme.panelAccent
                    dragKey: "application/x-tovel-audio-effect"
                    dragPayload: modelData.id
                    onActivated: root.applyPreset(modelData.id)

                    Image {
                        id: thumbnailImage
                        objectName: "audioEffectThumbnail"
                        anchors.fill: parent
                        visible: card.thumbnail.length > 0 && status === Image.Ready
                        source: card.thumbnail.length > 0 && card.onScreen ? EditorState.imageUrl(card.thumbnail) : ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        smooth: true
                    }
                    IconGlyph {
                        objectName: "audioEffectIcon"
                        anchors.centerIn: parent
                        visible: card.thumbnail.length === 0 || thumbnailImage.status === Image.Error
                        glyph: card.modelData.icon ? card.modelData.icon : "audio-lines"
                        iconSize: 28
                        iconColor: Theme.mutedForeground
                    }
                }
            }
        }
    }
}
