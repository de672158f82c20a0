import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The add-on manager, missing add-ons and update dialogs of the main window against the recording
// add-on manager and update checker: what each row shows in each state, the categories, the removal
// confirmation, the acceleration choice, "Install all" and the update notice.
Item {
    id: root

    WindowTestCase {
        name: "AddonDialogs"

        property var manager: null

        function prepare() {
            Addons.resetStore()
            Updates.resetRelease()
            openMain({ width: 1280, height: 800 })
            manager = find("addonManagerDialog")
        }

        function entry(id, fields) {
            const e = { id: id, name: "Pack " + id, description: "About " + id, details: "", author: "", license: "",
                        platform: "", kind: "effects", kinds: ["effects"], version: "1.0.0", installedVersion: "",
                        downloadSize: 2400000, items: 0, state: "available", error: "" }
            for (const key in fields)
                e[key] = fields[key]
            return e
        }

        function openManager(catalog) {
            Addons.catalog = catalog
            window.openAddonManager()
            tryCompare(manager, "opened", true)
        }

        function shownIds() {
            const ids = []
            const list = find("addonList", manager.contentItem)
            for (let i = 0; i < manager.listedEntries.length; ++i)
                ids.push(manager.listedEntries[i].id)
            compare(list.count, ids.length)
            return ids
        }

        function test_formatSize_data() {
            return [
                { bytes: 0, text: "1 KB" }, { bytes: 1499, text: "1 KB" }, { bytes: 1500, text: "2 KB" },
                { bytes: 999499, text: "999 KB" }, { bytes: 999500, text: "1000 KB" }, { bytes: 1000000, text: "1 MB" },
                { bytes: 999999999, text: "1000 MB" }, { bytes: 1000000000, text: "1.0 GB" },
                { bytes: 1250000000, text: "1.3 GB" }
            ].map(row => Object.assign({ tag: String(row.bytes) }, row))
        }

        function test_formatSize(data) {
            compare(manager.formatSize(data.bytes), data.text)
        }

        function test_openForKind_data() {
            return [
                { tag: "effect templates", kind: "effect-templates", filter: "effects", kinds: ["effects"], highlight: "tpl" },
                { tag: "emoji font", kind: "emoji-font", filter: "all", kinds: [], highlight: "" },
                { tag: "engine", kind: "onnxruntime", filter: "onnxruntime", kinds: ["onnxruntime", "onnxruntime-ep"], highlight: "engine" },
                { tag: "model", kind: "denoise-model", filter: "whisper-model",
                  kinds: ["whisper-model", "denoise-model", "sam2-model", "face-model"], highlight: "denoise" },
                { tag: "stickers", kind: "stickers", filter: "stickers", kinds: ["stickers"], highlight: "stk" }
            ]
        }

        function test_openForKind(data) {
            Addons.catalog = [entry("fx"), entry("tpl", { kind: "effect-templates", kinds: ["effect-templates"] }),
                              entry("engine", { kind: "onnxruntime", kinds: ["onnxruntime"] }),
                              entry("denoise", { kind: "denoise-model", kinds: ["denoise-model"] }),
                              entry("stk", { kind: "stickers", kinds: ["stickers"] })]
            window.openAddonManager(data.kind)
            tryCompare(manager, "opened", true)
            compare(manager.kindFilter, data.filter)
            compare(manager.kindFilterKinds, data.kinds)
            compare(manager.highlightId, data.highlight)
            compare(find("accelerationPanel", manager.contentItem).visible, data.filter === "onnxruntime")
            compare(Addons.calls, [{ name: "refresh", args: [true] }])
            if (data.highlight === "stk")
                compareColor(find("addonRow_stk", manager.contentItem).border.color, Theme.primary)
        }

        function test_categories() {
            openManager([entry("fx"), entry("font", { kind: "fonts", kinds: ["fonts"] }),
                         entry("multi", { kinds: ["fonts", "stickers"] }),
                         entry("tpl", { kind: "effect-templates", kinds: ["effect-templates"] }),
                         entry("model", { kind: "face-model", kinds: ["face-model"] })])
            compare(shownIds(), ["fx", "font", "multi", "tpl", "model"])
            mouseClick(find("addonCategory_fonts", manager.contentItem))
            compare(shownIds(), ["font", "multi"])
            mouseClick(find("addonCategory_stickers", manager.contentItem))
            compare(shownIds(), ["multi"])
            mouseClick(find("addonCategory_whisper-model", manager.contentItem))
            compare(shownIds(), ["model"])
            mouseClick(find("addonCategory_transitions", manager.contentItem))
            compare(shownIds(), [])
            const empty = find("addonEmptyState", manager.contentItem)
            compare(empty.visible, true)
            compare(empty.title, "Nothing in this category")
            compare(empty.actionText, "")
            mouseClick(find("addonCategory_all", manager.contentItem))
            compare(shownIds().length, 5)
        }

        // What a row shows in each state: the buttons, the ring and the info line.
        function test_rowStates_data() {
            return [
                { tag: "available", fields: { items: 12, license: "MIT" }, buttons: ["Install"], ring: false,
                  info: "2 MB download · 12 items · MIT" },
                { tag: "installed", fields: { state: "installed", installedVersion: "1.0.0" }, buttons: ["Remove"], ring: false,
                  info: "2 MB download" },
                { tag: "update", fields: { state: "update-available", installedVersion: "0.9.0", version: "1.0.0" },
                  buttons: ["Update", "Remove"], ring: false, info: "2 MB download", version: "0.9.0 → 1.0.0" },
                { tag: "failed", fields: { state: "failed", error: "Couldn’t reach the download store: timed out" },
                  buttons: ["Retry"], ring: false, info: "Couldn’t reach the download store: timed out", destructive: true },
                { tag: "failed update", fields: { state: "failed", installedVersion: "0.9.0", error: "Bad package" },
                  buttons: ["Retry", "Remove"], ring: false, info: "Bad package", destructive: true, version: "1.0.0" },
                { tag: "downloading, no report", fields: { state: "downloading" }, buttons: ["Cancel"], ring: true,
                  indeterminate: true, info: "2 MB download", tip: "Starting…" },
                { tag: "downloading", fields: { state: "downloading" }, report: [0.375, "Downloading"], buttons: ["Cancel"],
                  ring: true, indeterminate: false, info: "Downloading… 38%", tip: "Downloading… 38%" },
                // The installer runs to its end once it has the package: no Cancel that would not cancel.
                { tag: "installing", fields: { state: "installing" }, report: [0, "Installing"], buttons: [], ring: true,
                  indeterminate: true, info: "Installing… 0%" }
            ]
        }

        function test_rowStates(data) {
            openManager([entry("p", data.fields)])
            if (data.report)
                Addons.progressChanged("p", data.report[0], data.report[1])
            const row = find("addonRow_p", manager.contentItem)
            const shown = []
            for (const name of ["addonCancel", "addonInstall", "addonRemove"]) {
                const button = find(name, row)
                if (button.visible)
                    shown.push(button.text)
            }
            compare(shown, data.buttons)
            const ring = find("addonProgress", row)
            compare(ring.visible, data.ring)
            if (data.ring)
                compare(ring.indeterminate, data.indeterminate)
            const info = find("addonInfoLine", row)
            compare(info.text, data.info)
            compareColor(info.color, data.destructive ? Theme.destructive : Theme.mutedForeground)
            if (data.version)
                compare(find("addonVersion", row).text, data.version)
        }

        // The store's texts are shown as they are: markup in them is text.
        function test_storeTextsArePlain() {
            const name = "<b>Party</b> <img src=\"http://127.0.0.1:9/x.png\">"
            openManager([entry("p", { name: name, description: "<i>balloons</i>", details: "<a href='x'>more</a>",
                                      author: "Ana", platform: "linux-x64" })])
            const row = find("addonRow_p", manager.contentItem)
            for (const label of [find("addonName", row), find("addonDescription", row)])
                compare(label.textFormat, Text.PlainText)
            compare(find("addonName", row).text, name)
            mouseClick(find("addonInfo", row))
            const details = find("addonDetailsDialog", manager)
            tryCompare(details, "opened", true)
            compare(details.title, name)
            compare(find("addonDetailsBody", details.contentItem).textFormat, Text.PlainText)
            // No licence: no doubled separator.
            compare(find("addonDetailsMeta", details.contentItem).text, "p · Ana · linux-x64")
            details.close()
        }

        // A long name gives way: the info button and the version stay inside the row.
        function test_longNameIsElided() {
            openManager([entry("p", { name: "An extraordinarily long pack name ".repeat(6), details: "More", version: "12.4.1" })])
            const row = find("addonRow_p", manager.contentItem)
            const name = find("addonName", row)
            tryVerify(() => name.truncated)
            const version = find("addonVersion", row)
            const install = find("addonInstall", row)
            const versionRight = version.mapToItem(row, version.width, 0).x
            verify(versionRight <= install.mapToItem(row, 0, 0).x - Theme.spacingXl, "version before the buttons")
            verify(find("addonInfo", row).mapToItem(row, 0, 0).x > name.mapToItem(row, name.width, 0).x, "info after the name")
        }

        function test_removalAsksFirst() {
            openManager([entry("p", { state: "installed", installedVersion: "1.0.0", name: "Glow" })])
            const row = find("addonRow_p", manager.contentItem)
            const confirm = find("confirmRemoval", manager)
            mouseClick(find("addonRemove", row))
            tryCompare(confirm, "opened", true)
            compare(confirm.contentItem.text,
                    "“Glow” and its downloaded data will be deleted. You can install it again later.")
            activate()
            keyClick(Qt.Key_Return)
            compare(confirm.visible, true)
            mouseClick(rejectButton(confirm))
            tryCompare(confirm, "visible", false)
            compare(manager.pendingRemovalId, "")
            compare(Addons.calls.filter(c => c.name === "uninstall"), [])
            mouseClick(find("addonRemove", row))
            tryCompare(confirm, "opened", true)
            mouseClick(acceptButton(confirm))
            tryCompare(confirm, "visible", false)
            compare(Addons.calls.filter(c => c.name === "uninstall"), [{ name: "uninstall", args: ["p"] }])
            compare(manager.visible, true)
        }

        function test_unreachableStore() {
            Addons.status = "Couldn’t reach the download store: Connection refused"
            openManager([])
            const status = find("addonStatusLine", manager.contentItem)
            compare(status.visible, true)
            compare(status.text, Addons.status)
            compareColor(status.color, Theme.destructive)
            const empty = find("addonEmptyState", manager.contentItem)
            compare(empty.title, "Can't reach the download store")
            compare(empty.actionText, "Retry")
            Addons.calls = []
            empty.actionTriggered()
            compare(Addons.calls, [{ name: "refresh", args: [true] }])
            Addons.refreshing = true
            compare(status.text, "Checking for extras…")
            compare(find("addonSkeleton", manager.contentItem).visible, true)
            compare(empty.visible, false)
        }

        // A build without a store address says so once, in the list's place, with nothing to retry;
        // above installed rows the line says it, as a remark rather than an error.
        function test_buildWithoutStore() {
            Addons.storeAvailable = false
            Addons.status = "Downloads aren’t available in this version."
            openManager([])
            const status = find("addonStatusLine", manager.contentItem)
            const empty = find("addonEmptyState", manager.contentItem)
            compare(status.visible, false)
            compare(empty.visible, true)
            compare(empty.title, "Downloads aren’t available in this version")
            compare(empty.hint, "")
            compare(empty.actionText, "")
            mouseClick(find("addonCategory_transitions", manager.contentItem))
            compare(empty.title, "Downloads aren’t available in this version")
            mouseClick(find("addonCategory_all", manager.contentItem))
            Addons.catalog = [entry("fx", { state: "installed" })]
            tryCompare(status, "visible", true)
            compare(status.text, Addons.status)
            compareColor(status.color, Theme.mutedForeground)
            compare(empty.visible, false)
        }

        function test_acceleration() {
            openManager([entry("engine", { kind: "onnxruntime", kinds: ["onnxruntime"] })])
            mouseClick(find("addonCategory_onnxruntime", manager.contentItem))
            const panel = find("accelerationPanel", manager.contentItem)
            const box = find("accelerationBox", panel)
            compare(panel.visible, true)
            compare(box.count, 2)
            compare(box.currentText, "Automatic (recommended)")
            compare(find("accelerationExplanation", panel).text,
                    "Install an AI Engine below to unlock auto captions, subject cutout, funny face effects, and noise removal.")
            compare(find("accelerationRestartNotice", panel).visible, false)

            // An engine comes: read again only for the engine's kinds.
            Addons.options = Addons.options.concat([{ value: "cuda", label: "NVIDIA graphics (faster)", available: true }])
            Addons.runtime = true
            Addons.kindChanged("effects")
            compare(box.count, 2)
            Addons.kindChanged("onnxruntime")
            compare(box.count, 3)
            compare(find("accelerationExplanation", panel).text,
                    "Automatic picks the fastest option you have installed, and uses this computer if the graphics card can't help.")

            Addons.restartFlag = true
            box.activated(2)
            compare(Addons.calls.filter(c => c.name === "setAcceleration"), [{ name: "setAcceleration", args: ["cuda"] }])
            compare(box.currentText, "NVIDIA graphics (faster)")
            compare(find("accelerationRestartNotice", panel).visible, true)

            // A stored choice no longer offered shows the first row.
            Addons.chosenAcceleration = "rocm"
            Addons.kindChanged("onnxruntime-ep")
            compare(box.currentIndex, 0)
        }

        // ---- missing add-ons

        function missingRows() {
            return [{ id: "a", name: "Pack a", version: "1.0", kinds: [] }, { id: "b", name: "Pack b", version: "", kinds: [] },
                    { id: "c", name: "Pack c", version: "2.0", kinds: [] }, { id: "d", name: "Pack d", version: "", kinds: [] }]
        }

        function test_missingRowStates_data() {
            return [
                { tag: "not in the store", fields: null, install: "Install", ring: false, done: false, line: "a · used version 1.0" },
                { tag: "available", fields: {}, install: "Install", ring: false, done: false, line: "a · used version 1.0" },
                { tag: "downloading", fields: { state: "downloading" }, report: [0.5, "Downloading"], install: "", ring: true,
                  done: false, line: "Downloading… 50%" },
                { tag: "installing", fields: { state: "installing" }, report: [0, "Installing"], install: "", ring: true,
                  indeterminate: true, done: false, line: "Installing… 0%" },
                // A failure shows itself and offers another try, not a spinner.
                { tag: "failed", fields: { state: "failed", error: "package signature is not valid" }, report: [1, "Downloading"],
                  install: "Retry", ring: false, done: false, line: "package signature is not valid", destructive: true },
                { tag: "installed", fields: { state: "installed", installedVersion: "1.0.0" }, report: [0, "Installing"],
                  install: "", ring: false, done: true, line: "a · used version 1.0" }
            ]
        }

        function test_missingRowStates(data) {
            Addons.catalog = data.fields ? [entry("a", data.fields)] : []
            const dialog = find("missingAddonsDialog")
            dialog.openFor(missingRows().slice(0, 1))
            tryCompare(dialog, "opened", true)
            if (data.report)
                Addons.progressChanged("a", data.report[0], data.report[1])
            const row = find("missingAddonRow_a", dialog.contentItem)
            const install = find("missingAddonInstall", row)
            compare(install.visible ? install.text : "", data.install)
            compare(find("missingAddonProgress", row).visible, data.ring)
            if (data.indeterminate)
                compare(find("missingAddonProgress", row).indeterminate, true)
            compare(find("missingAddonInstalled", row).visible, data.done)
            const line = find("missingAddonLine", row)
            compare(line.text, data.line)
            compareColor(line.color, data.destructive ? Theme.destructive : Theme.mutedForeground)
            compare(find("missingAddonName", row).textFormat, Text.PlainText)
        }

        // "Install all" fetches what is missing, not what is installed or already on its way.
        function test_installAllInstallsOnlyWhatIsMissing() {
            Addons.catalog = [entry("a", { state: "installed", installedVersion: "1.0" }), entry("b"),
                              entry("c", { state: "downloading" }), entry("d", { state: "failed", error: "x" })]
            const dialog = find("missingAddonsDialog")
            Addons.progressChanged("b", 0.2, "Downloading") // before openFor: forgotten
            dialog.openFor(missingRows())
            tryCompare(dialog, "opened", true)
            compare(dialog.transfers, {})
            Addons.calls = []
            activate()
            keyClick(Qt.Key_Return)
            tryCompare(dialog, "visible", false)
            compare(Addons.calls, [{ name: "install", args: ["b"] }, { name: "install", args: ["d"] }])
        }

        // ---- update

        function openUpdate(notes) {
            Updates.latestVersion = "0.3.0"
            Updates.releaseNotes = notes
            Updates.updateAvailable = true
            const badge = find("updateButton")
            tryCompare(badge, "visible", true)
            mouseClick(badge.children[0])
            const dialog = find("updateDialog")
            tryCompare(dialog, "opened", true)
            return dialog
        }

        function test_updateNotesHeight_data() {
            return [
                { tag: "none", notes: "", shown: false },
                { tag: "short", notes: "## Notes\nFaster export.", shown: true, capped: false },
                { tag: "long", notes: "## Notes\n" + "- A fix of something that was wrong\n".repeat(60), shown: true, capped: true }
            ]
        }

        function test_updateNotesHeight(data) {
            const dialog = openUpdate(data.notes)
            compare(find("updateHeadline", dialog.contentItem).text, "Tovel 0.3.0 is available")
            compare(find("updateCurrentVersion", dialog.contentItem).text, "You have 1.0.0.")
            const flick = find("notesFlick", dialog.contentItem)
            compare(flick.visible, data.shown)
            compare(find("updateNotesDivider", dialog.contentItem).visible, data.shown)
            if (data.shown) {
                const notes = find("notes", flick)
                if (data.capped) {
                    compare(flick.height, 240)
                    verify(flick.contentHeight > 240)
                } else {
                    compare(flick.height, notes.implicitHeight)
                    verify(flick.height < 240)
                }
            }
            compare(find("updateSkip", dialog.contentItem).tooltip,
                    "Don't mention 0.3.0 again. Later releases are still announced.")
            compare(find("downloadButton", dialog.contentItem).activeFocus, true)
        }

        function test_updateChoices_data() {
            return [
                { tag: "skip", button: "updateSkip", skips: 1, opened: 0, badge: false },
                { tag: "later", button: "updateLater", skips: 0, opened: 0, badge: true },
                { tag: "download", button: "downloadButton", skips: 0, opened: 1, badge: true },
                { tag: "return", key: Qt.Key_Return, skips: 0, opened: 1, badge: true },
                { tag: "escape", key: Qt.Key_Escape, skips: 0, opened: 0, badge: true }
            ]
        }

        function test_updateChoices(data) {
            const dialog = openUpdate("Notes")
            if (data.key) {
                activate()
                keyClick(data.key)
            } else {
                mouseClick(find(data.button, dialog.contentItem))
            }
            tryCompare(dialog, "visible", false)
            compare(Updates.skips, data.skips)
            compare(Updates.downloadPageOpened, data.opened)
            compare(find("updateButton").visible, data.badge)
        }

        // Markup in the notes is shown as text; the few marks of our own are bold, bullets and links.
        function test_releaseNotesAreEscaped() {
            const dialog = openUpdate("# New\n<img src=\"http://127.0.0.1:9/x.png\"> **bold** ![logo](http://127.0.0.1:9/y.png)\n"
                                      + "- see [the page](https://example.org/a?b=1&c=2) or [this](javascript:alert(1))")
            const notes = find("notes", dialog.contentItem)
            compare(notes.textFormat, Text.StyledText)
            compare(notes.text, "<b>New</b><br>&lt;img src=&quot;http://127.0.0.1:9/x.png&quot;&gt; <b>bold</b> logo<br>"
                                + "• see <a href=\"https://example.org/a?b=1&amp;c=2\">the page</a> or this)")
        }
    }
}
