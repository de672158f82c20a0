import QtQuick
import QtTest
import Tovel

// The base of the module's test cases: runs once the window shows, fails a test on any warning it
// does not expect, and starts every test from the dark, system-following theme with no toasts.
// A test file sets up its own fixtures in reset(), which runs after that at the start of each test.
TestCase {
    id: testCase

    when: windowShown

    function init() {
        failOnWarning(/./)
        ColorSchemeSource.scheme = ColorSchemeSource.Unknown
        Theme._userOverride = false
        Theme._userDarkMode = true
        Toasts.clear()
        testCase.reset()
    }

    function reset() {}

    // Colour equality whatever the notation ("#F8B81C", "#ff f8b81c", a color value).
    function sameColor(a, b) {
        return Qt.colorEqual(a, b)
    }

    function compareColor(actual, expected, what) {
        verify(sameColor(actual, expected), (what ? what + ": " : "") + actual + " is not " + expected)
    }

    function tryCompareColor(object, property, expected, timeout) {
        tryVerify(() => sameColor(object[property], expected), timeout === undefined ? 5000 : timeout,
                  property + ": " + object[property] + " is not " + expected)
    }
}
