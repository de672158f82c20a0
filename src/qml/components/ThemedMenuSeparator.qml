import QtQuick
import QtQuick.Controls.Basic
import Tovel

// A hairline between groups of menu entries; it always takes its height, also when hidden.
MenuSeparator {
    padding: Theme.spacingXs
    topPadding: Theme.spacingXs
    bottomPadding: Theme.spacingXs

    contentItem: Rectangle {
        implicitHeight: Theme.borderWidth
        color: Theme.panelBorder
    }
}
