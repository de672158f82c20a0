import QtQuick
import QtTest
import Tovel

// The singletons as the interface reaches them: one controller under two names, the library and
// the services beside it.
TestCase {
    name: "ShellSingletons"

    function test_oneControllerUnderTwoNames() {
        verify(AppController === EditorState)

        AppController.snapEnabled = false
        compare(EditorState.snapEnabled, false)
        EditorState.snapEnabled = true
        compare(AppController.snapEnabled, true)

        AppController.projectName = "Written through AppController"
        compare(EditorState.projectName, "Written through AppController")
        verify(EditorState.hasUnsavedChanges)
        EditorState.newProject()
        compare(AppController.projectName, "Untitled Project")
        compare(AppController.lastMessage, "New project")
    }

    function test_theControllersModelsAndTheLibrary() {
        compare(EditorState.assetLibrary, AssetLibrary)
        compare(AssetLibrary.count, 0)
        compare(AssetLibrary.assetAt(0), ({}))
        verify(EditorState.timelineModel !== null)
        compare(EditorState.timelineModel.rowCount(), 1)
        verify(EditorState.clipListModel !== null)
        compare(EditorState.clipListModel.rowCount(), 0)
    }

    Component {
        id: previewComponent
        PreviewItem {}
    }

    function test_previewItemIsCreatable() {
        const item = createTemporaryObject(previewComponent, this)
        verify(item !== null)
        compare(item.textureId, 0)
    }

    function test_servicesBeside() {
        verify(FileDialogs !== null)
        verify(typeof FileDialogs.openFiles === "function")
        compare(typeof Addons.status, "string")
        // The catalogue reaches QML as a plain array, read once, not as a view that builds the
        // catalogue again on every element access.
        verify(Array.isArray(Addons.catalog))
        compare(Updates.supported, false)
    }
}
