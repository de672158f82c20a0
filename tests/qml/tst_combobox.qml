import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: comboComponent
        ThemedComboBox { x: 20; y: 20; width: 200 }
    }
    // A field as wide as the entry it shows, as the preview toolbar's choosers are.
    Component {
        id: fittedComponent
        ThemedComboBox {
            x: 20; y: 20
            leftPadding: Theme.spacingMd
            rightPadding: Theme.spacing2xl
            font.pixelSize: Theme.fontSizeXs
            width: implicitContentWidth + leftPadding + rightPadding
        }
    }
    Component {
        id: dialogComponent
        ThemedDialog {
            property alias combo: dialogCombo
            title: "Export"
            ThemedComboBox { id: dialogCombo; width: 200 }
        }
    }
    Rectangle { id: elsewhere; x: 700; y: 560; width: 20; height: 20 }

    ListModel {
        id: itemModel
        ListElement { label: "H.264"; available: true }
        ListElement { label: "AV1 (hardware)"; available: false }
        ListElement { label: "VP9"; available: true }
    }

    ThemedTestCase {
        name: "ThemedComboBox"

        function reset() {
            elsewhere.forceActiveFocus()
            mouseMove(root, 790, 590)
        }

        function list(combo) { return combo.popup.contentItem }

        function openAndRows(combo) {
            combo.popup.open()
            tryCompare(combo.popup, "opened", true)
            // The list is laid out once the popup has its full height.
            tryCompare(combo.popup, "height", Math.min(240, combo.count * Theme.iconButtonSize + 2))
            waitForItemPolished(list(combo))
            const rows = []
            for (let i = 0; i < combo.count; ++i)
                rows.push(list(combo).itemAtIndex(i))
            return rows
        }

        function test_rows_data() {
            return [
                { tag: "plain strings", model: ["Low", "Medium", "High"], textRole: "",
                  texts: ["Low", "Medium", "High"], enabled: [true, true, true] },
                { tag: "objects with availability", textRole: "label",
                  model: [{ label: "x264", available: true }, { label: "NVENC", available: false },
                          { label: "Zero", available: 0 }, { label: "Empty", available: "" },
                          { label: "Yes", available: "yes" }, { label: "Unsaid" }],
                  texts: ["x264", "NVENC", "Zero", "Empty", "Yes", "Unsaid"],
                  enabled: [true, false, false, false, true, true] },
                { tag: "present but falsy labels are shown", textRole: "label",
                  model: [{ label: 0 }, { label: false }, { label: "" }], texts: ["0", "false", ""],
                  enabled: [true, true, true] },
                { tag: "an item model", textRole: "label", model: itemModel,
                  texts: ["H.264", "AV1 (hardware)", "VP9"], enabled: [true, false, true] }
            ]
        }

        function test_rows(data) {
            const combo = createTemporaryObject(comboComponent, root, { textRole: data.textRole, model: data.model })
            const rows = openAndRows(combo)
            for (let i = 0; i < rows.length; ++i) {
                compare(rows[i].contentItem.text, data.texts[i], "row " + i)
                compare(rows[i].enabled, data.enabled[i], "row " + i + " enabled")
                compare(rows[i].contentItem.opacity, data.enabled[i] ? 1 : 0.4)
                compare(rows[i].height, Theme.iconButtonSize)
                compare(rows[i].width, combo.width)
                let overlay = null
                for (let c = 0; c < rows[i].children.length; ++c)
                    if (rows[i].children[c].acceptedButtons === Qt.NoButton)
                        overlay = rows[i].children[c]
                compare(overlay.cursorShape, data.enabled[i] ? Qt.PointingHandCursor : Qt.ArrowCursor)
            }
            combo.popup.close()
        }

        function test_popupHeight_data() {
            return [
                { tag: "three entries", n: 3, height: 3 * 28 + 2, scrolls: false },
                { tag: "twenty entries", n: 20, height: 240, scrolls: true }
            ]
        }

        function test_popupHeight(data) {
            const entries = []
            for (let i = 0; i < data.n; ++i)
                entries.push("Entry " + i)
            const combo = createTemporaryObject(comboComponent, root, { model: entries })
            compare(list(combo).count, 0, "no rows while closed")
            openAndRows(combo)
            compare(combo.popup.height, data.height)
            compare(combo.popup.y, combo.height + Theme.spacingXs)
            compare(combo.popup.width, combo.width)
            verify(list(combo).count > 0)
            const bar = list(combo).ScrollBar.vertical
            compare(bar.size < 1, data.scrolls)
            if (data.scrolls) {
                mouseWheel(list(combo), 50, 50, 0, -240)
                tryVerify(() => list(combo).contentY > 0, 1000, "the wheel scrolls the open list")
            }
            combo.popup.close()
            tryCompare(combo.popup, "visible", false)
            compare(list(combo).count, 0, "rows released when closed")
        }

        // The open list takes the wheel also over a modal dialog, and stays inside the window: below
        // the field where it fits, above it where only that fits, else as tall as the room.
        function test_wheelAndRoom_data() {
            return [
                { tag: "in the window", dialog: false, y: 20, n: 20, below: true },
                { tag: "near the window's bottom", dialog: false, y: 540, n: 20, below: false },
                { tag: "short list near the bottom", dialog: false, y: 560, n: 2, below: false },
                { tag: "in a modal dialog", dialog: true, n: 20, below: true }
            ]
        }
        function test_wheelAndRoom(data) {
            const entries = []
            for (let i = 0; i < data.n; ++i)
                entries.push("Entry " + i)
            let combo
            if (data.dialog) {
                const dialog = createTemporaryObject(dialogComponent, root)
                dialog.open()
                tryCompare(dialog, "opened", true)
                combo = dialog.combo
                combo.model = entries
            } else {
                combo = createTemporaryObject(comboComponent, root, { model: entries, y: data.y })
            }
            combo.popup.open()
            tryCompare(combo.popup, "opened", true)
            const popupItem = combo.popup.contentItem.parent
            const top = popupItem.mapToItem(root, 0, 0).y
            const fieldTop = combo.mapToItem(root, 0, 0).y
            verify(top >= 0 && top + combo.popup.height <= root.height,
                   "the list lies inside the window: " + top + " + " + combo.popup.height)
            compare(top > fieldTop, data.below, "below the field")
            if (list(combo).contentHeight > list(combo).height) {
                waitForItemPolished(list(combo))
                mouseWheel(list(combo), 50, 30, 0, -240)
                tryVerify(() => list(combo).contentY > 0, 1000, "the wheel scrolls the open list")
            }
            combo.popup.close()
            tryCompare(combo.popup, "visible", false)
        }

        // A field narrower than some of its entries: the open list is as wide as its widest row,
        // every row reads whole, inside the window also where the field stands at its right edge.
        function test_listFitsItsWidestEntry_data() {
            const many = []
            for (let i = 0; i < 20; ++i)
                many.push(i === 17 ? "A much longer entry further down" : "E" + i)
            return [
                { tag: "the short one current", model: ["Fast", "Quality"], textRole: "", current: 0, x: 20 },
                { tag: "three sizes", model: ["Full", "Half", "Quarter"], textRole: "", current: 1, x: 20 },
                { tag: "objects by label", textRole: "label", current: 0, x: 20,
                  model: [{ label: "On" }, { label: "Only while playing back" }] },
                { tag: "an item model", model: itemModel, textRole: "label", current: 2, x: 20 },
                { tag: "a long list, the widest out of view", model: many, textRole: "", current: 0, x: 20 },
                { tag: "at the window's right edge", model: ["Fast", "Quality and every frame shown"], textRole: "",
                  current: 0, x: 760 }
            ]
        }
        function test_listFitsItsWidestEntry(data) {
            const combo = createTemporaryObject(fittedComponent, root, { textRole: data.textRole, model: data.model,
                                                                          currentIndex: data.current, x: data.x })
            verify(!combo.contentItem.truncated, "the field reads its entry whole")
            const closedWidth = combo.width
            combo.popup.open()
            tryCompare(combo.popup, "opened", true)
            compare(combo.width, closedWidth, "the field keeps its width")
            verify(combo.popup.width >= combo.width)
            const view = list(combo)
            for (let i = 0; i < combo.count; ++i) {
                view.positionViewAtIndex(i, ListView.Contain)
                waitForItemPolished(view)
                const row = view.itemAtIndex(i)
                verify(row !== null, "row " + i)
                compare(row.width, combo.popup.width)
                verify(!row.contentItem.truncated, "row " + i + " reads whole: " + row.contentItem.text
                       + " in " + row.contentItem.width)
                // Whole inside the list, not only inside its own row.
                const text = row.contentItem
                const end = text.mapToItem(view, text.leftPadding + text.contentWidth, 0).x
                verify(end <= view.width, "row " + i + " ends inside the list: " + end + " of " + view.width)
            }
            const at = combo.popup.contentItem.mapToItem(root, 0, 0)
            verify(at.x >= 0 && at.x + combo.popup.contentItem.width <= root.width,
                   "the list lies inside the window: " + at.x + " + " + combo.popup.contentItem.width)
            combo.popup.close()
            tryCompare(combo.popup, "visible", false)
        }

        function test_fieldBorder() {
            const combo = createTemporaryObject(comboComponent, root, { model: ["A", "B"] })
            compare(combo.background.border.width, 0)
            mouseMove(combo)
            tryCompare(combo.background.border, "width", 1)
            compareColor(combo.background.border.color, Theme.panelMuted)
            // Open without focus: the wide border in the muted colour.
            combo.popup.open()
            tryCompare(combo.background.border, "width", 2)
            compareColor(combo.background.border.color, Theme.panelMuted)
            combo.popup.close()
            tryCompare(combo.popup, "visible", false)
            // A click gives active focus: the focus colour, no separate ring.
            mouseClick(combo)
            verify(combo.activeFocus)
            tryCompareColor(combo.background.border, "color", Theme.focusRing)
            compare(combo.background.border.width, 2)
            combo.popup.close()
        }

        function test_chevronTurnsWithThePopup() {
            const combo = createTemporaryObject(comboComponent, root, { model: ["A", "B"] })
            const chevron = combo.indicator
            compare(chevron.glyph, Theme.icons.chevronDown)
            compare(chevron.width, Theme.iconSizeSm)
            compare(chevron.x, combo.width - Theme.iconSizeSm - Theme.spacingLg)
            compare(chevron.rotation, 0)
            combo.popup.open()
            verify(chevron.rotation < 180, "turns over the base duration")
            tryCompare(chevron, "rotation", 180, 1000)
            combo.popup.close()
            tryCompare(chevron, "rotation", 0, 1000)
        }

        function test_tooltipHidesWhileOpen() {
            const combo = createTemporaryObject(comboComponent, root, { model: ["A", "B"], tooltip: "Quality" })
            // The loader that makes the tooltip while it is to show.
            let tip = null
            for (let i = 0; i < combo.data.length; ++i)
                if (combo.data[i].shown !== undefined && combo.data[i].sourceComponent !== undefined)
                    tip = combo.data[i]
            mouseMove(combo)
            tryVerify(() => tip.item !== null && tip.item.opened, 1500)
            combo.popup.open()
            tryCompare(tip, "item", null)
            wait(Theme.tooltipDelay + 100)
            compare(tip.item, null, "hidden while open, even under the pointer")
            combo.popup.close()
        }

        function test_disabled() {
            const combo = createTemporaryObject(comboComponent, root, { model: ["A", "B"] })
            combo.enabled = false
            compare(combo.contentItem.opacity, 0.5)
            compare(combo.indicator.opacity, 0.5)
            verify(combo.background.opacity > 0.5, "the field's background fades")
            tryCompare(combo.background, "opacity", 0.5)
        }

        function test_rowFill() {
            const combo = createTemporaryObject(comboComponent, root, { textRole: "label", model: itemModel })
            combo.forceActiveFocus(Qt.TabFocusReason)
            const rows = openAndRows(combo)
            // The keyboard can highlight an unavailable row.
            keyClick(Qt.Key_Down)
            compare(combo.highlightedIndex, 1)
            const row = i => list(combo).itemAtIndex(i)
            verify(row(1).highlighted)
            tryCompareColor(row(1).background, "color", Theme.panelSecondaryBg)
            compare(row(1).contentItem.opacity, 0.4)
            tryCompareColor(row(0).background, "color", "transparent")
            // The pointer over a row highlights it as well.
            mouseMove(row(2))
            tryCompare(combo, "highlightedIndex", 2)
            tryCompareColor(row(2).background, "color", Theme.panelSecondaryBg)
            tryCompareColor(row(1).background, "color", "transparent")
            combo.popup.close()
        }

        function test_textAndName() {
            const combo = createTemporaryObject(comboComponent, root, { model: ["Low", "Medium"], currentIndex: 1 })
            compare(combo.contentItem.text, "Medium")
            compare(combo.Accessible.name, "Medium")
            compare(combo.Accessible.role, Accessible.ComboBox)
            compare(combo.contentItem.leftPadding, Theme.spacingLg)
            compare(combo.contentItem.rightPadding, combo.indicator.width + combo.spacing)
            compare(combo.implicitHeight, Theme.controlHeight)
            compare(combo.font.pixelSize, 12)
        }
    }
}
