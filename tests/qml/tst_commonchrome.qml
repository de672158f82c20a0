import QtQuick
import QtTest
import Tovel

// What every input control shares: the pointer, the wheel left to the view around, the standard
// tooltip, focus by Tab, the disabled look and the application-wide Space shortcut.
Item {
    id: root
    width: 800
    height: 600

    property int shortcutCount: 0
    Shortcut {
        sequence: "Space"
        context: Qt.ApplicationShortcut
        onActivated: ++root.shortcutCount
    }

    Flickable {
        id: view
        width: 400
        height: 300
        contentWidth: 400
        contentHeight: 2000
        Item { id: holder; width: 400; height: 2000 }
    }

    Component { id: iconButton; IconButton { y: 150; glyph: "play"; property int clicks: 0; onClicked: ++clicks } }
    Component { id: button; ThemedButton { y: 150; text: "Import"; property int clicks: 0; onClicked: ++clicks } }
    Component { id: chip; ThemedChip { y: 150; text: "16:9"; property int clicks: 0; onClicked: ++clicks } }
    Component { id: toggle; ThemedToggleButton { y: 150; text: "Italic" } }
    Component { id: switchControl; ThemedSwitch { y: 150; text: "Check for updates" } }
    Component { id: checkBox; ThemedCheckBox { y: 150; text: "Show guides" } }
    Component { id: comboBox; ThemedComboBox { y: 150; width: 160; model: ["Low", "Medium", "High"] } }
    Component { id: slider; ThemedSlider { y: 150; width: 200 } }
    Component { id: textField; ThemedTextField { y: 150; width: 160 } }
    Component { id: numberField; ThemedNumberField { y: 150; width: 160 } }
    Component { id: textArea; ThemedTextArea { y: 150; width: 160; height: 60 } }

    ThemedTestCase {
        name: "CommonChrome"

        function reset() {
            root.shortcutCount = 0
            view.cancelFlick()
            view.contentY = 100
        }

        function overlay(control) {
            for (let i = 0; i < control.children.length; ++i) {
                const child = control.children[i]
                if (child.acceptedButtons === Qt.NoButton && child.cursorShape !== undefined)
                    return child
            }
            return null
        }

        // The loader that makes the control's tooltip while it is to show.
        function tooltipOf(control) {
            for (let i = 0; i < control.data.length; ++i) {
                const child = control.data[i]
                if (child.shown !== undefined && child.sourceComponent !== undefined)
                    return child
            }
            return null
        }

        function pointerControls() {
            return [
                { tag: "IconButton", component: iconButton, tooltip: true, button: true },
                { tag: "ThemedButton", component: button, tooltip: true, button: true },
                { tag: "ThemedChip", component: chip, tooltip: true, button: true },
                { tag: "ThemedToggleButton", component: toggle, tooltip: true, button: true },
                { tag: "ThemedSwitch", component: switchControl, tooltip: true, button: true },
                { tag: "ThemedCheckBox", component: checkBox, tooltip: true, button: true },
                { tag: "ThemedComboBox", component: comboBox, tooltip: true },
                { tag: "ThemedSlider", component: slider, tooltip: false }
            ]
        }

        function test_pointer_data() { return pointerControls() }

        function test_pointer(data) {
            const control = createTemporaryObject(data.component, holder)
            verify(control.hoverEnabled)
            // Buttons are reached with Tab only: a click leaves the keys where they were.
            compare(control.focusPolicy, data.button ? Qt.TabFocus : Qt.StrongFocus)
            const area = overlay(control)
            verify(area !== null, "has a cursor overlay")
            compare(area.cursorShape, Qt.PointingHandCursor)
            compare(area.width, control.width)
            control.enabled = false
            compare(area.cursorShape, Qt.ArrowCursor)
            tryVerify(() => control.opacity * (control.background ? control.background.opacity : 1) < 1
                      || (control.contentItem && control.contentItem.opacity < 1)
                      || (control.indicator && control.indicator.opacity < 1), 1000, "dims when disabled")
        }

        // A wheel over any of them scrolls the view they sit in and changes nothing of theirs.
        function test_wheelScrollsTheView_data() { return pointerControls() }

        function test_wheelScrollsTheView(data) {
            const control = createTemporaryObject(data.component, holder)
            const before = { value: control.value, index: control.currentIndex, checked: control.checked }
            const y0 = view.contentY
            mouseWheel(control, control.width / 2, control.height / 2, 0, 120)
            tryVerify(() => view.contentY < y0, 1000, "the view scrolled up")
            compare(control.value, before.value)
            compare(control.currentIndex, before.index)
            compare(control.checked, before.checked)
        }

        function test_standardTooltip_data() { return pointerControls().filter(c => c.tooltip) }

        function test_standardTooltip(data) {
            const control = createTemporaryObject(data.component, holder)
            const tip = tooltipOf(control)
            verify(tip !== null)
            // Nothing is made for a control that is neither hovered nor focused.
            compare(tip.item, null)
            // Empty: never, neither on hover nor on keyboard focus.
            mouseMove(control, control.width / 2, control.height / 2)
            control.forceActiveFocus(Qt.TabFocusReason)
            wait(Theme.tooltipDelay + 150)
            compare(tip.item, null, "no tooltip without text")
            control.tooltip = "Label"
            compare(tip.text, "Label")
            tryVerify(() => tip.item !== null && tip.item.opened, 1500)
            compare(tip.item.text, "Label")
            // Shown after the theme's delay, not at once.
            control.focus = false
            mouseMove(root, 790, 590)
            tryCompare(tip, "item", null)
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(tip.item !== null && !tip.item.opened, "waits for the delay")
            // Keyboard focus alone shows it.
            tryVerify(() => tip.item !== null && tip.item.opened, 1500)
            control.focus = false
            tryCompare(tip, "item", null)
        }

        function focusRing(item) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.shown !== undefined && child.border !== undefined)
                    return child
                const inner = focusRing(child)
                if (inner)
                    return inner
            }
            return null
        }

        // Tab focus shows the ring at once; a click's focus shows none.
        function test_focusRing_data() { return pointerControls().filter(c => c.tag !== "ThemedSlider" && c.tag !== "ThemedComboBox") }

        function test_focusRing(data) {
            const control = createTemporaryObject(data.component, holder)
            const ring = focusRing(control)
            verify(ring !== null)
            compareColor(ring.border.color, Theme.focusRing)
            compare(ring.border.width, Theme.borderWidthFocus)
            compareColor(ring.color, "transparent")
            verify(!ring.visible)
            mouseClick(control, 5, control.height / 2)
            verify(!ring.visible, "no ring after a click")
            control.focus = false
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(ring.visible, "a ring on keyboard focus")
        }

        // A click on a button acts and leaves the keyboard focus where it was, so that Space goes on
        // reaching the editor; Tab reaches the button, and Space then activates it.
        function test_clickLeavesTheFocus_data() { return pointerControls().filter(c => c.button) }

        function test_clickLeavesTheFocus(data) {
            const before = createTemporaryObject(button, holder, { y: 60 })
            const control = createTemporaryObject(data.component, holder)
            const after = createTemporaryObject(button, holder, { y: 240 })
            const checkedBefore = control.checked
            holder.forceActiveFocus()
            mouseClick(control, 5, control.height / 2)
            verify(control.clicks === 1 || control.checked !== checkedBefore, "the click acted")
            verify(!control.activeFocus, "the click took no focus")
            verify(holder.activeFocus, "the focus stayed where it was")
            keyClick(Qt.Key_Space)
            compare(root.shortcutCount, 1, "Space reached the application's shortcut")

            before.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(control.activeFocus, "Tab reaches the button")
            const checkedNow = control.checked
            const clicksNow = control.clicks
            keyClick(Qt.Key_Space)
            verify(control.clicks === clicksNow + 1 || control.checked !== checkedNow, "Space activated it")
            compare(root.shortcutCount, 1)
            keyClick(Qt.Key_Tab)
            verify(after.activeFocus, "Tab goes on to the next control")
        }

        // Space reaches a focused control that it activates, not the application-wide shortcut.
        function test_spaceShortcut_data() {
            return [
                { tag: "IconButton", component: iconButton, activated: c => c.clicks === 1 },
                { tag: "ThemedButton", component: button, activated: c => c.clicks === 1 },
                { tag: "ThemedChip", component: chip, activated: c => c.clicks === 1 && !c.selected },
                { tag: "ThemedToggleButton", component: toggle, activated: c => c.checked },
                { tag: "ThemedSwitch", component: switchControl, activated: c => c.checked },
                { tag: "ThemedCheckBox", component: checkBox, activated: c => c.checked },
                { tag: "ThemedComboBox", component: comboBox, activated: c => c.popup.visible },
                { tag: "ThemedTextField", component: textField, activated: c => c.text === " " },
                { tag: "ThemedNumberField", component: numberField, activated: c => c.text === "0 " },
                { tag: "ThemedTextArea", component: textArea, activated: c => c.text === " " },
                { tag: "ThemedSlider takes no Space: the shortcut runs", component: slider, shortcut: true,
                  activated: c => true }
            ]
        }

        function test_spaceShortcut(data) {
            const control = createTemporaryObject(data.component, holder)
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(control.activeFocus)
            if (data.tag === "ThemedNumberField")
                control.cursorPosition = control.text.length
            keyClick(Qt.Key_Space)
            tryVerify(() => data.activated(control), 1000, "the control acted on Space")
            compare(root.shortcutCount, data.shortcut ? 1 : 0)
            if (control.popup)
                control.popup.close()
        }
    }
}
