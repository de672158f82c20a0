import QtQuick
import QtQuick.Window
import QtTest
import Tovel
import "qrc:/qt/qml/Tovel/components/assets/assetslogic.js" as AssetsLogic
import TovelTest

// The video effect, audio effect and effect template browsers against the recording controller:
// columns, categories, apply by click and by "+", drags, thumbnails and their fall-backs, the
// template mosaic, catalogues read again after an install, and pictures asked for only on screen.
Item {
    id: root
    width: 420
    height: 640

    readonly property string thumb: "qrc:/qt/qml/Tovel/resources/icons/film.png"
    readonly property string thumb2: "qrc:/qt/qml/Tovel/resources/icons/blend.png"

    // A window offering the main window's add-on manager, for the empty state's button.
    Window {
        id: host
        width: 420
        height: 640
        property var addonRequests: []
        function openAddonManager(kind) { addonRequests = addonRequests.concat([kind === undefined ? "<all>" : kind]) }
    }

    Component { id: effectComponent; EffectBrowser { width: root.width; height: root.height } }
    Component { id: audioComponent; AudioEffectBrowser { width: root.width; height: root.height } }
    Component { id: templateComponent; EffectTemplateBrowser { width: root.width; height: root.height } }

    // The platform drag runs an event loop of its own: the release comes from a timer inside it.
    Timer {
        id: dragRelease
        property var target: null
        interval: 150
        onTriggered: testCase.mouseRelease(target.square, 80, 90)
    }

    WindowTestCase {
        id: testCase
        name: "EffectBrowsers"

        function prepare() {
            EditorState.resetEffectBrowsers()
            Addons.storeAvailable = true
            host.addonRequests = []
        }

        function kinds() {
            return {
                effects: { component: effectComponent, card: "effectCard", grid: "effectGrid", chip: "effectChip_",
                           command: "addEffect", rows: "effectRows", cats: "effectCategoryRows", addonKind: "effects",
                           thumbnail: "effectThumbnail" },
                audio: { component: audioComponent, card: "audioEffectCard", grid: "audioEffectGrid", chip: "audioEffectChip_",
                         command: "addAudioEffect", rows: "audioEffectRows", cats: "audioEffectCategoryRows",
                         addonKind: "audio-effects", thumbnail: "audioEffectThumbnail" },
                templates: { component: templateComponent, card: "templateCard", grid: "templateGrid", chip: "templateChip_",
                             command: "applyEffectTemplate", rows: "templateRows", cats: "templateCategoryRows",
                             addonKind: "effect-templates", thumbnail: "mosaicImage" }
            }
        }

        // Rows of one browser kind: `count` presets in category "a", two in "b".
        function install(kind, count) {
            const k = kinds()[kind]
            const rows = []
            for (let i = 0; i < count; ++i)
                rows.push({ id: "a" + i, label: "A " + i, category: "a", thumbnailPath: root.thumb,
                            effectThumbnails: [root.thumb] })
            rows.push({ id: "b0", label: "B 0", category: "b", thumbnailPath: root.thumb2, effectThumbnails: [root.thumb2] })
            rows.push({ id: "b1", label: "B 1", category: "b", thumbnailPath: "" })
            EditorState[k.rows] = rows
            const cats = [{ id: "a", label: "Alpha" }, { id: "b", label: "Beta" }]
            EditorState[k.cats] = kind === "effects" ? EditorState._fixedEffectCategories().concat(cats) : cats
        }

        function create(kind, properties) {
            const browser = createTemporaryObject(kinds()[kind].component, root)
            verify(browser !== null)
            for (const key in (properties || {}))
                browser[key] = properties[key]
            return browser
        }

        function cardsOf(browser, kind) {
            const grid = find(kinds()[kind].grid, browser)
            const cards = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].objectName === kinds()[kind].card)
                    cards.push(grid.children[i])
            return cards
        }

        function pick(browser, kind, category) {
            if (kind === "effects" || browser.activeCategory !== category)
                find(kinds()[kind].chip + category, browser).clicked()
            compare(browser.activeCategory, category)
        }

        function test_columns_data() {
            const rows = []
            for (const kind of ["effects", "audio", "templates"])
                for (const w of [[263, 1], [264, 2], [300, 2], [392, 3], [430, 3], [60, 1]])
                    rows.push({ tag: kind + " " + w[0], kind: kind, width: w[0], columns: w[1] })
            return rows
        }

        // The grid is the browser less 12 on each side; cards and gaps fill it from the left.
        function test_columns(data) {
            install(data.kind, 4)
            const browser = create(data.kind, { width: data.width })
            pick(browser, data.kind, "a")
            const grid = find(kinds()[data.kind].grid, browser)
            compare(grid.width, Math.max(0, data.width - 24))
            compare(grid.columns, data.columns)
            const cards = cardsOf(browser, data.kind)
            tryVerify(() => cards[cards.length - 1].y > 0 || data.columns >= 4, 5000, "the grid placed its cards")
            compare(cards[1].x, data.columns > 1 ? Theme.assetCardWidth + Theme.assetCardGap : 0)
        }

        // Video effects: the four fixed chips even without packages, the first selected, no empty state.
        function test_effectsWithoutPackages() {
            const browser = create("effects")
            compare(browser.categories.map(c => c.label), ["Glitch & Distortion", "Retro / Analog", "Dreamy & Stylish", "Impact"])
            compare(browser.activeCategory, "glitch")
            verify(find("effectChip_glitch", browser).selected)
            compare(cardsOf(browser, "effects").length, 0)
            const empty = find("effectCategoryEmpty", browser)
            verify(empty.visible)
            compare([empty.title, empty.hint], ["Nothing in this category", "Pick another category above."])
            compare(find("effectTip", browser).text, "Drag a preset onto a clip in the timeline")
        }

        // Only the shown category's cards exist, in catalogue order; a chip switches; an empty category
        // says so in place of its grid.
        function test_categories_data() {
            return [{ tag: "effects", kind: "effects" }, { tag: "audio", kind: "audio" }, { tag: "templates", kind: "templates" }]
        }
        function test_categories(data) {
            install(data.kind, 3)
            const browser = create(data.kind)
            compare(browser.activeCategory, data.kind === "effects" ? "glitch" : "a")
            pick(browser, data.kind, "a")
            compare(cardsOf(browser, data.kind).map(c => c.modelData.id), ["a0", "a1", "a2"])
            find(kinds()[data.kind].chip + "b", browser).clicked()
            compare(cardsOf(browser, data.kind).map(c => c.modelData.id), ["b0", "b1"])
            verify(find(kinds()[data.kind].chip + "b", browser).selected)
            verify(!find(kinds()[data.kind].chip + "a", browser).selected)
            const empty = data.kind === "effects" ? find("effectCategoryEmpty", browser)
                        : data.kind === "audio" ? find("audioEffectCategoryEmpty", browser) : null
            if (empty)
                verify(!empty.visible)
            if (data.kind === "effects") {
                find("effectChip_impact", browser).clicked()
                compare(cardsOf(browser, data.kind).length, 0)
                verify(empty.visible)
            }
        }

        // A click on the square or on "+" applies once to the primary selected clip; without a
        // selection nothing is called and "+" is disabled; a double click applies twice.
        function test_apply_data() {
            const rows = []
            for (const kind of ["effects", "audio", "templates"]) {
                rows.push({ tag: kind + " no selection", kind: kind, selected: false, gesture: "click", calls: 0 })
                rows.push({ tag: kind + " click", kind: kind, selected: true, gesture: "click", calls: 1 })
                rows.push({ tag: kind + " plus", kind: kind, selected: true, gesture: "plus", calls: 1 })
                rows.push({ tag: kind + " double click", kind: kind, selected: true, gesture: "double", calls: 2 })
                rows.push({ tag: kind + " name line", kind: kind, selected: true, gesture: "name", calls: 0 })
            }
            return rows
        }
        function test_apply(data) {
            install(data.kind, 2)
            if (data.selected) {
                EditorState.selectedTrack = 2
                EditorState.selectedClip = 5
            }
            const browser = create(data.kind)
            pick(browser, data.kind, "a")
            const card = cardsOf(browser, data.kind)[1]
            const plus = findChild(card, "cardAddButton")
            compare(plus.enabled, data.selected)
            compare(plus.tooltip, "Apply to selected clip")
            activate(root.Window.window)
            TestSupport.waitForFrame(card)
            if (data.gesture === "click")
                mouseClick(card.square, 30, 80)
            else if (data.gesture === "plus")
                mouseClick(plus)
            else if (data.gesture === "double")
                mouseDoubleClickSequence(card.square, 30, 80)
            else
                mouseClick(findChild(card, "cardName"))
            const calls = EditorState.callsTo(kinds()[data.kind].command)
            compare(calls.length, data.calls)
            for (const call of calls)
                compare(call.args, [2, 5, "a1"])
        }

        function test_tips_data() {
            return [
                { tag: "effects none", kind: "effects", tip: "effectTip", clip: -1, text: "Drag a preset onto a clip in the timeline" },
                { tag: "effects selected", kind: "effects", tip: "effectTip", clip: 0, text: "Drag a preset onto a clip, or click to apply to the selection" },
                { tag: "audio none", kind: "audio", tip: "audioEffectTip", clip: -1, text: "Drag a preset onto a clip in the timeline" },
                { tag: "audio selected", kind: "audio", tip: "audioEffectTip", clip: 0, text: "Drag a preset onto a clip, or click to apply to the selection" },
                { tag: "templates none", kind: "templates", tip: "templateTip", clip: -1, text: "Select a clip, then click a template to apply" },
                { tag: "templates selected", kind: "templates", tip: "templateTip", clip: 0, text: "Click a template to apply music-synced effects to the selection" }
            ]
        }
        // The tip follows the selection as it changes.
        function test_tips(data) {
            install(data.kind, 1)
            const browser = create(data.kind)
            EditorState.selectedTrack = data.clip < 0 ? -1 : 0
            EditorState.selectedClip = data.clip
            compare(find(data.tip, browser).text, data.text)
        }

        // Drag data: one key and the preset's id; templates carry none and cannot be dragged.
        function test_dragData_data() {
            return [
                { tag: "effects", kind: "effects", key: "application/x-tovel-effect" },
                { tag: "audio", kind: "audio", key: "application/x-tovel-audio-effect" },
                { tag: "templates", kind: "templates", key: "" }
            ]
        }
        function test_dragData(data) {
            install(data.kind, 2)
            const browser = create(data.kind)
            pick(browser, data.kind, "a")
            const card = cardsOf(browser, data.kind)[1]
            compare(card.Drag.keys, data.key.length > 0 ? [data.key] : [])
            compare(card.Drag.supportedActions, Qt.CopyAction)
            compare(card.Drag.dragType, Drag.Automatic)
            compare(card.Drag.hotSpot.x, Theme.assetCardWidth / 2)
            compare(card.Drag.hotSpot.y, Theme.assetCardWidth / 2)
            const expected = {}
            if (data.key.length > 0)
                expected[data.key] = "a1"
            compare(card.Drag.mimeData, expected)
        }

        // A press moved past the drag distance starts a platform drag: faded with a primary frame
        // while it lasts, and no apply.
        function test_dragDoesNotApply_data() {
            return [{ tag: "effects", kind: "effects" }, { tag: "audio", kind: "audio" }]
        }
        function test_dragDoesNotApply(data) {
            install(data.kind, 1)
            EditorState.selectedTrack = 0
            EditorState.selectedClip = 0
            const browser = create(data.kind)
            pick(browser, data.kind, "a")
            const card = cardsOf(browser, data.kind)[0]
            activate(root.Window.window)
            TestSupport.waitForFrame(card)
            // The platform drag may end at once under a bare X server: the look is recorded as it
            // changes rather than sampled while the drag lasts.
            const frame = findChild(card, "cardFrame")
            const opacities = []
            const borders = []
            const keepOpacity = () => opacities.push(card.opacity)
            const keepBorder = () => borders.push(frame.border.width)
            card.opacityChanged.connect(keepOpacity)
            frame.border.widthChanged.connect(keepBorder)
            mousePress(card.square, 30, 60)
            dragRelease.target = card
            dragRelease.start()
            for (let step = 1; step <= 8; ++step)
                mouseMove(card.square, 30 + step * 8, 60 + step * 4)
            tryVerify(() => !dragRelease.running && !card.dragging, 5000)
            card.opacityChanged.disconnect(keepOpacity)
            frame.border.widthChanged.disconnect(keepBorder)
            compare(opacities, [0.85, 1])
            compare(borders, [1, 0])
            compare(EditorState.callsTo(kinds()[data.kind].command).length, 0)
        }

        // What a card's square shows by its thumbnail path and the picture's state.
        function test_thumbnails() {
            ignoreWarning(/Cannot open/)
            ignoreWarning(/Cannot open/)
            const rows = [
                { id: "pic", label: "Pic", category: "a", thumbnailPath: root.thumb, icon: "music", compositorOnly: false },
                { id: "none", label: "A rather long effect name that runs over two lines", category: "a", icon: "music", compositorOnly: true },
                { id: "plain", label: "Plain", category: "a", thumbnailPath: "", icon: "" },
                { id: "broken", label: "Broken", category: "a", thumbnailPath: "/no/such/thumb.png", icon: "" }
            ]
            EditorState.effectRows = rows
            EditorState.effectCategoryRows = [{ id: "a", label: "A" }]
            EditorState.audioEffectRows = rows
            EditorState.audioEffectCategoryRows = [{ id: "a", label: "A" }]
            const video = cardsOf(create("effects"), "effects")
            const audio = cardsOf(create("audio"), "audio")
            tryVerify(() => findChild(video[0], "effectThumbnail").status === Image.Ready
                      && findChild(audio[0], "audioEffectThumbnail").status === Image.Ready
                      && findChild(video[3], "effectThumbnail").status === Image.Error
                      && findChild(audio[3], "audioEffectThumbnail").status === Image.Error, 5000)
            // Video: the picture whenever there is a path, the name for an empty one; "Built-in".
            compare(video.map(c => findChild(c, "effectThumbnail").visible), [true, false, false, true])
            compare(video.map(c => findChild(c, "effectFallback").visible), [false, true, true, false])
            compare(video.map(c => findChild(c, "cardCaption").visible), [false, true, false, false])
            compare(findChild(video[1], "cardCaption").text, "Built-in")
            compare(findChild(video[1], "cardName").maximumLineCount, 2)
            compare(findChild(video[1], "effectFallback").maximumLineCount, 3)
            verify(findChild(video[1], "cardName").truncated || findChild(video[1], "cardName").lineCount <= 2)
            // Audio: the picture only once loaded, the row's icon or "audio-lines" for none or a
            // failed load; no caption.
            compare(audio.map(c => findChild(c, "audioEffectThumbnail").visible), [true, false, false, false])
            compare(audio.map(c => findChild(c, "audioEffectIcon").visible), [false, true, true, true])
            compare(audio.map(c => findChild(c, "audioEffectIcon").glyph), ["music", "music", "audio-lines", "audio-lines"])
            compare(audio.map(c => findChild(c, "cardCaption").visible), [false, false, false, false])
            compare([audio[0].fill, audio[0].hoverFill], [Theme.panelBackground, Theme.panelAccent])
            compare([video[0].fill, video[0].hoverFill], [Theme.panelAccent, Theme.panelSecondaryBg])
        }

        // Audio effects without packages: the empty state alone, at the top; its button asks the
        // window for the add-on manager on audio effects.
        function test_audioEmptyState() {
            const browser = create("audio", { parent: host.contentItem })
            const empty = find("audioEffectsEmptyState", browser)
            verify(empty.visible)
            compare(empty.y, 0)
            compare(empty.title, "No audio effects")
            compare(empty.hint, "Install the Audio Effects pack from Extras to browse presets here.")
            compare(empty.actionText, "Install audio effects")
            verify(!find("audioEffectTip", browser).visible)
            verify(!find("audioEffectArea", browser).visible)
            compare(browser.categories, [])
            compare(browser.activeCategory, "")
            empty.actionTriggered()
            compare(host.addonRequests, ["audio-effects"])
        }

        // Templates without packages: the empty state alone, at the top. It leads to the add-on
        // store only in a build that has one, and otherwise says where templates go.
        function test_templateEmptyState_data() {
            return [
                { tag: "with a store", store: true, hint: "Get template packs from Extras to browse them here.",
                  action: "Get extras", requests: ["effect-templates"] },
                { tag: "without a store", store: false,
                  hint: "Effect templates placed in the “effect-templates” folder beside Tovel show here after a restart.",
                  action: "", requests: [] }
            ]
        }
        function test_templateEmptyState(data) {
            Addons.storeAvailable = data.store
            const browser = create("templates", { parent: host.contentItem })
            const empty = find("templatesEmptyState", browser)
            verify(empty.visible)
            compare(empty.y, 0)
            compare([empty.title, empty.hint, empty.actionText], ["No effect templates installed", data.hint, data.action])
            verify(!find("templateTip", browser).visible)
            verify(!find("templateArea", browser).visible)
            if (data.store)
                empty.actionTriggered()
            compare(host.addonRequests, data.requests)
            install("templates", 2)
            Addons.kindChanged("effect-templates")
            verify(!empty.visible, "an install replaces the empty state")
            verify(find("templateArea", browser).visible)
        }

        // A package installed while a browser exists shows without a restart: the lists are read
        // again on their own kind's change, not on another kind's.
        function test_installShowsAtOnce_data() {
            return [{ tag: "effects", kind: "effects" }, { tag: "audio", kind: "audio" }, { tag: "templates", kind: "templates" }]
        }
        function test_installShowsAtOnce(data) {
            const browser = create(data.kind)
            compare(cardsOf(browser, data.kind).length, 0)
            install(data.kind, 2)
            Addons.kindChanged("stickers")
            compare(cardsOf(browser, data.kind).length, 0, "another kind reads nothing")
            Addons.kindChanged(kinds()[data.kind].addonKind)
            if (data.kind === "audio")
                verify(!find("audioEffectsEmptyState", browser).visible)
            pick(browser, data.kind, "a")
            compare(cardsOf(browser, data.kind).map(c => c.modelData.id), ["a0", "a1"])
        }

        // Pictures are asked for only while the card is on show: none for a category never shown,
        // released when the page is hidden and asked again when it shows; cards far below the
        // scrolled area wait until they are scrolled to.
        function test_imagesOnlyWhileShown_data() {
            return [{ tag: "effects", kind: "effects" }, { tag: "audio", kind: "audio" }, { tag: "templates", kind: "templates" }]
        }
        function test_imagesOnlyWhileShown(data) {
            install(data.kind, 30)
            const browser = create(data.kind, { height: 400 })
            pick(browser, data.kind, "a")
            const name = kinds()[data.kind].thumbnail
            const sources = () => cardsOf(browser, data.kind).map(c => String(findChild(c, name).source))
            compare(cardsOf(browser, data.kind).length, 30, "only the shown category's cards are built")
            tryVerify(() => cardsOf(browser, data.kind)[29].y > 1000, 5000)
            let now = sources()
            verify(now[0].length > 0)
            compare(now[29], "", "a card far below the view waits")
            const area = find(data.kind === "effects" ? "effectArea" : data.kind === "audio" ? "audioEffectArea" : "templateArea", browser)
            area.contentY = area.contentHeight - area.height
            tryVerify(() => sources()[29].length > 0, 5000, "scrolled to, it asks for its picture")
            compare(sources()[0], "", "and one scrolled far away lets go")
            browser.visible = false
            verify(sources().every(s => s === ""), "hidden, every picture is let go")
            browser.visible = true
            verify(sources()[29].length > 0, "shown again, they are asked anew")
            compare(area.contentY, area.contentHeight - area.height, "the scroll position stays")
        }

        // The mosaic by the number of effect thumbnails: cells, layout, hairlines, scrim and badge.
        function test_mosaic_data() {
            return [
                { tag: "none", thumbs: 0, count: 0, cells: 1, columns: 1, rows: 1, images: [false], right: [false], bottom: [false],
                  scrim: false, badge: "?", fallback: true },
                { tag: "none with a count", thumbs: 0, count: 3, cells: 1, columns: 1, rows: 1, images: [false], right: [false], bottom: [false],
                  scrim: false, badge: "3", fallback: true },
                { tag: "one", thumbs: 1, count: 1, cells: 1, columns: 1, rows: 1, images: [true], right: [false], bottom: [false],
                  scrim: false, badge: "1", fallback: false },
                { tag: "two", thumbs: 2, count: 2, cells: 2, columns: 2, rows: 1, images: [true, true], right: [true, false],
                  bottom: [false, false], scrim: false, badge: "2", fallback: false },
                { tag: "three", thumbs: 3, count: 3, cells: 3, columns: 2, rows: 2, images: [true, true, true],
                  right: [true, false, true], bottom: [true, false, false], scrim: false, badge: "3", fallback: false },
                { tag: "four", thumbs: 4, count: 4, cells: 4, columns: 2, rows: 2, images: [true, true, true, true],
                  right: [true, false, true, false], bottom: [true, true, false, false], scrim: false, badge: "4", fallback: false },
                { tag: "seven", thumbs: 7, count: 7, cells: 4, columns: 2, rows: 2, images: [true, true, true, true],
                  right: [true, false, true, false], bottom: [true, true, false, false], scrim: "+4", badge: "7", fallback: false },
                { tag: "count missing", thumbs: 2, count: undefined, cells: 2, columns: 2, rows: 1, images: [true, true],
                  right: [true, false], bottom: [false, false], scrim: false, badge: "2", fallback: false }
            ]
        }
        function test_mosaic(data) {
            const thumbs = []
            for (let i = 0; i < data.thumbs; ++i)
                thumbs.push(i % 2 ? root.thumb2 : root.thumb)
            const row = { id: "t", label: "Template", category: "c", effectThumbnails: thumbs }
            if (data.count !== undefined)
                row.effectCount = data.count
            EditorState.templateRows = [row]
            EditorState.templateCategoryRows = [{ id: "c", label: "C" }]
            const card = cardsOf(create("templates"), "templates")[0]
            compare(card.mosaicCells, data.cells)
            compare(card.mosaicColumns, data.columns)
            compare(card.mosaicRows, data.rows)
            const mosaic = findChild(card, "templateMosaic")
            const cells = []
            for (let i = 0; i < mosaic.children.length; ++i)
                if (mosaic.children[i].objectName === "mosaicCell")
                    cells.push(mosaic.children[i])
            compare(cells.length, data.cells)
            compare(cells.map(c => findChild(c, "mosaicImage").visible), data.images)
            compare(cells.map(c => findChild(c, "mosaicRightLine").visible), data.right)
            compare(cells.map(c => findChild(c, "mosaicBottomLine").visible), data.bottom)
            compare(cells[0].width, Theme.assetCardWidth / data.columns)
            compare(cells[0].height, Theme.assetCardWidth / data.rows)
            const scrim = cells.length === 4 ? findChild(cells[3], "mosaicScrim") : null
            compare(scrim ? scrim.visible : false, data.scrim !== false)
            if (data.scrim)
                compare(scrim.children[0].text, data.scrim)
            compare(findChild(card, "templateCountText").text, data.badge)
            compare(findChild(card, "templateFallback").visible, data.fallback)
            verify(!findChild(card, "templateCutoutBadge").visible)
        }

        // The cut-out badge follows the row's flag only; a click on a badge applies like the tile.
        function test_cutoutBadge() {
            EditorState.templateRows = [
                { id: "cut", label: "Cut", category: "c", effectThumbnails: [root.thumb], requiresSegmentation: true },
                { id: "off", label: "Off", category: "c", effectThumbnails: [root.thumb], requiresSegmentation: false },
                { id: "bare", label: "Bare", category: "c", effectThumbnails: [root.thumb] }
            ]
            EditorState.templateCategoryRows = [{ id: "c", label: "C" }]
            EditorState.selectedTrack = 1
            EditorState.selectedClip = 0
            const cards = cardsOf(create("templates"), "templates")
            compare(cards.map(c => findChild(c, "templateCutoutBadge").visible), [true, false, false])
            compare(findChild(cards[0], "templateCutoutBadge").children[0].text, "Needs cutout")
            activate(root.Window.window)
            TestSupport.waitForFrame(cards[0])
            const badge = findChild(cards[0], "templateCutoutBadge")
            mouseClick(badge)
            mouseClick(findChild(cards[0], "templateCountBadge"))
            compare(EditorState.callsTo("applyEffectTemplate").map(c => c.args), [[1, 0, "cut"], [1, 0, "cut"]])
        }

        // Two category ids with one label give two chips with that text, each with its own templates.
        function test_sameLabelTwoChips() {
            EditorState.templateRows = [{ id: "r", label: "R", category: "rhythm" }, { id: "h", label: "H", category: "hype" }]
            EditorState.templateCategoryRows = [{ id: "rhythm", label: "Hype" }, { id: "hype", label: "Hype" }]
            const browser = create("templates")
            compare(find("templateChip_rhythm", browser).text, "Hype")
            compare(find("templateChip_hype", browser).text, "Hype")
            compare(cardsOf(browser, "templates").map(c => c.modelData.id), ["r"])
            find("templateChip_hype", browser).clicked()
            compare(cardsOf(browser, "templates").map(c => c.modelData.id), ["h"])
        }

        // The three ways a template click ends, as the main window shows them: applied in one step
        // with no message, the cut-out window for the clip, or the missing-model toast.
        function test_templateOutcomes_data() {
            return [
                { tag: "applied", outcome: "apply", steps: ["Apply effect template"], toasts: [], cutout: false },
                { tag: "needs the cut-out window", outcome: "cutout", steps: [], toasts: [], cutout: true },
                { tag: "refused", outcome: "refuse", steps: [],
                  toasts: ["error: This effect needs a subject cutout — open Extras to install it"], cutout: false }
            ]
        }
        function test_templateOutcomes(data) {
            Toasts.clear()
            EditorState.templateRows = [{ id: "glow", label: "Glow", category: "c", effectThumbnails: [root.thumb], requiresSegmentation: true }]
            EditorState.templateCategoryRows = [{ id: "c", label: "C" }]
            EditorState.templateOutcome = data.outcome
            const main = openMain({ width: 1280, height: 800 })
            main.show()
            const panel = find("assetsPanel", main)
            panel.showTab("templates")
            EditorState.selectedTrack = 0
            EditorState.selectedClip = 3
            const card = cardsOf(find("templatesPage", main), "templates")[0]
            TestSupport.waitForFrame(main.contentItem)
            findChild(card, "cardAddButton").clicked()
            compare(EditorState.callsTo("applyEffectTemplate").map(c => c.args), [[0, 3, "glow"]])
            settle()
            compare(EditorState.undoSteps, data.steps)
            compare(toastTexts(), data.toasts)
            // Made when first opened: none at all is a window that did not open.
            const cutout = findChild(main, "segmentationWindow")
            compare(cutout !== null && cutout.visible, data.cutout)
            if (data.cutout) {
                compare([cutout.trackIndex, cutout.clipIndex], [0, 3])
                cutout.close()
            }
        }

        // Whether a chip stands whole inside the visible part of its strip.
        function chipInView(strip, chip) {
            const x = chip.mapToItem(strip, 0, 0).x
            return x >= 0 && x + chip.width <= strip.width
        }

        // A category row wider than a narrow browser keeps the active chip in view: when the
        // category changes from outside, when the browser is laid out with one chosen while hidden,
        // and back at the first; the wheel slides it, upright or sideways, and stops at its ends.
        function test_chipStrip_data() {
            const rows = []
            const strips = { effects: "effectStrip", audio: "audioEffectStrip", templates: "templateStrip" }
            for (const kind of ["effects", "audio", "templates"])
                for (const how of ["set", "shown", "back to first"])
                    rows.push({ tag: kind + " " + how, kind: kind, strip: strips[kind], how: how })
            return rows
        }
        function test_chipStrip(data) {
            const k = kinds()[data.kind]
            const cats = []
            for (let i = 0; i < 8; ++i)
                cats.push({ id: "c" + i, label: "Category number " + i })
            EditorState[k.cats] = data.kind === "effects" ? EditorState._fixedEffectCategories().concat(cats) : cats
            EditorState[k.rows] = [{ id: "p", label: "P", category: "c7", thumbnailPath: "" }]
            const browser = create(data.kind, { width: data.how === "shown" ? 0 : 260 })
            const strip = find(data.strip, browser)
            tryVerify(() => strip.contentWidth > 2 * 260, 3000, "the chips overflow the strip")
            compare(strip.contentX, 0)
            browser.activeCategory = "c7"
            if (data.how === "shown")
                browser.width = 260
            const last = find(k.chip + "c7", browser)
            tryVerify(() => chipInView(strip, last), 5000, "the active chip slid into view")
            verify(last.selected)
            if (data.how === "back to first") {
                const first = browser.categories[0].id
                browser.activeCategory = first
                tryVerify(() => chipInView(strip, find(k.chip + first, browser)), 5000, "the first chip slid back into view")
                compare(strip.contentX, 0)
                return
            }
            // Wheel up and left go back towards the start, down and right onwards.
            const end = strip.contentWidth - strip.width
            compare(strip.contentX, end)
            mouseWheel(strip, 100, 17, 0, -120)
            compare(strip.contentX, end, "a turn past the end stays there")
            mouseWheel(strip, 100, 17, 0, 120)
            verify(strip.contentX < end, "an upright turn slides the row back")
            const afterUp = strip.contentX
            mouseWheel(strip, 100, 17, 120, 0)
            verify(strip.contentX < afterUp, "a sideways turn slides it too")
            for (let i = 0; i < 40 && strip.contentX > 0; ++i)
                mouseWheel(strip, 100, 17, 0, 120)
            compare(strip.contentX, 0)
            mouseWheel(strip, 100, 17, 0, -120)
            verify(strip.contentX > 0, "a turn down slides the row onwards")
        }

        // Preview strips are decoded at the size shown, never wider than the texture limit.
        function test_stripDecodeSize_data() {
            return [
                { tag: "ten cells", cells: 10, width: 1120, height: 112 },
                { tag: "one cell", cells: 1, width: 112, height: 112 },
                { tag: "no count", cells: 0, width: 112, height: 112 },
                { tag: "three hundred cells", cells: 300, width: 16384, height: 54 }
            ]
        }
        function test_stripDecodeSize(data) {
            const size = AssetsLogic.stripDecodeSize(112, data.cells, 16384)
            compare([size.width, size.height], [data.width, data.height])
        }
    }
}
