import QtQuick
import QtTest
import "qrc:/qt/qml/Tovel/components/timeline/TimelineMath.js" as TimelineMath

// The timeline's rule of which spans are near enough to the view to be laid out and shown.
TestCase {
    name: "TimelineMath"

    function test_spanInView_data() {
        // The view runs from 1000 to 1800, with a margin of 100 on either side.
        return [
            { tag: "inside", x: 1200, width: 50, inView: true },
            { tag: "over the left edge", x: 950, width: 100, inView: true },
            { tag: "over the whole view", x: 0, width: 5000, inView: true },
            { tag: "ends in the left margin", x: 800, width: 150, inView: true },
            { tag: "ends at the margin", x: 800, width: 100, inView: true },
            { tag: "ends before the margin", x: 800, width: 99, inView: false },
            { tag: "starts in the right margin", x: 1850, width: 10, inView: true },
            { tag: "starts at the margin", x: 1900, width: 10, inView: true },
            { tag: "starts beyond the margin", x: 1901, width: 10, inView: false },
            { tag: "far left", x: 0, width: 100, inView: false },
            { tag: "a view of no width takes all", x: 90000, width: 1, viewWidth: 0, inView: true },
            { tag: "an unknown view takes all", x: 90000, width: 1, viewWidth: undefined, inView: true }
        ]
    }
    function test_spanInView(data) {
        const viewWidth = "viewWidth" in data ? data.viewWidth : 800
        compare(TimelineMath.spanInView(data.x, data.width, 1000, viewWidth, 100), data.inView)
    }
}
