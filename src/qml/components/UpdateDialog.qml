import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "ReleaseNotes.js" as ReleaseNotes

// A newer release that the update check found: the two versions, the release notes (scrolling past
// 240 px) and Skip, Later or Download. Everything shown is bound to Updates. The notes come from the
// release's publisher: shown as escaped text, and their links open only for web addresses.
ThemedDialog {
    id: root

    function download() {
        Updates.openDownloadPage()
        close()
    }

    function _openLink(link) {
        if (ReleaseNotes.isWebLink(link))
            Qt.openUrlExternally(link)
    }

    title: qsTr("Update available")
    preferredWidth: Theme.dialogWidthMd
    showFooter: false
    acceptOnReturn: false

    onOpened: downloadButton.forceActiveFocus()

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.visible
        onActivated: root.download()
    }

    contentItem: Column {
        width: parent ? parent.width : Theme.dialogWidthMd
        spacing: Theme.spacingLg

        ThemedLabel {
            objectName: "updateHeadline"
            width: parent.width
            size: "base"
            tone: "default"
            text: qsTr("Tovel %1 is available").arg(Updates.latestVersion)
        }
        ThemedLabel {
            objectName: "updateCurrentVersion"
            width: parent.width
            text: qsTr("You have %1.").arg(Updates.currentVersion)
        }
        Rectangle {
            objectName: "updateNotesDivider"
            width: parent.width
            height: Theme.borderWidth
            color: Theme.panelBorder
            visible: notesFlick.visible
        }
        Flickable {
            id: notesFlick
            objectName: "notesFlick"
            width: parent.width
            height: Math.min(notes.implicitHeight, 240)
            contentHeight: notes.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            visible: notes.text.length > 0
            ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            ThemedLabel {
                id: notes
                objectName: "notes"
                width: notesFlick.width - Theme.spacingLg
                size: "sm"
                tone: "default"
                textFormat: Text.StyledText
                linkColor: Theme.panelSecondaryForeground
                text: ReleaseNotes.toStyledText(Updates.releaseNotes)
                onLinkActivated: link => root._openLink(link)

                HoverHandler {
                    cursorShape: notes.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }
        Item {
            width: parent.width
            height: downloadButton.height

            ThemedButton {
                objectName: "updateSkip"
                anchors.left: parent.left
                variant: "ghost"
                text: qsTr("Skip")
                tooltip: qsTr("Don't mention %1 again. Later releases are still announced.").arg(Updates.latestVersion)
                onClicked: {
                    Updates.skipVersion()
                    root.close()
                }
            }
            Row {
                anchors.right: parent.right
                spacing: Theme.spacingLg

                ThemedButton {
                    objectName: "updateLater"
                    variant: "secondary"
                    text: qsTr("Later")
                    onClicked: root.close()
                }
                ThemedButton {
                    id: downloadButton
                    objectName: "downloadButton"
                    variant: "primary"
                    glyph: Theme.icons.download
                    text: qsTr("Download")
                    tooltip: qsTr("Opens the release page in your browser")
                    onClicked: root.download()
                }
            }
        }
    }
}
