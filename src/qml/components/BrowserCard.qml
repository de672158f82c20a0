import QtQuick
import Tovel

// One card of the package browsers (video effects, audio effects, templates, transitions): a square
// that fills on hover, the name under it and an optional caption. The browser puts what the square
// shows inside the card (its children go into the square, under the "+" button and the drag frame),
// and chooses the gestures: a tap and the "+" button emit activated(), and a non-empty `dragKey`
// makes a left-button drag of the square a platform copy drag carrying `dragPayload` under that key.
Column {
    id: card

    property string label: ""
    property string caption: ""
    property color fill: Theme.panelAccent
    property color hoverFill: Theme.panelSecondaryBg
    // A frame always drawn (0 wide for none), and the one drawn while the card is dragged.
    property real restBorderWidth: 0
    property color restBorderColor: "transparent"
    property real dragBorderWidth: 1
    property color dragBorderColor: Theme.primary
    // Fill and frame changes fade over the fast duration instead of switching.
    property bool animated: false
    property int squareCursor: Qt.ArrowCursor
    property string dragKey: ""
    property string dragPayload: ""
    property bool tapEnabled: true
    property bool showAddButton: true
    property bool addEnabled: EditorState.selectedClip >= 0
    // The scrolling area the card sits in: pictures are asked for only while the card is on screen.
    property Flickable viewport: null

    readonly property alias square: square
    readonly property alias hovered: squareHover.hovered
    readonly property bool dragging: squareDrag.active
    // Shown (its page and category on show) and scrolled into the viewport, with a row to spare.
    readonly property bool onScreen: visible && (!viewport || !parent
        || (parent.y + y + height >= viewport.contentY - Theme.assetCardWidth
            && parent.y + y <= viewport.contentY + viewport.height + Theme.assetCardWidth))
    default property alias content: squareContent.data

    signal activated()

    width: Theme.assetCardWidth
    spacing: 4
    opacity: dragging ? 0.85 : 1

    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.proposedAction: Qt.CopyAction
    Drag.keys: dragKey.length > 0 ? [dragKey] : []
    Drag.mimeData: {
        const data = {}
        if (dragKey.length > 0)
            data[dragKey] = dragPayload
        return data
    }
    Drag.hotSpot.x: width / 2
    Drag.hotSpot.y: Theme.assetCardWidth / 2

    Rectangle {
        id: square
        objectName: "cardSquare"
        width: Theme.assetCardWidth
        height: Theme.assetCardWidth
        radius: Theme.radiusSm
        clip: true
        color: squareHover.hovered ? card.hoverFill : card.fill
        Behavior on color {
            enabled: card.animated
            ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing }
        }

        Item {
            id: squareContent
            anchors.fill: parent
        }

        // Over the pictures, so that a thumbnail filling the square does not hide it.
        Rectangle {
            objectName: "cardFrame"
            anchors.fill: parent
            radius: square.radius
            color: "transparent"
            border.color: card.dragging ? card.dragBorderColor : card.restBorderColor
            border.width: card.dragging ? card.dragBorderWidth : card.restBorderWidth
            Behavior on border.width {
                enabled: card.animated
                NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing }
            }
        }

        // A backdrop of the panel's own colour under the "+": it reads on any picture.
        Rectangle {
            objectName: "cardAddBackdrop"
            anchors.fill: addButton
            visible: addButton.visible
            radius: Theme.radiusSm
            color: Theme.panelBackground
            opacity: addButton.enabled ? 0.9 : 0.75
            border.width: Theme.borderWidth
            border.color: Theme.panelBorder
        }

        IconButton {
            id: addButton
            objectName: "cardAddButton"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 3
            visible: card.showAddButton
            glyph: Theme.icons.plus
            variant: "ghost"
            buttonSize: 18
            iconSize: 12
            tooltip: qsTr("Apply to selected clip")
            enabled: card.addEnabled
            onClicked: card.activated()
            contentItem: IconGlyph {
                glyph: addButton.glyph
                iconSize: addButton.iconSize
                iconColor: Theme.panelForeground
                opacity: addButton.enabled ? 1 : 0.5
            }
        }

        HoverHandler {
            id: squareHover
            cursorShape: card.squareCursor
        }
        TapHandler {
            objectName: "cardTap"
            acceptedButtons: Qt.LeftButton
            enabled: card.tapEnabled && !squareDrag.active
            onTapped: card.activated()
        }
        DragHandler {
            id: squareDrag
            acceptedButtons: Qt.LeftButton
            enabled: card.dragKey.length > 0
            target: null
            // Started here rather than bound to the handler: the platform drag runs inside this
            // assignment and takes the pointer from the handler, which a binding would read back
            // while it is still being written. The drag ends its own activity.
            onActiveChanged: {
                if (active)
                    card.Drag.active = true
            }
        }
    }

    Text {
        objectName: "cardName"
        width: parent.width
        text: card.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: Theme.panelForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeCard
        font.weight: Font.Medium
    }

    Text {
        objectName: "cardCaption"
        width: parent.width
        visible: card.caption.length > 0
        text: card.caption
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        color: Theme.mutedForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs - 1
    }
}
