import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The window's routing of the controller's outcomes to toasts and dialogs, its functions for the
// panels, and the editor's shortcuts.
Item {
    id: root

    WindowTestCase {
        name: "MainMessages"

        function prepare() {
            openMain()
        }

        // before: the status line when the signal comes; emit: the signal and its arguments.
        function test_routing_data() {
            return [
                { tag: "export finished", emit: ["exportFinished", true], toasts: ["success: Export finished."] },
                { tag: "export cancelled", before: "Export cancelled", emit: ["exportFinished", false], toasts: ["info: Export cancelled."] },
                { tag: "export cancelled, other wording", before: "Export cancelled.", emit: ["exportFinished", false],
                  toasts: ["error: Export failed: Export cancelled."] },
                { tag: "export failed", before: "Could not open the encoder", emit: ["exportFinished", false],
                  toasts: ["error: Export failed: Could not open the encoder."] },
                { tag: "shareable copy ready", emit: ["packageFinished", true, "Shareable copy ready"], toasts: ["success: Shareable copy ready"] },
                { tag: "shareable copy failed", emit: ["packageFinished", false, "No space left on device"],
                  toasts: ["error: Couldn't create the shareable copy: No space left on device"] },
                { tag: "captions with a message", emit: ["subtitleGenerationFinished", true, "Subtitles generated"], toasts: ["success: Subtitles generated"] },
                { tag: "captions without a message", emit: ["subtitleGenerationFinished", true, ""], toasts: ["success: Captions created."] },
                { tag: "captions failed", emit: ["subtitleGenerationFinished", false, "No speech detected"],
                  toasts: ["error: Couldn’t create captions: No speech detected"] },
                { tag: "captions failed without a message", emit: ["subtitleGenerationFinished", false, ""], toasts: ["error: Couldn’t create captions."] },
                { tag: "blocked transform", emit: ["transformBlocked", "Turn on Auto keyframes to move this"],
                  toasts: ["warning: Turn on Auto keyframes to move this"] }
            ]
        }

        function test_routing(data) {
            if (data.before) {
                EditorState.lastMessage = data.before
                settle()
                Toasts.clear()
            }
            const signal = EditorState[data.emit[0]]
            signal.apply(EditorState, data.emit.slice(1))
            settle()
            compare(toastTexts(), data.toasts)
        }

        // The status line: its wording tells errors from information; the flag marks the rest.
        function test_statusLine_data() {
            return [
                { tag: "empty", text: "", toasts: [] },
                { tag: "clip added", text: "Clip added", toasts: ["info: Clip added"] },
                { tag: "could not", text: "Could not write subtitle file", toasts: ["error: Could not write subtitle file"] },
                { tag: "invalid", text: "Invalid project file", toasts: ["error: Invalid project file"] },
                { tag: "fail inside a word", text: "Export failed", toasts: ["error: Export failed"] },
                { tag: "error in capitals", text: "DECODER ERROR", toasts: ["error: DECODER ERROR"] },
                { tag: "unable", text: "Unable to open the file", toasts: ["error: Unable to open the file"] },
                { tag: "denied", text: "Access denied", toasts: ["error: Access denied"] },
                { tag: "recovered", text: "Recovered unsaved work", toasts: ["info: Recovered unsaved work"] },
                { tag: "invalid save location", text: "That save location isn’t valid", toasts: ["error: That save location isn’t valid"] },
                { tag: "invalid save location, plain apostrophe", text: "That save location isn't valid", toasts: ["error: That save location isn't valid"] },
                { tag: "no audio decoded", text: "No audio decoded", toasts: ["error: No audio decoded"] },
                { tag: "clip too short", text: "Clip is too short to process", toasts: ["error: Clip is too short to process"] },
                { tag: "clip gone", text: "The clip no longer exists", toasts: ["error: The clip no longer exists"] },
                { tag: "no speech is information", text: "No speech detected", toasts: ["info: No speech detected"] },
                { tag: "flagged by the controller", text: "No speech detected", error: true, toasts: ["error: No speech detected"] }
            ]
        }

        function test_statusLine(data) {
            EditorState.lastMessageIsError = !!data.error
            EditorState.lastMessage = data.text
            settle()
            compare(toastTexts(), data.toasts)
        }

        // The end of a job comes as its status text and then its finished signal, in one pass, as
        // the controller sends them: the outcome is shown once, by the finished signal's toast.
        function test_oneToastPerOutcome_data() {
            return [
                { tag: "export complete", status: "Export complete", emit: ["exportFinished", true],
                  toasts: ["success: Export finished."] },
                { tag: "export cancelled", status: "Export cancelled", emit: ["exportFinished", false],
                  toasts: ["info: Export cancelled."] },
                { tag: "export failed", status: "Could not open the output file", error: true, emit: ["exportFinished", false],
                  toasts: ["error: Export failed: Could not open the output file."] },
                { tag: "invalid export location", status: "That save location isn’t valid", emit: ["exportFinished", false],
                  toasts: ["error: Export failed: That save location isn’t valid."] },
                { tag: "shareable copy ready", status: "Shareable copy ready", emit: ["packageFinished", true, "Shareable copy ready"],
                  toasts: ["success: Shareable copy ready"] },
                { tag: "shareable copy failed", status: "cannot write x.tovel: the folder /gone does not exist", error: true,
                  emit: ["packageFinished", false, "cannot write x.tovel: the folder /gone does not exist"],
                  toasts: ["error: Couldn't create the shareable copy: cannot write x.tovel: the folder /gone does not exist"] },
                { tag: "shareable copy cancelled", status: "Cancelled", emit: ["packageFinished", false, "Cancelled"],
                  toasts: ["error: Couldn't create the shareable copy: Cancelled"] },
                { tag: "captions", status: "Subtitles generated", emit: ["subtitleGenerationFinished", true, "Subtitles generated"],
                  toasts: ["success: Subtitles generated"] }
            ]
        }

        function test_oneToastPerOutcome(data) {
            EditorState.lastMessageIsError = !!data.error
            EditorState.lastMessage = data.status
            const signal = EditorState[data.emit[0]]
            signal.apply(EditorState, data.emit.slice(1))
            settle()
            compare(toastTexts(), data.toasts)
            // The next status text of its own is shown again.
            EditorState.lastMessageIsError = false
            EditorState.lastMessage = "Clip added"
            settle()
            compare(toastTexts(), data.toasts.concat(["info: Clip added"]))
        }

        // Several status texts in one pass, as the controller sets them while it opens a project:
        // each is its own toast, in order, with its own severity. A finished signal in the pass
        // drops only the texts that tell its outcome; its toast comes at once, the status texts at
        // the end of the pass. statuses: [text, flagged as an error by the controller].
        function test_statusTextsOfOnePass_data() {
            const newer = "“film.tovel” was saved by a newer version of Tovel (project version 4): what this version "
                        + "does not know is not shown, and saving over the file leaves it out"
            const media = "This project’s media changed: take.mp4 is missing"
            return [
                { tag: "loaded, then a newer version", statuses: [["Project loaded"], [newer]],
                  toasts: ["info: Project loaded", "info: " + newer] },
                { tag: "loaded, then its media changed", statuses: [["Project loaded"], [media, true]],
                  toasts: ["info: Project loaded", "error: " + media] },
                { tag: "three, an error first", statuses: [["Could not read subtitle file"], ["Clip added"], ["Project saved"]],
                  toasts: ["error: Could not read subtitle file", "info: Clip added", "info: Project saved"] },
                { tag: "a text, another, the first again", statuses: [["Clip added"], ["Project saved"], ["Clip added"]],
                  toasts: ["info: Clip added", "info: Project saved", "info: Clip added"] },
                { tag: "an export's end after another text", statuses: [["Project saved"], ["Export complete"]],
                  emit: ["exportFinished", true], toasts: ["success: Export finished.", "info: Project saved"] },
                { tag: "a failed copy after another text", statuses: [["Project loaded"], ["No space left on device", true]],
                  emit: ["packageFinished", false, "No space left on device"],
                  toasts: ["error: Couldn't create the shareable copy: No space left on device", "info: Project loaded"] },
                { tag: "captions after another text", statuses: [["Clip added"], ["Subtitles generated"]],
                  emit: ["subtitleGenerationFinished", true, "Subtitles generated"],
                  toasts: ["success: Subtitles generated", "info: Clip added"] }
            ]
        }

        function test_statusTextsOfOnePass(data) {
            for (const status of data.statuses) {
                EditorState.lastMessageIsError = !!status[1]
                EditorState.lastMessage = status[0]
            }
            if (data.emit) {
                const signal = EditorState[data.emit[0]]
                signal.apply(EditorState, data.emit.slice(1))
            }
            settle()
            compare(toastTexts(), data.toasts)
        }

        // A finished signal with the status text unchanged (a second export that ends alike) hides
        // no later status text.
        function test_aFinishedSignalAloneHidesNothingLater() {
            EditorState.exportFinished(true)
            EditorState.lastMessage = "Project saved"
            settle()
            compare(toastTexts(), ["success: Export finished.", "info: Project saved"])
        }

        function test_missingAddonsOpenTheirDialog() {
            const rows = [{ id: "fonts.display", name: "Display fonts", version: "1.0", kinds: ["fonts"] }]
            EditorState.missingAddons(rows)
            const dialog = find("missingAddonsDialog")
            compare(dialog.visible, true)
            compare(dialog.addons, rows)
            compare(Addons.calls, [{ name: "refresh", args: [false] }])
        }

        function test_controllerOpensTheCutOutWindow() {
            EditorState.openSegmentationWindowRequested(1, 2, 3.5, 4.25)
            const cutOut = find("segmentationWindow")
            tryCompare(cutOut, "visible", true)
            compare([cutOut.trackIndex, cutOut.clipIndex, cutOut.clipStartSeconds, cutOut.clipDurationSeconds], [1, 2, 3.5, 4.25])
            cutOut.close()
        }

        function test_toolWindowsOpenForTheirClip() {
            window.openDenoise(0, 3, 12.5)
            const denoise = find("denoiseWindow")
            tryCompare(denoise, "visible", true)
            compare([denoise.trackIndex, denoise.clipIndex, denoise.clipDurationSeconds], [0, 3, 12.5])
            window.openSpeedCurve(2, 1)
            const speed = find("speedCurveWindow")
            tryCompare(speed, "visible", true)
            compare([speed.trackIndex, speed.clipIndex], [2, 1])
            window.openSegmentation(1, 0, 2, 6)
            tryCompare(find("segmentationWindow"), "visible", true)
            for (const w of [denoise, speed, find("segmentationWindow")])
                w.close()
        }

        // arg: what the caller passes; only a missing argument opens the manager plainly, on the
        // category it had.
        function test_addonManager_data() {
            return [
                { tag: "no argument", filter: "stickers" },
                { tag: "fonts", arg: "fonts", filter: "fonts" },
                { tag: "empty string", arg: "", filter: "all" },
                { tag: "null", arg: null, filter: "all" }
            ]
        }

        function test_addonManager(data) {
            const dialog = find("addonManagerDialog")
            dialog.kindFilter = "stickers"
            if (data.tag === "no argument")
                window.openAddonManager()
            else
                window.openAddonManager(data.arg)
            compare(dialog.visible, true)
            compare(dialog.kindFilter, data.filter, "openForKind or the plain open")
        }

        function test_extrasButtonOpensTheManager() {
            const dialog = find("addonManagerDialog")
            dialog.kindFilter = "stickers"
            mouseClick(find("extrasButton"))
            compare(dialog.visible, true)
            compare(dialog.kindFilter, "stickers", "opened without a kind")
        }

        // configure: the controller's answer for the asset; choice: the setup dialog's button.
        function test_configureAndAddAsset_data() {
            return [
                { tag: "no setup needed", configure: false, runs: 1, calls: ["shouldConfigureProjectForAsset"] },
                { tag: "setup accepted", configure: true, choice: "accept", runs: 1,
                  calls: ["shouldConfigureProjectForAsset", "setProjectSetup", "markProjectLayoutChosen"] },
                { tag: "setup rejected", configure: true, choice: "reject", runs: 0, calls: ["shouldConfigureProjectForAsset"] }
            ]
        }

        function test_configureAndAddAsset(data) {
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            EditorState.configureForAsset = data.configure
            let runs = 0
            window.configureAndAddAsset(4, () => { runs += 1 })
            const setup = find("projectSetupDialog")
            compare(setup.visible, data.configure)
            if (data.configure) {
                compare(setup.assetIndex, 4)
                tryCompare(setup, "opened", true)
                mouseClick(data.choice === "accept" ? acceptButton(setup) : rejectButton(setup))
            }
            compare(runs, data.runs)
            compare(EditorState.callNames(), data.calls)
            if (data.choice === "accept")
                compare(EditorState.callsTo("setProjectSetup")[0].args, [1080, 1920, 25])
        }

        function test_updateDialog() {
            window.openUpdateDialog()
            compare(find("updateDialog").visible, true)
        }

        // keys: what the user presses; action: what reaches the controller.
        function test_shortcuts_data() {
            return [
                { tag: "Ctrl+Z", key: Qt.Key_Z, modifiers: Qt.ControlModifier, action: "undo" },
                { tag: "Ctrl+Shift+Z", key: Qt.Key_Z, modifiers: Qt.ControlModifier | Qt.ShiftModifier, action: "redo" },
                { tag: "S", key: Qt.Key_S, modifiers: Qt.NoModifier, action: "split" },
                { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier, action: "playPause" },
                { tag: "Delete", key: Qt.Key_Delete, modifiers: Qt.NoModifier, action: "delete" },
                { tag: "Alt+Right", key: Qt.Key_Right, modifiers: Qt.AltModifier, action: "nudgeRight" },
                { tag: "Escape", key: Qt.Key_Escape, modifiers: Qt.NoModifier, action: "clearSelection" }
            ]
        }

        function test_shortcuts(data) {
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            activate()
            keyClick(data.key, data.modifiers)
            compare(EditorState.callsTo("triggerAction").map(c => c.args[0]), [data.action])
        }

        function test_escapeLeavesACutToolFirst() {
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            activate()
            const timeline = find("timelinePanel")
            timeline.timelineTool = "split"
            keyClick(Qt.Key_Escape)
            compare(timeline.timelineTool, "")
            compare(EditorState.callsTo("triggerAction").length, 0, "the selection stays")
            keyClick(Qt.Key_Escape)
            compare(EditorState.callsTo("triggerAction").map(c => c.args[0]), ["clearSelection"])
        }

        // An open popup takes Escape before the editor's key and before the fullscreen's.
        function test_escapeGoesToTheOpenPopup_data() {
            return [
                { tag: "switcher", popup: "recentPopup" },
                { tag: "dialog", popup: "updateDialog" },
                { tag: "dialog in the fullscreen preview", popup: "updateDialog", fullscreen: true }
            ]
        }

        function test_escapeGoesToTheOpenPopup(data) {
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            activate()
            if (data.fullscreen)
                window.togglePreviewFullscreen()
            const popup = find(data.popup)
            popup.open()
            tryCompare(popup, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false)
            compare(EditorState.callsTo("triggerAction").length, 0)
            compare(window.previewFullscreen, !!data.fullscreen)
            // Closed, the key is the editor's again (or the fullscreen's).
            keyClick(Qt.Key_Escape)
            if (data.fullscreen)
                compare(window.previewFullscreen, false)
            else
                compare(EditorState.callsTo("triggerAction").map(c => c.args[0]), ["clearSelection"])
        }

        function test_theProjectKeysReachTheHeader() {
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            EditorState.currentProjectPath = "/projects/film.tovel"
            activate()
            keyClick(Qt.Key_S, Qt.ControlModifier)
            compare(EditorState.callNames(), ["triggerAction", "fileUrl", "saveProject"])
            compare(String(EditorState.callsTo("saveProject")[0].args[0]), "file:///projects/film.tovel")
            // A clean project: New goes through at once.
            keyClick(Qt.Key_N, Qt.ControlModifier)
            compare(EditorState.callNames().slice(3), ["triggerAction", "newProject"])
        }

        function test_aReboundShortcutTakesEffectAtOnce() {
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            activate()
            EditorState.setShortcut("undo", "Ctrl+U")
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(EditorState.callsTo("triggerAction").length, 0, "the old key is free")
            keyClick(Qt.Key_U, Qt.ControlModifier)
            compare(EditorState.callsTo("triggerAction").map(c => c.args[0]), ["undo"])
            // Application-wide: also while a tool window has the focus.
            window.openDenoise(0, 0, 5)
            const denoise = find("denoiseWindow")
            activate(denoise)
            keyClick(Qt.Key_U, Qt.ControlModifier)
            compare(EditorState.callsTo("triggerAction").map(c => c.args[0]), ["undo", "undo"])
            EditorState.setShortcut("undo", "Ctrl+Alt+Z")
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.AltModifier)
            compare(EditorState.callsTo("triggerAction").map(c => c.args[0]), ["undo", "undo", "undo"])
            denoise.close()
        }
    }
}
