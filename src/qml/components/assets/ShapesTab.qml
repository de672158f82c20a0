import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "assetslogic.js" as AssetsLogic

// The built-in shapes by category, each card a drawn preview; a click adds the shape at the
// playhead and a card dragged to a track row adds it there.
Item {
    id: root

    readonly property var categories: EditorState.builtinShapeCategories()
    readonly property var allShapes: EditorState.builtinShapes()
    property int pageIndex: 0
    readonly property string currentCategoryId: pageIndex >= 0 && pageIndex < categories.length ? categories[pageIndex].id : ""
    readonly property var _shown: allShapes.filter(s => s.category === currentCategoryId)

    Flow {
        id: categoryBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 6

        Repeater {
            model: root.categories
            delegate: ThemedChip {
                required property var modelData
                required property int index
                objectName: "shapeChip_" + modelData.id
                text: modelData.label
                variant: "secondary"
                selected: index === root.pageIndex
                onClicked: root.pageIndex = index
            }
        }
    }

    Flickable {
        id: scroller
        anchors.top: categoryBar.bottom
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
        contentHeight: shapeGrid.height + 24
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Grid {
            id: shapeGrid
            objectName: "shapeGrid"
            width: Math.max(0, scroller.width - 12)
            columns: AssetsLogic.gridColumns(width, Theme.assetCardWidth, Theme.assetCardGap)
            rowSpacing: Theme.assetCardGap
            columnSpacing: Theme.assetCardGap

            Repeater {
                model: root._shown
                delegate: Column {
                    id: card
                    required property var modelData
                    objectName: "shapeCard"
                    width: Theme.assetCardWidth
                    spacing: Theme.spacingSm

                    Drag.dragType: Drag.Automatic
                    Drag.supportedActions: Qt.CopyAction
                    Drag.proposedAction: Qt.CopyAction
                    Drag.keys: ["application/x-tovel-shape"]
                    Drag.mimeData: ({ "application/x-tovel-shape": modelData.id })

                    Rectangle {
                        width: Theme.assetCardWidth
                        height: Theme.assetCardWidth
                        radius: Theme.radiusSm
                        color: shapeHover.hovered ? Theme.popoverHover : Theme.panelAccent
                        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                        ShapePreview {
                            anchors.fill: parent
                            anchors.margins: Theme.pagePadding
                            shapeKind: card.modelData.id
                        }
                        HoverHandler {
                            id: shapeHover
                            cursorShape: Qt.PointingHandCursor
                        }
                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            onTapped: EditorState.addShapeClip(card.modelData.id, -1)
                        }
                        DragHandler {
                            id: shapeDrag
                            acceptedButtons: Qt.LeftButton
                            target: null
                            // Started, not bound: the platform drag runs inside the assignment and
                            // takes the pointer from the handler, whose activity a binding would
                            // read back while writing it.
                            onActiveChanged: {
                                if (active)
                                    card.Drag.active = true
                            }
                        }
                        ThemedToolTip {
                            visible: shapeHover.hovered && !shapeDrag.active
                            text: qsTr("%1 — click to add, or drag to the timeline").arg(card.modelData.label)
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: Theme.assetCardWidth
                        text: card.modelData.label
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
