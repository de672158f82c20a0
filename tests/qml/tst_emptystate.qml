import QtQuick
import QtTest
import Tovel

// The empty state and the loading placeholder: the stacked rows and their heights, widths in narrow
// and wide parents, the call to action, and when the placeholder's shimmer sweeps.
Item {
    id: root
    width: 1000
    height: 700

    Item { id: narrow; x: 0; y: 0; width: 200; height: 300 }
    Item { id: wide; x: 0; y: 300; width: 1000; height: 300 }

    Component { id: emptyComponent; EmptyState {} }
    Component { id: scopeComponent; FocusScope { width: 300; height: 200 } }
    Component { id: skeletonComponent; SkeletonBox { x: 20; y: 20; width: 200; height: 40 } }

    ThemedTestCase {
        name: "EmptyState"

        function row(block, name) {
            return findChild(block, name)
        }

        function test_rows_data() {
            return [
                { tag: "everything", set: { title: "No media yet", hint: "Import something.", actionText: "Import" },
                  rows: ["emptyStateTile", "emptyStateTitle", "emptyStateHint", "emptyStateAction"] },
                { tag: "compact title only", set: { title: "No media yet", compact: true }, rows: ["emptyStateTitle"] },
                { tag: "compact, nothing", set: { compact: true }, rows: [] },
                { tag: "action variant without text", set: { title: "T", actionVariant: "primary" }, rows: ["emptyStateTile", "emptyStateTitle"] }
            ]
        }

        function test_rows(data) {
            const block = createTemporaryObject(emptyComponent, wide, data.set)
            const names = ["emptyStateTile", "emptyStateTitle", "emptyStateHint", "emptyStateAction"]
            compare(names.filter(n => row(block, n).visible), data.rows)
            // Exactly as tall as what shows: rows, and 8 px between them.
            let expected = 0
            for (const name of data.rows)
                expected += row(block, name).height
            expected += Math.max(0, data.rows.length - 1) * Theme.spacingLg
            compare(block.height, expected)
            compare(block.implicitHeight, expected)
            if (data.tag === "compact title only")
                compare(block.height, row(block, "emptyStateTitle").implicitHeight)
            if (data.tag === "compact, nothing")
                compare(block.height, 0)
        }

        function test_look() {
            const block = createTemporaryObject(emptyComponent, wide, { title: "Nothing", hint: "Hint", actionText: "Go" })
            const tile = row(block, "emptyStateTile")
            compare(tile.width, 48)
            compare(tile.height, 48)
            compare(tile.radius, Theme.radiusMd)
            compareColor(tile.color, Theme.panelAccent)
            compare(tile.children[0].glyph, Theme.icons.info)
            compare(tile.children[0].iconSize, Theme.iconSizeXl)
            compareColor(tile.children[0].iconColor, Theme.mutedForeground)
            const title = row(block, "emptyStateTitle")
            compareColor(title.color, Theme.panelForeground)
            compare(title.font.pixelSize, Theme.fontSizeSm)
            compare(title.font.weight, Font.Medium)
            const hint = row(block, "emptyStateHint")
            compareColor(hint.color, Theme.mutedForeground)
            compare(hint.font.pixelSize, Theme.fontSizeXs)
            compare(row(block, "emptyStateAction").variant, "secondary")
        }

        function test_widths_data() {
            return [
                { tag: "parent 200 wide", parent: "narrow", text: 200 },
                { tag: "parent 1000 wide", parent: "wide", text: 260 }
            ]
        }

        function test_widths(data) {
            const host = data.parent === "narrow" ? narrow : wide
            const block = createTemporaryObject(emptyComponent, host, { title: "A title", hint: "A hint" })
            compare(block.width, host.width)
            compare(block.implicitWidth, Math.min(260, host.width))
            const title = row(block, "emptyStateTitle")
            compare(title.width, data.text)
            // Centred in the block.
            compare(Math.round(title.mapToItem(block, 0, 0).x), Math.round((host.width - data.text) / 2))
        }

        function test_longTextsWrap() {
            const block = createTemporaryObject(emptyComponent, wide, { title: "Short", hint: "Hint" })
            const title = row(block, "emptyStateTitle")
            const hint = row(block, "emptyStateHint")
            const oneLine = title.height
            const hintY = hint.y
            block.title = "A title that is much too long to stand on a single line of two hundred and sixty pixels"
            verify(title.lineCount > 1)
            compare(title.wrapMode, Text.WordWrap)
            tryVerify(() => hint.y > hintY + oneLine / 2, 3000, "the rows below move down")
        }

        function test_action() {
            const block = createTemporaryObject(emptyComponent, wide, { title: "T", actionText: "Import media", actionVariant: "primary" })
            let triggered = 0
            block.actionTriggered.connect(() => triggered += 1)
            const button = row(block, "emptyStateAction")
            compare(button.text, "Import media")
            compare(button.variant, "primary")
            mouseClick(button)
            compare(triggered, 1)

            // The content arrives and hides the block: the focused button gives up the keys.
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.activeFocus)
            block.visible = false
            verify(!button.activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(triggered, 1)

            // Hidden while the focus is elsewhere (a file dialog has the window's focus): the button
            // does not take it back afterwards.
            const scope = createTemporaryObject(scopeComponent, wide)
            const away = createTemporaryObject(emptyComponent, scope, { title: "T", actionText: "Import media" })
            const awayButton = row(away, "emptyStateAction")
            awayButton.focus = true
            verify(!awayButton.activeFocus)
            away.visible = false
            verify(!awayButton.focus)
        }

        function test_childrenBelongToTheBlock() {
            const block = Qt.createQmlObject("import QtQuick; import Tovel; EmptyState { title: 'T'; Item { objectName: 'extra' } }", wide)
            const extra = findChild(block, "extra")
            compare(extra.parent, block)
            block.destroy()
        }

        function shimmer(box) { return findChild(box, "skeletonShimmer") }
        function sweep(box) { return findChild(box, "skeletonSweep") }

        function test_skeletonLook() {
            const box = createTemporaryObject(skeletonComponent, root)
            compareColor(box.color, Theme.skeletonColor)
            compare(box.radius, Theme.radiusSm)
            compare(box.clip, true)
            const band = shimmer(box)
            compare(band.width, 80)
            compare(band.height, 80)
            compare(band.rotation, 18)
            compare(band.opacity, 0.55)
            compare(band.y, -20, "centred on the box")
            compare(sweep(box).duration, 1200)
        }

        // The shimmer sweeps only while animated, shown and with a width.
        function test_skeletonRuns_data() {
            return [
                { tag: "shown", set: {}, running: true },
                { tag: "not animated", set: { animated: false }, running: false },
                { tag: "hidden", set: { visible: false }, running: false },
                { tag: "no width", set: { width: 0 }, running: false }
            ]
        }

        function test_skeletonRuns(data) {
            const box = createTemporaryObject(skeletonComponent, root, data.set)
            compare(sweep(box).running, data.running)
        }

        function test_skeletonStartsWhenItGetsAWidth() {
            const box = createTemporaryObject(skeletonComponent, root, { width: 0 })
            wait(100)
            compare(shimmer(box).x, -80)
            box.width = 300
            compare(sweep(box).running, true)
            compare(sweep(box).to, 300 + 80)
        }

        function test_skeletonFreezesWhereItStood() {
            const box = createTemporaryObject(skeletonComponent, root, { width: 400 })
            // The band moves on the render thread; its x is written back when the sweep stops.
            wait(500)
            box.animated = false
            const frozen = shimmer(box).x
            verify(frozen > -80 && frozen < 480)
            wait(200)
            compare(shimmer(box).x, frozen)
        }
    }
}
