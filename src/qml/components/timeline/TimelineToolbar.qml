import QtQuick
import Tovel

// The strip along the top of the timeline: transport and time, the four exclusive tools, the clip
// commands, bookmarks, undo and redo on the left; snapping, ripple and zoom on the right. It keeps
// no state: everything it shows is bound to the controller and to the panel it is given.
Item {
    id: root

    property var panel
    height: Theme.timelineToolbarHeight

    // The slider is logarithmic over the zoom range: equal travel multiplies the zoom by equal factors.
    function zoomToPosition(zoom) {
        return Math.log(zoom / panel.minZoom) / Math.log(panel.maxZoom / panel.minZoom)
    }
    function positionToZoom(position) {
        return panel.minZoom * Math.pow(panel.maxZoom / panel.minZoom, position)
    }
    function setTool(tool) {
        panel.timelineTool = panel.timelineTool === tool ? "" : tool
    }

    // ---- Room. Where the groups do not fit at their own widths, the zoom slider narrows first,
    // down to half its width; then the trailing controls of the left group go into a menu behind
    // a button at its end, so that every command stays reachable.
    readonly property real sliderFullWidth: 112
    readonly property real sliderLeastWidth: 56

    function _leftItems() {
        const out = []
        for (let i = 0; i < leftControls.children.length; ++i)
            if (leftControls.children[i] !== overflowButton)
                out.push(leftControls.children[i])
        return out
    }
    function _span(items, spacing) {
        let used = 0
        for (let i = 0; i < items.length; ++i)
            used += (i > 0 ? spacing : 0) + items[i].width
        return used
    }
    // How many of the leading items fit in the room.
    function _fitting(items, spacing, room) {
        let used = 0
        for (let i = 0; i < items.length; ++i) {
            used += (i > 0 ? spacing : 0) + items[i].width
            if (used > room + 0.5)
                return i
        }
        return items.length
    }
    readonly property real _leftNatural: _span(_leftItems(), leftControls.spacing)
    readonly property real _rightWithoutSlider: {
        const others = []
        for (let i = 0; i < rightControls.children.length; ++i)
            if (rightControls.children[i] !== zoomSlider)
                others.push(rightControls.children[i])
        return _span(others, rightControls.spacing) + rightControls.spacing
    }
    readonly property real _groupsRoom: width - 3 * Theme.spacingLg - _rightWithoutSlider
    readonly property real sliderWidth: Math.max(sliderLeastWidth, Math.min(sliderFullWidth, _groupsRoom - _leftNatural))
    readonly property real _leftRoom: _groupsRoom - sliderWidth
    readonly property int leftShown: {
        const items = _leftItems()
        if (_leftNatural <= _leftRoom + 0.5)
            return items.length
        return _fitting(items, leftControls.spacing, _leftRoom - overflowButton.width - leftControls.spacing)
    }
    // The left group's commands that have no room, for the menu.
    readonly property var overflowed: {
        const out = []
        const items = _leftItems()
        for (let i = leftShown; i < items.length; ++i)
            if (items[i].glyph !== undefined)
                out.push(items[i])
        return out
    }
    function _applyRoom() {
        const items = _leftItems()
        for (let i = 0; i < items.length; ++i)
            items[i].visible = i < leftShown
    }
    onLeftShownChanged: _applyRoom()
    Component.onCompleted: _applyRoom()

    component Divider: Rectangle {
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        width: Theme.borderWidth
        height: Theme.spacing3xl
        color: Theme.panelBorder
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.panelBorder
    }

    // Clipped at the right group; the controls that have no room are hidden and offered in the
    // overflow menu instead.
    Row {
        id: leftControls
        objectName: "leftControls"
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingLg
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, rightControls.x - x - Theme.spacingLg)
        spacing: Theme.spacingXs
        clip: true

        IconButton {
            objectName: "playButton"
            glyph: EditorState.playing ? Theme.icons.pause : Theme.icons.play
            tooltip: EditorState.playing ? qsTr("Pause") : qsTr("Play")
            onClicked: EditorState.togglePlayback()
        }
        Text {
            objectName: "timeReadout"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: Theme.spacingSm
            rightPadding: Theme.spacingSm
            text: root.panel.formatTime(EditorState.playheadSeconds) + " / " + root.panel.formatTime(EditorState.durationSeconds)
            textFormat: Text.PlainText
            color: Theme.mutedForeground
            font.family: Theme.monoFontFamily
            font.pixelSize: Theme.fontSizeXs
        }
        Divider {}
        IconButton {
            objectName: "selectToolButton"
            glyph: Theme.icons.mousePointer
            tooltip: qsTr("Select — normal editing (V)")
            active: root.panel.timelineTool === ""
            onClicked: root.panel.timelineTool = ""
        }
        IconButton {
            objectName: "cutToolButton"
            glyph: Theme.icons.scissors
            tooltip: qsTr("Cut mode — click a clip to split it (B)")
            active: root.panel.timelineTool === "split"
            onClicked: root.setTool("split")
        }
        IconButton {
            objectName: "trimStartToolButton"
            glyph: Theme.icons.chevronsLeft
            tooltip: qsTr("Trim start — click a clip to drop everything left of the cut")
            active: root.panel.timelineTool === "trimStart"
            onClicked: root.setTool("trimStart")
        }
        IconButton {
            objectName: "trimEndToolButton"
            glyph: Theme.icons.chevronsRight
            tooltip: qsTr("Trim end — click a clip to drop everything right of the cut")
            active: root.panel.timelineTool === "trimEnd"
            onClicked: root.setTool("trimEnd")
        }
        IconButton {
            objectName: "separateAudioButton"
            glyph: Theme.icons.audioLines
            tooltip: qsTr("Separate audio from video")
            enabled: EditorState.separateAudioAvailable
            onClicked: EditorState.separateAudioFromSelection()
        }
        IconButton {
            objectName: "unlinkButton"
            glyph: Theme.icons.unlink
            tooltip: qsTr("Unlink video and audio")
            enabled: EditorState.unlinkAvailable
            onClicked: EditorState.unlinkSelectedClips()
        }
        IconButton {
            objectName: "mergeButton"
            glyph: Theme.icons.linkTwo
            tooltip: qsTr("Merge adjacent clips")
            enabled: EditorState.mergeAvailable
            onClicked: EditorState.mergeSelectedClips()
        }
        IconButton {
            objectName: "copyButton"
            glyph: Theme.icons.copy
            tooltip: qsTr("Copy selection")
            onClicked: EditorState.copySelection()
        }
        IconButton {
            objectName: "pasteButton"
            glyph: Theme.icons.clipboardPaste
            tooltip: qsTr("Paste at current time")
            onClicked: EditorState.pasteAtPlayhead()
        }
        IconButton {
            objectName: "duplicateButton"
            glyph: Theme.icons.copyPlus
            tooltip: qsTr("Duplicate clip")
            onClicked: EditorState.duplicateSelectedClip()
        }
        IconButton {
            objectName: "freezeFrameButton"
            glyph: Theme.icons.snowflake
            tooltip: qsTr("Freeze frame at current time")
            onClicked: EditorState.freezeFrameAtPlayhead()
        }
        IconButton {
            objectName: "deleteButton"
            glyph: Theme.icons.trash
            tooltip: qsTr("Delete clip")
            onClicked: EditorState.deleteSelectedClip()
        }
        Divider {}
        IconButton {
            objectName: "bookmarkButton"
            glyph: Theme.icons.bookmark
            tooltip: qsTr("Add bookmark at current time")
            onClicked: {
                const seconds = EditorState.playheadSeconds
                EditorState.addBookmark(seconds, "Mark " + Math.floor(seconds + 0.5))
            }
        }
        IconButton {
            objectName: "undoButton"
            glyph: Theme.icons.undo
            tooltip: qsTr("Undo")
            enabled: EditorState.undoAvailable
            onClicked: EditorState.undo()
        }
        IconButton {
            objectName: "redoButton"
            glyph: Theme.icons.redo
            tooltip: qsTr("Redo")
            enabled: EditorState.redoAvailable
            onClicked: EditorState.redo()
        }
        IconButton {
            id: overflowButton
            objectName: "toolbarOverflowButton"
            glyph: Theme.icons.chevronDown
            tooltip: qsTr("More commands")
            visible: root.overflowed.length > 0
            onClicked: overflowMenu.popup(overflowButton, 0, overflowButton.height)

            ThemedContextMenu {
                id: overflowMenu
                objectName: "toolbarOverflowMenu"

                Instantiator {
                    model: root.overflowed
                    delegate: ThemedMenuItem {
                        required property var modelData
                        objectName: "overflow_" + modelData.objectName
                        text: modelData.tooltip
                        icon.name: modelData.glyph
                        enabled: modelData.enabled
                        onTriggered: modelData.clicked()
                    }
                    onObjectAdded: (index, object) => overflowMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => overflowMenu.removeItem(object)
                }
            }
        }
    }

    Row {
        id: rightControls
        objectName: "rightControls"
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingLg
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSm

        IconButton {
            objectName: "snapButton"
            glyph: Theme.icons.magnet
            tooltip: qsTr("Toggle snapping")
            active: EditorState.snapEnabled
            onClicked: EditorState.snapEnabled = !EditorState.snapEnabled
        }
        IconButton {
            objectName: "rippleButton"
            glyph: Theme.icons.foldHorizontal
            tooltip: qsTr("Close gaps when trimming")
            active: EditorState.rippleEnabled
            onClicked: EditorState.rippleEnabled = !EditorState.rippleEnabled
        }
        Divider {}
        IconButton {
            objectName: "zoomOutButton"
            glyph: Theme.icons.zoomOut
            tooltip: qsTr("Zoom out")
            onClicked: root.panel.zoom = Math.max(root.panel.minZoom, root.panel.zoom / 1.5)
        }
        ThemedSlider {
            id: zoomSlider
            objectName: "zoomSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: root.sliderWidth
            from: 0
            to: 1
            value: root.zoomToPosition(root.panel.zoom)
            valueFormatter: function () { return qsTr("Zoom %1×").arg(root.panel.zoom.toFixed(2)) }
            onMoved: root.panel.zoom = root.positionToZoom(value)
        }
        Item {
            objectName: "zoomLevel"
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: Theme.iconButtonSize

            Text {
                objectName: "zoomLevelText"
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: root.panel.zoom.toFixed(2) + "×"
                textFormat: Text.PlainText
                color: Theme.mutedForeground
                font.family: Theme.monoFontFamily
                font.pixelSize: Theme.fontSizeTick
            }
            MouseArea {
                id: zoomLevelMouse
                objectName: "zoomLevelMouse"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.panel.zoom = 1.0
            }
            ThemedToolTip {
                visible: zoomLevelMouse.containsMouse
                text: qsTr("Zoom level — click to reset to 1×. Ctrl+wheel over the timeline also zooms.")
            }
        }
        IconButton {
            objectName: "zoomInButton"
            glyph: Theme.icons.zoomIn
            tooltip: qsTr("Zoom in")
            onClicked: root.panel.zoom = Math.min(root.panel.maxZoom, root.panel.zoom * 1.5)
        }
    }
}
