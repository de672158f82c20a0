import QtQuick
import QtTest
import Tovel
import TovelPanelTest
import TovelTest

// The assets panel over the real controller and media library: generated files imported through
// the scripted dialog and dropped from the desktop show their real thumbnails, a click puts the
// medium on the timeline in one undoable step, and each import is reported once.
Item {
    id: root
    width: 460
    height: 700

    Component {
        id: panelComponent
        AssetsPanel {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        id: testCase
        name: "AssetsPanelReal"
        when: windowShown

        property var panel: null

        function initTestCase() {
            PanelFixtures.addImageProviders(root)
        }

        function init() {
            failOnWarning(/./)
            Toasts.clear()
            FileDialogs.reset()
            EditorState.newProject()
            EditorState.markProjectLayoutChosen()
            compare(AssetLibrary.count, 0)
            panel = createTemporaryObject(panelComponent, root)
            verify(panel !== null)
        }

        function toastTexts() {
            const result = []
            for (let i = 0; i < Toasts.model.count; ++i)
                result.push(Toasts.model.get(i).severity + ": " + Toasts.model.get(i).message)
            return result
        }

        function clipCount() {
            let n = 0
            for (const track of EditorState.tracks)
                n += track.clips.length
            return n
        }

        function cards() {
            const grid = findChild(panel, "mediaGrid")
            const result = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].objectName === "mediaCard")
                    result.push(grid.children[i])
            return result
        }

        // The card's thumbnail comes from the library's real thumbnail file through the provider.
        function verifyThumbnail(card) {
            const image = findChild(card, "thumbnailImage")
            tryVerify(() => image.status === Image.Ready, 20000, "the thumbnail loads")
            verify(String(image.source).startsWith("image://tovel/"))
            verify(image.sourceSize.width > 0)
            verify(!findChild(card, "kindGlyph").visible)
        }

        function test_importThroughDialogAndClickAdds() {
            const video = PanelFixtures.video(2, true)
            verify(video.length > 0)
            FileDialogs.answers = ["file://" + video]
            mouseClick(findChild(panel, "importButton"))
            tryVerify(() => !panel.importing && AssetLibrary.count === 1, 20000)
            compare(toastTexts(), ["success: Imported 1 file(s)."])
            const card = cards()[0]
            verifyThumbnail(card)
            compare(findChild(card, "durationBadge").visible, true)

            // The same file once more: already there, and nothing is read again.
            FileDialogs.answers = ["file://" + video]
            Toasts.clear()
            mouseClick(findChild(panel, "importButton"))
            tryVerify(() => !panel.importing, 20000)
            compare(AssetLibrary.count, 1)
            compare(toastTexts(), ["info: 1 file(s) already in the library."])

            compare(clipCount(), 0)
            mouseClick(card)
            compare(clipCount(), 1)
            compare(EditorState.tracks.find(t => t.clips.length > 0).clips[0].name, AssetLibrary.assetAt(0).name)
            verify(EditorState.undoAvailable)
            EditorState.undo()
            compare(clipCount(), 0)
        }

        function test_unreadableFilesAreNamedWithTheirReasons() {
            const good = PanelFixtures.video(1, false)
            verify(good.length > 0)
            verify(PanelFixtures.dropUrls(panel, 200, 300, [good]))
            tryVerify(() => !panel.importing && AssetLibrary.count === 1, 20000)
            EditorState.discardUnsavedChanges()
            verify(!EditorState.hasUnsavedChanges)
            Toasts.clear()

            const text = PanelFixtures.textFile("notes.txt", "only words, no pictures\n")
            const cut = PanelFixtures.truncatedCopy(good, "cut short.mp4")
            verify(text.length > 0 && cut.length > 0)
            verify(PanelFixtures.dropUrls(panel, 200, 300, [text, good, cut]))
            tryVerify(() => !panel.importing, 20000)
            compare(AssetLibrary.count, 1)
            const toasts = toastTexts()
            compare(toasts.length, 1)
            const message = toasts[0]
            verify(message.startsWith("error: Could not import any of the 2 selected file(s). notes.txt: "), message)
            verify(/notes\.txt: [^;]+[a-z][^;]*; cut short\.mp4: .*[a-z].*\. 1 file\(s\) already in the library\.$/.test(message),
                   message)
            verify(!EditorState.hasUnsavedChanges, "an import that added nothing changed the project")
        }

        function test_desktopDrop() {
            const image = PanelFixtures.image(320, 240)
            const video = PanelFixtures.video(1, false)
            verify(image.length > 0 && video.length > 0)
            verify(PanelFixtures.dropUrls(panel, 200, 300, [image, video, "/no/such/file.mp4"]))
            tryVerify(() => !panel.importing && AssetLibrary.count === 2, 20000)
            compare(toastTexts(), ["warning: Imported 2 of 3 files. 1 could not be read. file.mp4: no such file."])
            for (const card of cards())
                verifyThumbnail(card)
            tryVerify(() => !findChild(panel, "dragOverlay").visible, 5000, "the drag overlay fades out after the drop")
        }
    
        function shapeCards() {
            const grid = findChild(panel, "shapeGrid")
            const result = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].objectName === "shapeCard")
                    result.push(grid.children[i])
            return result
        }

        // The controller's 29 built-in shapes over its four categories, each card drawn from the
        // controller's outline; a click adds that shape at the playhead, undoably.
        function test_shapes() {
            panel.showTab("shapes")
            const categories = EditorState.builtinShapeCategories()
            compare(categories.map(c => c.id), ["basic", "arrows", "bubbles", "fun"])
            let total = 0
            const counts = {}
            for (const category of categories) {
                mouseClick(findChild(panel, "shapeChip_" + category.id))
                const cards = shapeCards()
                counts[category.id] = cards.length
                total += cards.length
                const expected = EditorState.builtinShapes().filter(s => s.category === category.id).map(s => s.id)
                compare(cards.map(c => c.modelData.id), expected)
            }
            compare(total, 29)
            verify(Object.values(counts).every(n => n > 0), JSON.stringify(counts))
            mouseClick(findChild(panel, "shapeChip_basic"))
            const card = shapeCards()[0]
            tryVerify(() => shapeCards()[1].x > 0, 5000, "the grid has placed its cards")
            mouseClick(card, card.width / 2, card.width / 2)
            compare(clipCount(), 1)
            const track = EditorState.tracks.find(t => t.clips.length > 0)
            compare(track.clips[0].kind, "shape")
            EditorState.undo()
            compare(clipCount(), 0)
        }
    
        function namedChildren(parent, name) {
            const result = []
            for (let i = 0; i < parent.children.length; ++i)
                if (parent.children[i].objectName === name)
                    result.push(parent.children[i])
            return result
        }

        // The fixture transitions: the first category shows, a strip loads through the provider
        // and a card carries its kind for the timeline.
        function test_transitions() {
            panel.showTab("transitions")
            const categories = EditorState.transitionCategories()
            verify(categories.length >= 2, JSON.stringify(categories))
            const cards = () => namedChildren(findChild(panel, "transitionGrid"), "transitionCard")
            const all = EditorState.transitionKinds()
            compare(cards().map(c => c.modelData.kind), all.filter(k => k.category === categories[0].id).map(k => k.kind),
                    "the first category's cards, and only those")
            const row = all.find(k => k.kind === "wipe")
            verify(row !== undefined)
            if (row.category !== categories[0].id)
                findChild(panel, "transitionChip_" + row.category).clicked()
            const wipe = cards().find(c => c.modelData.kind === "wipe")
            verify(wipe !== undefined)
            verify(wipe.frameCount > 1)
            tryVerify(() => findChild(wipe, "stripImage").status === Image.Ready, 20000)
            compare(wipe.Drag.mimeData["application/x-tovel-transition"], "wipe")
        }

        // Two clicks on a sticker of the painted pack give two image clips on a shape track.
        function test_stickers() {
            panel.showTab("stickers")
            const cards = namedChildren(findChild(panel, "stickerGrid"), "stickerCard")
            compare(cards.map(c => c.modelData.label), ["Ball", "Moon"])
            tryVerify(() => cards[1].x > 0 && findChild(cards[1], "stickerImage").status === Image.Ready, 20000)
            mouseClick(cards[1], cards[1].width / 2, cards[1].width / 2)
            mouseClick(cards[1], cards[1].width / 2, cards[1].width / 2)
            compare(clipCount(), 2)
            const track = EditorState.tracks.find(t => t.clips.length > 0)
            compare(track.clips.map(c => c.name), ["Moon", "Moon"])
        }

        // The emoji font pack: search, pick, and the rendered emoji lands as a clip.
        function test_emojiPicker() {
            panel.showTab("stickers")
            mouseClick(findChild(panel, "emojiPickerButton"))
            const picker = findChild(panel, "emojiPicker")
            tryVerify(() => picker.opened)
            verify(picker.available)
            verify(picker.allEmoji.length > 1000)
            const search = findChild(picker.contentItem, "emojiSearch")
            tryVerify(() => search.activeFocus)
            search.text = "grinning face"
            const grid = findChild(picker.contentItem, "emojiGrid")
            tryVerify(() => grid.count > 0)
            TestSupport.waitForFrame(grid)
            const first = picker.visibleEmoji[0]
            mouseClick(grid, grid.cellWidth / 2, grid.cellHeight / 2)
            tryVerify(() => !picker.opened)
            compare(clipCount(), 1)
            const track = EditorState.tracks.find(t => t.clips.length > 0)
            compare(track.clips[0].name, first.name)
        }
    }
}
