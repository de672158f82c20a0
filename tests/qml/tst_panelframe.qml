import QtQuick
import QtTest
import Tovel

// The panel frame and the caption label: the surface, children filling and clipped to it, and the
// label's tones and sizes, compared exactly.
Item {
    id: root
    width: 600
    height: 400

    Component { id: frameComponent; PanelFrame { x: 10; y: 10; width: 200; height: 120 } }
    Component { id: labelComponent; ThemedLabel { text: "Caption" } }

    ThemedTestCase {
        name: "PanelFrame"

        function test_frame() {
            const frame = createTemporaryObject(frameComponent, root)
            compareColor(frame.color, Theme.panelBackground)
            compareColor(frame.border.color, Theme.panelBorder)
            compare(frame.border.width, 1)
            compare(frame.radius, Theme.radiusSm)
            compare(frame.clip, true)
            // Only the surface and its border without children.
            const image = grabImage(frame)
            verify(sameColor(image.pixel(100, 60), Theme.panelBackground))
            verify(sameColor(image.pixel(100, 0), Theme.panelBorder))
        }

        function test_childrenFillTheFrame() {
            const frame = Qt.createQmlObject("import QtQuick; import Tovel; PanelFrame { x: 10; y: 10; width: 200; height: 120;"
                                             + " Rectangle { objectName: 'child'; anchors.fill: parent; color: '#ff0000' }"
                                             + " Rectangle { objectName: 'wide'; x: 150; width: 300; height: 20; color: '#00ff00' } }", root)
            const child = findChild(frame, "child")
            compare(child.width, 200)
            compare(child.height, 120)
            compare(child.mapToItem(frame, 0, 0).x, 0, "no inset for the border")
            const image = grabImage(root)
            // The child covers the border band; what lies past the frame is clipped.
            verify(sameColor(image.pixel(105, 70), "#ff0000"))
            verify(sameColor(image.pixel(100, 10), "#ff0000"))
            verify(sameColor(image.pixel(190, 15), "#00ff00"))
            verify(!sameColor(image.pixel(250, 15), "#00ff00"), "clipped at the frame's edge")
            frame.destroy()
        }

        function test_tone_data() {
            return [
                { tag: "default", tone: "default", colour: Theme.panelForeground },
                { tag: "muted", tone: "muted", colour: Theme.mutedForeground },
                { tag: "Default", tone: "Default", colour: Theme.mutedForeground },
                { tag: "empty", tone: "", colour: Theme.mutedForeground }
            ]
        }

        function test_tone(data) {
            const label = createTemporaryObject(labelComponent, root, { tone: data.tone })
            compareColor(label.color, data.colour)
        }

        function test_size_data() {
            return [
                { tag: "base", size: "base", pixels: Theme.fontSizeBase },
                { tag: "sm", size: "sm", pixels: Theme.fontSizeSm },
                { tag: "xs", size: "xs", pixels: Theme.fontSizeXs },
                { tag: "SM", size: "SM", pixels: Theme.fontSizeXs },
                { tag: "empty", size: "", pixels: Theme.fontSizeXs }
            ]
        }

        function test_size(data) {
            const label = createTemporaryObject(labelComponent, root, { size: data.size })
            compare(label.font.pixelSize, data.pixels)
            compare(label.font.family, Theme.fontFamily)
        }

        function test_labelDefaultsAndOverrides() {
            const label = createTemporaryObject(labelComponent, root)
            compare(label.tone, "muted")
            compare(label.size, "xs")
            compare(label.wrapMode, Text.WordWrap)
            const explicit = createTemporaryObject(labelComponent, root, { color: "#e91616", tone: "default" })
            compareColor(explicit.color, "#e91616")
            explicit.tone = "muted"
            compareColor(explicit.color, "#e91616", "an explicit colour replaces the tone rule")
        }

        function test_labelWrapsOnlyWithAWidth() {
            const label = createTemporaryObject(labelComponent, root, { text: "A caption long enough to need several lines when narrow" })
            compare(label.lineCount, 1)
            const oneLine = label.height
            label.width = 80
            verify(label.lineCount > 1)
            verify(label.height > oneLine)
        }

        function test_theThemeRestylesThemAtOnce() {
            const frame = createTemporaryObject(frameComponent, root)
            const label = createTemporaryObject(labelComponent, root, { tone: "default" })
            Theme.toggleDarkMode()
            compare(Theme.darkMode, false)
            compareColor(frame.color, Theme.panelBackground)
            compareColor(frame.color, "#f9fafb")
            compareColor(label.color, "#212121")
        }
    }
}
