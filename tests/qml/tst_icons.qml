import QtQuick
import QtTest
import Tovel
import TovelTest

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: glyphComponent
        IconGlyph {}
    }

    ThemedTestCase {
        name: "Icons"

        readonly property string iconFolder: "qrc:/qt/qml/Tovel/resources/icons/"

        function test_mapNamesExistingFiles() {
            const files = TestSupport.entries(iconFolder)
            compare(files.length, 126, "icon files")
            const keys = Object.keys(Theme.icons)
            compare(keys.length, 101, "keys of the map")
            for (const key of keys)
                verify(files.indexOf(Theme.icons[key] + ".png") >= 0, key + " names " + Theme.icons[key])
            compare(Theme.icons.trash, "trash-2")
            compare(Theme.icons.sortByKind, "tags")
            compare(Theme.icons.mask, "square-dashed")
            compare(Theme.icons.x, "x")
            compare(Theme.icons.chevronDown, "chevron-down")
            compare(Theme.icons.check, "check")
        }

        // Every file, the map's and those named only by data, is a 48x48 white mask.
        function test_filesAreWhiteMasks() {
            for (const file of TestSupport.entries(iconFolder)) {
                const facts = TestSupport.imageFacts(iconFolder + file)
                compare(facts.width, 48, file)
                compare(facts.height, 48, file)
                compare(facts.depth, 32, file)
                verify(facts.hasAlpha, file)
                verify(facts.opaque > 20, file + " draws something")
                compare(facts.nonWhite, 0, file + ": pixels that show are white")
                compare(facts.unclean, 0, file + ": transparent pixels are (0, 0, 0, 0)")
            }
        }

        function test_decodedSize_data() {
            return [
                { tag: "16", iconSize: 16, decoded: 32 },
                { tag: "14.2 rounds up", iconSize: 14.2, decoded: 29 },
                { tag: "13.5", iconSize: 13.5, decoded: 27 },
                { tag: "12", iconSize: 12, decoded: 24 }
            ]
        }

        function test_decodedSize(data) {
            const glyph = createTemporaryObject(glyphComponent, root, { glyph: "play", iconSize: data.iconSize })
            compare(glyph.implicitWidth, data.iconSize)
            compare(glyph.implicitHeight, data.iconSize)
            tryCompare(glyph, "status", TintedIcon.Ready)
            compare(glyph.decodedSize, data.decoded)
        }

        function test_nothingToDraw_data() {
            return [
                { tag: "empty glyph", glyph: "", iconSize: 16 },
                { tag: "name without a file", glyph: "no-such-icon", iconSize: 16 },
                { tag: "size 0", glyph: "play", iconSize: 0 }
            ]
        }

        function test_nothingToDraw(data) {
            if (data.glyph === "no-such-icon")
                ignoreWarning(/no-such-icon/)
            const glyph = createTemporaryObject(glyphComponent, root,
                                                { glyph: data.glyph, iconSize: data.iconSize, iconColor: "#ff0000" })
            compare(glyph.implicitWidth, data.iconSize, "keeps its size")
            compare(glyph.status, data.glyph === "no-such-icon" ? TintedIcon.Error : TintedIcon.Null)
            compare(glyph.decodedSize, 0, "decodes nothing")
            TestSupport.waitForFrame(glyph)
            compare(redPixels(grabImage(glyph), Math.max(1, data.iconSize), Math.max(1, data.iconSize), "#ff0000"), 0,
                    "draws nothing")
        }

        function redPixels(shot, w, h, colour) {
            let n = 0
            for (let y = 0; y < h; ++y)
                for (let x = 0; x < w; ++x)
                    n += sameColor(shot.pixel(x, y), colour) ? 1 : 0
            return n
        }

        // The white mask takes the tint exactly where it covers the pixel fully.
        function test_grabShowsTint_data() {
            return [
                { tag: "red", colour: "#ff0000" },
                { tag: "primary", colour: Theme.primary },
                { tag: "muted", colour: Theme.mutedForeground }
            ]
        }

        function test_grabShowsTint(data) {
            const glyph = createTemporaryObject(glyphComponent, root, { glyph: "square", iconSize: 48, iconColor: data.colour })
            tryCompare(glyph, "status", TintedIcon.Ready)
            TestSupport.waitForFrame(glyph)
            const shot = grabImage(glyph)
            verify(redPixels(shot, 48, 48, data.colour) > 100, "pixels in the tint")
            // The middle of the square is empty: the window's background shows.
            verify(!sameColor(shot.pixel(24, 24), data.colour))
        }

        function test_colourChangeRepaintsSameShape() {
            const glyph = createTemporaryObject(glyphComponent, root, { glyph: "x", iconSize: 32, iconColor: "#ff0000" })
            tryCompare(glyph, "status", TintedIcon.Ready)
            TestSupport.waitForFrame(glyph)
            const before = redPixels(grabImage(glyph), 32, 32, "#ff0000")
            glyph.iconColor = "#0000ff"
            TestSupport.waitForFrame(glyph)
            const shot = grabImage(glyph)
            compare(redPixels(shot, 32, 32, "#0000ff"), before, "same coverage in the new colour, at once")
            compare(redPixels(shot, 32, 32, "#ff0000"), 0)
        }

        // The outline of a 16 px square drawn in a 64 x 40 item lies in the middle 16 x 16 pixels.
        function test_largerItemDrawsIconCentred() {
            const glyph = createTemporaryObject(glyphComponent, root,
                                                { glyph: "square", iconSize: 16, width: 64, height: 40, iconColor: "#ff0000" })
            tryCompare(glyph, "status", TintedIcon.Ready)
            TestSupport.waitForFrame(glyph)
            const shot = grabImage(glyph)
            let left = 64, right = -1, top = 40, bottom = -1
            for (let y = 0; y < 40; ++y)
                for (let x = 0; x < 64; ++x)
                    if (shot.red(x, y) > 128 && shot.green(x, y) < 100) {
                        left = Math.min(left, x); right = Math.max(right, x)
                        top = Math.min(top, y); bottom = Math.max(bottom, y)
                    }
            verify(left >= 24 && right <= 39, "columns " + left + " to " + right)
            verify(top >= 12 && bottom <= 27, "rows " + top + " to " + bottom)
            verify(right - left >= 10 && bottom - top >= 10, "the outline spans the icon")
        }
    }
}
