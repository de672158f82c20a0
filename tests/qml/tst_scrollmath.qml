import QtQuick
import QtTest
import "qrc:/qt/qml/Tovel/components/ScrollMath.js" as ScrollMath

// The wheel and reveal arithmetic of sideways rows such as the category chips.
TestCase {
    name: "ScrollMath"

    // A row 300 wide over content 1000 wide, so positions run from 0 to 700.
    function test_wheelContentX_data() {
        return [
            { tag: "wheel down slides right", x: 100, angle: [0, -120], pixel: [0, 0], result: 148 },
            { tag: "wheel up slides left", x: 100, angle: [0, 120], pixel: [0, 0], result: 52 },
            { tag: "sideways right", x: 100, angle: [-120, 0], pixel: [0, 0], result: 148 },
            { tag: "sideways left", x: 100, angle: [120, 0], pixel: [0, 0], result: 52 },
            { tag: "the larger axis wins", x: 100, angle: [-30, 120], pixel: [0, 0], result: 52 },
            { tag: "half a notch", x: 100, angle: [0, -60], pixel: [0, 0], result: 124 },
            { tag: "held at the start", x: 10, angle: [0, 120], pixel: [0, 0], result: 0 },
            { tag: "held at the end", x: 690, angle: [0, -240], pixel: [0, 0], result: 700 },
            { tag: "touchpad pixels as they are", x: 100, angle: [0, -120], pixel: [0, -7], result: 107 },
            { tag: "touchpad sideways", x: 100, angle: [0, 0], pixel: [9, 2], result: 91 },
            { tag: "no turn", x: 100, angle: [0, 0], pixel: [0, 0], result: 100 }
        ]
    }
    function test_wheelContentX(data) {
        compare(ScrollMath.wheelContentX(data.x, 1000, 300, data.angle[0], data.angle[1], data.pixel[0], data.pixel[1]),
                data.result)
    }

    function test_wheelWhenContentFits() {
        compare(ScrollMath.wheelContentX(0, 200, 300, 0, -120, 0, 0), 0)
    }

    // The view shows 200..500 of content 1000 long; the item keeps a margin of 12 around it.
    function test_revealContent_data() {
        return [
            { tag: "already in view", start: 300, size: 50, result: 200 },
            { tag: "just in view with its margin", start: 212, size: 276, result: 200 },
            { tag: "past the right edge", start: 480, size: 60, result: 252 },
            { tag: "before the left edge", start: 150, size: 60, result: 138 },
            { tag: "the last item ends the content", start: 900, size: 88, result: 700 },
            { tag: "the first item starts it", start: 12, size: 80, result: 0 },
            { tag: "wider than the view shows its start", start: 400, size: 500, result: 388 }
        ]
    }
    function test_revealContent(data) {
        compare(ScrollMath.revealContent(200, 300, 1000, data.start, data.size, 12), data.result)
    }
}
