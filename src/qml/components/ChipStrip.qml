import QtQuick
import Tovel
import "ScrollMath.js" as ScrollMath

// One row of category chips that slides sideways when the chips are wider than the row: the mouse
// wheel slides it (an upright wheel too, down to the right) and the active chip is kept in view
// when it changes, when the row is first laid out and when its width changes.
Flickable {
    id: root

    // The chips in order, each { id, label }.
    property var categories: []
    property string activeId: ""
    // Each chip's object name is this prefix and its category's id.
    property string chipNamePrefix: "chip_"
    // Room before the first chip and after the last.
    property real sidePadding: 12
    property real chipSpacing: 6
    // One chip per category, given `modelData`; the themed chip unless the owner draws its own.
    property Component chipDelegate: themedChip

    // A chip was clicked; the owner sets `activeId`.
    signal picked(string categoryId)

    function chipAt(categoryId) {
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i)
            if (chip && chip.modelData && chip.modelData.id === categoryId)
                return chip
        }
        return null
    }

    // Slides the row so that the active chip stands whole inside it.
    function revealActive() {
        const chip = chipAt(activeId)
        if (!chip || width <= 0)
            return
        contentX = ScrollMath.revealContent(contentX, width, contentWidth, chipRow.x + chip.x, chip.width,
                                            sidePadding)
    }

    clip: true
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: chipRow.width + 2 * sidePadding
    contentHeight: height

    onActiveIdChanged: Qt.callLater(revealActive)
    onWidthChanged: Qt.callLater(revealActive)
    onContentWidthChanged: Qt.callLater(revealActive)
    Component.onCompleted: Qt.callLater(revealActive)

    Row {
        id: chipRow
        x: root.sidePadding
        height: root.height
        spacing: root.chipSpacing

        Repeater {
            id: chips
            model: root.categories
            delegate: root.chipDelegate
        }
    }

    Component {
        id: themedChip
        ThemedChip {
            required property var modelData
            objectName: root.chipNamePrefix + modelData.id
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: modelData.label
            variant: "secondary"
            selected: root.activeId === modelData.id
            onClicked: root.picked(modelData.id)
        }
    }

    // Above the chips for the wheel alone: presses, hovers and drags reach the chips and the row.
    MouseArea {
        objectName: "chipStripWheel"
        x: root.contentX
        width: root.width
        height: root.height
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const next = ScrollMath.wheelContentX(root.contentX, root.contentWidth, root.width,
                                                  wheel.angleDelta.x, wheel.angleDelta.y,
                                                  wheel.pixelDelta.x, wheel.pixelDelta.y)
            // A row at its end lets the turn go on to the view around it.
            wheel.accepted = next !== root.contentX
            root.contentX = next
        }
    }
}
