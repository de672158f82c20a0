import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// An export from the main window's Export button through the export dialog into a scripted target,
// against the real controller and engine: the file that ffprobe reads, the progress dialog from
// spinner to percentage, Close with the header badge, and "Cancel export" leaving no file.
TestCase {
    id: testCase
    name: "ExportEnd"
    when: windowShown

    property var window: null

    function find(name, parent) {
        const object = findChild(parent ? parent : window, name)
        verify(object !== null, "no object " + name)
        return object
    }

    function toastTexts() {
        const result = []
        for (let i = 0; i < Toasts.model.count; ++i)
            result.push(Toasts.model.get(i).severity + ": " + Toasts.model.get(i).message)
        return result
    }

    // A fresh project holding one title of the given length on the timeline.
    function openWithTitle(seconds) {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        EditorState.addTextClip("Harbour walk", 0)
        const tracks = EditorState.tracks
        const track = tracks.findIndex(t => t.clips && t.clips.length > 0)
        verify(track >= 0)
        EditorState.setClipDuration(track, 0, seconds)
        compare(EditorState.durationSeconds, seconds)
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        window = createTemporaryObject(component, null, { width: 1280, height: 800 })
        verify(window !== null)
        tryCompare(window, "visible", true)
        TestSupport.waitForFrame(window.contentItem)
        Toasts.clear()
        FileDialogs.reset()
    }

    function target(name) {
        return TestSupport.outputDir + "/" + name
    }

    // Export button, the 480p chip, Export: the scripted save dialog answers with the target.
    function startExport(file) {
        FileDialogs.answers = ["file://" + file]
        mouseClick(find("exportButton"))
        const dialog = find("exportDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(find("scaleChip_480p", dialog.contentItem))
        mouseClick(findChild(dialog.footer, "dialogAccept"))
        compare(FileDialogs.calls.length, 1)
        compare(FileDialogs.calls[0].args[2], "mp4")
        tryCompare(find("exportProgressDialog"), "opened", true)
    }

    function test_aTwoSecondExport() {
        const file = target("two-seconds.mp4")
        openWithTitle(2)
        startExport(file)
        const progress = find("exportProgressDialog")
        const ring = find("exportProgressRing", progress.contentItem)
        compare(progress.title, "Exporting video")
        // From the spinner (or at once) to a percentage while the export runs.
        tryVerify(() => !ring.indeterminate && EditorState.exportProgress > 0, 60000, "a percentage")
        // Close leaves it running, with the badge beside the Export button.
        if (EditorState.exportInProgress) {
            mouseClick(findChild(progress.footer, "dialogReject"))
            tryCompare(progress, "visible", false)
            // A short export may end while the badge fades in; it must show while it runs.
            const badge = find("exportProgressBadge")
            tryVerify(() => !EditorState.exportInProgress || badge.opacity === 1, 5000, "the badge while exporting")
        }
        tryCompare(EditorState, "exportInProgress", false, 120000)
        tryVerify(() => toastTexts().indexOf("success: Export finished.") >= 0, 5000, toastTexts().join(", "))
        compare(find("exportProgressText", progress.contentItem).text, "Export finished.")

        const probe = JSON.parse(ExportCheck.probe(file))
        const stream = probe.streams[0]
        compare(stream.width, 852)
        compare(stream.height, 480)
        compare(stream.r_frame_rate, EditorState.projectFps() + "/1")
        verify(Math.abs(Number(probe.format.duration) - 2) < 0.15, "duration " + probe.format.duration)
    }

    function cleanup() {
        ExportCheck.release()
        Theme._userOverride = false
    }

    // Each with the pipeline's sentences that may come first, and the theme of its screenshot.
    function test_aFailedExportNamesTheFileAndTheReason_data() {
        const opening = ["Could not open the output file"]
        return [
            { tag: "a folder that is a plain file", kind: "plain", sentences: opening, dark: true },
            { tag: "a read-only folder", kind: "readOnly", sentences: opening, dark: false },
            // Where the first write that does not fit comes depends on how much was buffered.
            { tag: "a full disk", kind: "full", dark: true,
              sentences: ["Could not write the file header", "Failed to write a packet",
                          "Could not finalize the file"] },
        ]
    }

    // An output that cannot be written: the dialog tells the failure with the pipeline's sentence,
    // the file and the system's reason, never "finished", and one toast tells the same.
    function test_aFailedExportNamesTheFileAndTheReason(data) {
        const file = ExportCheck.failingTarget(data.kind, TestSupport.outputDir, "blocked.mp4")
        if (file.length === 0)
            skip(ExportCheck.problem())
        Theme._userOverride = true
        Theme._userDarkMode = data.dark
        openWithTitle(2)
        startExport(file)
        const progress = find("exportProgressDialog")
        tryCompare(EditorState, "exportInProgress", false, 60000)
        const text = find("exportProgressText", progress.contentItem)
        const told = data.sentences.map(s => "Export failed: " + s + " (" + file + ": " + ExportCheck.reason() + ").")
        tryVerify(() => told.indexOf(text.text) >= 0, 5000, text.text)
        verify(progress.visible)
        compare(progress.outcome, "failed")
        tryVerify(() => toastTexts().length > 0, 5000)
        // The status line's own toast is dropped for the finished signal's: the outcome shows once.
        compare(toastTexts().filter(t => t.indexOf(file) >= 0), ["error: " + text.text], toastTexts().join(", "))
        verify(toastTexts().indexOf("success: Export finished.") < 0)
        verify(!ExportCheck.exists(file))
        TestSupport.waitForFrame(window.contentItem)
        grabImage(window.contentItem).save(TestSupport.outputDir + "/failed-export-" + data.kind + ".png")
    }

    function test_cancelExportLeavesNoFile() {
        const file = target("cancelled.mp4")
        openWithTitle(30)
        startExport(file)
        const progress = find("exportProgressDialog")
        tryVerify(() => EditorState.exportProgress > 0, 60000, "the export runs")
        verify(EditorState.exportInProgress, "still running")
        mouseClick(findChild(progress.footer, "dialogAccept"))
        tryCompare(EditorState, "exportInProgress", false, 60000)
        tryVerify(() => toastTexts().indexOf("info: Export cancelled.") >= 0, 5000, toastTexts().join(", "))
        compare(find("exportProgressText", progress.contentItem).text, "Export cancelled.")
        compare(ExportCheck.probe(file), "", "no file is left")
        verify(!ExportCheck.exists(file))
    }
}
