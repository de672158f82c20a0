import QtQuick
import QtTest
import Tovel
import TovelTest

// The selectable pill and the checkable controls: chip, toggle button, switch, check box.
Item {
    id: root
    width: 800
    height: 400

    Component { id: chipComponent; ThemedChip { x: 20; y: 20; text: "16:9" } }
    Component { id: toggleComponent; ThemedToggleButton { x: 20; y: 80 } }
    Component { id: switchComponent; ThemedSwitch { x: 20; y: 140 } }
    Component { id: checkComponent; ThemedCheckBox { x: 20; y: 200 } }
    Component { id: spyComponent; SignalSpy {} }

    ThemedTestCase {
        name: "Choices"

        function reset() { mouseMove(root, 790, 390) }

        // ---- Chip ------------------------------------------------------------------------------

        function test_chipLooks_data() {
            const A = "#16a9f3"
            const rows = [
                // variant, state, fill, border, label
                ["primary", "idle", Theme.panelAccent, Theme.panelBorder, Theme.panelForeground],
                ["primary", "hovered", Theme.popoverHover, Theme.panelBorder, Theme.panelForeground],
                ["primary", "pressed", Theme.panelMuted, Theme.panelBorder, Theme.panelForeground],
                ["primary", "selected", Theme.primary, Theme.primary, Theme.primaryForeground],
                ["primary", "selected hovered", Theme.primary, Theme.primary, Theme.primaryForeground],
                ["primary", "selected pressed", Qt.darker(Theme.primary, 1.15), Theme.primary, Theme.primaryForeground],
                // The disabled fill is the idle one: the label keeps to the panel's text colour to stay legible.
                ["primary", "selected disabled", Theme.panelAccent, Theme.primary, Theme.panelForeground],
                ["secondary", "selected", Theme.panelSecondaryBg, Theme.panelSecondaryBorder, Theme.panelSecondaryForeground],
                ["secondary", "selected pressed", Qt.darker(Theme.panelSecondaryBg, 1.2), Theme.panelSecondaryBorder, Theme.panelSecondaryForeground],
                ["secondary", "idle", Theme.panelAccent, Theme.panelBorder, Theme.panelForeground],
                ["outline", "idle", "transparent", Theme.panelBorder, Theme.panelForeground],
                ["outline", "hovered", Theme.popoverHover, Theme.panelBorder, Theme.panelForeground],
                ["outline", "selected", Theme.panelAccent, Theme.panelBorder, Theme.panelForeground],
                ["outline", "selected pressed", Theme.panelMuted, Theme.panelBorder, Theme.panelForeground],
                ["outline", "selected disabled", "transparent", Theme.panelBorder, Theme.panelForeground],
                ["ghost", "selected", Theme.primary, Theme.primary, Theme.panelForeground],
                ["Primary", "selected", Theme.primary, Theme.primary, Theme.panelForeground],
                ["primary", "selected accent", A, A, Theme.primaryForeground],
                ["secondary", "selected accent", Theme.panelSecondaryBg, Theme.panelSecondaryBorder, Theme.panelSecondaryForeground],
                ["outline", "selected accent", Theme.panelAccent, Theme.panelBorder, Theme.panelForeground]
            ]
            return rows.map(r => ({ tag: r[0] + " " + r[1], variant: r[0], state: r[1], fill: r[2], border: r[3], label: r[4] }))
        }

        function test_chipLooks(data) {
            const c = createTemporaryObject(chipComponent, root, {
                variant: data.variant, selected: data.state.indexOf("selected") >= 0,
                enabled: data.state.indexOf("disabled") < 0 })
            if (data.state.indexOf("accent") >= 0)
                c.accentColor = "#16a9f3"
            if (data.state.indexOf("hovered") >= 0)
                mouseMove(c)
            if (data.state.indexOf("pressed") >= 0)
                mousePress(c)
            tryCompareColor(c.background, "color", data.fill)
            tryCompareColor(c.background.border, "color", data.border)
            compare(c.background.border.width, Theme.borderWidth)
            compareColor(c.contentItem.color, data.label)
            compare(c.contentItem.font.weight, c.selected ? Font.Medium : Font.Normal)
            const disabled = data.state.indexOf("disabled") >= 0
            compare(c.background.opacity, disabled ? 0.5 : 1)
            compare(c.contentItem.opacity, disabled ? 0.6 : 1)
            if (data.state.indexOf("pressed") >= 0)
                mouseRelease(c)
        }

        function test_chipClickChangesNothing() {
            const c = createTemporaryObject(chipComponent, root)
            const clicks = spyComponent.createObject(c, { target: c, signalName: "clicked" })
            mouseMove(c)
            mousePress(c)
            tryCompareColor(c.background, "color", Theme.panelMuted)
            mouseRelease(c)
            compare(clicks.count, 1)
            verify(!c.selected)
            verify(!c.checked)
            tryCompareColor(c.background, "color", Theme.popoverHover)
            // An accessibility client sees a radio button; its press clicks without selecting.
            compare(c.Accessible.role, Accessible.RadioButton)
            compare(c.Accessible.name, "16:9")
            verify(TestSupport.accessibleAction(c, "press"))
            compare(clicks.count, 2)
            verify(!c.selected)
            c.selected = true
            verify(c.checked)
            compare(c.Accessible.checked, true)
        }

        function test_chipGeometry() {
            const c = createTemporaryObject(chipComponent, root)
            compare(c.height, Theme.controlHeightSm)
            compare(c.implicitWidth, c.contentItem.implicitWidth + 2 * Theme.spacingLg)
            compare(c.contentItem.font.pixelSize, 11)
            const narrow = createTemporaryObject(chipComponent, root, { chipHeight: 18, width: 30, text: "Ease in and out" })
            compare(narrow.height, 18)
            verify(narrow.contentItem.truncated, "elided at the right")
            compare(narrow.contentItem.verticalAlignment, Text.AlignVCenter)
        }

        // ---- Toggle button ---------------------------------------------------------------------

        function test_toggleLooks_data() {
            return [
                { tag: "idle", fill: Theme.panelAccent, border: Theme.panelBorder, fg: Theme.panelForeground },
                { tag: "hovered", hover: true, fill: Theme.popoverHover, border: Theme.panelBorder, fg: Theme.panelForeground },
                { tag: "pressed", press: true, fill: Theme.panelMuted, border: Theme.panelBorder, fg: Theme.panelForeground },
                { tag: "checked", checked: true, fill: Theme.panelSecondaryBg, border: Theme.panelSecondaryBorder, fg: Theme.panelSecondaryForeground },
                { tag: "checked hovered", checked: true, hover: true, fill: Theme.panelSecondaryBg, border: Theme.panelSecondaryBorder, fg: Theme.panelSecondaryForeground },
                { tag: "checked pressed", checked: true, press: true, fill: Qt.darker(Theme.panelSecondaryBg, 1.2), border: Theme.panelSecondaryBorder, fg: Theme.panelSecondaryForeground },
                { tag: "checked disabled", checked: true, disabled: true, hover: true, fill: Theme.panelAccent, border: Theme.panelSecondaryBorder, fg: Theme.panelSecondaryForeground }
            ]
        }

        function test_toggleLooks(data) {
            const t = createTemporaryObject(toggleComponent, root, { text: "Italic", checked: !!data.checked, enabled: !data.disabled })
            if (data.hover)
                mouseMove(t)
            if (data.press)
                mousePress(t)
            tryCompareColor(t.background, "color", data.fill)
            tryCompareColor(t.background.border, "color", data.border)
            const label = t.contentItem.children[1]
            compareColor(label.color, data.fg)
            compare(label.font.weight, t.checked ? Font.Medium : Font.Normal)
            compare(t.background.opacity, data.disabled ? 0.5 : 1)
            compare(label.opacity, data.disabled ? 0.5 : 1)
            if (data.press)
                mouseRelease(t)
        }

        function test_toggleClicks() {
            const t = createTemporaryObject(toggleComponent, root, { text: "Wrap" })
            const clicks = spyComponent.createObject(t, { target: t, signalName: "clicked" })
            let checkedAtClick = null
            t.clicked.connect(() => { checkedAtClick = t.checked })
            mouseMove(t)
            mouseClick(t)
            verify(t.checked)
            compare(checkedAtClick, true, "checked has flipped by the time clicked is emitted")
            tryCompareColor(t.background, "color", Theme.panelSecondaryBg)
            mouseClick(t)
            verify(!t.checked)
            tryCompareColor(t.background, "color", Theme.popoverHover)
            compare(clicks.count, 2)
            verify(TestSupport.accessibleAction(t, "toggle"))
            verify(t.checked, "the accessible toggle flips it")
            compare(clicks.count, 2, "without a click")
        }

        function test_toggleModes_data() {
            return [
                { tag: "empty: text mode, square", glyph: "", text: "", name: "", tooltip: "", w: 26, icon: false },
                { tag: "icon: exactly square", glyph: "text-align-start", text: "", tooltip: "Align left", name: "Align left", w: 26, icon: true },
                { tag: "icon and text: the icon shows, the text names it", glyph: "bold", text: "Bold", tooltip: "", name: "Bold", icon: true },
                { tag: "an unknown icon still selects icon mode", glyph: "no-such-icon", text: "Shadow", tooltip: "", name: "Shadow", icon: true },
                { tag: "text", glyph: "", text: "Background", tooltip: "Box", name: "Background", icon: false }
            ]
        }

        function test_toggleModes(data) {
            if (data.glyph === "no-such-icon" || data.glyph === "bold")
                ignoreWarning(new RegExp(data.glyph))
            const t = createTemporaryObject(toggleComponent, root, { glyph: data.glyph, text: data.text, tooltip: data.tooltip })
            compare(t.implicitHeight, Theme.controlHeightSm)
            if (data.w !== undefined)
                compare(t.implicitWidth, data.w)
            verify(t.implicitWidth >= t.implicitHeight)
            compare(t.contentItem.children[0].visible, data.icon)
            compare(t.contentItem.children[1].visible, !data.icon)
            compare(t.Accessible.name, data.name)
            compare(t.Accessible.role, Accessible.CheckBox)
        }

        function test_toggleNarrow() {
            const t = createTemporaryObject(toggleComponent, root, { text: "Word wrap", width: 40 })
            verify(t.contentItem.children[1].truncated)
            const icon = createTemporaryObject(toggleComponent, root, { glyph: "text-align-start", width: 16 })
            compare(icon.contentItem.children[0].width, Theme.iconSizeMd, "the icon keeps its size")
        }

        // ---- Switch and check box --------------------------------------------------------------

        function test_switchTrack_data() {
            return [
                { tag: "off", checked: false, w: 36, h: 20, knobX: 2, knob: 16, fill: Theme.panelMuted, border: Theme.panelBorder },
                { tag: "on", checked: true, w: 36, h: 20, knobX: 18, knob: 16, fill: Theme.primary, border: Theme.primary },
                { tag: "large off", checked: false, w: 48, h: 24, knobX: 2, knob: 20, fill: Theme.panelMuted, border: Theme.panelBorder },
                { tag: "large on", checked: true, w: 48, h: 24, knobX: 26, knob: 20, fill: Theme.primary, border: Theme.primary }
            ]
        }

        function test_switchTrack(data) {
            const s = createTemporaryObject(switchComponent, root, { checked: data.checked, text: "Invert" })
            const track = s.indicator
            if (data.w !== 36) {
                track.width = data.w
                track.height = data.h
            }
            const knob = track.children[0]
            compare(track.width, data.w)
            compare(track.radius, data.h / 2)
            compare(knob.width, data.knob)
            tryCompare(knob, "x", data.knobX)
            compare(knob.y, 2)
            compareColor(track.color, data.fill)
            compareColor(track.border.color, data.border)
            compareColor(knob.color, Theme.primaryForeground)
            compare(track.x, s.leftPadding)
            compare(s.contentItem.leftPadding, track.width + Theme.spacingLg)
        }

        function test_switchPressAndToggle() {
            const s = createTemporaryObject(switchComponent, root, { text: "Check for updates" })
            const knob = s.indicator.children[0]
            const toggled = spyComponent.createObject(s, { target: s, signalName: "toggled" })
            mousePress(s)
            tryCompare(knob, "scale", 0.9)
            compare(knob.x, 2, "pressing does not move the knob")
            mouseRelease(s)
            verify(s.checked)
            verify(knob.x < 18, "the knob slides")
            tryCompare(knob, "x", 18)
            tryCompare(knob, "scale", 1)
            compare(toggled.count, 1)
            tryCompareColor(s.indicator, "color", Theme.primary)
            s.enabled = false
            compare(s.indicator.opacity, 0.5)
            compare(s.contentItem.opacity, 0.5)
            compareColor(s.indicator.color, Theme.primary, "keeps the checked colours")
        }

        function test_checkBoxLooks_data() {
            return [
                { tag: "idle", fill: Theme.panelAccent, border: Theme.panelBorder, check: false },
                { tag: "hovered", hover: true, fill: Theme.popoverHover, border: Theme.panelBorder, check: false },
                { tag: "pressed changes nothing", press: true, fill: Theme.popoverHover, border: Theme.panelBorder, check: false },
                { tag: "checked", checked: true, fill: Theme.primary, border: Theme.primary, check: true },
                { tag: "checked hovered", checked: true, hover: true, fill: Theme.primary, border: Theme.primary, check: true }
            ]
        }

        function test_checkBoxLooks(data) {
            const c = createTemporaryObject(checkComponent, root, { checked: !!data.checked, text: "Show guides" })
            if (data.hover || data.press)
                mouseMove(c)
            if (data.press)
                mousePress(c)
            const box = c.indicator
            const check = box.children[0]
            tryCompareColor(box, "color", data.fill)
            compareColor(box.border.color, data.border)
            compare(box.width, 18)
            compare(box.radius, Theme.radiusXs)
            compare(check.visible, data.check)
            compare(check.glyph, Theme.icons.check)
            compare(check.iconSize, Theme.iconSizeSm)
            compareColor(check.iconColor, Theme.primaryForeground)
            if (data.press)
                mouseRelease(c)
        }

        function test_checkBoxChecking() {
            const c = createTemporaryObject(checkComponent, root, { text: "Show guides" })
            const check = c.indicator.children[0]
            c.checked = true
            verify(check.visible)
            compareColor(c.indicator.border.color, Theme.primary, "the border turns at once")
            verify(check.opacity < 1, "the check mark fades in")
            tryCompare(check, "opacity", 1)
            tryCompareColor(c.indicator, "color", Theme.primary)
            c.checked = false
            verify(!check.visible, "and goes at once")
            c.indicator.width = 24
            c.indicator.height = 24
            compare(c.indicator.radius, Theme.radiusXs)
            compare(check.x, (24 - Theme.iconSizeSm) / 2)
            // Created checked: the check mark is there at once.
            const created = createTemporaryObject(checkComponent, root, { checked: true })
            compare(created.indicator.children[0].opacity, 1)
            compareColor(created.indicator.color, Theme.primary)
        }

        function test_labelsAndNames_data() {
            return [
                { tag: "switch", component: switchComponent },
                { tag: "check box", component: checkComponent }
            ]
        }

        function test_labelsAndNames(data) {
            const c = createTemporaryObject(data.component, root, { text: "", tooltip: "" })
            compare(c.Accessible.name, "")
            c.tooltip = "Invert the mask"
            compare(c.Accessible.name, "Invert the mask")
            c.text = "Invert"
            compare(c.Accessible.name, "Invert")
            compare(c.Accessible.role, Accessible.CheckBox)
            compare(c.font.pixelSize, 11)
            compare(c.spacing, Theme.spacingLg)
            compareColor(c.contentItem.color, Theme.panelForeground)
            c.text = "A label far longer than the room that the control has beside its indicator"
            c.width = 120
            verify(c.contentItem.truncated)
            // Focus ring: outside the indicator by the focus width.
            c.forceActiveFocus(Qt.TabFocusReason)
            const ring = c.indicator.children[c.indicator.children.length - 1]
            verify(ring.visible)
            compare(ring.x, -Theme.borderWidthFocus)
            compare(ring.width, c.indicator.width + 2 * Theme.borderWidthFocus)
            compare(ring.radius, data.tag === "switch" ? ring.height / 2 : Theme.radiusSm)
            // Right to left: nothing is mirrored.
            c.LayoutMirroring.enabled = true
            compare(c.indicator.x, c.leftPadding)
        }
    }
}
