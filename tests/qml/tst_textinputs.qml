import QtQuick
import QtTest
import Tovel

Item {
    id: root
    width: 800
    height: 400

    Column {
        id: column
        x: 20
        y: 20
        spacing: 10
        ThemedTextField { id: field; width: 200; placeholderText: "Project title" }
        Rectangle { id: below; width: 200; height: 20 }
    }
    ThemedTextArea { id: area; x: 300; y: 20; width: 120; height: 80 }
    Rectangle { id: elsewhere; x: 600; y: 300; width: 20; height: 20; activeFocusOnTab: true }

    ThemedTestCase {
        name: "TextInputs"

        function reset() {
            field.errorText = ""
            field.enabled = true
            field.text = ""
            area.errorText = ""
            area.enabled = true
            area.text = ""
            elsewhere.forceActiveFocus()
            mouseMove(root, 790, 390)
        }

        function errorLabel() {
            for (let i = 0; i < field.children.length; ++i)
                if (field.children[i].wrapMode === Text.WordWrap)
                    return field.children[i]
            return null
        }

        function test_settings() {
            compareColor(field.color, Theme.panelForeground)
            compareColor(field.placeholderTextColor, Theme.mutedForeground)
            compare(field.font.family, Theme.monoFontFamily)
            compare(field.font.pixelSize, 12)
            compare(field.implicitHeight, Theme.controlHeight)
            compare(field.leftPadding, Theme.spacingLg)
            compare(field.topPadding, Theme.spacingMd)
            compareColor(field.selectionColor, Theme.primary)
            compareColor(field.selectedTextColor, Theme.primaryForeground)
            compareColor(field.background.color, Theme.panelAccent)
            compare(field.background.radius, Theme.radiusSm)
            compare(field.Accessible.role, Accessible.EditableText)
            compare(area.font.family, Theme.fontFamily)
            compare(area.wrapMode, Text.Wrap)
            compare(area.font.pixelSize, 12)
        }

        // Border: error first, then any active focus, then hover. The same for both inputs.
        function test_border_data() {
            const rows = [
                { tag: "idle", width: 0, colour: Theme.panelMuted },
                { tag: "hovered", hover: true, width: 1, colour: Theme.panelMuted },
                { tag: "focused by a click", click: true, width: 2, colour: Theme.focusRing },
                { tag: "focused and hovered", click: true, hover: true, width: 2, colour: Theme.focusRing },
                { tag: "error", error: "Enter a colour", width: 2, colour: Theme.destructive },
                { tag: "error while focused", click: true, error: "Enter a colour", width: 2, colour: Theme.destructive },
                { tag: "a blank is an error", error: " ", width: 2, colour: Theme.destructive }
            ]
            const out = []
            for (const r of rows) {
                out.push(Object.assign({}, r, { tag: "field " + r.tag, input: "field" }))
                out.push(Object.assign({}, r, { tag: "area " + r.tag, input: "area" }))
            }
            return out
        }

        function test_border(data) {
            const input = data.input === "field" ? field : area
            if (data.click)
                mouseClick(input)
            if (data.hover)
                mouseMove(input)
            if (data.error)
                input.errorText = data.error
            tryCompare(input.background.border, "width", data.width)
            tryCompareColor(input.background.border, "color", data.colour)
            compare(input.hasError, !!data.error)
            compare(input.Accessible.description, data.error || "")
        }

        function test_clearingTheErrorReturnsToFocus() {
            mouseClick(field)
            field.errorText = "Too long"
            tryCompareColor(field.background.border, "color", Theme.destructive)
            field.errorText = ""
            verify(!sameColor(field.background.border.color, Theme.focusRing), "animated back")
            tryCompareColor(field.background.border, "color", Theme.focusRing)
            compare(field.background.border.width, 2)
        }

        function test_errorLabel() {
            const label = errorLabel()
            verify(!label.visible)
            const heightBefore = field.height
            const belowY = below.y
            field.errorText = "Enter a valid hex colour such as #ff8800 or leave the field empty to use the default"
            verify(label.visible)
            compare(label.text, field.errorText)
            compareColor(label.color, Theme.destructive)
            compare(label.font.family, Theme.fontFamily)
            compare(label.font.pixelSize, 9)
            compare(label.y, field.height + Theme.spacingXs)
            compare(label.width, field.width)
            verify(label.lineCount > 1, "a long message wraps within the field's width")
            compare(field.height, heightBefore, "the field keeps its height")
            waitForItemPolished(column)
            compare(below.y, belowY, "nothing below moves")
            tryCompare(label, "opacity", 1)
            // Swapping messages is at once; clearing hides the label at once.
            field.errorText = "Other"
            compare(label.text, "Other")
            field.errorText = ""
            verify(!label.visible)
        }

        function test_disabledWithError() {
            field.errorText = "Invalid"
            field.enabled = false
            compare(field.opacity, 0.5)
            verify(errorLabel().visible, "the message shows at half opacity with the field")
            area.enabled = false
            compare(area.opacity, 0.5)
        }

        function test_areaWraps() {
            area.text = "short words that wrap"
            verify(area.lineCount > 1)
            area.text = "Averyveryverylongwordwithoutanyspaces"
            verify(area.lineCount > 1, "a long word breaks inside the word")
        }
    }
}
