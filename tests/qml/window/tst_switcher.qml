import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The project switcher: the open project's row, the recent projects it can switch to (the open one
// left out, missing files marked), the four actions, its keys and the signals it reports its
// choices with.
Item {
    id: root
    width: 800
    height: 700

    Component {
        id: popupComponent
        RecentProjectsPopup { x: 20; y: 20 }
    }

    WindowTestCase {
        name: "Switcher"

        property var popup: null
        property var signals: []

        function prepare() {
            signals = []
            popup = createTemporaryObject(popupComponent, root)
            popup.openFileRequested.connect(() => record("openFile"))
            popup.newProjectRequested.connect(() => record("newProject"))
            popup.openRecentRequested.connect((path) => record("openRecent " + path))
            popup.packageRequested.connect(() => record("package"))
            popup.propertiesRequested.connect(() => record("properties"))
        }

        function record(what) {
            signals = signals.concat([what])
        }

        function entry(path, exists) {
            return { path: path, name: path.substring(path.lastIndexOf("/") + 1), exists: exists }
        }

        function list() { return find("previousList", popup.contentItem) }

        function rows() {
            const view = list()
            const result = []
            for (let i = 0; i < view.count; ++i) {
                view.positionViewAtIndex(i, ListView.Contain)
                const row = view.itemAtIndex(i)
                result.push(row)
            }
            view.positionViewAtBeginning()
            return result
        }

        function shownSections() {
            const names = []
            const column = popup.contentItem
            for (let i = 0; i < column.children.length; ++i) {
                const child = column.children[i]
                if (!child.visible)
                    continue
                names.push(child.objectName.length > 0 ? child.objectName : (child.height === Theme.borderWidth ? "separator" : "?"))
            }
            return names
        }

        function openIt() {
            popup.open()
            tryCompare(popup, "opened", true)
        }

        function test_frame() {
            compare(popup.width, Theme.dialogWidthSm)
            compare(popup.padding, Theme.spacingMd)
            compare(popup.modal, true)
            compare(popup.dim, false)
            compare(popup.closePolicy, Popup.CloseOnEscape | Popup.CloseOnPressOutside)
            compareColor(popup.background.color, Theme.panelBackground)
            compare(popup.background.radius, Theme.radiusMd)
        }

        function test_firstStart() {
            openIt()
            compare(shownSections(), ["currentProjectRow", "noPreviousCaption", "separator", "newProjectAction",
                                      "openProjectAction", "separator", "packageAction", "propertiesAction"])
            const current = find("currentProjectRow", popup.contentItem)
            compare(current.title, "Untitled Project")
            compare(current.subtitle, "Not saved yet", "a project never saved claims no saved changes")
            compare(current.tip, "", "a project never saved has no path to show")
            compare(current.showCheck, true)
            compare(current.interactive, false)
            compareColor(current.statusColor, Theme.constructive)
            compare(current.height, 48)
            compare(find("newProjectAction", popup.contentItem).text, "Initialize new project")
            compare(find("openProjectAction", popup.contentItem).text, "Open project…")
            compare(find("packageAction", popup.contentItem).text, "Save with media…")
            compare(find("propertiesAction", popup.contentItem).text, "Project properties…")
        }

        function test_theOpenProjectIsLeftOut_data() {
            return [
                { tag: "never saved: all listed", current: "", listed: 10 },
                { tag: "saved: the others", current: "/p/project3.tovel", listed: 9 },
                { tag: "another letter case is another file", current: "/P/project3.tovel", listed: 10 },
                { tag: "other separators are another file", current: "\\p\\project3.tovel", listed: 10 }
            ]
        }

        function test_theOpenProjectIsLeftOut(data) {
            const recents = []
            for (let i = 0; i < 10; ++i)
                recents.push(entry("/p/project" + i + ".tovel", true))
            EditorState.recentProjects = recents
            EditorState.currentProjectPath = data.current
            openIt()
            compare(popup.previousItems.length, data.listed)
            compare(list().count, data.listed)
            compare(list().height, 240, "five rows, then it scrolls")
            compare(shownSections().slice(0, 3), ["currentProjectRow", "previousCaption", "previousList"])
            compare(popup.previousItems[0].path, "/p/project0.tovel", "newest first")
            if (data.current === "/p/project3.tovel")
                verify(popup.previousItems.every(e => e.path !== data.current))
        }

        function test_listHeight_data() {
            return [{ tag: "1", n: 1, height: 48 }, { tag: "5", n: 5, height: 240 }, { tag: "6", n: 6, height: 240 }]
        }

        function test_listHeight(data) {
            const recents = []
            for (let i = 0; i < data.n; ++i)
                recents.push(entry("/p/p" + i + ".tovel", true))
            EditorState.recentProjects = recents
            openIt()
            compare(list().height, data.height)
        }

        function test_theOnlyEntryIsTheOpenProject() {
            EditorState.recentProjects = [entry("/p/only.tovel", true)]
            EditorState.currentProjectPath = "/p/only.tovel"
            openIt()
            compare(shownSections().slice(0, 3), ["currentProjectRow", "noPreviousCaption", "separator"])
            compare(find("currentProjectRow", popup.contentItem).tip, "/p/only.tovel")
        }

        function test_aMissingEntry() {
            EditorState.recentProjects = [entry("/p/gone.tovel", false), entry("/p/here.tovel", true)]
            openIt()
            const [gone, here] = rows()
            compare(gone.title, "gone.tovel (missing)")
            compare(gone.subtitle, "/p/gone.tovel")
            compare(gone.tip, "This file has been moved or deleted:\n/p/gone.tovel")
            compareColor(gone.statusColor, Theme.mutedForeground)
            compare(gone.interactive, false)
            compareColor(find("rowTitle", gone).color, Theme.mutedForeground)
            compare(here.title, "here.tovel")
            compare(here.tip, "/p/here.tovel")
            compareColor(here.statusColor, Theme.constructive)
            compareColor(find("rowTitle", here).color, Theme.foreground)
            // No tint, the arrow cursor, and a click that changes nothing.
            mouseMove(gone, 60, 20)
            mouseMove(gone, 61, 20)
            tryCompare(gone, "hovered", true)
            compareColor(gone.color, "transparent")
            compare(gone.children[gone.children.length - 1].cursorShape, Qt.ArrowCursor)
            mouseClick(gone, 60, 20)
            compare(signals, [])
            compare(popup.visible, true)
            // An existing entry: tinted on hover, and a click closes the popup and reports the path.
            mouseMove(here, 60, 20)
            tryCompareColor(here, "color", Theme.accent)
            compare(here.children[here.children.length - 1].cursorShape, Qt.PointingHandCursor)
            mouseClick(here, 60, 20)
            compare(signals, ["openRecent /p/here.tovel"])
            tryCompare(popup, "visible", false)
        }

        function test_keys() {
            EditorState.recentProjects = [entry("/p/a.tovel", true), entry("/p/gone.tovel", false), entry("/p/c.tovel", true)]
            openIt()
            const view = list()
            compare(view.activeFocus, true, "the list holds the focus of the open popup")
            compare(view.currentRow, -1)
            keyClick(Qt.Key_Return)
            compare(signals, [], "no current row")
            keyClick(Qt.Key_Up)
            compare(view.currentRow, -1)
            keyClick(Qt.Key_Down)
            compare(view.currentRow, 0)
            compare(rows()[0].highlighted, true)
            tryCompareColor(rows()[0], "color", Theme.accent)
            keyClick(Qt.Key_Up)
            compare(view.currentRow, 0, "no wrap at the top")
            // A missing entry can be current; Return on it does nothing.
            keyClick(Qt.Key_Down)
            compare(view.currentRow, 1)
            keyClick(Qt.Key_Enter)
            compare(signals, [])
            compare(popup.visible, true)
            // Hovering another row while one is current tints both.
            mouseMove(rows()[2], 60, 20)
            mouseMove(rows()[2], 61, 20)
            tryCompareColor(rows()[2], "color", Theme.accent)
            keyClick(Qt.Key_Down)
            compare(view.currentRow, 2)
            keyClick(Qt.Key_Down)
            compare(view.currentRow, 2, "no wrap at the bottom")
            keyClick(Qt.Key_Return)
            compare(signals, ["openRecent /p/c.tovel"])
            tryCompare(popup, "visible", false)
            // The current row survives closing and opening, and a change of the list.
            openIt()
            compare(list().currentRow, 2)
            EditorState.recentProjects = EditorState.recentProjects.concat([entry("/p/d.tovel", true)])
            compare(list().currentRow, 2)
            compare(rows()[2].highlighted, true)
            compare(rows()[0].highlighted, false)
        }

        function test_actions_data() {
            return [
                { tag: "new", row: "newProjectAction", signal: "newProject", glyph: Theme.icons.plus },
                { tag: "open", row: "openProjectAction", signal: "openFile", glyph: Theme.icons.folder },
                { tag: "shareable copy", row: "packageAction", signal: "package", glyph: Theme.icons.package },
                { tag: "properties", row: "propertiesAction", signal: "properties", glyph: Theme.icons.fileText }
            ]
        }

        function test_actions(data) {
            openIt()
            const row = find(data.row, popup.contentItem)
            compare(row.glyph, data.glyph)
            compare(row.height, Theme.controlHeight + Theme.spacingSm)
            mouseMove(row, 40, 10)
            mouseMove(row, 41, 10)
            tryCompareColor(row, "color", Theme.accent)
            mouseClick(row, 40, 10)
            compare(signals, [data.signal])
            tryCompare(popup, "visible", false)
        }

        function test_closingReportsNothing_data() {
            return [{ tag: "Escape" }, { tag: "press outside" }]
        }

        function test_closingReportsNothing(data) {
            openIt()
            if (data.tag === "Escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 700, 650)
            tryCompare(popup, "visible", false)
            compare(signals, [])
        }

        function test_theOpenProjectsRow() {
            EditorState.projectName = "A name far too long to fit in the row of the project switcher"
            EditorState.currentProjectPath = "/home/someone/videos/projects/a very long folder name/film.tovel"
            EditorState.recentProjects = [entry("/home/someone/videos/projects/a very long folder name/other.tovel", true)]
            openIt()
            const current = find("currentProjectRow", popup.contentItem)
            verify(find("rowTitle", current).truncated, "a long name is cut at its end")
            compare(find("rowTitle", current).elide, Text.ElideRight)
            compare(find("rowSubtitle", rows()[0]).elide, Text.ElideLeft, "a long path keeps its file name")
            verify(find("rowSubtitle", rows()[0]).truncated)
            compare(find("rowTitle", current).font.weight, Font.DemiBold)
            // Clicking it does nothing.
            mouseClick(current, 60, 20)
            compare(signals, [])
            compare(popup.visible, true)
            // The save state follows the controller while the popup is open.
            EditorState.hasUnsavedChanges = true
            compare(current.subtitle, "Unsaved changes")
            compareColor(current.statusColor, Theme.destructive)
            EditorState.hasUnsavedChanges = false
            compare(current.subtitle, "All changes saved")
            compareColor(current.statusColor, Theme.constructive)
        }

        // The open project's save state in words: a project without a file is not saved yet,
        // however clean it is.
        function test_saveStateWording_data() {
            return [
                { tag: "never saved, clean", path: "", dirty: false, text: "Not saved yet" },
                { tag: "never saved, changed", path: "", dirty: true, text: "Unsaved changes" },
                { tag: "saved", path: "/projects/film.tovel", dirty: false, text: "All changes saved" },
                { tag: "saved, changed since", path: "/projects/film.tovel", dirty: true, text: "Unsaved changes" }
            ]
        }

        function test_saveStateWording(data) {
            EditorState.currentProjectPath = data.path
            EditorState.hasUnsavedChanges = data.dirty
            openIt()
            compare(find("currentProjectRow", popup.contentItem).subtitle, data.text)
        }

        function test_signalsComeAfterTheClose() {
            openIt()
            let openWhenReported = null
            popup.newProjectRequested.connect(() => { openWhenReported = popup.opened })
            mouseClick(find("newProjectAction", popup.contentItem), 40, 10)
            compare(openWhenReported, false)
        }
    }
}
