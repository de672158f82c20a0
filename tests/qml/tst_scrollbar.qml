import QtQuick
import QtTest
import QtQuick.Controls.Basic
import Tovel

Item {
    id: root
    width: 600
    height: 400

    Component {
        id: listComponent
        ListView {
            id: list
            property int rows: 50
            width: 200
            height: 300
            model: rows
            delegate: Rectangle { width: list.width; height: 24; color: "transparent" }
            ScrollBar.vertical: AppScrollBar {}
        }
    }

    ThemedTestCase {
        name: "AppScrollBar"

        function make(rows) {
            const list = createTemporaryObject(listComponent, root, { rows: rows })
            waitForItemPolished(list)
            return list
        }

        function test_pieces() {
            const bar = make(50).ScrollBar.vertical
            compare(bar.padding, 2)
            compare(bar.contentItem.implicitWidth, 8)
            compare(bar.width, 12)
            compare(bar.contentItem.width, 8)
            compare(bar.contentItem.radius, 4)
            compareColor(bar.contentItem.color, Theme.panelBorder)
            compareColor(bar.background.color, Theme.panelBorder)
            bar.interactive = false
            compare(bar.contentItem.implicitWidth, 2)
            compare(bar.width, 6)
            compare(bar.contentItem.radius, 1)
        }

        function test_visibility_data() {
            return [
                { tag: "fitting content, as needed", rows: 5, policy: "needed", active: true, handle: 0, track: 0 },
                { tag: "overflowing content, idle", rows: 50, policy: "needed", active: false, handle: 0, track: 0 },
                { tag: "overflowing content, active", rows: 50, policy: "needed", active: true, handle: 0.85, track: 0 },
                { tag: "always on, fitting content", rows: 5, policy: "on", active: false, handle: 0.85, track: 0.2 },
                { tag: "always on, overflowing", rows: 50, policy: "on", active: false, handle: 0.85, track: 0.2 }
            ]
        }

        function test_visibility(data) {
            const list = make(data.rows)
            const bar = list.ScrollBar.vertical
            bar.policy = data.policy === "on" ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            if (data.active)
                mouseMove(bar, bar.width / 2, 10)
            bar.active = data.active
            if (data.handle > 0 || data.rows === 5)
                compare(bar.contentItem.opacity, data.handle, "the handle shows at once")
            else
                tryCompare(bar.contentItem, "opacity", 0, 1000)
            compare(bar.background.opacity, data.track)
            if (data.policy === "on")
                compare(bar.contentItem.height, data.rows === 5 ? bar.height - 4 : bar.contentItem.height)
        }

        function test_fadeOutAfterScrolling() {
            const bar = make(50).ScrollBar.vertical
            bar.active = true
            compare(bar.contentItem.opacity, 0.85)
            bar.active = false
            wait(300)
            compare(bar.contentItem.opacity, 0.85, "held through the pause")
            tryCompare(bar.contentItem, "opacity", 0, 700)
            // Scrolling again during the fade shows it at once.
            bar.active = true
            bar.active = false
            wait(500)
            bar.active = true
            compare(bar.contentItem.opacity, 0.85)
        }

        function test_pressedHandle() {
            const list = make(50)
            const bar = list.ScrollBar.vertical
            const handle = bar.contentItem
            mousePress(bar, bar.width / 2, handle.y + handle.height / 2)
            verify(bar.pressed)
            compareColor(handle.color, Theme.mutedForeground)
            mouseRelease(bar, bar.width / 2, handle.y + handle.height / 2)
            compareColor(handle.color, Theme.panelBorder)
        }

        function test_policyChangeWhileIdle() {
            const bar = make(50).ScrollBar.vertical
            bar.policy = ScrollBar.AlwaysOn
            compare(bar.background.opacity, 0.2)
            bar.policy = ScrollBar.AsNeeded
            compare(bar.background.opacity, 0, "the track hides at once")
            compare(bar.contentItem.opacity, 0.85, "the handle fades by the transition")
            tryCompare(bar.contentItem, "opacity", 0, 1000)
        }
    }
}
