import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The layout chooser: the sizes of each aspect and quality, the category switch keeping a template
// of the category, the nearest template when reopened from the settings (ties to the earlier one),
// the list's height, and what Continue and the two kinds of rejection do.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: dialogComponent
        LayoutChooserDialog {}
    }

    WindowTestCase {
        name: "LayoutChooser"

        property var dialog: null

        function prepare() {
            dialog = createTemporaryObject(dialogComponent, root)
        }

        function item(name) { return find(name, dialog.contentItem) }

        // A row of the template list, once the list has made it (at its next layout).
        function row(id) {
            tryVerify(() => findChild(dialog.contentItem, "template_" + id) !== null, 5000, "row " + id)
            return findChild(dialog.contentItem, "template_" + id)
        }

        function openFirst() {
            dialog.openChooser()
            tryCompare(dialog, "opened", true)
        }

        function test_sizes_data() {
            return [
                { tag: "16:9 4K", template: "yt_video", quality: "4k", w: 3840, h: 2160, pw: 88, ph: 49.5 },
                { tag: "16:9 1080p", template: "yt_video", quality: "1080p", w: 1920, h: 1080, pw: 88, ph: 49.5 },
                { tag: "16:9 720p", template: "fb_video", quality: "720p", w: 1280, h: 720, pw: 88, ph: 49.5 },
                { tag: "9:16 1080p", template: "yt_short", quality: "1080p", w: 1080, h: 1920, pw: 49.5, ph: 88 },
                { tag: "9:16 4K", template: "tiktok", quality: "4k", w: 2160, h: 3840, pw: 49.5, ph: 88 },
                { tag: "1:1 720p", template: "ig_post", quality: "720p", w: 720, h: 720, pw: 88, ph: 88 },
                { tag: "4:5 4K", template: "ig_feed", quality: "4k", w: 2160, h: 2700, pw: 70.4, ph: 88 },
                { tag: "4:5 720p", template: "ig_feed", quality: "720p", w: 720, h: 900, pw: 70.4, ph: 88 }
            ]
        }

        function test_sizes(data) {
            openFirst()
            dialog.templateId = data.template
            mouseClick(item("quality_" + data.quality))
            compare(dialog.outWidth, data.w)
            compare(dialog.outHeight, data.h)
            compare(item("sizeLine").text, data.w + "×" + data.h + " · " + dialog.aspect)
            fuzzyCompare(dialog.previewW, data.pw, 0.01)
            fuzzyCompare(dialog.previewH, data.ph, 0.01)
        }

        function test_firstLaunchStartsFromTheDefaults() {
            EditorState.projectSize = Qt.size(720, 720)
            dialog.templateId = "ig_feed"
            dialog.qualityId = "4k"
            openFirst()
            compare(dialog.activeCategory, "youtube")
            compare(dialog.templateId, "yt_video")
            compare(dialog.qualityId, "1080p")
            compare(item("sizeLine").text, "1920×1080 · 16:9")
            compare(dialog.rejectText, "Decide later")
            compare(dialog.closePolicy, Popup.NoAutoClose)
            compare(item("layoutIntro").text, "Pick a category, then a template and quality. You can change this anytime in Settings → Choose layout.")
        }

        function test_categories_data() {
            return [
                { tag: "Instagram from YT Short", start: "yt_short", clicks: ["instagram"], template: "ig_reel" },
                { tag: "back to YouTube", start: "yt_short", clicks: ["instagram", "youtube"], template: "yt_video" },
                { tag: "Facebook", start: "yt_video", clicks: ["facebook"], template: "fb_reel" },
                { tag: "TikTok", start: "yt_video", clicks: ["tiktok"], template: "tiktok" },
                { tag: "More", start: "yt_video", clicks: ["more"], template: "snapchat" },
                { tag: "the active category again", start: "yt_short", clicks: ["youtube"], template: "yt_short" }
            ]
        }

        function test_categories(data) {
            openFirst()
            mouseClick(row(data.start))
            mouseClick(item("quality_720p"))
            for (const id of data.clicks)
                mouseClick(item("category_" + id))
            compare(dialog.templateId, data.template)
            compare(dialog.qualityId, "720p", "the quality stays")
        }

        function test_theListHeight_data() {
            return [
                { tag: "YouTube", category: "youtube", height: 90, scrolls: false },
                { tag: "Instagram", category: "instagram", height: 178, scrolls: false },
                { tag: "Facebook", category: "facebook", height: 134, scrolls: false },
                { tag: "TikTok", category: "tiktok", height: 46, scrolls: false },
                { tag: "More", category: "more", height: 220, scrolls: true }
            ]
        }

        function test_theListHeight(data) {
            openFirst()
            mouseClick(item("category_" + data.category))
            compare(item("templateFrame").height, data.height)
            compare(item("templateList").interactive, data.scrolls)
        }

        function test_theNearestTemplate_data() {
            return [
                { tag: "1440×1080", w: 1440, h: 1080, template: "ig_post", category: "instagram", quality: "1080p" },
                { tag: "1080×1350", w: 1080, h: 1350, template: "ig_feed", category: "instagram", quality: "1080p" },
                { tag: "3840×2160", w: 3840, h: 2160, template: "yt_video", category: "youtube", quality: "4k" },
                { tag: "720×720", w: 720, h: 720, template: "ig_post", category: "instagram", quality: "720p" },
                { tag: "640×360", w: 640, h: 360, template: "ig_post", category: "instagram", quality: "720p" },
                { tag: "tie 4320×7680", w: 4320, h: 7680, template: "yt_video", category: "youtube", quality: "4k" },
                { tag: "tie 1500×1080", w: 1500, h: 1080, template: "yt_video", category: "youtube", quality: "1080p" }
            ]
        }

        function test_theNearestTemplate(data) {
            EditorState.projectSize = Qt.size(data.w, data.h)
            dialog.openFromSettings()
            tryCompare(dialog, "opened", true)
            compare(dialog.templateId, data.template)
            compare(dialog.activeCategory, data.category)
            compare(dialog.qualityId, data.quality)
            compare(dialog.rejectText, "Cancel")
        }

        // How it closes, and what reaches the project.
        function test_closing_data() {
            return [
                { tag: "Continue", settings: false, act: "accept", closes: true, calls: ["setProjectSetup", "markProjectLayoutChosen"] },
                { tag: "Return", settings: false, act: "return", closes: true, calls: ["setProjectSetup", "markProjectLayoutChosen"] },
                { tag: "Decide later", settings: false, act: "reject", closes: true, calls: [] },
                { tag: "Escape at first launch", settings: false, act: "escape", closes: false, calls: [] },
                { tag: "outside at first launch", settings: false, act: "outside", closes: false, calls: [] },
                { tag: "Escape from the settings", settings: true, act: "escape", closes: true, calls: [] },
                { tag: "outside from the settings", settings: true, act: "outside", closes: true, calls: [] }
            ]
        }

        function test_closing(data) {
            if (data.settings)
                dialog.openFromSettings()
            else
                dialog.openChooser()
            tryCompare(dialog, "opened", true)
            activate(root.Window.window)
            mouseClick(item("category_instagram"))
            mouseClick(item("quality_720p"))
            if (data.act === "accept")
                mouseClick(acceptButton(dialog))
            else if (data.act === "return")
                keyClick(Qt.Key_Return)
            else if (data.act === "reject")
                mouseClick(rejectButton(dialog))
            else if (data.act === "escape")
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, 5, 5)
            const names = EditorState.callNames()
            compare(names, data.calls)
            if (data.calls.length > 0)
                compare(Array.prototype.slice.call(EditorState.callsTo("setProjectSetup")[0].args), [720, 1280, 30])
            if (data.closes) {
                tryCompare(dialog, "visible", false)
            } else {
                wait(50)
                compare(dialog.visible, true)
            }
        }
    }
}
