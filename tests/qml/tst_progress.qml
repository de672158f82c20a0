import QtQuick
import QtTest
import Tovel
import TovelTest

// The progress bar and rings: the fraction drawn and clamped, the eased arc and fill, the turning
// arc of an indeterminate ring and when it turns, and the percentage of the large ring.
Item {
    id: root
    width: 600
    height: 400

    Component { id: barComponent; ThemedProgressBar { x: 20; y: 20; width: 300 } }
    Component { id: ringComponent; CircularProgress { x: 20; y: 60; size: 60; strokeWidth: 8 } }
    Component { id: labelledComponent; LabelledProgressRing { x: 200; y: 60; width: 160 } }

    ThemedTestCase {
        name: "Progress"

        function fill(bar) { return findChild(bar, "progressFill") }

        function test_bar_data() {
            return [
                { tag: "0", value: 0, width: 0 },
                { tag: "0.25", value: 0.25, width: 75 },
                { tag: "1", value: 1, width: 300 },
                { tag: "below 0", value: -0.5, width: 0 },
                { tag: "above 1", value: 1.7, width: 300 }
            ]
        }

        function test_bar(data) {
            const bar = createTemporaryObject(barComponent, root, { value: data.value })
            compare(bar.height, Theme.spacingMd)
            compare(bar.implicitHeight, Theme.spacingMd)
            tryCompare(fill(bar), "width", data.width)
            compare(fill(bar).height, bar.height)
            compareColor(fill(bar).color, Theme.primary)
            compareColor(fill(bar).parent.color, Theme.panelMuted)
            compare(fill(bar).parent.radius, bar.height / 2)
        }

        function test_barEasesItsFill() {
            const bar = createTemporaryObject(barComponent, root, { value: 0 })
            bar.value = 1
            verify(fill(bar).width < 300, "eased, not at once")
            tryCompare(fill(bar), "width", 300)
            // A change of the bar's width alone animates too.
            bar.width = 100
            verify(fill(bar).width > 100)
            tryCompare(fill(bar), "width", 100)
            bar.barHeight = 10
            compare(bar.height, 10)
        }

        // Pixels of the grabbed ring: the primary colour where the arc is drawn, the muted track
        // elsewhere on the circle. Points at 12, 3, 6 and 9 o'clock, on the stroke's middle.
        function ringPixels(ring) {
            const image = grabImage(ring)
            const r = ring.size / 2 - ring.strokeWidth / 2
            const c = ring.size / 2
            const at = (angle) => image.pixel(Math.round(c + r * Math.cos(angle)), Math.round(c + r * Math.sin(angle)))
            const kind = (colour) => sameColor(colour, Theme.primary) ? "arc" : sameColor(colour, Theme.panelMuted) ? "track" : String(colour)
            // 1 o'clock, 4, 7 and 10, clear of the round caps at 12.
            return [-Math.PI / 3, Math.PI / 6, 2 * Math.PI / 3, 7 * Math.PI / 6].map(a => kind(at(a)))
        }

        function test_ringDrawsTheFraction_data() {
            return [
                { tag: "0", value: 0, pixels: ["track", "track", "track", "track"] },
                { tag: "0.5", value: 0.5, pixels: ["arc", "arc", "track", "track"] },
                { tag: "1", value: 1, pixels: ["arc", "arc", "arc", "arc"] },
                { tag: "below 0", value: -1, pixels: ["track", "track", "track", "track"] },
                { tag: "above 1", value: 3, pixels: ["arc", "arc", "arc", "arc"] }
            ]
        }

        function test_ringDrawsTheFraction(data) {
            const ring = createTemporaryObject(ringComponent, root)
            ring.value = data.value
            tryCompare(ring, "value", data.value)
            TestSupport.waitForFrame(ring)
            tryVerify(() => JSON.stringify(ringPixels(ring)) === JSON.stringify(data.pixels), 3000,
                      "drawn: " + ringPixels(ring))
        }

        function test_ringEasesOnlyWhileDeterminate() {
            const ring = createTemporaryObject(ringComponent, root)
            ring.value = 0.8
            verify(ring.value < 0.8, "sweeps to the new fraction")
            tryCompare(ring, "value", 0.8)
            ring.indeterminate = true
            ring.value = 0.2
            compare(ring.value, 0.2, "at once while turning")
            // Back to determinate: the current fraction, without easing from an old value.
            ring.indeterminate = false
            compare(ring.value, 0.2)
        }

        function test_ringTurnsWhileIndeterminateAndShown() {
            const ring = createTemporaryObject(ringComponent, root)
            const canvas = ring.children[0]
            compare(canvas.spin, 0)
            wait(100)
            compare(canvas.spin, 0, "still while determinate")
            ring.indeterminate = true
            tryVerify(() => canvas.spin > 30)
            ring.visible = false
            const stopped = canvas.spin
            wait(150)
            compare(canvas.spin, stopped, "a hidden ring does not turn")
            ring.visible = true
            tryVerify(() => canvas.spin > 0 && canvas.spin < stopped || canvas.spin > stopped)
            ring.indeterminate = false
            const last = canvas.spin
            wait(150)
            compare(canvas.spin, last)
            // The turning arc is 108 degrees long wherever it stands.
            ring.indeterminate = true
            TestSupport.waitForFrame(ring)
            tryVerify(() => ringPixels(ring).filter(p => p === "arc").length >= 1)
        }

        function test_ringDefaults() {
            const ring = createTemporaryObject(ringComponent, root, { size: 28, strokeWidth: 3 })
            compare(ring.width, 28)
            compare(ring.height, 28)
            compareColor(ring.trackColor, Theme.panelMuted)
            compareColor(ring.progressColor, Theme.primary)
            ring.size = 40
            compare(ring.width, 40)
        }

        function test_percentage_data() {
            return [
                { tag: "0", value: 0, text: "0%" },
                { tag: "0.004", value: 0.004, text: "0%" },
                { tag: "0.005", value: 0.005, text: "1%" },
                { tag: "0.125", value: 0.125, text: "13%" },
                { tag: "0.5", value: 0.5, text: "50%" },
                { tag: "0.995", value: 0.995, text: "100%" },
                { tag: "above 1", value: 1.2, text: "120%" }
            ]
        }

        function test_percentage(data) {
            const ring = createTemporaryObject(labelledComponent, root, { value: data.value })
            const label = findChild(ring, "ringPercentage")
            compare(label.text, data.text, "the ring's own value, not the eased one")
            compare(label.visible, true)
            compare(label.tone, "default")
            compare(label.size, "base")
        }

        function test_labelledRing() {
            const ring = createTemporaryObject(labelledComponent, root, { value: 0.5 })
            compare(ring.implicitWidth, 100)
            compare(ring.implicitHeight, 100)
            compare(ring.height, 100)
            compare(ring.width, 160)
            const inner = ring.children[0]
            compare(inner.size, 100)
            compare(inner.strokeWidth, 7)
            compare(inner.x, 30, "centred")
            ring.ringSize = 80
            compare(ring.height, 80)
            compare(inner.size, 80)
            ring.indeterminate = true
            compare(inner.indeterminate, true)
            compare(findChild(ring, "ringPercentage").visible, false)
        }
    }
}
