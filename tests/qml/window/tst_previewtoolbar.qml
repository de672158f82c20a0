import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// The preview's transport bar at every width the divider gives it: each switch is either whole in
// the bar or in the overflow above its end, never both and never cut, with the longest choices as
// with the shortest; the overflowed switches work as the bar's own do.
Item {
    id: root
    width: 1100
    height: 400

    QtObject {
        id: engine
        property string previewQuality: "full"
        property string playbackMode: "fast"
    }
    QtObject {
        id: fakePanel
        property bool playing: false
        property real currentSeconds: 0
        property real durationSeconds: 75.5
        property int projectFps: 30
        property bool previewFullscreen: false
        property int fullscreenRequests: 0
        signal fullscreenRequested()
        onFullscreenRequested: fullscreenRequests += 1
        function formatTimecode(seconds) {
            const frames = Math.floor(seconds * projectFps + 0.5)
            const two = n => (n < 10 ? "0" : "") + n
            return two(Math.floor(frames / (3600 * projectFps))) + ":" + two(Math.floor(frames / (60 * projectFps)) % 60)
                   + ":" + two(Math.floor(frames / projectFps) % 60) + ":" + two(frames % projectFps)
        }
    }
    QtObject {
        id: fakeViewport
        property bool fitMode: true
    }

    Component {
        id: barComponent
        Item {
            property alias bar: toolbarItem
            y: 300
            height: 60
            PreviewToolbar {
                id: toolbarItem
                panel: fakePanel
                previewViewport: fakeViewport
            }
        }
    }

    WindowTestCase {
        id: testCase
        name: "PreviewToolbar"

        // The switches in the bar's order, by the names of their two places.
        readonly property var switches: [
            ["previewFitToggle", "overflowFitToggle"],
            ["previewQualityBox", "overflowQualityBox"],
            ["previewModeBox", "overflowModeBox"],
            ["previewGuidesButton", "overflowGuidesButton"],
            ["fullscreenButton", "overflowFullscreenButton"]
        ]

        property var host: null
        property var bar: null

        function prepare() {
            EditorState.playback = engine
            engine.previewQuality = "full"
            engine.playbackMode = "fast"
            fakeViewport.fitMode = true
            fakePanel.fullscreenRequests = 0
        }

        function makeBar(width) {
            host = createTemporaryObject(barComponent, root, { width: width })
            bar = host.bar
            TestSupport.waitForFrame(bar)
            return bar
        }

        // Inside the bar's insets, whole.
        function inBar(item) {
            const at = item.mapToItem(bar, 0, 0)
            return at.x >= bar._margin - 0.5 && at.x + item.width <= bar.width - bar._margin + 0.5
                   && at.y >= 0 && at.y + item.height <= bar.height
        }

        function openOverflow() {
            const popup = find("previewOverflow", bar)
            if (!popup.opened) {
                mouseClick(find("previewMoreButton", bar))
                tryCompare(popup, "opened", true)
            }
            return popup
        }

        // The widths the divider can give: the whole bar, a little less, the preview's minimum in a
        // window of 1024 and of the smallest width, and less than the window allows.
        function test_everySwitchInReach_data() {
            const rows = []
            for (const w of ["natural", "natural - 1", 300, 262.8, 200])
                for (const choice of [["full", "fast"], ["quarter", "quality"]])
                    rows.push({ tag: w + " " + choice.join("/"), width: w, quality: choice[0], mode: choice[1] })
            return rows
        }
        function test_everySwitchInReach(data) {
            engine.previewQuality = data.quality
            engine.playbackMode = data.mode
            makeBar(400)
            const natural = bar._fullWidth
            host.width = data.width === "natural" ? natural : data.width === "natural - 1" ? natural - 1 : data.width
            TestSupport.waitForFrame(bar)
            compare(bar.compact, host.width < natural)

            const more = find("previewMoreButton", bar)
            if (more.visible)
                openOverflow()
            let overflowed = 0
            for (const pair of switches) {
                const own = find(pair[0], bar)
                const spare = find(pair[1], bar)
                verify(own.visible !== spare.visible, pair[0] + " shows in exactly one place")
                if (own.visible) {
                    verify(inBar(own), pair[0] + " lies whole in the bar")
                } else {
                    ++overflowed
                }
                for (const item of [own, spare])
                    if (item.contentItem && item.contentItem.truncated !== undefined)
                        verify(!item.contentItem.truncated, item.objectName + " reads whole: " + item.displayText)
            }
            compare(more.visible, overflowed > 0, "the overflow button shows exactly when a switch has no room")
            verify(inBar(find("previewPlayButton", bar)), "Play lies whole in the bar")
            verify(inBar(find("previewTimecodes", bar)), "the time lies whole in the bar")
            if (data.width === "natural")
                compare(overflowed, 0, "the whole bar holds every switch")
            if (overflowed === 0)
                return

            verify(inBar(more), "the overflow button lies whole in the bar")
            const popup = find("previewOverflow", bar)
            const row = find("previewOverflowRow", bar)
            const at = row.mapToItem(root, 0, 0)
            verify(at.x >= 0 && at.x + row.width <= root.width && at.y >= 0 && at.y + row.height <= more.mapToItem(root, 0, 0).y,
                   "the overflow opens above its button, inside the window: " + JSON.stringify(at))
            popup.close()
            tryCompare(popup, "visible", false)
        }

        // The overflowed switches set what the bar's own do.
        function test_overflowedSwitchesWork() {
            makeBar(200)
            const popup = openOverflow()
            const quality = find("overflowQualityBox", bar)
            verify(quality.visible)
            quality.popup.open()
            tryCompare(quality.popup, "opened", true)
            waitForItemPolished(quality.popup.contentItem)
            mouseClick(quality.popup.contentItem.itemAtIndex(2))
            compare(engine.previewQuality, "quarter")
            compare(quality.displayText, "Quarter")
            tryCompare(quality.popup, "visible", false)

            const mode = find("overflowModeBox", bar)
            mode.popup.open()
            tryCompare(mode.popup, "opened", true)
            waitForItemPolished(mode.popup.contentItem)
            mouseClick(mode.popup.contentItem.itemAtIndex(1))
            compare(engine.playbackMode, "quality")
            tryCompare(mode.popup, "visible", false)

            verify(!EditorState.guidesEnabled)
            mouseClick(find("overflowGuidesButton", bar))
            verify(EditorState.guidesEnabled)
            verify(find("overflowGuidesButton", bar).active)

            mouseClick(find("overflowFullscreenButton", bar))
            compare(fakePanel.fullscreenRequests, 1)
            tryCompare(popup, "visible", false)

            // Choices made elsewhere show in the overflow too.
            engine.previewQuality = "half"
            compare(quality.displayText, "Half")

            // Widened, the bar takes the switches back.
            host.width = bar._fullWidth
            TestSupport.waitForFrame(bar)
            verify(!find("previewMoreButton", bar).visible)
            compare(find("previewQualityBox", bar).displayText, "Half")
            compare(find("previewModeBox", bar).displayText, "Quality")
        }
    }
}
