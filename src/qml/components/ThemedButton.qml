import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The text button of the interface, with an optional icon before its label, in four variants:
// "primary", "secondary" (the default), "ghost" and "destructive".
Button {
    id: control

    property string variant: "secondary"
    property string glyph: ""
    property real glyphSize: Theme.iconSizeMd
    property string tooltip: ""
    // Shown instead of `text` when the button is too narrow for it; empty: the text elides.
    property string shortText: ""
    readonly property bool shortened: shortText.length > 0
                                      && fullTextMetrics.advanceWidth(text) + content.glyphSpace > content.width + 0.5
    // A button with an icon that has no room for its whole label shows the icon alone, its label
    // then read in the tooltip, rather than a label cut to a letter or two. The implicit width
    // still counts the label, so that a button at its own width always shows it.
    // The implicit width with its narrowest label (the short text where it has one): unlike
    // `implicitWidth` it does not follow the button's own width, so neighbours may lay out by it.
    readonly property real narrowestImplicitWidth: content.glyphSpace + leftPadding + rightPadding
                                                   + fullTextMetrics.advanceWidth(shortText.length > 0 ? shortText : text)
    readonly property bool iconOnly: glyph.length > 0
                                     && fullTextMetrics.advanceWidth(shortened ? shortText : text) + content.glyphSpace
                                        > content.width + 0.5

    readonly property color _fg: variant === "primary" ? Theme.primaryForeground
                               : variant === "destructive" ? Theme.destructive
                               : Theme.panelForeground
    readonly property color _bg: {
        if (variant === "primary") {
            if (!enabled) return Qt.darker(Theme.primary, 1.5)
            if (down) return Qt.darker(Theme.primary, 1.12)
            if (hovered) return Qt.lighter(Theme.primary, 1.08)
            return Theme.primary
        }
        if (variant === "ghost" || variant === "destructive") {
            if (!enabled) return "transparent"
            if (down) return Theme.panelMuted
            if (hovered) return Theme.popoverHover
            return "transparent"
        }
        if (!enabled) return Theme.panelAccent
        if (down) return Theme.panelMuted
        if (hovered) return Theme.popoverHover
        return Theme.panelAccent
    }
    readonly property bool _drawBorder: variant === "secondary" || variant === "ghost" || variant === "destructive"

    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeSm
    font.weight: variant === "primary" ? Font.Medium : Font.Normal
    leftPadding: glyph.length > 0 ? Theme.spacingXl : Theme.spacing2xl - Theme.spacingXs
    rightPadding: Theme.spacing2xl - Theme.spacingXs
    topPadding: Theme.spacingMd + 1
    bottomPadding: Theme.spacingMd + 1
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(Theme.controlHeight, implicitContentHeight + topPadding + bottomPadding)
    hoverEnabled: true
    // A click leaves the keyboard focus where it was (Space goes on playing); Tab reaches it.
    focusPolicy: Qt.TabFocus

    Accessible.role: Accessible.Button
    Accessible.name: text.length > 0 ? text : tooltip

    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier }

    background: Rectangle {
        implicitHeight: Theme.controlHeight
        radius: Theme.radiusSm
        color: control._bg
        border.width: control._drawBorder ? Theme.borderWidth : 0
        border.color: Theme.panelBorder
        opacity: control.enabled ? 1 : 0.6

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        FocusRing { shown: control.visualFocus }
    }

    contentItem: Item {
        id: content

        // Implicit sizes only: the label's laid-out width depends on this item's width.
        readonly property real glyphSpace: control.glyph.length > 0 ? buttonGlyph.implicitWidth + row.spacing : 0

        implicitWidth: glyphSpace + label.implicitWidth
        implicitHeight: Math.max(label.implicitHeight, Theme.iconSizeBase)

        Row {
            id: row
            anchors.centerIn: parent
            width: control.iconOnly ? buttonGlyph.width : Math.min(content.implicitWidth, content.width)
            spacing: Theme.spacingMd

            IconGlyph {
                id: buttonGlyph
                anchors.verticalCenter: parent.verticalCenter
                glyph: control.glyph
                iconSize: control.glyphSize
                iconColor: control._fg
                visible: control.glyph.length > 0
                width: visible ? implicitWidth : 0
                opacity: control.enabled ? 1 : 0.5
            }

            Text {
                id: label
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: control.shortened ? control.shortText : control.text
                visible: !control.iconOnly
                font: control.font
                color: control._fg
                opacity: control.enabled ? 1 : 0.5
                elide: Text.ElideRight
                width: Math.max(0, Math.min(implicitWidth, content.width - content.glyphSpace))
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    FontMetrics {
        id: fullTextMetrics
        font: control.font
    }

    LazyToolTip {
        // A shortened or elided label reads whole here, ahead of the button's own tooltip.
        text: !label.truncated && !control.shortened && !control.iconOnly ? control.tooltip
              : control.tooltip.length > 0 ? control.text + " — " + control.tooltip : control.text
        shown: control.hovered || control.visualFocus
    }

    CursorOverlay { control: control }
}
