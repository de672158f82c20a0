import QtQuick
import Tovel

// The compact text of the interface: headings, captions, confirmations and status lines. `tone`
// "default" gives the foreground colour and anything else the muted one; `size` "base" and "sm" pick
// those sizes and anything else the extra-small one.
Text {
    property string tone: "muted"
    property string size: "xs"

    // Names, paths and messages come from outside: never read as markup.
    textFormat: Text.PlainText

    color: tone === "default" ? Theme.panelForeground : Theme.mutedForeground
    font.family: Theme.fontFamily
    font.pixelSize: size === "base" ? Theme.fontSizeBase : size === "sm" ? Theme.fontSizeSm : Theme.fontSizeXs
    wrapMode: Text.WordWrap
}
