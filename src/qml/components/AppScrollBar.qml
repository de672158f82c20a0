import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The scroll bar of every list and view: a thin themed handle that shows while the view moves and
// fades out after it stops, over a faint track for bars that are always on.
ScrollBar {
    id: control

    padding: 2

    contentItem: Rectangle {
        id: handle
        implicitWidth: control.interactive ? 8 : 2
        implicitHeight: control.interactive ? 8 : 2
        radius: Math.min(width, height) / 2
        color: control.pressed ? Theme.mutedForeground : Theme.panelBorder
        opacity: 0

        states: State {
            name: "active"
            when: control.policy === ScrollBar.AlwaysOn || (control.active && control.size < 1.0)
            PropertyChanges { target: handle; opacity: 0.85 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: handle; property: "opacity"; to: 0.0; duration: 200 }
            }
        }
    }

    background: Rectangle {
        radius: Math.min(width, height) / 2
        color: Theme.panelBorder
        opacity: control.policy === ScrollBar.AlwaysOn ? 0.2 : 0
    }
}
