import QtQuick
import QtTest
import Tovel
import ".."

// The base of the window's test cases: the fakes start afresh for every test, then the test file's
// prepare() runs. openMain() creates the real main window for one test.
ThemedTestCase {
    id: testCase

    property var window: null

    function reset() {
        window = null
        EditorState.reset()
        FileDialogs.reset()
        Updates.reset()
        Addons.reset()
        AssetLibrary.reset()
        prepare()
    }

    function prepare() {}

    function openMain(properties) {
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        window = createTemporaryObject(component, null, properties ? properties : {})
        verify(window !== null)
        return window
    }

    // An object of the main window by its objectName; fails the test when there is none.
    function find(name, parent) {
        let object = findChild(parent ? parent : window, name)
        // The window makes its dialogs when first needed: asked for one, it makes it.
        if (object === null && !parent && window && typeof window.dialog === "function")
            object = window.dialog(name)
        verify(object !== null, "no object " + name)
        return object
    }

    // Keys go to the window that has the focus.
    function activate(target) {
        const w = target ? target : window
        // A window of another test on the display may take the focus for a moment: ask again
        // until it comes.
        w.requestActivate()
        tryVerify(() => {
            if (!w.active)
                w.requestActivate()
            return w.active
        }, 15000, "the window takes the focus")
    }

    // Lets the work deferred with Qt.callLater so far run (the status toasts wait for it).
    function settle() {
        let done = false
        Qt.callLater(() => { done = true })
        tryVerify(() => done, 5000, "deferred work ran")
    }

    // The footer buttons of a ThemedDialog.
    function acceptButton(dialog) { return find("dialogAccept", dialog.footer) }
    function rejectButton(dialog) { return find("dialogReject", dialog.footer) }

    // The toasts posted so far, as "severity: message".
    function toastTexts() {
        const result = []
        for (let i = 0; i < Toasts.model.count; ++i)
            result.push(Toasts.model.get(i).severity + ": " + Toasts.model.get(i).message)
        return result
    }
}
