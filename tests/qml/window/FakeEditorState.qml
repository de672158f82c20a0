pragma Singleton
import QtQuick
import TovelTest

// The editor controller as the window's tests drive it: the properties and signals the window, the
// header bar and the switcher read, writable by a test, and every method the interface calls,
// recorded in `calls` with its arguments. Outcomes that a real call would have (a save clearing the
// dirty flag, a new project announcing no layout) follow the scripted switches.
QtObject {
    id: fake

    // ---- recording
    property var calls: []

    function _record(name, args) {
        calls = calls.concat([{ name: name, args: Array.prototype.slice.call(args) }])
    }
    function callsTo(name) {
        return calls.filter(c => c.name === name)
    }
    function callNames() {
        return calls.map(c => c.name)
    }

    // ---- scripted outcomes
    // A save writes and clears the dirty flag; false: the write fails and the project stays dirty.
    property bool saveSucceeds: true
    property bool configureForAsset: false
    // Project files that a newer version wrote: path to the version of their document.
    property var newerDocumentVersions: ({})

    // ---- state
    property bool hasUnsavedChanges: false
    property string projectName: "Untitled Project"
    property string currentProjectPath: ""
    property var recentProjects: []
    property string lastMessage: ""
    property bool lastMessageIsError: false
    property bool recoveryAvailable: false
    property var recoveryInfo: ({})
    property bool projectLayoutChosen: true
    property bool exportInProgress: false
    property real exportProgress: 0
    property bool packaging: false
    property real packageProgress: 0
    property bool subtitleGenerating: false
    property real subtitleGenProgress: 0
    property string subtitleGenStatus: ""
    property var projectMetadata: ({ title: "", author: "", description: "" })
    property var tracks: []
    // The end of the last clip, unless a test sets a length of its own.
    property real durationSeconds: _tracksEnd()
    property bool playing: false
    property var actions: defaultActions()
    property int draggingAssetIndex: -1
    property real playheadSeconds: 0
    property int selectedTrack: -1
    property int selectedClip: -1
    property var selectedClipData: ({})
    property bool canvasCropMode: false
    property bool guidesEnabled: false
    property string guideType: "thirds"
    property var background: ({ kind: "color", color: "#ff000000", blurStrength: 20 })
    property int canvasWidth: 1920
    property int canvasHeight: 1080
    // Catalogues as the panels read them once at creation; a test sets them before opening a panel.
    property var transitionCatalog: []
    property var transitionCategoryRows: []
    property var shapeRows: []
    property var stickerRows: []
    property var stickerCategoryRows: []
    property var emojiRows: []
    property var languageRows: [{ code: "", label: "Auto-detect" }]

    // ---- timeline state
    property bool snapEnabled: true
    property var bookmarks: []
    property var selection: []
    // Each track's selected clips as ",c1,c2," ("," for none), as the controller gives them.
    readonly property var selectedClipsByTrack: {
        const lists = (tracks || []).map(() => [])
        for (const e of selection || []) {
            if (e && e.track >= 0 && e.track < lists.length && e.clip >= 0)
                lists[e.track].push(e.clip)
        }
        return lists.map(clips => "," + clips.sort((a, b) => a - b).join(",") + (clips.length > 0 ? "," : ""))
    }
    property int selectedTransitionTrack: -1
    property int selectedTransitionLeftClip: -1
    // Every value the playhead took, in order.
    property var playheadHistory: []
    onPlayheadSecondsChanged: playheadHistory = playheadHistory.concat([playheadSeconds])
    // The transitions, kept apart from the track maps and changed in place: like the controller's
    // lookup, transitionBetweenClips announces nothing.
    property var _transitionStore: []

    // The real controller's notify names where they differ from the property's.
    signal guidesChanged()
    signal dirtyChanged()
    signal recoveryChanged()
    signal shortcutsChanged()
    onHasUnsavedChangesChanged: dirtyChanged()
    onRecoveryAvailableChanged: recoveryChanged()
    onActionsChanged: shortcutsChanged()

    signal saveRequested()
    signal openRequested()
    signal newProjectRequested()
    signal exportFinished(bool success)
    signal packageFinished(bool ok, string message)
    signal subtitleGenerationFinished(bool ok, string message)
    signal transformBlocked(string reason)
    signal missingAddons(var addons)
    signal openSegmentationWindowRequested(int trackIndex, int clipIndex, real startSeconds, real durationSeconds)

    function defaultActions() {
        const keys = [
            ["newProject", "Ctrl+N"], ["open", "Ctrl+O"], ["save", "Ctrl+S"], ["playPause", "Space"],
            ["delete", "Delete"], ["undo", "Ctrl+Z"], ["redo", "Ctrl+Shift+Z"], ["copy", "Ctrl+C"],
            ["cut", "Ctrl+X"], ["paste", "Ctrl+V"], ["duplicate", "Ctrl+D"], ["split", "S"],
            ["merge", "Ctrl+M"], ["separateAudio", "Ctrl+Shift+S"], ["unlink", "Ctrl+Shift+U"],
            ["clearSelection", "Escape"], ["selectAll", "Ctrl+A"], ["nudgeLeft", "Alt+Left"],
            ["nudgeRight", "Alt+Right"], ["toggleGuides", "G"]
        ]
        return keys.map(k => ({ id: k[0], label: k[0], shortcut: k[1] }))
    }

    function reset() {
        saveSucceeds = true
        configureForAsset = false
        newerDocumentVersions = ({})
        hasUnsavedChanges = false
        projectName = "Untitled Project"
        currentProjectPath = ""
        recentProjects = []
        lastMessage = ""
        lastMessageIsError = false
        recoveryAvailable = false
        recoveryInfo = ({})
        projectLayoutChosen = true
        exportInProgress = false
        exportProgress = 0
        packaging = false
        packageProgress = 0
        subtitleGenerating = false
        subtitleGenProgress = 0
        subtitleGenStatus = ""
        unavailableCodecs = []
        missingMedia = ""
        exportProjectWidth = 1920
        setupSuggestion = ({ width: 1080, height: 1920, fps: 25, aspect: "9:16", name: "walk.mp4" })
        exportProjectHeight = 1080
        projectMetadata = ({ title: "", author: "", description: "" })
        tracks = []
        durationSeconds = Qt.binding(_tracksEnd)
        playing = false
        actions = defaultActions()
        draggingAssetIndex = -1
        playheadSeconds = 0
        selectedTrack = -1
        selectedClip = -1
        selectedClipData = ({})
        canvasCropMode = false
        guidesEnabled = false
        guideType = "thirds"
        background = ({ kind: "color", color: "#ff000000", blurStrength: 20 })
        canvasWidth = 1920
        canvasHeight = 1080
        projectSize = Qt.binding(() => Qt.size(canvasWidth, canvasHeight))
        transitionCatalog = []
        transitionCategoryRows = []
        shapeRows = []
        stickerRows = []
        stickerCategoryRows = []
        emojiRows = []
        languageRows = [{ code: "", label: "Auto-detect" }]
        whisperFound = false
        modelFolders = ({})
        snapEnabled = true
        bookmarks = []
        selection = []
        selectedTransitionTrack = -1
        selectedTransitionLeftClip = -1
        _transitionStore.length = 0
        playheadHistory = []
        resetPreview()
        calls = []
    }

    function _tracksEnd() {
        let end = 0
        for (const t of tracks)
            for (const c of t.clips)
                end = Math.max(end, c.start + c.duration)
        return end
    }

    function _localPath(url) {
        return String(url).replace(/^file:\/\//, "")
    }

    // ---- project files
    function fileUrl(path) {
        _record("fileUrl", arguments)
        return path.length > 0 ? "file://" + path : ""
    }
    function saveProject(url) {
        _record("saveProject", arguments)
        if (!saveSucceeds) {
            lastMessage = "Could not write the project file"
            return
        }
        currentProjectPath = _localPath(url)
        hasUnsavedChanges = false
    }
    // A question about a file, not a command: not recorded.
    function newerDocumentVersionAt(url) {
        const version = newerDocumentVersions[_localPath(url)]
        return version ? version : 0
    }
    function loadProject(url) { _record("loadProject", arguments) }
    function openRecentProject(path) { _record("openRecentProject", arguments) }
    function newProject() {
        _record("newProject", arguments)
        hasUnsavedChanges = false
        currentProjectPath = ""
        projectLayoutChosen = false
        // Announced also when it was false already.
        projectLayoutChosenChanged()
    }
    function packageProject(url) { _record("packageProject", arguments) }
    function cancelPackage() { _record("cancelPackage", arguments) }
    function discardUnsavedChanges() {
        _record("discardUnsavedChanges", arguments)
        hasUnsavedChanges = false
    }
    // As the controller does: a restore counts as a chosen layout; a new session is a new project.
    function restoreAutosave() {
        _record("restoreAutosave", arguments)
        projectLayoutChosen = true
        recoveryAvailable = false
    }
    function discardAutosave() {
        _record("discardAutosave", arguments)
        recoveryAvailable = false
        newProject()
    }

    // ---- export: the controller's own tables; the ids in unavailableCodecs stand for encoders this
    // FFmpeg lacks, every other row counts as present.
    property var unavailableCodecs: []
    property int exportProjectWidth: 1920
    property int exportProjectHeight: 1080
    function _withAvailability(rows) {
        return rows.map(r => Object.assign({}, r, { available: unavailableCodecs.indexOf(r.id) < 0 }))
    }
    function exportVideoCodecs() { return _withAvailability(ExportTables.videoCodecs()) }
    function exportAudioCodecs() { return _withAvailability(ExportTables.audioCodecs()) }
    function exportScaleOptions() { return ExportTables.scaleOptions(exportProjectWidth, exportProjectHeight) }
    function exportDefaultSettings() { _record("exportDefaultSettings", arguments); return ExportTables.defaultSettings() }
    function exportPreferredContainer(video, audio) { return ExportTables.preferredContainer(video, audio) }
    function exportSaveFilters(container) { _record("exportSaveFilters", arguments); return ExportTables.saveFilters(container) }
    function exportDefaultSuffix(container) { return ExportTables.defaultSuffix(container) }
    function exportWithSettings(url, settings) { _record("exportWithSettings", arguments) }
    // The controller's sentence naming the media that are gone ("" when none is).
    property string missingMedia: ""
    function missingMediaWarning() { return missingMedia }
    function cancelExport() { _record("cancelExport", arguments) }
    function cancelSubtitleGeneration() { _record("cancelSubtitleGeneration", arguments) }

    // ---- layout and setup
    function markProjectLayoutChosen() {
        _record("markProjectLayoutChosen", arguments)
        projectLayoutChosen = true
    }
    function shouldConfigureProjectForAsset(index) {
        _record("shouldConfigureProjectForAsset", arguments)
        return configureForAsset
    }
    property var setupSuggestion: ({ width: 1080, height: 1920, fps: 25, aspect: "9:16", name: "walk.mp4" })
    function suggestedProjectSetupForAsset(index) { return setupSuggestion }
    function setProjectSetup(width, height, fps) { _record("setProjectSetup", arguments) }
    function setProjectMetadata(title, author, description) { _record("setProjectMetadata", arguments) }
    // The canvas as the dialogs read it: the canvas size unless a test sets one of its own.
    property size projectSize: Qt.size(canvasWidth, canvasHeight)
    function projectWidth() { return projectSize.width }
    function projectHeight() { return projectSize.height }
    function projectFps() { return 30 }
    function imageUrl(path) { return path.length === 0 ? "" : (path.startsWith("qrc:") ? path : "file://" + path) }

    // ---- actions
    function shortcutFor(id) {
        const row = actions.find(a => a.id === id)
        return row ? row.shortcut : ""
    }
    function setShortcut(id, keys) {
        _record("setShortcut", arguments)
        actions = actions.map(a => a.id === id ? ({ id: a.id, label: a.label, shortcut: keys }) : a)
    }
    function triggerAction(id) {
        _record("triggerAction", arguments)
        if (id === "save")
            saveRequested()
        else if (id === "open")
            openRequested()
        else if (id === "newProject")
            newProjectRequested()
    }

    // ---- the assets panel's commands and catalogues
    function addClipFromAsset(index) { _record("addClipFromAsset", arguments) }
    function transitionKinds() { return transitionCatalog }
    function transitionCategories() { return transitionCategoryRows }
    function builtinShapeCategories() {
        return [{ id: "basic", label: "Basic" }, { id: "arrows", label: "Arrows" },
                { id: "bubbles", label: "Bubbles" }, { id: "fun", label: "Fun" }]
    }
    function builtinShapes() { return shapeRows }
    function shapeSvgPath(id) { return "M 3.000 3.000 L 97.000 3.000 L 97.000 97.000 L 3.000 97.000 L 3.000 3.000" }
    function addShapeClip(kind, atSeconds) { _record("addShapeClip", arguments) }
    function builtinStickerCategories() { return stickerCategoryRows }
    function builtinStickers() { return stickerRows }
    function addStickerClip(id, atSeconds) { _record("addStickerClip", arguments) }
    function emojiCatalog() { return emojiRows }
    function emojiGroups() {
        const groups = []
        for (const row of emojiRows)
            if (groups.indexOf(row.group) < 0)
                groups.push(row.group)
        return groups
    }
    function emojiFontFamily() { return emojiRows.length > 0 ? "Noto Color Emoji" : "" }
    function addEmojiClip(emoji, name, atSeconds) { _record("addEmojiClip", arguments) }
    function addTextClip(text, atSeconds) { _record("addTextClip", arguments) }
    function addSubtitleClip(atSeconds) { _record("addSubtitleClip", arguments) }
    function importSubtitleFile(url, atSeconds) { _record("importSubtitleFile", arguments); return true }
    function whisperLanguages() { return languageRows }
    function generateSubtitlesForClip(track, clip, language) { _record("generateSubtitlesForClip", arguments) }
    function setProjectResolution(width, height) {
        _record("setProjectResolution", arguments)
        canvasWidth = width
        canvasHeight = height
        tracksChanged()
    }
    function setBackground(map) {
        _record("setBackground", arguments)
        background = Object.assign({}, background, map)
    }
    // ---- timeline
    // Tracks from short descriptions: [{ type: "video", clips: [[start, duration, name], ...] }].
    function makeTracks(specs) {
        return specs.map(t => ({
            type: t.type, muted: false, hidden: false, showWaveform: false,
            heightScale: t.heightScale !== undefined ? t.heightScale : 1, transitions: [],
            // A fourth entry is the clip's id, as the controller gives it.
            clips: (t.clips || []).map(c => Object.assign({ start: c[0], duration: c[1], name: c[2] || "clip", kind: t.type },
                                                          c[3] !== undefined ? { id: c[3] } : {}))
        }))
    }
    // The controller's rule: the nearest of 0, the playhead and every clip edge less than 0.15 s away,
    // but the edges of the moving clips ({"track", "clip"} rows) and the playhead when left out or
    // standing on one of those edges. Times are taken to the nearest microsecond.
    function snapTime(seconds, movingClips, leavePlayheadOut) {
        _record("snapTime", arguments)
        const micros = v => { const us = v * 1e6; return us < 0 ? -Math.round(-us) : Math.round(us) }
        const t = micros(seconds) / 1e6
        if (!snapEnabled)
            return Math.max(0, t)
        const moving = (movingClips || []).map(e => e.track + ":" + e.clip)
        const points = [0]
        let playheadOut = !!leavePlayheadOut
        for (let ti = 0; ti < tracks.length; ++ti)
            for (let ci = 0; ci < tracks[ti].clips.length; ++ci) {
                const c = tracks[ti].clips[ci]
                if (moving.indexOf(ti + ":" + ci) < 0)
                    points.push(c.start, c.start + c.duration)
                else if (micros(c.start) === micros(playheadSeconds) || micros(c.start + c.duration) === micros(playheadSeconds))
                    playheadOut = true
            }
        if (!playheadOut)
            points.splice(1, 0, playheadSeconds)
        let best = t
        let bestDistance = 0.15
        for (const p of points) {
            if (Math.abs(p - t) < bestDistance) {
                best = p
                bestDistance = Math.abs(p - t)
            }
        }
        return Math.max(0, best)
    }
    function _partner(trackIndex, clipIndex) {
        const clips = tracks[trackIndex].clips
        const l = clips[clipIndex]
        let best = -1
        for (let i = 0; i < clips.length; ++i) {
            if (i === clipIndex || clips[i].start < l.start || clips[i].start - (l.start + l.duration) > 0.001)
                continue
            if (best < 0 || clips[i].start < clips[best].start)
                best = i
        }
        return best
    }
    function transitionBetweenClips(trackIndex, clipIndex) {
        const found = _transitionStore.find(t => t.track === trackIndex && t.clip === clipIndex)
        return found ? ({ id: found.id, kind: found.kind, label: found.label, start: found.start, end: found.end })
                     : ({})
    }
    function _selectTransitionQuietly(trackIndex, clipIndex) {
        selectedTransitionTrack = trackIndex
        selectedTransitionLeftClip = clipIndex
        selectedTrack = trackIndex
        selectedClip = clipIndex
        selection = [{ track: trackIndex, clip: clipIndex }]
        selectedTransitionDataChanged()
    }
    function selectTransition(trackIndex, clipIndex) {
        _record("selectTransition", arguments)
        if (Object.keys(transitionBetweenClips(trackIndex, clipIndex)).length > 0)
            _selectTransitionQuietly(trackIndex, clipIndex)
    }
    function addTransition(trackIndex, clipIndex, kind, durationSeconds) {
        _record("addTransition", arguments)
        if (trackIndex < 0 || trackIndex >= tracks.length || _partner(trackIndex, clipIndex) < 0)
            return
        const clips = tracks[trackIndex].clips
        const l = clips[clipIndex]
        const p = clips[_partner(trackIndex, clipIndex)]
        const end = l.start + l.duration
        const window = p.start < end ? [p.start, end] : [end - durationSeconds / 2, end + durationSeconds / 2]
        const existing = _transitionStore.find(t => t.track === trackIndex && t.clip === clipIndex)
        if (existing)
            _record("Replace transition", [])
        else
            _transitionStore.push({ id: "t" + _transitionStore.length, track: trackIndex, clip: clipIndex, kind: "crossfade",
                                    label: "Crossfade", start: window[0], end: window[1] })
        tracks = tracks.slice()
        _selectTransitionQuietly(trackIndex, clipIndex)
    }
    function addTrack(type) {
        _record("addTrack", arguments)
        tracks = makeTracks([{ type: type }]).concat(tracks)
    }
    function goToBookmark(index) {
        _record("goToBookmark", arguments)
        if (index >= 0 && index < bookmarks.length)
            playheadSeconds = Math.min(durationSeconds, bookmarks[index].seconds)
    }
    function selectClip(trackIndex, clipIndex) {
        _record("selectClip", arguments)
        selectedTrack = trackIndex
        selectedClip = clipIndex
        selection = [{ track: trackIndex, clip: clipIndex }]
        selectedClipDataChanged()
    }
    function addToSelection(trackIndex, clipIndex) {
        _record("addToSelection", arguments)
        selection = selection.concat([{ track: trackIndex, clip: clipIndex }])
    }
    function selectionContains(trackIndex, clipIndex) {
        return selection.some(e => e.track === trackIndex && e.clip === clipIndex)
    }
    function trackAcceptsAsset(trackIndex, assetIndex) { return trackIndex >= 0 && trackIndex < tracks.length }
    function trackTypeForAsset(assetIndex) { return "video" }
    function addClipFromAssetOnNewTrack(assetIndex, atSeconds) { _record("addClipFromAssetOnNewTrack", arguments) }
    function addClipFromAssetAt(assetIndex, trackIndex, atSeconds) { _record("addClipFromAssetAt", arguments) }
    // ---- preview: the playhead, the rows under it and the live-edit gesture with its undo steps
    property var playback: null
    // Rows of previewClipsAtPlayhead() and the clip maps of clipAt(), keyed "track:clip".
    property var previewRows: []
    property var clipMaps: ({})
    property var audioAtPlayhead: ({})
    // Committed steps by undo text; the gesture open now ("" when none).
    property var undoSteps: []
    property string openGesture: ""
    property var _beforeGesture: null

    signal inlineTextEditRequested(int trackIndex, int clipIndex)
    onGuidesEnabledChanged: guidesChanged()
    onGuideTypeChanged: guidesChanged()

    function resetPreview() {
        previewRows = []
        clipMaps = ({})
        audioAtPlayhead = ({})
        mediaProblemAtPlayheadText = ""
        undoSteps = []
        openGesture = ""
    }

    function previewClipsAtPlayhead() { return previewRows }
    function clipAt(track, clip) {
        const m = clipMaps[track + ":" + clip]
        return m ? m : ({})
    }
    function activeAudioClipAtPlayhead() { return audioAtPlayhead }
    // The controller's sentence for a clip under the playhead whose file is gone or unreadable.
    property string mediaProblemAtPlayheadText: ""
    function mediaProblemAtPlayhead() { return mediaProblemAtPlayheadText }
    function togglePlayback() { _record("togglePlayback", arguments); playing = !playing }

    function clearSelection() {
        _record("clearSelection", arguments)
        selectedTrack = -1
        selectedClip = -1
        selection = []
        selectedClipDataChanged()
    }

    function _announce() {
        tracks = tracks.slice()
        selectedClipDataChanged()
    }
    function _open(text) {
        openGesture = text
        _beforeGesture = { rows: previewRows, maps: clipMaps }
    }
    function _editRow(track, clip, change) {
        if (openGesture === "")
            _open("Edit clip")
        previewRows = previewRows.map(r => {
            if (r.track !== track || r.clip !== clip)
                return r
            const copy = Object.assign({}, r)
            change(copy)
            return copy
        })
        _announce()
    }
    function beginPreviewDrag(text) {
        _record("beginPreviewDrag", arguments)
        _open(text ? text : "Edit clip")
    }
    function commitPreviewDrag() {
        _record("commitPreviewDrag", arguments)
        if (openGesture === "")
            return
        undoSteps = undoSteps.concat([openGesture])
        openGesture = ""
        _announce()
    }
    function cancelPreviewDrag() {
        _record("cancelPreviewDrag", arguments)
        if (openGesture !== "") {
            previewRows = _beforeGesture.rows
            clipMaps = _beforeGesture.maps
        }
        openGesture = ""
        _announce()
    }
    function previewSetClipPosition(track, clip, x, y) {
        _record("previewSetClipPosition", arguments)
        _editRow(track, clip, r => { r.x = x; r.y = y })
    }
    function previewSetClipRect(track, clip, x, y, w, h) {
        _record("previewSetClipRect", arguments)
        _editRow(track, clip, r => { r.x = x; r.y = y; r.width = w; r.height = h })
    }
    function previewSetTextRect(track, clip, x, y, w, h, pixelSize) {
        _record("previewSetTextRect", arguments)
        _editRow(track, clip, r => { r.x = x; r.y = y; r.width = w; r.height = h; r.pixelSize = pixelSize })
    }
    function previewSetClipRotation(track, clip, degrees) {
        _record("previewSetClipRotation", arguments)
        _editRow(track, clip, r => { r.rotation = degrees })
    }
    function _setText(track, clip, text) {
        const key = track + ":" + clip
        const maps = Object.assign({}, clipMaps)
        maps[key] = Object.assign({}, maps[key], { textContent: text, name: text.substring(0, 32) })
        clipMaps = maps
    }
    function previewSetClipTextContent(track, clip, text) {
        _record("previewSetClipTextContent", arguments)
        if (openGesture === "")
            _open("Edit text")
        _setText(track, clip, text)
        _announce()
    }
    function beginTextEdit(track, clip) {
        _record("beginTextEdit", arguments)
        if (openGesture === "")
            _open("Edit text")
    }
    function commitTextEdit(track, clip, text) {
        _record("commitTextEdit", arguments)
        _setText(track, clip, text.trim())
        commitPreviewDrag()
    }
    function endTextEdit() { _record("endTextEdit", arguments) }
    function applyCanvasCrop(x, y, w, h) {
        _record("applyCanvasCrop", arguments)
        undoSteps = undoSteps.concat(["Crop canvas"])
    }

    // ---- timeline gestures, drops, tools, toolbar and track headers
    property bool rippleEnabled: false
    property bool undoAvailable: false
    property bool redoAvailable: false
    property bool separateAudioAvailable: false
    property bool unlinkAvailable: false
    property bool mergeAvailable: false
    signal undoStackChanged()
    signal editCapabilitiesChanged()
    function selectClips(trackClipPairs, additive) {
        _record("selectClips", arguments)
        const entries = additive ? selection.slice() : []
        for (let i = 0; i + 1 < trackClipPairs.length; i += 2)
            entries.push({ track: trackClipPairs[i], clip: trackClipPairs[i + 1] })
        _setSelection(entries)
    }
    function setSelection(entries) {
        _record("setSelection", arguments)
        _setSelection(entries)
    }
    function _setSelection(entries) {
        const list = []
        for (const e of entries)
            if (!list.some(x => x.track === e.track && x.clip === e.clip))
                list.push({ track: e.track, clip: e.clip })
        selection = list
        selectedTrack = list.length > 0 ? list[list.length - 1].track : -1
        selectedClip = list.length > 0 ? list[list.length - 1].clip : -1
    }
    function _setTrackKey(index, key, value) {
        if (index < 0 || index >= tracks.length)
            return
        tracks = tracks.map((t, i) => {
            if (i !== index)
                return t
            const copy = Object.assign({}, t)
            copy[key] = value
            return copy
        })
    }
    function moveTrack(from, to) {
        _record("moveTrack", arguments)
        if (from < 0 || to < 0 || from >= tracks.length || to >= tracks.length || from === to)
            return
        const list = tracks.slice()
        const moved = list.splice(from, 1)[0]
        list.splice(to, 0, moved)
        tracks = list
    }
    function removeTrack(index) {
        _record("removeTrack", arguments)
        if (index >= 0 && index < tracks.length)
            tracks = tracks.filter((t, i) => i !== index)
    }
    function setTrackMuted(index, muted) { _record("setTrackMuted", arguments); _setTrackKey(index, "muted", muted) }
    function setTrackHidden(index, hidden) { _record("setTrackHidden", arguments); _setTrackKey(index, "hidden", hidden) }
    function setTrackShowWaveform(index, show) {
        _record("setTrackShowWaveform", arguments)
        _setTrackKey(index, "showWaveform", show)
    }
    function setTrackHeightScale(index, scale) {
        _record("setTrackHeightScale", arguments)
        _setTrackKey(index, "heightScale", Math.max(0.6, Math.min(4.0, scale)))
    }
    function nudgeTrackHeightScale(index, steps) {
        _record("nudgeTrackHeightScale", arguments)
        if (index < 0 || index >= tracks.length || steps === 0)
            return
        const next = Math.max(0.6, Math.min(4.0, tracks[index].heightScale * Math.pow(1.18, steps)))
        if (Math.abs(next - tracks[index].heightScale) > 1e-12)
            _setTrackKey(index, "heightScale", next)
    }
    function splitClipAt(track, clip, seconds) { _record("splitClipAt", arguments) }
    function splitClipLeftAt(track, clip, seconds) { _record("splitClipLeftAt", arguments) }
    function splitClipRightAt(track, clip, seconds) { _record("splitClipRightAt", arguments) }
    function addShapeClipAt(id, track, atSeconds) { _record("addShapeClipAt", arguments) }
    function separateAudioFromSelection() { _record("separateAudioFromSelection", arguments) }
    function unlinkSelectedClips() { _record("unlinkSelectedClips", arguments) }
    function mergeSelectedClips() { _record("mergeSelectedClips", arguments) }
    function copySelection() { _record("copySelection", arguments) }
    function pasteAtPlayhead() { _record("pasteAtPlayhead", arguments) }
    function duplicateSelectedClip() { _record("duplicateSelectedClip", arguments) }
    function freezeFrameAtPlayhead() { _record("freezeFrameAtPlayhead", arguments) }
    function deleteSelectedClip() { _record("deleteSelectedClip", arguments) }
    function addBookmark(seconds, label) { _record("addBookmark", arguments) }
    function undo() { _record("undo", arguments) }
    function redo() { _record("redo", arguments) }
    // ---- the keyframe graph, the subtitle cue lane and the subtitle editor: animation and cues
    // read as none, analyses as not run
    property var keyframeGraphHiddenProperties: []
    property var beatAnalysis: ({})
    property bool beatAnalysisRunning: false
    property bool beatGridVisible: false
    property bool onsetsVisible: false
    property bool subtitleEditing: false
    property int selectedSubtitleCue: -1
    signal subtitleWaveformReady(real startSeconds, real durSeconds, int sampleCount)
    function clipAnimatedProperties(track, clip) { return [] }
    function clipKeyframes(track, clip, prop) { return [] }
    function clipPropertyKeyframesEnabled(track, clip, prop) { return true }
    function propertyBaseValue(track, clip, prop, fallback) { return fallback === undefined ? 0 : fallback }
    function propertyValueAt(track, clip, prop, atSeconds, fallback) { return fallback === undefined ? 0 : fallback }
    function subtitleWaveformPeaks(startSeconds, durSeconds, sampleCount) { return [] }
    function subtitleLocalPlayheadSeconds(track, clip) { return -1 }
    function analyzeBeats(startSeconds, durSeconds) { _record("analyzeBeats", arguments) }
    function toggleKeyframeGraphPropertyVisible(prop) { _record("toggleKeyframeGraphPropertyVisible", arguments) }
    function showKeyframeGraphProperty(prop) { _record("showKeyframeGraphProperty", arguments) }
    function setClipKeyframe(track, clip, prop, atSeconds, value) { _record("setClipKeyframe", arguments) }
    function previewMoveClipKeyframe(track, clip, prop, fromSeconds, toSeconds, value) { _record("previewMoveClipKeyframe", arguments) }
    function previewSetKeyframeTangents(track, clip, prop, atSeconds, inDx, inDy, outDx, outDy, corner) { _record("previewSetKeyframeTangents", arguments) }
    function previewSetSubtitleCues(track, clip, cues) { _record("previewSetSubtitleCues", arguments) }
    function setSubtitleCues(track, clip, cues) { _record("setSubtitleCues", arguments) }
    function seekToSubtitleCue(track, clip, cue) { _record("seekToSubtitleCue", arguments) }
    // ---- effect browsers: catalogues a test sets before creating a browser, and the apply commands,
    // recorded. resetEffectBrowsers() puts them back (reset() leaves them alone).
    property var effectCategoryRows: _fixedEffectCategories()
    property var effectRows: []
    property var audioEffectCategoryRows: []
    property var audioEffectRows: []
    property var templateCategoryRows: []
    property var templateRows: []
    // What applyEffectTemplate does: "apply" (one step, no message), "cutout" (asks for the cut-out
    // window) or "refuse" (the missing-model message).
    property string templateOutcome: "apply"
    function _fixedEffectCategories() {
        return [{ id: "glitch", label: "Glitch & Distortion" }, { id: "retro", label: "Retro / Analog" },
                { id: "dreamy", label: "Dreamy & Stylish" }, { id: "impact", label: "Impact" }]
    }
    function resetEffectBrowsers() {
        effectCategoryRows = _fixedEffectCategories()
        effectRows = []
        audioEffectCategoryRows = []
        audioEffectRows = []
        templateCategoryRows = []
        templateRows = []
        templateOutcome = "apply"
    }
    function effectCategories() { return effectCategoryRows }
    function effectCatalog() { return effectRows }
    function audioEffectCategories() { return audioEffectCategoryRows }
    function audioEffectCatalog() { return audioEffectRows }
    function effectTemplateCategories() { return templateCategoryRows }
    function effectTemplateCatalog() { return templateRows }
    function addEffect(trackIndex, clipIndex, effectId) { _record("addEffect", arguments) }
    function addAudioEffect(trackIndex, clipIndex, effectId) { _record("addAudioEffect", arguments) }
    function applyEffectTemplate(trackIndex, clipIndex, templateId) {
        _record("applyEffectTemplate", arguments)
        if (templateOutcome === "refuse") {
            // A refusal, flagged as the controller flags it.
            lastMessageIsError = true
            lastMessage = "This effect needs a subject cutout \u2014 open Extras to install it"
        }
        else if (templateOutcome === "cutout")
            openSegmentationWindowRequested(trackIndex, clipIndex, 0, 2)
        else
            undoSteps = undoSteps.concat(["Apply effect template"])
    }
    // ---- timeline clip items: drawing data, gestures and the clip menu
    // Each peak value the fake answers with; "" paths and empty windows give no values.
    property real waveformLevel: 0.5
    signal waveformRangeReady(string path)
    signal filmstripTileReady(string path)
    // Calls made from bindings go here, changed in place: recording them in `calls` would make each
    // binding depend on the list it writes.
    property var _drawingLog: ({ entries: [] })
    function _recordDrawing(name, args) {
        _drawingLog.entries.push({ name: name, args: Array.prototype.slice.call(args) })
    }
    function drawingCallsTo(name) {
        return _drawingLog.entries.filter(c => c.name === name)
    }
    function clearDrawingCalls() {
        _drawingLog.entries = []
    }
    function waveformPeaksRange(path, startSeconds, durSeconds, buckets) {
        _recordDrawing("waveformPeaksRange", arguments)
        if (!path || durSeconds <= 0 || buckets <= 0)
            return []
        const values = []
        for (let i = 0; i < Math.min(4096, buckets); ++i)
            values.push(waveformLevel)
        return values
    }
    function filmstripFrameUrl(path, frame, count) { _recordDrawing("filmstripFrameUrl", arguments); return "" }
    function filmstripTileUrl(path, level, index) { _recordDrawing("filmstripTileUrl", arguments); return "" }
    function setTimelineTrimCursor(side, heightPx) { _record("setTimelineTrimCursor", arguments) }
    function moveClip(trackIndex, clipIndex, newStart) { _record("moveClip", arguments) }
    function moveClipToTrack(trackIndex, clipIndex, newTrackIndex, newStart) { _record("moveClipToTrack", arguments) }
    function previewSetClipFade(trackIndex, clipIndex, fadeIn, fadeOut) { _record("previewSetClipFade", arguments) }
    function trimClipLeft(trackIndex, clipIndex, newStart) { _record("trimClipLeft", arguments) }
    function trimClipRight(trackIndex, clipIndex, newEnd) { _record("trimClipRight", arguments) }
    function splitAtPlayhead() { _record("splitAtPlayhead", arguments) }
    function cutSelection() { _record("cutSelection", arguments) }
    // ---- The tool windows (speed curve, cut-out, noise removal): idle sessions -----------------
    signal speedCurveSessionChanged()
    signal speedCurveChanged()
    signal speedCurveFrameChanged()
    signal speedCurveApplied()
    property bool speedCurveSessionActive: false
    property var speedCurvePoints: []
    property int speedCurveRevision: 0
    property size speedCurveFrameSize: Qt.size(-1, -1)
    property bool speedCurvePlaying: false
    property real speedCurvePosition: 0
    property real speedCurveRetimedDuration: 0
    property real speedCurveSourceDuration: 0
    property real speedCurveSourcePosition: 0
    property string speedCurveClipPath: ""
    property string speedCurveFilmstripPath: ""
    function beginSpeedCurveSession(track, clip) { _record("beginSpeedCurveSession", arguments) }
    function endSpeedCurveSession() { _record("endSpeedCurveSession", arguments) }
    function setSpeedCurvePoints(points) { _record("setSpeedCurvePoints", arguments) }
    function playSpeedCurvePreview() { _record("playSpeedCurvePreview", arguments) }
    function pauseSpeedCurvePreview() { _record("pauseSpeedCurvePreview", arguments) }
    function seekSpeedCurvePreviewAtSource(position) { _record("seekSpeedCurvePreviewAtSource", arguments) }
    function applySpeedCurve() { _record("applySpeedCurve", arguments) }
    signal waveformReady(string path)
    function waveformPeaks(path) { return [] }
    signal segmentSessionChanged()
    signal segmentationFinished(bool ok, string message)
    property bool segmentSessionActive: false
    property bool segmentationForTemplate: false
    property bool segmentEncoding: false
    property int segmentRevision: 0
    property var segmentPoints: []
    property size segmentFrameSize: Qt.size(0, 0)
    property bool segmenting: false
    property real segmentProgress: 0
    property string segmentStatus: ""
    function segmentationModelVariant() { return "" }
    function beginSegmentationSession(track, clip, seconds) { _record("beginSegmentationSession", arguments) }
    function endSegmentationSession() { _record("endSegmentationSession", arguments) }
    function setSegmentationFrame(seconds) { _record("setSegmentationFrame", arguments) }
    function addSegmentationPoint(x, y, include) { _record("addSegmentationPoint", arguments) }
    function removeSegmentationPoint(index) { _record("removeSegmentationPoint", arguments) }
    function clearSegmentationPoints() { _record("clearSegmentationPoints", arguments) }
    function runSegmentationSession(mode) { _record("runSegmentationSession", arguments) }
    function cancelSegmentation() { _record("cancelSegmentation", arguments) }
    signal denoisePreviewReady(string originalPath, string cleanPath)
    signal denoiseFinished(bool ok, string message)
    property bool denoising: false
    property real denoiseProgress: 0
    property string denoiseStatus: ""
    function previewDenoise(track, clip, atSeconds) { _record("previewDenoise", arguments) }
    function applyDenoise(track, clip) { _record("applyDenoise", arguments) }
    function cancelDenoise() { _record("cancelDenoise", arguments) }
    // ---- properties panel: the timing and text-style writes (recorded; a style patch is merged into
    // the selected clip's map the way the controller merges it), the presets and the font catalogue
    property var textPresetRows: []
    property var fontCatalogRows: []
    // Counted without a notification, so that a binding that reads the catalogue does not depend on it.
    property var fontCatalogCounter: ({ reads: 0 })
    function textPresets() { return textPresetRows }
    function fontCatalog() {
        fontCatalogCounter.reads += 1
        return fontCatalogRows
    }
    function setClipStart(track, clip, seconds) { _record("setClipStart", arguments) }
    function setClipDuration(track, clip, seconds) { _record("setClipDuration", arguments) }
    function setClipTrim(track, clip, inPoint, outPoint) { _record("setClipTrim", arguments) }
    function applyTextPreset(track, clip, id) { _record("applyTextPreset", arguments) }
    function setTextStyle(track, clip, patch) {
        _record("setTextStyle", arguments)
        if (track !== selectedTrack || clip !== selectedClip || !selectedClipData.textStyle)
            return
        const style = JSON.parse(JSON.stringify(selectedClipData.textStyle))
        for (const key in patch) {
            if (typeof patch[key] === "object" && style[key] && typeof style[key] === "object") {
                for (const inner in patch[key]) {
                    if (typeof patch[key][inner] === "object")
                        style[key][inner] = Object.assign({}, style[key][inner], patch[key][inner])
                    else
                        style[key][inner] = patch[key][inner]
                }
            } else {
                style[key] = patch[key]
            }
        }
        if (Object.keys(patch).some(k => k !== "align" && k !== "valign" && k !== "wordWrap"))
            style.packId = ""
        selectedClipData = Object.assign({}, selectedClipData, { textStyle: style })
        undoSteps = undoSteps.concat(["Edit text style"])
        tracks = tracks.slice()
        selection = selection.slice()
        selectedClipDataChanged()
    }

    // ---- clip inspectors: reads that answer as for a plain clip with no AI models and no effects,
    // and the writes recorded
    property bool autoKeyEnabled: false
    property var selectedClipEffects: []
    property var selectedClipAudioEffects: []
    property var selectedTransitionData: ({})
    property bool faceDetecting: false
    property real faceDetectProgress: 0
    property string faceDetectStatus: ""
    function denoiseAvailable() { return false }
    function segmentationAvailable() { return false }
    function faceDetectionAvailable() { return false }
    // What the speech engine finds, and the folders each AI kind names, as a test scripts them.
    property bool whisperFound: false
    property var modelFolders: ({})
    function whisperAvailable() { return whisperFound }
    function aiModelFolders(kind) { return modelFolders[kind] !== undefined ? modelFolders[kind] : ({}) }
    function makeAiModelFolder(kind) { _record("makeAiModelFolder", arguments); return true }
    function cancelFaceDetection() { _record("cancelFaceDetection", arguments) }
    function clearClipSpeedCurve(track, clip) { _record("clearClipSpeedCurve", arguments) }
    function clearFaceTrack(track, clip, index) { _record("clearFaceTrack", arguments) }
    function detectFacesForClip(track, clip, index) { _record("detectFacesForClip", arguments) }
    function exportSubtitleFile(track, clip, url) { _record("exportSubtitleFile", arguments) }
    function importSubtitleFileIntoClip(track, clip, url) { _record("importSubtitleFileIntoClip", arguments) }
    function previewSetAudioEffectParam() { _record("previewSetAudioEffectParam", arguments) }
    function previewSetClipKeyframe() { _record("previewSetClipKeyframe", arguments) }
    function previewSetClipMask() { _record("previewSetClipMask", arguments) }
    function previewSetClipSpeed() { _record("previewSetClipSpeed", arguments) }
    function previewSetTransitionParam() { _record("previewSetTransitionParam", arguments) }
    function removeAudioEffect() { _record("removeAudioEffect", arguments) }
    function removeClipKeyframe() { _record("removeClipKeyframe", arguments) }
    function removeEffect() { _record("removeEffect", arguments) }
    function removeTransition() { _record("removeTransition", arguments) }
    function resetClipTransform() { _record("resetClipTransform", arguments) }
    function setAudioEffectParam() { _record("setAudioEffectParam", arguments) }
    function setClipBlendMode() { _record("setClipBlendMode", arguments) }
    function setClipFade() { _record("setClipFade", arguments) }
    function setClipFadeCurve() { _record("setClipFadeCurve", arguments) }
    function setClipFlip() { _record("setClipFlip", arguments) }
    function setClipMask() { _record("setClipMask", arguments) }
    function setClipReverse() { _record("setClipReverse", arguments) }
    function setClipRotationSnap() { _record("setClipRotationSnap", arguments) }
    function setClipSpeed() { _record("setClipSpeed", arguments) }
    function setEffectParam() { _record("setEffectParam", arguments) }
    function setKeyframeInterpolation() { _record("setKeyframeInterpolation", arguments) }
    function setShapeStyle() { _record("setShapeStyle", arguments) }
    function setTransitionDuration() { _record("setTransitionDuration", arguments) }
    function setTransitionKind() { _record("setTransitionKind", arguments) }
    function setTransitionParam() { _record("setTransitionParam", arguments) }
    function toggleClipPropertyKeyframesEnabled() { _record("toggleClipPropertyKeyframesEnabled", arguments) }
}
