import QtQuick

// The wait for an owner's answer to an edit a control reported. A control never writes its own bound
// property: it reports the edit, shows what was entered while `waiting`, and shows its bound value
// again once `settled` fires. That is one turn of the event loop later, so that an owner answering at
// once or through a queued signal has answered, and one that refused has had its chance.
Timer {
    readonly property bool waiting: running

    signal settled()

    function wait() {
        restart()
    }

    interval: 0
    repeat: false
    onTriggered: settled()
}
