import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest
import TovelPanelTest
import "qrc:/qt/qml/Tovel/components/assets/assetslogic.js" as AssetsLogic

// The real window over the real controller at laptop sizes and the smallest window: the effect
// browser's chip row follows the active category and the wheel, an import report with long file
// names reads whole, the preview's choosers and the export dialog's encoder list stay in reach.
// Screenshots of each, dark and light, go to the build's test output.
TestCase {
    id: testCase
    name: "WindowReachShots"
    when: windowShown

    FontMetrics { id: toastMetrics; font.family: Theme.fontFamily; font.pixelSize: Theme.fontSizeSm }

    function initTestCase() {
        EditorState.newProject()
        EditorState.markProjectLayoutChosen()
        const video = PanelFixtures.video(3, true)
        verify(video.length > 0)
        AssetLibrary.importUrls(["file://" + video])
        tryVerify(() => AssetLibrary.count === 1 && AssetLibrary.assetAt(0).thumbnailPath.length > 0, 20000)
        EditorState.addClipFromAsset(0)
    }

    function cleanupTestCase() {
        Theme._userOverride = false
    }

    function openWindow(width, height, dark) {
        Theme._userOverride = true
        Theme._userDarkMode = dark
        const component = Qt.createComponent("qrc:/qt/qml/Tovel/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        PanelFixtures.addImageProviders(testCase)
        const window = createTemporaryObject(component, null, { width: width, height: height })
        verify(window !== null)
        window.show()
        tryVerify(() => window.visible && window.width === width && window.height === height, 5000)
        TestSupport.waitForFrame(window.contentItem)
        return window
    }

    function shot(window, data, what) {
        verify(TestSupport.waitForStill(window.contentItem), "the window settles before the " + what + " picture")
        grabImage(window.contentItem).save(TestSupport.outputDir + "/reach-" + data.width + "x" + data.height + "-"
                                          + (data.dark ? "dark" : "light") + "-" + what + ".png")
    }

    function chipInView(strip, chip) {
        const x = chip.mapToItem(strip, 0, 0).x
        return x >= 0 && x + chip.width <= strip.width
    }

    function test_reach_data() {
        return [
            { tag: "1280x800 dark", width: 1280, height: 800, dark: true },
            { tag: "1280x800 light", width: 1280, height: 800, dark: false },
            { tag: "1366x768 dark", width: 1366, height: 768, dark: true },
            { tag: "900x560 light", width: 900, height: 560, dark: false }
        ]
    }

    function test_reach(data) {
        const window = openWindow(data.width, data.height, data.dark)
        const panel = findChild(window, "assetsPanel")

        // Effects: every category in turn has its chip in view; the last one for the picture.
        panel.showTab("effects")
        const effects = findChild(panel, "effectsPage")
        const strip = findChild(effects, "effectStrip")
        tryVerify(() => strip.width > 0 && strip.contentWidth > strip.width, 5000, "the chips overflow the strip at this size")
        for (const category of effects.categories) {
            effects.activeCategory = category.id
            const chip = findChild(strip, "effectChip_" + category.id)
            tryVerify(() => chipInView(strip, chip), 3000, category.label + " chip in view")
        }
        shot(window, data, "effects-last-category")
        // The wheel over the row slides it back to the start and on again.
        const atEnd = strip.contentX
        mouseWheel(strip, strip.width / 2, strip.height / 2, 0, 120)
        verify(strip.contentX < atEnd, "a wheel turn up slides the row back")
        mouseWheel(strip, strip.width / 2, strip.height / 2, 0, -120)
        compare(strip.contentX, atEnd)

        // The assets panel's Text tab shows its bar at rest where it scrolls.
        panel.showTab("text")
        const scroller = findChild(panel, "textScroller")
        TestSupport.waitForFrame(window.contentItem)
        if (scroller.contentHeight > scroller.height)
            compare(scroller.ScrollBar.vertical.policy, ScrollBar.AlwaysOn)
        shot(window, data, "text-tab")

        // An import report naming three files with long names, and its reasons, in three lines.
        const longName = "2026-06-14 wedding reception, second camera, take 14 (final colour grade) export"
        const outcome = AssetsLogic.importOutcome(4, 1, 0, [{ name: longName + ".mp4", reason: "no such file" },
                                                           { name: longName + ".mov", reason: "no such file" },
                                                           { name: longName + ".mkv", reason: "not a local file" }],
                                                 t => toastMetrics.advanceWidth(t))
        Toasts.post(outcome.severity, outcome.text)
        let card = null
        tryVerify(() => {
            const column = findChild(window, "toastColumn")
            for (let i = 0; column && i < column.children.length; ++i)
                if (column.children[i].message === outcome.text)
                    card = column.children[i]
            return card !== null
        }, 3000, "the report shows")
        const text = findChild(card, "toastMessage")
        verify(!text.truncated, "the report reads whole: " + outcome.text)
        shot(window, data, "import-report")
        Toasts.dismiss(card.toastId)

        // The preview's choosers with their longest choices.
        const quality = findChild(window, "previewQualityBox")
        const mode = findChild(window, "previewModeBox")
        EditorState.playback.previewQuality = "quarter"
        EditorState.playback.playbackMode = "quality"
        tryCompare(mode, "displayText", "Quality")
        tryCompare(quality, "displayText", "Quarter")
        TestSupport.waitForFrame(window.contentItem)
        verify(!quality.contentItem.truncated, "quality reads whole")
        verify(!mode.contentItem.truncated, "mode reads whole")
        shot(window, data, "preview-choosers")
        EditorState.playback.previewQuality = "full"
        EditorState.playback.playbackMode = "fast"

        // The export dialog's encoder list: inside the window, and the wheel scrolls it.
        const dialog = findChild(window, "exportDialog")
        dialog.openDialog()
        tryCompare(dialog, "opened", true)
        dialog.advancedOpen = true
        const combo = findChild(dialog.contentItem, "videoCodecCombo")
        tryVerify(() => combo.visible && combo.height > 0, 3000, "the encoder choice shows")
        shot(window, data, "export-dialog")
        combo.popup.open()
        tryCompare(combo.popup, "opened", true)
        const list = combo.popup.contentItem
        const top = list.parent.mapToItem(window.contentItem, 0, 0).y
        verify(top >= 0 && top + combo.popup.height <= window.height, "the list lies inside the window")
        shot(window, data, "export-encoders")
        if (list.contentHeight > list.height) {
            waitForItemPolished(list)
            mouseWheel(list, 40, 20, 0, -480)
            tryVerify(() => list.contentY > 0, 2000, "the wheel scrolls the encoder list")
            shot(window, data, "export-encoders-scrolled")
        }
        combo.popup.close()
        dialog.close()
        tryCompare(dialog, "visible", false)
    }
}
