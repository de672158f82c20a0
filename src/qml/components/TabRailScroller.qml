import QtQuick

// The scroller around a panel's column of tab buttons: a short pane (the smallest window) holds
// fewer tabs than the column, which then scrolls, and the active tab scrolls into view.
Flickable {
    id: root

    // The column of tab buttons inside.
    property Item rail: null

    clip: true
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    contentWidth: width
    contentHeight: rail ? rail.height : 0
    interactive: contentHeight > height

    function showItem(item) {
        if (!item || !rail)
            return
        const y = item.mapToItem(rail, 0, 0).y
        if (y < contentY)
            contentY = Math.max(0, y - rail.topPadding)
        else if (y + item.height > contentY + height)
            contentY = Math.max(0, Math.min(contentHeight - height, y + item.height + rail.bottomPadding - height))
    }
}
