import QtQuick
import QtTest

// A binding loop made inside a test function, which must fail that function: run by its CTest test,
// which passes only when the run reports the failure.
Item {
    id: root

    Component {
        id: looping
        Item {
            property int first: second + 1
            property int second: first + 1
        }
    }

    TestCase {
        name: "BindingLoopInATest"

        function test_aLoopFailsTheFunction() {
            createTemporaryObject(looping, root)
        }
    }
}
