import QtQuick
import QtTest
import Tovel
import TovelToolTest
import TovelTest

// The main window over the real controller, made once per file, with the helpers the tool-window
// tests share: a fresh project holding generated media, the toasts shown, screenshots.
TestCase {
    id: testCase
    when: windowShown

    property var main: null

    function makeMain() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        ToolFixtures.addImageProviders(testCase)
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        main = component.createObject(null, { width: 1280, height: 800 })
        verify(main !== null)
        main.show()
        tryVerify(() => main.visible, 5000)
    }

    function destroyMain() {
        if (main) {
            main.destroy()
            main = null
        }
        Theme._userOverride = false
    }

    // A new project with the media files on the timeline, each on its own track (in the order given,
    // the first on top of its kind); waits until each medium's picture or sound is known.
    function freshProject(paths) {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        Toasts.clear()
        AssetLibrary.importUrls(paths.map(p => "file://" + p))
        tryVerify(() => AssetLibrary.count === paths.length, 20000, "the media are imported")
        for (let i = 0; i < paths.length; ++i) {
            tryVerify(() => AssetLibrary.assetAt(i).durationSeconds > 0, 20000, "medium " + i + " is probed")
            if (AssetLibrary.assetAt(i).kind === "video")
                tryVerify(() => AssetLibrary.filmstripAt(i).length > 0, 20000, "the filmstrip of " + i)
        }
        for (let i = 0; i < paths.length; ++i)
            EditorState.addClipFromAsset(i)
    }

    // The (track, clip) of the first clip whose name starts with the text; null when none.
    function findClip(prefix) {
        const tracks = EditorState.tracks
        for (let t = 0; t < tracks.length; ++t)
            for (let c = 0; c < tracks[t].clips.length; ++c)
                if (String(tracks[t].clips[c].name).startsWith(prefix))
                    return { track: t, clip: c, data: tracks[t].clips[c] }
        return null
    }

    function clipNames() {
        const names = []
        for (const track of EditorState.tracks)
            for (const clip of track.clips)
                names.push(clip.name)
        return names
    }

    function toastTexts() {
        const result = []
        for (let i = 0; i < Toasts.model.count; ++i)
            result.push(Toasts.model.get(i).severity + ": " + Toasts.model.get(i).message)
        return result
    }

    // A tool window just shown is laid out once the platform has given it its size.
    function waitLaidOut(window) {
        tryVerify(() => window.visible && window.contentItem.width === window.width
                  && window.contentItem.height === window.height, 5000, "the window is laid out")
    }

    function child(object, name) {
        const found = findChild(object, name)
        verify(found !== null, "no child " + name)
        return found
    }

    // A screenshot of the window's content under the build's test output, to be looked at.
    function shoot(window, name) {
        TestSupport.waitForFrame(window.contentItem)
        const image = grabImage(window.contentItem)
        image.save(ToolFixtures.outputDir() + "/" + name + ".png")
    }

    // Both palettes in turn: calls shot(dark) once per palette.
    function inBothPalettes(shot) {
        for (const dark of [true, false]) {
            Theme._userOverride = true
            Theme._userDarkMode = dark
            shot(dark)
        }
        Theme._userOverride = false
    }
}
