import QtQuick
import Tovel

// Stand-in for the video effect browser until it is built.
Item {
    EmptyState {
        y: Theme.spacing3xl
        width: parent.width
        glyph: Theme.icons.wand
        title: qsTr("Video effects")
        hint: qsTr("The effect browser is not available in this version yet.")
    }
}
