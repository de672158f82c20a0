pragma Singleton
import QtQuick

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
    property var projectMetadata: ({ title: "", author: "", description: "" })
    property var tracks: []
    property real durationSeconds: 0
    property bool playing: false
    property var actions: defaultActions()
    property int draggingAssetIndex: -1
    property real playheadSeconds: 0
    property int selectedTrack: -1
    property int selectedClip: -1
    property var selectedClipData: ({})
    property string subtitleGenStatus: ""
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
        projectMetadata = ({ title: "", author: "", description: "" })
        tracks = []
        durationSeconds = 0
        playing = false
        actions = defaultActions()
        draggingAssetIndex = -1
        playheadSeconds = 0
        selectedTrack = -1
        selectedClip = -1
        selectedClipData = ({})
        subtitleGenStatus = ""
        canvasCropMode = false
        guidesEnabled = false
        guideType = "thirds"
        background = ({ kind: "color", color: "#ff000000", blurStrength: 20 })
        canvasWidth = 1920
        canvasHeight = 1080
        transitionCatalog = []
        transitionCategoryRows = []
        shapeRows = []
        stickerRows = []
        stickerCategoryRows = []
        emojiRows = []
        languageRows = [{ code: "", label: "Auto-detect" }]
        calls = []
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

    // ---- export
    function exportDefaultSettings() { _record("exportDefaultSettings", arguments); return ({ container: "mp4" }) }
    function exportSaveFilters(container) { return ["MP4 video (*.mp4)"] }
    function exportDefaultSuffix(container) { return "mp4" }
    function exportWithSettings(url, settings) { _record("exportWithSettings", arguments) }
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
    function suggestedProjectSetupForAsset(index) { return ({ width: 1080, height: 1920, fps: 25 }) }
    function setProjectSetup(width, height, fps) { _record("setProjectSetup", arguments) }
    function setProjectMetadata(title, author, description) { _record("setProjectMetadata", arguments) }
    function projectWidth() { return canvasWidth }
    function projectHeight() { return canvasHeight }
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
}
