import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The start-up prompts: the recovery dialog first, 150 ms after the window is complete, and the
// layout chooser 120 ms after that or after every new project, never while recovery is available or
// the recovery dialog shows, never twice at once.
Item {
    id: root

    WindowTestCase {
        name: "MainPrompts"

        function test_timers() {
            openMain()
            const recoveryTimer = find("recoveryOpenTimer")
            const chooserTimer = find("layoutChooserOpenTimer")
            compare(recoveryTimer.interval, 150)
            compare(recoveryTimer.repeat, true)
            compare(chooserTimer.interval, 120)
            compare(chooserTimer.repeat, false)
        }

        function test_withoutAutosaveTheChooserFollows_data() {
            return [
                { tag: "layout not chosen", chosen: false, opens: true },
                { tag: "layout chosen", chosen: true, opens: false }
            ]
        }

        function test_withoutAutosaveTheChooserFollows(data) {
            EditorState.projectLayoutChosen = data.chosen
            openMain()
            const chooser = find("layoutChooserDialog")
            compare(find("recoveryOpenTimer").running, false)
            compare(find("layoutChooserOpenTimer").running, true, "counting down from the completed window")
            compare(chooser.visible, false, "not at once")
            if (data.opens) {
                tryCompare(chooser, "visible", true)
                // The first-launch mode: decided later, not closed by Escape or a press outside.
                compare(chooser.rejectText, "Decide later")
                compare(chooser.closePolicy, Popup.NoAutoClose)
            } else {
                tryCompare(find("layoutChooserOpenTimer"), "running", false)
                wait(100)
                compare(chooser.visible, false)
            }
            compare(find("recoveryDialog").visible, false)
        }

        // A window that makes its panels after its first frame: nothing of them, and no prompt
        // counting down, until they are made; then the prompt of the case follows over them.
        function test_deferredPanelsComeBeforeThePrompts_data() {
            return [
                { tag: "chooser", recovery: false, timer: "layoutChooserOpenTimer", dialog: "layoutChooserDialog" },
                { tag: "recovery", recovery: true, timer: "recoveryOpenTimer", dialog: "recoveryDialog" }
            ]
        }

        function test_deferredPanelsComeBeforeThePrompts(data) {
            EditorState.recoveryAvailable = data.recovery
            EditorState.projectLayoutChosen = false
            openMain({ panelsDeferred: true })
            for (const name of ["editorHeader", "assetsPanel", "previewPanel", "propertiesPanel", "timelinePanel"])
                compare(findChild(window, name), null, name)
            // Shown, and then given the panels, as the program does after the first frame.
            window.visibility = Window.Hidden
            window.visibility = Window.Windowed
            compare(find("recoveryOpenTimer").running, false)
            compare(find("layoutChooserOpenTimer").running, false)
            compare(find(data.dialog).visible, false)
            window.panelsDeferred = false
            for (const name of ["editorHeader", "assetsPanel", "previewPanel", "propertiesPanel", "timelinePanel"])
                verify(findChild(window, name) !== null, name)
            compare(find(data.timer).running, true)
            tryCompare(find(data.dialog), "visible", true)
        }

        // choice: the recovery dialog's button; chooser: whether the layout chooser follows it.
        function test_recoveryComesFirst_data() {
            return [
                { tag: "New session", choice: "reject", chooser: true, call: "discardAutosave" },
                { tag: "Restore", choice: "accept", chooser: false, call: "restoreAutosave" }
            ]
        }

        function test_recoveryComesFirst(data) {
            EditorState.recoveryAvailable = true
            EditorState.projectLayoutChosen = false
            openMain()
            const recovery = find("recoveryDialog")
            const chooser = find("layoutChooserDialog")
            compare(recovery.visible, false, "not at once")
            compare(find("recoveryOpenTimer").running, true)
            compare(find("layoutChooserOpenTimer").running, false)
            tryCompare(recovery, "visible", true)
            compare(recovery.closePolicy, Popup.NoAutoClose)
            // The chooser stays away while the recovery dialog shows, whatever announces itself.
            EditorState.projectLayoutChosenChanged()
            wait(300)
            compare(chooser.visible, false)
            tryCompare(recovery, "opened", true)
            mouseClick(data.choice === "accept" ? acceptButton(recovery) : rejectButton(recovery))
            compare(EditorState.callsTo(data.call).length, 1)
            tryCompare(recovery, "visible", false)
            if (data.chooser) {
                tryCompare(chooser, "visible", true)
            } else {
                wait(400)
                compare(chooser.visible, false)
            }
        }

        function test_aRecoveryThatStaysAvailableBringsNoPrompt() {
            // A restore that failed: the recovery stays, so neither prompt comes back by itself.
            EditorState.recoveryAvailable = true
            EditorState.projectLayoutChosen = false
            openMain()
            const recovery = find("recoveryDialog")
            tryCompare(recovery, "opened", true)
            recovery.close()
            tryCompare(recovery, "visible", false)
            wait(500)
            compare(recovery.visible, false)
            compare(find("layoutChooserDialog").visible, false)
        }

        function test_aDialogThatCannotShowIsTriedTwentyTimes() {
            EditorState.recoveryAvailable = true
            openMain({ visible: false })
            const recovery = find("recoveryDialog")
            const timer = find("recoveryOpenTimer")
            // Without a window to open in, the dialog never becomes visible; each attempt says so.
            recovery.parent = null
            for (let i = 0; i < 20; ++i)
                ignoreWarning(/cannot find any window to open popup in/)
            timer.start()
            tryCompare(timer, "running", false, 6000)
            compare(timer.attempts, 20)
            wait(400)
            compare(recovery.visible, false)
            // A change of the window's visibility starts it again: the count is spent, one attempt.
            ignoreWarning(/cannot find any window to open popup in/)
            window.visible = true
            tryCompare(timer, "running", true)
            tryCompare(timer, "running", false)
            compare(timer.attempts, 21)
            wait(400)
        }

        function test_everyNewProjectOffersTheChooser() {
            openMain()
            const chooser = find("layoutChooserDialog")
            const timer = find("layoutChooserOpenTimer")
            tryCompare(timer, "running", false)
            compare(chooser.visible, false)
            EditorState.newProject()
            compare(timer.running, true)
            compare(chooser.visible, false)
            tryCompare(chooser, "visible", true)
            rejectButton(chooser).clicked()
            tryCompare(chooser, "visible", false)
            // Announced again although the value stays false: offered again.
            EditorState.newProject()
            tryCompare(chooser, "visible", true)
            compare(find("recoveryDialog").visible, false)
        }

        function test_aNewProjectRestartsTheCountdown() {
            openMain()
            const timer = find("layoutChooserOpenTimer")
            tryCompare(timer, "running", false)
            EditorState.newProject()
            wait(70)
            EditorState.newProject()
            // 120 ms after the first but only 50 after the second: still counting.
            wait(60)
            compare(timer.running, true)
            compare(find("layoutChooserDialog").visible, false)
            tryCompare(find("layoutChooserDialog"), "visible", true)
        }

        function test_noChooserWhileRecoveryIsAvailable() {
            openMain()
            const chooser = find("layoutChooserDialog")
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            EditorState.recoveryAvailable = true
            EditorState.projectLayoutChosen = false
            EditorState.projectLayoutChosenChanged()
            tryCompare(find("recoveryDialog"), "visible", true)
            wait(300)
            compare(chooser.visible, false)
        }

        function test_chooserFromTheSettings() {
            openMain()
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            window.openLayoutChooser()
            const chooser = find("layoutChooserDialog")
            compare(chooser.visible, true)
            compare(chooser.rejectText, "Cancel")
            verify(chooser.closePolicy & Popup.CloseOnEscape)
            verify(chooser.closePolicy & Popup.CloseOnPressOutside)
            // The rule leaves an open chooser alone: never twice at once.
            EditorState.projectLayoutChosen = false
            window.promptLayoutChooserIfNeeded()
            compare(chooser.rejectText, "Cancel")
        }

        // The dialogs are made when first needed: none at start but the prompt of the case, and each
        // then opens from its own trigger without having been looked up before.
        function test_dialogsMadeOnFirstNeed_data() {
            return [
                { tag: "recovery at start", recovery: true, dialog: "recoveryDialog" },
                { tag: "captions generated", dialog: "subtitleProgressDialog",
                  trigger: () => { EditorState.subtitleGenerating = true },
                  end: () => { EditorState.subtitleGenerating = false } },
                { tag: "missing extras", dialog: "missingAddonsDialog",
                  trigger: () => EditorState.missingAddons([{ id: "pack.one", name: "Pack one" }]) },
                { tag: "update notes", dialog: "updateDialog", trigger: () => window.openUpdateDialog() },
                { tag: "extras", dialog: "addonManagerDialog", trigger: () => window.openAddonManager() }
            ]
        }

        function test_dialogsMadeOnFirstNeed(data) {
            EditorState.recoveryAvailable = !!data.recovery
            EditorState.projectLayoutChosen = true
            openMain()
            const all = ["projectSetupDialog", "layoutChooserDialog", "recoveryDialog", "subtitleProgressDialog",
                         "addonManagerDialog", "missingAddonsDialog", "updateDialog", "jobQuitDialog"]
            for (const name of all) {
                if (name !== data.dialog)
                    compare(findChild(window, name), null, name + " made at start")
            }
            if (data.trigger)
                data.trigger()
            tryVerify(() => { const d = findChild(window, data.dialog); return d !== null && d.visible }, 5000,
                      data.dialog + " shown")
            compare(window.dialog(data.dialog), findChild(window, data.dialog), "one of each")
            if (data.end) {
                data.end()
                tryCompare(findChild(window, data.dialog), "visible", false)
            }
        }
    }
}
