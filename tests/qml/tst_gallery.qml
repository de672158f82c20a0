import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// Every control in its main states and a stack of toasts, written as screenshots in dark and
// light mode to <build>/test-output/qml_tests, plus a sheet of every icon.
Item {
    id: root
    width: 1120
    height: 820

    Rectangle {
        id: page
        anchors.fill: parent
        color: Theme.appBackground

        Rectangle {
            id: panel
            x: 16
            y: 16
            width: 760
            height: parent.height - 32
            radius: Theme.radiusMd
            color: Theme.panelBackground
            border.width: Theme.borderWidth
            border.color: Theme.panelBorder

            Column {
                x: Theme.spacing2xl
                y: Theme.spacing2xl
                spacing: Theme.spacingXl

                component Caption: Text {
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeXs
                    width: 110
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                }

                Row {
                    spacing: Theme.spacingLg
                    Caption { text: "Icon glyphs" }
                    Repeater {
                        model: ["scissors", "undo", "redo", "trash-2", "magnet", "play", "pause", "volume-2", "eye-off", "wand-sparkles", "settings", "folder"]
                        IconGlyph { glyph: modelData; iconSize: Theme.iconSizeBase; anchors.verticalCenter: parent.verticalCenter }
                    }
                    IconGlyph { glyph: "circle-check"; iconColor: Theme.constructive; anchors.verticalCenter: parent.verticalCenter }
                    IconGlyph { glyph: "triangle-alert"; iconColor: Theme.warning; anchors.verticalCenter: parent.verticalCenter }
                    IconGlyph { glyph: "circle-x"; iconColor: Theme.destructive; anchors.verticalCenter: parent.verticalCenter }
                }

                Row {
                    spacing: Theme.spacingSm
                    Caption { text: "Icon buttons" }
                    IconButton { glyph: Theme.icons.play; tooltip: "Play" }
                    IconButton { glyph: Theme.icons.scissors; variant: "ghost" }
                    IconButton { glyph: Theme.icons.mousePointer; active: true }
                    IconButton { glyph: Theme.icons.magnet; active: true; enabled: false }
                    IconButton { glyph: Theme.icons.trash; enabled: false }
                    IconButton { id: focusedIconButton; glyph: Theme.icons.undo }
                    IconButton { id: hoveredIconButton; glyph: Theme.icons.redo; variant: "ghost" }
                }

                Row {
                    spacing: Theme.spacingLg
                    Caption { text: "Buttons" }
                    ThemedButton { text: "Export"; variant: "primary"; glyph: Theme.icons.upload }
                    ThemedButton { text: "Import" ; glyph: Theme.icons.plus }
                    ThemedButton { text: "Cancel"; variant: "ghost" }
                    ThemedButton { text: "Remove"; variant: "destructive"; glyph: Theme.icons.trash }
                    ThemedButton { text: "Install"; variant: "primary"; enabled: false }
                    ThemedButton { text: "Reset"; enabled: false }
                    ThemedButton { text: "A label far too long"; width: 110 }
                }

                Row {
                    spacing: Theme.spacingLg
                    Caption { text: "Text fields" }
                    ThemedTextField { width: 140; placeholderText: "Project title" }
                    ThemedTextField { width: 140; text: "Summer trip" }
                    ThemedTextField { id: focusedField; width: 140; text: "#ff8800" }
                    ThemedTextField { width: 140; text: "#ff88"; errorText: "Enter a hex colour" }
                    ThemedTextField { width: 100; text: "Locked"; enabled: false }
                }

                Item { width: 1; height: 2 }

                Row {
                    spacing: Theme.spacingLg
                    Caption { text: "Numbers, text" }
                    ThemedNumberField { width: 90; from: 16; to: 16384; unit: "px"; value: 1920 }
                    ThemedNumberField { width: 90; decimals: 2; from: 0.1; to: 86400; value: 12.5 }
                    ThemedNumberField { id: flashingField; width: 90; to: 1000; value: 400 }
                    ThemedTextArea { width: 220; height: 60; text: "A text clip's content wraps over several lines of the area." }
                }

                Row {
                    spacing: Theme.spacingLg
                    Caption { text: "Combo boxes" }
                    ThemedComboBox { width: 150; model: ["Fast preview", "Full quality"] }
                    ThemedComboBox { width: 150; model: ["H.264"]; enabled: false }
                    ThemedComboBox {
                        id: openCombo
                        width: 180
                        textRole: "label"
                        model: [{ label: "H.264 (x264)" }, { label: "HEVC (NVENC)", available: false }, { label: "AV1 (SVT)" }, { label: "VP9" }]
                    }
                }

                Item { width: 1; height: 110 }

                Row {
                    spacing: Theme.spacingLg
                    Caption { text: "Sliders" }
                    ThemedSlider { width: 150; value: 0 }
                    ThemedSlider { width: 150; value: 0.4 }
                    ThemedSlider { id: focusedSlider; width: 150; value: 0.8 }
                    ThemedSlider { width: 120; value: 0.6; enabled: false }
                }

                Row {
                    spacing: Theme.spacingSm
                    Caption { text: "Chips" }
                    ThemedChip { text: "16:9"; selected: true }
                    ThemedChip { text: "9:16" }
                    ThemedChip { text: "1:1" }
                    ThemedChip { text: "Auto key"; variant: "secondary"; selected: true }
                    ThemedChip { text: "Linear"; variant: "outline"; selected: true }
                    ThemedChip { text: "Ease"; variant: "outline" }
                    ThemedChip { text: "x"; selected: true; accentColor: Theme.keyframeCurveColor("x") }
                    ThemedChip { text: "opacity"; selected: true; accentColor: Theme.keyframeCurveColor("opacity") }
                    ThemedChip { text: "Off"; enabled: false; selected: true }
                }

                Row {
                    spacing: Theme.spacingSm
                    Caption { text: "Toggles" }
                    ThemedToggleButton { glyph: Theme.icons.alignLeft; checked: true; tooltip: "Left" }
                    ThemedToggleButton { glyph: Theme.icons.alignCenter; tooltip: "Centre" }
                    ThemedToggleButton { glyph: Theme.icons.alignRight; tooltip: "Right" }
                    Item { width: Theme.spacingLg; height: 1 }
                    ThemedToggleButton { text: "Italic" }
                    ThemedToggleButton { text: "Shadow"; checked: true }
                    ThemedToggleButton { text: "Fill"; checked: true; enabled: false }
                    ThemedToggleButton { id: focusedToggle; text: "Word wrap" }
                }

                Row {
                    spacing: Theme.spacing2xl
                    Caption { text: "Switches, boxes" }
                    ThemedSwitch { text: "Check for updates"; checked: true }
                    ThemedSwitch { text: "Invert" }
                    ThemedSwitch { text: "Locked"; checked: true; enabled: false }
                    ThemedCheckBox { text: "Show guides"; checked: true }
                    ThemedCheckBox { id: focusedCheck; text: "Snap" }
                }

                Row {
                    spacing: Theme.spacingLg
                    Caption { text: "Scroll bar" }
                    Rectangle {
                        width: 220
                        height: 96
                        color: Theme.panelAccent
                        radius: Theme.radiusSm
                        ListView {
                            anchors.fill: parent
                            clip: true
                            model: 30
                            delegate: Text {
                                text: "Track " + (index + 1)
                                color: Theme.panelForeground
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeXs
                                leftPadding: Theme.spacingLg
                                height: 20
                                verticalAlignment: Text.AlignVCenter
                            }
                            ScrollBar.vertical: AppScrollBar { policy: ScrollBar.AlwaysOn }
                        }
                    }
                    Item {
                        id: tipAnchor
                        width: 200
                        height: 20
                        ThemedToolTip {
                            id: galleryTip
                            delay: 0
                            timeout: -1
                            text: "Tooltips wrap their text at word boundaries within 260 pixels, so long labels stay readable."
                        }
                    }
                }
            }
        }

        ToastHost { id: toasts }
    }

    // Every icon of the resources, in the panel's foreground.
    Rectangle {
        id: iconSheet
        visible: false
        anchors.fill: parent
        color: Theme.panelBackground
        Flow {
            x: Theme.spacing2xl
            y: Theme.spacing2xl
            width: parent.width - 2 * Theme.spacing2xl
            spacing: Theme.spacingXl
            Repeater {
                model: TestSupport.entries("qrc:/qt/qml/Tovel/resources/icons/")
                Column {
                    width: 80
                    spacing: Theme.spacingXs
                    IconGlyph {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: modelData.replace(".png", "")
                        iconSize: Theme.iconSizeXl
                        iconColor: Theme.panelForeground
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideMiddle
                        text: modelData.replace(".png", "")
                        color: Theme.mutedForeground
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeTiny
                    }
                }
            }
        }
    }

    ThemedTestCase {
        name: "Gallery"

        function shoot(file) {
            verify(TestSupport.waitForStill(root), "the gallery settles before " + file)
            const shot = grabImage(root)
            shot.save(TestSupport.outputDir + "/" + file)
        }

        function test_gallery_data() {
            return [ { tag: "dark", scheme: ColorSchemeSource.Dark }, { tag: "light", scheme: ColorSchemeSource.Light } ]
        }

        function test_gallery(data) {
            ColorSchemeSource.scheme = data.scheme
            compare(Theme.darkMode, data.tag === "dark")
            Toasts.info("Autosaved the project")
            Toasts.success("Exported Summer trip.mp4 in 42 s")
            Toasts.warning("3 files were skipped: their format is not supported")
            Toasts.error("Could not open the project: the file is damaged or was written by a newer version")
            Toasts.error("Could not open the project: the file is damaged or was written by a newer version")
            focusedIconButton.forceActiveFocus(Qt.TabFocusReason)
            mouseMove(hoveredIconButton)
            shoot("gallery-" + data.tag + ".png")

            // Open states: the list of a combo box, a tooltip, keyboard focus on further controls.
            Toasts.clear()
            focusedToggle.forceActiveFocus(Qt.TabFocusReason)
            openCombo.popup.open()
            galleryTip.open()
            mouseMove(root, root.width - 2, root.height - 2)
            shoot("gallery-open-" + data.tag + ".png")
            openCombo.popup.close()
            galleryTip.close()
            focusedField.forceActiveFocus()
            flashingField.forceActiveFocus()
            flashingField.selectAll()
            keyClick("5"); keyClick("0"); keyClick("0"); keyClick("0")
            keyClick(Qt.Key_Return)
            focusedSlider.forceActiveFocus(Qt.TabFocusReason)
            shoot("gallery-focus-" + data.tag + ".png")

            iconSheet.visible = true
            shoot("icons-" + data.tag + ".png")
            iconSheet.visible = false
        }
    }
}
