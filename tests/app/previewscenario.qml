import QtQuick
import Tovel

// The real window with the real controller and engine, driven through the preview for the preview
// test (run by tovel_startup_probe --scripted): a generated clip is put on the timeline, then each
// step waits for its condition, records what it saw in `scenarioReport` and writes a screenshot.
// Arguments after the probe's own: --media <red-then-blue video> --out <folder> [--size WxH].
Main {
    id: main

    property string scenarioReport: "{}"
    property var _report: ({ steps: [] })
    readonly property var _args: Qt.application.arguments
    function _arg(name, fallback) {
        const i = _args.indexOf(name)
        return i >= 0 && i + 1 < _args.length ? _args[i + 1] : fallback
    }
    readonly property string _out: _arg("--out", "/tmp")
    readonly property string _mode: _args.indexOf("--light") >= 0 ? "light" : "dark"

    Component.onCompleted: {
        const size = _arg("--size", "1280x800").split("x")
        main.width = Number(size[0])
        main.height = Number(size[1])
    }

    function _find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = _find(kids[i], name)
            if (found)
                return found
        }
        return null
    }
    function _note(key, value) {
        _report[key] = value
        scenarioReport = JSON.stringify(_report)
    }
    function _rect(item) {
        const p = item.mapToItem(null, 0, 0)
        return [p.x, p.y, item.width, item.height]
    }

    // The steps: each waits for `until` (up to 20 s), then runs `then`; a step may grab the window.
    property int _step: 0
    property int _waited: 0
    property int _frames: 0

    Connections {
        target: EditorState.playback
        function onCurrentFrameChanged() { main._frames++ }
    }

    function _shot(name, next) {
        // Two frames' time for the scene graph to take the state, then the grab.
        main._pendingShot = { name: name, next: next }
        shotDelay.restart()
    }
    property var _pendingShot: null
    // A path here is grabbed by the probe, which empties it once the picture is saved.
    property string shotRequest: ""
    Timer {
        id: shotDelay
        interval: 250
        onTriggered: {
            main.shotRequest = main._out + "/" + main._pendingShot.name + "-" + main._mode + ".png"
            shotWait.start()
        }
    }
    Timer {
        id: shotWait
        interval: 20
        repeat: true
        onTriggered: {
            if (main.shotRequest !== "")
                return
            stop()
            main._report.steps.push(main._pendingShot.name)
            main._note("steps", main._report.steps)
            main._pendingShot.next()
        }
    }

    Timer {
        id: driver
        interval: 50
        repeat: true
        running: true
        onTriggered: {
            if (main._step >= main._steps.length) {
                stop()
                main._note("done", true)
                Qt.quit()
                return
            }
            const step = main._steps[main._step]
            main._waited += interval
            if (!step.until() && main._waited < 20000)
                return
            if (!step.until())
                main._note("timedOut", step.name)
            main._waited = 0
            stop()
            step.then(function () {
                main._step++
                driver.start()
            })
        }
    }

    function _canvas() { return _find(main.contentItem, "previewCanvas") }
    function _overlay() { return _find(main.contentItem, "transformOverlay") }
    function _textRow() {
        const rows = EditorState.previewClipsAtPlayhead()
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].kind === "text")
                return rows[i]
        return null
    }
    property int _framesAtMark: 0
    // After a change, the first composite to arrive may have begun before it; one more asked for
    // once that one is in is of the changed project.
    function _settle(name) {
        return { name: name, until: () => main._frames > main._framesAtMark, then: function (next) {
            main._framesAtMark = main._frames
            next()
        } }
    }
    // A composite asked for again while one runs may fold into it: ask again each second until one
    // arrives.
    function _settled() {
        if (main._frames > main._framesAtMark)
            return true
        if (main._waited > 0 && main._waited % 1000 === 0)
            EditorState.playback.refreshFrame()
        return false
    }

    property var _steps: [
        { name: "import", until: () => true, then: function (next) {
            EditorState.markProjectLayoutChosen()
            AssetLibrary.importUrls([EditorState.fileUrl(main._arg("--media", ""))])
            next()
        } },
        { name: "asset", until: () => AssetLibrary.count > 0 && !AssetLibrary.assetAt(0).reading, then: function (next) {
            main._framesAtMark = main._frames
            EditorState.addClipFromAssetAt(0, 0, 0)
            EditorState.playheadSeconds = 0.5
            EditorState.guidesEnabled = true
            EditorState.guideType = "thirds"
            next()
        } },
        _settle("clip"),
        { name: "red", until: () => main._settled() && EditorState.durationSeconds > 1.5, then: function (next) {
            EditorState.clearSelection()
            main._note("canvas", main._rect(main._canvas()))
            main._note("projectSize", [EditorState.projectWidth(), EditorState.projectHeight()])
            main._shot("composite-thirds", next)
        } },
        { name: "paused seek", until: () => true, then: function (next) {
            main._framesAtMark = main._frames
            EditorState.playheadSeconds = 1.5
            next()
        } },
        _settle("seek"),
        { name: "blue", until: () => main._settled(), then: function (next) {
            EditorState.guidesEnabled = false
            main._shot("paused-seek", next)
        } },
        { name: "edit", until: () => true, then: function (next) {
            // Half the picture moved off the canvas to the right.
            main._framesAtMark = main._frames
            EditorState.beginPreviewDrag()
            EditorState.previewSetClipPosition(0, 0, EditorState.projectWidth() / 2, 0)
            EditorState.commitPreviewDrag()
            next()
        } },
        _settle("edit"),
        { name: "after edit", until: () => main._settled(), then: function (next) {
            main._shot("after-edit", function () {
                EditorState.undo()
                next()
            })
        } },
        { name: "title", until: () => true, then: function (next) {
            EditorState.addTextClip("Rotated title", 0)
            next()
        } },
        { name: "rotate", until: () => main._textRow() !== null, then: function (next) {
            const row = main._textRow()
            EditorState.selectClip(row.track, row.clip)
            EditorState.beginPreviewDrag()
            EditorState.previewSetClipRotation(row.track, row.clip, -12)
            EditorState.commitPreviewDrag()
            main._note("titleRow", [row.track, row.clip])
            next()
        } },
        { name: "handles", until: () => main._find(main._overlay(), "rotationGrip") !== null, then: function (next) {
            main._shot("rotated-title", next)
        } },
        { name: "inline edit", until: () => true, then: function (next) {
            const row = main._textRow()
            const box = main._find(main._overlay(), "transformBox_" + row.track + ":" + row.clip)
            box.enterEdit()
            const editor = main._find(box, "inlineEditor")
            editor.text = "Edited in place"
            main._note("liveText", EditorState.clipAt(row.track, row.clip).textContent)
            main._shot("inline-editing", function () {
                box.commitEdit()
                const clip = EditorState.clipAt(row.track, row.clip)
                main._note("committed", [clip.textContent, clip.name])
                EditorState.undo()
                main._note("undone", EditorState.clipAt(row.track, row.clip).textContent)
                EditorState.redo()
                next()
            })
        } },
        { name: "crop", until: () => true, then: function (next) {
            EditorState.clearSelection()
            EditorState.canvasCropMode = true
            main._shot("crop-overlay", function () {
                // The frame's right edge pulled in to 1600 project pixels, then Apply.
                const crop = main._find(main.contentItem, "cropOverlay")
                crop.cropW = 1600
                main._find(crop, "cropApplyButton").clicked()
                main._note("cropped", [EditorState.projectWidth(), EditorState.projectHeight(), EditorState.canvasCropMode])
                EditorState.undo()
                main._note("cropUndone", EditorState.projectWidth())
                next()
            })
        } },
        { name: "switches", until: () => true, then: function (next) {
            const quality = main._find(main.contentItem, "previewQualityBox")
            quality.currentIndex = 1
            quality.activated(1)
            const mode = main._find(main.contentItem, "previewModeBox")
            mode.currentIndex = 1
            mode.activated(1)
            main._note("engineOptions", [EditorState.playback.previewQuality, EditorState.playback.playbackMode])
            quality.currentIndex = 0
            quality.activated(0)
            mode.currentIndex = 0
            mode.activated(0)
            next()
        } },
        { name: "fullscreen", until: () => true, then: function (next) {
            main._framesAtMark = main._frames
            main._find(main.contentItem, "fullscreenButton").clicked()
            next()
        } },
        _settle("fullscreen"),
        { name: "fullscreen frame", until: () => main._settled(), then: function (next) {
            main._shot("fullscreen-preview", function () {
                main._note("fullscreen", main.previewFullscreen)
                main.togglePreviewFullscreen()
                next()
            })
        } },
        { name: "play", until: () => true, then: function (next) {
            EditorState.playheadSeconds = 0
            main._note("playStart", EditorState.playheadSeconds)
            main._find(main.contentItem, "previewPlayButton").clicked()
            next()
        } },
        { name: "playing", until: () => EditorState.playheadSeconds > 0.5, then: function (next) {
            main._note("playedTo", EditorState.playheadSeconds)
            main._note("wasPlaying", EditorState.playing)
            EditorState.playing = false
            next()
        } },
    ]
}
