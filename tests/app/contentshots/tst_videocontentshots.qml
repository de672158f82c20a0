import QtQuick
import QtTest
import Tovel
import TovelTest
import TovelContentShotTest

// The main window of a fresh installation with the transitions, effects, stickers and templates tabs
// open on each of their categories in turn, dark and light: every category shows cards with their
// pictures and names, found in the program's own folders, and a screenshot of each goes to the
// build's test output to be looked at.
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
        verify(TestSupport.waitForStill(window.contentItem), "the window settles before the picture")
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

        // The sticker pack: a page of stickers for each chip, every picture loaded.
        panel.showTab("stickers")
        const stickersTab = findChild(panel, "stickersPage")
        verify(!findChild(stickersTab, "noStickerPacks").visible)
        verify(EditorState.builtinStickers().length >= 24)
        const stickerCategories = EditorState.builtinStickerCategories()
        verify(stickerCategories.length >= 3)
        for (let i = 0; i < stickerCategories.length; ++i) {
            findChild(stickersTab, "stickerChip_" + stickerCategories[i].id).clicked()
            compare(stickersTab.pageIndex, i)
            tryVerify(() => {
                const cards = namedChildren(findChild(stickersTab, "stickerGrid"), "stickerCard")
                return cards.length >= 4 && cards.every(c => findChild(c, "stickerImage").status === Image.Ready)
            }, 20000, "the stickers of " + stickerCategories[i].id + " load")
            save(window, data.dark, "stickers", stickerCategories[i].id)
        }

        // The templates: each category's cards show the mosaic of their effects' pictures.
        panel.showTab("templates")
        const templates = findChild(panel, "templatesPage")
        verify(!findChild(templates, "templatesEmptyState").visible)
        const templateRows = EditorState.effectTemplateCatalog()
        verify(templateRows.length >= 6)
        for (const category of EditorState.effectTemplateCategories()) {
            findChild(templates, "templateChip_" + category.id).clicked()
            compare(templates.activeCategory, category.id)
            const rows = templateRows.filter(r => r.category === category.id)
            verify(rows.every(r => r.effectThumbnails.length >= 2), category.id + " shows its effects' pictures")
            tryVerify(() => {
                const cards = namedChildren(findChild(templates, "templateGrid"), "templateCard").filter(c => c.visible)
                if (cards.length !== rows.length)
                    return false
                for (const card of cards) {
                    const mosaic = findChild(card, "templateMosaic")
                    for (let i = 0; i < mosaic.children.length; ++i) {
                        const image = findChild(mosaic.children[i], "mosaicImage")
                        if (image && image.visible && image.status !== Image.Ready)
                            return false
                    }
                }
                return true
            }, 20000, "the mosaics of " + category.id + " load")
            save(window, data.dark, "templates", category.id)
        }
    }
}
