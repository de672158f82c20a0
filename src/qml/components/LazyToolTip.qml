import QtQuick
import Tovel

// A tooltip made only while it is asked to show: most controls are never hovered, and each
// tooltip is a popup with items of its own. It goes at once when it is no longer asked for.
Loader {
    id: tipLoader

    property string text: ""
    property bool shown: false
    property int delay: Theme.tooltipDelay

    anchors.fill: parent
    active: shown && text.length > 0
    sourceComponent: Component {
        ThemedToolTip {
            text: tipLoader.text
            delay: tipLoader.delay
            visible: true
        }
    }
}
