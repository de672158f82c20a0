import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// Where the editor's keys go: a click leaves them to the editor, a clicked panel takes them back,
// no editor key acts behind a dialog, popup or menu of any window, Escape closes the innermost open
// popup first; and every text that comes from outside is shown as it is, never as markup.
Item {
    id: root

    Component {
        id: menuComponent
        ThemedContextMenu {
            ThemedMenuItem { text: "Rename" }
            ThemedMenuItem { text: "Delete" }
        }
    }

    Component {
        id: dialogComponent
        ThemedDialog {
            title: "Clip speed"
            contentItem: ThemedLabel { text: "Speed" }
        }
    }

    Component {
        id: comboComponent
        ThemedComboBox { x: 20; y: 20; width: 160; model: ["Low", "Medium", "High"] }
    }

    WindowTestCase {
        name: "MainKeys"

        function actions() {
            return EditorState.callsTo("triggerAction").map(c => c.args[0])
        }

        function ready() {
            tryCompare(find("layoutChooserOpenTimer"), "running", false)
            activate()
        }

        // ---- clicks and the focus

        function test_aClickedButtonLeavesSpaceToTheEditor() {
            openMain()
            ready()
            const dark = Theme.darkMode
            mouseClick(find("themeToggle"))
            compare(Theme.darkMode, !dark, "the click switched the theme")
            keyClick(Qt.Key_Space)
            compare(Theme.darkMode, !dark, "Space did not press the toggle again")
            compare(actions(), ["playPause"])
        }

        // A button reached with Tab takes Space; a click on any panel gives the keys back to the editor.
        function test_aClickedPanelTakesTheKeysBack_data() {
            return [
                { tag: "timeline", panel: "timelinePanel" },
                { tag: "preview", panel: "previewPanel" },
                { tag: "assets", panel: "assetsPanel" },
                { tag: "properties", panel: "propertiesPanel" }
            ]
        }

        function test_aClickedPanelTakesTheKeysBack(data) {
            openMain()
            ready()
            const extras = find("extrasButton")
            extras.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const manager = find("addonManagerDialog")
            tryCompare(manager, "opened", true)
            compare(actions(), [], "Space pressed the focused button")
            manager.close()
            tryCompare(manager, "visible", false)
            extras.forceActiveFocus(Qt.TabFocusReason)

            const panel = find(data.panel)
            mouseClick(panel, 12, panel.height - 12)
            verify(panel.activeFocus, "the clicked panel has the keys")
            keyClick(Qt.Key_Space)
            compare(actions(), ["playPause"])
            compare(manager.visible, false)
        }

        // ---- keys behind dialogs, popups and menus

        // open: shows the popup and returns it; keys: what the user presses behind it.
        function test_editorKeysWaitBehindDialogs_data() {
            const keys = [[Qt.Key_Delete, Qt.NoModifier], [Qt.Key_S, Qt.NoModifier], [Qt.Key_Z, Qt.ControlModifier],
                          [Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier], [Qt.Key_N, Qt.ControlModifier],
                          [Qt.Key_G, Qt.NoModifier], [Qt.Key_A, Qt.ControlModifier]]
            return [
                { tag: "unsaved-changes prompt", keys: keys, open: () => {
                    EditorState.hasUnsavedChanges = true
                    find("editorHeader").requestNewProject()
                    return find("unsavedDialog")
                } },
                { tag: "update dialog", keys: keys.concat([[Qt.Key_Space, Qt.NoModifier]]), open: () => {
                    const d = find("updateDialog")
                    d.open()
                    return d
                } },
                { tag: "switcher", keys: keys.concat([[Qt.Key_Space, Qt.NoModifier]]), open: () => {
                    const p = find("recentPopup")
                    p.open()
                    return p
                } },
                { tag: "context menu", keys: keys.concat([[Qt.Key_Space, Qt.NoModifier]]), open: () => {
                    const m = createTemporaryObject(menuComponent, window.contentItem)
                    m.popup(40, 40)
                    return m
                } },
                { tag: "dialog of a tool window", tool: true, keys: keys.concat([[Qt.Key_Space, Qt.NoModifier]]), open: () => {
                    const d = createTemporaryObject(dialogComponent, find("denoiseWindow").contentItem)
                    d.open()
                    return d
                } }
            ]
        }

        function test_editorKeysWaitBehindDialogs(data) {
            openMain()
            ready()
            if (data.tool) {
                window.openDenoise(0, 0, 5)
                activate(find("denoiseWindow"))
            }
            const popup = data.open()
            tryCompare(popup, "opened", true)
            for (const key of data.keys)
                keyClick(key[0], key[1])
            compare(actions(), [], "no editor key acted behind the popup")
            compare(popup.visible, true)
            compare(EditorState.callsTo("newProject").length, 0)
            popup.close()
            tryCompare(popup, "visible", false)
            // Closed, the keys are the editor's again.
            keyClick(Qt.Key_Delete)
            compare(actions(), ["delete"])
            if (data.tool)
                find("denoiseWindow").close()
        }

        // A prompt of the main window waits for its answer also while a tool window has the focus.
        function test_aToolWindowsKeysWaitForThePrompt() {
            openMain()
            ready()
            EditorState.hasUnsavedChanges = true
            find("editorHeader").requestNewProject()
            const prompt = find("unsavedDialog")
            tryCompare(prompt, "opened", true)
            window.openDenoise(0, 0, 5)
            const tool = find("denoiseWindow")
            activate(tool)
            keyClick(Qt.Key_Delete)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(actions(), [])
            prompt.close()
            tryCompare(prompt, "visible", false)
            keyClick(Qt.Key_Delete)
            compare(actions(), ["delete"])
            tool.close()
        }

        // Ctrl+N while the recovery is offered would start a new project and delete the autosave.
        function test_theRecoveryPromptKeepsItsAutosave() {
            EditorState.recoveryAvailable = true
            EditorState.recoveryInfo = { projectName: "Film", savedAt: "today" }
            openMain()
            activate()
            const recovery = find("recoveryDialog")
            tryCompare(recovery, "opened", true)
            keyClick(Qt.Key_N, Qt.ControlModifier)
            keyClick(Qt.Key_Delete)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            keyClick(Qt.Key_Escape)
            compare(actions(), [])
            compare(EditorState.callsTo("newProject").length, 0)
            compare(EditorState.callsTo("discardAutosave").length, 0)
            compare(EditorState.recoveryAvailable, true)
            compare(recovery.visible, true, "only its own buttons close it")
        }

        // ---- Escape and the innermost popup

        function test_escapeClosesTheInnermostPopupFirst_data() {
            return [
                { tag: "context menu of a tool window", tool: true, make: (host) => {
                    const m = createTemporaryObject(menuComponent, host)
                    m.popup(40, 40)
                    return [m]
                } },
                { tag: "dialog of a tool window", tool: true, make: (host) => {
                    const d = createTemporaryObject(dialogComponent, host)
                    d.open()
                    return [d]
                } },
                { tag: "open combo box", make: (host) => {
                    const combo = createTemporaryObject(comboComponent, host)
                    combo.forceActiveFocus(Qt.TabFocusReason)
                    combo.popup.open()
                    return [combo.popup]
                } },
                { tag: "menu over a dialog", make: (host) => {
                    const d = find("updateDialog")
                    d.open()
                    tryCompare(d, "opened", true)
                    const m = createTemporaryObject(menuComponent, host)
                    m.popup(40, 40)
                    return [m, d]
                } }
            ]
        }

        function test_escapeClosesTheInnermostPopupFirst(data) {
            openMain()
            ready()
            let host = window.contentItem
            if (data.tool) {
                window.openDenoise(0, 0, 5)
                const tool = find("denoiseWindow")
                activate(tool)
                host = tool.contentItem
            }
            const popups = data.make(host)
            for (const p of popups)
                tryCompare(p, "opened", true)
            // Innermost first, one per press; the selection stays until they are all gone.
            for (let i = 0; i < popups.length; ++i) {
                keyClick(Qt.Key_Escape)
                tryCompare(popups[i], "visible", false)
                for (let j = i + 1; j < popups.length; ++j)
                    compare(popups[j].visible, true, "only the innermost closed")
                compare(actions(), [])
            }
            keyClick(Qt.Key_Escape)
            compare(actions(), ["clearSelection"])
            if (data.tool)
                find("denoiseWindow").close()
        }

        // ---- outside text

        readonly property string markup: "<b>Bold</b> <img src=\"http://127.0.0.1:9/x.png\">"

        // What the shown text items read and how they read it, taken now: a tooltip's items go with
        // it when it hides.
        function textItems(item, out) {
            if (!item)
                return out
            // Text items (not the editable TextInput or TextEdit, which show no markup).
            if (item.textFormat !== undefined && item.text !== undefined && item.cursorPosition === undefined
                    && item.visible)
                out.push({ text: item.text, textFormat: item.textFormat })
            for (let i = 0; i < item.children.length; ++i)
                textItems(item.children[i], out)
            return out
        }

        // The window's root item: its content and the overlay that holds the popups.
        function windowTexts() {
            return textItems(window.contentItem.parent, [])
        }

        function test_outsideTextIsShownAsItIs() {
            EditorState.projectName = markup
            EditorState.currentProjectPath = "/projects/" + markup + ".tovel"
            EditorState.recentProjects = [{ path: "/projects/" + markup + " 2.tovel", name: markup + " 2.tovel", exists: true }]
            EditorState.hasUnsavedChanges = true
            Updates.updateAvailable = true
            Updates.latestVersion = markup
            openMain()
            ready()
            Toasts.error(markup)
            // The update button's tooltip shows the release's tag.
            const update = find("updateButton")
            mouseMove(update, update.width / 2, update.height / 2)
            tryVerify(() => windowTexts().some(t => t.text === "Tovel " + markup + " is available"),
                      3000, "the tooltip shows")
            find("recentPopup").open()
            tryCompare(find("recentPopup"), "opened", true)
            const texts = windowTexts()
            mouseMove(window.contentItem, 5, window.height - 5)
            find("recentPopup").close()
            find("editorHeader").requestNewProject()
            tryCompare(find("unsavedDialog"), "opened", true)

            const all = texts.concat(windowTexts())
            const outside = all.filter(t => t.text.indexOf("<b>") >= 0).map(t => t.text)
            // The pill, the toast, the tooltip, the switcher's rows and the prompt.
            verify(outside.length >= 6, "shown in " + outside.length + " places: " + outside.join(" | "))
            for (const t of all)
                compare(t.textFormat, Text.PlainText, "\"" + t.text + "\" is read as markup")

            // Shown literally: the pill's name is as wide as the plain string.
            const name = find("projectNameText")
            const plain = Qt.createQmlObject("import QtQuick; Text { textFormat: Text.PlainText }", root)
            plain.font = name.font
            plain.text = markup
            compare(name.implicitWidth, plain.implicitWidth)
            plain.destroy()
            find("unsavedDialog").close()
        }
    }
}
