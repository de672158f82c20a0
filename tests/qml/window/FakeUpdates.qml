pragma Singleton
import QtQuick

// The update checker's result as the header shows it.
QtObject {
    property bool updateAvailable: false
    property string latestVersion: ""
    property int downloadPageOpened: 0

    function reset() {
        updateAvailable = false
        latestVersion = ""
        downloadPageOpened = 0
    }
    function openDownloadPage() { downloadPageOpened += 1 }
}
