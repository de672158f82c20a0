import QtQuick
import QtQuick.Controls.Basic
import Tovel

// A checkable box showing a short text or one icon (icon mode while `glyph` is set), highlighted
// while checked. Rows of them make one-of-N choices; the caller binds `checked` to its own value.
AbstractButton {
    id: control

    property string glyph: ""
    property real glyphSize: Theme.iconSizeMd
    property string tooltip: ""
    property real toggleHeight: Theme.controlHeightSm

    readonly property color _fg: checked ? Theme.panelSecondaryForeground : Theme.panelForeground
    readonly property bool _iconMode: glyph.length > 0

    checkable: true
    hoverEnabled: true
    // A click leaves the keyboard focus where it was (Space goes on playing); Tab reaches it.
    focusPolicy: Qt.TabFocus
    leftPadding: Theme.spacingMd
    rightPadding: Theme.spacingMd
    implicitWidth: Math.max(toggleHeight, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: toggleHeight

    Accessible.role: Accessible.CheckBox
    Accessible.name: text.length > 0 ? text : tooltip
    Accessible.checked: checked
    Accessible.onToggleAction: control.toggle()

    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier }

    background: Rectangle {
        radius: Theme.radiusSm
        border.width: Theme.borderWidth
        color: !control.enabled ? Theme.panelAccent
             : control.checked && control.down ? Qt.darker(Theme.panelSecondaryBg, 1.2)
             : control.checked ? Theme.panelSecondaryBg
             : control.down ? Theme.panelMuted
             : control.hovered ? Theme.popoverHover
             : Theme.panelAccent
        border.color: control.checked ? Theme.panelSecondaryBorder : Theme.panelBorder
        opacity: control.enabled ? 1 : 0.5

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        FocusRing { shown: control.visualFocus }
    }

    contentItem: Item {
        implicitWidth: control._iconMode ? control.glyphSize : label.implicitWidth
        implicitHeight: control._iconMode ? control.glyphSize : label.implicitHeight

        IconGlyph {
            anchors.centerIn: parent
            visible: control._iconMode
            glyph: control.glyph
            iconSize: control.glyphSize
            iconColor: control._fg
            opacity: control.enabled ? 1 : 0.5
        }

        Text {
            id: label
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: !control._iconMode
            width: Math.min(implicitWidth, control.availableWidth)
            text: control.text
            color: control._fg
            opacity: control.enabled ? 1 : 0.5
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeXs
            font.weight: control.checked ? Font.Medium : Font.Normal
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }
    }

    LazyToolTip {
        text: control.tooltip
        shown: control.hovered || control.visualFocus
    }

    CursorOverlay { control: control }
}
