import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The header bar's frame and look: the project pill and its widths, the save button, the right-hand
// group with the update button, the export button's states and percentage, the progress badge and
// the light/dark toggle.
Item {
    id: root
    width: 1280
    height: 700

    Component {
        id: headerComponent
        EditorHeader { width: root.width }
    }

    WindowTestCase {
        id: testCase
        name: "Header"

        property var header: null

        function prepare() {
            header = createTemporaryObject(headerComponent, root)
            mouseMove(root, 640, 650)
        }

        // Layouts place items on whole pixels: half a pixel either way is the same place.
        function near(actual, expected, what) {
            verify(Math.abs(actual - expected) < 0.5, what + ": " + actual + " is not " + expected)
        }

        // Rows lay their children out in the next polish.
        function tryNear(read, expected, what) {
            tryVerify(() => Math.abs(read() - expected) < 0.5, 5000, what + ": " + read() + " is not " + expected)
        }

        function test_frame() {
            near(header.height, 54.4, "bar height")
            compareColor(header.color, Theme.appBackground)
            const pill = find("projectsButton", header)
            const toggle = find("themeToggle", header)
            // The groups stand at the 12 px margins.
            near(pill.mapToItem(header, 0, 0).x, 12, "left group")
            near(toggle.mapToItem(header, 0, 0).x + toggle.width, 1280 - 12, "right group")
            near(pill.mapToItem(header, 0, 0).y + pill.height / 2, 54.4 / 2, "pill centred")
        }

        // The pill is the name's width + 56 px up to 260; a longer name is elided.
        function test_pillWidths_data() {
            return [
                { tag: "new project", name: "Untitled Project" },
                { tag: "one letter", name: "A" },
                { tag: "long", name: "The very long name of a documentary about the northern coast in winter" }
            ]
        }

        function test_pillWidths(data) {
            EditorState.projectName = data.name
            const pill = find("projectsButton", header)
            const name = find("projectNameText", header)
            compare(name.maxTextWidth, 204)
            compare(name.text, data.name)
            const natural = name.implicitWidth
            if (natural <= 204) {
                near(name.width, natural, "name width")
                tryNear(() => pill.width, natural + 56, "pill width")
                compare(name.truncated, false)
            } else {
                near(name.width, 204, "name width")
                tryNear(() => pill.width, 260, "pill width")
                compare(name.truncated, true)
            }
            compare(pill.height, 32)
            compare(pill.radius, Theme.radiusPill)
        }

        function test_pillFollowsTheSaveState() {
            const pill = find("projectsButton", header)
            const dot = find("saveStateDot", header)
            const tip = find("projectsTooltip", header)
            compareColor(dot.color, Theme.constructive)
            compare(pill.Accessible.name, "Projects")
            compare(pill.Accessible.description, "Not saved yet")
            EditorState.currentProjectPath = "/projects/film.tovel"
            compare(pill.Accessible.description, "All changes saved")
            compare(tip.text, "Projects — click to switch or start new")
            EditorState.hasUnsavedChanges = true
            compareColor(dot.color, Theme.destructive)
            compare(pill.Accessible.description, "Unsaved changes")
            compare(tip.text, "Unsaved changes — click to switch or start new")
        }

        function test_pillHoverAndOpen() {
            const pill = find("projectsButton", header)
            const tip = find("projectsTooltip", header)
            compareColor(pill.color, Theme.accent)
            compare(tip.visible, false)
            mouseMove(pill, 20, 16)
            tryCompareColor(pill, "color", Theme.popoverHover)
            tryCompare(tip, "visible", true)
            mouseClick(pill, 20, 16)
            const popup = find("recentPopup", header)
            compare(popup.visible, true)
            compare(pill.open, true)
            tryCompare(tip, "visible", false, 5000, "no tooltip over an open switcher")
            compare(popup.y, 32 + 6)
            compare(popup.x, 0)
            // The pointer leaves: the pill keeps the hover colour while the switcher is open.
            mouseMove(popup.contentItem, 10, 10)
            compareColor(pill.color, Theme.popoverHover)
            popup.close()
            tryCompareColor(pill, "color", Theme.accent)
        }

        function test_projectNameFollowsTheController() {
            EditorState.projectName = "Harbour"
            compare(header.projectName, "Harbour")
            compare(find("projectNameText", header).text, "Harbour")
        }

        function test_saveButtonTooltip() {
            const save = find("saveButton", header)
            compare(save.glyph, Theme.icons.save)
            compare(save.variant, "ghost")
            compare(save.tooltip, "Save project (Ctrl+S)")
            EditorState.setShortcut("save", "Ctrl+Alt+S")
            compare(save.tooltip, "Save project (Ctrl+Alt+S)")
            EditorState.setShortcut("save", "")
            compare(save.tooltip, "Save project")
            compare(save.Accessible.name, "Save project")
            near(save.x - find("projectsButton", header).width, 8, "8 px right of the pill")
        }

        function itemsShown(row) {
            const shown = []
            for (let i = 0; i < row.children.length; ++i) {
                const child = row.children[i]
                if (child.visible && child.width > 0)
                    shown.push(child.objectName)
            }
            return shown
        }

        function test_rightGroup() {
            const extras = find("extrasButton", header)
            const group = extras.parent
            compare(itemsShown(group), ["extrasButton", "exportButton", "themeToggle"])
            const exportButton = find("exportButton", header)
            near(exportButton.x - (extras.x + extras.width), 8, "gap after the extras button")
            compare(extras.tooltip, "Extras")
            compare(extras.glyph, Theme.icons.puzzle)
            // A newer release: the update button stands between extras and export, with its dot.
            Updates.latestVersion = "1.2.0"
            Updates.updateAvailable = true
            compare(itemsShown(group), ["extrasButton", "updateButton", "exportButton", "themeToggle"])
            const update = find("updateButton", header)
            const dot = find("updateDot", header)
            compare(update.children[0].tooltip, "Tovel 1.2.0 is available")
            compare(update.children[0].glyph, Theme.icons.download)
            compare(dot.width, 8)
            compare(dot.x + dot.width, update.width - 3)
            compare(dot.y, 3)
            compareColor(dot.color, Theme.primary)
            compareColor(dot.border.color, Theme.panelBackground)
            // The group stays against the right margin; the filler takes the difference.
            const toggle = find("themeToggle", header)
            near(toggle.mapToItem(header, 0, 0).x + toggle.width, 1268, "right margin")
            Updates.updateAvailable = false
            compare(itemsShown(group), ["extrasButton", "exportButton", "themeToggle"])
        }

        function test_themeToggle() {
            const toggle = find("themeToggle", header)
            compare(Theme.darkMode, true)
            compare(toggle.glyph, Theme.icons.sun)
            compare(toggle.tooltip, "Switch to light mode")
            mouseClick(toggle)
            compare(Theme.darkMode, false)
            compare(toggle.glyph, Theme.icons.moon)
            compare(toggle.tooltip, "Switch to dark mode")
        }

        // state: how the test puts the button there; what it shows follows.
        function test_exportButtonStates_data() {
            return [
                { tag: "at rest", opacity: 1, scale: 1, body: 0.94, cursor: Qt.PointingHandCursor },
                { tag: "hovered", hover: true, opacity: 1, scale: 1, body: 1, cursor: Qt.PointingHandCursor, tip: "Export video" },
                { tag: "pressed", hover: true, press: true, opacity: 1, scale: 0.97, body: 0.85, cursor: Qt.PointingHandCursor, tip: "Export video" },
                { tag: "busy", busy: true, opacity: 0.55, scale: 1, body: 1, cursor: Qt.ArrowCursor },
                { tag: "busy hovered", busy: true, hover: true, opacity: 0.55, scale: 1, body: 1, cursor: Qt.ArrowCursor, tip: "Export already in progress" },
                { tag: "busy pressed", busy: true, hover: true, press: true, opacity: 0.55, scale: 1, body: 1, cursor: Qt.ArrowCursor, tip: "Export already in progress" }
            ]
        }

        function test_exportButtonStates(data) {
            EditorState.exportInProgress = !!data.busy
            // The progress dialog that opens with the export is modal: out of the way.
            find("exportProgressDialog", header).close()
            tryCompare(find("exportProgressDialog", header), "visible", false)
            const button = find("exportButton", header)
            const body = find("exportBody", header)
            const tip = find("exportTooltip", header)
            const area = button.children[button.children.length - 1]
            if (data.hover)
                mouseMove(button, 10, 10)
            // The tooltip is looked at while hovering, before any press: on a loaded machine it at
            // times did not show once the press had come. Its text depends on the busy state alone.
            if (data.tip) {
                tryCompare(tip, "visible", true)
                compare(tip.text, data.tip)
            }
            if (data.press)
                mousePress(button, 10, 10)
            if (data.tip)
                compare(tip.text, data.tip)
            tryCompare(button, "opacity", data.opacity)
            tryCompare(button, "scale", data.scale)
            tryCompare(body, "opacity", data.body)
            compare(area.cursorShape, data.cursor)
            if (!data.tip)
                compare(tip.visible, false)
            if (data.press)
                mouseRelease(button, 10, 10)
            compare(button.radius, Theme.radiusMd)
            compare(body.radius, Theme.radiusMd - 2)
            compare(button.Accessible.name, "Export video")
        }

        function test_exportButtonClick() {
            EditorState.durationSeconds = 4
            const button = find("exportButton", header)
            mouseClick(button)
            compare(find("exportDialog", header).visible, true, "idle: the export dialog opens")
            find("exportDialog", header).close()
            tryCompare(find("exportDialog", header), "visible", false)
            EditorState.exportInProgress = true
            find("exportProgressDialog", header).close()
            mouseClick(button)
            compare(find("exportDialog", header).visible, false, "busy: nothing starts")
        }

        function test_exportButtonWidth() {
            const button = find("exportButton", header)
            const percentage = find("exportPercentage", header)
            const idle = button.width
            compare(percentage.visible, false)
            EditorState.exportInProgress = true
            tryNear(() => button.width, idle + 6 + 34, "the gap and the fixed figure")
            compare(percentage.visible, true)
            compare(percentage.text, "0%")
            // The figure ticks without moving anything.
            EditorState.exportProgress = 0.5
            wait(50)
            near(button.width, idle + 40, "same width at 50 %")
            EditorState.exportProgress = 1
            wait(50)
            near(button.width, idle + 40, "same width at 100 %")
            EditorState.exportInProgress = false
            tryNear(() => button.width, idle, "idle again")
        }

        // Halves round up.
        function test_percentages_data() {
            return [
                { tag: "0", progress: 0, text: "0" },
                { tag: "0.004", progress: 0.004, text: "0" },
                { tag: "0.005", progress: 0.005, text: "1" },
                { tag: "0.125", progress: 0.125, text: "13" },
                { tag: "0.5", progress: 0.5, text: "50" },
                { tag: "0.994", progress: 0.994, text: "99" },
                { tag: "0.995", progress: 0.995, text: "100" },
                { tag: "1", progress: 1, text: "100" }
            ]
        }

        function test_percentages(data) {
            EditorState.exportInProgress = true
            EditorState.exportProgress = data.progress
            compare(find("exportPercentage", header).text, data.text + "%")
            compare(find("badgeTooltip", header).text, "Export in progress (" + data.text + "%) — click to view")
        }

        function test_progressBadgeFlow() {
            const badge = find("exportProgressBadge", header)
            const progressDialog = find("exportProgressDialog", header)
            compare(badge.visible, false)
            // An export starts: its progress dialog opens by itself, no badge.
            EditorState.exportInProgress = true
            compare(progressDialog.visible, true)
            compare(header.exportProgressDismissed, false)
            wait(200)
            compare(badge.visible, false)
            // Closed while the export runs: the badge fades in.
            progressDialog.close()
            tryCompare(header, "exportProgressDismissed", true)
            tryCompare(badge, "opacity", 1)
            compare(badge.visible, true)
            tryCompare(badge, "x", find("extrasButton", header).x + Theme.iconButtonSize + 8)
            compare(itemsShown(badge.parent), ["extrasButton", "exportProgressBadge", "exportButton", "themeToggle"])
            mouseMove(badge, 14, 14)
            tryCompareColor(badge, "color", Theme.popoverHover)
            EditorState.exportProgress = 0.5
            tryCompare(find("badgeTooltip", header), "visible", true)
            compare(find("badgeTooltip", header).text, "Export in progress (50%) — click to view")
            // A click reopens the dialog and fades the badge out.
            mouseClick(badge, 14, 14)
            compare(header.exportProgressDismissed, false)
            compare(progressDialog.visible, true)
            tryCompare(badge, "visible", false)
            // The export ends while the badge shows: it fades out; the button is idle again.
            progressDialog.close()
            tryCompare(badge, "opacity", 1)
            EditorState.exportInProgress = false
            tryCompare(badge, "visible", false)
            tryCompare(find("exportButton", header), "opacity", 1)
            compare(find("exportPercentage", header).visible, false)
            // The next export resets the flag and opens the dialog again.
            EditorState.exportInProgress = true
            compare(header.exportProgressDismissed, false)
            compare(progressDialog.visible, true)
        }

        function test_closingTheProgressDialogAfterTheExportShowsNoBadge() {
            const progressDialog = find("exportProgressDialog", header)
            EditorState.exportInProgress = true
            compare(progressDialog.visible, true)
            EditorState.exportInProgress = false
            progressDialog.close()
            tryCompare(progressDialog, "visible", false)
            wait(100)
            compare(header.exportProgressDismissed, false)
            compare(find("exportProgressBadge", header).visible, false)
        }

        function test_narrowingShrinksTheGapFirst() {
            const pill = find("projectsButton", header)
            const toggle = find("themeToggle", header)
            const pillWidth = pill.width
            header.width = 560
            near(toggle.mapToItem(header, 0, 0).x + toggle.width, 548, "right group at the margin")
            near(pill.width, pillWidth, "the pill keeps its width")
            verify(toggle.parent.x > pill.parent.x + pill.parent.width, "no overlap")
        }
    }
}
