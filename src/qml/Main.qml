import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tovel

// The editor's one main window: the header bar over a vertical split whose upper row holds the
// assets, preview and properties panels and whose lower pane is the timeline; a fullscreen preview
// mode; the application-level dialogs and tool windows; the close gate; the start-up prompts
// (recovery first, then the layout choice); the editor's shortcuts; and every controller outcome
// shown as a toast.
ApplicationWindow {
    id: window

    property bool previewFullscreen: false
    property int _preFullscreenVisibility: Window.Windowed
    // Set once the unsaved-changes prompt has been resolved, so that the next close goes through.
    property bool forceClose: false
    // A quit confirmed during an export or a shareable copy: the window closes once the job has
    // stopped, so that no unfinished file is left behind and nothing runs on while the engine goes.
    property bool _quitWhenJobsEnd: false
    // While set, the window shows only its colour and its panels are not yet made: the program sets
    // it at start and clears it once that first frame is on screen.
    property bool panelsDeferred: false

    width: 1280
    height: 800
    minimumWidth: Theme.windowMinimumWidth
    minimumHeight: Theme.windowMinimumHeight
    visible: true
    title: "Pelmark Tovel"
    color: Theme.appBackground

    // ---- functions other components reach through Window.window

    function togglePreviewFullscreen() {
        if (previewFullscreen) {
            previewFullscreen = false
            visibility = _preFullscreenVisibility
        } else {
            _preFullscreenVisibility = visibility
            previewFullscreen = true
            visibility = Window.FullScreen
        }
    }

    function configureAndAddAsset(assetIndex, runner) {
        if (!EditorState.shouldConfigureProjectForAsset(assetIndex))
            runner()
        else
            dialog("projectSetupDialog").openForAsset(assetIndex, runner)
    }

    function promptLayoutChooserIfNeeded() {
        if (EditorState.recoveryAvailable || EditorState.projectLayoutChosen)
            return
        if (_dialogShown("layoutChooserDialog") || _dialogShown("recoveryDialog"))
            return
        dialog("layoutChooserDialog").openChooser()
    }

    function openLayoutChooser() {
        dialog("layoutChooserDialog").openFromSettings()
    }

    // The tool windows are made when first opened: the noise-removal window's media player starts
    // the platform's media framework and its threads, which an editor that never opens it does not
    // need before its first frame. The window of that object name, made if it is not yet.
    // Each tool window's loader by the window's name.
    readonly property var _toolWindowLoaders: ({
        "segmentationWindow": segmentationLoader,
        "denoiseWindow": denoiseLoader,
        "speedCurveWindow": speedCurveLoader
    })

    function toolWindow(name) {
        const loader = _toolWindowLoaders.hasOwnProperty(name) ? _toolWindowLoaders[name] : null
        if (!loader)
            return null
        loader.active = true
        return loader.item
    }

    function openSegmentation(track, clip, startSeconds, durationSeconds) {
        toolWindow("segmentationWindow").openFor(track, clip, startSeconds, durationSeconds)
    }

    function openDenoise(track, clip, durationSeconds) {
        toolWindow("denoiseWindow").openFor(track, clip, durationSeconds)
    }

    function openSpeedCurve(track, clip) {
        toolWindow("speedCurveWindow").openFor(track, clip)
    }

    function openAddonManager(kind) {
        if (kind === undefined)
            dialog("addonManagerDialog").open()
        else
            dialog("addonManagerDialog").openForKind(kind)
    }

    function openUpdateDialog() {
        dialog("updateDialog").open()
    }

    // The dialogs are made when first needed, as children of the window (found by their object
    // names from then on): made at start, their trees and bindings held memory for prompts most
    // sessions never show.
    property var _dialogs: ({})
    readonly property var _dialogComponents: ({
        "projectSetupDialog": projectSetupDialogComponent,
        "layoutChooserDialog": layoutChooserDialogComponent,
        "recoveryDialog": recoveryDialogComponent,
        "subtitleProgressDialog": subtitleProgressDialogComponent,
        "addonManagerDialog": addonManagerDialogComponent,
        "missingAddonsDialog": missingAddonsDialogComponent,
        "updateDialog": updateDialogComponent,
        "jobQuitDialog": jobQuitDialogComponent
    })

    // The dialog of that object name, made if it is not yet; null for a name that is none of them.
    function dialog(name) {
        if (_dialogs.hasOwnProperty(name))
            return _dialogs[name]
        if (!_dialogComponents.hasOwnProperty(name))
            return null
        const made = _dialogComponents[name].createObject(window)
        if (made)
            _dialogs[name] = made
        return made
    }

    // Whether that dialog is made and on screen; asking makes none.
    function _dialogShown(name) {
        return _dialogs.hasOwnProperty(name) && _dialogs[name].visible
    }

    function promptRecoveryIfNeeded() {
        if (!EditorState.recoveryAvailable || _dialogShown("recoveryDialog"))
            return
        dialog("recoveryDialog").open()
    }

    // ---- close gate

    function _jobsRunning() {
        return EditorState.exportInProgress || EditorState.packaging
    }

    function _stopJobsAndQuit() {
        _quitWhenJobsEnd = true
        if (EditorState.exportInProgress)
            EditorState.cancelExport()
        if (EditorState.packaging)
            EditorState.cancelPackage()
        _closeIfJobsEnded()
    }

    function _closeIfJobsEnded() {
        if (!_quitWhenJobsEnd || _jobsRunning())
            return
        _quitWhenJobsEnd = false
        Qt.callLater(window.close)
    }

    onClosing: (close) => {
        // A running job is asked about first; the unsaved work after it has stopped.
        if (_jobsRunning()) {
            close.accepted = false
            if (!_quitWhenJobsEnd && !_dialogShown("jobQuitDialog"))
                dialog("jobQuitDialog").openFor(EditorState.exportInProgress ? "export" : "package")
            return
        }
        if (forceClose || !EditorState.hasUnsavedChanges)
            return
        close.accepted = false
        panelsDeferred = false
        panelsLoader.item.header.confirmIfDirty(function () {
            // Quitting writes no recovery file for work the user declined to keep.
            EditorState.discardUnsavedChanges()
            window.forceClose = true
            window.close()
        })
    }

    // ---- the start-up prompts

    // Over the panels: when they come after the first frame, the prompts wait for them.
    function _startPrompts() {
        if (EditorState.recoveryAvailable)
            recoveryOpenTimer.start()
        else
            layoutChooserOpenTimer.start()
    }

    Component.onCompleted: {
        if (!panelsDeferred)
            _startPrompts()
    }

    onPanelsDeferredChanged: {
        if (!panelsDeferred)
            _startPrompts()
    }

    onVisibilityChanged: {
        if (visible && !panelsDeferred && EditorState.recoveryAvailable)
            recoveryOpenTimer.start()
    }

    Timer {
        id: recoveryOpenTimer
        objectName: "recoveryOpenTimer"
        property int attempts: 0
        interval: 150
        repeat: true
        onTriggered: {
            if (!EditorState.recoveryAvailable) {
                stop()
                attempts = 0
                Qt.callLater(window.promptLayoutChooserIfNeeded)
                return
            }
            window.promptRecoveryIfNeeded()
            if (window._dialogShown("recoveryDialog")) {
                stop()
                return
            }
            attempts += 1
            if (attempts >= 20)
                stop()
        }
    }

    Timer {
        id: layoutChooserOpenTimer
        objectName: "layoutChooserOpenTimer"
        interval: 120
        onTriggered: window.promptLayoutChooserIfNeeded()
    }

    // ---- the controller's outcomes

    // A job's end sets the status line just before its finished signal, whose toast tells the same
    // outcome: the status toasts wait for the end of the pass, and a finished signal in that pass
    // drops those that tell its outcome, so that each outcome is shown once. Every other status text
    // of the pass (a project loaded, then a warning about it) is shown, in order, with its own
    // severity.
    property var _pendingStatus: []

    function _statusIsError(text) {
        return /fail|error|could not|unable|invalid|denied|isn['’]t valid|too short|no longer exists|no audio decoded/i.test(text)
    }

    function _queueStatus(text, isError) {
        _pendingStatus = _pendingStatus.concat([{ text: text, error: isError }])
        Qt.callLater(window._showPendingStatus)
    }

    // Drops the pending status texts that a finished signal tells itself: the status line the job
    // has just set, and the signal's own message.
    function _dropPendingStatus(texts) {
        _pendingStatus = _pendingStatus.filter(s => texts.indexOf(s.text) < 0)
    }

    function _showPendingStatus() {
        const pending = _pendingStatus
        _pendingStatus = []
        for (const status of pending) {
            if (status.error)
                Toasts.error(status.text)
            else
                Toasts.info(status.text)
        }
    }

    Connections {
        target: EditorState
        function onOpenSegmentationWindowRequested(track, clip, startSeconds, durationSeconds) {
            window.toolWindow("segmentationWindow").openFor(track, clip, startSeconds, durationSeconds, true)
        }
    }

    Connections {
        target: EditorState

        function onMissingAddons(addons) {
            window.dialog("missingAddonsDialog").openFor(addons)
        }
        // The progress dialog follows the generation by itself once it is made.
        function onSubtitleGeneratingChanged() {
            if (EditorState.subtitleGenerating && !window._dialogs.hasOwnProperty("subtitleProgressDialog"))
                window.dialog("subtitleProgressDialog").open()
        }
        function onExportFinished(success) {
            window._dropPendingStatus([EditorState.lastMessage])
            if (success)
                Toasts.success(qsTr("Export finished."))
            else if (EditorState.lastMessage === "Export cancelled")
                Toasts.info(qsTr("Export cancelled."))
            else if (EditorState.lastMessage && EditorState.lastMessage.length > 0)
                Toasts.error(qsTr("Export failed: %1.").arg(String(EditorState.lastMessage).replace(/\.$/, "")))
            else
                Toasts.error(qsTr("Export failed. Check the save location and free space on your disk."))
        }
        function onPackageFinished(ok, message) {
            window._dropPendingStatus([EditorState.lastMessage, message])
            if (ok)
                Toasts.success(message)
            else
                Toasts.error(qsTr("Couldn't create the shareable copy: %1").arg(message))
        }
        function onSubtitleGenerationFinished(ok, message) {
            window._dropPendingStatus([EditorState.lastMessage, message])
            if (ok)
                Toasts.success(message.length > 0 ? message : qsTr("Captions created."))
            else if (message.length > 0)
                Toasts.error(qsTr("Couldn’t create captions: %1").arg(message))
            else
                Toasts.error(qsTr("Couldn’t create captions."))
        }
        function onLastMessageChanged() {
            const text = EditorState.lastMessage
            if (!text || text.length === 0)
                return
            // The wording tells the severity; the controller flags the failures it does not tell.
            // Refusals worded without a failure word ("isn’t valid", "too short", "no longer exists",
            // "No audio decoded") are errors too.
            window._queueStatus(text, window._statusIsError(text) || EditorState.lastMessageIsError === true)
        }
        function onTransformBlocked(reason) {
            Toasts.warning(reason)
        }
        function onRecoveryChanged() {
            if (EditorState.recoveryAvailable)
                recoveryOpenTimer.start()
            else
                Qt.callLater(window.promptLayoutChooserIfNeeded)
        }
        function onProjectLayoutChosenChanged() {
            if (!EditorState.projectLayoutChosen)
                layoutChooserOpenTimer.restart()
        }
        function onExportInProgressChanged() { window._closeIfJobsEnded() }
        function onPackagingChanged() { window._closeIfJobsEnded() }
    }

    // ---- shortcuts

    function _runAction(id) {
        const timeline = panelsLoader.item ? panelsLoader.item.timeline : null
        if (id === "clearSelection" && timeline && timeline.visible && timeline.timelineTool !== "") {
            // Escape leaves a cut tool first; the selection stays.
            timeline.timelineTool = ""
            return
        }
        EditorState.triggerAction(id)
    }

    function _isEscape(keys) {
        const k = String(keys).toLowerCase()
        return k === "esc" || k === "escape"
    }

    Repeater {
        model: EditorState.actions
        delegate: Item {
            required property var modelData
            width: 0
            height: 0

            Shortcut {
                sequence: modelData.shortcut
                context: Qt.ApplicationShortcut
                // No editor key acts behind a dialog, popup or menu of any window, nor behind a file
                // dialog. Escape closes the innermost open popup first, and in the fullscreen preview
                // it leaves the fullscreen (two shortcuts of one key would both stay silent). While a
                // title is typed on the canvas its keys are the text's.
                enabled: ShortcutGate.editorKeysFree && EditorState.inlineTextEditing !== true
                         && !(window._isEscape(modelData.shortcut) && (window.previewFullscreen || !ShortcutGate.escapeFree))
                onActivated: window._runAction(modelData.id)
            }
        }
    }

    Shortcut {
        sequence: "Esc"
        enabled: window.previewFullscreen && ShortcutGate.escapeFree
        onActivated: window.togglePreviewFullscreen()
    }

    // ---- layout

    // The handle of both splits (its parent): a bar across the split with a three-dot grip that
    // gives way to a solid fill while the handle is hovered or dragged.
    Component {
        id: splitHandle

        Rectangle {
            id: handle
            objectName: "splitHandle"
            readonly property bool across: parent ? parent.orientation === Qt.Vertical : false
            readonly property bool inUse: T.SplitHandle.hovered || T.SplitHandle.pressed

            implicitWidth: across ? (parent ? parent.width : 0) : Theme.spacingMd
            implicitHeight: across ? Theme.spacingMd : (parent ? parent.height : 0)
            color: T.SplitHandle.pressed ? Theme.primary : T.SplitHandle.hovered ? Theme.panelBorder : "transparent"

            Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

            Grid {
                objectName: "splitGrip"
                anchors.centerIn: parent
                rows: handle.across ? 1 : 3
                columns: handle.across ? 3 : 1
                spacing: Theme.spacingSm
                opacity: handle.inUse ? 0 : 1

                Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                Repeater {
                    model: 3
                    Rectangle { width: 2; height: 2; radius: 1; color: Theme.panelBorder }
                }
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: handle.across ? Qt.SplitVCursor : Qt.SplitHCursor
            }
        }
    }

    // The header over the panels. The program makes them once the window has shown its first
    // frame, so that the window is on screen at once; anything else that makes the window gets
    // them at once.
    Loader {
        id: panelsLoader
        objectName: "panelsLoader"
        anchors.fill: parent
        active: !window.panelsDeferred
        sourceComponent: panels
    }

    Component {
        id: panels

        Column {
            id: column
            readonly property Item header: editorHeader
            readonly property Item timeline: timelinePanel
            spacing: 0

            EditorHeader {
                id: editorHeader
                objectName: "editorHeader"
                width: column.width
                visible: !window.previewFullscreen
            }

            Item {
                id: body
                objectName: "body"
                width: column.width
                height: Math.max(0, column.height - (window.previewFullscreen ? 0 : Theme.headerHeight))

                SplitView {
                    id: outerSplit
                    objectName: "outerSplit"
                    anchors.fill: parent
                    anchors.leftMargin: window.previewFullscreen ? 0 : Theme.pagePadding
                    anchors.rightMargin: window.previewFullscreen ? 0 : Theme.pagePadding
                    anchors.bottomMargin: window.previewFullscreen ? 0 : Theme.pagePadding
                    anchors.topMargin: 0
                    orientation: Qt.Vertical
                    spacing: Theme.panelGap
                    handle: splitHandle

                    SplitView {
                        id: innerSplit
                        objectName: "innerSplit"
                        // The split's own height by id: inside a split a pane's parent is the split's
                        // content item, whose height these would then follow. Never below 0, also
                        // while the window is smaller than its padding.
                        readonly property real _h: Math.max(0, outerSplit.height)
                        orientation: Qt.Horizontal
                        spacing: Theme.panelGap
                        handle: splitHandle
                        SplitView.preferredHeight: window.previewFullscreen ? _h : 0.5 * _h
                        SplitView.minimumHeight: window.previewFullscreen ? _h : Math.min(_h, 0.3 * _h)
                        SplitView.maximumHeight: window.previewFullscreen ? _h : Math.max(Math.min(_h, 0.3 * _h), 0.85 * _h)

                        AssetsPanel {
                            id: assetsPanel
                            objectName: "assetsPanel"
                            visible: !window.previewFullscreen
                            SplitView.preferredWidth: Math.max(0, 0.25 * innerSplit.width)
                            SplitView.minimumWidth: Math.min(200, Math.max(0, 0.2 * innerSplit.width))
                        }
                        PreviewPanel {
                            id: previewPanel
                            objectName: "previewPanel"
                            previewFullscreen: window.previewFullscreen
                            SplitView.fillWidth: true
                            SplitView.minimumWidth: Math.min(320, Math.max(0, 0.3 * innerSplit.width))
                            onFullscreenRequested: window.togglePreviewFullscreen()
                        }
                        PropertiesPanel {
                            id: propertiesPanel
                            objectName: "propertiesPanel"
                            visible: !window.previewFullscreen
                            SplitView.preferredWidth: Math.max(0, 0.25 * innerSplit.width)
                            SplitView.minimumWidth: Math.min(240, Math.max(0, 0.2 * innerSplit.width))
                            onBrowseEffectsRequested: assetsPanel.showTab("effects")
                            onBrowseAudioEffectsRequested: assetsPanel.showTab("sounds")
                        }
                    }

                    TimelinePanel {
                        id: timelinePanel
                        objectName: "timelinePanel"
                        visible: !window.previewFullscreen
                        propertiesTab: propertiesPanel.currentTabId
                        SplitView.preferredHeight: Math.max(0, 0.5 * outerSplit.height)
                        SplitView.minimumHeight: Math.min(140, Math.max(0, 0.2 * outerSplit.height))
                    }
                }
            }
        }
    }

    ToastHost {}

    // ---- dialogs and tool windows, one of each

    Component {
        id: projectSetupDialogComponent
        ProjectSetupDialog { objectName: "projectSetupDialog" }
    }
    Component {
        id: layoutChooserDialogComponent
        LayoutChooserDialog { objectName: "layoutChooserDialog" }
    }
    Component {
        id: recoveryDialogComponent
        RecoveryDialog {
            objectName: "recoveryDialog"
            onClosed: Qt.callLater(window.promptLayoutChooserIfNeeded)
        }
    }
    Component {
        id: subtitleProgressDialogComponent
        SubtitleProgressDialog { objectName: "subtitleProgressDialog" }
    }
    Component {
        id: addonManagerDialogComponent
        AddonManagerDialog { objectName: "addonManagerDialog" }
    }
    Component {
        id: missingAddonsDialogComponent
        MissingAddonsDialog { objectName: "missingAddonsDialog" }
    }
    Component {
        id: updateDialogComponent
        UpdateDialog { objectName: "updateDialog" }
    }
    Loader {
        id: segmentationLoader
        active: false
        sourceComponent: SegmentationWindow { objectName: "segmentationWindow"; transientParent: window }
    }
    Loader {
        id: denoiseLoader
        active: false
        sourceComponent: DenoiseWindow { objectName: "denoiseWindow"; transientParent: window }
    }
    Loader {
        id: speedCurveLoader
        active: false
        sourceComponent: SpeedCurveWindow { objectName: "speedCurveWindow"; transientParent: window }
    }

    // Asked before quitting while an export or a shareable copy runs.
    Component {
        id: jobQuitDialogComponent
        ThemedDialog {
            id: jobQuitDialog
            objectName: "jobQuitDialog"

            property string job: "export"

            function openFor(which) {
                job = which
                open()
            }

            title: job === "export" ? qsTr("Export in progress") : qsTr("Shareable copy in progress")
            acceptText: qsTr("Stop and quit")
            acceptVariant: "destructive"
            rejectText: qsTr("Keep working")
            acceptOnReturn: false

            onAccepted: window._stopJobsAndQuit()

            contentItem: ThemedLabel {
                size: "sm"
                text: jobQuitDialog.job === "export"
                      ? qsTr("Quitting stops the export, and its unfinished file is deleted.")
                      : qsTr("Quitting stops the shareable copy, and its unfinished file is deleted.")
            }
        }
    }
}
