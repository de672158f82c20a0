import QtQuick
import QtTest
import Tovel
import TovelTest

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: tipComponent
        Item {
            property alias tip: tip
            x: 100
            y: 100
            width: 40
            height: 20
            ThemedToolTip { id: tip }
        }
    }

    // A clipping view holding an owner that keeps asking for its tooltip (as a focused field or a
    // hover that is not updated does), a number field with its range hint and a slider.
    Component {
        id: viewComponent
        Flickable {
            property alias owner: owner
            property alias tip: ownerTip
            property alias field: field
            property alias slider: slider
            x: 50
            y: 50
            width: 300
            height: 200
            clip: true
            contentWidth: width
            contentHeight: 1000
            Rectangle {
                id: owner
                property bool asking: false
                y: 40
                width: 80
                height: 24
                ThemedToolTip { id: ownerTip; text: "Explained"; delay: 0; visible: owner.asking }
            }
            ThemedNumberField { id: field; y: 80; width: 120; from: 8; to: 800; unit: "px"; value: 20 }
            ThemedSlider { id: slider; y: 130; width: 200; from: 0; to: 100; value: 10 }
        }
    }

    ThemedTestCase {
        name: "ThemedToolTip"

        function label(tip) { return tip.contentItem }

        function test_chrome() {
            const owner = createTemporaryObject(tipComponent, root)
            const tip = owner.tip
            compare(tip.delay, Theme.tooltipDelay)
            compare(tip.timeout, 6000)
            compare(tip.padding, Theme.spacingLg)
            compareColor(tip.background.color, Theme.panelBackground)
            compareColor(tip.background.border.color, Theme.panelBorder)
            compare(tip.background.border.width, 1)
            compare(tip.background.radius, Theme.radiusSm)
            compareColor(label(tip).color, Theme.panelForeground)
            compare(label(tip).font.family, Theme.fontFamily)
            tip.text = "Shown"
            tip.delay = 0
            tip.visible = true
            tryCompare(tip, "opened", true)
            compare(label(tip).fontInfo.family, "Inter")
            compare(label(tip).fontInfo.pixelSize, 11)
            compare(label(tip).wrapMode, Text.WordWrap)
        }

        function test_width_data() {
            return [
                { tag: "short text stays on one line", text: "Split at the playhead", lines: 1, capped: false },
                { tag: "long text wraps at 260 px", lines: 3, capped: true,
                  text: "Every gap, margin and padding of the interface comes from the spacing scale, so that panels line up with each other across the window" },
                { tag: "a single long word is not broken", lines: 1, capped: true,
                  text: "Supercalifragilisticexpialidociousandthensomemorecharacterstopassthelimit" }
            ]
        }

        function test_width(data) {
            const owner = createTemporaryObject(tipComponent, root)
            const tip = owner.tip
            tip.delay = 0
            tip.text = data.text
            tip.visible = true
            tryCompare(tip, "opened", true)
            const text = label(tip)
            if (!data.capped) {
                compare(tip.width, text.implicitWidth + 2 * Theme.spacingLg)
                compare(text.lineCount, 1)
                return
            }
            verify(text.implicitWidth > 260)
            compare(text.width, 260)
            compare(tip.width, 260 + 2 * Theme.spacingLg)
            if (data.lines > 1) {
                verify(text.lineCount >= data.lines, "lines: " + text.lineCount)
                verify(text.contentWidth <= 260, "lines within 260 px")
            } else {
                compare(text.lineCount, 1)
                verify(text.contentWidth > 260, "the word runs past 260 px")
            }
        }

        function test_delayAndLifetime() {
            const owner = createTemporaryObject(tipComponent, root)
            const tip = owner.tip
            tip.text = "Save project"
            tip.visible = true
            wait(250)
            verify(!tip.opened, "nothing shows before the delay")
            tryCompare(tip, "opened", true, 1000)
            // It fades in over the fast duration, then stays for six seconds.
            tryCompare(tip, "opacity", 1, 500)
            wait(5000)
            verify(tip.opened, "still shown after five seconds")
            tryVerify(() => !tip.visible, 2500, "hidden by itself after six seconds")
        }

        function test_noDelay() {
            const owner = createTemporaryObject(tipComponent, root)
            const tip = owner.tip
            tip.delay = 0
            tip.text = "Now"
            tip.visible = true
            tryCompare(tip, "opened", true, 300)
        }

        function test_hidingBeforeTheDelayShowsNothing() {
            const owner = createTemporaryObject(tipComponent, root)
            const tip = owner.tip
            tip.text = "Never seen"
            let opened = false
            tip.openedChanged.connect(() => { opened = opened || tip.opened })
            tip.visible = true
            wait(200)
            tip.visible = false
            wait(400)
            verify(!opened)
        }

        // A shown tooltip goes when its owner moves on screen, by a scroll of its view or by its own
        // place, and does not open for an owner scrolled out of its view; a scroll elsewhere, or a
        // slider's handle that its value tooltip travels with, leaves it open.
        function test_goesWithItsOwner_data() {
            return [
                { tag: "the view scrolls a little", before: null, act: v => { v.contentY = 10 }, open: false },
                { tag: "the view scrolls it out of sight", before: null, act: v => { v.contentY = 300 }, open: false },
                { tag: "the owner moves in its view", before: null, act: v => { v.owner.y += 30 }, open: false },
                { tag: "the view itself moves", before: null, act: v => { v.x += 5 }, open: false },
                { tag: "asked while scrolled out of sight", before: v => { v.contentY = 300 }, act: null, open: false },
                { tag: "asked while cut by the view's edge", before: v => { v.contentY = 50 }, act: null, open: true },
                { tag: "another item moves", before: null, act: v => { v.field.y += 30 }, open: true },
                { tag: "nothing moves", before: null, act: null, open: true }
            ]
        }
        function test_goesWithItsOwner(data) {
            const view = createTemporaryObject(viewComponent, root)
            if (data.before)
                data.before(view)
            view.owner.asking = true
            if (data.before) {
                // It would open at once (no delay): give it a few frames to do so.
                for (let i = 0; i < 3; ++i)
                    TestSupport.waitForFrame(root)
            } else {
                tryCompare(view.tip, "opened", true)
            }
            if (data.act)
                data.act(view)
            if (data.open) {
                verify(view.tip.visible)
            } else {
                tryCompare(view.tip, "visible", false)
                verify(view.owner.asking, "the owner still asks")
            }
        }

        // A focused number field shows its range; the view scrolling it away takes the hint along.
        function test_rangeHintGoesWithTheScroll() {
            const view = createTemporaryObject(viewComponent, root)
            const tip = findChild(view.field, "rangeHintTip")
            view.field.forceActiveFocus()
            tryCompare(tip, "opened", true, 2000)
            compare(tip.text, "Allowed range: 8 – 800 px")
            view.contentY = 400
            tryCompare(tip, "visible", false)
            verify(view.field.activeFocus)
        }

        // The slider's value tooltip rides on its handle: moving the value keeps it open.
        function test_sliderTipRidesOnItsHandle() {
            const view = createTemporaryObject(viewComponent, root)
            const handle = view.slider.handle
            mouseMove(handle, handle.width / 2, handle.height / 2)
            let tip = null
            for (let i = 0; i < handle.data.length; ++i)
                if (handle.data[i].anchorItem !== undefined)
                    tip = handle.data[i]
            verify(tip !== null)
            tryCompare(tip, "opened", true, 2000)
            view.slider.value = 60
            TestSupport.waitForFrame(root)
            verify(tip.visible, "moving the handle keeps it open")
            view.contentY = 20
            tryCompare(tip, "visible", false)
            mouseMove(root, 790, 590)
        }

        // The tooltip itself does not hide for an empty text: an empty box shows.
        function test_emptyTextStillShowsABox() {
            const owner = createTemporaryObject(tipComponent, root)
            const tip = owner.tip
            tip.delay = 0
            tip.visible = true
            tryCompare(tip, "opened", true)
            verify(tip.width >= 2 * Theme.spacingLg)
        }
    }
}
