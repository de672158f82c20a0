import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest
import TovelPanelTest

// The real main window over the real controller at the sizes of laptops and at the smallest size it
// allows, in both palettes: every assets tab, every inspector page of the clip kinds that have one,
// the subtitle editor with a cue selected, the effect browser in each category, the export dialog, a
// failed export and each tool window, written to the build's test output to be looked at. On each
// page and toolbar every control can be scrolled into view, and at every size no label of a
// control is elided.
TestCase {
    id: testCase
    name: "WindowLayout"
    when: windowShown

    property var window: null

    // Tracks are added above others, so their indices are looked up where they are used.
    function trackOf(kind) {
        return EditorState.tracks.findIndex(t => t.clips && t.clips.length > 0 && t.clips[0].kind === kind)
    }
    function videoTrack() {
        return EditorState.tracks.findIndex(t => t.clips && t.clips.length === 2 && t.clips[0].kind === "video")
    }

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const video = PanelFixtures.video(3, true)
        const image = PanelFixtures.image(640, 360)
        verify(video.length > 0 && image.length > 0)
        AssetLibrary.importUrls(["file://" + video, "file://" + image])
        tryVerify(() => AssetLibrary.count === 2 && AssetLibrary.assetAt(0).thumbnailPath.length > 0
                  && AssetLibrary.assetAt(1).thumbnailPath.length > 0, 20000)
        let videoAsset = 0
        while (AssetLibrary.assetAt(videoAsset).kind !== "video")
            ++videoAsset
        EditorState.addClipFromAsset(videoAsset)
        EditorState.addClipFromAsset(videoAsset)
        EditorState.addTransition(videoTrack(), 0, "crossfade", 0.5)
        EditorState.addTextClip("Opening title", 0)
        EditorState.addSubtitleClip(0)
        const cues = []
        for (let i = 0; i < 8; ++i)
            cues.push({ start: i * 0.5, end: i * 0.5 + 0.4, text: "Line " + (i + 1) })
        EditorState.setSubtitleCues(trackOf("subtitle"), 0, cues)
        EditorState.addShapeClip("heart", 0)
        for (const kind of ["video", "text", "subtitle", "shape"])
            verify(trackOf(kind) >= 0, "a " + kind + " clip")
        EditorState.playheadSeconds = 1.2
    }

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    function openWindow(width, height, dark) {
        Theme._userOverride = true
        Theme._userDarkMode = dark
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        const w = createTemporaryObject(component, null, { width: width, height: height })
        verify(w !== null)
        w.show()
        tryVerify(() => w.visible && w.width === width && w.height === height, 5000)
        window = w
        return w
    }

    function find(name, parent) {
        const object = findChild(parent ? parent : window, name)
        verify(object !== null, "no object " + name)
        return object
    }

    function imagesSettled(item) {
        if (item.visible === false)
            return true
        if (item.status === Image.Loading)
            return false
        for (let i = 0; i < item.children.length; ++i)
            if (!imagesSettled(item.children[i]))
                return false
        return true
    }

    function save(item, name, data) {
        TestSupport.waitForFrame(item)
        grabImage(item).save(TestSupport.outputDir + "/layout-" + data.width + "x" + data.height + "-"
                             + (data.dark ? "dark" : "light") + "-" + name + ".png")
    }

    // ---- what the checks read of an item

    function isControl(item) {
        return item && item.contentItem !== undefined && item.background !== undefined
               && item.flickableDirection === undefined
    }
    function isFlickable(item) {
        return item && item.flickableDirection !== undefined && item.contentHeight !== undefined
    }
    // Shown to a user: visible, not faded out, of some size.
    function shown(item) {
        for (let node = item; node; node = node.parent)
            if (node.opacity === 0)
                return false
        return item.visible && item.width > 0 && item.height > 0
    }
    function describe(item) {
        const names = []
        for (let node = item; node && names.length < 4; node = node.parent)
            if (node.objectName && node.objectName.length > 0)
                names.push(node.objectName)
        return names.join(" < ")
    }
    // The label of a control: a text that is the control's content item or lies in it.
    function isControlLabel(text) {
        let node = text
        for (let depth = 0; depth < 3 && node && node.parent; ++depth) {
            const up = node.parent
            if (isControl(up) && up.contentItem === node)
                return true
            node = up
        }
        return false
    }
    function descendants(item, out) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            out.push(child)
            descendants(child, out)
        }
        return out
    }

    // Every shown control under the page lies where scrolling can bring it: inside the content of
    // each flickable around it and, past them, inside the page.
    function unreachable(page) {
        const out = []
        for (const item of descendants(page, [])) {
            if (!isControl(item) || !shown(item))
                continue
            let box = item
            let ok = true
            for (let node = item.parent; node && node !== page && ok; node = node.parent) {
                // A clipping item that does not scroll hides for good what lies outside it: the
                // control, or the view it scrolls in.
                if (!isFlickable(node)) {
                    if (node.clip === true) {
                        const c = box.mapToItem(node, 0, 0)
                        if (c.x < -1 || c.y < -1 || c.x + box.width > node.width + 1 || c.y + box.height > node.height + 1)
                            ok = false
                    }
                    continue
                }
                const p = box.mapToItem(node.contentItem, 0, 0)
                const vertical = node.flickableDirection !== Flickable.HorizontalFlick
                const horizontal = node.flickableDirection !== Flickable.VerticalFlick
                                   && node.contentWidth > node.width + 1
                const height = vertical ? Math.max(node.contentHeight, node.height) : node.height
                const width = horizontal ? Math.max(node.contentWidth, node.width) : node.width
                const q = box.mapToItem(node, 0, 0)
                if (p.y < -1 || p.y + box.height > height + 1)
                    ok = false
                if ((horizontal ? p.x : q.x) < -1 || (horizontal ? p.x : q.x) + box.width > width + 1)
                    ok = false
                box = node
            }
            const r = box.mapToItem(page, 0, 0)
            if (ok && (r.x < -1 || r.y < -1 || r.x + box.width > page.width + 1 || r.y + box.height > page.height + 1))
                ok = false
            if (!ok)
                out.push(describe(item) + " (" + (item.text !== undefined ? item.text : "") + ")")
        }
        return out
    }

    // The labels of shown controls, and the names of keyframe rows, that are elided: [text, painted
    // width, width it needs].
    function elidedLabels(root) {
        const out = []
        for (const item of descendants(root, [])) {
            if (item.truncated !== true || !shown(item) || !(isControlLabel(item) || item.objectName === "propertyLabel"))
                continue
            out.push(JSON.stringify([item.text, Math.round(item.width), Math.round(item.implicitWidth), describe(item)]))
        }
        return out
    }

    function checkPage(page, label, data) {
        const lost = unreachable(page)
        compare(lost.length, 0, label + ": controls out of reach: " + lost.join("; "))
        const cut = elidedLabels(page)
        compare(cut.length, 0, label + ": elided labels [text, width, needed]: " + cut.join("; "))
    }

    // A toolbar's commands that have no room are the entries of its overflow menu, which opens
    // inside the window.
    function checkOverflow(toolbar, label) {
        const hidden = descendants(toolbar, []).filter(i => isControl(i) && i.glyph !== undefined && !i.visible
                                                            && i.objectName !== "toolbarOverflowButton")
        if (hidden.length === 0)
            return
        const more = find("toolbarOverflowButton", toolbar)
        verify(shown(more), label + ": commands are hidden without a menu")
        mouseClick(more)
        const menu = find("toolbarOverflowMenu", toolbar)
        tryVerify(() => menu.opened)
        const entries = []
        for (let i = 0; i < menu.count; ++i)
            entries.push(menu.itemAt(i).text)
        compare(entries, hidden.map(i => i.tooltip), label + ": the overflow menu")
        const at = menu.contentItem.mapToItem(window.contentItem, 0, 0)
        verify(at.y >= 0 && at.y + menu.contentItem.height <= window.height + 1,
               label + ": the menu spans " + at.y + " to " + (at.y + menu.contentItem.height))
        save(window.contentItem, "timeline-overflow", { width: window.width, height: window.height, dark: Theme.darkMode })
        menu.close()
        tryVerify(() => !menu.visible)
    }

    // The rows of a list that lie whole inside its view.
    function wholeRows(list, rowName) {
        let rows = 0
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const row = list.contentItem.children[i]
            if (row.objectName !== rowName || !shown(row))
                continue
            const at = row.mapToItem(list, 0, 0)
            if (at.y >= -0.5 && at.y + row.height <= list.height + 0.5)
                ++rows
        }
        return rows
    }

    // Controls that lie outside the part of a flickable that shows now, without scrolling it.
    function outOfView(flickable) {
        const out = []
        for (const item of descendants(flickable.contentItem, [])) {
            if (!isControl(item) || !shown(item))
                continue
            const at = item.mapToItem(flickable, 0, 0)
            if (at.y < -1 || at.y + item.height > flickable.height + 1)
                out.push(describe(item))
        }
        return out
    }

    function test_layout_data() {
        const out = []
        for (const size of [[1280, 800], [1366, 768], [Theme.windowMinimumWidth, Theme.windowMinimumHeight]])
            for (const dark of [true, false])
                out.push({ tag: size[0] + "x" + size[1] + (dark ? " dark" : " light"), width: size[0], height: size[1], dark: dark })
        return out
    }

    function test_layout(data) {
        Toasts.clear()
        const w = openWindow(data.width, data.height, data.dark)

        // The assets tabs.
        const assets = find("assetsPanel")
        assets.showTab("effects")
        const effects = find("effectsPage", assets)
        const pictured = EditorState.effectCatalog().find(p => p.thumbnailPath.length > 0)
        if (pictured)
            effects.activeCategory = pictured.category
        for (const category of effects.categories) {
            effects.activeCategory = category.id
            tryVerify(() => imagesSettled(assets), 20000, "the page's pictures load")
            save(w.contentItem, "assets-effects-" + category.id, data)
            checkPage(assets, "assets effects " + category.id, data)
        }
        if (pictured)
            effects.activeCategory = pictured.category
        for (const tab of assets.tabIds) {
            assets.showTab(tab)
            tryVerify(() => imagesSettled(assets), 20000, "the page's pictures load")
            save(w.contentItem, "assets-" + tab, data)
            checkPage(assets, "assets " + tab, data)
            // The header's title and its controls never overlap.
            const title = find("assetsHeaderTitle", assets)
            for (const name of ["mediaControls", "emojiPickerButton"]) {
                const controls = find(name, assets)
                if (title.visible && controls.visible)
                    verify(title.x + title.width <= controls.x, tab + ": the title runs under " + name)
            }
        }

        // The cards' "+" stands on a backdrop of the panel's colour, whatever the thumbnail: the
        // glyph's centre and the backdrop's edge differ plainly in lightness.
        for (const name of ["effectsPage", "templatesPage"]) {
            assets.showTab(name === "effectsPage" ? "effects" : "templates")
            const button = descendants(find(name, assets), []).find(i => i.objectName === "cardAddButton" && shown(i))
            verify(button !== undefined, name + ": a card shows")
            TestSupport.waitForFrame(w.contentItem)
            // The window's picture: a grab of an item inside a panel comes from the wrong place.
            const image = grabImage(w.contentItem)
            const lightness = c => 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b
            const at = button.mapToItem(w.contentItem, 0, 0)
            const centre = image.pixel(at.x + button.width / 2, at.y + button.height / 2)
            const edge = image.pixel(at.x + 3, at.y + button.height / 2)
            verify(Math.abs(lightness(centre) - lightness(edge)) > 0.45,
                   name + ": the plus " + centre + " on its backdrop " + edge)
        }

        // The inspector pages of each kind of clip.
        const panel = find("propertiesPanel")
        const pages = [
            { track: videoTrack(), clip: 0, tabs: ["general", "transform", "audio", "speed", "blending", "masks", "effects"] },
            { track: trackOf("text"), clip: 0, tabs: ["text"] },
            { track: trackOf("subtitle"), clip: 0, tabs: ["subtitles"] },
            { track: trackOf("shape"), clip: 0, tabs: ["shape"] }
        ]
        for (const entry of pages) {
            EditorState.selectClip(entry.track, entry.clip)
            for (const tab of entry.tabs) {
                panel.activeTab = panel.tabIndexOf(tab)
                compare(panel.currentTabId, tab)
                save(w.contentItem, "inspector-" + tab, data)
                checkPage(panel, "inspector " + tab, data)
            }
        }

        // The subtitle editor with a cue selected: its editing panel shows the cue's fields whole
        // and the list above keeps room for its neighbours.
        EditorState.selectClip(trackOf("subtitle"), 0)
        panel.activeTab = panel.tabIndexOf("subtitles")
        EditorState.selectedSubtitleCue = 2
        const subtitles = find("subtitleEditor", panel)
        const cueList = find("cueList", subtitles)
        tryVerify(() => find("cueEditorBlock", subtitles).visible)
        tryVerify(() => !cueList.moving, 5000)
        TestSupport.waitForFrame(w.contentItem)
        save(w.contentItem, "inspector-subtitles-cue", data)
        checkPage(panel, "inspector subtitles, a cue selected", data)
        const rows = wholeRows(cueList, "cueRow")
        console.log("subtitle cue rows in view at " + data.width + "x" + data.height + ": " + rows)
        // Laptop sizes keep the cue's neighbours in view and the panel whole; the smallest window
        // keeps a row, the panel scrolling.
        const laptop = data.width >= 1280 && data.height >= 768
        verify(rows >= (laptop ? 3 : 1), "the cue list shows " + rows + " whole rows with the editing panel open")
        if (laptop) {
            const hidden = outOfView(find("cueEditorScroller", subtitles))
            compare(hidden.length, 0, "the editing panel hides until scrolled: " + hidden.join("; "))
        }
        // The header's title and count never overlap.
        const count = find("cueCount", subtitles)
        const title = descendants(count.parent, []).find(c => c.text === "Subtitles")
        if (count.visible)
            verify(title.mapToItem(subtitles, title.width, 0).x <= count.mapToItem(subtitles, 0, 0).x,
                   "the cue count runs into the title")
        EditorState.selectedSubtitleCue = -1
        EditorState.selectTransition(videoTrack(), 0)
        compare(panel.currentTabId, "transition")
        save(w.contentItem, "inspector-transition", data)
        checkPage(panel, "inspector transition", data)

        // The preview and timeline with a clip selected, and the header: every toolbar whole.
        EditorState.selectClip(videoTrack(), 0)
        checkPage(find("previewPanel"), "preview", data)
        checkPage(find("timelineToolbar"), "timeline toolbar", data)
        checkOverflow(find("timelineToolbar"), "timeline toolbar")
        checkPage(find("editorHeader"), "header", data)
        save(w.contentItem, "timeline", data)
        const cut = elidedLabels(w.contentItem)
        compare(cut.length, 0, "window: elided labels [text, width, needed]: " + cut.join("; "))

        // The export dialog.
        const exportDialog = find("exportDialog")
        exportDialog.openDialog()
        tryVerify(() => exportDialog.opened)
        save(w.contentItem, "export", data)
        checkPage(exportDialog.contentItem, "export dialog", data)
        exportDialog.advancedOpen = true
        TestSupport.waitForFrame(w.contentItem)
        save(w.contentItem, "export-advanced", data)
        checkPage(exportDialog.contentItem, "export dialog, advanced", data)
        // The dialog fits in the window, its content scrolling where it is taller.
        const frame = exportDialog.background.mapToItem(w.contentItem, 0, 0)
        verify(frame.y >= 0 && frame.y + exportDialog.height <= w.height,
               "the export dialog spans " + frame.y + " to " + (frame.y + exportDialog.height) + " in a window " + w.height + " tall")
        exportDialog.close()
        tryVerify(() => !exportDialog.visible)

        // A failed export: into a folder that is a plain file.
        Toasts.clear()
        exportDialog.advancedOpen = false
        exportDialog.openDialog()
        tryVerify(() => exportDialog.opened)
        const blocked = PanelFixtures.textFile("plain-" + data.width + "x" + data.height + (data.dark ? "-dark" : "-light"), "x")
        FileDialogs.reset()
        FileDialogs.answers = ["file://" + blocked + "/blocked.mp4"]
        mouseClick(findChild(exportDialog.footer, "dialogAccept"))
        const progress = find("exportProgressDialog")
        tryVerify(() => progress.outcome === "failed" && progress.opened, 60000, "the export fails")
        TestSupport.waitForFrame(w.contentItem)
        save(w.contentItem, "export-failed", data)
        checkPage(progress.contentItem, "failed export", data)
        const dialogFrame = progress.background.mapToItem(w.contentItem, 0, 0)
        verify(dialogFrame.y >= 0 && dialogFrame.y + progress.height <= w.height, "the failed export's dialog fits the window")
        progress.close()
        tryVerify(() => !progress.visible)
        Toasts.clear()

        // The tool windows, each in turn.
        const tools = [
            { name: "segmentationWindow", open: () => w.openSegmentation(videoTrack(), 0, 0, 3) },
            { name: "denoiseWindow", open: () => w.openDenoise(videoTrack(), 0, 3) },
            { name: "speedCurveWindow", open: () => w.openSpeedCurve(videoTrack(), 0) }
        ]
        for (const tool of tools) {
            // Made when first opened.
            tool.open()
            const toolWindow = find(tool.name)
            tryVerify(() => toolWindow.visible, 5000)
            save(toolWindow.contentItem, "tool-" + tool.name, data)
            checkPage(toolWindow.contentItem, tool.name, data)
            toolWindow.close()
            tryVerify(() => !toolWindow.visible, 5000)
            // A missing model's message is not what the next shot is about.
            Toasts.clear()
        }
    }

    // ---- the preview's toolbar at the divider's extremes, the rails and the layout chooser in
    // short windows

    // Drags the handle to the right of `pane` by dx (a real drag, so that the split keeps its own
    // limits), then moves the pointer off the panels.
    function dragHandleAfter(w, pane, dx) {
        const next = find(pane === "assetsPanel" ? "previewPanel" : "propertiesPanel")
        const item = find(pane)
        TestSupport.waitForFrame(w.contentItem)
        const right = item.mapToItem(w.contentItem, item.width, item.height / 2)
        const x = (right.x + next.mapToItem(w.contentItem, 0, 0).x) / 2
        mouseMove(w.contentItem, x, right.y)
        mousePress(w.contentItem, x, right.y)
        for (let i = 1; i <= 20; ++i)
            mouseMove(w.contentItem, x + dx * i / 20, right.y)
        mouseRelease(w.contentItem, x + dx, right.y)
        mouseMove(w.contentItem, w.width / 2, w.height - Theme.spacingXl)
        TestSupport.waitForFrame(w.contentItem)
    }

    // The open list of a combo box: every row whole, the list inside the window.
    function checkOpenList(w, combo, label) {
        combo.popup.open()
        tryCompare(combo.popup, "opened", true)
        const view = combo.popup.contentItem
        waitForItemPolished(view)
        for (let i = 0; i < combo.count; ++i) {
            const row = view.itemAtIndex(i)
            verify(row !== null && !row.contentItem.truncated, label + ": row " + i + " reads whole")
            const end = row.contentItem.mapToItem(view, row.contentItem.leftPadding + row.contentItem.contentWidth, 0).x
            verify(end <= view.width, label + ": row " + i + " ends inside the list")
        }
        const at = view.mapToItem(w.contentItem, 0, 0)
        verify(at.x >= 0 && at.y >= 0 && at.x + view.width <= w.width && at.y + view.height <= w.height,
               label + ": the list lies inside the window")
    }
    function closeList(combo) {
        combo.popup.close()
        tryCompare(combo.popup, "visible", false)
    }

    function test_previewToolbarAtTheDividersExtremes_data() {
        const out = []
        for (const size of [[1280, 800], [1366, 768], [1024, 600], [Theme.windowMinimumWidth, Theme.windowMinimumHeight]])
            for (const dark of [true, false])
                for (const extreme of ["narrowest", "widest"])
                    out.push({ tag: size[0] + "x" + size[1] + (dark ? " dark " : " light ") + extreme,
                               width: size[0], height: size[1], dark: dark, extreme: extreme })
        return out
    }
    function test_previewToolbarAtTheDividersExtremes(data) {
        Toasts.clear()
        const w = openWindow(data.width, data.height, data.dark)
        const preview = find("previewPanel")
        const split = find("innerSplit")
        if (data.extreme === "narrowest") {
            dragHandleAfter(w, "assetsPanel", w.width)
            fuzzyCompare(preview.width, Math.min(320, 0.3 * split.width), 0.5)
        } else {
            dragHandleAfter(w, "assetsPanel", -w.width)
            dragHandleAfter(w, "previewPanel", w.width)
            fuzzyCompare(find("assetsPanel").width, Math.min(200, 0.2 * split.width), 0.5)
        }
        const shots = Object.assign({}, data)
        const name = "preview-" + data.extreme
        save(w.contentItem, name, shots)
        checkPage(preview, "preview at its " + data.extreme, data)

        // Each switch lies whole in the bar or waits in its overflow; each list opens whole, with the
        // shortest and with the longest choice current.
        const bar = find("previewToolbar", preview)
        const more = find("previewMoreButton", bar)
        const overflow = find("previewOverflow", bar)
        if (more.visible) {
            mouseClick(more)
            tryCompare(overflow, "opened", true)
            save(w.contentItem, name + "-overflow", shots)
            const row = find("previewOverflowRow", bar)
            const at = row.mapToItem(w.contentItem, 0, 0)
            verify(at.x >= 0 && at.x + row.width <= w.width && at.y >= 0, "the overflow lies inside the window")
            checkPage(row, "the preview's overflow", data)
        }
        for (const names of [["previewQualityBox", "overflowQualityBox"], ["previewModeBox", "overflowModeBox"]]) {
            const inBar = find(names[0], bar)
            const combo = inBar.visible ? inBar : find(names[1], bar)
            verify(combo.visible, names[0] + " is in reach")
            for (const current of [0, combo.count - 1]) {
                const values = combo.values
                if (names[0] === "previewQualityBox")
                    EditorState.playback.previewQuality = values[current]
                else
                    EditorState.playback.playbackMode = values[current]
                tryCompare(combo, "currentIndex", current)
                verify(!combo.contentItem.truncated, names[0] + " reads whole: " + combo.displayText)
                checkOpenList(w, combo, names[0] + " with " + combo.displayText)
                save(w.contentItem, name + "-" + names[0] + "-" + values[current], shots)
                closeList(combo)
            }
            EditorState.playback.previewQuality = "full"
            EditorState.playback.playbackMode = "fast"
        }
        if (overflow.visible) {
            overflow.close()
            tryCompare(overflow, "visible", false)
        }
    }

    // In a short window the assets and properties rails show whole tabs, an arrow toward the ones
    // beyond, and every tab can be brought into view and chosen.
    function test_railsInAShortWindow_data() {
        return [
            { tag: "1024x600 dark", width: 1024, height: 600, dark: true },
            { tag: "1024x600 light", width: 1024, height: 600, dark: false },
            { tag: "smallest light", width: Theme.windowMinimumWidth, height: Theme.windowMinimumHeight, dark: false }
        ]
    }
    function test_railsInAShortWindow(data) {
        const w = openWindow(data.width, data.height, data.dark)
        EditorState.selectClip(videoTrack(), 0)
        const rails = [
            { scroller: "tabRailScroller", panel: "assetsPanel", prefix: "tab_",
              ids: find("assetsPanel").tabIds, current: () => find("assetsPanel").currentTab },
            { scroller: "propertiesRailScroller", panel: "propertiesPanel", prefix: "tabButton_",
              ids: null, current: () => find("propertiesPanel").currentTabId }
        ]
        for (const r of rails) {
            const scroller = find(r.scroller)
            const view = find(r.scroller + "View")
            const tabs = scroller.buttons
            verify(tabs.length > 0)
            const whole = t => {
                const y = t.mapToItem(scroller, 0, 0).y
                const top = view.y
                return y >= top - 0.5 && y + t.height <= top + view.height + 0.5
            }
            const cut = t => {
                const y = t.mapToItem(scroller, 0, 0).y
                const from = Math.max(y, view.y)
                const to = Math.min(y + t.height, view.y + view.height)
                return to > from && !whole(t)
            }
            if (r.scroller === "tabRailScroller")
                verify(scroller.overflowing, "the assets rail is taller than its pane at this size")
            const down = find(r.scroller + "Down")
            const up = find(r.scroller + "Up")
            compare(down.visible, scroller.overflowing, r.scroller + ": an arrow toward the tabs below")
            save(w.contentItem, "rail-" + r.panel + "-start", data)
            // Every tab comes into view whole by the arrow, and a click on it shows its page.
            for (const t of tabs) {
                let guard = 0
                while (!whole(t) && down.visible && ++guard < 20)
                    mouseClick(down)
                verify(whole(t), r.scroller + ": " + t.objectName + " comes into view")
                for (const other of tabs)
                    verify(!cut(other), r.scroller + ": " + other.objectName + " is cut")
                mouseClick(t)
                compare(r.prefix + r.current(), t.objectName, t.objectName + " shows its page")
            }
            verify(!down.visible, r.scroller + ": no arrow down at the end")
            compare(up.visible, scroller.overflowing, r.scroller + ": an arrow toward the tabs above")
            save(w.contentItem, "rail-" + r.panel + "-end", data)
            // Back to the first tab by the upper arrow.
            let guard = 0
            while (up.visible && ++guard < 20)
                mouseClick(up)
            verify(whole(tabs[0]))
            mouseClick(tabs[0])
        }
    }

    // The layout chooser at its tallest, the More category, in short windows: inside the window, its
    // content scrolling to the summary, which ends above the footer.
    function test_layoutChooserInAShortWindow_data() {
        return [
            { tag: "1280x800 dark", width: 1280, height: 800, dark: true },
            { tag: "1024x600 dark", width: 1024, height: 600, dark: true },
            { tag: "1024x600 light", width: 1024, height: 600, dark: false },
            { tag: "smallest dark", width: Theme.windowMinimumWidth, height: Theme.windowMinimumHeight, dark: true }
        ]
    }
    function test_layoutChooserInAShortWindow(data) {
        const w = openWindow(data.width, data.height, data.dark)
        w.openLayoutChooser()
        const dialog = w.dialog("layoutChooserDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(find("category_more", dialog.contentItem))
        compare(dialog.activeCategory, "more")
        const frame = dialog.background.mapToItem(w.contentItem, 0, 0)
        verify(frame.y >= 0 && frame.y + dialog.height <= w.height, "the dialog lies inside the window")
        const scroller = dialog.contentItem
        save(w.contentItem, "layout-more", data)
        if (scroller.contentHeight !== undefined && scroller.contentHeight > scroller.height + 1) {
            compare(scroller.ScrollBar.vertical.policy, ScrollBar.AlwaysOn, "the content shows its bar")
            // The wheel over the summary's part of the dialog scrolls it to the end.
            for (let i = 0; i < 10 && scroller.contentY < scroller.contentHeight - scroller.height - 0.5; ++i)
                mouseWheel(scroller, scroller.width / 2, scroller.height - 10, 0, -120)
            tryVerify(() => scroller.contentY >= scroller.contentHeight - scroller.height - 0.5, 3000, "scrolled to the end")
            TestSupport.waitForFrame(w.contentItem)
            save(w.contentItem, "layout-more-end", data)
        }
        const footerTop = dialog.footer.mapToItem(w.contentItem, 0, 0).y
        for (const name of ["sizeLine", "canvasOutline", "selectedTemplateLabel"]) {
            const item = find(name, dialog.contentItem)
            const at = item.mapToItem(w.contentItem, 0, 0)
            const box = scroller.mapToItem(w.contentItem, 0, 0)
            verify(at.y >= box.y - 0.5 && at.y + item.height <= box.y + scroller.height + 0.5 && at.y + item.height <= footerTop,
                   name + " lies whole above the footer: " + at.y + " + " + item.height + ", footer at " + footerTop)
        }
        dialog.close()
        tryCompare(dialog, "visible", false)
    }
}
