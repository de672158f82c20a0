import QtQuick
import Tovel

// WIP
Item {
    EmptyState {
        y: Theme.spacing3xl
        width: parent.width
        glyph: Theme.icons.type
        title: qsTr("TextAssetsTab")
        hint: qsTr("")
    }
}
