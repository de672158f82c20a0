import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// The export settings against the controller's own codec tables, scale rows and container rule:
// the chips, the encoder switches with what each offers, the greyed-out rows of encoders this FFmpeg
// lacks, and what "Export" hands over and asks the save dialog for.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: dialogComponent
        ExportDialog {}
    }

    WindowTestCase {
        name: "ExportDialog"

        property var dialog: null

        function prepare() {
            dialog = createTemporaryObject(dialogComponent, root)
            Toasts.clear()
        }

        function openIt() {
            dialog.openDialog()
            tryCompare(dialog, "opened", true)
        }

        function item(name) { return find(name, dialog.contentItem) }

        function chips() {
            const flow = item("scaleChips")
            const result = []
            for (let i = 0; i < flow.children.length; ++i) {
                if (flow.children[i].objectName.indexOf("scaleChip_") === 0)
                    result.push(flow.children[i])
            }
            return result
        }

        function indexOf(list, id) {
            return list.findIndex(r => r.id === id)
        }

        function chooseVideo(id) {
            const combo = item("videoCodecCombo")
            combo.currentIndex = indexOf(dialog.videoCodecs, id)
            combo.activated(combo.currentIndex)
        }

        function chooseAudio(id) {
            const combo = item("audioCodecCombo")
            combo.currentIndex = indexOf(dialog.audioCodecs, id)
            combo.activated(combo.currentIndex)
        }

        function openAdvanced() {
            mouseClick(item("advancedToggle"))
            compare(dialog.advancedOpen, true)
            tryVerify(() => item("advancedSection").height > 0)
        }

        function exportedSettings() {
            const calls = EditorState.callsTo("exportWithSettings")
            compare(calls.length, 1)
            return calls[0].args[1]
        }

        function test_chips_data() {
            return [
                { tag: "landscape", width: 1920, height: 1080, bitrate: 16000,
                  labels: ["Same as project · 1920×1080", "720p · 1280×720", "480p · 852×480"],
                  tips: ["Export at 1920×1080", "Export at 1280×720", "Export at 852×480"] },
                { tag: "portrait", width: 1080, height: 1920, bitrate: 16000,
                  labels: ["Same as project · 1080×1920", "1080p · 608×1080", "720p · 404×720", "480p · 270×480"],
                  tips: ["Export at 1080×1920", "Export at 608×1080", "Export at 404×720", "Export at 270×480"] },
                { tag: "small", width: 640, height: 360, bitrate: 16000,
                  labels: ["Same as project · 640×360"], tips: ["Export at 640×360"] },
                { tag: "no size", width: 0, height: 0, bitrate: 12000, labels: [], tips: [] }
            ]
        }

        // The first chip (or none) is selected at opening, with the project's own size.
        function test_chips(data) {
            EditorState.exportProjectWidth = data.width
            EditorState.exportProjectHeight = data.height
            openIt()
            const shown = chips()
            compare(shown.map(c => c.text), data.labels)
            compare(shown.map(c => c.tooltip), data.tips)
            compare(shown.map(c => c.selected), data.labels.map((l, i) => i === 0))
            compare(dialog.scaleId, data.labels.length > 0 ? "source" : "source")
            compare(dialog.targetHeight, 0)
            compare(dialog.videoBitrateKbps, data.bitrate)
        }

        // A chip's bitrate replaces one typed before the click; one typed after it stays.
        function test_aChipSetsHeightAndBitrate() {
            openIt()
            openAdvanced()
            mouseClick(item("bitrateToggle"))
            const field = item("videoBitrateField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_5); keyClick(Qt.Key_0); keyClick(Qt.Key_0); keyClick(Qt.Key_0)
            mouseClick(find("scaleChip_720p", dialog.contentItem))
            compare(dialog.scaleId, "720p")
            compare(dialog.targetHeight, 720)
            compare(dialog.videoBitrateKbps, 8000)
            compare(field.text, "8000")
            keyClick(Qt.Key_Tab)
            compare(dialog.videoBitrateKbps, 8000, "the typed text does not come back on leaving")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_6); keyClick(Qt.Key_0); keyClick(Qt.Key_0); keyClick(Qt.Key_0)
            keyClick(Qt.Key_Tab)
            compare(dialog.videoBitrateKbps, 6000)
            compare(chips().map(c => c.selected), [false, true, false])
            // After an edit the field still follows a chip, and its arrow keys step from there.
            mouseClick(find("scaleChip_480p", dialog.contentItem))
            compare(field.text, "4000")
            field.forceActiveFocus()
            keyClick(Qt.Key_Up)
            compare(dialog.videoBitrateKbps, 4100)
        }

        function test_opening() {
            openIt()
            compare(dialog.title, "Export video")
            compare(dialog.videoCodecId, "h264")
            compare(dialog.rateControl, "crf")
            compare(dialog.crf, 23)
            compare(dialog.videoPreset, "medium")
            compare(dialog.audioCodecId, "aac")
            compare(dialog.audioBitrateKbps, 192)
            compare(dialog.advancedOpen, false)
            compare(item("advancedSection").height, 0)
            compare(item("videoCodecCombo").currentText, "H.264 (x264)")
            compare(item("presetCombo").currentText, "medium")
        }

        // Each encoder in turn, from the previous one: what the form offers and what it resets.
        function test_codecSwitches_data() {
            const named = ["ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"]
            const vpx = ["0", "1", "2", "3", "4", "5", "6", "7", "8"]
            const av1 = vpx.concat(["9", "10", "11", "12"])
            return [
                { tag: "MPEG-4 after bitrate on H.264", steps: ["bitrate", "mpeg4"], rate: "bitrate", crf: 0,
                  crfEnabled: false, rateBlock: true, bitrateRow: true, crfBlock: false, presets: null },
                { tag: "H.265 after MPEG-4", steps: ["mpeg4", "h265"], rate: "crf", crf: 28, preset: "medium",
                  crfEnabled: true, rateBlock: true, bitrateRow: false, crfBlock: true, presets: named },
                { tag: "H.265 after bitrate on H.264", steps: ["bitrate", "h265"], rate: "crf", crf: 28, preset: "medium",
                  crfEnabled: true, rateBlock: true, bitrateRow: false, crfBlock: true, presets: named },
                { tag: "FFV1", steps: ["bitrate", "ffv1"], rate: "crf", crf: 0,
                  crfEnabled: false, rateBlock: false, bitrateRow: false, crfBlock: false, presets: null },
                { tag: "ProRes", steps: ["prores"], rate: "crf", crf: 0,
                  crfEnabled: false, rateBlock: false, bitrateRow: false, crfBlock: false, presets: null },
                { tag: "VP9", steps: ["vp9"], rate: "crf", crf: 32, preset: "4",
                  crfEnabled: true, rateBlock: true, bitrateRow: false, crfBlock: true, presets: vpx },
                { tag: "AV1 (SVT)", steps: ["av1_svt"], rate: "crf", crf: 35, preset: "6",
                  crfEnabled: true, rateBlock: true, bitrateRow: false, crfBlock: true, presets: av1 }
            ]
        }

        function test_codecSwitches(data) {
            openIt()
            openAdvanced()
            for (const step of data.steps) {
                if (step === "bitrate")
                    mouseClick(item("bitrateToggle"))
                else
                    chooseVideo(step)
            }
            compare(dialog.rateControl, data.rate)
            compare(dialog.crf, data.crf)
            compare(item("crfToggle").enabled, data.crfEnabled)
            compare(item("rateControlBlock").visible, data.rateBlock)
            compare(item("bitrateRow").visible, data.bitrateRow)
            compare(item("crfBlock").visible, data.crfBlock)
            compare(item("presetBlock").visible, data.presets !== null)
            if (data.presets !== null) {
                compare(item("presetCombo").model, data.presets)
                compare(item("presetCombo").currentText, data.preset)
                compare(dialog.videoPreset, data.preset)
            }
            compare(dialog.buildSettings().rateControl, data.rate)
        }

        function test_bitrateSurvivesAnAudioChange() {
            openIt()
            openAdvanced()
            mouseClick(item("bitrateToggle"))
            chooseAudio("opus")
            compare(dialog.audioCodecId, "opus")
            compare(dialog.rateControl, "bitrate")
            compare(item("bitrateRow").visible, true)
        }

        function test_flacHidesTheAudioBitrateButSendsIt() {
            EditorState.durationSeconds = 2
            FileDialogs.answers = ["file:///tmp/out.mkv"]
            openIt()
            openAdvanced()
            chooseAudio("flac")
            compare(item("audioBitrateField").visible, false)
            dialog.accept()
            compare(exportedSettings().audioBitrateKbps, 192)
        }

        // Encoders this FFmpeg lacks: the default falls to the first present row, and picking a
        // greyed-out row puts the combo back.
        function test_unavailableEncoders() {
            EditorState.unavailableCodecs = ["h264", "av1_svt", "aac"]
            openIt()
            compare(dialog.videoCodecId, "av1_svt_10")
            compare(dialog.audioCodecId, "opus")
            compare(dialog.crf, 35)
            openAdvanced()
            const combo = item("videoCodecCombo")
            chooseVideo("h264")
            compare(dialog.videoCodecId, "av1_svt_10")
            compare(combo.currentIndex, indexOf(dialog.videoCodecs, "av1_svt_10"))
            chooseAudio("aac")
            compare(dialog.audioCodecId, "opus")
            compare(item("audioCodecCombo").currentText, "Opus")
        }

        function test_nothingAvailableKeepsThePreferredRow() {
            EditorState.unavailableCodecs = ExportTables.videoCodecs().map(r => r.id)
            openIt()
            compare(dialog.videoCodecId, "h264")
        }

        // The save dialog's filters and suffix follow the container the two encoders fit.
        function test_theSaveDialogFollowsTheContainer_data() {
            return [
                { tag: "VP9 + Opus", video: "vp9", audio: "opus", filters: ["WebM video (*.webm)"], suffix: "webm" },
                { tag: "VP9 + AAC", video: "vp9", audio: "aac",
                  filters: ["Matroska video (*.mkv)", "MP4 video (*.mp4)"], suffix: "mkv" },
                { tag: "H.264 + AAC", video: "h264", audio: "aac",
                  filters: ["MP4 video (*.mp4)", "Matroska video (*.mkv)"], suffix: "mp4" }
            ]
        }

        function test_theSaveDialogFollowsTheContainer(data) {
            FileDialogs.answers = ["file:///tmp/out." + data.suffix]
            openIt()
            chooseVideo(data.video)
            chooseAudio(data.audio)
            mouseClick(acceptButton(dialog))
            compare(FileDialogs.calls.length, 1)
            compare(FileDialogs.calls[0].args, ["Export Video", data.filters, data.suffix])
            const calls = EditorState.callsTo("exportWithSettings")
            compare(calls.length, 1)
            compare(String(calls[0].args[0]), "file:///tmp/out." + data.suffix)
            compare(Object.keys(calls[0].args[1]).sort(),
                    ["audioBitrateKbps", "audioCodecId", "crf", "rateControl", "targetHeight",
                     "videoBitrateKbps", "videoCodecId", "videoPreset"])
            compare(calls[0].args[1].videoCodecId, data.video)
            compare(calls[0].args[1].audioCodecId, data.audio)
            compare(toastTexts(), ["info: Export started…"])
            tryCompare(dialog, "visible", false)
        }

        // Media that are gone are named above the settings when the dialog opens; the export still
        // starts, and an opening after the files came back shows nothing.
        function test_missingMediaAreNamedAndTheExportMayGoOn() {
            openIt()
            compare(item("mediaWarning").visible, false)
            compare(item("mediaWarning").height, 0)
            mouseClick(rejectButton(dialog))
            tryCompare(dialog, "visible", false)

            EditorState.missingMedia = "“shot.mp4” is missing: its clips export as black and silent"
            FileDialogs.answers = ["file:///tmp/out.mp4"]
            openIt()
            compare(item("mediaWarning").visible, true)
            verify(item("mediaWarning").height > item("mediaWarningText").implicitHeight)
            compare(item("mediaWarningText").text,
                    "“shot.mp4” is missing: its clips export as black and silent. You can export anyway, or put the files back first.")
            mouseClick(acceptButton(dialog))
            compare(EditorState.callsTo("exportWithSettings").length, 1)
            compare(toastTexts(), ["info: Export started…"])
            tryCompare(dialog, "visible", false)

            EditorState.missingMedia = ""
            openIt()
            compare(item("mediaWarning").visible, false)
        }

        function test_aCancelledSaveDialogExportsNothing() {
            openIt()
            mouseClick(acceptButton(dialog))
            compare(EditorState.callsTo("exportWithSettings"), [])
            compare(toastTexts(), ["info: Export cancelled."])
            tryCompare(dialog, "visible", false)
        }

        function test_cancelCallsNothing() {
            openIt()
            mouseClick(rejectButton(dialog))
            tryCompare(dialog, "visible", false)
            compare(FileDialogs.calls, [])
            compare(toastTexts(), [])
        }

        // Export accepts with what the focused field holds typed, not with the value before it,
        // however it is accepted: Return, Enter or the Export button.
        function test_acceptTakesTheTypedBitrate_data() {
            const typed = [
                { tag: "video", field: "videoBitrateField", key: "videoBitrateKbps", keys: [Qt.Key_5, Qt.Key_0, Qt.Key_0, Qt.Key_0], value: 5000 },
                { tag: "video clamped", field: "videoBitrateField", key: "videoBitrateKbps", keys: [Qt.Key_5, Qt.Key_0], value: 100 },
                { tag: "audio", field: "audioBitrateField", key: "audioBitrateKbps", keys: [Qt.Key_3, Qt.Key_2, Qt.Key_0], value: 320 }
            ]
            const rows = []
            for (const t of typed) {
                rows.push(Object.assign({}, t, { accept: Qt.Key_Return }))
                rows.push(Object.assign({}, t, { tag: t.tag + ", Enter", accept: Qt.Key_Enter }))
                rows.push(Object.assign({}, t, { tag: t.tag + ", the Export button", click: true }))
            }
            return rows
        }

        function test_acceptTakesTheTypedBitrate(data) {
            FileDialogs.answers = ["file:///tmp/out.mp4"]
            openIt()
            openAdvanced()
            mouseClick(item("bitrateToggle"))
            const field = item(data.field)
            field.forceActiveFocus()
            field.selectAll()
            for (const key of data.keys)
                keyClick(key)
            if (data.click)
                mouseClick(acceptButton(dialog))
            else
                keyClick(data.accept)
            compare(exportedSettings()[data.key], data.value)
            compare(exportedSettings().rateControl, "bitrate")
        }

        function test_theSliderSetsTheQuality() {
            openIt()
            openAdvanced()
            const slider = item("crfSlider")
            slider.value = 18
            slider.moved()
            compare(dialog.crf, 18)
            compare(item("crfCaption").text, "RF 18")
            compare(slider.valueFormatter(slider.value), "RF 18")
        }

        function test_aSecondOpeningStartsAfresh() {
            openIt()
            openAdvanced()
            chooseVideo("mpeg4")
            mouseClick(find("scaleChip_480p", dialog.contentItem))
            mouseClick(rejectButton(dialog))
            tryCompare(dialog, "visible", false)
            openIt()
            compare(dialog.videoCodecId, "h264")
            compare(dialog.rateControl, "crf")
            compare(dialog.crf, 23)
            compare(dialog.scaleId, "source")
            compare(dialog.videoBitrateKbps, 16000)
            compare(dialog.advancedOpen, false)
            compare(item("videoCodecCombo").currentText, "H.264 (x264)")
        }

        // Typed bitrates do not outlive the dialog: reopened, the fields show the defaults that go out.
        function test_aReopenedDialogShowsTheBitratesItExports() {
            openIt()
            openAdvanced()
            mouseClick(item("bitrateToggle"))
            for (const [name, keys] of [["videoBitrateField", "4000"], ["audioBitrateField", "320"]]) {
                const field = item(name)
                field.forceActiveFocus()
                field.selectAll()
                for (const c of keys)
                    keyClick(c)
                keyClick(Qt.Key_Tab)
            }
            compare(dialog.videoBitrateKbps, 4000)
            compare(dialog.audioBitrateKbps, 320)
            mouseClick(rejectButton(dialog))
            tryCompare(dialog, "visible", false)
            FileDialogs.answers = ["file:///tmp/out.mp4"]
            openIt()
            openAdvanced()
            mouseClick(item("bitrateToggle"))
            tryCompare(item("videoBitrateField"), "text", "16000")
            compare(item("audioBitrateField").text, "192")
            // An arrow step starts from what is shown.
            item("audioBitrateField").forceActiveFocus()
            keyClick(Qt.Key_Up)
            mouseClick(acceptButton(dialog))
            compare(exportedSettings().videoBitrateKbps, 16000)
            compare(exportedSettings().audioBitrateKbps, 192 + item("audioBitrateField").step)
        }
    }
}
