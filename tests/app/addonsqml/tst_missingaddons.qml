import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// A project that needs add-ons this installation lacks opens the missing add-ons dialog in the main
// window; Install and "Install all" reach the installed look through the real manager and the
// loopback store, "Install all" fetching only what is still missing. The add-on lists read the
// catalogue once per change, not once per row.
Item {
    StoreWindowCase {
        name: "MissingAddons"

        function missing() {
            return [{ id: "serif-fonts", name: "Serif fonts", version: "1.0.0", kinds: ["fonts"] },
                    { id: "sticker-party", name: "<b>Party</b> stickers", version: "", kinds: ["stickers"] },
                    { id: "glow-effects", name: "Glow effects", version: "0.9.0", kinds: ["effects"] }]
        }

        function row(dialog, id) { return find("missingAddonRow_" + id, dialog.contentItem) }

        function test_installAndInstallAll() {
            openMain()
            const dialog = find("missingAddonsDialog")
            EditorState.missingAddons(missing())
            tryCompare(dialog, "opened", true)
            compare(find("missingAddonLine", row(dialog, "serif-fonts")).text, "serif-fonts · used version 1.0.0")
            compare(find("missingAddonLine", row(dialog, "sticker-party")).text, "sticker-party")
            compare(find("missingAddonName", row(dialog, "sticker-party")).text, "<b>Party</b> stickers")
            for (const scheme of [{ tag: "dark", value: ColorSchemeSource.Dark }, { tag: "light", value: ColorSchemeSource.Light }]) {
                ColorSchemeSource.scheme = scheme.value
                shoot("missing-addons-" + scheme.tag + ".png")
            }
            ColorSchemeSource.scheme = ColorSchemeSource.Dark

            // One by its own button.
            mouseClick(find("missingAddonInstall", row(dialog, "serif-fonts")))
            waitState("serif-fonts", "installed")
            tryCompare(find("missingAddonInstalled", row(dialog, "serif-fonts")), "visible", true)
            compare(find("missingAddonInstall", row(dialog, "serif-fonts")).visible, false)
            compare(find("missingAddonProgress", row(dialog, "serif-fonts")).visible, false)
            compare(find("missingAddonLine", row(dialog, "serif-fonts")).text, "serif-fonts · used version 1.0.0")
            compare(dialog.visible, true)
            shoot("missing-addons-one-installed-dark.png")

            // The rest by "Install all": the installed one is not fetched again.
            const before = Store.packageRequests("serif-fonts")
            mouseClick(find("dialogAccept", dialog.footer))
            tryCompare(dialog, "visible", false)
            waitState("sticker-party", "installed")
            waitState("glow-effects", "installed")
            compare(Store.packageRequests("serif-fonts"), before)
            compare(Store.packageRequests("sticker-party"), 1)
            compare(Store.packageRequests("glow-effects"), 1)

            // Opened again on the next load, every row reads installed.
            EditorState.missingAddons(missing())
            tryCompare(dialog, "opened", true)
            for (const entry of missing())
                compare(find("missingAddonInstalled", row(dialog, entry.id)).visible, true)
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        // Opening a project saved with an add-on this installation lacks opens the dialog with it;
        // its Install reaches the installed look.
        function test_aProjectWithAnAbsentAddonOpensTheDialog() {
            openMain()
            const dialog = find("missingAddonsDialog")
            const file = TestSupport.outputDir + "/needs-stickers.tovel"
            verify(Store.writeProjectNeeding("sticker-party", "Party stickers", "0.9.0", "file://" + file))
            EditorState.loadProject("file://" + file)
            tryCompare(dialog, "opened", true, 15000)
            compare(dialog.addons.map(a => a.id), ["sticker-party"])
            compare(find("missingAddonLine", row(dialog, "sticker-party")).text, "sticker-party · used version 0.9.0")
            mouseClick(find("missingAddonInstall", row(dialog, "sticker-party")))
            waitState("sticker-party", "installed")
            tryCompare(find("missingAddonInstalled", row(dialog, "sticker-party")), "visible", true)
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        function test_catalogueIsReadOncePerChange() {
            openMain()
            const dialog = find("missingAddonsDialog")
            EditorState.missingAddons(missing())
            tryCompare(dialog, "opened", true)
            window.openAddonManager()
            const manager = find("addonManagerDialog")
            tryCompare(manager, "opened", true)
            tryCompare(Addons, "refreshing", false, 15000)
            compare(find("addonList", manager.contentItem).count, 5)
            const reads = Addons.catalogReads
            let changes = 0
            const counter = () => { changes += 1 }
            Addons.catalogChanged.connect(counter)
            Addons.refresh(true)
            tryCompare(Addons, "refreshing", false, 15000)
            Addons.catalogChanged.disconnect(counter)
            verify(changes >= 1)
            // Both dialogs take each new catalogue once.
            compare(Addons.catalogReads - reads, 2 * changes)
            manager.close()
            dialog.close()
            tryCompare(manager, "visible", false)
        }
    }
}
