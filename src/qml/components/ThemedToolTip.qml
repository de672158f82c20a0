import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The one tooltip of the interface: shown after the theme's delay, for six seconds at most, wrapped
// at word boundaries within 260 px.
ToolTip {
    id: root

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
