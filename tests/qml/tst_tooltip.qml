import QtQuick
import QtTest
import Tovel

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
