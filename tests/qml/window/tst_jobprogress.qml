import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The progress dialogs of export, shareable copy and captions: the ring from spinner to percentage,
// the texts of a running and an ended export, which keys and presses stop a job and which leave it
// running, and the two that open and close with their job.
Item {
    id: root
    width: 1280
    height: 800

    Component { id: exportComponent; ExportProgressDialog {} }
    Component { id: packageComponent; PackageProgressDialog {} }
    Component { id: subtitleComponent; SubtitleProgressDialog {} }

    WindowTestCase {
        name: "JobProgress"

        function item(dialog, name) { return find(name, dialog.contentItem) }

        // The number in the ring's middle, or "" while it spins.
        function ringText(ring) {
            const label = find("ringPercentage", ring)
            return label.visible ? label.text : ""
        }

        function test_exportRing_data() {
            return [
                { tag: "starting", running: true, progress: 0, spinning: true, number: "" },
                { tag: "barely started", running: true, progress: 0.004, spinning: false, number: "0%" },
                { tag: "halfway", running: true, progress: 0.125, spinning: false, number: "13%" },
                { tag: "failed at 0", running: false, progress: 0, spinning: false, number: "0%", ok: false,
                  message: "Could not open the output file", text: "Export failed: Could not open the output file." },
                { tag: "cancelled at 0", running: false, progress: 0, spinning: false, number: "0%", ok: false,
                  message: "Export cancelled", text: "Export cancelled." },
                { tag: "ended at 1", running: false, progress: 1, spinning: false, number: "100%", ok: true,
                  message: "Export complete", text: "Export finished." }
            ]
        }

        function test_exportRing(data) {
            EditorState.exportInProgress = data.running
            EditorState.exportProgress = data.progress
            const dialog = createTemporaryObject(exportComponent, root)
            dialog.openDialog()
            tryCompare(dialog, "opened", true)
            if (!data.running) {
                EditorState.lastMessage = data.message
                EditorState.exportFinished(data.ok)
            }
            const ring = item(dialog, "exportProgressRing")
            compare(ring.indeterminate, data.spinning)
            compare(ringText(ring), data.number)
            compare(dialog.title, data.running ? "Exporting video" : "Export")
            compare(item(dialog, "exportProgressText").text,
                    data.running ? "Rendering your video. Close to keep editing, or cancel to stop." : data.text)
            compare(acceptButton(dialog).visible, data.running)
        }

        // Return never cancels; the focused "Cancel export" does. Close, Escape and a press outside
        // leave the export running.
        function test_exportKeys_data() {
            return [
                { tag: "Return", act: "return", cancels: false, closes: false },
                { tag: "Cancel export", act: "accept", cancels: true, closes: true },
                { tag: "Space on the focused Cancel export", act: "space", cancels: true, closes: true },
                { tag: "Close", act: "reject", cancels: false, closes: true },
                { tag: "Escape", act: "escape", cancels: false, closes: true },
                { tag: "press outside", act: "outside", cancels: false, closes: true }
            ]
        }

        function test_exportKeys(data) {
            EditorState.exportInProgress = true
            EditorState.exportProgress = 0.3
            const dialog = createTemporaryObject(exportComponent, root)
            dialog.openDialog()
            tryCompare(dialog, "opened", true)
            activate(root.Window.window)
            verify(acceptButton(dialog).activeFocus, "Cancel export takes the focus")
            if (data.act === "return")
                keyClick(Qt.Key_Return)
            else if (data.act === "accept")
                mouseClick(acceptButton(dialog))
            else if (data.act === "space")
                keyClick(Qt.Key_Space)
            else if (data.act === "reject")
                mouseClick(rejectButton(dialog))
            else if (data.act === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 5, 5)
            compare(EditorState.callsTo("cancelExport").length, data.cancels ? 1 : 0)
            if (data.closes)
                tryCompare(dialog, "visible", false)
            else
                compare(dialog.visible, true)
        }

        // The dialog stays open when the export ends and reads finished.
        function test_anEndedExportKeepsTheDialog() {
            EditorState.exportInProgress = true
            const dialog = createTemporaryObject(exportComponent, root)
            dialog.openDialog()
            tryCompare(dialog, "opened", true)
            EditorState.exportProgress = 1
            EditorState.exportInProgress = false
            EditorState.lastMessage = "Export complete"
            EditorState.exportFinished(true)
            compare(dialog.visible, true)
            compare(dialog.title, "Export")
            compare(acceptButton(dialog).visible, false)
            compare(item(dialog, "exportProgressText").text, "Export finished.")
        }

        // component, flag, progress, cancel method, ring
        function test_selfOpeningJobs_data() {
            return [
                { tag: "shareable copy", component: packageComponent, flag: "packaging", progress: "packageProgress",
                  cancel: "cancelPackage", ring: "packageProgressRing", title: "Preparing shareable copy" },
                { tag: "captions", component: subtitleComponent, flag: "subtitleGenerating", progress: "subtitleGenProgress",
                  cancel: "cancelSubtitleGeneration", ring: "subtitleProgressRing", title: "Generating subtitles" }
            ]
        }

        function test_selfOpeningJobs(data) {
            const dialog = createTemporaryObject(data.component, root)
            compare(dialog.visible, false)
            EditorState[data.flag] = true
            tryCompare(dialog, "opened", true)
            compare(dialog.title, data.title)
            const ring = item(dialog, data.ring)
            compare(ring.indeterminate, true)
            EditorState[data.progress] = 0.42
            compare(ring.indeterminate, false)
            compare(ringText(ring), "42%")
            // A press outside neither closes it nor stops the job.
            mouseClick(root, 5, 5)
            compare(dialog.visible, true)
            compare(EditorState.callsTo(data.cancel).length, 0)
            EditorState[data.flag] = false
            tryCompare(dialog, "visible", false)
            compare(EditorState.callsTo(data.cancel).length, 0, "an ended job is not cancelled")
        }

        function test_selfOpeningJobsCancel_data() {
            return [
                { tag: "shareable copy, Cancel", component: packageComponent, flag: "packaging", cancel: "cancelPackage", escape: false },
                { tag: "shareable copy, Escape", component: packageComponent, flag: "packaging", cancel: "cancelPackage", escape: true },
                { tag: "captions, Cancel", component: subtitleComponent, flag: "subtitleGenerating", cancel: "cancelSubtitleGeneration", escape: false },
                { tag: "captions, Escape", component: subtitleComponent, flag: "subtitleGenerating", cancel: "cancelSubtitleGeneration", escape: true }
            ]
        }

        function test_selfOpeningJobsCancel(data) {
            const dialog = createTemporaryObject(data.component, root)
            EditorState[data.flag] = true
            tryCompare(dialog, "opened", true)
            activate(root.Window.window)
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(rejectButton(dialog))
            tryCompare(dialog, "visible", false)
            compare(EditorState.callsTo(data.cancel).length, 1)
            // The job winding down later closes the closed dialog: nothing happens.
            EditorState[data.flag] = false
            compare(dialog.visible, false)
        }

        function test_captionStatus_data() {
            return [
                { tag: "empty", status: "", text: "Working…" },
                { tag: "phase", status: "Transcribing audio…", text: "Transcribing audio…" },
                { tag: "markup shows as typed", status: "<b>Loading</b>", text: "<b>Loading</b>" }
            ]
        }

        function test_captionStatus(data) {
            const dialog = createTemporaryObject(subtitleComponent, root)
            EditorState.subtitleGenStatus = data.status
            EditorState.subtitleGenerating = true
            tryCompare(dialog, "opened", true)
            const label = item(dialog, "subtitleStatusText")
            compare(label.text, data.text)
            compare(label.textFormat, Text.PlainText)
        }
    }
}
