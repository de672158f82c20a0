import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The one tooltip of the interface: shown after the theme's delay, for six seconds at most, wrapped
// at word boundaries within 260 px. It goes as soon as the item it explains moves (a view scrolled
// it, or a layout shifted it, from under the pointer), and it does not open for an item that lies
// outside the visible part of its views; either way it waits, as after its timeout, until its owner
// asks for it anew.
ToolTip {
    id: root

    // The item whose place decides: the owner. A tooltip that travels with a part of its owner (the
    // slider's handle) names the owner here, so that the part's own moves keep it open.
    property Item anchorItem: parent

    // The items whose moves move the anchor (it and its ancestors), watched while shown.
    property var _watched: []
    property point _anchorAt: Qt.point(0, 0)

    // Whether the anchor shows at least in part inside every clipping item around it.
    function _inView() {
        const item = anchorItem
        if (!item || !item.visible)
            return false
        for (let a = item.parent; a; a = a.parent) {
            if (!a.clip)
                continue
            const p = item.mapToItem(a, 0, 0)
            if (p.x + item.width <= 0 || p.y + item.height <= 0 || p.x >= a.width || p.y >= a.height)
                return false
        }
        return true
    }

    function _anchorScenePosition() {
        return anchorItem ? anchorItem.mapToItem(null, 0, 0) : Qt.point(0, 0)
    }

    function _anchorMoved() {
        const p = _anchorScenePosition()
        if (Math.abs(p.x - _anchorAt.x) > 0.5 || Math.abs(p.y - _anchorAt.y) > 0.5)
            close()
    }

    function _watch() {
        _unwatch()
        const items = []
        for (let a = anchorItem; a; a = a.parent) {
            a.xChanged.connect(_anchorMoved)
            a.yChanged.connect(_anchorMoved)
            items.push(a)
        }
        _watched = items
    }

    function _unwatch() {
        for (const a of _watched) {
            if (!a)
                continue
            a.xChanged.disconnect(_anchorMoved)
            a.yChanged.disconnect(_anchorMoved)
        }
        _watched = []
    }

    onAboutToShow: {
        if (!_inView()) {
            // Closing before the show has begun does nothing: close once it has.
            Qt.callLater(close)
            return
        }
        _anchorAt = _anchorScenePosition()
        _watch()
    }
    onAboutToHide: _unwatch()
    Component.onDestruction: _unwatch()

    delay: Theme.tooltipDelay
    timeout: 6000
    padding: Theme.spacingLg
    // The popup lays its content out at its available width: cap that width here.
    contentWidth: Math.min(label.implicitWidth, 260)

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: root.text
        color: Theme.panelForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
        wrapMode: Text.WordWrap
    }

    background: Rectangle {
        color: Theme.panelBackground
        border.width: Theme.borderWidth
        border.color: Theme.panelBorder
        radius: Theme.radiusSm
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: Theme.durationFast; easing.type: Theme.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: Theme.durationFast; easing.type: Theme.easing }
    }
}
