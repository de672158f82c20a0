import QtQuick
import QtTest
import Tovel

// A panel's column of tab buttons in a pane shorter than the column: the tabs in view are whole,
// an arrow shows toward each end that holds more, and the arrows, the wheel and the active tab
// bring every tab into view whole; a pane tall enough shows them all and no arrow.
Item {
    id: root
    width: 400
    height: 600

    Component {
        id: railComponent
        TabRailScroller {
            id: scroller
            objectName: "rail"
            property int active: 0
            property int hiddenTab: -1
            width: Theme.tabRailWidth
            rail: column

            Column {
                id: column
                width: Theme.tabRailWidth
                topPadding: Theme.spacingSm
                bottomPadding: Theme.spacingSm
                spacing: Theme.spacingXs

                Repeater {
                    model: 10
                    delegate: IconButton {
                        required property int index
                        objectName: "tab_" + index
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: Theme.icons.film
                        tooltip: "Tab " + index
                        visible: index !== scroller.hiddenTab
                        active: scroller.active === index
                        onClicked: scroller.active = index
                    }
                }
            }
        }
    }

    ThemedTestCase {
        name: "TabRail"

        property var rail: null

        function make(height, hiddenTab) {
            rail = createTemporaryObject(railComponent, root, { height: height, hiddenTab: hiddenTab === undefined ? -1 : hiddenTab })
            waitForItemPolished(rail)
            return rail
        }
        function tab(i) { return findChild(rail, "tab_" + i) }
        function view() { return findChild(rail, "railView") }
        function cue(up) { return findChild(rail, up ? "railUp" : "railDown") }

        // The tabs in view, by index; fails on a tab only partly in view.
        function inView() {
            const out = []
            const v = view()
            const top = v.mapToItem(rail, 0, 0).y
            for (let i = 0; i < 10; ++i) {
                const t = tab(i)
                if (!t.visible)
                    continue
                const y = t.mapToItem(rail, 0, 0).y
                // What the view and the rail both show of the tab.
                const from = Math.max(y, top, 0)
                const to = Math.min(y + t.height, top + v.height, rail.height)
                if (to <= from)
                    continue
                verify(from === y && to === y + t.height, "tab " + i + " is cut: " + y + " to " + (y + t.height)
                       + " shows " + from + " to " + to)
                out.push(i)
            }
            return out
        }
        // No tab lies under an arrow.
        function clearOfCues() {
            for (const up of [true, false]) {
                const c = cue(up)
                if (!c.visible)
                    continue
                for (const i of inView()) {
                    const y = tab(i).mapToItem(rail, 0, 0).y
                    verify(y + tab(i).height <= c.y || y >= c.y + c.height, "tab " + i + " under the arrow")
                }
            }
        }
        function shown() {
            const out = []
            for (let i = 0; i < 10; ++i)
                if (tab(i).visible)
                    out.push(i)
            return out
        }

        function test_tabsWholeAndInReach_data() {
            return [
                { tag: "tall enough", height: 320 },
                { tag: "a little short", height: 290 },
                { tag: "the assets rail at 1024x600", height: 263 },
                { tag: "the assets rail at its smallest", height: 160 },
                { tag: "room for one tab", height: 70 },
                { tag: "a hidden tab, short", height: 200, hidden: 3 }
            ]
        }
        function test_tabsWholeAndInReach(data) {
            make(data.height, data.hidden)
            const all = shown()
            const fits = rail.rail.height <= data.height
            let seen = inView()
            clearOfCues()
            compare(seen.length === all.length, fits, "every tab in view exactly when the column fits")
            verify(!cue(true).visible, "nothing above at the start")
            compare(cue(false).visible, !fits, "an arrow toward the tabs below")
            if (fits)
                return

            // The lower arrow pages on to the last tab, the upper back to the first; each page
            // overlaps the last by a tab where there is room for two.
            const reached = new Set(seen)
            let guard = 0
            while (cue(false).visible && ++guard < 20) {
                const before = seen
                mouseClick(cue(false))
                seen = inView()
                clearOfCues()
                verify(seen[0] > before[0], "the arrow moves on")
                seen.forEach(i => reached.add(i))
            }
            compare(Array.from(reached).sort((a, b) => a - b), all, "every tab came into view")
            compare(seen[seen.length - 1], all[all.length - 1], "the last tab in view at the end")
            verify(cue(true).visible, "an arrow toward the tabs above")
            while (cue(true).visible && ++guard < 40)
                mouseClick(cue(true))
            compare(inView()[0], all[0])

            // The wheel steps one tab.
            mouseWheel(rail, rail.width / 2, rail.height / 2, 0, -120)
            compare(inView()[0], all[1], "a wheel turn down shows the next tab")
            mouseWheel(rail, rail.width / 2, rail.height / 2, 0, 120)
            compare(inView()[0], all[0])

            // The active tab, however it was chosen, comes into view whole.
            for (const i of [all[all.length - 1], all[0], all[Math.floor(all.length / 2)]]) {
                rail.showItem(tab(i))
                verify(inView().indexOf(i) >= 0, "tab " + i + " shown")
            }
        }

        // A tab reached with the Tab key is brought into view.
        function test_focusBringsTheTabIntoView() {
            make(160)
            verify(inView().indexOf(9) < 0)
            tab(9).forceActiveFocus(Qt.TabFocusReason)
            verify(inView().indexOf(9) >= 0)
        }
    }
}
