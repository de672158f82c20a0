import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The context menu and its entries: the height of a menu with hidden entries and separators, the
// 200 px width, icons and labels, disabled entries, triggering and dismissing, and entries built
// from actions.
Item {
    id: root
    width: 800
    height: 600

    property int triggeredCount: 0
    property string lastTriggered: ""

    ThemedContextMenu {
        id: menu
        ThemedMenuItem { id: cutItem; objectName: "cut"; text: "Cut"; icon.name: Theme.icons.scissors; onTriggered: { root.triggeredCount += 1; root.lastTriggered = "cut" } }
        ThemedMenuItem { id: copyItem; objectName: "copy"; text: "Copy"; onTriggered: { root.triggeredCount += 1; root.lastTriggered = "copy" } }
        ThemedMenuSeparator { id: firstSeparator }
        ThemedMenuItem { id: hiddenItem; text: "Unlink"; visible: false; onTriggered: root.triggeredCount += 1 }
        ThemedMenuItem { id: disabledItem; text: "Merge"; icon.name: Theme.icons.layers; enabled: false; onTriggered: root.triggeredCount += 1 }
        ThemedMenuSeparator {}
        ThemedMenuItem { id: longItem; text: "A label far longer than the two hundred pixels of any menu of the interface"; onTriggered: root.triggeredCount += 1 }
    }

    ThemedContextMenu {
        id: actionMenu
        Action { text: "From an action"; icon.name: Theme.icons.copy }
    }

    ThemedTestCase {
        name: "ThemedContextMenu"

        function reset() {
            root.triggeredCount = 0
            root.lastTriggered = ""
            hiddenItem.visible = false
            menu.close()
            actionMenu.close()
            tryCompare(menu, "visible", false)
            tryCompare(actionMenu, "visible", false)
        }

        function openMenu(which) {
            const m = which ? which : menu
            mouseMove(root, 100, 100)
            m.popup(root, 100, 100)
            tryCompare(m, "opened", true)
            return m
        }

        function entryHeight() { return Theme.controlHeightSm + Theme.spacingSm }
        function separatorHeight() { return Theme.borderWidth + 2 * Theme.spacingXs }

        function test_size() {
            openMenu()
            compare(menu.width, 200)
            compare(menu.padding, Theme.spacingSm)
            // Four visible entries, a hidden one and two separators.
            compare(menu.height, 2 * Theme.spacingSm + 4 * entryHeight() + 2 * separatorHeight())
            compare(hiddenItem.height, 0)
            compare(firstSeparator.height, separatorHeight())
            // An entry shown while the menu is open takes its height again.
            hiddenItem.visible = true
            compare(hiddenItem.height, entryHeight())
            tryCompare(menu, "height", 2 * Theme.spacingSm + 5 * entryHeight() + 2 * separatorHeight())
        }

        function test_hiddenEntriesLeaveNoGap() {
            openMenu()
            const below = (a, b) => Math.round(b.mapToItem(menu.contentItem, 0, 0).y - a.mapToItem(menu.contentItem, 0, a.height).y)
            compare(below(firstSeparator, disabledItem), 0)
        }

        function test_look() {
            openMenu()
            compareColor(menu.background.color, Theme.panelBackground)
            compareColor(menu.background.border.color, Theme.panelBorder)
            compare(menu.background.radius, Theme.radiusSm)
            const label = findChild(cutItem.contentItem, "menuItemLabel")
            compare(label.font.pixelSize, Theme.fontSizeXs)
            compareColor(label.color, Theme.panelForeground)
            compare(label.opacity, 1)
            // An entry without an icon starts its label at the row's padding.
            const copyLabel = findChild(copyItem.contentItem, "menuItemLabel")
            compare(Math.round(copyLabel.mapToItem(copyItem, 0, 0).x), Math.round(copyItem.leftPadding + Theme.spacingLg))
            verify(label.mapToItem(cutItem, 0, 0).x > copyLabel.mapToItem(copyItem, 0, 0).x + Theme.iconSizeMd)
            // Separator: a hairline in the border colour.
            compare(firstSeparator.contentItem.height, Theme.borderWidth)
            compareColor(firstSeparator.contentItem.color, Theme.panelBorder)
            // A long label is elided; the menu keeps its width.
            verify(findChild(longItem.contentItem, "menuItemLabel").truncated)
            compare(menu.width, 200)
        }

        function test_highlight() {
            openMenu()
            mouseMove(copyItem, 40, 10)
            tryCompare(copyItem, "highlighted", true)
            tryCompareColor(copyItem.background, "color", Theme.panelAccent)
            compare(copyItem.background.radius, Theme.radiusXs)
        }

        function test_disabledEntry() {
            openMenu()
            const label = findChild(disabledItem.contentItem, "menuItemLabel")
            compare(label.opacity, 0.5)
            compareColor(label.color, Theme.panelForeground)
            const icon = disabledItem.contentItem.children[0].children[0]
            compareColor(icon.iconColor, Theme.mutedForeground)
            compare(icon.opacity, 0.5)
            mouseMove(disabledItem, 40, 10)
            wait(100)
            compareColor(disabledItem.background.color, "transparent")
            mouseClick(disabledItem, 40, 10)
            compare(root.triggeredCount, 0)
            compare(menu.visible, true)
            const cursorOf = (entry) => findChild(entry, "menuItemCursor").cursorShape
            compare(cursorOf(disabledItem), Qt.ArrowCursor)
            compare(cursorOf(copyItem), Qt.PointingHandCursor)
        }

        function test_triggering() {
            openMenu()
            mouseClick(cutItem, 40, 10)
            compare(root.triggeredCount, 1)
            compare(root.lastTriggered, "cut")
            tryCompare(menu, "visible", false)
            // By the keyboard.
            openMenu()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(root.lastTriggered, "copy")
        }

        function test_dismissing_data() {
            return [{ tag: "Escape" }, { tag: "press outside" }]
        }

        function test_dismissing(data) {
            openMenu()
            if (data.tag === "Escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 700, 550)
            tryCompare(menu, "visible", false)
            compare(root.triggeredCount, 0)
        }

        function test_entriesFromActionsLookTheSame() {
            openMenu(actionMenu)
            const entry = actionMenu.itemAt(0)
            compare(entry.height, entryHeight())
            compare(findChild(entry.contentItem, "menuItemLabel").text, "From an action")
            compare(findChild(entry.contentItem, "menuItemLabel").font.pixelSize, Theme.fontSizeXs)
            compare(actionMenu.height, 2 * Theme.spacingSm + entryHeight())
        }
    }
}
