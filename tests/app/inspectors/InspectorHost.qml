import QtQuick
import Tovel

// A stand-in for the main window around one inspector page: the page in a scrolling column as wide
// as the properties panel's, and the window's openers of the tool windows and the add-on manager,
// which record their calls instead of opening anything.
Window {
    id: host

    property var calls: []
    readonly property alias holder: column
    readonly property alias flick: flickable

    width: 340
    height: 900
    visible: true
    color: Theme.panelBackground

    function record(name, args) {
        calls = calls.concat([[name].concat(args)])
    }
    function openAddonManager(kind) { record("openAddonManager", [kind]) }
    function openDenoise(track, clip, durationSeconds) { record("openDenoise", [track, clip, durationSeconds]) }
    function openSpeedCurve(track, clip) { record("openSpeedCurve", [track, clip]) }
    function openSegmentation(track, clip, startSeconds, durationSeconds) {
        record("openSegmentation", [track, clip, startSeconds, durationSeconds])
    }

    // Takes the keyboard focus away from the page, as a click elsewhere in the window would.
    function dropFocus() {
        focusSink.forceActiveFocus()
    }

    Item {
        id: focusSink
        focus: false
        activeFocusOnTab: false
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        anchors.margins: Theme.spacingXl
        contentHeight: column.height
        clip: true

        Column {
            id: column
            width: flickable.width
        }
    }
}
