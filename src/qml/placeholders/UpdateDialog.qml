import QtQuick
import Tovel

// Stand-in for the update dialog about the newer release that the update check found.
ThemedDialog {
    id: root

    title: qsTr("Update available")
    acceptText: qsTr("Download")
    rejectText: qsTr("Later")

    onAccepted: Updates.openDownloadPage()

    contentItem: ThemedLabel {
        size: "sm"
        text: qsTr("Tovel %1 is available.").arg(Updates.latestVersion)
    }
}
