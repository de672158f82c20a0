import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The holder of a panel's column of tab buttons. A pane too short for the column (the smallest
// windows) shows as many whole buttons as fit between two arrows that page through the rest; the
// arrow toward more tabs is there exactly while tabs lie beyond it, so that the column reads as one
// that goes on. The wheel steps one tab, and the active tab is brought into view.
Item {
    id: root

    // The column of tab buttons inside.
    property Item rail: null
    default property alias railContent: view.flickableData

    // The index, among the shown buttons, of the first one in view.
    property int first: 0

    readonly property real cueHeight: Theme.spacing2xl + Theme.spacingXs
    readonly property bool overflowing: rail !== null && rail.height > height + 0.5

    // The buttons the column shows (a repeater and hidden tabs take no room).
    readonly property var buttons: {
        const out = []
        if (!rail)
            return out
        for (let i = 0; i < rail.children.length; ++i) {
            const child = rail.children[i]
            if (child.visible && child.height > 0)
                out.push(child)
        }
        return out
    }
    readonly property real _slot: buttons.length > 0 ? buttons[0].height + rail.spacing : 1
    // Whole buttons that fit between the arrows.
    readonly property int inView: !overflowing ? buttons.length
                                  : Math.max(1, Math.min(buttons.length,
                                                         Math.floor((height - 2 * cueHeight + rail.spacing) / _slot)))
    readonly property int _first: Math.max(0, Math.min(first, buttons.length - inView))
    readonly property int _last: Math.min(buttons.length, _first + inView) - 1

    function showItem(item) {
        const index = buttons.indexOf(item)
        if (index < 0 || !overflowing)
            return
        if (index < _first)
            first = index
        else if (index > _last)
            first = index - inView + 1
    }
    function step(count) {
        first = Math.max(0, Math.min(buttons.length - inView, _first + count))
    }

    clip: true

    // A tab reached with the Tab key scrolls into view too.
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.window ? root.Window.window.activeFocusItem : null
            if (item && root.buttons.indexOf(item) >= 0)
                root.showItem(item)
        }
    }

    Flickable {
        id: view
        objectName: root.objectName.length > 0 ? root.objectName + "View" : ""
        // Exactly the whole buttons in view, centred between the arrows.
        readonly property real _span: root.overflowing && root._last >= root._first
                                      ? root.buttons[root._last].y + root.buttons[root._last].height
                                        - root.buttons[root._first].y
                                      : root.height
        y: root.overflowing ? Math.round(root.cueHeight + (root.height - 2 * root.cueHeight - _span) / 2) : 0
        width: root.width
        height: _span
        clip: true
        interactive: false
        contentWidth: width
        contentHeight: root.rail ? root.rail.height : 0
        contentY: root.overflowing && root._last >= root._first ? root.buttons[root._first].y : 0
    }

    WheelHandler {
        enabled: root.overflowing
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.pixelDelta.y
            if (delta !== 0)
                root.step(delta > 0 ? -1 : 1)
        }
    }

    component Cue: AbstractButton {
        id: cue
        property bool up: false
        width: root.width
        height: root.cueHeight
        visible: root.overflowing && (up ? root._first > 0 : root._last < root.buttons.length - 1)
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        Accessible.role: Accessible.Button
        Accessible.name: up ? qsTr("Previous tabs") : qsTr("More tabs")
        onClicked: root.step(up ? -Math.max(1, root.inView - 1) : Math.max(1, root.inView - 1))

        background: Rectangle {
            anchors.fill: parent
            anchors.margins: Theme.spacingXs
            anchors.leftMargin: Theme.spacingSm
            anchors.rightMargin: Theme.spacingSm
            radius: Theme.radiusSm
            color: cue.down ? Theme.panelMuted : cue.hovered ? Theme.popoverHover : Theme.panelAccent
            Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        }
        contentItem: Item {
            IconGlyph {
                anchors.centerIn: parent
                glyph: Theme.icons.chevronDown
                iconSize: Theme.iconSizeMd
                iconColor: cue.hovered ? Theme.panelForeground : Theme.mutedForeground
                rotation: cue.up ? 180 : 0
            }
        }

        CursorOverlay { control: cue }
        LazyToolTip {
            text: cue.Accessible.name
            shown: cue.hovered
        }
    }

    Cue {
        objectName: root.objectName.length > 0 ? root.objectName + "Up" : ""
        up: true
        y: 0
    }
    Cue {
        objectName: root.objectName.length > 0 ? root.objectName + "Down" : ""
        y: root.height - height
    }
}
