import QtQuick
import Tovel

// A heading of the settings page.
Text {
    textFormat: Text.PlainText
    topPadding: Theme.spacingMd
    color: Theme.mutedForeground
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeXs
}
