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

        function test_scrollingPagesShowTheirBar_data() {
            const rows = []
            for (const size of sizes)
                for (const tab of ["media", "text", "stickers", "shapes", "effects", "templates", "transitions", "settings", "shortcuts"])
                    rows.push({ tag: tab + " " + size[0] + "x" + size[1], tab: tab, width: size[0], height: size[1] })
            return rows
        }
        function test_scrollingPagesShowTheirBar(data) {
            openAt(data.width, data.height)
            const assets = find("assetsPanel")
            assets.activeTab = assets.tabIds.indexOf(data.tab)
            TestSupport.waitForFrame(window.contentItem)
            const views = overflowingViews(assets, []).filter(v => v.objectName.indexOf("RailScroller") < 0)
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
