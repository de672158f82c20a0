import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import "qrc:/qt/qml/Tovel/components/assets/assetslogic.js" as AssetsLogic
import TovelTest

// The assets panel against the recording controller, library and dialogs: its ten tabs, the import
// and its one toast, and the media tab's grid and list.
Item {
    id: root
    width: 420
    height: 640

    Component {
        id: panelComponent
        AssetsPanel {
            width: root.width
            height: root.height
        }
    }

    // The platform drag runs an event loop of its own: the release comes from a timer inside it.
    Timer {
        id: dragRelease
        property var target: null
        property real x: 0
        property real y: 0
        interval: 100
        onTriggered: testCase.mouseRelease(target, x, y)
    }

    WindowTestCase {
        id: testCase
        name: "AssetsPanel"

        property var panel: null

        function prepare() {
            panel = createTemporaryObject(panelComponent, root)
            verify(panel !== null)
        }

        function visiblePages() {
            const names = ["mediaPage", "soundsPage", "textPage", "stickersPage", "shapesPage", "effectsPage",
                           "templatesPage", "transitionsBrowser", "settingsPage", "shortcutsPage"]
            // A page is made when its tab first shows.
            return names.filter(n => { const page = findChild(panel, n); return page !== null && page.visible })
        }

        function test_tabs_data() {
            return [
                { tag: "media", id: "media", title: "Media", page: "mediaPage", media: true },
                { tag: "sounds", id: "sounds", title: "Sounds", page: "soundsPage" },
                { tag: "text", id: "text", title: "Text", page: "textPage" },
                { tag: "stickers", id: "stickers", title: "Stickers", page: "stickersPage", emoji: true },
                { tag: "shapes", id: "shapes", title: "Shapes", page: "shapesPage" },
                { tag: "effects", id: "effects", title: "Effects", page: "effectsPage" },
                { tag: "templates", id: "templates", title: "Templates", page: "templatesPage" },
                { tag: "transitions", id: "transitions", title: "Transitions", page: "transitionsBrowser" },
                { tag: "settings", id: "settings", title: "Settings", page: "settingsPage" },
                { tag: "shortcuts", id: "shortcuts", title: "Shortcuts", page: "shortcutsPage" }
            ]
        }

        // One page at a time, directly under the header; the header's controls follow the tab.
        function test_tabs(data) {
            panel.showTab(data.id)
            compare(panel.currentTab, data.id)
            compare(find("assetsHeaderTitle", panel).text, data.title)
            compare(visiblePages(), [data.page])
            const content = find("assetsContent", panel)
            tryVerify(() => find(data.page, panel).mapToItem(content, 0, 0).y === Theme.panelHeaderHeight)
            compare(find(data.page, panel).height, root.height - Theme.panelHeaderHeight)
            compare(find("mediaControls", panel).visible, !!data.media)
            compare(find("emojiPickerButton", panel).visible, !!data.emoji)
            const button = find("tab_" + data.id, panel)
            verify(button.active)
            compare(button.Accessible.name, data.title)
        }

        function test_unknownTabChangesNothing() {
            panel.showTab("sounds")
            panel.showTab("nothing")
            compare(panel.currentTab, "sounds")
        }

        // Up and Down on a rail button focused from the keyboard walk the tabs and go round at both
        // ends (a click selects the tab but leaves the focus where it was).
        function test_railKeys() {
            activate(root.Window.window)
            const media = find("tab_media", panel)
            mouseClick(media)
            compare(panel.currentTab, "media")
            media.forceActiveFocus(Qt.TabFocusReason)
            verify(media.activeFocus)
            keyClick(Qt.Key_Up)
            compare(panel.currentTab, "shortcuts")
            keyClick(Qt.Key_Down)
            compare(panel.currentTab, "media")
            keyClick(Qt.Key_Down)
            compare(panel.currentTab, "sounds")
            verify(media.activeFocus, "focus stays on the button that had it")
        }

        function test_panelTakesFocusOnClick() {
            activate(root.Window.window)
            panel.showTab("media")
            mouseClick(find("mediaPage", panel), 100, 300)
            verify(panel.activeFocus)
        }

        function test_logic_data() {
            return [
                { tag: "300 wide tab", fn: "gridColumns", args: [276, 112, 16], result: 2 },
                { tag: "narrower than a card", fn: "gridColumns", args: [40, 112, 16], result: 1 },
                { tag: "exactly two cards", fn: "gridColumns", args: [240, 112, 16], result: 2 },
                { tag: "one short of two", fn: "gridColumns", args: [239, 112, 16], result: 1 },
                { tag: "up from media", fn: "railStep", args: [0, -1, 10], result: 9 },
                { tag: "down from shortcuts", fn: "railStep", args: [9, 1, 10], result: 0 },
                { tag: "picker on a wide panel", fn: "emojiPickerX", args: [400, 320, 40], result: 72 },
                { tag: "picker on a narrow panel", fn: "emojiPickerX", args: [200, 320, 40], result: -40 },
                { tag: "file url", fn: "localPath", args: ["file:///tmp/a%20b.mp4"], result: "/tmp/a b.mp4" },
                { tag: "plain path", fn: "localPath", args: ["/tmp/c.mp4"], result: "/tmp/c.mp4" },
                { tag: "other url", fn: "localPath", args: ["https://example.org/x.mp4"], result: "" },
                { tag: "10-cell strip at rest", fn: "stripFrameIndex", args: [0.45, 10], result: 4 },
                { tag: "12-cell strip at rest", fn: "stripFrameIndex", args: [0.45, 12], result: 5 },
                { tag: "2-cell strip at rest", fn: "stripFrameIndex", args: [0.45, 2], result: 0 },
                { tag: "2-cell strip half-way", fn: "stripFrameIndex", args: [0.5, 2], result: 1 },
                { tag: "no frame count", fn: "stripFrameIndex", args: [1, 0], result: 0 },
                { tag: "past the end", fn: "stripFrameIndex", args: [1.2, 3], result: 2 }
            ]
        }

        function test_logic(data) {
            compare(AssetsLogic[data.fn].apply(null, data.args), data.result)
        }

        // answers: per file, "ok" (read), "bad" (removed when read) or "none" (no such file);
        // "dup" names the file already in the library.
        function test_importToast_data() {
            return [
                { tag: "three, one unreadable", answers: ["ok", "ok", "bad"], rows: 2,
                  toast: "warning: Imported 2 of 3 files. 1 could not be read. 2.mp4: Invalid data found when processing input." },
                { tag: "one readable", answers: ["ok"], rows: 1, toast: "success: Imported 1 file(s)." },
                { tag: "one unreadable", answers: ["bad"], rows: 0,
                  toast: "error: Could not import that file — the format may be unsupported. 0.mp4: Invalid data found when processing input." },
                { tag: "no such file", answers: ["none"], rows: 0,
                  toast: "error: Could not import that file — the format may be unsupported. 0.mp4: no such file." },
                { tag: "two unreadable", answers: ["bad", "none"], rows: 0,
                  toast: "error: Could not import any of the 2 selected file(s). 0.mp4: Invalid data found when processing input; 1.mp4: no such file." },
                { tag: "five unreadable: the first three named", answers: ["bad", "bad", "none", "none", "none", "ok"], rows: 1,
                  toast: "warning: Imported 1 of 6 files. 5 could not be read. 0.mp4: Invalid data found when processing input; 1.mp4: Invalid data found when processing input; 2.mp4: no such file and 2 more." },
                // Three long reasons would take a fourth line of the card: the third file is counted.
                { tag: "five unreadable with long reasons: as many named as fit", answers: ["bad", "bad", "bad", "none", "none", "ok"], rows: 1,
                  toast: "warning: Imported 1 of 6 files. 5 could not be read. 0.mp4: Invalid data found when processing input; 1.mp4: Invalid data found when processing input and 3 more." },
                { tag: "already in the library", answers: ["dup"], rows: 0,
                  toast: "info: 1 file(s) already in the library." },
                { tag: "one new, one already there", answers: ["ok", "dup"], rows: 1,
                  toast: "success: Imported 1 file(s). 1 file(s) already in the library." },
                { tag: "one bad, one already there", answers: ["bad", "dup"], rows: 0,
                  toast: "error: Could not import that file — the format may be unsupported. 0.mp4: Invalid data found when processing input. 1 file(s) already in the library." },
                { tag: "same file twice in one drop", answers: ["ok", "ok"], same: true, rows: 1,
                  toast: "success: Imported 1 file(s). 1 file(s) already in the library." }
            ]
        }

        function test_importToast(data) {
            AssetLibrary.addAsset({ name: "known.mp4", path: "/media/known.mp4", duration: "00:03" })
            const urls = data.answers.map((a, i) => a === "dup" ? "file:///media/known.mp4"
                                                                : "file:///media/" + (data.same ? 0 : i) + ".mp4")
            const answers = {}
            data.answers.forEach((a, i) => { if (a === "ok" || a === "bad") answers[urls[i]] = a })
            AssetLibrary.importAnswers = answers
            panel.importUrlsReporting(urls)
            const reads = AssetLibrary.pendingReads.length
            compare(panel.importing, reads > 0)
            compare(toastTexts(), reads > 0 ? [] : [data.toast])
            AssetLibrary.settle()
            compare(panel.importing, false)
            compare(AssetLibrary.count - 1, data.rows)
            compare(toastTexts(), [data.toast])
        }

        // The dialog's files go through the same report; a cancelled dialog shows and posts nothing.
        function test_importThroughDialog() {
            FileDialogs.answers = ["", "file:///media/new.mp4"]
            AssetLibrary.importAnswers = { "file:///media/new.mp4": "ok" }
            find("importButton", panel).clicked()
            compare(FileDialogs.calls.length, 1)
            compare(FileDialogs.calls[0].args[0], "Import Media")
            compare(panel.importing, false)
            compare(toastTexts(), [])
            find("mediaEmptyState", panel).actionTriggered()
            verify(panel.importing)
            tryVerify(() => find("importOverlay", panel).visible, 5000)
            verify(!find("importButton", panel).enabled)
            verify(!find("mediaEmptyState", panel).visible, "the empty state steps aside while importing")
            AssetLibrary.settle()
            compare(toastTexts(), ["success: Imported 1 file(s)."])
            compare(AssetLibrary.count, 1)
        }

        function test_sortToggle() {
            const sort = find("sortButton", panel)
            compare(sort.tooltip, "Sort by type")
            sort.clicked()
            compare(AssetLibrary.sortCalls, ["kind"])
            compare(sort.tooltip, "Sort by name")
            compare(sort.glyph, Theme.icons.sortByKind)
            sort.clicked()
            compare(AssetLibrary.sortCalls, ["kind", "name"])
            compare(AssetLibrary.ensureAllCalls, 1)
        }

        function cardsIn(container) {
            const cards = []
            for (let i = 0; i < container.children.length; ++i) {
                const c = container.children[i]
                if (c.objectName === "mediaCard" || c.objectName === "mediaRow")
                    cards.push(c)
            }
            return cards
        }

        // What each card and row shows for its roles; "other" kinds are left out on the media tab.
        function test_mediaCardsAndRows() {
            AssetLibrary.addAsset({ name: "clip.mp4", kind: "video", duration: "01:05" })
            AssetLibrary.addAsset({ name: "still.png", kind: "image", duration: "" })
            AssetLibrary.addAsset({ name: "song.mp3", kind: "audio", duration: "1:02:05" })
            AssetLibrary.addAsset({ name: "notes.txt", kind: "other" })
            const grid = find("mediaGrid", panel)
            const cards = cardsIn(grid)
            tryVerify(() => cards[1].x > 0, 5000, "the grid has placed its cards")
            compare(cards.length, 4)
            compare(cards.map(c => c.visible), [true, true, true, false])
            compare(grid.columns, AssetsLogic.gridColumns(grid.width, Theme.assetCardWidth, Theme.assetCardGap))
            compare(cards.map(c => findChild(c, "kindGlyph").glyph), [Theme.icons.film, Theme.icons.image, Theme.icons.music, Theme.icons.film])
            compare(cards.map(c => findChild(c, "durationBadge").visible), [true, false, true, false])
            find("listViewButton", panel).clicked()
            verify(!grid.visible)
            const rows = cardsIn(find("mediaList", panel))
            tryVerify(() => rows[1].y > 0, 5000, "the list has placed its rows")
            compare(rows.map(r => r.visible), [true, true, true, false])
            compare(rows.map(r => findChild(r, "mediaRowDetail").text).slice(0, 3), ["video · 01:05", "image", "audio · 1:02:05"])
            compare(rows.map(r => findChild(r, "kindGlyph").glyph).slice(0, 3), [Theme.icons.film, Theme.icons.film, Theme.icons.music])
            mouseClick(rows[2])
            mouseDoubleClickSequence(rows[0])
            compare(EditorState.callsTo("addClipFromAsset").map(c => c.args[0]), [2, 0, 0])
        }

        function test_cardClickAddsAsset() {
            AssetLibrary.addAsset({ name: "a.mp4" })
            AssetLibrary.addAsset({ name: "b.mp4" })
            const cards = cardsIn(find("mediaGrid", panel))
            tryVerify(() => cards[1].x > 0, 5000, "the grid has placed its cards")
            mouseClick(cards[1])
            compare(EditorState.callsTo("addClipFromAsset").map(c => c.args[0]), [1])
        }

        // A thumbnail that does not load shows the kind glyph instead of a blank frame.
        function test_brokenThumbnailShowsGlyph() {
            // Once for the card, once for the list row.
            ignoreWarning(/Cannot open/)
            ignoreWarning(/Cannot open/)
            AssetLibrary.addAsset({ name: "a.png", kind: "image", thumbnailPath: "/no/such/thumb.jpg" })
            const card = cardsIn(find("mediaGrid", panel))[0]
            tryVerify(() => findChild(card, "kindGlyph").visible, 5000)
            verify(!findChild(card, "thumbnailImage").visible)
        }
    
        function transitionCards(p) {
            const grid = find("transitionGrid", p)
            const cards = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].objectName === "transitionCard")
                    cards.push(grid.children[i])
            return cards
        }

        function test_transitionsEmpty() {
            panel.showTab("transitions")
            verify(find("transitionsEmptyState", panel).visible)
            compare(find("transitionsEmptyState", panel).actionText, "Get extras")
        }

        // Cards of the first category at start; rest cells part-way; the hover cycle plays a
        // strip through and leaving puts it back on its rest cell.
        function test_transitionsBrowser() {
            EditorState.transitionCategoryRows = [{ id: "basic", label: "Basic" }, { id: "glitch", label: "Glitch & Digital" }]
            EditorState.transitionCatalog = [
                { kind: "fade", label: "Fade", category: "basic", previewStripPath: "qrc:/qt/qml/Tovel/resources/icons/blend.png", previewFrames: 10 },
                { kind: "glitchy", label: "Glitchy", category: "glitch", previewStripPath: "", previewFrames: 0 },
                { kind: "wipe", label: "Wipe", category: "basic", previewStripPath: "qrc:/qt/qml/Tovel/resources/icons/film.png", previewFrames: 2 },
                { kind: "cut", label: "Cut", category: "basic", previewStripPath: "", previewFrames: 0 }
            ]
            const p = createTemporaryObject(panelComponent, root)
            p.showTab("transitions")
            const kinds = () => transitionCards(p).map(c => c.modelData.kind)
            compare(kinds(), ["fade", "wipe", "cut"], "only the shown category's cards are built")
            verify(!find("transitionCategoryEmpty", p).visible)
            const chip = find("transitionChip_glitch", p)
            activate(root.Window.window)
            TestSupport.waitForFrame(chip)
            mouseClick(chip)
            compare(kinds(), ["glitchy"])
            compare(transitionCards(p)[0].Drag.mimeData["application/x-tovel-transition"], "glitchy")
            compare(transitionCards(p)[0].Drag.keys, ["application/x-tovel-transition"])
            EditorState.transitionCategoryRows = [{ id: "basic", label: "Basic" }, { id: "glitch", label: "Glitch & Digital" },
                                                  { id: "shape", label: "Shapes" }]
            p.showTab("transitions")
            Addons.kindChanged("transitions")
            find("transitionChip_shape", p).clicked()
            compare(kinds(), [])
            const empty = find("transitionCategoryEmpty", p)
            verify(empty.visible)
            compare([empty.title, empty.hint], ["Nothing in this category", "Pick another category above."])
            find("transitionChip_basic", p).clicked()
            verify(!empty.visible)
            compare(kinds(), ["fade", "wipe", "cut"])
            const cards = transitionCards(p)
            compare(cards.map(c => c.frameIndex), [4, 0, 0])
            tryVerify(() => cards[1].x > 0, 5000)
            compare(cards[1].x, Theme.assetCardWidth + Theme.assetCardGap, "the cards fill the grid from its first cell")
            activate(root.Window.window)
            mouseMove(cards[1], cards[1].width / 2, 20)
            tryVerify(() => cards[1].frameIndex === 1, 3000, "the strip plays on hover")
            tryVerify(() => cards[1].frameIndex === 0, 3000, "and starts again")
            mouseMove(cards[2], cards[2].width / 2, 20)
            compare(cards[1].scrub, 0.45)
            wait(50)
            compare(cards[2].scrub, 0.45, "a strip of one cell never plays")
        }
    
        // A card pressed and moved past the drag distance starts a platform drag that names the
        // asset while it lasts and adds nothing; afterwards no asset is being dragged.
        function test_cardDrag() {
            AssetLibrary.addAsset({ name: "a.mp4" })
            AssetLibrary.addAsset({ name: "b.mp4" })
            const cards = cardsIn(find("mediaGrid", panel))
            tryVerify(() => cards[1].x > 0, 5000)
            activate(root.Window.window)
            const seen = []
            const record = () => seen.push(EditorState.draggingAssetIndex)
            EditorState.draggingAssetIndexChanged.connect(record)
            compare(cards[1].Drag.mimeData["text/plain"], "1")
            mousePress(cards[1], 20, 20)
            dragRelease.target = cards[1]
            dragRelease.x = 80
            dragRelease.y = 50
            dragRelease.start()
            for (let step = 1; step <= 8; ++step)
                mouseMove(cards[1], 20 + step * 8, 20 + step * 4)
            tryCompare(EditorState, "draggingAssetIndex", -1, 5000)
            EditorState.draggingAssetIndexChanged.disconnect(record)
            compare(seen, [1, -1])
            compare(EditorState.callsTo("addClipFromAsset").length, 0)
        }
    
        // The header's emoji button opens the picker and, pressed again, closes it.
        function test_emojiButtonToggles() {
            activate(root.Window.window)
            panel.showTab("stickers")
            const button = find("emojiPickerButton", panel)
            const picker = find("emojiPicker", panel)
            mouseClick(button)
            tryVerify(() => picker.opened)
            verify(button.active)
            mouseClick(button)
            tryVerify(() => !picker.opened)
            wait(150)
            verify(!picker.opened, "the press that closed it does not open it again")
            mouseClick(button)
            tryVerify(() => picker.opened)
            picker.close()
        }
    }
}
