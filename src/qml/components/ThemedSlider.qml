import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The slider for continuous values. While pressed it switches the nearest enclosing view off, so
// that the view cannot steal the drag; the wheel scrolls that view and never changes the value; a
// readout of the value follows the handle while the slider is hovered or dragged.
//
// The range is the caller's: nothing here writes `from` or `to`, so the caller's bindings stay in
// force even when one end passes the other for a moment (as while two bindings update one after the
// other). The base type keeps the value between the two ends, whichever is larger, and the pieces
// keep the handle inside the groove.
Slider {
    id: control

    property bool showValueTooltip: true
    property var valueFormatter: function (v) { return Number(v).toFixed(2) }

    property var _flickable: null
    property bool _flickableWasInteractive: true
    readonly property real _position: Math.max(0, Math.min(1, visualPosition))

    from: 0
    to: 1
    live: true
    implicitHeight: 22
    padding: 0
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.Slider

    // The first of `item` and its ancestors that scrolls like a Flickable, or null.
    function findFlickable(item) {
        for (let it = item; it; it = it.parent) {
            if (it.contentX !== undefined && it.interactive !== undefined && it.contentHeight !== undefined)
                return it
        }
        return null
    }

    function restoreFlickable() {
        if (!_flickable)
            return
        _flickable.interactive = _flickableWasInteractive
        _flickable = null
    }

    // A connection of its own, so that a caller's onPressedChanged does not replace it.
    Connections {
        target: control
        function onPressedChanged() {
            if (control.pressed) {
                // A reveal that hover started keeps its delay: open the readout at once.
                if (control.showValueTooltip)
                    valueTip.open()
                control._flickable = control.findFlickable(control.parent)
                if (control._flickable) {
                    control._flickableWasInteractive = control._flickable.interactive
                    control._flickable.interactive = false
                }
            } else {
                control.restoreFlickable()
            }
        }
    }
    Component.onDestruction: restoreFlickable()

    background: Rectangle {
        id: groove
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: control.availableWidth
        height: Theme.spacingSm
        radius: height / 2
        color: Theme.panelMuted

        Rectangle {
            width: control._position * groove.width
            height: groove.height
            radius: groove.radius
            color: Theme.primary

            // A drag moves the fill without lag; set values glide.
            Behavior on width {
                enabled: !control.pressed
                NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing }
            }
        }
    }

    handle: Rectangle {
        id: handle
        x: control.leftPadding + control._position * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        width: Theme.iconSizeMd
        height: Theme.iconSizeMd
        radius: width / 2
        border.width: Theme.borderWidthFocus
        color: control.pressed ? Theme.panelSecondaryForeground
             : control.hovered ? Qt.lighter(Theme.primary, 1.15)
             : Theme.primary
        border.color: control.visualFocus ? Theme.focusRing : Theme.primaryForeground
        scale: control.pressed ? 1.1 : control.hovered || control.visualFocus ? 1.05 : 1.0

        Behavior on x {
            enabled: !control.pressed
            NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing }
        }
        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        Behavior on scale { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        // Hung on the handle, so that it travels with it; at once while pressed.
        ThemedToolTip {
            id: valueTip
            anchorItem: control
            visible: control.showValueTooltip && (control.pressed || control.hovered)
            delay: control.pressed ? 0 : Theme.tooltipDelay
            text: control.valueFormatter(control.value)
        }
    }

    // The pointer, and the wheel for the enclosing view: it scrolls the view when the view can
    // scroll and passes on otherwise.
    MouseArea {
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.NoButton
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onWheel: (wheel) => {
            const view = control.findFlickable(control.parent)
            const maxY = view ? Math.max(0, view.contentHeight - view.height) : 0
            if (!view || maxY <= 0) {
                wheel.accepted = false
                return
            }
            const dy = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 8
            view.contentY = Math.max(0, Math.min(maxY, view.contentY - dy))
            wheel.accepted = true
        }
    }
}
