import QtQuick
import QtTest
import Tovel
import TovelInspectorTest

// A page that reads no clip while hidden catches up when it shows: the shape page's fields show the
// clip selected now, and a nudge writes the step onto that clip's own value.
InspectorTestCase {
    id: testCase
    name: "HiddenPages"
    pageComponent: Component { ShapeInspector {} }
    layout: [
        { type: "shape", clips: [{ start: 0, duration: 5, name: "A" }, { start: 6, duration: 5, name: "B" }] }
    ]

    function test_shapeFieldsCatchUpWhenShown() {
        select(0, 0)
        EditorState.setShapeStyle(0, 0, { strokeWidth: 4, cornerRadius: 8, gradientAngle: 30, points: 6 })
        settle()
        const names = ["strokeWidthField", "cornerRadiusField", "gradientAngleField", "shapePointsField"]
        const stroke = findChild(page, "strokeWidthField")
        compare(stroke.text, "4")
        page.visible = false
        select(0, 1)
        EditorState.setShapeStyle(0, 1, { strokeWidth: 40, cornerRadius: 12, gradientAngle: 45, points: 9 })
        page.visible = true
        settle()
        const expected = { strokeWidthField: "40", cornerRadiusField: "12", gradientAngleField: "45", shapePointsField: "9" }
        for (const name of names)
            compare(findChild(page, name).text, expected[name], name)
        stroke.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Up)
        compare(EditorState.selectedClipData.shapeStyle.strokeWidth, 41)
        tryCompare(stroke, "text", "41")
        select(0, 0)
        compare(EditorState.selectedClipData.shapeStyle.strokeWidth, 4)
        compare(stroke.text, "4")
    }
}
