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
            { tag: "names whole", failures: [f("a very long file name indeed.mp4", "no such file")],
              result: "a very long file name indeed.mp4: no such file." },
            { tag: "reasons lose their full stop, an empty one goes", failures: [f("a.mp4", "no such file."), f("b.mov", "")],
              result: "a.mp4: no such file; b.mov." },
            { tag: "names cut in the middle", length: 12, failures: [f("first-very-long-name.mp4", "no such file"), f("b.mov", "x")],
              result: "first-\u2026e.mp4: no such file; b.mov: x." },
            { tag: "fewer named, the rest counted", count: 1, failures: [f("a", "x"), f("b", "x"), f("c", "x")],
              result: "a: x and 2 more." },
            { tag: "at most three named", failures: [f("a", "x"), f("b", "x"), f("c", "x"), f("d", "x"), f("e", "x")],
              result: "a: x; b: x; c: x and 2 more." }
        ]
    }
    function test_failureList(data) {
        compare(AssetsLogic.failureList(data.failures, data.length, data.count), data.result)
    }

    // Lines of text wrapped at its spaces into lines 10 wide, each character 1 wide.
    function test_wrappedLines_data() {
        return [
            { tag: "empty", text: "", lines: 0 },
            { tag: "one line", text: "ab cd", lines: 1 },
            { tag: "exactly a line", text: "abcd efghi", lines: 1 },
            { tag: "one over", text: "abcd efghij", lines: 2 },
            { tag: "three lines", text: "aaaa bbbb cccc dddd eeee", lines: 3 },
            { tag: "a word longer than a line", text: "ab abcdefghijk", lines: Infinity }
        ]
    }
    function test_wrappedLines(data) {
        compare(AssetsLogic.wrappedLines(data.text, 10, t => t.length), data.lines)
    }

    // The report names every file it can with its reason within three lines, cutting the names
    // as little as needed, and fewer files where even the shortest names do not fit.
    function test_importOutcomeFits_data() {
        const longName = "2026-06-14 wedding reception, second camera, take 14 (final colour grade) export"
        const f = (name, reason) => ({ name: name, reason: reason })
        return [
            { tag: "short names stay whole", entries: 3, added: 1,
              failures: [f("a.mp4", "no such file"), f("b.mov", "no such file")],
              text: "Imported 1 of 3 files. 2 could not be read. a.mp4: no such file; b.mov: no such file.", named: 2 },
            { tag: "three long names all named", entries: 3, added: 0,
              failures: [f(longName + ".mp4", "no such file"), f(longName + ".mov", "not a local file"), f(longName + ".mkv", "no such file")], named: 3 },
            { tag: "long names with long reasons name fewer", entries: 7, added: 2,
              failures: [0, 1, 2, 3, 4].map(i => f(longName + i + ".mp4", "Invalid data found when processing input")), named: 1 },
            { tag: "names without spaces", entries: 4, added: 1,
              failures: [0, 1, 2].map(i => f("A".repeat(70) + i + ".wav", "no such file")), named: 3 },
            { tag: "already in the library stays at the end", entries: 3, added: 0, duplicates: 1,
              failures: [f(longName + ".mp4", "no such file"), f(longName + ".mov", "no such file")], named: 2,
              ends: "1 file(s) already in the library." }
        ]
    }
    function test_importOutcomeFits(data) {
        const outcome = AssetsLogic.importOutcome(data.entries, data.added, data.duplicates || 0, data.failures)
        verify(AssetsLogic.wrappedLines(outcome.text, AssetsLogic.toastLineWidth) <= AssetsLogic.toastLines, outcome.text)
        if (data.text)
            compare(outcome.text, data.text)
        let named = 0
        for (const f of data.failures)
            if (outcome.text.indexOf(f.name.slice(-5) + ": " + f.reason) >= 0)
                ++named
        compare(named, data.named, outcome.text)
        if (data.ends)
            verify(outcome.text.endsWith(data.ends), outcome.text)
    }
}
