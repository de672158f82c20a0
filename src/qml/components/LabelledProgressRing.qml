import QtQuick
import Tovel

// A large progress ring with the percentage in its middle, for dialogs and tool windows.
Item {
    id: root

    property real value: 0
    property bool indeterminate: false
    property real ringSize: 100
    property real strokeWidth: 7

    implicitWidth: ringSize
    implicitHeight: ringSize
    height: ringSize

    CircularProgress {
        id: ring
        anchors.centerIn: parent
        size: root.ringSize
        strokeWidth: root.strokeWidth
        value: root.value
        indeterminate: root.indeterminate
    }

    ThemedLabel {
        objectName: "ringPercentage"
        anchors.centerIn: parent
        visible: !root.indeterminate
        tone: "default"
        size: "base"
        // The ring's own value, unclamped: a job that overshoots shows it.
        text: Math.round(root.value * 100) + "%"
    }
}
