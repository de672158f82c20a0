import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Tovel
import TovelTest

// A newer release from the loopback release service: the header's badge opens the update dialog,
// long notes stop at 240 px, the notes' markup is text and only their web links open, Skip is kept
// across a new checker's start and the badge goes.
Item {
    StoreWindowCase {
        id: updateCase
        name: "UpdateNotice"

        function test_badgeDialogNotesAndSkip() {
            Store.setRelease("v0.3.0", "## What's new\n<img src=\"http://127.0.0.1:9/track.png\">\n"
                             + "- Read [the guide](https://example.org/guide) or [a file](file:///etc/passwd)\n"
                             + "- A fix of something that was wrong\n".repeat(40),
                             "https://example.org/releases/0.3.0")
            openMain()
            Updates.checkNow()
            tryCompare(Updates, "updateAvailable", true, 15000)
            compare(Updates.latestVersion, "0.3.0")
            const badge = find("updateButton")
            tryCompare(badge, "visible", true)
            mouseClick(badge.children[0])
            const dialog = find("updateDialog")
            tryCompare(dialog, "opened", true)
            const flick = find("notesFlick", dialog.contentItem)
            compare(flick.height, 240)
            const notes = find("notes", flick)
            verify(notes.text.indexOf("&lt;img") >= 0, notes.text)
            verify(notes.text.indexOf("<img") < 0, notes.text)
            for (const scheme of [{ tag: "dark", value: ColorSchemeSource.Dark }, { tag: "light", value: ColorSchemeSource.Light }]) {
                ColorSchemeSource.scheme = scheme.value
                shoot("update-dialog-" + scheme.tag + ".png")
            }
            ColorSchemeSource.scheme = ColorSchemeSource.Dark

            // Only web links open.
            Store.clearOpenedLinks()
            notes.linkActivated("file:///etc/passwd")
            notes.linkActivated("javascript:alert(1)")
            compare(Store.openedLinks, [])
            notes.linkActivated("https://example.org/guide")
            compare(Store.openedLinks, ["https://example.org/guide"])

            mouseClick(find("updateSkip", dialog.contentItem))
            tryCompare(dialog, "visible", false)
            compare(Updates.updateAvailable, false)
            compare(badge.visible, false)
            // Kept for the next start: a new checker reads the skipped version back.
            compare(Store.setting("updates/skippedVersion"), "0.3.0")
        }
    }
}
