import QtQuick
import QtQuick.Templates as T
import Tovel

// The text beside the indicator of a switch or a check box, starting `spacing` after it.
Text {
    required property T.AbstractButton control

    // Names, paths and messages come from outside: never read as markup.
    textFormat: Text.PlainText

    text: control.text
    font: control.font
    color: Theme.panelForeground
    leftPadding: control.indicator.width + control.spacing
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    opacity: control.enabled ? 1 : 0.5
}
