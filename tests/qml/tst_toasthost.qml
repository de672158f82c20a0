import QtQuick
import QtTest
import Tovel
import TovelTest
import "qrc:/qt/qml/Tovel/components/assets/assetslogic.js" as AssetsLogic

Item {
    id: root
    width: 800
    height: 600

    // What lies beneath the host: it must get every press that is not on a dismiss button.
    MouseArea {
        id: beneath
        anchors.fill: parent
        property int clicks: 0
        onClicked: ++clicks
    }

    Item {
        id: hostArea
        width: root.width
        height: root.height

        ToastHost { id: host }
    }

    // The toast's font, as the assets panel measures its import report with.
    FontMetrics { id: toastMetrics; font.family: Theme.fontFamily; font.pixelSize: Theme.fontSizeSm }

    ThemedTestCase {
        name: "ToastHost"

        readonly property Item column: host.children[0]

        // The cards in model order, once the column has laid them out.
        function cards() {
            waitForItemPolished(column)
            const out = []
            for (let i = 0; i < column.children.length; ++i)
                if (column.children[i].toastId !== undefined)
                    out.push(column.children[i])
            return out.sort((a, b) => a.y - b.y)
        }
        function row(card) { return card.children[1] }
        function messageText(card) { return row(card).children[1] }
        function dismissButton(card) { return row(card).children[2] }
        function tooltip(card) {
            for (let i = 0; i < card.data.length; ++i)
                if (card.data[i].delay !== undefined && card.data[i].timeout !== undefined)
                    return card.data[i]
            return null
        }

        function reset() {
            beneath.clicks = 0
            hostArea.width = Qt.binding(() => root.width)
        }

        function test_layout() {
            Toasts.info("First")
            Toasts.error("Second")
            Toasts.success("Third")
            tryCompare(column.children, "length", 4) // three cards and the Repeater
            const list = cards()
            compare(column.width, 460)
            compare(column.x, (root.width - 460) / 2)
            const last = list[2]
            compare(column.mapToItem(root, 0, last.y + last.height).y, root.height - Theme.spacing3xl)
            compare(list.map(c => c.message), ["First", "Second", "Third"], "oldest at the top")
            for (let i = 0; i < list.length; ++i) {
                compare(list[i].width, 460)
                compare(list[i].height, 52, "one line: the 28 px button is the tallest item")
                compare(row(list[i]).x, 16)
                compare(row(list[i]).width, 436)
                compare(messageText(list[i]).width, 380)
                compare(dismissButton(list[i]).width, 28)
            }
            tryVerify(() => list[1].y - (list[0].y + list[0].height) === Theme.spacingLg, 1000, "cards 8 apart")
            compareColor(list[0].color, Theme.panelBackground)
            compareColor(list[0].children[0].children[0].color, Theme.primary, "info accent")
            compareColor(list[1].children[0].children[0].color, Theme.destructive, "error accent")
            compareColor(list[2].children[0].children[0].color, Theme.constructive, "success accent")
            compare(row(list[1]).children[0].glyph, Theme.icons.error)
            compare(dismissButton(list[0]).glyph, Theme.icons.x)
            compare(dismissButton(list[0]).Accessible.name, "Dismiss")
        }

        function test_narrowHost() {
            hostArea.width = 400
            Toasts.warning("Narrow")
            tryCompare(column.children, "length", 2)
            compare(column.width, 400 - 2 * Theme.spacing3xl)
            compare(cards()[0].width, 352)
        }

        function test_severityLook_data() {
            return [
                { tag: "error", post: "error", accent: Theme.destructive, glyph: "circle-x" },
                { tag: "warning", post: "warning", accent: Theme.warning, glyph: "triangle-alert" },
                { tag: "success", post: "success", accent: Theme.constructive, glyph: "circle-check" },
                { tag: "info", post: "info", accent: Theme.primary, glyph: "info" },
                { tag: "any other string", post: "notice", accent: Theme.primary, glyph: "info" }
            ]
        }

        function test_severityLook(data) {
            Toasts.post(data.post, "Message", 0)
            tryCompare(column.children, "length", 2)
            const card = cards()[0]
            compareColor(card.children[0].children[0].color, data.accent)
            compare(row(card).children[0].glyph, data.glyph)
            compareColor(row(card).children[0].iconColor, data.accent)
        }

        function test_repeatSuffix_data() {
            return [
                { tag: "once", posts: 1, message: "Saved", text: "Saved" },
                { tag: "twice", posts: 2, message: "Saved", text: "Saved  (\u00d72)" },
                { tag: "three times", posts: 3, message: "Saved", text: "Saved  (\u00d73)" },
                { tag: "a message holding markers stays as it is", posts: 2, message: "50%2 %1 done",
                  text: "50%2 %1 done  (\u00d72)" }
            ]
        }

        function test_repeatSuffix(data) {
            for (let i = 0; i < data.posts; ++i)
                Toasts.info(data.message)
            tryCompare(column.children, "length", 2)
            compare(messageText(cards()[0]).text, data.text)
        }

        // Expiry, in one run of the clock: the error stays, given timeouts expire, a merge neither
        // restarts nor extends the first post's 5000 ms.
        function test_expiry() {
            Toasts.error("Stays")
            Toasts.info("Never", 0)
            Toasts.warning("Short", 1500)
            Toasts.success("Merged")
            tryCompare(column.children, "length", 5)
            wait(1200)
            compare(Toasts.model.count, 4, "nothing has expired at 1.2 s")
            Toasts.success("Merged")
            compare(Toasts.model.get(3).repeats, 2)
            tryVerify(() => Toasts.model.count === 3, 1000, "the 1500 ms warning expired")
            wait(3000)
            compare(Toasts.model.count, 3, "the merged entry lives on until 5 s after its first post")
            tryVerify(() => Toasts.model.count === 2, 1500)
            compare(Toasts.model.get(0).message, "Stays")
            compare(Toasts.model.get(1).message, "Never")
        }

        function test_errorWithTimeoutAndNegative() {
            Toasts.error("Timed", 800)
            Toasts.info("Negative", -1)
            wait(600)
            compare(Toasts.model.count, 2)
            tryVerify(() => Toasts.model.count === 1, 800)
            compare(Toasts.model.get(0).message, "Negative")
            wait(400)
            compare(Toasts.model.count, 1, "a negative timeout never expires")
        }

        function test_dismissButton() {
            Toasts.error("One")
            Toasts.error("Two")
            Toasts.info("Three", 1000)
            tryCompare(column.children, "length", 4)
            verify(TestSupport.waitForStill(root), "the cards have eased in")
            const second = cards()[1]
            mouseClick(dismissButton(second))
            compare(Toasts.model.count, 2)
            compare(Toasts.model.get(0).message, "One")
            compare(Toasts.model.get(1).message, "Three")
            compare(beneath.clicks, 0, "the dismiss click stays with the button")
            // The other cards' timers run on undisturbed.
            tryVerify(() => Toasts.model.count === 1, 1500)
        }

        function test_pressesReachWhatIsBeneath() {
            Toasts.error("A card")
            tryCompare(column.children, "length", 2)
            verify(TestSupport.waitForStill(root), "the card has eased in")
            const card = cards()[0]
            mouseClick(card, 40, card.height / 2)            // the body of the card
            mouseClick(card, 2, 2)                           // its accent edge
            mouseClick(root, 20, 20)                         // the free area of the host
            mouseClick(root, column.x + 10, column.y - 4)    // just above the stack
            compare(beneath.clicks, 4)
            compare(Toasts.model.count, 1, "only the dismiss button dismisses")
        }

        function test_longMessages_data() {
            return [
                { tag: "120 characters: no tooltip", length: 120, tip: false },
                { tag: "121 characters: the whole message", length: 121, tip: true }
            ]
        }

        function test_longMessages(data) {
            const message = ("word ".repeat(30)).slice(0, data.length - 1) + "!"
            compare(message.length, data.length)
            Toasts.info(message)
            tryCompare(column.children, "length", 2)
            const card = cards()[0]
            mouseMove(card, 60, card.height / 2)
            const tip = tooltip(card)
            if (data.tip) {
                tryCompare(tip, "visible", true, 2000)
                compare(tip.text, message)
            } else {
                wait(Theme.tooltipDelay + 200)
                verify(!tip.visible)
            }
            mouseMove(root, 5, 5)
        }

        function test_longMessageWrapsToThreeLines() {
            Toasts.info("A long message ".repeat(40))
            tryCompare(column.children, "length", 2)
            const text = messageText(cards()[0])
            compare(text.lineCount, 3)
            verify(text.truncated, "the last line is elided")
            compare(cards()[0].height, text.implicitHeight + 2 * Theme.spacingXl)
        }

        // An import's report with long file names still shows every file it names and each reason
        // within the card's three lines: the names give way in the middle.
        function test_importReportReadsWhole_data() {
            const longName = "2026-06-14 wedding reception, second camera, take 14 (final colour grade) export"
            const unread = "Invalid data found when processing input"
            return [
                { tag: "one long name", added: 1, failures: [{ name: longName + ".mp4", reason: "no such file" }] },
                { tag: "two long names", added: 1, failures: [{ name: longName + ".mp4", reason: "no such file" },
                                                             { name: longName + ".mov", reason: "no such file" }] },
                { tag: "three long names", added: 0, failures: [{ name: longName + ".mp4", reason: "no such file" },
                                                               { name: longName + ".mov", reason: "not a local file" },
                                                               { name: longName + ".mkv", reason: "no such file" }] },
                { tag: "five long names with long reasons", added: 2,
                  failures: [0, 1, 2, 3, 4].map(i => ({ name: longName + i + ".mp4", reason: unread })) },
                { tag: "names without spaces", added: 1,
                  failures: [0, 1, 2].map(i => ({ name: "A".repeat(70) + i + ".wav", reason: "no such file" })) }
            ]
        }
        function test_importReportReadsWhole(data) {
            const entries = data.added + data.failures.length
            const outcome = AssetsLogic.importOutcome(entries, data.added, 0, data.failures, t => toastMetrics.advanceWidth(t))
            Toasts.post(outcome.severity, outcome.text)
            tryCompare(column.children, "length", 2)
            const text = messageText(cards()[0])
            verify(!text.truncated, "the whole report shows: " + outcome.text)
            verify(text.lineCount <= 3)
            const shown = Math.min(3, data.failures.length)
            let named = 0
            for (const f of data.failures)
                if (outcome.text.indexOf(f.reason) >= 0 && outcome.text.indexOf(f.name.slice(-5)) >= 0)
                    ++named
            verify(named >= 1, "at least one file with its reason")
            if (data.failures.length > named)
                verify(outcome.text.indexOf(qsTr("and %n more", "", data.failures.length - named)) >= 0,
                       "the files not named are counted")
        }

        function test_pushedOutCardGoesAtOnce() {
            for (let i = 1; i <= 4; ++i)
                Toasts.info("Message " + i)
            tryCompare(column.children, "length", 5)
            const firstCard = cards()[0]
            compare(firstCard.message, "Message 1")
            Toasts.info("Message 5")
            compare(column.children.length, 5)
            compare(cards().map(c => c.message), ["Message 2", "Message 3", "Message 4", "Message 5"])
        }

        function test_newCardFadesIn() {
            Toasts.info("Fading")
            tryCompare(column.children, "length", 2)
            let card = null
            for (let i = 0; i < column.children.length; ++i)
                card = column.children[i].toastId !== undefined ? column.children[i] : card
            let lowest = card.opacity
            const track = () => { lowest = Math.min(lowest, card.opacity) }
            card.opacityChanged.connect(track)
            tryVerify(() => lowest === 0, 1000, "starts transparent")
            tryCompare(card, "opacity", 1, Theme.durationBase + 1000)
            card.opacityChanged.disconnect(track)
        }
    }
}
