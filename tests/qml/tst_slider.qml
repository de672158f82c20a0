import QtQuick
import QtTest
import Tovel
import TovelTest

Item {
    id: root
    width: 800
    height: 600

    // A scrollable panel of 1000 px in a 300 px view: maxY 700.
    Flickable {
        id: panel
        width: 400
        height: 300
        contentWidth: 400
        contentHeight: 1000
        Item { id: panelContent; width: 400; height: 1000 }
    }
    // A panel whose content fits.
    Flickable {
        id: fittingPanel
        x: 420
        width: 300
        height: 300
        contentWidth: 300
        contentHeight: 300
        Item { id: fittingContent; width: 300; height: 300 }
    }
    Item { id: bare; x: 420; y: 320; width: 300; height: 100 }

    Component {
        id: sliderComponent
        ThemedSlider { x: 20; y: 40; width: 200 }
    }

    // A horizontally scrolling strip inside a vertically scrolling panel.
    Component {
        id: nestedComponent
        Flickable {
            property alias slider: nestedSlider
            property alias strip: strip
            anchors.fill: parent
            contentWidth: parent.width
            contentHeight: 1000
            Flickable {
                id: strip
                y: 40
                width: 300
                height: 60
                contentWidth: 900
                contentHeight: 60
                flickableDirection: Flickable.HorizontalFlick
                ThemedSlider { id: nestedSlider; x: 20; y: 20; width: 200 }
            }
        }
    }

    QtObject {
        id: range
        property real lo: 0
        property real hi: 1
        property real v: 0.5
    }
    Component {
        id: boundSlider
        ThemedSlider { x: 20; y: 40; width: 200; from: range.lo; to: range.hi; value: range.v }
    }

    ThemedTestCase {
        name: "ThemedSlider"

        function reset() {
            panel.contentY = 100
            panel.interactive = true
            fittingPanel.contentY = 0
            range.lo = 0
            range.hi = 1
            range.v = 0.5
            mouseMove(root, 790, 590)
        }

        function groove(s) { return s.background }
        function fill(s) { return s.background.children[0] }
        function valueTip(s) {
            for (let i = 0; i < s.handle.data.length; ++i)
                if (s.handle.data[i].delay !== undefined && s.handle.data[i].timeout !== undefined)
                    return s.handle.data[i]
            return null
        }

        function test_geometry_data() {
            return [ { tag: "at 0", value: 0 }, { tag: "at 0.25", value: 0.25 }, { tag: "at 1", value: 1 } ]
        }

        function test_geometry(data) {
            const s = createTemporaryObject(sliderComponent, panelContent, { value: data.value })
            compare(s.implicitHeight, 22)
            compare(groove(s).height, Theme.spacingSm)
            compare(groove(s).width, 200)
            compare(groove(s).y, 11 - 2)
            compareColor(groove(s).color, Theme.panelMuted)
            compareColor(fill(s).color, Theme.primary)
            compare(fill(s).width, data.value * 200)
            compare(s.handle.width, Theme.iconSizeMd)
            compare(s.handle.x, data.value * (200 - 14))
            // The end of the fill always lies under the handle.
            verify(fill(s).width >= s.handle.x && fill(s).width <= s.handle.x + 14)
        }

        // The range belongs to the caller: a moment of inversion, as while two bindings update one
        // after the other, neither breaks the bindings nor puts the handle outside the groove.
        function test_rangeBindingsSurviveInversion_data() {
            return [
                { tag: "from passes to, then to follows", steps: [["lo", 5], ["hi", 10], ["v", 7]], from: 5, to: 10, value: 7 },
                { tag: "to passes from, then from follows", steps: [["hi", -1], ["lo", -3], ["v", -2]], from: -3, to: -1, value: -2 },
                { tag: "equal ends are left alone", steps: [["lo", 1]], from: 1, to: 1, value: 1 },
                { tag: "back and forth", steps: [["lo", 5], ["lo", 0.2], ["v", 0.6]], from: 0.2, to: 1, value: 0.6 }
            ]
        }

        function test_rangeBindingsSurviveInversion(data) {
            const s = createTemporaryObject(boundSlider, panelContent)
            for (const step of data.steps) {
                range[step[0]] = step[1]
                compare(s.from, range.lo, "from follows its binding")
                compare(s.to, range.hi, "to follows its binding")
                verify(s.value >= Math.min(s.from, s.to) && s.value <= Math.max(s.from, s.to), "value " + s.value)
                verify(s.handle.x >= 0 && s.handle.x <= 200 - 14, "handle x " + s.handle.x)
                verify(fill(s).width >= 0 && fill(s).width <= 200)
            }
            compare(s.from, data.from)
            compare(s.to, data.to)
            compare(s.value, data.value)
        }

        function test_wheel_data() {
            return [
                { tag: "a notch up scrolls the panel 15 px", where: "panel", start: 100, angle: 120, pixel: 0, accepted: true, end: 85 },
                { tag: "at the top it stays", where: "panel", start: 0, angle: 120, pixel: 0, accepted: true, end: 0 },
                { tag: "a notch down at the bottom stays", where: "panel", start: 700, angle: -120, pixel: 0, accepted: true, end: 700 },
                { tag: "a touchpad's pixel delta wins", where: "panel", start: 100, angle: 120, pixel: 7, accepted: true, end: 93 },
                { tag: "purely horizontal: accepted, the panel stays", where: "panel", start: 100, angleX: 120, angle: 0, pixel: 0, accepted: true, end: 100 },
                { tag: "content that fits passes it on", where: "fitting", start: 0, angle: 120, pixel: 0, accepted: false, end: 0 },
                { tag: "no view passes it on", where: "bare", angle: 120, pixel: 0, accepted: false }
            ]
        }

        function test_wheel(data) {
            const parentItem = data.where === "panel" ? panelContent : data.where === "fitting" ? fittingContent : bare
            const s = createTemporaryObject(sliderComponent, parentItem, { value: 0.3 })
            if (data.where === "panel")
                panel.contentY = data.start
            const accepted = TestSupport.wheel(s, 100, 11, data.angleX || 0, data.angle, 0, data.pixel)
            if (data.accepted)
                verify(accepted)
            if (data.end !== undefined)
                compare((data.where === "panel" ? panel : fittingPanel).contentY, data.end)
            compare(s.value, 0.3, "the wheel never changes the value")
        }

        // Only the nearest view counts: a strip that cannot scroll vertically passes the wheel on.
        function test_wheelNearestViewOnly() {
            const nested = createTemporaryObject(nestedComponent, bare)
            const s = nested.slider
            compare(s.findFlickable(s.parent), nested.strip)
            s.value = 0.4
            mouseWheel(s, 100, 11, 0, -120)
            compare(nested.strip.contentY, 0)
            compare(s.value, 0.4)
        }

        function test_dragGuard() {
            const s = createTemporaryObject(sliderComponent, panelContent)
            let userHandler = 0
            s.pressedChanged.connect(() => ++userHandler)
            mousePress(s, 100, 11)
            verify(s.pressed)
            compare(panel.interactive, false, "the panel cannot steal the drag")
            compare(s._flickable, panel)
            mouseRelease(s, 100, 11)
            compare(panel.interactive, true)
            compare(s._flickable, null)
            compare(userHandler, 2, "a caller's own handler runs as well")
            // A panel that was off stays off.
            panel.interactive = false
            mousePress(s, 50, 11)
            mouseRelease(s, 50, 11)
            compare(panel.interactive, false)
        }

        function test_destroyedWhilePressed() {
            const s = sliderComponent.createObject(panelContent)
            mousePress(s, 100, 11)
            compare(panel.interactive, false)
            s.destroy()
            tryCompare(panel, "interactive", true)
            mouseRelease(panel, 100, 60)
        }

        function test_handleLooks_data() {
            const P = Theme.primary
            return [
                { tag: "idle", colour: P, border: Theme.primaryForeground, scale: 1.0 },
                { tag: "hovered", hover: true, colour: Qt.lighter(P, 1.15), border: Theme.primaryForeground, scale: 1.05 },
                { tag: "keyboard focus", focus: true, colour: P, border: Theme.focusRing, scale: 1.05 },
                { tag: "hovered with keyboard focus", hover: true, focus: true, colour: Qt.lighter(P, 1.15), border: Theme.focusRing, scale: 1.05 },
                { tag: "pressed", press: true, colour: Theme.panelSecondaryForeground, border: Theme.primaryForeground, scale: 1.1 }
            ]
        }

        function test_handleLooks(data) {
            const s = createTemporaryObject(sliderComponent, bare, { value: 0.5 })
            if (data.focus)
                s.forceActiveFocus(Qt.TabFocusReason)
            if (data.hover)
                mouseMove(s, 100, 11)
            if (data.press)
                mousePress(s, 100, 11)
            tryCompareColor(s.handle, "color", data.colour)
            compareColor(s.handle.border.color, data.border)
            tryCompare(s.handle, "scale", data.scale)
            compare(s.handle.border.width, Theme.borderWidthFocus)
            if (data.press)
                mouseRelease(s, 100, 11)
        }

        function test_valueTooltip() {
            const s = createTemporaryObject(sliderComponent, bare, { value: 0.5 })
            const tip = valueTip(s)
            compare(tip.text, "0.50")
            compare(tip.parent, s.handle)
            mouseMove(s, 20, 11)
            wait(150)
            verify(!tip.opened, "hover waits for the delay")
            tryCompare(tip, "opened", true, 1500)
            mouseMove(root, 790, 590)
            tryCompare(tip, "visible", false)
            s.valueFormatter = v => Math.round(v * 100) + " %"
            mousePress(s, 100, 11)
            compare(tip.delay, 0)
            tryCompare(tip, "opened", true, 300)
            compare(tip.text, Math.round(s.value * 100) + " %")
            mouseRelease(s, 100, 11)
            s.showValueTooltip = false
            mouseMove(s, 50, 11)
            wait(Theme.tooltipDelay + 150)
            verify(!tip.visible)
        }

        function test_setValuesGlideDragsDoNot() {
            const s = createTemporaryObject(sliderComponent, bare, { value: 0 })
            s.value = 1
            verify(s.handle.x < 186, "a set value glides")
            tryCompare(s.handle, "x", 186)
            mousePress(s, 186 + 7, 11)
            mouseMove(s, 100, 11)
            compare(s.handle.x, s.visualPosition * 186, "a drag moves the handle without lag")
            compare(fill(s).width, s.visualPosition * 200)
            mouseRelease(s, 100, 11)
        }

        function test_disabled() {
            const s = createTemporaryObject(sliderComponent, bare)
            s.enabled = false
            compare(s.opacity, 0.5)
            compare(s.Accessible.role, Accessible.Slider)
        }
    }
}
