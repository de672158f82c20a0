import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The on/off switch: a pill track whose knob rests at the left while off and at the right while on,
// followed by an optional label.
Switch {
    id: control

    property string tooltip: ""

    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeXs
    hoverEnabled: true
    // A click leaves the keyboard focus where it was (Space goes on playing); Tab reaches it.
    focusPolicy: Qt.TabFocus
    spacing: Theme.spacingLg

    Accessible.role: Accessible.CheckBox
    Accessible.name: text.length > 0 ? text : tooltip

    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier }

    indicator: Rectangle {
        id: track
        implicitWidth: 36
        implicitHeight: 20
        x: control.leftPadding
        y: control.height / 2 - height / 2
        radius: height / 2
        border.width: Theme.borderWidth
        color: control.checked ? Theme.primary : Theme.panelMuted
        border.color: control.checked ? Theme.primary : Theme.panelBorder
        opacity: control.enabled ? 1 : 0.5

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        Rectangle {
            id: knob
            width: track.height - 4
            height: width
            radius: width / 2
            y: 2
            // The knob follows `checked` alone, never the drag.
            x: control.checked ? track.width - width - 2 : 2
            color: Theme.primaryForeground
            scale: control.down ? 0.9 : 1.0

            Behavior on x { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
            Behavior on scale { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        }

        FocusRing {
            anchors.margins: -Theme.borderWidthFocus
            radius: height / 2
            shown: control.visualFocus
        }
    }

    contentItem: ToggleLabel { control: control }

    LazyToolTip {
        text: control.tooltip
        shown: control.hovered || control.visualFocus
    }

    CursorOverlay { control: control }
}
