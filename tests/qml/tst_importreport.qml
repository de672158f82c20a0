import QtQuick
import QtTest
import "qrc:/qt/qml/Tovel/components/assets/assetslogic.js" as AssetsLogic

// The wording of an import's report: file names shortened in the middle so that the files it
// names and their reasons stay within the toast.
TestCase {
    name: "ImportReport"

    function test_elideMiddle_data() {
        return [
            { tag: "fits", text: "clip.mp4", max: 8, result: "clip.mp4" },
            { tag: "shorter than the limit", text: "a.wav", max: 20, result: "a.wav" },
            { tag: "one over", text: "holiday.mp4", max: 10, result: "holid\u2026.mp4" },
            { tag: "keeps the extension", text: "0123456789abcdefghij.mov", max: 11, result: "01234\u2026j.mov" },
            { tag: "even limit keeps one more in front", text: "abcdefghij", max: 6, result: "abc\u2026ij" },
            { tag: "two", text: "abcdef", max: 2, result: "a\u2026" },
            { tag: "one", text: "abcdef", max: 1, result: "\u2026" },
            { tag: "none", text: "abcdef", max: 0, result: "" },
            { tag: "emoji are not split", text: "\ud83c\udfac\ud83c\udfac\ud83c\udfac\ud83c\udfac\ud83c\udfac", max: 4,
              result: "\ud83c\udfac\ud83c\udfac\u2026\ud83c\udfac" }
        ]
    }
    function test_elideMiddle(data) {
        compare(AssetsLogic.elideMiddle(data.text, data.max), data.result)
    }

    function test_failureList_data() {
        const f = (name, reason) => ({ name: name, reason: reason })
        return [
            { tag: "no room given names whole", room: undefined,
              failures: [f("a very long file name indeed.mp4", "no such file")],
              result: "a very long file name indeed.mp4: no such file." },
            { tag: "short names are left whole", room: 100,
              failures: [f("a.mp4", "no such file."), f("b.mov", "")],
              result: "a.mp4: no such file; b.mov." },
            { tag: "one long name takes the room", room: 40,
              failures: [f("0123456789012345678901234567890123456789.mp4", "no such file")],
              result: "012345678901\u202623456789.mp4: no such file." },
            { tag: "names share the room", room: 70,
              failures: [f("first-very-long-name-of-a-clip.mp4", "no such file"), f("second-very-long-name-of-a-clip.mov", "no such file")],
              result: "first-ver\u2026-clip.mp4: no such file; second-ve\u2026-clip.mov: no such file." },
            { tag: "a second name that does not fit is counted", room: 60,
              failures: [f("first-very-long-name-of-a-clip.mp4", "no such file"), f("second-very-long-name-of-a-clip.mov", "no such file")],
              result: "first-very-long-name-of-a-clip.mp4: no such file and 1 more." },
            { tag: "never shorter than sixteen", room: 10,
              failures: [f("0123456789012345678901234567890123456789.mp4", "no such file")],
              result: "01234567\u2026789.mp4: no such file." },
            { tag: "fewer named where the reasons fill the room", room: 70,
              failures: [f("a.mp4", "Invalid data found when processing input"), f("b.mp4", "Invalid data found when processing input"),
                         f("c.mp4", "Invalid data found when processing input")],
              result: "a.mp4: Invalid data found when processing input and 2 more." },
            { tag: "more than three", room: undefined,
              failures: [f("a", "x"), f("b", "x"), f("c", "x"), f("d", "x"), f("e", "x")],
              result: "a: x; b: x; c: x and 2 more." }
        ]
    }
    function test_failureList(data) {
        compare(AssetsLogic.failureList(data.failures, data.room), data.result)
    }
}
