import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The dropdown that inserts an empty track of a chosen type at the top of the timeline, by mouse or
// by keyboard (Up and Down wrap, Return or Enter adds the highlighted type). Every opening starts on
// "Video". The host places it with x and y.
Popup {
    id: root

    property int highlightIndex: 0
    readonly property var trackTypes: [
        { type: "video", label: qsTr("Video"), icon: Theme.icons.film },
        { type: "audio", label: qsTr("Audio"), icon: Theme.icons.music },
        { type: "text", label: qsTr("Text"), icon: Theme.icons.type },
        { type: "subtitle", label: qsTr("Subtitle"), icon: Theme.icons.messageSquare },
        { type: "shape", label: qsTr("Shape"), icon: Theme.icons.shapes }
    ]

    function addHighlighted() {
        if (highlightIndex < 0 || highlightIndex >= trackTypes.length)
            return
        EditorState.addTrack(trackTypes[highlightIndex].type)
        close()
    }

    width: 180
    padding: Theme.spacingMd
    modal: true
    dim: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: {
        highlightIndex = 0
        column.forceActiveFocus()
    }

    background: Rectangle {
        color: Theme.panelBackground
        border.width: 1
        border.color: Theme.panelBorder
        radius: Theme.radiusMd
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.durationFast; easing.type: Theme.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.durationFast; easing.type: Theme.easing }
    }

    contentItem: Column {
        id: column
        objectName: "newTrackMenuColumn"
        spacing: 2
        focus: true

        Keys.onUpPressed: (event) => {
            root.highlightIndex = (root.highlightIndex - 1 + root.trackTypes.length) % root.trackTypes.length
            event.accepted = true
        }
        Keys.onDownPressed: (event) => {
            root.highlightIndex = (root.highlightIndex + 1) % root.trackTypes.length
            event.accepted = true
        }
        Keys.onReturnPressed: (event) => { root.addHighlighted(); event.accepted = true }
        Keys.onEnterPressed: (event) => { root.addHighlighted(); event.accepted = true }
        // The window's action shortcuts on the same keys would otherwise win over the handlers.
        Keys.onShortcutOverride: (event) => {
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Return
                    || event.key === Qt.Key_Enter)
                event.accepted = true
        }

        Text {
            textFormat: Text.PlainText
            width: column.width
            leftPadding: 8
            rightPadding: 8
            topPadding: 4
            bottomPadding: 6
            text: qsTr("New track")
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeXs
            font.weight: Font.Medium
        }
        Rectangle {
            width: column.width
            height: 1
            color: Theme.panelBorder
            opacity: 0.5
        }
        Repeater {
            model: root.trackTypes.length
            delegate: Rectangle {
                id: row
                required property int index
                readonly property var entry: root.trackTypes[index]
                objectName: "newTrackRow_" + entry.type
                width: column.width
                height: Theme.controlHeight + Theme.spacingXs
                radius: Theme.radiusSm
                color: rowMouse.containsMouse || root.highlightIndex === index ? Theme.popoverHover : "transparent"
                Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                Row {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingLg
                    anchors.rightMargin: Theme.spacingLg
                    spacing: Theme.spacingLg + Theme.spacingXs

                    IconGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: row.entry.icon
                        iconSize: Theme.iconSizeMd
                        iconColor: Theme.mutedForeground
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.entry.label
                        color: Theme.panelForeground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeSm
                    }
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: root.highlightIndex = row.index
                    onClicked: {
                        EditorState.addTrack(row.entry.type)
                        root.close()
                    }
                }
            }
        }
    }
}
