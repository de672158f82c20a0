import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import "qrc:/qt/qml/Tovel/components/assets/assetslogic.js" as AssetsLogic
import TovelTest

// The text, settings and shortcuts pages of the assets panel against the recording controller.
Item {
    id: root
    width: 320
    height: 900

    Component { id: textTab; TextAssetsTab { width: root.width; height: root.height } }
    Component { id: settingsTab; SettingsTab { width: root.width; height: root.height } }
    Component { id: shortcutsTab; ShortcutsTab { width: root.width; height: root.height } }
    Component { id: captureField; ShortcutCaptureField {} }
    Component { id: stickersTab; StickersTab { width: root.width; height: root.height } }
    Component { id: emojiPicker; EmojiPicker {} }

    WindowTestCase {
        id: testCase
        name: "AssetsTabs"

        // ---- text

        // The three ways to add text: typed, empty (typed on the preview) and blank text all go
        // to the controller as typed, and the field is emptied.
        function test_addText_data() {
            return [
                { tag: "typed", text: "Hello" },
                { tag: "empty", text: "" },
                { tag: "only spaces", text: "   " }
            ]
        }

        function test_addText(data) {
            const tab = createTemporaryObject(textTab, root)
            const field = find("textField", tab)
            field.text = data.text
            find("addTextButton", tab).clicked()
            compare(EditorState.callsTo("addTextClip").map(c => c.args), [[data.text, -1]])
            compare(field.text, "")
        }

        function test_subtitles() {
            const tab = createTemporaryObject(textTab, root)
            find("addSubtitleButton", tab).clicked()
            compare(EditorState.callsTo("addSubtitleClip").map(c => c.args), [[-1]])
            FileDialogs.answers = ["", "file:///subs/a.srt"]
            find("importSubtitleButton", tab).clicked()
            compare(EditorState.callsTo("importSubtitleFile").length, 0, "a cancelled dialog imports nothing")
            find("importSubtitleButton", tab).clicked()
            compare(FileDialogs.calls[1].args, ["Import Subtitles", ["SubRip subtitles (*.srt)", "All files (*)"]])
            compare(EditorState.callsTo("importSubtitleFile").map(c => [String(c.args[0]), c.args[1]]), [["file:///subs/a.srt", -1]])
        }

        // What the caption section offers for the installed add-ons and the selected clip.
        function test_captionGating_data() {
            return [
                { tag: "nothing installed", kinds: [], runtime: false, kind: "video",
                  download: "Install AI engine first", start: false },
                { tag: "model without runtime", kinds: ["whisper-model"], runtime: false, kind: "video",
                  download: "Install AI engine first", start: false },
                { tag: "runtime without model", kinds: [], runtime: true, kind: "video",
                  download: "Download speech recognition (about 670 MB)", start: false },
                { tag: "ready, video", kinds: ["whisper-model"], runtime: true, kind: "video", start: true, enabled: true },
                { tag: "ready, audio", kinds: ["whisper-model"], runtime: true, kind: "audio", start: true, enabled: true },
                { tag: "ready, text clip", kinds: ["whisper-model"], runtime: true, kind: "text", start: true, enabled: false },
                { tag: "ready, nothing selected", kinds: ["whisper-model"], runtime: true, start: true, enabled: false }
            ]
        }

        function test_captionGating(data) {
            Addons.kinds = data.kinds
            Addons.runtime = data.runtime
            EditorState.selectedTrack = data.kind ? 1 : -1
            EditorState.selectedClip = data.kind ? 2 : -1
            EditorState.selectedClipData = data.kind ? { kind: data.kind } : {}
            const tab = createTemporaryObject(textTab, root)
            const start = find("autoCaptionButton", tab)
            const download = find("captionDownloadButton", tab)
            compare(start.visible, data.start)
            compare(find("languageBox", tab).visible, data.start)
            compare(download.visible, !data.start)
            if (!data.start) {
                compare(download.text, data.download)
                return
            }
            compare(start.enabled, data.enabled)
            compare(find("languageBox", tab).enabled, data.enabled)
            compare(find("captionDescription", tab).text, data.enabled
                    ? "Creates captions from the speech in the selected clip."
                    : "Select a video or audio clip on the timeline first.")
            if (data.enabled) {
                start.clicked()
                compare(EditorState.callsTo("generateSubtitlesForClip").map(c => c.args), [[1, 2, ""]])
            }
        }

        // Installing the runtime later shows the caption controls without a restart; other kinds
        // change nothing.
        function test_captionReadinessFollowsInstalls() {
            Addons.kinds = ["whisper-model"]
            const tab = createTemporaryObject(textTab, root)
            verify(find("captionDownloadButton", tab).visible)
            Addons.runtime = true
            Addons.kindChanged("fonts")
            verify(find("captionDownloadButton", tab).visible)
            Addons.kindChanged("onnxruntime")
            verify(!find("captionDownloadButton", tab).visible)
            verify(find("autoCaptionButton", tab).visible)
        }

        // Without a store the section names where the files go instead of offering a download, the
        // AI engine's folders first; a speech model the speech engine finds in a folder starts
        // captions as an installed one does. Paths are shown as they are, markup and all.
        function test_captionWithoutStore_data() {
            return [
                { tag: "nothing found", runtime: false, found: false, guide: "onnxruntime" },
                { tag: "model found, no runtime", runtime: false, found: true, guide: "onnxruntime" },
                { tag: "runtime, no model", runtime: true, found: false, guide: "whisper-model" },
                { tag: "runtime and a model in a folder", runtime: true, found: true, guide: "" }
            ]
        }

        function test_captionWithoutStore(data) {
            Addons.storeAvailable = false
            Addons.runtime = data.runtime
            EditorState.whisperFound = data.found
            EditorState.modelFolders = {
                "onnxruntime": { variable: "TOVEL_ONNXRUNTIME_DIR", files: ["lib/libonnxruntime.so"],
                                 folders: ["/opt/tovel/onnxruntime", "/home/<b>me</b>/.local/share/Tovel/onnxruntime"],
                                 userFolder: "/home/<b>me</b>/.local/share/Tovel/onnxruntime", userFolderExists: true },
                "whisper-model": { variable: "TOVEL_WHISPER_MODEL_DIR", files: ["encoder_model_fp16.onnx", "vocab.json"],
                                   folders: ["/opt/tovel/models/whisper-small", "/home/me/.local/share/Tovel/models/whisper-small"],
                                   userFolder: "/home/me/.local/share/Tovel/models/whisper-small", userFolderExists: false }
            }
            EditorState.selectedTrack = 1
            EditorState.selectedClip = 2
            EditorState.selectedClipData = { kind: "video" }
            const tab = createTemporaryObject(textTab, root)
            verify(!find("captionDownloadButton", tab).visible)
            const guide = find("captionFolderGuide", tab)
            compare(guide.visible, data.guide !== "")
            compare(find("autoCaptionButton", tab).visible, data.guide === "")
            if (data.guide === "") {
                find("autoCaptionButton", tab).clicked()
                compare(EditorState.callsTo("generateSubtitlesForClip").map(c => c.args), [[1, 2, ""]])
                return
            }
            const search = EditorState.modelFolders[data.guide]
            const named = name => {
                const out = []
                const walk = item => {
                    for (let i = 0; i < item.children.length; ++i) {
                        if (!item.children[i].visible)
                            continue
                        if (item.children[i].objectName === name)
                            out.push(item.children[i])
                        walk(item.children[i])
                    }
                }
                walk(guide)
                return out
            }
            const paths = named("folderGuidePath")
            // The user's folder first, then the others in the order they are searched.
            const expected = search.userFolder ? [search.userFolder].concat(search.folders.filter(f => f !== search.userFolder))
                                               : search.folders
            compare(paths.map(p => p.text), expected)
            for (const p of paths)
                compare(p.length, p.text.length, "shown as typed: " + p.text)
            compare(find("folderGuideMissing", guide).visible, search.userFolder !== undefined && !search.userFolderExists)
            verify(find("folderGuideVariable", guide).text.indexOf(search.variable) >= 0)
            compare(named("folderGuideFile").map(f => f.text), search.files)
        }

        function test_captionProgress() {
            Addons.kinds = ["whisper-model"]
            Addons.runtime = true
            const tab = createTemporaryObject(textTab, root)
            EditorState.subtitleGenerating = true
            EditorState.subtitleGenProgress = 0.426
            verify(!find("autoCaptionButton", tab).visible)
            verify(find("captionProgress", tab).visible)
            compare(find("captionStatus", tab).text, "Creating captions… 43%")
            EditorState.subtitleGenStatus = "Reading audio…"
            compare(find("captionStatus", tab).text, "Reading audio…")
        }

        // ---- settings

        function test_logic_data() {
            return [
                { tag: "16:9", fn: "presetIndex", args: [1920, 1080], result: 1 },
                { tag: "9:16", fn: "presetIndex", args: [1080, 1920], result: 3 },
                { tag: "720p is custom", fn: "presetIndex", args: [1280, 720], result: 0 },
                { tag: "six digits", fn: "validHex", args: ["#FF0000"], result: true },
                { tag: "eight digits", fn: "validHex", args: ["#80ff0000"], result: true },
                { tag: "three digits", fn: "validHex", args: ["#F00"], result: false },
                { tag: "seven digits", fn: "validHex", args: ["#FF00000"], result: false },
                { tag: "no hash", fn: "validHex", args: ["FF0000"], result: false },
                { tag: "opaque red", fn: "colorToHex", args: [1, 0, 0, 1], result: "#ffff0000" },
                { tag: "small channel", fn: "colorToHex", args: [0.02, 0.5, 1, 0.5], result: "#800580ff" },
                { tag: "no strength", fn: "blurSliderValue", args: [0], result: 20 },
                { tag: "above 100", fn: "blurSliderValue", args: [150], result: 100 },
                { tag: "in range", fn: "blurSliderValue", args: [35], result: 35 }
            ]
        }

        function test_logic(data) {
            compare(AssetsLogic[data.fn].apply(null, data.args), data.result)
        }

        function test_presetsAndSizeFields() {
            const tab = createTemporaryObject(settingsTab, root)
            const box = find("presetBox", tab)
            compare(box.currentText, "1920×1080 (16:9)")
            box.activated(3)
            compare(EditorState.callsTo("setProjectResolution").map(c => c.args), [[1080, 1920]])
            compare(find("widthField", tab).value, 1080)
            compare(find("heightField", tab).value, 1920)
            box.activated(0)
            compare(EditorState.callsTo("setProjectResolution").length, 1, "Custom sends nothing")
            find("widthField", tab).edited(1280)
            compare(EditorState.callsTo("setProjectResolution")[1].args, [1280, 1920])
            EditorState.setProjectResolution(1280, 720)
            compare(box.currentText, "Custom")
        }

        function test_cropMode() {
            const tab = createTemporaryObject(settingsTab, root)
            const crop = find("cropButton", tab)
            compare(crop.text, "Crop video size")
            crop.clicked()
            verify(EditorState.canvasCropMode)
            compare(crop.text, "Cancel crop")
            compare(["layoutButton", "presetBox", "widthField", "heightField"].map(n => find(n, tab).enabled),
                    [false, false, false, false])
            crop.clicked()
            verify(!EditorState.canvasCropMode)
        }

        function test_hexField_data() {
            return [
                { tag: "six digits", text: "#FF0000", sent: "#FF0000", error: "" },
                { tag: "eight digits", text: "#80FF0000", sent: "#80FF0000", error: "" },
                { tag: "three digits", text: "#F00", error: "Enter a color like #FF0000" },
                { tag: "seven digits", text: "#FF00000", error: "Enter a color like #FF0000" },
                { tag: "empty", text: "", error: "" }
            ]
        }

        function test_hexField(data) {
            const tab = createTemporaryObject(settingsTab, root)
            const field = find("hexField", tab)
            field.text = data.text
            compare(field.errorText, data.error)
            field.editingFinished()
            compare(EditorState.callsTo("setBackground").map(c => c.args[0]),
                    data.sent ? [{ kind: "color", color: data.sent }] : [])
        }

        // The blur slider sends a keyboard step at once, a drag once on release and a click on the
        // track where it landed; a press and release on the handle sends nothing.
        function test_blurSlider() {
            EditorState.background = { kind: "blur", color: "#ff000000", blurStrength: 20 }
            activate(root.Window.window)
            const tab = createTemporaryObject(settingsTab, root)
            const slider = find("blurSlider", tab)
            verify(slider.visible)
            verify(!find("colorRow", tab).visible)
            TestSupport.waitForFrame(slider)
            const handleX = slider.handle.x + slider.handle.width / 2
            mousePress(slider, handleX, slider.height / 2)
            mouseRelease(slider, handleX, slider.height / 2)
            compare(EditorState.callsTo("setBackground").length, 0, "a click on the handle sends nothing")
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(EditorState.callsTo("setBackground").map(c => c.args[0]), [{ kind: "blur", blurStrength: 21 }])
            mousePress(slider, handleX, slider.height / 2)
            mouseMove(slider, slider.width * 0.8, slider.height / 2)
            compare(EditorState.callsTo("setBackground").length, 1, "nothing is sent during the drag")
            mouseRelease(slider, slider.width * 0.8, slider.height / 2)
            const calls = EditorState.callsTo("setBackground")
            compare(calls.length, 2)
            verify(calls[1].args[0].blurStrength > 60)
            // A click on the track sets the value there and sends it.
            EditorState.background = { kind: "blur", color: "#ff000000", blurStrength: 20 }
            tryCompare(slider, "value", 20)
            const x = slider.leftPadding + slider.handle.width / 2 + 0.5 * (slider.availableWidth - slider.handle.width)
            mouseClick(slider, x, slider.height / 2)
            const clicked = EditorState.callsTo("setBackground")
            compare(clicked.length, 3)
            verify(Math.abs(clicked[2].args[0].blurStrength - 50) <= 2, "sent " + clicked[2].args[0].blurStrength)
            compare(slider.value, clicked[2].args[0].blurStrength, "the handle stays where the click put it")
        }

        function test_updatesAndTexts() {
            const hidden = createTemporaryObject(settingsTab, root)
            verify(!find("updateSwitch", hidden).visible)
            hidden.destroy()
            Updates.supported = true
            const tab = createTemporaryObject(settingsTab, root)
            const updateSwitch = find("updateSwitch", tab)
            verify(updateSwitch.visible)
            // No company is named in the interface's own texts.
            compare(updateSwitch.tooltip, "Check online once a day for a newer version")
            verify(!/YouTube|Instagram|TikTok|GitHub/.test(find("layoutButton", tab).tooltip))
            compare(find("updateStatus", tab).text, "Tovel 1.0.0")
            find("checkNowButton", tab).clicked()
            compare(Updates.checks, 1)
        }

        // ---- shortcuts

        function test_shortcutRows() {
            const tab = createTemporaryObject(shortcutsTab, root)
            const fields = EditorState.actions.map(a => find("captureField_" + a.id, tab))
            compare(fields.length, 20)
            compare(fields.map(f => f.shortcut), EditorState.actions.map(a => a.shortcut))
            EditorState.setShortcut("split", "")
            compare(findChild(find("captureField_split", tab), "shortcutText").text, "Click to set")
            EditorState.actions = []
            verify(find("shortcutsEmptyState", tab).visible)
        }

        // key, modifiers: the press; stored: what the field stores ("" clears, undefined: nothing);
        // capturing: whether the field still captures afterwards.
        function test_chords_data() {
            return [
                { tag: "S", key: Qt.Key_S, stored: "S" },
                { tag: "Ctrl+S", key: Qt.Key_S, mods: Qt.ControlModifier, stored: "Ctrl+S" },
                { tag: "Ctrl+Shift+Z", key: Qt.Key_Z, mods: Qt.ShiftModifier | Qt.ControlModifier, stored: "Ctrl+Shift+Z" },
                { tag: "all four", key: Qt.Key_K, mods: Qt.ControlModifier | Qt.AltModifier | Qt.ShiftModifier | Qt.MetaModifier,
                  stored: "Ctrl+Alt+Shift+Meta+K" },
                { tag: "Alt+Left", key: Qt.Key_Left, mods: Qt.AltModifier, stored: "Alt+Left" },
                { tag: "Space", key: Qt.Key_Space, stored: "Space" },
                { tag: "Return", key: Qt.Key_Return, stored: "Return" },
                { tag: "F12", key: Qt.Key_F12, stored: "F12" },
                { tag: "digit", key: Qt.Key_7, stored: "7" },
                { tag: "keypad digit", key: Qt.Key_7, mods: Qt.KeypadModifier, stored: "7" },
                { tag: "Escape", key: Qt.Key_Escape },
                { tag: "Shift+Escape", key: Qt.Key_Escape, mods: Qt.ShiftModifier },
                { tag: "Backspace", key: Qt.Key_Backspace, stored: "" },
                { tag: "Ctrl+Delete", key: Qt.Key_Delete, mods: Qt.ControlModifier, stored: "" },
                { tag: "Control alone", key: Qt.Key_Control, mods: Qt.ControlModifier, capturing: true },
                { tag: "F13", key: Qt.Key_F13, capturing: true },
                { tag: "punctuation", key: Qt.Key_Comma, capturing: true },
                { tag: "keypad plus", key: Qt.Key_Plus, mods: Qt.KeypadModifier, capturing: true }
            ]
        }

        function test_chords(data) {
            activate(root.Window.window)
            const field = createTemporaryObject(captureField, root, { actionId: "split", shortcut: "S" })
            mouseClick(field)
            verify(field.capturing)
            compare(findChild(field, "shortcutText").text, "Press keys…")
            keyClick(data.key, data.mods === undefined ? Qt.NoModifier : data.mods)
            compare(field.capturing, !!data.capturing)
            compare(EditorState.callsTo("setShortcut").map(c => c.args),
                    data.stored === undefined ? [] : [["split", data.stored]])
        }

        // While capturing, keys bound to the window's own shortcuts reach the field first.
        function test_captureWinsOverWindowShortcuts() {
            activate(root.Window.window)
            let split = 0
            const shortcut = Qt.createQmlObject('import QtQuick; Shortcut { sequences: ["S", "Ctrl+S"]; context: Qt.ApplicationShortcut }', root)
            shortcut.activated.connect(() => { split += 1 })
            const field = createTemporaryObject(captureField, root, { actionId: "save" })
            keyClick(Qt.Key_S)
            compare(split, 1, "an idle field lets the key pass")
            mouseClick(field)
            keyClick(Qt.Key_S, Qt.ControlModifier)
            compare(split, 1)
            compare(EditorState.callsTo("setShortcut").map(c => c.args), [["save", "Ctrl+S"]])
            mouseClick(field)
            keyClick(Qt.Key_S)
            compare(split, 1)
            compare(EditorState.callsTo("setShortcut").map(c => c.args[1]), ["Ctrl+S", "S"])
            shortcut.destroy()
        }

        function test_captureEndsOnFocusLoss() {
            activate(root.Window.window)
            const field = createTemporaryObject(captureField, root, { actionId: "save" })
            const other = createTemporaryObject(captureField, root, { actionId: "open", y: 40 })
            mouseClick(field)
            verify(field.capturing)
            mouseClick(other)
            verify(!field.capturing)
            verify(other.capturing)
            compare(EditorState.callsTo("setShortcut").length, 0)
        }
    
        // ---- stickers and emoji

        function stickerRows() {
            return [{ id: "pack/smile", label: "Smile", category: "faces", path: "qrc:/qt/qml/Tovel/resources/icons/smile.png" },
                    { id: "pack/star", label: "Star", category: "things", path: "qrc:/qt/qml/Tovel/resources/icons/gem.png" },
                    { id: "pack/sun", label: "Sun", category: "faces", path: "qrc:/qt/qml/Tovel/resources/icons/sun.png" }]
        }

        function childrenNamed(parent, name) {
            const found = []
            for (let i = 0; i < parent.children.length; ++i)
                if (parent.children[i].objectName === name)
                    found.push(parent.children[i])
            return found
        }

        function prepare() {
            Addons.storeAvailable = true
        }

        // Without packs the tab says so; it offers the add-on store only in a build that has one,
        // and otherwise says where packs go.
        function test_stickersEmptyState_data() {
            return [
                { tag: "with a store", store: true, hint: "Install the emoji pack to add stickers.", action: "Get extras" },
                { tag: "without a store", store: false,
                  hint: "Sticker packs placed in the “stickers” folder beside Tovel show here after a restart.", action: "" }
            ]
        }
        function test_stickersEmptyState(data) {
            Addons.storeAvailable = data.store
            const tab = createTemporaryObject(stickersTab, root)
            const empty = find("noStickerPacks", tab)
            verify(empty.visible)
            compare([empty.title, empty.hint, empty.actionText], ["No sticker packs installed", data.hint, data.action])
        }

        // Installing a pack from the empty state shows it without a restart; two clicks on a
        // sticker give two clips.
        function test_stickers() {
            activate(root.Window.window)
            const tab = createTemporaryObject(stickersTab, root)
            verify(find("noStickerPacks", tab).visible)
            EditorState.stickerCategoryRows = [{ id: "faces", label: "Faces" }, { id: "things", label: "Things" }]
            EditorState.stickerRows = stickerRows()
            Addons.kindChanged("fonts")
            verify(find("noStickerPacks", tab).visible, "other kinds change nothing")
            Addons.kindChanged("stickers")
            verify(!find("noStickerPacks", tab).visible)
            const grid = find("stickerGrid", tab)
            let cards = childrenNamed(grid, "stickerCard")
            compare(cards.map(c => c.modelData.id), ["pack/smile", "pack/sun"])
            tryVerify(() => cards[1].x > 0, 5000)
            mouseClick(cards[1], cards[1].width / 2, cards[1].width / 2)
            mouseClick(cards[1], cards[1].width / 2, cards[1].width / 2)
            compare(EditorState.callsTo("addStickerClip").map(c => c.args), [["pack/sun", -1], ["pack/sun", -1]])
            mouseClick(find("stickerChip_things", tab))
            cards = childrenNamed(grid, "stickerCard")
            compare(cards.map(c => c.modelData.id), ["pack/star"])
        }

        function emojiRows() {
            return [
                { emoji: "😀", name: "grinning face", group: "Smileys & Emotion", keywords: "face smiling" },
                { emoji: "😍", name: "smiling face with heart-eyes", group: "Smileys & Emotion", keywords: "face affection" },
                { emoji: "🐶", name: "dog face", group: "Animals & Nature", keywords: "animal mammal" },
                { emoji: "🏴", name: "flag: Wales", group: "Flags", keywords: "subdivision flag" }
            ]
        }

        function test_emojiLogic_data() {
            const rows = emojiRows().map(e => ({ emoji: e.emoji, name: e.name.toLowerCase(), group: e.group, keywords: e.keywords }))
            return [
                { tag: "group", rows: rows, query: "", group: "Smileys & Emotion", result: ["😀", "😍"] },
                { tag: "name or keywords", rows: rows, query: "smiling", group: "Flags", result: ["😀", "😍"] },
                { tag: "across groups", rows: rows, query: "face", group: "Flags", result: ["😀", "😍", "🐶"] },
                { tag: "lower-cased name", rows: rows, query: "flag: wales", group: "", result: ["🏴"] },
                { tag: "words in order only", rows: rows, query: "face grinning", group: "", result: [] }
            ]
        }

        function test_emojiLogic(data) {
            compare(AssetsLogic.visibleEmoji(data.rows, data.query, data.group).map(e => e.emoji), data.result)
            compare(AssetsLogic.emojiGrid(316), { columns: 7, cell: 45, glyph: 27 })
            compare(AssetsLogic.emojiGrid(20), { columns: 1, cell: 20, glyph: 12 })
        }

        // Search and pick; a font installed while the picker is open fills it at once.
        function test_emojiPicker() {
            activate(root.Window.window)
            const picker = createTemporaryObject(emojiPicker, root)
            picker.open()
            tryVerify(() => picker.opened)
            verify(find("emojiEmptyState", picker.contentItem).visible)
            EditorState.emojiRows = emojiRows()
            Addons.kindChanged("emoji-font")
            verify(picker.available)
            compare(picker.activeGroup, "Smileys & Emotion")
            const search = find("emojiSearch", picker.contentItem)
            tryVerify(() => search.activeFocus)
            keyClick("d")
            keyClick("o")
            compare(search.text, "do", "typing searches at once")
            search.text = "  DoG "
            compare(picker.query, "dog")
            compare(picker.visibleEmoji.map(e => e.emoji), ["🐶"])
            search.text = "zebra"
            compare(find("emojiNoMatch", picker.contentItem).text, "No emoji match “zebra”.")
            search.text = "wales"
            const grid = find("emojiGrid", picker.contentItem)
            tryVerify(() => grid.count === 1)
            TestSupport.waitForFrame(grid)
            mouseClick(grid, grid.cellWidth / 2, grid.cellHeight / 2)
            compare(EditorState.callsTo("addEmojiClip").map(c => c.args), [["🏴", "flag: wales", -1]])
            tryVerify(() => !picker.opened)
            picker.open()
            tryVerify(() => picker.opened)
            compare(search.text, "")
            picker.close()
        }
    }
}
