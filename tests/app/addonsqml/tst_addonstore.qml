import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// The add-on manager dialog over the real manager and a loopback store: the catalogue by category,
// an install and a removal with its confirmation, a failed install with Retry, a cancelled download,
// an unreachable store with Retry, and the acceleration choice with the npm runtime and a graphics
// card build beside it.
Item {
    StoreWindowCase {
        name: "AddonStore"

        property var dialog: null

        function init() {
            openMain()
            dialog = find("addonManagerDialog")
            window.openAddonManager()
            tryCompare(dialog, "opened", true)
            tryCompare(Addons, "refreshing", false, 15000)
        }

        function cleanup() {
            Store.setReachable(true)
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        function row(id) { return find("addonRow_" + id, dialog.contentItem) }
        function button(id, name) { return find(name, row(id)) }

        function test_a_catalogueByCategory() {
            compare(dialog.listedEntries.map(e => e.id),
                    ["glow-effects", "serif-fonts", "sticker-party", "whisper-base", "engine-directml"])
            compare(find("addonInfoLine", row("glow-effects")).text, "2 MB download · 12 items · CC-BY-4.0")
            // Markup from the store is shown as it came.
            compare(find("addonName", row("sticker-party")).text,
                    "<b>Party</b> stickers <img src=\"http://127.0.0.1:9/x.png\">")
            mouseClick(find("addonCategory_fonts", dialog.contentItem))
            compare(dialog.listedEntries.map(e => e.id), ["serif-fonts"])
            mouseClick(find("addonCategory_whisper-model", dialog.contentItem))
            compare(dialog.listedEntries.map(e => e.id), ["whisper-base"])
            mouseClick(find("addonCategory_all", dialog.contentItem))
            for (const scheme of [{ tag: "dark", value: ColorSchemeSource.Dark }, { tag: "light", value: ColorSchemeSource.Light }]) {
                ColorSchemeSource.scheme = scheme.value
                shoot("addon-manager-" + scheme.tag + ".png")
            }
            ColorSchemeSource.scheme = ColorSchemeSource.Dark
        }

        function test_b_installThenRemoveWithConfirmation() {
            mouseClick(button("serif-fonts", "addonInstall"))
            waitState("serif-fonts", "installed")
            tryVerify(() => !button("serif-fonts", "addonInstall").visible && button("serif-fonts", "addonRemove").visible)
            compare(button("serif-fonts", "addonProgress").visible, false)

            const confirm = find("confirmRemoval", dialog)
            mouseClick(button("serif-fonts", "addonRemove"))
            tryCompare(confirm, "opened", true)
            ColorSchemeSource.scheme = ColorSchemeSource.Light
            shoot("addon-remove-light.png")
            ColorSchemeSource.scheme = ColorSchemeSource.Dark
            shoot("addon-remove-dark.png")
            mouseClick(find("dialogReject", confirm.footer))
            tryCompare(confirm, "visible", false)
            compare(catalogEntry("serif-fonts").state, "installed")

            mouseClick(button("serif-fonts", "addonRemove"))
            tryCompare(confirm, "opened", true)
            mouseClick(find("dialogAccept", confirm.footer))
            tryCompare(confirm, "visible", false)
            waitState("serif-fonts", "available")
            tryCompare(button("serif-fonts", "addonInstall"), "visible", true)
            compare(button("serif-fonts", "addonInstall").text, "Install")
        }

        // A package that fails its check shows the failure and its error, not a spinner, and Retry.
        function test_c_failedInstallShowsTheErrorAndRetries() {
            Store.setBroken("glow-effects", true)
            mouseClick(button("glow-effects", "addonInstall"))
            waitState("glow-effects", "failed")
            const info = find("addonInfoLine", row("glow-effects"))
            tryCompare(info, "text", catalogEntry("glow-effects").error)
            verify(info.text.length > 0)
            verify(Qt.colorEqual(info.color, Theme.destructive))
            compare(button("glow-effects", "addonProgress").visible, false)
            compare(button("glow-effects", "addonCancel").visible, false)
            compare(button("glow-effects", "addonInstall").text, "Retry")
            compare(find("addonStatusLine", dialog.contentItem).text, Addons.status)
            shoot("addon-failed-dark.png")

            Store.setBroken("glow-effects", false)
            mouseClick(button("glow-effects", "addonInstall"))
            waitState("glow-effects", "installed")
            tryCompare(button("glow-effects", "addonRemove"), "visible", true)
        }

        // A download can be cancelled; the row returns to its Install button.
        function test_d_cancelADownload() {
            Store.setHeld("whisper-base", true)
            mouseClick(button("whisper-base", "addonInstall"))
            waitState("whisper-base", "downloading")
            tryCompare(button("whisper-base", "addonCancel"), "visible", true)
            compare(button("whisper-base", "addonProgress").visible, true)
            compare(button("whisper-base", "addonInstall").visible, false)
            shoot("addon-downloading-dark.png", [button("whisper-base", "addonProgress")])
            mouseClick(button("whisper-base", "addonCancel"))
            waitState("whisper-base", "available")
            tryCompare(button("whisper-base", "addonInstall"), "visible", true)
            Store.setHeld("whisper-base", false)
        }

        function test_e_unreachableStoreOffersRetry() {
            Store.setReachable(false)
            mouseClick(find("addonCategory_transitions", dialog.contentItem))
            Addons.refresh(true)
            tryCompare(Addons, "refreshing", false, 15000)
            verify(Addons.status.indexOf("Couldn’t reach the download store") === 0, Addons.status)
            const empty = find("addonEmptyState", dialog.contentItem)
            compare(empty.visible, true)
            compare(empty.title, "Can't reach the download store")
            compare(empty.actionText, "Retry")
            shoot("addon-unreachable-dark.png")
            ColorSchemeSource.scheme = ColorSchemeSource.Light
            shoot("addon-unreachable-light.png")
            ColorSchemeSource.scheme = ColorSchemeSource.Dark

            Store.setReachable(true)
            mouseClick(find("emptyStateAction", empty))
            tryCompare(Addons, "refreshing", false, 15000)
            compare(Addons.status, "")
            compare(empty.title, "Nothing in this category")
            mouseClick(find("addonCategory_all", dialog.contentItem))
        }

        function test_f_accelerationWithTheRuntimeAndAGraphicsCardBuild() {
            dialog.close()
            tryCompare(dialog, "visible", false)
            window.openAddonManager("onnxruntime")
            tryCompare(dialog, "opened", true)
            compare(dialog.highlightId, "engine-directml")
            const panel = find("accelerationPanel", dialog.contentItem)
            compare(panel.visible, true)
            const box = find("accelerationBox", panel)
            const labels = []
            for (let i = 0; i < box.count; ++i)
                labels.push(box.textAt(i))
            compare(labels, ["Automatic (recommended)", "This computer", "NVIDIA graphics (faster)"])
            compare(box.currentText, "Automatic (recommended)")
            compare(find("accelerationExplanation", panel).text,
                    "Automatic picks the fastest option you have installed, and uses this computer if the graphics card can't help.")
            // No engine is loaded in this process: another build needs no restart.
            box.activated(2)
            compare(Addons.acceleration(), "cuda")
            compare(box.currentText, "NVIDIA graphics (faster)")
            compare(find("accelerationRestartNotice", panel).visible, false)
            for (const scheme of [{ tag: "dark", value: ColorSchemeSource.Dark }, { tag: "light", value: ColorSchemeSource.Light }]) {
                ColorSchemeSource.scheme = scheme.value
                shoot("addon-acceleration-" + scheme.tag + ".png")
            }
            ColorSchemeSource.scheme = ColorSchemeSource.Dark
            // With this computer's engine loaded, another installed build needs a restart; the
            // notice stays for the run.
            box.activated(1)
            compare(Addons.acceleration(), "cpu")
            verify(Store.loadRuntime())
            compare(find("accelerationRestartNotice", panel).visible, false)
            box.activated(2)
            compare(find("accelerationRestartNotice", panel).visible, true)
            compare(find("accelerationRestartNotice", panel).text, "Restart Tovel for this to take effect.")
            shoot("addon-acceleration-restart-dark.png")
            box.activated(0)
            compare(Addons.acceleration(), "auto")
            compare(find("accelerationRestartNotice", panel).visible, true)
        }
    }
}
