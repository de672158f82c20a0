import QtQuick
import Tovel

// Stand-in for the add-on manager: opened plainly or on the category of a kind of content.
ThemedDialog {
    id: root

    property string kind: ""

    function openForKind(wantedKind) {
        kind = wantedKind === undefined || wantedKind === null ? "" : String(wantedKind)
        open()
    }

    title: qsTr("Extras")
    showReject: false
    acceptText: qsTr("Close")

    contentItem: EmptyState {
        glyph: Theme.icons.puzzle
        title: qsTr("Extras")
        hint: qsTr("Effects, fonts, stickers and AI models to add to the editor.")
    }
}
