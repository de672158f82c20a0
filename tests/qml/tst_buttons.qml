import QtQuick
import QtTest
import Tovel
import TovelTest

Item {
    id: root
    width: 800
    height: 400

    Component { id: iconButton; IconButton { x: 20; y: 20; glyph: "play" } }
    Component { id: button; ThemedButton { x: 20; y: 80; text: "Import" } }

    ThemedTestCase {
        name: "Buttons"

        function reset() { mouseMove(root, 790, 390) }

        // ---- IconButton ------------------------------------------------------------------------

        // state: how the test puts the button there; fill, border, icon colour and opacity follow.
        function test_iconButtonLooks_data() {
            return [
                { tag: "idle", fill: "transparent", border: 0, icon: Theme.mutedForeground, opacity: 1 },
                { tag: "hovered", hover: true, fill: Theme.popoverHover, border: 0, icon: Theme.mutedForeground, opacity: 1 },
                { tag: "hovered ghost", variant: "ghost", hover: true, fill: Theme.panelAccent, border: 0, icon: Theme.mutedForeground, opacity: 1 },
                { tag: "hovered Ghost is no ghost", variant: "Ghost", hover: true, fill: Theme.popoverHover, border: 0, icon: Theme.mutedForeground, opacity: 1 },
                { tag: "hovered empty variant", variant: "", hover: true, fill: Theme.popoverHover, border: 0, icon: Theme.mutedForeground, opacity: 1 },
                { tag: "pressed", press: true, fill: Theme.panelMuted, border: 0, icon: Theme.mutedForeground, opacity: 1 },
                { tag: "active", active: true, fill: Theme.panelSecondaryBg, border: 1, icon: Theme.panelSecondaryForeground, opacity: 1 },
                { tag: "active hovered", active: true, hover: true, fill: Theme.panelSecondaryBg, border: 1, icon: Theme.panelSecondaryForeground, opacity: 1 },
                { tag: "active pressed", active: true, press: true, fill: Theme.panelSecondaryBg, border: 1, icon: Theme.panelSecondaryForeground, opacity: 1 },
                { tag: "disabled hovered", disabled: true, hover: true, fill: "transparent", border: 0, icon: Theme.mutedForeground, opacity: 0.5 },
                { tag: "disabled active", disabled: true, active: true, fill: Theme.panelSecondaryBg, border: 1, icon: Theme.panelSecondaryForeground, opacity: 0.5 }
            ]
        }

        function test_iconButtonLooks(data) {
            const b = createTemporaryObject(iconButton, root, { variant: data.variant === undefined ? "text" : data.variant,
                                                              active: !!data.active, enabled: !data.disabled })
            if (data.hover)
                mouseMove(b)
            if (data.press)
                mousePress(b)
            tryCompareColor(b.background, "color", data.fill)
            compare(b.background.border.width, data.border)
            if (data.border)
                compareColor(b.background.border.color, Theme.panelSecondaryBorder)
            compareColor(b.contentItem.iconColor, data.icon)
            tryCompare(b.background, "opacity", data.opacity)
            tryCompare(b.contentItem, "opacity", data.opacity)
            if (data.press)
                mouseRelease(b)
        }

        function test_iconButtonActiveSwitchesBorderAndIconAtOnce() {
            const b = createTemporaryObject(iconButton, root)
            b.active = true
            compare(b.background.border.width, 1)
            compareColor(b.contentItem.iconColor, Theme.panelSecondaryForeground)
            verify(!sameColor(b.background.color, Theme.panelSecondaryBg), "the fill fades")
            tryCompareColor(b.background, "color", Theme.panelSecondaryBg)
        }

        function test_iconButtonSizeAndName() {
            const b = createTemporaryObject(iconButton, root)
            compare(b.width, 28)
            compare(b.height, 28)
            compare(b.contentItem.iconSize, 16)
            compare(b.Accessible.name, "play", "the glyph names a button without a tooltip")
            compare(b.Accessible.role, Accessible.Button)
            b.tooltip = "Play"
            compare(b.Accessible.name, "Play")
            b.buttonSize = 40
            compare(b.width, 40)
            compare(b.height, 40)
            compare(b.implicitWidth, 40)
            b.width = 0
            compare(b.width, 0)
            compare(b.height, 40, "an owner's width binding replaces that edge only")
        }

        function test_iconButtonClicks() {
            const b = createTemporaryObject(iconButton, root, { tooltip: "Play" })
            const clicks = signalSpy.createObject(b, { target: b, signalName: "clicked" })
            const pressed = signalSpy.createObject(b, { target: b, signalName: "pressed" })
            mouseClick(b)
            compare(clicks.count, 1)
            compare(b.active, false, "a click does not make it active")
            b.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(clicks.count, 2, "Space activates a focused button")
            pressed.clear()
            verify(TestSupport.accessibleAction(b, "press"))
            compare(clicks.count, 3, "the accessible press action clicks")
            compare(pressed.count, 0, "without pressing")
        }

        // ---- ThemedButton ----------------------------------------------------------------------

        function test_buttonLooks_data() {
            const P = Theme.primary
            return [
                { tag: "secondary idle", fill: Theme.panelAccent, fg: Theme.panelForeground, border: 1, weight: Font.Normal },
                { tag: "secondary hovered", hover: true, fill: Theme.popoverHover, fg: Theme.panelForeground, border: 1 },
                { tag: "secondary pressed", press: true, fill: Theme.panelMuted, fg: Theme.panelForeground, border: 1 },
                { tag: "secondary disabled", disabled: true, hover: true, fill: Theme.panelAccent, fg: Theme.panelForeground, border: 1, bgOpacity: 0.6, fgOpacity: 0.5 },
                { tag: "primary idle", variant: "primary", fill: P, fg: Theme.primaryForeground, border: 0, weight: Font.Medium },
                { tag: "primary hovered", variant: "primary", hover: true, fill: Qt.lighter(P, 1.08), fg: Theme.primaryForeground, border: 0 },
                { tag: "primary pressed", variant: "primary", press: true, fill: Qt.darker(P, 1.12), fg: Theme.primaryForeground, border: 0 },
                { tag: "primary disabled", variant: "primary", disabled: true, fill: Qt.darker(P, 1.5), fg: Theme.primaryForeground, border: 0, bgOpacity: 0.6, fgOpacity: 0.5 },
                { tag: "ghost idle", variant: "ghost", fill: "transparent", fg: Theme.panelForeground, border: 1 },
                { tag: "ghost hovered", variant: "ghost", hover: true, fill: Theme.popoverHover, fg: Theme.panelForeground, border: 1 },
                { tag: "ghost pressed", variant: "ghost", press: true, fill: Theme.panelMuted, fg: Theme.panelForeground, border: 1 },
                { tag: "ghost disabled", variant: "ghost", disabled: true, fill: "transparent", fg: Theme.panelForeground, border: 1, bgOpacity: 0.6 },
                { tag: "destructive idle", variant: "destructive", fill: "transparent", fg: Theme.destructive, border: 1 },
                { tag: "destructive hovered", variant: "destructive", hover: true, fill: Theme.popoverHover, fg: Theme.destructive, border: 1 },
                { tag: "destructive disabled", variant: "destructive", disabled: true, fill: "transparent", fg: Theme.destructive, border: 1, bgOpacity: 0.6 },
                { tag: "unknown variant: secondary colours, no border", variant: "Primary", fill: Theme.panelAccent, fg: Theme.panelForeground, border: 0, weight: Font.Normal }
            ]
        }

        function test_buttonLooks(data) {
            const b = createTemporaryObject(button, root, { variant: data.variant || "secondary", glyph: "upload",
                                                          enabled: !data.disabled })
            if (data.hover)
                mouseMove(b)
            if (data.press)
                mousePress(b)
            const label = b.contentItem.children[0].children[1]
            const glyph = b.contentItem.children[0].children[0]
            tryCompareColor(b.background, "color", data.fill)
            compare(b.background.border.width, data.border)
            compareColor(b.background.border.color, Theme.panelBorder)
            compareColor(label.color, data.fg)
            compareColor(glyph.iconColor, data.fg)
            compare(b.background.opacity, data.bgOpacity || 1)
            compare(label.opacity, data.fgOpacity || (data.disabled ? 0.5 : 1))
            compare(glyph.opacity, label.opacity)
            if (data.weight !== undefined)
                compare(b.font.weight, data.weight)
            if (data.press)
                mouseRelease(b)
        }

        function test_buttonGeometry_data() {
            return [
                { tag: "text only", glyph: "", text: "Import", left: 14 },
                { tag: "icon and text", glyph: "upload", text: "Import", left: 12 },
                { tag: "icon alone keeps the gap", glyph: "upload", text: "", left: 12 },
                { tag: "a large icon raises no height", glyph: "upload", text: "Import", glyphSize: 22, left: 12 }
            ]
        }

        function test_buttonGeometry(data) {
            const b = createTemporaryObject(button, root, { glyph: data.glyph, text: data.text,
                                                          glyphSize: data.glyphSize || Theme.iconSizeMd })
            const content = b.contentItem
            const row = content.children[0]
            const glyph = row.children[0]
            const label = row.children[1]
            compare(b.leftPadding, data.left)
            compare(b.rightPadding, 14)
            compare(b.topPadding, 7)
            compare(b.font.pixelSize, 12)
            compare(b.implicitHeight, Theme.controlHeight)
            const glyphSpace = data.glyph ? glyph.implicitWidth + Theme.spacingMd : 0
            compare(content.glyphSpace, glyphSpace)
            compare(content.implicitWidth, glyphSpace + label.implicitWidth)
            compare(b.implicitWidth, content.implicitWidth + b.leftPadding + b.rightPadding)
            if (data.glyph)
                compare(glyph.width, data.glyphSize || Theme.iconSizeMd)
            else
                verify(!glyph.visible)
            // Stretched, the icon and label stand centred as one group.
            b.width = 300
            waitForItemPolished(row)
            compare(row.width, content.implicitWidth)
            compare(row.x, (content.width - row.width) / 2)
        }

        function test_buttonElides() {
            const b = createTemporaryObject(button, root, { glyph: "upload", text: "Import media files into the library" })
            const content = b.contentItem
            const label = content.children[0].children[1]
            b.width = 100
            waitForItemPolished(content.children[0])
            compare(label.width, content.width - content.glyphSpace)
            verify(label.truncated, "the label is elided at the right")
            b.width = b.leftPadding + b.rightPadding + 10
            compare(label.width, 0, "narrower than the icon and its gap: no label")
        }

        function test_buttonNames() {
            const b = createTemporaryObject(button, root, { text: "Import", tooltip: "Import media" })
            compare(b.Accessible.role, Accessible.Button)
            compare(b.Accessible.name, "Import")
            b.text = ""
            compare(b.Accessible.name, "Import media")
            b.tooltip = ""
            compare(b.Accessible.name, "")
        }

        Component { id: signalSpy; SignalSpy {} }
    }
}
