import QtQuick

// The pointer of an input control: a pointing hand while the control is enabled, an arrow otherwise.
// It takes no buttons and lets every wheel event pass, so that the view around the control scrolls.
MouseArea {
    required property Item control

    anchors.fill: parent
    z: 1
    acceptedButtons: Qt.NoButton
    cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    onWheel: (wheel) => { wheel.accepted = false }
}
