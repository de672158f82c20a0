import QtQuick
import Tovel

// Stand-in for the properties panel: the tab id the timeline follows and the browse requests the
// window routes to the assets panel.
PanelFrame {
    id: root

    readonly property string currentTabId: "general"

    signal browseEffectsRequested()
    signal browseAudioEffectsRequested()

    EmptyState {
        anchors.centerIn: parent
        width: Math.min(parent.width - Theme.spacing3xl, 260)
        glyph: Theme.icons.sliders
        title: qsTr("Nothing selected")
        hint: qsTr("Select a clip on the timeline to see its properties.")
    }
}
