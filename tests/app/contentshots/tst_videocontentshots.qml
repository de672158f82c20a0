import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelContentShotTest

// The main window of a fresh installation with the transitions tab and the effects tab open on each
// of their categories in turn, dark and light: every category shows cards with their pictures and
// names, and a screenshot of each goes to the build's test output to be looked at.
TestCase {
    id: testCase
    name: "VideoContentShots"
    when: windowShown

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
    }

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    function namedChildren(parent, name) {
        const result = []
        for (let i = 0; i < parent.children.length; ++i)
            if (parent.children[i].objectName === name)
                result.push(parent.children[i])
        return result
    }

    function openWindow(dark) {
        Theme._userOverride = true
        Theme._userDarkMode = dark
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        ContentShotFixtures.addImageProviders(testCase)
        const window = createTemporaryObject(component, null, { width: 1280, height: 800 })
        verify(window !== null)
        window.show()
        tryVerify(() => window.visible && window.width === 1280, 5000)
        return window
    }

    function save(window, dark, page, category) {
        waitForRendering(window.contentItem)
        wait(120)
        grabImage(window.contentItem).save(TestSupport.outputDir + "/content-" + (dark ? "dark" : "light") + "-"
                                          + page + "-" + category + ".png")
    }

    function test_shots_data() {
        return [ { tag: "dark", dark: true }, { tag: "light", dark: false } ]
    }

    function test_shots(data) {
        const window = openWindow(data.dark)
        const panel = findChild(window, "assetsPanel")
        verify(panel !== null)

        panel.showTab("transitions")
        const transitions = findChild(panel, "transitionsBrowser")
        const transitionCategories = EditorState.transitionCategories()
        compare(transitionCategories.map(c => c.id), ["basic", "geometric", "liquid", "glitch", "cinematic"])
        for (const category of transitionCategories) {
            findChild(panel, "transitionChip_" + category.id).clicked()
            compare(transitions.activeCategory, category.id)
            tryVerify(() => {
                // Cards load their pictures once scrolled into view.
                const cards = namedChildren(findChild(panel, "transitionGrid"), "transitionCard").filter(c => c.onScreen)
                return cards.length > 0 && cards.every(c => findChild(c, "stripImage").status === Image.Ready)
            }, 20000, "the strips of " + category.id + " load")
            save(window, data.dark, "transitions", category.id)
        }

        panel.showTab("effects")
        const effects = findChild(panel, "effectsPage")
        const catalog = EditorState.effectCatalog()
        for (const category of EditorState.effectCategories()) {
            findChild(panel, "effectChip_" + category.id).clicked()
            compare(effects.activeCategory, category.id)
            const rows = catalog.filter(r => r.category === category.id)
            verify(rows.length > 0, category.id + " has presets")
            tryVerify(() => {
                const cards = namedChildren(findChild(effects, "effectGrid"), "effectCard").filter(c => c.visible)
                return cards.length === rows.length
                        && cards.filter(c => c.onScreen).every(c => findChild(c, "effectThumbnail").status === Image.Ready)
            }, 20000, "the thumbnails of " + category.id + " load")
            save(window, data.dark, "effects", category.id)
        }
    }
}
