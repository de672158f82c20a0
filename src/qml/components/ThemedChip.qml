import QtQuick
import QtQuick.Controls.Basic
import Tovel

// A selectable pill with a one-line label. The caller owns the choice: it binds `selected` and
// changes its own value on `clicked`; the chip's own click changes nothing.
AbstractButton {
    id: control

    property bool selected: false
    // "primary" (the default), "secondary" or "outline"; any other string looks like "primary".
    property string variant: "primary"
    property real chipHeight: Theme.controlHeightSm
    property string tooltip: ""
    // The selected fill and border of the "primary" look, for chips that stand for a series.
    property color accentColor: Theme.primary

    readonly property color _fill: {
        const secondary = variant === "secondary"
        const outline = variant === "outline"
        if (!enabled)
            return outline ? "transparent" : Theme.panelAccent
        if (selected && down)
            return secondary ? Qt.darker(Theme.panelSecondaryBg, 1.2)
                 : outline ? Theme.panelMuted : Qt.darker(accentColor, 1.15)
        if (selected)
            return secondary ? Theme.panelSecondaryBg : outline ? Theme.panelAccent : accentColor
        if (down)
            return Theme.panelMuted
        if (hovered)
            return Theme.popoverHover
        return outline ? "transparent" : Theme.panelAccent
    }
    readonly property color _border: !selected ? Theme.panelBorder
                                   : variant === "secondary" ? Theme.panelSecondaryBorder
                                   : variant === "outline" ? Theme.panelBorder
                                   : accentColor
    // A disabled chip loses the accent fill, so the dark accent label would vanish on the dark
    // palette's disabled fill: it takes the panel's text colour there.
    readonly property color _fg: selected && variant === "primary" ? (enabled ? Theme.primaryForeground : Theme.panelForeground)
                               : selected && variant === "secondary" ? Theme.panelSecondaryForeground
                               : Theme.panelForeground

    checkable: false
    checked: selected
    hoverEnabled: true
    // A click leaves the keyboard focus where it was (Space goes on playing); Tab reaches it.
    focusPolicy: Qt.TabFocus
    horizontalPadding: Theme.spacingLg
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: chipHeight
    height: chipHeight

    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.checked: selected
    Accessible.onPressAction: control.clicked()

    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier }

    background: Rectangle {
        radius: Theme.radiusSm
        color: control._fill
        border.width: Theme.borderWidth
        border.color: control._border
        opacity: control.enabled ? 1 : 0.5

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        FocusRing { shown: control.visualFocus }
    }

    contentItem: Text {
        id: label
        textFormat: Text.PlainText
        text: control.text
        color: control._fg
        opacity: control.enabled ? 1 : 0.6
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
        font.weight: control.selected ? Font.Medium : Font.Normal
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    LazyToolTip {
        // An elided label reads whole in the tooltip when the chip has none of its own.
        text: control.tooltip.length > 0 ? control.tooltip : label.truncated ? control.text : ""
        shown: control.hovered || control.visualFocus
    }

    CursorOverlay { control: control }
}
