import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The check box: a small square box that fills with the accent colour and shows a check mark while
// checked, followed by an optional label.
CheckBox {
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
        id: box
        implicitWidth: 18
        implicitHeight: 18
        x: control.leftPadding
        y: control.height / 2 - height / 2
        radius: Theme.radiusXs
        border.width: Theme.borderWidth
        color: control.checked ? Theme.primary : control.hovered ? Theme.popoverHover : Theme.panelAccent
        border.color: control.checked ? Theme.primary : Theme.panelBorder
        opacity: control.enabled ? 1 : 0.5

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        IconGlyph {
            anchors.centerIn: parent
            glyph: Theme.icons.check
            iconSize: Theme.iconSizeSm
            iconColor: Theme.primaryForeground
            // Shown at once, faded in; hidden at once.
            visible: control.checked
            opacity: control.checked ? 1 : 0

            Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        }

        FocusRing {
            anchors.margins: -Theme.borderWidthFocus
            radius: Theme.radiusSm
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
