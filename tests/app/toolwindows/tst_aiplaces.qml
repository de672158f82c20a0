import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest
import TovelToolTest

// The places of the main window that offer an AI tool, in a build without a store (the real add-on
// manager, with no store address), over the real controller and ONNX Runtime: without models each
// names the folders the program searches for the tool's files and offers no download; with the
// stand-in models in those folders each tool's action is there and runs.
ToolTestCase {
    id: testCase
    name: "AiPlaces"

    property string video: ""

    SignalSpy { id: captionsDone; target: EditorState; signalName: "subtitleGenerationFinished" }
    SignalSpy { id: facesDone; target: EditorState; signalName: "faceDetectionFinished" }

    // Each place: the page that holds it, its guide, the download it replaces, the model's kind and
    // the tool's action.
    readonly property var places: [
        { name: "noise", panel: "properties", tab: "audio", guide: "denoiseFolderGuide", download: "denoiseInstallButton",
          kind: "denoise-model", action: "removeNoiseButton" },
        { name: "speech", panel: "properties", tab: "audio", guide: "speechFolderGuide", download: "speechInstallButton",
          kind: "whisper-model", action: "captionButton" },
        { name: "faces", panel: "properties", tab: "effects", guide: "faceFolderGuide", download: "faceInstallButton",
          kind: "face-model", action: "detectFacesButton" },
        { name: "cutout", panel: "properties", tab: "masks", guide: "cutOutFolderGuide", download: "cutOutInstallButton",
          kind: "sam2-model", action: "cutOutButton" },
        { name: "captions", panel: "assets", tab: "text", guide: "captionFolderGuide", download: "captionDownloadButton",
          kind: "whisper-model", action: "autoCaptionButton" }
    ]

    function initTestCase() {
        video = ToolFixtures.video(3, true)
        verify(video.length > 0)
        makeMain()
    }

    function cleanupTestCase() {
        ToolFixtures.useModels(true)
        announceModels()
        destroyMain()
    }

    function init() {
        verify(Addons.storeAvailable === false, "this build has no store")
        freshProject([video])
        const at = findClip(AssetLibrary.assetAt(0).name)
        verify(at !== null)
        EditorState.selectClip(at.track, at.clip)
    }

    function cleanup() {
        for (const name of ["denoiseWindow", "segmentationWindow"]) {
            const win = main.toolWindow(name)
            if (win)
                win.close()
        }
        tryVerify(() => !EditorState.denoising && !EditorState.subtitleGenerating && !EditorState.faceDetecting
                  && !EditorState.segmentEncoding, 60000, "no AI job runs")
    }

    // The add-on manager's announcement of each model's kind, as an install sends it: the places
    // read what is found again.
    function announceModels() {
        for (const kind of ["denoise-model", "whisper-model", "face-model", "sam2-model", "onnxruntime"])
            ToolFixtures.announceKind(kind)
    }

    // Shows the place's page by a click on its tab, and returns the page.
    function showPlace(place) {
        const panel = child(main, place.panel === "assets" ? "assetsPanel" : "propertiesPanel")
        const tab = child(panel, place.panel === "assets" ? "tab_" + place.tab : "tabButton_" + place.tab)
        reveal(tab)
        pointAt(tab)
        mouseClick(tab)
        tryVerify(() => (place.panel === "assets" ? panel.currentTab : panel.currentTabId) === place.tab, 5000,
                  "the " + place.tab + " page shows")
        TestSupport.waitForFrame(main.contentItem)
        return panel
    }

    // Scrolls the page that holds the item so that all of it is in view, as a user would before a click.
    function reveal(item) {
        let flick = item.parent
        while (flick && flick.contentY === undefined)
            flick = flick.parent
        if (!flick)
            return
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        if (top < flick.contentY || top + item.height > flick.contentY + flick.height)
            flick.contentY = Math.max(0, Math.min(top - Theme.spacingXl, flick.contentHeight - flick.height))
        TestSupport.waitForFrame(main.contentItem)
    }

    // The pointer travels to the item as a user's does, by way of an empty spot of the timeline:
    // the tooltip of the control it was resting on goes, and cannot take the next press.
    function pointAt(item) {
        mouseMove(main.contentItem, main.width / 2, main.height - Theme.spacing2xl)
        TestSupport.waitForFrame(main.contentItem)
        mouseMove(item)
        tryVerify(() => item.hovered, 5000, "the pointer is over " + item.objectName)
    }

    function paths(guide) {
        const found = []
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.objectName === "folderGuidePath")
                    found.push(c)
                walk(c)
            }
        }
        walk(guide)
        return found
    }

    function test_withoutModelsEachPlaceNamesItsFolders() {
        ToolFixtures.useModels(false)
        // A folder a user named with characters that look like markup: shown as typed.
        ToolFixtures.addSearchFolder("TOVEL_DENOISE_MODEL_DIR", "/srv/<b>models</b>")
        announceModels()
        for (const place of places) {
            const panel = showPlace(place)
            const guide = child(panel, place.guide)
            verify(guide.visible, place.name + ": the folder guide shows")
            reveal(guide)
            verify(!child(panel, place.download).visible, place.name + ": no download")
            verify(!child(panel, place.action).visible, place.name + ": no tool without its model")
            compare(guide.kind, place.kind)
            const search = EditorState.aiModelFolders(place.kind)
            compare(paths(guide).map(p => p.text), [search.userFolder].concat(search.folders.filter(f => f !== search.userFolder)),
                    place.name + ": the user's folder first")
            for (const p of paths(guide))
                compare(p.length, p.text.length, place.name + ": shown as typed: " + p.text)
            verify(child(guide, "folderGuideVariable").text.indexOf(search.variable) >= 0)
            verify(child(guide, "folderGuideTitle").text === "Downloads aren’t available in this version")
            // The pointer off the panels, so that no tooltip covers the picture; the colours of a
            // palette change ease in.
            mouseMove(main.contentItem, main.width / 2, main.height - Theme.spacing2xl)
            inBothPalettes(dark => {
                verify(TestSupport.waitForStill(main.contentItem), place.name + ": the colours settle")
                shoot(main, "aiplace-" + place.name + "-" + (dark ? "dark" : "light"))
            })
        }
    }

    function test_withModelsEachActionRuns() {
        ToolFixtures.useModels(true)
        announceModels()
        for (const place of places) {
            const panel = showPlace(place)
            const action = child(panel, place.action)
            verify(!child(panel, place.guide).visible, place.name + ": no guide")
            verify(!child(panel, place.download).visible, place.name + ": no download")
            verify(action.visible && action.enabled, place.name + ": the tool's action")
            captionsDone.clear()
            facesDone.clear()
            reveal(action)
            pointAt(action)
            mouseClick(action)
            if (place.name === "noise") {
                const win = main.toolWindow("denoiseWindow")
                tryVerify(() => win.visible && win.hasPreview && !EditorState.denoising, 60000, "the excerpts are cleaned")
                win.close()
            } else if (place.name === "speech" || place.name === "captions") {
                captionsDone.wait(60000)
                compare([captionsDone.signalArguments[0][0], captionsDone.signalArguments[0][1]], [true, "Subtitles generated"])
            } else if (place.name === "faces") {
                // The stand-in sees a face in the generated picture's colour bars.
                facesDone.wait(60000)
                verify(facesDone.signalArguments[0][0], facesDone.signalArguments[0][1])
                verify(String(facesDone.signalArguments[0][1]).startsWith("Face detection complete"))
            } else if (place.name === "cutout") {
                const win = main.toolWindow("segmentationWindow")
                tryVerify(() => win.visible && EditorState.segmentSessionActive, 10000)
                tryVerify(() => !EditorState.segmentEncoding && EditorState.segmentFrameSize.height > 0, 60000,
                          "the frame is encoded")
                verify(child(win, "modelLabel").text.indexOf("not installed") < 0)
                win.close()
            }
            // The job changed the timeline: the clip is selected again for the next place.
            const at = findClip(AssetLibrary.assetAt(0).name)
            EditorState.selectClip(at.track, at.clip)
        }
        compare(clipNames().filter(n => String(n).startsWith("Subtitles")).length, 2, "a caption clip from each place")
    }

    // The guide's texts in the place's page lie whole inside it, clear of its scroll bar.
    function guideTextsClear(guide, label) {
        let flick = guide.parent
        while (flick && flick.contentY === undefined)
            flick = flick.parent
        verify(flick !== null, label + ": the guide's page")
        const bar = flick.ScrollBar.vertical
        const right = flick.width - (bar && bar.visible ? bar.width : 0)
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (!c.visible)
                    continue
                if (c.contentWidth !== undefined && c.text !== undefined && String(c.text).length > 0) {
                    const at = c.mapToItem(flick, 0, 0)
                    verify(at.x + c.contentWidth <= right + 0.5, label + ": " + (c.objectName || c.text) + " runs to "
                           + (at.x + c.contentWidth) + " past " + right)
                    if (c.truncated !== undefined)
                        verify(!c.truncated, label + ": " + c.text + " is cut")
                }
                walk(c)
            }
        }
        walk(guide)
    }

    // At 1024x600, without a store and without models: each guide names the user's folder first,
    // says it is still to be made, and reads whole beside the page's scroll bar; making the folder
    // makes it and opens it, its path can be copied, and a stand-in model put there is found.
    function test_theUsersFolderAtASmallSize() {
        main.width = 1024
        main.height = 600
        tryVerify(() => main.contentItem.width === 1024 && main.contentItem.height === 600, 5000)
        ToolFixtures.useModels(false)
        announceModels()
        const noise = places[0]
        const search = EditorState.aiModelFolders(noise.kind)
        verify(search.userFolder.length > 0)
        ToolFixtures.removeFolder(search.userFolder)
        announceModels()
        ToolFixtures.clearOpenedUrls()
        try {
            for (const place of places) {
                const panel = showPlace(place)
                const guide = child(panel, place.guide)
                verify(guide.visible, place.name + ": the folder guide shows")
                reveal(guide)
                const user = EditorState.aiModelFolders(place.kind).userFolder
                compare(paths(guide)[0].text, user, place.name + ": the user's folder first")
                verify(child(guide, "folderGuideMissing").visible, place.name + ": the folder is still to be made")
                guideTextsClear(guide, place.name)
            }

            // Noise removal: make the folder and open it.
            const panel = showPlace(noise)
            const guide = child(panel, noise.guide)
            reveal(guide)
            mouseMove(main.contentItem, main.width / 2, main.height - Theme.spacing2xl)
            inBothPalettes(dark => shoot(main, "aiplace-folder-1024x600-" + (dark ? "dark" : "light")))
            const make = child(guide, "folderGuideOpen")
            reveal(make)
            pointAt(make)
            mouseClick(make)
            tryVerify(() => ToolFixtures.isFolder(search.userFolder), 5000, "the folder is made")
            compare(ToolFixtures.openedUrls(), [search.userFolderUrl], "and opened")
            tryVerify(() => toastTexts().some(t => t.startsWith("info") && t.indexOf(search.userFolder) >= 0), 3000,
                      "a toast names the folder: " + toastTexts().join("; "))
            tryVerify(() => !child(guide, "folderGuideMissing").visible, 3000, "no longer said to be missing")
            compare(make.text, "Open folder")
            mouseClick(make)
            compare(ToolFixtures.openedUrls(), [search.userFolderUrl, search.userFolderUrl], "opened again")

            const copy = child(guide, "folderGuideCopy")
            reveal(copy)
            pointAt(copy)
            mouseClick(copy)
            compare(ToolFixtures.clipboardText(), search.userFolder)

            // A stand-in model in the made folder is found.
            verify(!EditorState.denoiseAvailable())
            verify(ToolFixtures.copyStandin("deepfilternet3", search.userFolder, search.files))
            verify(EditorState.denoiseAvailable())
            ToolFixtures.announceKind(noise.kind)
            tryVerify(() => !guide.visible && child(panel, noise.action).visible, 5000, "the tool is offered")
        } finally {
            ToolFixtures.removeFolder(search.userFolder)
            announceModels()
            main.width = 1280
            main.height = 800
        }
    }
}
