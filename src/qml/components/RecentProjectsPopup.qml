import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The project switcher under the header's project pill: the open project with its save state, the
// recent project files to switch to, and four actions. It decides nothing itself: every choice
// closes it and is reported by a signal to the header, which owns the file flows.
Popup {
    id: root

    signal openFileRequested()
    signal newProjectRequested()
    signal openRecentRequested(string path)
    signal packageRequested()
    signal propertiesRequested()

    // One read of the recent list per announced change: each read tests every path on disk.
    readonly property var items: EditorState.recentProjects
    readonly property string currentPath: EditorState.currentProjectPath ? EditorState.currentProjectPath : ""
    readonly property bool currentSaved: !EditorState.hasUnsavedChanges
    // The open project is left out: only the others can be switched to. Compared exactly.
    readonly property var previousItems: {
        const result = []
        const list = items ? items : []
        for (let i = 0; i < list.length; ++i) {
            if (list[i].path !== currentPath)
                result.push(list[i])
        }
        return result
    }

    // Every choice closes the popup first, so that what the host opens does not lie under it.
    function _choose(report) {
        close()
        report()
    }

    width: Theme.dialogWidthSm
    padding: Theme.spacingMd
    modal: true
    dim: false
    // The keys work as soon as it opens: the arrows move through the list, Escape closes it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Theme.panelBackground
        border.width: Theme.borderWidth
        border.color: Theme.panelBorder
        radius: Theme.radiusMd
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: Theme.durationFast; easing.type: Theme.easing }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: Theme.durationFast; easing.type: Theme.easing }
    }

    // The shared row of the open project and of the recent ones. Its user closes the popup on
    // triggered() before reporting the choice.
    component ProjectRow: Rectangle {
        id: row

        property string title: ""
        property string subtitle: ""
        property string tip: ""
        property color statusColor: Theme.constructive
        property bool showCheck: false
        property bool interactive: true
        property bool highlighted: false
        readonly property bool hovered: rowArea.containsMouse

        signal triggered()

        width: parent ? parent.width : 0
        height: subtitle.length > 0 ? 48 : 40
        radius: Theme.radiusSm
        color: (hovered && interactive) || highlighted ? Theme.accent : "transparent"

        Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        Row {
            id: leadingRow
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingLg
            anchors.right: row.showCheck ? check.left : parent.right
            anchors.rightMargin: Theme.spacingLg
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingLg

            Rectangle {
                objectName: "statusDot"
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: row.statusColor
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, leadingRow.width - 8 - Theme.spacingLg)
                spacing: 1

                Text {
                    objectName: "rowTitle"
                    textFormat: Text.PlainText
                    width: parent.width
                    text: row.title
                    color: row.interactive || row.showCheck ? Theme.foreground : Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                    font.weight: row.showCheck ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "rowSubtitle"
                    textFormat: Text.PlainText
                    width: parent.width
                    visible: row.subtitle.length > 0
                    text: row.subtitle
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeXs
                    // The end of a path, its file name, stays readable.
                    elide: Text.ElideLeft
                }
            }
        }

        IconGlyph {
            id: check
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingLg
            anchors.verticalCenter: parent.verticalCenter
            visible: row.showCheck
            glyph: Theme.icons.check
            iconSize: Theme.iconSizeMd
            iconColor: Theme.mutedForeground
        }

        ThemedToolTip {
            text: row.tip
            visible: row.tip.length > 0 && rowArea.containsMouse
        }

        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: row.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: {
                if (row.interactive)
                    row.triggered()
            }
        }
    }

    // One action of the switcher; its user closes the popup on triggered(), as for a row.
    component ActionRow: Rectangle {
        id: action

        property string glyph: ""
        property string text: ""

        signal triggered()

        width: parent ? parent.width : 0
        height: Theme.controlHeight + Theme.spacingSm
        radius: Theme.radiusSm
        color: actionArea.containsMouse ? Theme.accent : "transparent"

        Row {
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingLg
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingLg

            IconGlyph {
                anchors.verticalCenter: parent.verticalCenter
                glyph: action.glyph
                iconSize: Theme.iconSizeMd
                iconColor: Theme.foreground
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: action.text
                color: Theme.foreground
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeSm
            }
        }

        MouseArea {
            id: actionArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: action.triggered()
        }
    }

    component Separator: Rectangle {
        width: parent ? parent.width : 0
        height: Theme.borderWidth
        color: Theme.panelBorder
        opacity: 0.5
    }

    contentItem: Column {
        spacing: Theme.spacingXs

        ProjectRow {
            objectName: "currentProjectRow"
            title: EditorState.projectName
            // A project that has no file yet has nothing saved, however clean it is.
            subtitle: !root.currentSaved ? qsTr("Unsaved changes")
                    : root.currentPath.length === 0 ? qsTr("Not saved yet") : qsTr("All changes saved")
            tip: root.currentPath
            statusColor: root.currentSaved ? Theme.constructive : Theme.destructive
            showCheck: true
            interactive: false
        }

        Text {
            objectName: "previousCaption"
            textFormat: Text.PlainText
            width: parent.width
            visible: root.previousItems.length > 0
            leftPadding: Theme.spacingLg
            topPadding: Theme.spacingSm
            bottomPadding: Theme.spacingXs
            text: qsTr("Previous projects")
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeXs
            font.weight: Font.Medium
        }
        Text {
            objectName: "noPreviousCaption"
            textFormat: Text.PlainText
            width: parent.width
            visible: root.previousItems.length === 0
            leftPadding: Theme.spacingLg
            topPadding: Theme.spacingSm
            bottomPadding: Theme.spacingSm
            text: qsTr("No previous projects")
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeSm
        }

        ListView {
            id: previousList
            objectName: "previousList"
            width: parent.width
            height: Math.min(contentHeight, 240)
            visible: root.previousItems.length > 0
            clip: true
            model: root.previousItems
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollBar {}

            // The keyboard's current row: none at first, moved only by the arrow keys. Kept here
            // rather than in currentIndex, which the view sets back to 0 whenever the list changes.
            property int currentRow: -1
            keyNavigationEnabled: false

            function moveCurrent(step) {
                const next = currentRow + step
                if (next < 0 || next >= count)
                    return
                currentRow = next
                positionViewAtIndex(currentRow, ListView.Contain)
            }

            function openCurrent() {
                if (currentRow < 0 || currentRow >= root.previousItems.length)
                    return
                const entry = root.previousItems[currentRow]
                if (!entry.exists)
                    return
                root._choose(() => root.openRecentRequested(entry.path))
            }

            Keys.onUpPressed: moveCurrent(-1)
            Keys.onDownPressed: moveCurrent(1)
            Keys.onReturnPressed: openCurrent()
            Keys.onEnterPressed: openCurrent()

            delegate: ProjectRow {
                required property var modelData
                required property int index

                width: ListView.view.width
                title: modelData.exists ? modelData.name : modelData.name + qsTr(" (missing)")
                subtitle: modelData.path
                tip: modelData.exists ? modelData.path : qsTr("This file has been moved or deleted:\n%1").arg(modelData.path)
                statusColor: modelData.exists ? Theme.constructive : Theme.mutedForeground
                interactive: modelData.exists
                highlighted: ListView.view.currentRow === index
                onTriggered: root._choose(() => root.openRecentRequested(modelData.path))
            }
        }

        Separator {}

        ActionRow {
            objectName: "newProjectAction"
            glyph: Theme.icons.plus
            text: qsTr("Initialize new project")
            onTriggered: root._choose(root.newProjectRequested)
        }
        ActionRow {
            objectName: "openProjectAction"
            glyph: Theme.icons.folder
            text: qsTr("Open project…")
            onTriggered: root._choose(root.openFileRequested)
        }

        Separator {}

        ActionRow {
            objectName: "packageAction"
            glyph: Theme.icons.package
            text: qsTr("Save with media…")
            onTriggered: root._choose(root.packageRequested)
        }
        ActionRow {
            objectName: "propertiesAction"
            glyph: Theme.icons.fileText
            text: qsTr("Project properties…")
            onTriggered: root._choose(root.propertiesRequested)
        }
    }
}
