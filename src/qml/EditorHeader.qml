import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tovel

// The bar across the top of the window: the project pill with its switcher and the save button on
// the left, the global actions on the right. It runs every project-file flow of the interface, and
// its unsaved-changes gate is the one place where a change of project, or quitting, waits for the
// user to save or discard dirty work.
Rectangle {
    id: root

    property string projectName: EditorState.projectName
    readonly property var projectFilter: [qsTr("Tovel project (*.tovel)")]
    // The action to run once the unsaved-changes prompt resolves with Save or Don't Save.
    property var _pendingAfterUnsaved: null
    // The save that waits for the answer to the question about a newer project's file.
    property var _pendingOverNewer: null
    // The user closed the export progress dialog while the export still runs: the badge shows.
    property bool exportProgressDismissed: false

    height: Theme.headerHeight
    color: Theme.appBackground

    function _urlIsEmpty(url) {
        return String(url).length === 0
    }

    // Runs `action` at once on a clean project; otherwise asks first, and runs it after a
    // successful Save or after Don't Save. Only the latest request waits.
    function confirmIfDirty(action) {
        if (!EditorState.hasUnsavedChanges) {
            action()
            return
        }
        _pendingAfterUnsaved = action
        unsavedDialog.openDialog()
    }

    function openProject() {
        confirmIfDirty(function () {
            const url = FileDialogs.openFile(qsTr("Open Project"), root.projectFilter)
            if (!root._urlIsEmpty(url))
                EditorState.loadProject(url)
        })
    }

    function requestNewProject() {
        confirmIfDirty(function () { EditorState.newProject() })
    }

    function openRecent(path) {
        confirmIfDirty(function () { EditorState.openRecentProject(path) })
    }

    // True when the project is clean after the attempt: false after a cancelled Save As, a refused
    // or failed write, or while the question about a newer project's file waits, so that a caller
    // does not go on.
    function saveProject() {
        const path = EditorState.currentProjectPath
        let url = ""
        if (path && path.length > 0) {
            url = EditorState.fileUrl(path)
        } else {
            url = FileDialogs.saveFile(qsTr("Save Project"), root.projectFilter, "tovel")
            if (_urlIsEmpty(url))
                return false
        }
        if (_askBeforeOverNewer(url, function () { EditorState.saveProject(url) }))
            return false
        EditorState.saveProject(url)
        return !EditorState.hasUnsavedChanges
    }

    // A copy with every media file inside, always to a path asked for: it is another file than the
    // working save.
    function packageProject() {
        const url = FileDialogs.saveFile(qsTr("Save Shareable Copy"), root.projectFilter, "tovel")
        if (_urlIsEmpty(url) || _askBeforeOverNewer(url, function () { EditorState.packageProject(url) }))
            return
        EditorState.packageProject(url)
    }

    // A newer version of Tovel wrote the file at url: saving over it loses what this version does
    // not know, so the user is asked first, and save runs only on their yes. True when asking.
    function _askBeforeOverNewer(url, save) {
        const version = EditorState.newerDocumentVersionAt(url)
        if (!(version > 0))
            return false
        _pendingOverNewer = save
        const name = decodeURIComponent(String(url).replace(/\/+$/, "").split("/").pop())
        newerVersionDialog.openFor(name, version)
        return true
    }

    function _saveOverNewer() {
        const save = _pendingOverNewer
        _pendingOverNewer = null
        newerVersionDialog.close()
        if (!save)
            return
        save()
        // The unsaved-changes prompt's Save asked this question: what waited goes on once saved.
        if (unsavedDialog.visible && !EditorState.hasUnsavedChanges)
            _runPendingAction()
    }

    // An empty timeline has nothing to export: refused before any file is asked for.
    function exportVideo() {
        if (!(EditorState.durationSeconds > 0)) {
            Toasts.warning(qsTr("Timeline is empty"))
            return
        }
        exportDialog.openDialog()
    }

    // The add-on manager and the update dialog belong to the main window.
    function _callWindow(name) {
        const window = Window.window
        if (window && typeof window[name] === "function")
            window[name]()
    }

    function _runPendingAction() {
        const action = _pendingAfterUnsaved
        _pendingAfterUnsaved = null
        // Closing may report a rejection; the slot is already empty then.
        unsavedDialog.close()
        if (action)
            action()
    }

    Connections {
        target: EditorState
        function onProjectNameChanged() { root.projectName = EditorState.projectName }
        function onExportInProgressChanged() {
            if (EditorState.exportInProgress) {
                root.exportProgressDismissed = false
                exportProgressDialog.openDialog()
            }
        }
        function onSaveRequested() { root.saveProject() }
        function onOpenRequested() { root.openProject() }
        function onNewProjectRequested() { root.requestNewProject() }
    }

    ExportDialog { id: exportDialog; objectName: "exportDialog" }
    ExportProgressDialog {
        id: exportProgressDialog
        objectName: "exportProgressDialog"
        onClosed: {
            if (EditorState.exportInProgress)
                root.exportProgressDismissed = true
        }
    }
    ProjectPropertiesDialog { id: projectPropertiesDialog; objectName: "projectPropertiesDialog" }
    PackageProgressDialog { id: packageProgressDialog; objectName: "packageProgressDialog" }
    UnsavedChangesDialog {
        id: unsavedDialog
        objectName: "unsavedDialog"
        onSaveChosen: {
            if (root.saveProject())
                root._runPendingAction()
        }
        onDiscardChosen: root._runPendingAction()
        onRejected: root._pendingAfterUnsaved = null
    }
    NewerVersionDialog {
        id: newerVersionDialog
        objectName: "newerVersionDialog"
        onSaveChosen: root._saveOverNewer()
        onRejected: root._pendingOverNewer = null
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: Theme.borderWidth
        color: Theme.panelBorder
        opacity: 0.5
    }

    RowLayout {
        id: headerRow
        x: Theme.pagePadding
        width: Math.max(0, root.width - 2 * Theme.pagePadding)
        height: root.height
        spacing: Theme.spacingLg

        // ---- left: the project pill and the save button
        Row {
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.spacingLg

            Rectangle {
                id: projectsButton
                objectName: "projectsButton"

                readonly property bool open: recentPopup.visible
                readonly property bool saved: !EditorState.hasUnsavedChanges

                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(projectsRow.implicitWidth + 2 * Theme.spacingXl, 260)
                height: 32
                radius: Theme.radiusPill
                color: projectsArea.containsMouse || open ? Theme.popoverHover : Theme.accent
                clip: true

                Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Projects")
                Accessible.description: !saved ? qsTr("Unsaved changes")
                                      : (EditorState.currentProjectPath || "").length === 0 ? qsTr("Not saved yet")
                                      : qsTr("All changes saved")

                Row {
                    id: projectsRow
                    x: Theme.spacingXl
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacingMd

                    Rectangle {
                        objectName: "saveStateDot"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: projectsButton.saved ? Theme.constructive : Theme.destructive
                    }
                    Text {
                        id: projectNameText
                        objectName: "projectNameText"
                        readonly property real maxTextWidth: 260 - 2 * Theme.spacingXl - 8 - Theme.iconSizeSm - 2 * Theme.spacingMd
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, maxTextWidth)
                        text: root.projectName
                        color: Theme.foreground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeSm
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                    }
                    IconGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: Theme.icons.chevronDown
                        iconSize: Theme.iconSizeSm
                        iconColor: Theme.mutedForeground
                    }
                }

                ThemedToolTip {
                    objectName: "projectsTooltip"
                    visible: projectsArea.containsMouse && !projectsButton.open
                    text: projectsButton.saved ? qsTr("Projects — click to switch or start new")
                                               : qsTr("Unsaved changes — click to switch or start new")
                }

                MouseArea {
                    id: projectsArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: recentPopup.open()
                }

                RecentProjectsPopup {
                    id: recentPopup
                    objectName: "recentPopup"
                    x: 0
                    y: projectsButton.height + Theme.spacingMd
                    onOpenFileRequested: root.openProject()
                    onNewProjectRequested: root.requestNewProject()
                    onOpenRecentRequested: (path) => root.openRecent(path)
                    onPackageRequested: root.packageProject()
                    onPropertiesRequested: projectPropertiesDialog.openDialog()
                }
            }

            IconButton {
                id: saveButton
                objectName: "saveButton"
                anchors.verticalCenter: parent.verticalCenter
                glyph: Theme.icons.save
                variant: "ghost"
                // Re-read when a shortcut is rebound.
                property string _saveKeys: { EditorState.actions; return EditorState.shortcutFor("save") }
                tooltip: _saveKeys.length > 0 ? qsTr("Save project (%1)").arg(_saveKeys) : qsTr("Save project")
                onClicked: root.saveProject()
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }

        // ---- right: the global actions
        Row {
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.spacingLg

            IconButton {
                objectName: "extrasButton"
                anchors.verticalCenter: parent.verticalCenter
                glyph: Theme.icons.puzzle
                variant: "ghost"
                tooltip: qsTr("Extras")
                onClicked: root._callWindow("openAddonManager")
            }

            Item {
                objectName: "updateButton"
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconButtonSize
                height: Theme.iconButtonSize
                visible: Updates.updateAvailable

                IconButton {
                    anchors.fill: parent
                    glyph: Theme.icons.download
                    variant: "ghost"
                    tooltip: qsTr("Tovel %1 is available").arg(Updates.latestVersion)
                    onClicked: root._callWindow("openUpdateDialog")
                }
                Rectangle {
                    objectName: "updateDot"
                    anchors.right: parent.right
                    anchors.rightMargin: 3
                    anchors.top: parent.top
                    anchors.topMargin: 3
                    width: 8
                    height: 8
                    radius: width / 2
                    color: Theme.primary
                    border.width: Theme.borderWidth
                    border.color: Theme.panelBackground
                }
            }

            Rectangle {
                id: exportProgressBadge
                objectName: "exportProgressBadge"
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.iconButtonSize
                height: Theme.iconButtonSize
                radius: width / 2
                color: badgeMouse.containsMouse ? Theme.popoverHover : "transparent"
                opacity: EditorState.exportInProgress && root.exportProgressDismissed ? 1 : 0
                visible: opacity > 0

                Behavior on opacity { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }

                CircularProgress {
                    anchors.centerIn: parent
                    size: Theme.iconSizeXl
                    strokeWidth: 3
                    value: EditorState.exportProgress
                }
                ThemedToolTip {
                    objectName: "badgeTooltip"
                    visible: badgeMouse.containsMouse
                    text: qsTr("Export in progress (%1%) — click to view").arg(Math.round(EditorState.exportProgress * 100))
                }
                MouseArea {
                    id: badgeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        root.exportProgressDismissed = false
                        exportProgressDialog.openDialog()
                    }
                }
            }

            Rectangle {
                id: exportButton
                objectName: "exportButton"

                readonly property bool busy: EditorState.exportInProgress

                anchors.verticalCenter: parent.verticalCenter
                width: exportRow.implicitWidth + Theme.spacing3xl
                height: 32
                radius: Theme.radiusMd
                color: Theme.exportGlow
                opacity: busy ? 0.55 : 1
                scale: exportMouse.pressed && !busy ? 0.97 : 1

                Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
                Behavior on scale { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Export video")

                Rectangle {
                    id: exportBody
                    objectName: "exportBody"
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: exportButton.radius - 2
                    opacity: exportButton.busy ? 1 : exportMouse.pressed ? 0.85 : exportMouse.containsMouse ? 1 : 0.94
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: Theme.exportGradientTop }
                        GradientStop { position: 1.0; color: Theme.exportGradientBottom }
                    }

                    Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                    Row {
                        id: exportRow
                        anchors.centerIn: parent
                        spacing: Theme.spacingMd

                        IconGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: Theme.icons.upload
                            iconSize: Theme.iconSizeMd
                            iconColor: Theme.primaryForeground
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Export")
                            color: Theme.primaryForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                            font.weight: Font.Medium
                        }
                        Text {
                            objectName: "exportPercentage"
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: exportButton.busy
                            // Fixed, so that the ticking figure moves nothing in the bar.
                            width: visible ? 34 : 0
                            horizontalAlignment: Text.AlignRight
                            text: Math.round(EditorState.exportProgress * 100) + "%"
                            color: Theme.primaryForeground
                            font.family: Theme.monoFontFamily
                            font.pixelSize: Theme.fontSizeSm
                        }
                    }
                }

                ThemedToolTip {
                    objectName: "exportTooltip"
                    visible: exportMouse.containsMouse
                    text: exportButton.busy ? qsTr("Export already in progress") : qsTr("Export video")
                }

                MouseArea {
                    id: exportMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: exportButton.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
                    onClicked: {
                        if (!exportButton.busy)
                            root.exportVideo()
                    }
                }
            }

            IconButton {
                objectName: "themeToggle"
                anchors.verticalCenter: parent.verticalCenter
                glyph: Theme.darkMode ? Theme.icons.sun : Theme.icons.moon
                variant: "ghost"
                tooltip: Theme.darkMode ? qsTr("Switch to light mode") : qsTr("Switch to dark mode")
                onClicked: Theme.toggleDarkMode()
            }
        }
    }
}
