import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// What the main window keeps within reach at laptop sizes and the smallest window: every page that
// scrolls shows its bar, the preview's choosers read whole, and the export dialog's encoder list
// stays inside the window and takes the wheel.
Item {
    id: root

    WindowTestCase {
        id: testCase
        name: "WindowReach"

        readonly property var sizes: [[1280, 800], [1366, 768], [900, 560]]

        function openAt(width, height) {
            openMain()
            window.width = width
            window.height = height
            tryVerify(() => find("outerSplit").width > 0 && window.width === width, 5000, "laid out")
            TestSupport.waitForFrame(window.contentItem)
        }

        // The visible views under `item` whose content is taller than they are.
        function overflowingViews(item, out) {
            if (!item || !item.visible)
                return out
            if (item.contentHeight !== undefined && item.contentY !== undefined && item.flickableDirection !== undefined
                    && item.height > 0 && item.contentHeight > item.height + 1
                    && item.flickableDirection !== Flickable.HorizontalFlick)
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                overflowingViews(item.children[i], out)
            return out
        }

        // Every library page with more cards than it shows at once.
        function fillPages() {
            const many = make => Array.from({ length: 40 }, (_, i) => make(i))
            for (let i = 0; i < 40; ++i)
                AssetLibrary.addAsset({ name: "clip " + i + ".mp4", kind: "video", duration: "00:03" })
            EditorState.shapeRows = many(i => ({ id: "shape" + i, label: "Shape " + i, category: "basic" }))
            EditorState.stickerCategoryRows = [{ id: "faces", label: "Faces" }]
            EditorState.stickerRows = many(i => ({ id: "pack/s" + i, label: "Sticker " + i, category: "faces",
                                                   path: "qrc:/qt/qml/Tovel/resources/icons/smile.png" }))
            EditorState.effectRows = many(i => ({ id: "e" + i, label: "Effect " + i, category: "glitch", thumbnailPath: "" }))
            EditorState.templateCategoryRows = [{ id: "rhythm", label: "Rhythm" }]
            EditorState.templateRows = many(i => ({ id: "t" + i, label: "Template " + i, category: "rhythm" }))
            EditorState.transitionCategoryRows = [{ id: "basic", label: "Basic" }]
            EditorState.transitionCatalog = many(i => ({ kind: "k" + i, label: "Transition " + i, category: "basic",
                                                         previewStripPath: "", previewFrames: 0 }))
        }

        function isInside(item, ancestor) {
            for (let p = item; p; p = p.parent)
                if (p === ancestor)
                    return true
            return false
        }

        // Each page, filled, is taller than its room at every size: its view overflows, and so does
        // every view that scrolls, with its bar shown at rest.
        function test_scrollingPagesShowTheirBar_data() {
            const pages = { media: "mediaPage", text: "textPage", stickers: "stickersPage", shapes: "shapesPage",
                            effects: "effectsPage", templates: "templatesPage", transitions: "transitionsBrowser",
                            settings: "settingsPage", shortcuts: "shortcutsPage" }
            const rows = []
            for (const size of sizes)
                for (const tab in pages)
                    rows.push({ tag: tab + " " + size[0] + "x" + size[1], tab: tab, page: pages[tab], width: size[0],
                                height: size[1] })
            return rows
        }
        function test_scrollingPagesShowTheirBar(data) {
            fillPages()
            openAt(data.width, data.height)
            const assets = find("assetsPanel")
            assets.activeTab = assets.tabIds.indexOf(data.tab)
            TestSupport.waitForFrame(window.contentItem)
            const page = find(data.page, assets)
            waitForItemPolished(page)
            const views = overflowingViews(assets, []).filter(v => v.objectName.indexOf("RailScroller") < 0)
            verify(views.some(v => isInside(v, page)), "the " + data.page + " view overflows at this size")
            for (const view of views) {
                const bar = view.ScrollBar.vertical
                verify(bar !== null, "a bar on " + view)
                compare(bar.policy, ScrollBar.AlwaysOn, "the bar of " + (view.objectName || view) + " shows at rest")
                verify(bar.visible && bar.width > 0)
                compare(bar.contentItem.opacity, 0.85)
            }
        }

        // Both choosers read whole with their longest choice in the bar of every size.
        function test_previewChoosersReadWhole_data() {
            const rows = []
            for (const size of sizes)
                for (const box of [["previewQualityBox", 2], ["previewModeBox", 1]])
                    rows.push({ tag: box[0] + " " + size[0] + "x" + size[1], box: box[0], index: box[1],
                                width: size[0], height: size[1] })
            return rows
        }
        function test_previewChoosersReadWhole(data) {
            openAt(data.width, data.height)
            const box = find(data.box)
            box.currentIndex = data.index
            TestSupport.waitForFrame(window.contentItem)
            verify(!box.contentItem.truncated, box.displayText + " reads whole in " + box.width)
            const p = box.mapToItem(window.contentItem, 0, 0)
            verify(p.x >= 0 && p.x + box.width <= window.width, "the box lies inside the window")
        }

        // The encoder list of the export dialog: inside the window, scrolling with the wheel.
        function test_exportEncoderList_data() {
            return sizes.map(s => ({ tag: s[0] + "x" + s[1], width: s[0], height: s[1] }))
        }
        function test_exportEncoderList(data) {
            openAt(data.width, data.height)
            const dialog = find("exportDialog")
            dialog.openDialog()
            tryCompare(dialog, "opened", true)
            for (const name of ["videoCodecCombo", "presetCombo", "audioCodecCombo"]) {
                const combo = find(name, dialog.contentItem)
                verify(!combo.contentItem.truncated, name + " reads whole: " + combo.displayText)
                combo.popup.open()
                tryCompare(combo.popup, "opened", true)
                const list = combo.popup.contentItem
                const top = combo.popup.contentItem.parent.mapToItem(window.contentItem, 0, 0).y
                verify(top >= 0 && top + combo.popup.height <= window.height,
                       name + " list inside the window: " + top + " + " + combo.popup.height)
                if (list.contentHeight > list.height + 1) {
                    waitForItemPolished(list)
                    mouseWheel(list, 40, 20, 0, -360)
                    tryVerify(() => list.contentY > 0, 2000, name + " list scrolls with the wheel")
                }
                combo.popup.close()
                tryCompare(combo.popup, "visible", false)
            }
            dialog.close()
        }
    }
}
