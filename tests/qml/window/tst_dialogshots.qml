import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// The export, progress, recovery, project properties, newer project, layout chooser and project setup dialogs in the main window, written as screenshots in dark and
// light mode at 1280×800, to be looked at.
Item {
    id: root

    WindowTestCase {
        name: "DialogShots"

        // Taken once nothing moves but what moves all along (a turning ring).
        function shoot(dialog, file, moving) {
            tryCompare(dialog, "opened", true)
            verify(TestSupport.waitForStill(window.contentItem, 5000, moving ? moving : []),
                   "the window settles before " + file)
            grabImage(window.contentItem).save(TestSupport.outputDir + "/" + file)
        }

        function test_screenshots_data() {
            return [ { tag: "dark", scheme: ColorSchemeSource.Dark }, { tag: "light", scheme: ColorSchemeSource.Light } ]
        }

        function test_screenshots(data) {
            ColorSchemeSource.scheme = data.scheme
            EditorState.projectName = "Harbour walk"
            openMain({ width: 1280, height: 800 })
            tryCompare(find("layoutChooserOpenTimer"), "running", false)

            const exportDialog = find("exportDialog")
            exportDialog.openDialog()
            shoot(exportDialog, "export-dialog-" + data.tag + ".png")
            mouseClick(find("advancedToggle", exportDialog.contentItem))
            mouseClick(find("bitrateToggle", exportDialog.contentItem))
            shoot(exportDialog, "export-dialog-advanced-" + data.tag + ".png")
            exportDialog.close()
            tryCompare(exportDialog, "visible", false)
            EditorState.missingMedia = "“Harbour at dawn.mp4” and “Gulls.wav” are missing: their clips export as black and silent"
            exportDialog.openDialog()
            shoot(exportDialog, "export-dialog-missing-media-" + data.tag + ".png")
            exportDialog.close()
            tryCompare(exportDialog, "visible", false)
            EditorState.missingMedia = ""

            EditorState.exportInProgress = true
            EditorState.exportProgress = 0.42
            shoot(find("exportProgressDialog"), "export-progress-" + data.tag + ".png")
            EditorState.exportProgress = 1
            EditorState.exportInProgress = false
            EditorState.lastMessage = "Export complete"
            EditorState.exportFinished(true)
            shoot(find("exportProgressDialog"), "export-finished-" + data.tag + ".png")
            EditorState.exportInProgress = true
            EditorState.exportProgress = 0
            EditorState.exportInProgress = false
            EditorState.lastMessage = "Could not open the output file"
            EditorState.exportFinished(false)
            compare(find("exportProgressText", find("exportProgressDialog").contentItem).text,
                    "Export failed: Could not open the output file.")
            shoot(find("exportProgressDialog"), "export-failed-" + data.tag + ".png")
            find("exportProgressDialog").close()
            tryCompare(find("exportProgressDialog"), "visible", false)

            EditorState.packageProgress = 0.6
            EditorState.packaging = true
            shoot(find("packageProgressDialog"), "package-progress-" + data.tag + ".png")
            EditorState.packaging = false
            tryCompare(find("packageProgressDialog"), "visible", false)

            EditorState.subtitleGenStatus = "Transcribing audio…"
            EditorState.subtitleGenerating = true
            shoot(find("subtitleProgressDialog"), "subtitle-progress-" + data.tag + ".png",
                  [find("subtitleProgressRing", find("subtitleProgressDialog").contentItem)])
            EditorState.subtitleGenerating = false
            tryCompare(find("subtitleProgressDialog"), "visible", false)

            EditorState.recoveryInfo = { projectName: "Harbour walk", savedAt: "2026-12-27T08:15:02",
                                         originalPath: "/home/ana/Videos/Projects/2026/December/" + "A rather long folder name/".repeat(4) + "Harbour walk.tovel" }
            const recovery = find("recoveryDialog")
            recovery.open()
            shoot(recovery, "recovery-" + data.tag + ".png")
            recovery.close()
            tryCompare(recovery, "visible", false)

            EditorState.projectMetadata = { title: "Harbour walk", author: "Ana Lind", description: "A walk along the harbour at dawn.\nCut for the family.",
                                            createdAt: new Date(2026, 11, 1, 9, 30), modifiedAt: new Date(2026, 11, 27, 8, 15) }
            const properties = find("projectPropertiesDialog")
            properties.openDialog()
            shoot(properties, "project-properties-" + data.tag + ".png")
            properties.close()
            tryCompare(properties, "visible", false)

            const chooser = find("layoutChooserDialog")
            chooser.openChooser()
            tryCompare(chooser, "opened", true)
            mouseClick(find("category_instagram", chooser.contentItem))
            // The list makes its rows for the new category at its next layout.
            tryVerify(() => findChild(chooser.contentItem, "template_ig_feed") !== null)
            mouseClick(find("template_ig_feed", chooser.contentItem))
            shoot(chooser, "layout-chooser-" + data.tag + ".png")
            mouseClick(find("category_more", chooser.contentItem))
            shoot(chooser, "layout-chooser-more-" + data.tag + ".png")
            chooser.close()
            tryCompare(chooser, "visible", false)

            const newer = find("newerVersionDialog")
            newer.openFor("Harbour walk.tovel", 4)
            shoot(newer, "newer-version-" + data.tag + ".png")
            newer.close()
            tryCompare(newer, "visible", false)

            EditorState.setupSuggestion = { width: 1080, height: 1920, fps: 30, aspect: "9:16", name: "Harbour from the pier.mp4" }
            const setup = find("projectSetupDialog")
            setup.openForAsset(0, null)
            shoot(setup, "project-setup-" + data.tag + ".png")
            setup.close()
        }
    }
}
