import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// The close gate: a clean project closes at once; unsaved work passes the header's prompt (Save,
// Don't Save, Cancel) with the quit action; a running export or shareable copy is asked about first,
// then cancelled, and the window closes only once the job has stopped.
Item {
    id: root

    WindowTestCase {
        name: "MainClose"

        function unsavedDialog() {
            return find("unsavedDialog")
        }

        function test_aCleanProjectClosesAtOnce() {
            openMain()
            window.close()
            compare(window.visible, false)
            compare(unsavedDialog().visible, false)
            compare(EditorState.callNames(), [])
        }

        function test_cancelKeepsTheWindowAndTheWork() {
            EditorState.hasUnsavedChanges = true
            openMain()
            window.close()
            compare(window.visible, true)
            const prompt = unsavedDialog()
            compare(prompt.visible, true)
            tryCompare(prompt, "opened", true)
            mouseClick(find("cancelButton", prompt.contentItem))
            tryCompare(prompt, "visible", false)
            compare(window.visible, true)
            compare(window.forceClose, false)
            compare(EditorState.hasUnsavedChanges, true)
            compare(EditorState.callNames(), [])
            // Asked again at the next close.
            window.close()
            compare(window.visible, true)
            compare(prompt.visible, true)
        }

        // Closed before its panels are made (the program makes them after the first frame): the
        // unsaved work is still asked about, by the header made for it.
        function test_unsavedWorkIsAskedAboutBeforeThePanelsAreMade() {
            EditorState.hasUnsavedChanges = true
            openMain({ panelsDeferred: true })
            compare(findChild(window, "editorHeader"), null)
            window.close()
            compare(window.visible, true)
            const prompt = unsavedDialog()
            compare(prompt.visible, true)
            tryCompare(prompt, "opened", true)
            mouseClick(find("cancelButton", prompt.contentItem))
            tryCompare(prompt, "visible", false)
            compare(window.visible, true)
            compare(EditorState.callNames(), [])
        }

        // Escape belongs to the open prompt, not to the editor's clear-selection key.
        function test_escapeCancelsThePrompt() {
            EditorState.hasUnsavedChanges = true
            openMain()
            activate()
            window.close()
            const prompt = unsavedDialog()
            tryCompare(prompt, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(prompt, "visible", false)
            compare(window.visible, true)
            compare(EditorState.callNames(), [])
        }

        function test_dontSaveDiscardsThenCloses() {
            EditorState.hasUnsavedChanges = true
            EditorState.currentProjectPath = "/projects/film.tovel"
            openMain()
            window.close()
            const prompt = unsavedDialog()
            tryCompare(prompt, "opened", true)
            let dirtyWhenClosing = null
            window.closing.connect(() => { dirtyWhenClosing = EditorState.hasUnsavedChanges })
            mouseClick(find("discardButton", prompt.contentItem))
            // The dirty flag and the autosave go first, so that quitting leaves no recovery file.
            compare(EditorState.callNames(), ["discardUnsavedChanges"])
            compare(dirtyWhenClosing, false)
            compare(window.forceClose, true)
            compare(window.visible, false)
        }

        function test_saveAsCancelledKeepsTheWindowThenSaveProceeds() {
            EditorState.hasUnsavedChanges = true
            openMain()
            window.close()
            const prompt = unsavedDialog()
            tryCompare(prompt, "opened", true)
            // A project never saved asks for its file; the user cancels that dialog.
            FileDialogs.answers = [""]
            mouseClick(find("saveButton", prompt.contentItem))
            compare(FileDialogs.calls.length, 1)
            compare(FileDialogs.calls[0].name, "saveFile")
            compare(FileDialogs.calls[0].args, ["Save Project", ["Tovel project (*.tovel)"], "tovel"])
            compare(EditorState.callsTo("saveProject").length, 0)
            compare(prompt.visible, true)
            compare(window.visible, true)
            // Save again, with a file this time: written, the prompt closes and the quit goes on.
            FileDialogs.answers = ["file:///projects/new.tovel"]
            mouseClick(find("saveButton", prompt.contentItem))
            compare(EditorState.callsTo("saveProject").length, 1)
            compare(String(EditorState.callsTo("saveProject")[0].args[0]), "file:///projects/new.tovel")
            compare(EditorState.callNames().indexOf("discardUnsavedChanges") > EditorState.callNames().indexOf("saveProject"), true)
            compare(window.visible, false)
        }

        function test_aFailedSaveKeepsThePrompt() {
            EditorState.hasUnsavedChanges = true
            EditorState.currentProjectPath = "/projects/film.tovel"
            EditorState.saveSucceeds = false
            openMain()
            window.close()
            const prompt = unsavedDialog()
            tryCompare(prompt, "opened", true)
            mouseClick(find("saveButton", prompt.contentItem))
            compare(EditorState.callsTo("saveProject").length, 1)
            compare(FileDialogs.calls.length, 0, "a project with a file is saved to it")
            compare(prompt.visible, true)
            compare(window.visible, true)
            // The reason reached the user.
            settle()
            compare(toastTexts(), ["error: Could not write the project file"])
        }

        // job: what runs while the user quits; property and cancel: the controller's flag and call.
        function test_aRunningJobIsAskedAbout_data() {
            return [
                { tag: "export", flag: "exportInProgress", cancel: "cancelExport", title: "Export in progress",
                  text: "Quitting stops the export, and its unfinished file is deleted." },
                { tag: "shareable copy", flag: "packaging", cancel: "cancelPackage", title: "Shareable copy in progress",
                  text: "Quitting stops the shareable copy, and its unfinished file is deleted." }
            ]
        }

        function test_aRunningJobIsAskedAbout(data) {
            EditorState[data.flag] = true
            openMain()
            const ask = find("jobQuitDialog")
            window.close()
            compare(window.visible, true)
            compare(ask.visible, true)
            compare(ask.title, data.title)
            compare(ask.contentItem.text, data.text)
            compare(ask.acceptText, "Stop and quit")
            compare(ask.acceptVariant, "destructive")
            compare(ask.rejectText, "Keep working")
            compare(unsavedDialog().visible, false)
            // Keep working: the job goes on and the window stays.
            tryCompare(ask, "opened", true)
            mouseClick(rejectButton(ask))
            tryCompare(ask, "visible", false)
            compare(EditorState.callNames(), [])
            compare(window.visible, true)
            // Asked again; Return does not stop work.
            window.close()
            compare(ask.visible, true)
            tryCompare(ask, "opened", true)
            activate()
            keyClick(Qt.Key_Return)
            compare(ask.visible, true)
            compare(EditorState.callNames(), [])
            // Stop and quit: the job is cancelled, and the window waits for it to stop.
            mouseClick(acceptButton(ask))
            compare(EditorState.callNames(), [data.cancel])
            compare(window.visible, true)
            tryCompare(ask, "visible", false)
            // A close meanwhile neither asks again nor goes through.
            window.close()
            compare(window.visible, true)
            compare(ask.visible, false)
            wait(100)
            compare(window.visible, true)
            // The job's completion: the window closes.
            EditorState[data.flag] = false
            if (data.flag === "exportInProgress")
                EditorState.exportFinished(false)
            else
                EditorState.packageFinished(false, "Cancelled")
            tryCompare(window, "visible", false)
            compare(EditorState.callNames(), [data.cancel])
        }

        function test_unsavedWorkIsAskedAboutOnceTheJobHasStopped() {
            EditorState.exportInProgress = true
            EditorState.hasUnsavedChanges = true
            openMain()
            const ask = find("jobQuitDialog")
            window.close()
            compare(ask.visible, true)
            compare(unsavedDialog().visible, false)
            tryCompare(ask, "opened", true)
            mouseClick(acceptButton(ask))
            compare(EditorState.callNames(), ["cancelExport"])
            EditorState.exportInProgress = false
            EditorState.exportFinished(false)
            tryCompare(unsavedDialog(), "visible", true)
            compare(window.visible, true)
            tryCompare(unsavedDialog(), "opened", true)
            mouseClick(find("discardButton", unsavedDialog().contentItem))
            compare(window.visible, false)
            compare(EditorState.callNames(), ["cancelExport", "discardUnsavedChanges"])
        }

        // The two prompts of a quit, written as screenshots in dark and light mode.
        function test_screenshots_data() {
            return [ { tag: "dark", scheme: ColorSchemeSource.Dark }, { tag: "light", scheme: ColorSchemeSource.Light } ]
        }

        function test_screenshots(data) {
            ColorSchemeSource.scheme = data.scheme
            EditorState.exportInProgress = true
            EditorState.exportProgress = 0.37
            EditorState.hasUnsavedChanges = true
            EditorState.projectName = "Harbour walk"
            openMain()
            find("exportProgressDialog").close()
            window.close()
            tryCompare(find("jobQuitDialog"), "opened", true)
            TestSupport.waitForFrame(window.contentItem)
            grabImage(window.contentItem).save(TestSupport.outputDir + "/quit-during-export-" + data.tag + ".png")
            mouseClick(acceptButton(find("jobQuitDialog")))
            // The controller's completion of a cancelled export.
            EditorState.exportInProgress = false
            EditorState.lastMessage = "Export cancelled"
            EditorState.exportFinished(false)
            tryCompare(unsavedDialog(), "opened", true)
            TestSupport.waitForFrame(window.contentItem)
            grabImage(window.contentItem).save(TestSupport.outputDir + "/quit-unsaved-" + data.tag + ".png")
            mouseClick(find("cancelButton", unsavedDialog().contentItem))
        }

        function test_bothJobsAreStopped() {
            EditorState.exportInProgress = true
            EditorState.packaging = true
            openMain()
            const ask = find("jobQuitDialog")
            window.close()
            tryCompare(ask, "opened", true)
            mouseClick(acceptButton(ask))
            compare(EditorState.callNames(), ["cancelExport", "cancelPackage"])
            EditorState.exportInProgress = false
            wait(100)
            compare(window.visible, true, "the shareable copy still runs")
            EditorState.packaging = false
            tryCompare(window, "visible", false)
        }
    }
}
