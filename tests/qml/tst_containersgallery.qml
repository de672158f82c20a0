import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// The containers, menus and feedback components in their main states, written as screenshots in dark
// and light mode: panel frames with labels, progress bars and rings, empty states, loading
// placeholders, an open context menu and an open dialog.
Item {
    id: root
    width: 1120
    height: 760

    Rectangle {
        anchors.fill: parent
        color: Theme.appBackground

        PanelFrame {
            id: leftPanel
            x: 16
            y: 16
            width: 520
            height: parent.height - 32

            Column {
                x: Theme.spacing2xl
                y: Theme.spacing2xl
                width: parent.width - 2 * Theme.spacing2xl
                spacing: Theme.spacingXl

                ThemedLabel { text: "Export settings"; tone: "default"; size: "base"; font.weight: Font.Medium }
                ThemedLabel { text: "A default label, small size"; tone: "default"; size: "sm" }
                ThemedLabel { width: parent.width; text: "A muted caption in the extra-small size that wraps at word boundaries when it is given a width." }

                ThemedProgressBar { width: parent.width; value: 0.62 }
                ThemedProgressBar { width: parent.width; value: 0 }

                Row {
                    spacing: Theme.spacing2xl
                    CircularProgress { value: 0.35 }
                    CircularProgress { value: 1 }
                    CircularProgress { id: turningRing; indeterminate: true }
                    CircularProgress { size: Theme.iconSizeXl; strokeWidth: 3; value: 0.5 }
                    LabelledProgressRing { value: 0.42 }
                    LabelledProgressRing { id: turningLabelledRing; indeterminate: true; ringSize: 64; strokeWidth: 5 }
                }

                Row {
                    spacing: Theme.spacingLg
                    SkeletonBox { id: sweepingRoundSkeleton; width: 112; height: 63; radius: Theme.radiusMd }
                    SkeletonBox { id: sweepingSkeleton; width: 112; height: 63 }
                    SkeletonBox { width: 200; height: 24; animated: false }
                }

                Item {
                    width: parent.width
                    height: 170

                    EmptyState {
                        width: parent.width / 2
                        title: "No media yet"
                        hint: "Import videos, sounds or pictures to start."
                        actionText: "Import media"
                        actionVariant: "primary"
                        glyph: Theme.icons.film
                    }
                    EmptyState {
                        x: parent.width / 2
                        width: parent.width / 2
                        compact: true
                        title: "No effects yet"
                        hint: "Browse the effects to add one."
                        actionText: "Browse effects"
                    }
                }
            }
        }

        PanelFrame {
            id: menuHost
            x: 552
            y: 16
            width: 552
            height: 300

            ThemedLabel { x: Theme.spacing2xl; y: Theme.spacing2xl; text: "Right-click menu"; tone: "default"; size: "sm" }

            ThemedContextMenu {
                id: menu
                ThemedMenuItem { text: "Split at playhead"; icon.name: Theme.icons.scissors }
                ThemedMenuItem { text: "Copy"; icon.name: Theme.icons.copy }
                ThemedMenuItem { text: "Paste"; icon.name: Theme.icons.clipboardPaste; enabled: false }
                ThemedMenuItem { text: "Hidden entry"; visible: false }
                ThemedMenuSeparator {}
                ThemedMenuItem { text: "A label too long for the menu's two hundred pixels" }
                ThemedMenuItem { text: "Delete"; icon.name: Theme.icons.trash }
            }
        }
    }

    ThemedDialog {
        id: dialog
        title: "Delete track"
        acceptText: "Delete"
        acceptVariant: "destructive"
        acceptOnReturn: false
        modal: false
        closePolicy: Popup.NoAutoClose
        contentItem: ThemedLabel {
            size: "sm"
            text: "The track and its 4 clips are removed. You can undo this."
        }
    }

    ThemedTestCase {
        name: "ContainersGallery"

        function shoot(file) {
            // The indeterminate rings turn and the placeholders sweep all along.
            verify(TestSupport.waitForStill(root, 5000, [turningRing, turningLabelledRing, sweepingRoundSkeleton,
                                                         sweepingSkeleton]),
                   "the gallery settles before " + file)
            const shot = grabImage(root.Window.window.contentItem)
            shot.save(TestSupport.outputDir + "/" + file)
        }

        function test_gallery_data() {
            return [ { tag: "dark", scheme: ColorSchemeSource.Dark }, { tag: "light", scheme: ColorSchemeSource.Light } ]
        }

        function test_gallery(data) {
            ColorSchemeSource.scheme = data.scheme
            compare(Theme.darkMode, data.tag === "dark")
            menu.popup(menuHost, 40, 60)
            mouseMove(menu.itemAt(1), 40, 10)
            dialog.open()
            tryCompare(dialog, "opened", true)
            shoot("containers-" + data.tag + ".png")
            menu.close()
            dialog.close()
            tryCompare(dialog, "visible", false)
        }
    }
}
