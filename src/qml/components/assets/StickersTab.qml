import QtQuick
import Tovel

// WIP
Item {
    EmptyState {
        y: Theme.spacing3xl
        width: parent.width
        glyph: Theme.icons.smile
        title: qsTr("StickersTab")
        hint: qsTr("")
    }
}
