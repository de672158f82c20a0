import QtQuick
import Tovel

// Stand-in for the effect template browser until it is built.
Item {
    EmptyState {
        y: Theme.spacing3xl
        width: parent.width
        glyph: Theme.icons.layers
        title: qsTr("Effect templates")
        hint: qsTr("The template browser is not available in this version yet.")
    }
}
