import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelToolTest

// The main window over the real controller opening a project that a later version wrote: the
// controller reports the opening and then the warning about the version in one pass, and the
// window shows both, in that order.
ToolTestCase {
    id: testCase
    name: "OpenMessages"

    function initTestCase() {
        makeMain()
    }

    function cleanupTestCase() {
        destroyMain()
    }

    function test_aNewerProjectShowsItsOpeningAndItsWarning() {
        const path = ToolFixtures.newerProject("film", 99)
        verify(path.length > 0)
        Toasts.clear()
        EditorState.loadProject("file://" + path)
        const warning = "“film.tovel” was saved by a newer version of Tovel (project version 99): what this "
                      + "version does not know is not shown, and saving over the file leaves it out"
        tryVerify(() => toastTexts().indexOf("info: " + warning) >= 0, 20000, "the warning is shown")
        compare(toastTexts(), ["info: Project loaded", "info: " + warning])
        compare(EditorState.currentProjectPath, path)
    }
}
