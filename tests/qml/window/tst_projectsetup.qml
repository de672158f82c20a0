import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel

// The project setup for the first picture: the suggestion at opening (a rotated video too), the
// aspect chips and fields keeping or leaving a ratio, Reset, Create running the held-back addition
// while Cancel drops it, and Create taking what a field shows typed.
Item {
    id: root
    width: 1280
    height: 800

    Component {
        id: dialogComponent
        ProjectSetupDialog {}
    }

    WindowTestCase {
        name: "ProjectSetup"

        property var dialog: null
        property int runs: 0

        function prepare() {
            dialog = createTemporaryObject(dialogComponent, root)
            runs = 0
        }

        function item(name) { return find(name, dialog.contentItem) }

        function openWith(suggestion) {
            EditorState.setupSuggestion = suggestion
            dialog.openForAsset(3, () => { runs += 1 })
            tryCompare(dialog, "opened", true)
            activate(root.Window.window)
        }

        function type(field, text) {
            const f = item(field)
            f.forceActiveFocus()
            f.selectAll()
            for (const ch of text)
                keyClick(ch)
            keyClick(Qt.Key_Tab)
        }

        // The controller's suggestions for the edge cases of the first file.
        function test_theSuggestion_data() {
            return [
                { tag: "landscape video", s: { width: 1920, height: 1080, fps: 30, aspect: "16:9", name: "walk.mp4" }, mode: "16:9", w: 1920, h: 1080, fps: 30 },
                { tag: "rotated video", s: { width: 1080, height: 1920, fps: 30, aspect: "9:16", name: "phone.mp4" }, mode: "9:16", w: 1080, h: 1920, fps: 30 },
                { tag: "square image", s: { width: 1000, height: 1000, fps: 30, aspect: "1:1", name: "a.png" }, mode: "1:1", w: 1000, h: 1000, fps: 30 },
                { tag: "odd image", s: { width: 1000, height: 700, fps: 30, aspect: "source", name: "b.png" }, mode: "source", w: 1000, h: 700, fps: 30 },
                { tag: "no picture size", s: { width: 1920, height: 1080, fps: 25, aspect: "custom", name: "c.mp4" }, mode: "custom", w: 1920, h: 1080, fps: 25 },
                { tag: "empty suggestion", s: {}, mode: "source", w: 1920, h: 1080, fps: 30 }
            ]
        }

        function test_theSuggestion(data) {
            openWith(data.s)
            compare(dialog.aspectMode, data.mode)
            compare(item("aspect_" + data.mode).selected, true)
            compare(item("widthField").text, String(data.w))
            compare(item("heightField").text, String(data.h))
            compare(item("fpsField").text, String(data.fps))
            compare(item("setupSummary").text, "Video: " + data.w + "×" + data.h + ", " + data.fps + " frames per second")
            compare(item("setupIntro").text, data.s.name
                    ? "First clip “" + data.s.name + "”. Choose the video size before it is placed."
                    : "Choose the video size before adding your first clip.")
        }

        function test_chipsAndFields_data() {
            const landscape = { width: 1920, height: 1080, fps: 30, aspect: "16:9", name: "walk.mp4" }
            return [
                { tag: "16:9 keeps the ratio on a width", steps: [["width", "1280"]], w: 1280, h: 720, mode: "16:9" },
                { tag: "a height then leaves it", steps: [["width", "1280"], ["height", "700"]], w: 1280, h: 700, mode: "custom" },
                { tag: "9:16 from a wide canvas", steps: [["chip", "9:16"]], w: 1920, h: 3413, mode: "9:16" },
                { tag: "4:3", steps: [["chip", "4:3"]], w: 1920, h: 1440, mode: "4:3" },
                { tag: "1:1", steps: [["chip", "1:1"]], w: 1920, h: 1920, mode: "1:1" },
                { tag: "Match clip then a width", steps: [["chip", "source"], ["width", "1600"]], w: 1600, h: 1080, mode: "custom" },
                { tag: "Reset keeps an edited rate", steps: [["chip", "1:1"], ["fps", "50"], ["reset"]], w: 1920, h: 1080, mode: "source", fps: 50 },
                { tag: "fields follow a chip after an edit", steps: [["height", "900"], ["chip", "16:9"]], w: 1920, h: 1080, mode: "16:9" }
            ].map(row => Object.assign({ s: landscape }, row))
        }

        function test_chipsAndFields(data) {
            openWith(data.s)
            for (const step of data.steps) {
                if (step[0] === "chip")
                    mouseClick(item("aspect_" + step[1]))
                else if (step[0] === "reset")
                    mouseClick(item("resetButton"))
                else
                    type(step[0] + "Field", step[1])
            }
            compare(dialog.outWidth, data.w)
            compare(dialog.outHeight, data.h)
            compare(dialog.aspectMode, data.mode)
            compare(item("widthField").text, String(data.w))
            compare(item("heightField").text, String(data.h))
            compare(dialog.outFps, data.fps ? data.fps : 30)
        }

        function test_closing_data() {
            return [
                { tag: "Create", act: "accept", runs: 1, calls: ["setProjectSetup", "markProjectLayoutChosen"] },
                { tag: "Return", act: "return", runs: 1, calls: ["setProjectSetup", "markProjectLayoutChosen"] },
                { tag: "Cancel", act: "reject", runs: 0, calls: [] },
                { tag: "Escape", act: "escape", runs: 0, calls: [] },
                { tag: "press outside", act: "outside", runs: 0, calls: [] }
            ]
        }

        function test_closing(data) {
            openWith({ width: 1080, height: 1920, fps: 25, aspect: "9:16", name: "phone.mp4" })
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
            tryCompare(dialog, "visible", false)
            compare(runs, data.runs)
            compare(EditorState.callNames(), data.calls)
            if (data.runs > 0)
                compare(Array.prototype.slice.call(EditorState.callsTo("setProjectSetup")[0].args), [1080, 1920, 25])
            compare(dialog.pendingRunner, null)
        }

        // A value still being typed in a field (its field keeps the focus) is what Create takes,
        // however the dialog is accepted: the Create button, Return or Enter.
        function test_createTakesTheTypedValue_data() {
            const rows = []
            const typed = [
                { field: "widthField", text: "1280", args: [1280, 720, 30] },
                { field: "heightField", text: "700", args: [1920, 700, 30] },
                { field: "fpsField", text: "25", args: [1920, 1080, 25] },
                { field: "fpsField", text: "500", args: [1920, 1080, 240] }
            ]
            for (const t of typed) {
                for (const act of ["Create", "Return", "Enter"])
                    rows.push(Object.assign({ tag: t.field + " " + t.text + ", " + act, act: act }, t))
            }
            return rows
        }

        function test_createTakesTheTypedValue(data) {
            openWith({ width: 1920, height: 1080, fps: 30, aspect: "16:9", name: "walk.mp4" })
            const f = item(data.field)
            f.forceActiveFocus()
            f.selectAll()
            for (const ch of data.text)
                keyClick(ch)
            verify(f.activeFocus)
            if (data.act === "Create")
                mouseClick(acceptButton(dialog))
            else
                keyClick(data.act === "Return" ? Qt.Key_Return : Qt.Key_Enter)
            tryCompare(dialog, "visible", false)
            compare(runs, 1)
            compare(EditorState.callsTo("setProjectSetup").length, 1)
            compare(Array.prototype.slice.call(EditorState.callsTo("setProjectSetup")[0].args), data.args)
        }

        // The summary follows a value while it is typed, before the field loses the focus, and
        // reads what the field then commits (and Create applies): a width keeps a chosen ratio, an
        // entry out of range is taken at its bound, text that is no number changes nothing.
        function test_summaryFollowsTheTypedValue_data() {
            const landscape = { width: 1920, height: 1080, fps: 30, aspect: "16:9", name: "walk.mp4" }
            const odd = { width: 1000, height: 700, fps: 30, aspect: "source", name: "b.png" }
            return [
                { tag: "a rate", s: landscape, field: "fpsField", text: "25", shows: [1920, 1080, 25] },
                { tag: "a width in 16:9", s: landscape, field: "widthField", text: "1280", shows: [1280, 720, 30] },
                { tag: "a width in Match clip", s: odd, field: "widthField", text: "1600", shows: [1600, 700, 30] },
                { tag: "a height", s: landscape, field: "heightField", text: "700", shows: [1920, 700, 30] },
                { tag: "a rate above the range", s: landscape, field: "fpsField", text: "500", shows: [1920, 1080, 240] },
                { tag: "not a number", s: landscape, field: "fpsField", text: "abc", shows: [1920, 1080, 30] },
                { tag: "the width typed again", s: landscape, field: "widthField", text: "1920", shows: [1920, 1080, 30] }
            ]
        }
        function test_summaryFollowsTheTypedValue(data) {
            openWith(data.s)
            const summary = item("setupSummary")
            const f = item(data.field)
            f.forceActiveFocus()
            f.selectAll()
            for (const ch of data.text)
                keyClick(ch)
            verify(f.activeFocus, "the field still has the focus")
            const expected = "Video: " + data.shows[0] + "×" + data.shows[1] + ", " + data.shows[2] + " frames per second"
            compare(summary.text, expected, "while typing")
            keyClick(Qt.Key_Tab)
            verify(!f.activeFocus)
            compare(summary.text, expected, "once committed")
            compare([dialog.outWidth, dialog.outHeight, dialog.outFps], data.shows)
        }

        // Return commits the width still being typed before Create reads it.
        function test_returnCommitsTheTypedWidth() {
            openWith({ width: 1920, height: 1080, fps: 30, aspect: "16:9", name: "walk.mp4" })
            const f = item("widthField")
            f.forceActiveFocus()
            f.selectAll()
            for (const ch of "1280")
                keyClick(ch)
            keyClick(Qt.Key_Return)
            compare(Array.prototype.slice.call(EditorState.callsTo("setProjectSetup")[0].args), [1280, 720, 30])
        }
    }
}
