import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "assets/assetslogic.js" as AssetsLogic

// The installed effect templates, one category at a time, each card a mosaic of the thumbnails of
// the effects its template puts on a clip. A click on a card, or on its "+", hands the template to
// the controller for the selected clip, which applies it at once, after a beat analysis, after a
// cut-out, or refuses with a message. Cards are not dragged. Only the cards of the shown category
// exist, and their thumbnails are asked for only while on screen; the lists are read again when
// template packages are installed or removed. Without templates an empty state stands in for the
// page, leading to the add-on store only in a build that has one.
Column {
    id: root

    property var categories: []
    property var templates: []
    property string activeCategory: ""
    readonly property var shownTemplates: templates.filter(p => p.category === activeCategory)
    readonly property bool storeAvailable: Addons.storeAvailable !== false
    readonly property bool _empty: templates.length === 0

    function applyTemplate(templateId) {
        if (EditorState.selectedClip < 0)
            return
        EditorState.applyEffectTemplate(EditorState.selectedTrack, EditorState.selectedClip, templateId)
    }

    function _read() {
        categories = EditorState.effectTemplateCategories()
        templates = EditorState.effectTemplateCatalog()
        if (!categories.some(c => c.id === activeCategory))
            activeCategory = categories.length > 0 ? categories[0].id : ""
    }

    Component.onCompleted: _read()

    Connections {
        target: Addons
        function onKindChanged(kind) {
            if (kind === "effect-templates")
                root._read()
        }
    }

    spacing: 0

    EmptyState {
        objectName: "templatesEmptyState"
        width: root.width
        visible: root._empty
        glyph: Theme.icons.layers
        title: qsTr("No effect templates installed")
        hint: root.storeAvailable ? qsTr("Get template packs from Extras to browse them here.")
                                  : qsTr("Effect templates placed in the “effect-templates” folder beside Tovel show here after a restart.")
        actionText: root.storeAvailable ? qsTr("Get extras") : ""
        onActionTriggered: {
            const window = root.Window.window
            if (window && typeof window.openAddonManager === "function")
                window.openAddonManager("effect-templates")
        }
    }

    Text {
        id: tip
        objectName: "templateTip"
        visible: !root._empty
        width: root.width - 24
        leftPadding: 12
        rightPadding: 12
        topPadding: 8
        bottomPadding: 4
        text: EditorState.selectedClip >= 0 ? qsTr("Click a template to apply music-synced effects to the selection")
                                            : qsTr("Select a clip, then click a template to apply")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.mutedForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
    }

    ChipStrip {
        objectName: "templateStrip"
        width: root.width
        height: 34
        visible: !root._empty
        categories: root.categories
        activeId: root.activeCategory
        chipNamePrefix: "templateChip_"
        onPicked: (categoryId) => root.activeCategory = categoryId
    }

    Flickable {
        id: presetArea
        objectName: "templateArea"
        visible: !root._empty
        width: root.width
        height: Math.max(0, root.height - tip.height - 34)
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: grid.height + 24
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Grid {
            id: grid
            objectName: "templateGrid"
            x: 12
            y: 12
            width: Math.max(0, root.width - 24)
            columns: AssetsLogic.gridColumns(width, Theme.assetCardWidth, Theme.assetCardGap)
            rowSpacing: Theme.assetCardGap
            columnSpacing: Theme.assetCardGap

            Repeater {
                model: root.shownTemplates
                delegate: BrowserCard {
                    id: card
                    required property var modelData
                    readonly property var effectThumbs: modelData.effectThumbnails ? modelData.effectThumbnails : []
                    readonly property int effectCount: modelData.effectCount > 0 ? modelData.effectCount : effectThumbs.length
                    readonly property int mosaicCells: Math.min(4, Math.max(1, effectThumbs.length))
                    readonly property int mosaicColumns: mosaicCells <= 1 ? 1 : 2
                    readonly property int mosaicRows: mosaicCells <= 2 ? 1 : 2
                    objectName: "templateCard"
                    viewport: presetArea
                    label: modelData.label
                    restBorderWidth: 1
                    restBorderColor: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.35)
                    onActivated: root.applyTemplate(modelData.id)

                    Grid {
                        objectName: "templateMosaic"
                        anchors.fill: parent
                        columns: card.mosaicColumns
                        rows: card.mosaicRows
                        spacing: 0

                        Repeater {
                            model: card.mosaicCells
                            delegate: Item {
                                id: cell
                                required property int index
                                objectName: "mosaicCell"
                                width: card.square.width / card.mosaicColumns
                                height: card.square.height / card.mosaicRows

                                Image {
                                    objectName: "mosaicImage"
                                    anchors.fill: parent
                                    visible: cell.index < card.effectThumbs.length
                                    source: visible && card.onScreen ? EditorState.imageUrl(card.effectThumbs[cell.index]) : ""
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    smooth: true
                                }
                                Rectangle {
                                    objectName: "mosaicScrim"
                                    anchors.fill: parent
                                    visible: cell.index === 3 && card.effectCount > 4
                                    color: Theme.scrimStrong
                                    Text {
                                        anchors.centerIn: parent
                                        text: "+" + (card.effectCount - 3)
                                        textFormat: Text.PlainText
                                        color: Theme.onMedia
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSizeCard
                                        font.weight: Font.DemiBold
                                    }
                                }
                                Rectangle {
                                    objectName: "mosaicRightLine"
                                    anchors.right: parent.right
                                    width: 1
                                    height: parent.height
                                    visible: cell.index % card.mosaicColumns !== card.mosaicColumns - 1
                                    color: Theme.panelBackground
                                }
                                Rectangle {
                                    objectName: "mosaicBottomLine"
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: 1
                                    visible: cell.index < card.mosaicCells - card.mosaicColumns
                                    color: Theme.panelBackground
                                }
                            }
                        }
                    }
                    Text {
                        objectName: "templateFallback"
                        anchors.centerIn: parent
                        width: parent.width - 12
                        visible: card.effectThumbs.length === 0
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
                    Rectangle {
                        objectName: "templateCountBadge"
                        x: 4
                        y: 4
                        width: countRow.width + 8
                        height: countRow.height + 4
                        radius: Theme.radiusXs
                        color: Theme.scrimStrong
                        Row {
                            id: countRow
                            anchors.centerIn: parent
                            spacing: 3
                            IconGlyph {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: Theme.icons.layers
                                iconSize: 10
                                iconColor: Theme.onMedia
                            }
                            Text {
                                objectName: "templateCountText"
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.effectCount > 0 ? String(card.effectCount) : "?"
                                textFormat: Text.PlainText
                                color: Theme.onMedia
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeXs
                                font.weight: Font.Medium
                            }
                        }
                    }
                    Rectangle {
                        objectName: "templateCutoutBadge"
                        x: 4
                        y: parent.height - height - 4
                        width: cutoutText.width + 8
                        height: cutoutText.height + 4
                        radius: Theme.radiusXs
                        color: Theme.scrimStrong
                        visible: card.modelData.requiresSegmentation === true
                        Text {
                            id: cutoutText
                            anchors.centerIn: parent
                            text: qsTr("Needs cutout")
                            textFormat: Text.PlainText
                            color: Theme.onMedia
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeXs
                            font.weight: Font.Medium
                        }
                    }
                }
            }
        }
    }
}
