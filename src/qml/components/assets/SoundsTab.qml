import QtQuick
import Tovel

// Stand-in for the sounds page (the audio effect browser) until it is built.
Item {
    EmptyState {
        y: Theme.spacing3xl
        width: parent.width
        glyph: Theme.icons.headphones
        title: qsTr("Audio effects")
        hint: qsTr("The audio effect browser is not available in this version yet.")
    }
}
