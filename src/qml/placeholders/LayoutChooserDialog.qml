import QtQuick
import QtQuick.Controls.Basic
import Tovel

// Stand-in for the layout chooser: first-launch and settings modes; "Continue" keeps the current
// size and marks the layout chosen.
ThemedDialog {
    id: root

    property bool _firstLaunch: true
    property string _summary: ""

    function _openIn(firstLaunch) {
        _firstLaunch = firstLaunch
        _summary = qsTr("Your video is %1 × %2. You can change its layout later in the settings.")
                       .arg(EditorState.projectWidth()).arg(EditorState.projectHeight())
        open()
    }

    function openChooser() {
        _openIn(true)
    }

    function openFromSettings() {
        _openIn(false)
    }

    title: qsTr("Choose your video layout")
    acceptText: qsTr("Continue")
    rejectText: _firstLaunch ? qsTr("Decide later") : qsTr("Cancel")
    closePolicy: _firstLaunch ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAccepted: {
        EditorState.setProjectSetup(EditorState.projectWidth(), EditorState.projectHeight(), EditorState.projectFps())
        EditorState.markProjectLayoutChosen()
    }

    contentItem: ThemedLabel {
        size: "sm"
        text: root._summary
    }
}
