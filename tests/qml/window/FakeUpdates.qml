pragma Singleton
import QtQuick

// The update checker's result as the header shows it, and the check's switches as the settings
// page reads them.
QtObject {
    property bool updateAvailable: false
    property string latestVersion: ""
    property int downloadPageOpened: 0
    property bool supported: false
    property bool enabled: false
    property bool checking: false
    property string status: ""
    property string currentVersion: "1.0.0"
    property int checks: 0

    function reset() {
        updateAvailable = false
        latestVersion = ""
        downloadPageOpened = 0
        supported = false
        enabled = false
        checking = false
        status = ""
        checks = 0
    }
    function openDownloadPage() { downloadPageOpened += 1 }
    function checkNow() { checks += 1 }

    // ---- The release as the update dialog reads it.
    property string releaseNotes: ""
    property int skips: 0

    function resetRelease() {
        releaseNotes = ""
        skips = 0
    }
    function skipVersion() {
        skips += 1
        updateAvailable = false
    }
}
