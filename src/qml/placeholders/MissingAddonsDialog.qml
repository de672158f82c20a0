import QtQuick
import Tovel

// Stand-in for the missing add-ons dialog: the packs a loaded project uses that are not installed.
ThemedDialog {
    id: root

    property var addons: []

    function openFor(list) {
        addons = list ? list : []
        Addons.refresh(false)
        open()
    }

    title: qsTr("Extra packs needed")
    acceptText: qsTr("Install all")
    rejectText: qsTr("Skip")

    onAccepted: {
        for (let i = 0; i < addons.length; ++i)
            Addons.install(addons[i].id)
    }

    contentItem: Column {
        spacing: Theme.spacingSm

        Repeater {
            model: root.addons
            ThemedLabel {
                required property var modelData
                width: parent.width
                tone: "default"
                size: "sm"
                text: modelData.name ? modelData.name : modelData.id
            }
        }
    }
}
