import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The header's project-file flows and its one unsaved-changes gate, with scripted file dialogs:
// new, open, recent, save and Save As, the shareable copy and export, from the header's controls,
// the switcher and the controller's key requests alike; and the prompt itself (its text, buttons,
// focus, Return, Enter and Escape).
Item {
    id: root
    width: 1280
    height: 700

    Component {
        id: headerComponent
        EditorHeader { width: root.width }
    }

    Component {
        id: promptComponent
        UnsavedChangesDialog {}
    }

    WindowTestCase {
        name: "ProjectActions"

        property var header: null

        function prepare() {
            header = createTemporaryObject(headerComponent, root)
        }

        function prompt() {
            return find("unsavedDialog", header)
        }

        function button(name) {
            return find(name, prompt().contentItem)
        }

        function fileDialogCalls() {
            return FileDialogs.calls.map(c => c.name + ": " + c.args[0])
        }

        function waitOpen() {
            tryCompare(prompt(), "opened", true)
        }

        function test_aCleanProjectRunsAtOnce_data() {
            return [
                { tag: "new", run: () => header.requestNewProject(), calls: ["newProject"], dialogs: [] },
                { tag: "open, picked", answers: ["file:///p/a.tovel"], run: () => header.openProject(), calls: ["loadProject"],
                  dialogs: ["openFile: Open Project"] },
                { tag: "open, cancelled", answers: [""], run: () => header.openProject(), calls: [], dialogs: ["openFile: Open Project"] },
                { tag: "recent", run: () => header.openRecent("/p/b.tovel"), calls: ["openRecentProject"], dialogs: [] }
            ]
        }

        function test_aCleanProjectRunsAtOnce(data) {
            FileDialogs.answers = data.answers ? data.answers : []
            data.run()
            compare(prompt().visible, false)
            compare(EditorState.callNames(), data.calls)
            compare(fileDialogCalls(), data.dialogs)
            if (data.tag === "open, picked") {
                compare(String(EditorState.calls[0].args[0]), "file:///p/a.tovel")
                compare(FileDialogs.calls[0].args[1], ["Tovel project (*.tovel)"])
            }
            if (data.tag === "recent")
                compare(EditorState.calls[0].args, ["/p/b.tovel"])
        }

        function test_dirtyOpen() {
            EditorState.hasUnsavedChanges = true
            header.openProject()
            compare(prompt().visible, true)
            compare(FileDialogs.calls.length, 0, "the prompt comes first")
            waitOpen()
            // Cancel: nothing.
            mouseClick(button("cancelButton"))
            tryCompare(prompt(), "visible", false)
            compare(FileDialogs.calls.length, 0)
            compare(header._pendingAfterUnsaved, null)
            // Don't Save, then the open dialog is cancelled: the dirty project stays as it was.
            header.openProject()
            waitOpen()
            FileDialogs.answers = [""]
            mouseClick(button("discardButton"))
            compare(fileDialogCalls(), ["openFile: Open Project"])
            compare(EditorState.callNames(), [])
            compare(EditorState.hasUnsavedChanges, true, "the header does not clear the flag")
            tryCompare(prompt(), "visible", false)
            // Don't Save, a file picked: loaded.
            header.openProject()
            waitOpen()
            FileDialogs.answers = ["file:///p/c.tovel"]
            mouseClick(button("discardButton"))
            compare(EditorState.callNames(), ["loadProject"])
            compare(String(EditorState.calls[0].args[0]), "file:///p/c.tovel")
        }

        function test_saveAsCancelledKeepsTheRecentEntryPending() {
            EditorState.hasUnsavedChanges = true
            header.openRecent("/p/recent.tovel")
            waitOpen()
            FileDialogs.answers = [""]
            mouseClick(button("saveButton"))
            compare(FileDialogs.calls.map(c => c.args), [["Save Project", ["Tovel project (*.tovel)"], "tovel"]])
            compare(EditorState.callNames(), [])
            compare(prompt().visible, true)
            verify(header._pendingAfterUnsaved !== null)
            // Save again with a path: written, the prompt closes, then the recent project opens.
            let openWhenRecentRuns = null
            EditorState.callsChanged.connect(() => {
                if (EditorState.callNames().indexOf("openRecentProject") >= 0 && openWhenRecentRuns === null)
                    openWhenRecentRuns = prompt().opened
            })
            FileDialogs.answers = ["file:///p/saved.tovel"]
            mouseClick(button("saveButton"))
            compare(EditorState.callNames(), ["saveProject", "openRecentProject"])
            compare(String(EditorState.calls[0].args[0]), "file:///p/saved.tovel")
            compare(EditorState.calls[1].args, ["/p/recent.tovel"])
            compare(openWhenRecentRuns, false, "the prompt closes before the action runs")
            compare(header._pendingAfterUnsaved, null)
            tryCompare(prompt(), "visible", false)
        }

        function test_aFailedWriteKeepsThePromptAndItsAction() {
            EditorState.hasUnsavedChanges = true
            EditorState.currentProjectPath = "/p/film.tovel"
            EditorState.saveSucceeds = false
            header.requestNewProject()
            waitOpen()
            mouseClick(button("saveButton"))
            compare(EditorState.callNames(), ["fileUrl", "saveProject"])
            compare(FileDialogs.calls.length, 0)
            compare(prompt().visible, true)
            // Don't Save still runs what waited.
            mouseClick(button("discardButton"))
            compare(EditorState.callNames(), ["fileUrl", "saveProject", "newProject"])
        }

        // key: what the user presses while the prompt is open, with the focus where the test puts it.
        function test_promptKeys_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, calls: ["fileUrl", "saveProject", "newProject"] },
                { tag: "Enter", key: Qt.Key_Enter, calls: ["fileUrl", "saveProject", "newProject"] },
                { tag: "Return with Don't Save focused", key: Qt.Key_Return, focus: "discardButton", calls: ["fileUrl", "saveProject", "newProject"] },
                { tag: "Return with Cancel focused", key: Qt.Key_Return, focus: "cancelButton", calls: ["fileUrl", "saveProject", "newProject"] },
                { tag: "Escape", key: Qt.Key_Escape, calls: [] }
            ]
        }

        function test_promptKeys(data) {
            EditorState.hasUnsavedChanges = true
            EditorState.currentProjectPath = "/p/film.tovel"
            header.requestNewProject()
            waitOpen()
            if (data.focus)
                button(data.focus).forceActiveFocus()
            keyClick(data.key)
            compare(EditorState.callNames(), data.calls)
            tryCompare(prompt(), "visible", false)
            compare(header._pendingAfterUnsaved, null)
        }

        function test_aPressOutsideDoesNothing() {
            EditorState.hasUnsavedChanges = true
            header.requestNewProject()
            waitOpen()
            mouseClick(root, 20, 680)
            wait(100)
            compare(prompt().visible, true)
            verify(header._pendingAfterUnsaved !== null)
        }

        function test_theLatestRequestWaits() {
            EditorState.hasUnsavedChanges = true
            header.openProject()
            waitOpen()
            header.openRecent("/p/other.tovel")
            compare(prompt().visible, true)
            mouseClick(button("discardButton"))
            compare(FileDialogs.calls.length, 0, "the open request was replaced")
            compare(EditorState.callNames(), ["openRecentProject"])
        }

        function test_thePrompt() {
            EditorState.hasUnsavedChanges = true
            EditorState.projectName = "Harbour"
            header.requestNewProject()
            const dialog = prompt()
            compare(dialog.title, "Unsaved changes")
            compare(dialog.preferredWidth, 440)
            compare(dialog.showFooter, false)
            compare(dialog.closePolicy, Popup.CloseOnEscape)
            compare(find("unsavedText", dialog.contentItem).text, "“Harbour” has unsaved changes. Save before continuing?")
            EditorState.projectName = ""
            compare(find("unsavedText", dialog.contentItem).text, "“Untitled project” has unsaved changes. Save before continuing?")
            waitOpen()
            compare(button("saveButton").activeFocus, true, "Save takes the focus")
            // Don't Save at the left edge; Cancel, then Save, at the right.
            const discard = button("discardButton")
            const cancel = button("cancelButton")
            const save = button("saveButton")
            compare(discard.variant, "destructive")
            compare(cancel.variant, "secondary")
            compare(save.variant, "primary")
            const left = (item) => item.mapToItem(dialog.contentItem, 0, 0).x
            compare(left(discard), 0)
            verify(left(cancel) < left(save))
            compare(Math.round(left(save) + save.width), Math.round(dialog.contentItem.width))
            compare(Math.round(left(save) - (left(cancel) + cancel.width)), 8)
        }

        // The prompt on its own only reports the choice: it saves nothing and closes only on Cancel.
        function test_thePromptOnlyReports_data() {
            return [
                { tag: "Save", button: "saveButton", signals: ["save"], open: true },
                { tag: "Return", key: Qt.Key_Return, signals: ["save"], open: true },
                { tag: "Don't Save", button: "discardButton", signals: ["discard"], open: true },
                { tag: "Cancel", button: "cancelButton", signals: ["rejected"], open: false },
                { tag: "Escape", key: Qt.Key_Escape, signals: ["rejected"], open: false }
            ]
        }

        function test_thePromptOnlyReports(data) {
            EditorState.hasUnsavedChanges = true
            const dialog = createTemporaryObject(promptComponent, root)
            const seen = []
            dialog.saveChosen.connect(() => seen.push("save"))
            dialog.discardChosen.connect(() => seen.push("discard"))
            dialog.rejected.connect(() => seen.push("rejected"))
            dialog.openDialog()
            tryCompare(dialog, "opened", true)
            if (data.button)
                mouseClick(find(data.button, dialog.contentItem))
            else
                keyClick(data.key)
            compare(seen, data.signals)
            compare(EditorState.callNames(), [])
            compare(FileDialogs.calls.length, 0)
            wait(Theme.durationFast + 50)
            compare(dialog.visible, data.open)
        }

        function test_saveProject_data() {
            return [
                { tag: "with a file", path: "/p/film.tovel", dirty: true, result: true, calls: ["fileUrl", "saveProject"], dialogs: 0 },
                { tag: "with a file, clean", path: "/p/film.tovel", dirty: false, result: true, calls: ["fileUrl", "saveProject"], dialogs: 0 },
                { tag: "with a file, failed", path: "/p/film.tovel", dirty: true, fails: true, result: false, calls: ["fileUrl", "saveProject"], dialogs: 0 },
                { tag: "never saved", path: "", dirty: true, answers: ["file:///p/new.tovel"], result: true, calls: ["saveProject"], dialogs: 1 },
                { tag: "never saved, cancelled", path: "", dirty: true, answers: [""], result: false, calls: [], dialogs: 1 }
            ]
        }

        function test_saveProject(data) {
            EditorState.currentProjectPath = data.path
            EditorState.hasUnsavedChanges = data.dirty
            EditorState.saveSucceeds = !data.fails
            FileDialogs.answers = data.answers ? data.answers : []
            compare(header.saveProject(), data.result)
            compare(EditorState.callNames(), data.calls)
            compare(FileDialogs.calls.length, data.dialogs)
            if (data.path.length > 0)
                compare(String(EditorState.callsTo("saveProject")[0].args[0]), "file://" + data.path)
        }

        function newerDialog() {
            return find("newerVersionDialog", header)
        }

        function newerButton(name) {
            return find(name, newerDialog().contentItem)
        }

        // A file that a newer version wrote loses what this version does not know when it is saved
        // over: the save asks first and writes only on a yes; a copy elsewhere asks nothing.
        function test_aSaveOverANewerProjectAsksFirst_data() {
            return [
                { tag: "save, cancelled", run: () => header.saveProject(), answer: "cancelButton", calls: ["fileUrl"] },
                { tag: "save, Escape", run: () => header.saveProject(), key: Qt.Key_Escape, calls: ["fileUrl"] },
                { tag: "save, Space on the focused button", run: () => header.saveProject(), key: Qt.Key_Space, calls: ["fileUrl"] },
                { tag: "save, agreed", run: () => header.saveProject(), answer: "saveOverButton", calls: ["fileUrl", "saveProject"] },
                { tag: "save as over it, agreed", path: "", answers: ["file:///p/film.tovel"], run: () => header.saveProject(),
                  answer: "saveOverButton", calls: ["saveProject"] },
                { tag: "a copy over it, agreed", answers: ["file:///p/film.tovel"], run: () => header.packageProject(),
                  answer: "saveOverButton", calls: ["packageProject"] },
                { tag: "a copy elsewhere", answers: ["file:///p/copy.tovel"], run: () => header.packageProject(),
                  calls: ["packageProject"], asks: false },
                { tag: "another file", path: "/p/other.tovel", run: () => header.saveProject(), calls: ["fileUrl", "saveProject"],
                  asks: false }
            ]
        }

        function test_aSaveOverANewerProjectAsksFirst(data) {
            EditorState.currentProjectPath = data.path !== undefined ? data.path : "/p/film.tovel"
            EditorState.hasUnsavedChanges = true
            EditorState.newerDocumentVersions = { "/p/film.tovel": 4 }
            FileDialogs.answers = data.answers ? data.answers : []
            const result = data.run()
            if (data.asks === false) {
                compare(newerDialog().visible, false)
                compare(EditorState.callNames(), data.calls)
                return
            }
            compare(newerDialog().visible, true)
            compare(EditorState.callsTo("saveProject").length + EditorState.callsTo("packageProject").length, 0,
                    "nothing written before the answer")
            if (result !== undefined)
                compare(result, false, "the save is not done while the question waits")
            tryCompare(newerDialog(), "opened", true)
            compare(newerDialog().title, "Save over a newer project?")
            compare(find("newerVersionText", newerDialog().contentItem).text,
                    "“film.tovel” was saved by a newer version of Tovel (project version 4). Saving over it leaves out what "
                    + "this version does not know. To keep the file as it is, use “Save with media…” to save a copy elsewhere.")
            compare(newerButton("cancelButton").activeFocus, true, "the safe answer has the focus")
            compare(newerButton("saveOverButton").variant, "destructive")
            if (data.answer)
                mouseClick(newerButton(data.answer))
            else
                keyClick(data.key)
            compare(EditorState.callNames(), data.calls)
            tryCompare(newerDialog(), "visible", false)
            compare(header._pendingOverNewer, null)
        }

        // The prompt's Save asks too; what waited runs only once the file is written.
        function test_thePromptsSaveOverANewerProjectGoesOnOnlyOnAYes() {
            EditorState.hasUnsavedChanges = true
            EditorState.currentProjectPath = "/p/film.tovel"
            EditorState.newerDocumentVersions = { "/p/film.tovel": 5 }
            header.requestNewProject()
            waitOpen()
            mouseClick(button("saveButton"))
            tryCompare(newerDialog(), "opened", true)
            compare(find("newerVersionText", newerDialog().contentItem).text.indexOf("(project version 5)") > 0, true)
            compare(EditorState.callNames(), ["fileUrl"])
            // No: nothing is written and the prompt keeps its action.
            mouseClick(newerButton("cancelButton"))
            tryCompare(newerDialog(), "visible", false)
            compare(prompt().visible, true)
            verify(header._pendingAfterUnsaved !== null)
            // Save again and yes: written over, the prompt closes, then the new project.
            mouseClick(button("saveButton"))
            tryCompare(newerDialog(), "opened", true)
            mouseClick(newerButton("saveOverButton"))
            compare(EditorState.callNames(), ["fileUrl", "fileUrl", "saveProject", "newProject"])
            tryCompare(prompt(), "visible", false)
            compare(header._pendingAfterUnsaved, null)
        }

        function test_theSaveButtonSaves() {
            EditorState.currentProjectPath = "/p/film.tovel"
            mouseClick(find("saveButton", header))
            compare(EditorState.callNames(), ["fileUrl", "saveProject"])
        }

        function test_shareableCopyAlwaysAsks_data() {
            return [
                { tag: "saved project", path: "/p/film.tovel", answers: ["file:///p/copy.tovel"], calls: ["packageProject"] },
                { tag: "dirty, never saved", dirty: true, path: "", answers: ["file:///p/copy.tovel"], calls: ["packageProject"] },
                { tag: "cancelled", path: "/p/film.tovel", answers: [""], calls: [] }
            ]
        }

        function test_shareableCopyAlwaysAsks(data) {
            EditorState.currentProjectPath = data.path
            EditorState.hasUnsavedChanges = !!data.dirty
            FileDialogs.answers = data.answers
            header.packageProject()
            compare(prompt().visible, false, "no gate: the copy is of the project as it is")
            compare(FileDialogs.calls.map(c => c.args), [["Save Shareable Copy", ["Tovel project (*.tovel)"], "tovel"]])
            compare(EditorState.callNames(), data.calls)
        }

        function test_controllerRequests_data() {
            return [
                { tag: "save", signal: "saveRequested", calls: ["fileUrl", "saveProject"] },
                { tag: "open", signal: "openRequested", calls: [], dialogs: ["openFile: Open Project"] },
                { tag: "new", signal: "newProjectRequested", calls: ["newProject"] },
                { tag: "new, dirty", signal: "newProjectRequested", dirty: true, calls: [], prompt: true }
            ]
        }

        function test_controllerRequests(data) {
            EditorState.currentProjectPath = "/p/film.tovel"
            EditorState.hasUnsavedChanges = !!data.dirty
            EditorState[data.signal]()
            compare(EditorState.callNames(), data.calls)
            compare(fileDialogCalls(), data.dialogs ? data.dialogs : [])
            compare(prompt().visible, !!data.prompt)
        }

        // The switcher's signals and where they lead.
        function test_switcherRequests_data() {
            return [
                { tag: "new", signal: "newProjectRequested", args: [], calls: ["newProject"] },
                { tag: "open", signal: "openFileRequested", args: [], calls: [], dialogs: ["openFile: Open Project"] },
                { tag: "recent", signal: "openRecentRequested", args: ["/p/x.tovel"], calls: ["openRecentProject"] },
                { tag: "shareable copy", signal: "packageRequested", args: [], calls: [], dialogs: ["saveFile: Save Shareable Copy"] },
                { tag: "properties", signal: "propertiesRequested", args: [], calls: [], properties: true }
            ]
        }

        function test_switcherRequests(data) {
            const popup = find("recentPopup", header)
            popup[data.signal].apply(popup, data.args)
            compare(EditorState.callNames(), data.calls)
            compare(fileDialogCalls(), data.dialogs ? data.dialogs : [])
            compare(find("projectPropertiesDialog", header).visible, !!data.properties)
        }

        function test_exportVideoOpensTheExportDialog() {
            EditorState.hasUnsavedChanges = true
            EditorState.durationSeconds = 4
            header.exportVideo()
            compare(find("exportDialog", header).visible, true)
            compare(prompt().visible, false)
        }

        // Nothing to export: refused at once with the one reason, before any file is asked for.
        function test_anEmptyTimelineIsNotExported() {
            Toasts.clear()
            mouseClick(find("exportButton", header))
            compare(find("exportDialog", header).visible, false)
            compare(fileDialogCalls(), [])
            compare(EditorState.callsTo("exportWithSettings"), [])
            compare(toastTexts(), ["warning: Timeline is empty"])
        }
    }
}
