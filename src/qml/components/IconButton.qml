import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The square icon-only push button of toolbars and rails. Its label is its tooltip.
AbstractButton {
    id: control

    property string glyph: ""
    property string tooltip: ""
    property real buttonSize: Theme.iconButtonSize
    property real iconSize: Theme.iconSizeBase
    // Set by the owner for the selected tool, a mode that is on or the current tab; a click does not
    // change it.
    property bool active: false
    // "ghost" hovers with the accent fill; every other value with the subtle popover fill.
    property string variant: "text"

    implicitWidth: buttonSize
    implicitHeight: buttonSize
    width: buttonSize
    height: buttonSize
    padding: 0
    hoverEnabled: true
    // A click leaves the keyboard focus where it was (Space goes on playing); Tab reaches it.
    focusPolicy: Qt.TabFocus

    Accessible.role: Accessible.Button
    Accessible.name: tooltip.length > 0 ? tooltip : glyph
    Accessible.onPressAction: control.clicked()

    // A focused button takes Space from an application-wide shortcut of the same key.
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier }

    background: Rectangle {
        radius: Theme.radiusSm
        color: control.active ? Theme.panelSecondaryBg
             : !control.enabled ? "transparent"
             : control.down ? Theme.panelMuted
             : control.hovered ? (control.variant === "ghost" ? Theme.panelAccent : Theme.popoverHover)
             : "transparent"
        border.width: control.active ? Theme.borderWidth : 0
        border.color: Theme.panelSecondaryBorder
        opacity: control.enabled ? 1 : 0.5

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        FocusRing { shown: control.visualFocus }
    }

    contentItem: IconGlyph {
        glyph: control.glyph
        iconSize: control.iconSize
        iconColor: control.active ? Theme.panelSecondaryForeground : Theme.mutedForeground
        opacity: control.enabled ? 1 : 0.5

        Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
    }

    LazyToolTip {
        text: control.tooltip
        shown: control.hovered || control.visualFocus
    }

    CursorOverlay { control: control }
}
