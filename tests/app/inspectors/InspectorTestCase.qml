import QtQuick
import QtTest
import Tovel
import TovelInspectorTest
import TovelTest

// The shared frame of the inspector tests: a host window made once and activated (keys go to the
// active window, and without a window manager it has to be asked for), the page made anew for each
// test over the project that `layout` describes.
TestCase {
    id: testCase
    when: windowShown

    property var host: null
    property var page: null
    property Component pageComponent: null
    property var layout: []

    Component { id: hostComponent; InspectorHost {} }

    function initTestCase() {
        host = hostComponent.createObject(null)
        tryVerify(() => host.visible)
        host.requestActivate()
        tryVerify(() => host.active, 5000)
    }

    function cleanupTestCase() {
        host.destroy()
    }

    function init() {
        InspectorFixtures.setRuntimeInstalled(false)
        InspectorFixtures.setModelsInstalled(false, false, false)
        InspectorFixtures.setSpeechModelFound(false)
        InspectorFixtures.setStoreAvailable(true)
        InspectorFixtures.load(layout)
        EditorState.autoKeyEnabled = false
        EditorState.playheadSeconds = 0
        host.calls = []
        page = createTemporaryObject(pageComponent, host.holder, { width: host.holder.width })
        verify(page !== null)
    }

    // Selects the clip and lets the page lay itself out: a click goes to what is under the pointer.
    function select(track, clip) {
        EditorState.selectClip(track, clip)
        settle()
    }

    function settle() {
        TestSupport.waitForFrame(host.contentItem, 2000)
    }

    // A drag from one value to the others in one press, with the pointer over each value's place.
    function pointAt(slider, v) {
        const handle = slider.handle.width
        const fraction = (v - slider.from) / (slider.to - slider.from)
        return slider.leftPadding + handle / 2 + fraction * (slider.availableWidth - handle)
    }

    function dragThrough(slider, values) {
        const y = slider.height / 2
        mousePress(slider, pointAt(slider, values[0]), y)
        for (let i = 1; i < values.length; ++i) {
            const from = values[i - 1]
            const to = values[i]
            for (let s = 1; s <= 4; ++s)
                mouseMove(slider, pointAt(slider, from + (to - from) * s / 4), y)
        }
        mouseRelease(slider, pointAt(slider, values[values.length - 1]), y)
    }

    // A folder guide in place of a download: where the files of `kind` go, as the controller says
    // the engines search for them, every folder shown as plain text.
    function verifyFolderGuide(guide, kind) {
        verify(guide.visible, "the folder guide shows")
        compare(guide.kind, kind)
        const search = EditorState.aiModelFolders(kind)
        verify(search.folders.length >= 2)
        const paths = children(guide, "folderGuidePath")
        // The user's folder first, then the others in the order they are searched.
        compare(paths.map(p => p.text), [search.userFolder].concat(search.folders.filter(f => f !== search.userFolder)))
        for (const p of paths)
            compare(p.length, p.text.length, "shown as typed: " + p.text)
        verify(children(guide, "folderGuideVariable")[0].text.indexOf(search.variable) >= 0)
        compare(children(guide, "folderGuideFile").map(f => f.text), search.files)
    }

    function children(parent, name) {
        const result = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === name)
                    result.push(child)
                walk(child)
            }
        }
        walk(parent)
        return result
    }
}
