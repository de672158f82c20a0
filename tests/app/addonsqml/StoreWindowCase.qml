import QtQuick
import QtTest
import Tovel
import TovelTest

// The base of these tests: the real main window over the real add-on manager and update checker,
// with the store's first index read.
TestCase {
    id: testCase
    when: windowShown

    property var window: null

    function openMain() {
        EditorState.markProjectLayoutChosen()
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        window = createTemporaryObject(component, null, { width: 1280, height: 800 })
        verify(window !== null)
        tryCompare(window, "visible", true)
        tryCompare(Addons, "refreshing", false, 15000)
        return window
    }

    function find(name, parent) {
        let object = findChild(parent ? parent : window, name)
        // The window makes its dialogs when first needed: asked for one, it makes it.
        if (object === null && !parent && window && typeof window.dialog === "function")
            object = window.dialog(name)
        verify(object !== null, "no object " + name)
        return object
    }

    function catalogEntry(id) {
        return Addons.catalog.find(e => e.id === id)
    }

    function waitState(id, state) {
        tryVerify(() => { const e = catalogEntry(id); return !!e && e.state === state }, 15000, id + " " + state)
    }

    // Colour changes ease over the theme's durations: the picture waits for them to end. Items that
    // move all along (a download's running bar) are left out of that comparison.
    function shoot(file, moving) {
        verify(TestSupport.waitForStill(window.contentItem, 5000, moving ? moving : []),
               "the window settles before " + file)
        grabImage(window.contentItem).save(TestSupport.outputDir + "/" + file)
    }
}
