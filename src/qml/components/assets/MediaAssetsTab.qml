import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "assetslogic.js" as AssetsLogic

// The media library as a grid of thumbnail cards or a list of rows. A click asks the host to add
// the asset; a card dragged to the timeline is placed where it is dropped. The tab keeps no state:
// the host owns the view mode, the kind filter and the import.
Item {
    id: root

    property bool gridMode: true
    property bool importing: false
    property var assetVisibleFn: kind => true

    signal addRequested(int assetIndex)
    signal importRequested()

    EmptyState {
        objectName: "mediaEmptyState"
        width: root.width
        visible: AssetLibrary.count === 0 && !root.importing
        glyph: Theme.icons.film
        title: qsTr("No media yet")
        hint: qsTr("Drag video, audio or images here, or use Import.")
        actionText: qsTr("Import media")
        actionVariant: "primary"
        onActionTriggered: root.importRequested()
    }

    Flickable {
        id: scroller
        objectName: "mediaScroller"
        anchors.fill: parent
        visible: AssetLibrary.count > 0
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: (root.gridMode ? grid.height : list.height) + Theme.spacing3xl
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Grid {
            id: grid
            objectName: "mediaGrid"
            x: Theme.pagePadding
            y: Theme.pagePadding
            width: Math.max(0, scroller.width - 2 * Theme.pagePadding)
            visible: root.gridMode
            columns: AssetsLogic.gridColumns(width, Theme.assetCardWidth, Theme.assetCardGap)
            columnSpacing: Theme.assetCardGap
            rowSpacing: Theme.assetCardGap

            Repeater {
                model: AssetLibrary
                delegate: Column {
                    id: card
                    required property int index
                    required property string name
                    required property string kind
                    required property string duration
                    required property string thumbnailPath
                    required property bool reading
                    readonly property int assetIndex: index

                    objectName: "mediaCard"
                    width: Theme.assetCardWidth
                    spacing: 4
                    visible: root.assetVisibleFn(kind)

                    Drag.dragType: Drag.Automatic
                    Drag.supportedActions: Qt.CopyAction
                    Drag.proposedAction: Qt.CopyAction
                    Drag.keys: ["text/plain"]
                    Drag.mimeData: ({ "text/plain": String(assetIndex) })

                    Rectangle {
                        id: frame
                        width: Theme.assetCardWidth
                        height: Theme.assetCardWidth * 9 / 16
                        radius: Theme.radiusSm
                        color: Theme.panelAccent
                        clip: true
                        scale: cardHover.hovered ? 1.03 : 1
                        border.width: cardHover.hovered ? Theme.borderWidth : 0
                        border.color: Theme.primary
                        Behavior on scale { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                        MediaThumbnail {
                            anchors.fill: parent
                            radius: frame.radius
                            kind: card.kind
                            thumbnailPath: card.thumbnailPath
                            fade: true
                            glyphSize: Theme.spacing3xl
                            imageGlyph: Theme.icons.image
                        }

                        Rectangle {
                            objectName: "durationBadge"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: Theme.spacingSm
                            visible: card.reading || card.duration.length > 0
                            width: durationText.implicitWidth + Theme.spacingLg
                            height: durationText.implicitHeight + Theme.spacingSm
                            radius: Theme.radiusXs
                            color: Theme.scrimStrong

                            Text {
                                id: durationText
                                anchors.centerIn: parent
                                // Until its file is probed, a card cannot tell its length.
                                text: card.reading ? qsTr("Reading…") : card.duration
                                textFormat: Text.PlainText
                                color: Theme.onMedia
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeXs
                            }
                        }
                    }

                    Text {
                        width: Theme.assetCardWidth
                        text: card.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.mutedForeground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeCard
                    }

                    HoverHandler {
                        id: cardHover
                        cursorShape: Qt.PointingHandCursor
                    }
                    ThemedToolTip {
                        visible: cardHover.hovered && !dragHandler.active
                        text: card.name
                    }
                    TapHandler {
                        acceptedButtons: Qt.LeftButton
                        onTapped: root.addRequested(card.assetIndex)
                    }
                    // Moves nothing: the grid places the card. Its activity starts the platform drag.
                    DragHandler {
                        id: dragHandler
                        acceptedButtons: Qt.LeftButton
                        target: null
                        onActiveChanged: {
                            if (active) {
                                EditorState.draggingAssetIndex = card.assetIndex
                                // Started here rather than bound to the handler: the platform drag
                                // runs inside this assignment and takes the pointer from the handler,
                                // which a binding would read back while it is still being written.
                                // The drag ends its own activity when it is dropped or cancelled.
                                card.Drag.active = true
                            } else
                                Qt.callLater(() => {
                                    if (!dragHandler.active)
                                        EditorState.draggingAssetIndex = -1
                                })
                        }
                    }
                }
            }
        }

        Column {
            id: list
            objectName: "mediaList"
            x: Theme.pagePadding
            y: Theme.pagePadding
            width: Math.max(0, scroller.width - 2 * Theme.pagePadding)
            visible: !root.gridMode
            spacing: Theme.spacingMd

            Repeater {
                model: AssetLibrary
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string name
                    required property string kind
                    required property string duration
                    required property string thumbnailPath
                    required property bool reading
                    readonly property int assetIndex: index

                    objectName: "mediaRow"
                    width: list.width
                    height: 48
                    radius: Theme.radiusSm
                    visible: root.assetVisibleFn(kind)
                    color: rowMouse.containsMouse ? Theme.popoverHover : Theme.panelAccent
                    Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                    Row {
                        anchors.fill: parent
                        anchors.margins: Theme.spacingLg
                        spacing: Theme.spacingLg + Theme.spacingXs

                        Rectangle {
                            id: rowFrame
                            width: 56
                            height: 32
                            anchors.verticalCenter: parent.verticalCenter
                            radius: Theme.radiusSm
                            color: Theme.panelBackground
                            clip: true

                            MediaThumbnail {
                                anchors.fill: parent
                                radius: rowFrame.radius
                                kind: row.kind
                                thumbnailPath: row.thumbnailPath
                                fade: false
                                glyphSize: Theme.iconSizeBase
                                imageGlyph: Theme.icons.film
                            }
                        }

                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - rowFrame.width - parent.spacing)

                            Text {
                                width: parent.width
                                text: row.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.panelForeground
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeSm
                            }
                            Text {
                                objectName: "mediaRowDetail"
                                width: parent.width
                                text: row.reading ? row.kind + " · " + qsTr("Reading…")
                                                  : row.duration.length > 0 ? row.kind + " · " + row.duration : row.kind
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.mutedForeground
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeXs
                            }
                        }
                    }

                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.addRequested(row.assetIndex)
                    }
                    ThemedToolTip {
                        visible: rowMouse.containsMouse
                        text: row.name
                    }
                }
            }
        }
    }
}
