import QtQuick
import QtTest
import Tovel
import TovelPanelTest
import TovelTest

// The effect browsers in the real main window over the real controller and engine: a click or "+"
// on an effect card puts the effect on the selected clip in one undo step and the preview shows it;
// audio effects go into the clip's rack; a template applies at once or is refused with its
// message; an audio effect package installed while the browser is open shows at once.
TestCase {
    id: testCase
    name: "EffectBrowsersReal"
    when: windowShown

    property var window: null

    function initTestCase() {
        PanelFixtures.addImageProviders(testCase)
    }

    function init() {
        failOnWarning(/./)
        Toasts.clear()
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const video = PanelFixtures.whiteVideo(2)
        verify(video.length > 0)
        AssetLibrary.importUrls(["file://" + video])
        tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).thumbnailPath.length > 0, 20000)
        EditorState.addClipFromAsset(0)
        verify(EditorState.selectedClip >= 0)
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        window = createTemporaryObject(component, null, { width: 1280, height: 800 })
        verify(window !== null)
        window.show()
        tryVerify(() => window.visible && window.width === 1280, 5000)
    }

    function selectedClipMap() {
        return EditorState.tracks[EditorState.selectedTrack].clips[EditorState.selectedClip]
    }

    function namedChildren(parent, name) {
        const result = []
        for (let i = 0; i < parent.children.length; ++i)
            if (parent.children[i].objectName === name)
                result.push(parent.children[i])
        return result
    }

    // The centre of the frame that the preview's compositor makes of the live project at 0.5 s,
    // drawn on the GL thread: [r, g, b].
    function previewCentre() {
        return PanelFixtures.compositeCentre(EditorState, 0.5)
    }
    function previewIsWhite() {
        const c = previewCentre()
        return c.length === 3 && c[0] > 220 && c[1] > 220 && c[2] > 220
    }
    // The colour tint at its default strength: red stays, blue halves.
    function previewIsTinted() {
        const c = previewCentre()
        return c.length === 3 && c[0] > 220 && c[2] < 170 && c[1] > c[2]
    }
    function verifyFrame(condition, message) {
        verify(condition(), message + ": " + JSON.stringify(previewCentre()))
    }

    function effectCard(id) {
        const panel = findChild(window, "assetsPanel")
        panel.showTab("effects")
        const browser = findChild(window, "effectsPage")
        const row = EditorState.effectCatalog().find(r => r.id === id)
        verify(row !== undefined, id)
        browser.activeCategory = row.category
        const card = namedChildren(findChild(browser, "effectGrid"), "effectCard").find(c => c.modelData.id === id)
        verify(card !== undefined)
        TestSupport.waitForFrame(window.contentItem)
        return card
    }

    // A preset with a thumbnail shows it through the provider; one without shows its name.
    function test_effectThumbnails() {
        const blur = effectCard("two_pass_blur")
        verify(blur.thumbnail.length > 0, JSON.stringify(EditorState.effectCatalog().map(r => [r.id, r.thumbnailPath])))
        tryVerify(() => findChild(blur, "effectThumbnail").status === Image.Ready, 20000)
        verify(!findChild(blur, "effectFallback").visible)
        const tint = effectCard("color_tint")
        verify(findChild(tint, "effectFallback").visible)
    }

    function test_effectByClickAndPlus() {
        const card = effectCard("color_tint")
        verifyFrame(previewIsWhite, "the preview shows the white clip")
        const steps = PanelFixtures.undoCount(EditorState)
        mouseClick(card.square, 30, 80)
        compare(selectedClipMap().effects.length, 1)
        compare(PanelFixtures.undoCount(EditorState), steps + 1, "one undo step")
        compare(PanelFixtures.undoText(EditorState), "Add effect")
        compare(EditorState.lastMessage, "")
        verifyFrame(previewIsTinted, "the tint shows in the preview")

        EditorState.undo()
        compare(selectedClipMap().effects.length, 0)
        verifyFrame(previewIsWhite, "undone, the preview is white again")

        mouseClick(findChild(card, "cardAddButton"))
        compare(selectedClipMap().effects.length, 1, "the \"+\" applies once")
        compare(PanelFixtures.undoCount(EditorState), steps + 1)
        verifyFrame(previewIsTinted, "the tint shows again")
    }

    function test_audioEffectIntoTheRack() {
        const panel = findChild(window, "assetsPanel")
        panel.showTab("sounds")
        const browser = findChild(window, "audioEffectBrowser")
        // The packages of the test's folder first, then those shipped beside the program.
        compare(browser.categories.map(c => c.id), ["space", "voice", "transmission", "texture"])
        compare(browser.activeCategory, "space")
        const cards = namedChildren(findChild(browser, "audioEffectGrid"), "audioEffectCard")
        compare(cards.slice(0, 3).map(c => c.modelData.id), ["echo_room", "radio", "echo"])
        tryVerify(() => findChild(cards[0], "audioEffectThumbnail").status === Image.Ready, 20000)
        compare(findChild(cards[1], "audioEffectIcon").glyph, "audio-lines")
        TestSupport.waitForFrame(window.contentItem)
        const steps = PanelFixtures.undoCount(EditorState)
        mouseClick(cards[1].square, 30, 80)
        compare(selectedClipMap().audioEffects.length, 1)
        compare(PanelFixtures.undoText(EditorState), "Add audio effect")
        compare(PanelFixtures.undoCount(EditorState), steps + 1)
        EditorState.undo()
        compare(selectedClipMap().audioEffects.length, 0)
    }

    function test_templateOutcomes_data() {
        return [
            { tag: "applied", id: "tint_now", steps: 1, undo: "Apply effect template", toasts: [] },
            { tag: "refused", id: "glow_cut", steps: 0, undo: "Clip added",
              toasts: ["error: This effect needs a subject cutout — open Extras to install it"] }
        ]
    }
    function test_templateOutcomes(data) {
        const panel = findChild(window, "assetsPanel")
        panel.showTab("templates")
        const browser = findChild(window, "templatesPage")
        const cards = namedChildren(findChild(browser, "templateGrid"), "templateCard")
        compare(cards.map(c => c.modelData.id), ["tint_now", "glow_cut"])
        compare(cards.map(c => findChild(c, "templateCountText").text), ["1", "1"], "one distinct effect with a thumbnail each")
        compare(cards.map(c => findChild(c, "templateCutoutBadge").visible), [false, true])
        TestSupport.waitForFrame(window.contentItem)
        const steps = PanelFixtures.undoCount(EditorState)
        const card = cards.find(c => c.modelData.id === data.id)
        mouseClick(card.square, 30, 80)
        compare(PanelFixtures.undoCount(EditorState), steps + data.steps)
        compare(PanelFixtures.undoText(EditorState), data.undo)
        if (data.toasts.length > 0)
            tryVerify(() => Toasts.model.count > 0, 5000)
        else
            wait(50)
        const texts = []
        for (let i = 0; i < Toasts.model.count; ++i)
            texts.push(Toasts.model.get(i).severity + ": " + Toasts.model.get(i).message)
        compare(texts, data.toasts)
    }

    // The add-on manager's install ends with the catalogue read again and the kind announced: the
    // open browser shows the new package's category and preset at once.
    function test_installWhileOpen() {
        const panel = findChild(window, "assetsPanel")
        panel.showTab("sounds")
        const browser = findChild(window, "audioEffectBrowser")
        verify(findChild(browser, "audioEffectChip_warble") === null)
        PanelFixtures.installAudioEffect(Addons, "wobble", "Wobble", "warble")
        const chip = findChild(browser, "audioEffectChip_warble")
        verify(chip !== null)
        compare(browser.activeCategory, "space", "the shown category stays")
        chip.clicked()
        compare(namedChildren(findChild(browser, "audioEffectGrid"), "audioEffectCard").map(c => c.modelData.label), ["Wobble"])
    }
}
