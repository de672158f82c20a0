import QtQuick
import Tovel

// One icon of the module's white masks, by name, drawn as a square of `iconSize` in `iconColor`.
TintedIcon {
    iconColor: Theme.mutedForeground
}
