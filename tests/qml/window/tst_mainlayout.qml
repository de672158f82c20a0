import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// The main window's split layout: the constraints of the panes at the opening size, at the minimum
// size and on the first pass at 0 x 0, the laid-out panes, the handles, the panel wiring and the
// fullscreen preview round trip.
Item {
    id: root

    WindowTestCase {
        id: testCase
        name: "MainLayout"

        function handlesOf(split) {
            const result = []
            for (let i = 0; i < split.children.length; ++i) {
                if (split.children[i].objectName === "splitHandle")
                    result.push(split.children[i])
            }
            return result
        }

        function near(actual, expected, what) {
            verify(Math.abs(actual - expected) < 0.01, what + ": " + actual + " is not " + expected)
        }

        function test_opensAtItsSize() {
            openMain()
            compare(window.width, 1280)
            compare(window.height, 800)
            compare(window.title, "Pelmark Tovel")
            compare(window.minimumWidth, 900)
            compare(window.minimumHeight, 560)
            compare(window.visible, true)
            compareColor(window.color, Theme.appBackground)
        }

        // Every constraint of the two splits; the 0 x 0 case is the first pass, before any size.
        function test_constraints_data() {
            return [
                { tag: "1280x800", width: 1280, height: 800, outerW: 1256, outerH: 733.6,
                  rowPref: 366.8, rowMin: 220.08, rowMax: 623.56, timelinePref: 366.8, timelineMin: 140,
                  assetsPref: 314, assetsMin: 200, previewMin: 320, propertiesPref: 314, propertiesMin: 240 },
                { tag: "900x560", width: 900, height: 560, outerW: 876, outerH: 493.6,
                  rowPref: 246.8, rowMin: 148.08, rowMax: 419.56, timelinePref: 246.8, timelineMin: 98.72,
                  assetsPref: 219, assetsMin: 175.2, previewMin: 262.8, propertiesPref: 219, propertiesMin: 175.2 },
                // The padding alone: nothing is left for the splits.
                { tag: "padding only", width: 24, height: 66, hidden: true, outerW: 0, outerH: -0.4,
                  rowPref: 0, rowMin: 0, rowMax: 0, timelinePref: 0, timelineMin: 0,
                  assetsPref: 0, assetsMin: 0, previewMin: 0, propertiesPref: 0, propertiesMin: 0 },
                // Smaller than the padding: the splits' own sizes go below 0, their constraints not.
                { tag: "window 0x0", width: 0, height: 0, hidden: true, outerW: -24, outerH: -12,
                  rowPref: 0, rowMin: 0, rowMax: 0, timelinePref: 0, timelineMin: 0,
                  assetsPref: 0, assetsMin: 0, previewMin: 0, propertiesPref: 0, propertiesMin: 0 }
            ]
        }

        function test_constraints(data) {
            // A window that was never shown at 0 x 0: its splits have had no size yet.
            if (data.hidden) {
                openMain({ visible: false, minimumWidth: 0, minimumHeight: 0, width: data.width, height: data.height })
            } else {
                openMain()
                window.width = data.width
                window.height = data.height
            }
            const outer = find("outerSplit")
            const inner = find("innerSplit")
            tryVerify(() => Math.abs(outer.width - data.outerW) < 0.01, 5000, "outer width " + outer.width)
            near(outer.height, data.outerH, "outer height")
            near(inner.SplitView.preferredHeight, data.rowPref, "row preferred height")
            near(inner.SplitView.minimumHeight, data.rowMin, "row minimum height")
            near(inner.SplitView.maximumHeight, data.rowMax, "row maximum height")
            verify(inner.SplitView.maximumHeight >= inner.SplitView.minimumHeight)
            const timeline = find("timelinePanel")
            near(timeline.SplitView.preferredHeight, data.timelinePref, "timeline preferred height")
            near(timeline.SplitView.minimumHeight, data.timelineMin, "timeline minimum height")
            if (data.outerW > 0)
                tryVerify(() => Math.abs(inner.width - data.outerW) < 0.01, 5000, "row width " + inner.width)
            near(find("assetsPanel").SplitView.preferredWidth, data.assetsPref, "assets preferred width")
            near(find("assetsPanel").SplitView.minimumWidth, data.assetsMin, "assets minimum width")
            near(find("previewPanel").SplitView.minimumWidth, data.previewMin, "preview minimum width")
            compare(find("previewPanel").SplitView.fillWidth, true)
            near(find("propertiesPanel").SplitView.preferredWidth, data.propertiesPref, "properties preferred width")
            near(find("propertiesPanel").SplitView.minimumWidth, data.propertiesMin, "properties minimum width")
        }

        function test_panesAtTheOpeningSize() {
            openMain()
            const header = find("editorHeader")
            const outer = find("outerSplit")
            const inner = find("innerSplit")
            const assets = find("assetsPanel")
            const preview = find("previewPanel")
            const properties = find("propertiesPanel")
            const timeline = find("timelinePanel")
            tryVerify(() => Math.abs(inner.height - 366.8) < 0.01, 5000, "row height " + inner.height)
            compare(header.width, 1280)
            near(header.height, 54.4, "header height")
            const origin = outer.mapToItem(window.contentItem, 0, 0)
            near(origin.x, 12, "split left")
            near(origin.y, 54.4, "split top: directly under the header")
            near(assets.width, 314, "assets width")
            near(properties.width, 314, "properties width")
            // The preview fills what the side panels and the two 6 px handles leave.
            near(preview.width, 1256 - 2 * 314 - 2 * 6, "preview width")
            near(timeline.height, 733.6 - 366.8 - 6, "timeline height: the last pane takes the rest")
            near(timeline.width, 1256, "timeline width")
            near(outer.y + outer.height, 800 - 54.4 - 12, "page padding below")
        }

        function test_bodyNeverNegative() {
            openMain()
            window.minimumHeight = 0
            window.height = 30
            const body = find("body")
            tryCompare(body, "height", 0)
            window.height = 100
            tryVerify(() => Math.abs(body.height - (100 - 54.4)) < 0.01)
        }

        function test_handles() {
            openMain()
            const outer = find("outerSplit")
            const inner = find("innerSplit")
            tryVerify(() => handlesOf(inner).length === 2 && handlesOf(outer).length === 1)
            const across = handlesOf(outer)[0]
            tryVerify(() => across.y > 300, 5000, "the outer handle is placed")
            TestSupport.waitForFrame(window.contentItem)
            near(across.width, 1256, "outer handle length")
            near(across.height, 6, "outer handle thickness")
            const upright = handlesOf(inner)[0]
            near(upright.width, 6, "inner handle thickness")
            tryVerify(() => Math.abs(upright.height - inner.height) < 0.01, 5000, "inner handle length")
            // The first move only enters the window; hover follows the moves after it.
            mouseMove(window.contentItem, 640, 780)
            for (const handle of [across, upright]) {
                const grip = findChild(handle, "splitGrip")
                compareColor(handle.color, "transparent")
                compare(grip.opacity, 1)
                compare(grip.rows, handle === across ? 1 : 3)
                mouseMove(handle, handle.width / 2, handle.height / 2)
                mouseMove(handle, handle.width / 2 + 1, handle.height / 2)
                tryCompareColor(handle, "color", Theme.panelBorder)
                tryCompare(grip, "opacity", 0)
                mousePress(handle, handle.width / 2, handle.height / 2)
                tryCompareColor(handle, "color", Theme.primary)
                mouseRelease(handle, handle.width / 2, handle.height / 2)
                mouseMove(window.contentItem, 640, 780)
                tryCompareColor(handle, "color", "transparent")
                tryCompare(grip, "opacity", 1)
            }
            // The cursor tells the direction; the area takes no button, the split drags.
            const areaOf = (handle) => {
                for (let i = 0; i < handle.children.length; ++i) {
                    if (handle.children[i].cursorShape !== undefined)
                        return handle.children[i]
                }
                return null
            }
            compare(areaOf(across).cursorShape, Qt.SplitVCursor)
            compare(areaOf(upright).cursorShape, Qt.SplitHCursor)
            compare(areaOf(upright).acceptedButtons, Qt.NoButton)
        }

        function test_draggingAHandleResizesThePanes() {
            openMain()
            const inner = find("innerSplit")
            const assets = find("assetsPanel")
            tryVerify(() => handlesOf(inner).length === 2)
            const handle = handlesOf(inner)[0]
            tryVerify(() => Math.abs(assets.width - 314) < 0.01)
            mouseDrag(handle, 3, 100, 60, 0)
            tryVerify(() => assets.width > 360, 5000, "assets width " + assets.width)
        }

        function test_panelWiring() {
            openMain()
            const assets = find("assetsPanel")
            const properties = find("propertiesPanel")
            compare(find("timelinePanel").propertiesTab, properties.currentTabId)
            properties.browseEffectsRequested()
            compare(assets.currentTab, "effects")
            properties.browseAudioEffectsRequested()
            compare(assets.currentTab, "sounds")
            assets.showTab("no such tab")
            compare(assets.currentTab, "sounds")
        }

        // how: "button" (the preview's fullscreen button both ways) or "escape" (out with Esc).
        function test_fullscreenRoundTrip_data() {
            return [
                { tag: "windowed, button", before: Window.Windowed, how: "button" },
                { tag: "maximised, button", before: Window.Maximized, how: "button" },
                { tag: "windowed, Esc", before: Window.Windowed, how: "escape" }
            ]
        }

        function test_fullscreenRoundTrip(data) {
            openMain()
            activate()
            window.visibility = data.before
            const header = find("editorHeader")
            const body = find("body")
            const outer = find("outerSplit")
            const inner = find("innerSplit")
            const preview = find("previewPanel")
            const button = findChild(preview, "fullscreenButton")
            compare(button.tooltip, "Fullscreen preview")
            mouseClick(button)
            compare(window.previewFullscreen, true)
            compare(window.visibility, Window.FullScreen)
            compare(preview.previewFullscreen, true)
            compare(button.glyph, Theme.icons.minimize)
            compare(button.tooltip, "Exit fullscreen preview (Esc)")
            // Edge to edge: no header, no padding, no side panels, no strip where the timeline was.
            compare(header.visible, false)
            compare(find("assetsPanel").visible, false)
            compare(find("propertiesPanel").visible, false)
            compare(find("timelinePanel").visible, false)
            tryCompare(body, "height", window.height)
            compare(outer.anchors.leftMargin, 0)
            compare(outer.anchors.rightMargin, 0)
            compare(outer.anchors.bottomMargin, 0)
            tryCompare(outer, "width", window.width)
            tryCompare(inner, "height", outer.height)
            compare(inner.SplitView.minimumHeight, outer.height)
            compare(inner.SplitView.maximumHeight, outer.height)
            tryCompare(preview, "width", outer.width)
            tryCompare(preview, "height", outer.height)

            if (data.how === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(button)
            compare(window.previewFullscreen, false)
            compare(window.visibility, data.before)
            compare(header.visible, true)
            compare(find("timelinePanel").visible, true)
            tryVerify(() => Math.abs(inner.height - inner.SplitView.preferredHeight) < 0.01)
            compare(button.glyph, Theme.icons.maximize)
            // Esc left the fullscreen and did nothing else.
            compare(EditorState.callsTo("triggerAction").length, 0)
        }
    }
}
