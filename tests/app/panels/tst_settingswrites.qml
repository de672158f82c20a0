import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The real window over the real controller while another process holds the settings lock: each
// control that writes a setting answers at once and shows the new value, and the settings file holds
// it once the lock is let go. And the autosave's failure as its card reads in the window at
// 1280x800, dark and light, with screenshots in the build's test output.
TestCase {
    id: testCase
    name: "SettingsWrites"
    when: windowShown

    property var window: null

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
    }

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    // Whatever a test did: the recovery folder writable and the lock let go.
    function cleanup() {
        PanelFixtures.restoreAutosave(EditorState)
        PanelFixtures.letGoOfSettingsLock()
    }

    function openWindow(width, height, dark) {
        Theme._userOverride = true
        Theme._userDarkMode = dark
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        const opened = createTemporaryObject(component, null, { width: width, height: height })
        verify(opened !== null)
        opened.show()
        tryVerify(() => opened.visible && opened.width === width && opened.height === height, 5000)
        TestSupport.waitForFrame(opened.contentItem)
        return opened
    }

    // Picks the choice at that index from a combo box's list, with the pointer.
    function choose(combo, index) {
        mouseClick(combo)
        tryCompare(combo.popup, "opened", true)
        const list = combo.popup.contentItem
        tryVerify(() => list.itemAtIndex(index) !== null, 3000)
        mouseClick(list.itemAtIndex(index))
        tryCompare(combo.popup, "visible", false)
    }

    // write: the gesture; key and stored: the setting and its new text in the file; shown: what the
    // window shows or reads back afterwards.
    function test_heldLock_data() {
        return [
            { tag: "the preview's mode list", key: "preview/playbackMode", stored: "quality",
              write: w => choose(findChild(w, "previewModeBox"), 1),
              shown: w => findChild(w, "previewModeBox").displayText === "Quality"
                          && EditorState.playback.playbackMode === "quality" },
            { tag: "the preview's quality list", key: "preview/quality", stored: "half",
              write: w => choose(findChild(w, "previewQualityBox"), 1),
              shown: w => findChild(w, "previewQualityBox").displayText === "Half"
                          && EditorState.playback.previewQuality === "half" },
            { tag: "the guides button", key: "preview/guidesEnabled", stored: "true",
              write: w => mouseClick(findChild(w, "previewGuidesButton")),
              shown: w => findChild(w, "previewGuidesButton").active && EditorState.guidesEnabled },
            { tag: "a shortcut in the editor", key: "shortcuts/open", stored: "Ctrl+K",
              write: w => {
                  const panel = findChild(w, "assetsPanel")
                  panel.showTab("shortcuts")
                  // The list's second row, in view without scrolling.
                  const field = findChild(panel, "captureField_open")
                  tryVerify(() => field !== null && field.visible && field.width > 0, 3000)
                  mouseClick(field)
                  tryVerify(() => field.capturing, 3000)
                  keyClick(Qt.Key_K, Qt.ControlModifier)
              },
              shown: w => {
                  const field = findChild(findChild(w, "assetsPanel"), "captureField_open")
                  return field !== null && !field.capturing && field.shortcut === "Ctrl+K"
                         && EditorState.shortcutFor("open") === "Ctrl+K"
              } }
        ]
    }

    function test_heldLock(data) {
        const w = openWindow(1280, 800, true)
        window = w
        w.requestActivate()
        tryVerify(() => w.active, 5000)
        verify(PanelFixtures.storedSetting(data.key) !== data.stored, "the file holds the old value first")
        verify(PanelFixtures.holdSettingsLock(), "the holder holds the lock")
        data.write(w)
        verify(PanelFixtures.settingsLockStillHeld(), "the gesture waited for the lock")
        tryVerify(() => data.shown(w), 3000, "the window shows the new value")
        verify(PanelFixtures.storedSetting(data.key) !== data.stored, "written under the held lock")
        verify(PanelFixtures.letGoOfSettingsLock(), "the holder let go by itself: something waited for it")
        tryVerify(() => PanelFixtures.storedSetting(data.key) === data.stored, 10000, "the file holds the new value")
    }

    function test_autosaveFailure_data() {
        return [
            { tag: "1280x800 dark", width: 1280, height: 800, dark: true },
            { tag: "1280x800 light", width: 1280, height: 800, dark: false }
        ]
    }

    function test_autosaveFailure(data) {
        const w = openWindow(data.width, data.height, data.dark)
        Toasts.clear()
        EditorState.projectName = "Unsaved work " + data.tag
        const folder = PanelFixtures.failAutosave(EditorState)
        if (folder.length === 0)
            skip("the recovery folder could not be made read-only here")
        let card = null
        tryVerify(() => {
            const column = findChild(w, "toastColumn")
            for (let i = 0; column && i < column.children.length; ++i)
                if (String(column.children[i].message).startsWith("Could not autosave"))
                    card = column.children[i]
            return card !== null
        }, 5000, "the failure shows")
        const message = findChild(card, "toastMessage")
        verify(message.text.startsWith("Could not autosave: "), message.text)
        verify(/read-only/i.test(message.text), message.text)
        compare(message.text.split(folder).length - 1, 1, "the folder is named once: " + message.text)
        TestSupport.waitForFrame(w.contentItem)
        verify(!message.truncated, "the card reads whole: " + message.text)
        wait(250)
        grabImage(w.contentItem).save(TestSupport.outputDir + "/autosave-failure-" + data.width + "x" + data.height
                                      + "-" + (data.dark ? "dark" : "light") + ".png")
        PanelFixtures.restoreAutosave(EditorState)
        tryVerify(() => {
            for (let i = 0; i < Toasts.model.count; ++i)
                if (Toasts.model.get(i).message === "Autosave works again")
                    return true
            return false
        }, 5000)
        EditorState.discardUnsavedChanges()
        Toasts.clear()
    }
}
