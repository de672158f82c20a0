import QtQuick
import QtTest
import Tovel
import TovelTest

// The font picker against the recording controller: the system-fonts state with the font-pack
// offer, one header per catalogue category, a rebuild on a change of the fonts only, the key steps
// and their ends, and the keys it leaves to its parent while the list is closed.
Item {
    id: root
    width: 400
    height: 460

    property string hostFamily: ""
    property var picks: []
    property int parentKeys: 0

    Component {
        id: pickerComponent
        FocusScope {
            width: 300
            height: 30
            Keys.onPressed: (event) => { root.parentKeys += 1 }
            property alias picker: picker
            FontPicker {
                id: picker
                width: 300
                family: root.hostFamily
                onFamilyPicked: (family) => root.picks = root.picks.concat([family])
            }
        }
    }

    WindowTestCase {
        id: testCase
        name: "FontPicker"

        property var host: null
        property var picker: null

        function catalogue() {
            const row = (family, category, label) => ({ id: family.toLowerCase(), family: family, qtFamily: "DejaVu Sans",
                                                        category: category, categoryLabel: label, weights: [400, 700],
                                                        hasItalic: true })
            return [row("Inter", "clean", "Clean & Minimal"), row("Montserrat", "clean", "Clean & Minimal"),
                    row("Playfair", "editorial", "Classy & Editorial"), row("Anton", "impact", "High-Impact & Bold"),
                    row("Bangers", "playful", "Creative & Playful")]
        }

        function prepare() {
            root.hostFamily = ""
            root.picks = []
            root.parentKeys = 0
            EditorState.fontCatalogRows = catalogue()
            host = createTemporaryObject(pickerComponent, root)
            picker = host.picker
        }

        function model() { return find("fontPickerList", picker).model }
        function names() {
            const out = []
            for (let i = 0; i < model().count; ++i)
                out.push(model().get(i).name)
            return out
        }
        function openedHeaders() {
            const list = find("fontPickerList", picker)
            const headers = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const item = list.contentItem.children[i]
                if (item.objectName === "fontSectionHeader" && item.visible)
                    headers.push(item)
            }
            headers.sort((a, b) => a.y - b.y)
            return headers.map(h => h.section)
        }

        function test_systemFontsWithTheOffer() {
            EditorState.fontCatalogRows = []
            picker.rebuild()
            verify(picker.usingSystemFonts)
            compare(model().count, Qt.fontFamilies().length)
            compare(model().get(0).group, "System fonts")
            const popup = find("fontPickerPopup", picker)
            popup.open()
            tryVerify(() => popup.opened)
            const offer = find("fontPackOffer", picker)
            verify(offer.visible)
            compare(offer.height, 40)
            compare(JSON.stringify(openedHeaders()), JSON.stringify(["System fonts"]))
            popup.close()
        }

        function test_headersFromTheCatalogueAndRebuilds() {
            verify(!picker.usingSystemFonts)
            const popup = find("fontPickerPopup", picker)
            popup.open()
            tryVerify(() => popup.opened)
            compare(JSON.stringify(openedHeaders()),
                    JSON.stringify(["Clean & Minimal", "Classy & Editorial", "High-Impact & Bold", "Creative & Playful"]))
            compare(find("fontPackOffer", picker).height, 0)
            popup.close()
            // Another kind of content changes nothing; the fonts rebuild the list.
            EditorState.fontCatalogRows = []
            Addons.kindChanged("stickers")
            Addons.kindChanged("onnxruntime")
            compare(names().length, 5)
            Addons.kindChanged("fonts")
            verify(picker.usingSystemFonts)
            EditorState.fontCatalogRows = catalogue().slice(0, 1)
            Addons.kindChanged("fonts")
            compare(JSON.stringify(names()), JSON.stringify(["Inter"]))
            verify(!picker.usingSystemFonts)
        }

        function test_keySteps_data() {
            return [
                { tag: "Down from the middle", family: "Montserrat", key: Qt.Key_Down, picks: ["Playfair"] },
                { tag: "Up from the middle", family: "Montserrat", key: Qt.Key_Up, picks: ["Inter"] },
                { tag: "Up on the first row", family: "Inter", key: Qt.Key_Up, picks: [] },
                { tag: "Down on the last row", family: "Bangers", key: Qt.Key_Down, picks: [] },
                { tag: "Down with a family not in the list", family: "Comic", key: Qt.Key_Down, picks: ["Inter"] },
                { tag: "Up with a family not in the list", family: "Comic", key: Qt.Key_Up, picks: ["Bangers"] },
                { tag: "letter case matters", family: "inter", key: Qt.Key_Down, picks: ["Inter"] }
            ]
        }
        function test_keySteps(data) {
            root.hostFamily = data.family
            picker.forceActiveFocus()
            keyClick(data.key)
            compare(JSON.stringify(root.picks), JSON.stringify(data.picks))
            compare(root.parentKeys, 0, "the arrows are the picker's")
            keyClick(data.key)
            compare(root.picks.length, data.picks.length * 2, "the host kept its family: the same step again")
        }

        function test_closingKeysOnlyWhileOpen_data() {
            return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Enter", key: Qt.Key_Enter },
                    { tag: "Escape", key: Qt.Key_Escape }]
        }
        function test_closingKeysOnlyWhileOpen(data) {
            picker.forceActiveFocus()
            const popup = find("fontPickerPopup", picker)
            popup.open()
            tryVerify(() => popup.opened)
            keyClick(data.key)
            tryVerify(() => !popup.visible)
            compare(root.parentKeys, 0)
            keyClick(data.key)
            compare(root.parentKeys, 1, "closed: the key goes on to the parent")
        }

        function test_buttonText() {
            compare(find("fontPickerLabel", picker).text, "Select a font")
            compare(find("fontPickerLabel", picker).font.family, Theme.fontFamily)
            root.hostFamily = "Playfair"
            compare(find("fontPickerLabel", picker).text, "Playfair")
            compare(find("fontPickerLabel", picker).font.family, "Playfair")
        }

        function test_rowClickPicksAndKeepsFocus() {
            root.hostFamily = "Inter"
            mouseClick(find("fontPickerButton", picker))
            const popup = find("fontPickerPopup", picker)
            tryVerify(() => popup.opened)
            const list = find("fontPickerList", picker)
            let target = null
            for (let i = 0; i < list.contentItem.children.length; ++i)
                if (list.contentItem.children[i].name === "Anton")
                    target = list.contentItem.children[i]
            verify(target !== null)
            mouseClick(target)
            compare(JSON.stringify(root.picks), "[\"Anton\"]")
            tryVerify(() => !popup.visible)
            verify(picker.activeFocus)
            compareColor(find("fontPickerButton", picker).border.color, Theme.primary)
        }
    }
}
