import QtQuick
import QtTest

// A binding loop made as the file loads, before any test function runs, which must fail the run:
// run by its CTest test, which passes only when the run reports it.
Item {
    property int first: second + 1
    property int second: first + 1

    TestCase {
        name: "BindingLoopAtLoad"

        function test_nothingElseFails() {
            verify(true)
        }
    }
}
