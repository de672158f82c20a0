import QtQuick
import Tovel

// A small progress ring: an arc from 12 o'clock growing clockwise with the fraction, or, while
// indeterminate, a fixed arc that turns once every 1.1 s, for a job that reports no fraction yet.
Item {
    id: root

    property real value: 0
    property bool indeterminate: false
    property real size: 28
    property real strokeWidth: 3
    property color trackColor: Theme.panelMuted
    property color progressColor: Theme.primary

    width: size
    height: size

    // The arc sweeps to a new fraction; while turning, a new value takes effect at once.
    Behavior on value {
        enabled: !root.indeterminate
        NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing }
    }

    onValueChanged: canvas.requestPaint()
    onIndeterminateChanged: canvas.requestPaint()
    onSizeChanged: canvas.requestPaint()
    onStrokeWidthChanged: canvas.requestPaint()
    onTrackColorChanged: canvas.requestPaint()
    onProgressColorChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent

        property real spin: 0

        onSpinChanged: {
            if (root.indeterminate)
                requestPaint()
        }
        Component.onCompleted: requestPaint()

        NumberAnimation on spin {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: root.indeterminate && root.visible
        }

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const cx = width / 2
            const cy = height / 2
            const radius = Math.min(width, height) / 2 - root.strokeWidth / 2
            const start = root.indeterminate ? spin * Math.PI / 180 - Math.PI / 2 : -Math.PI / 2
            const sweep = root.indeterminate ? 0.6 * Math.PI
                                             : Math.max(0, Math.min(1, root.value)) * 2 * Math.PI
            ctx.lineWidth = root.strokeWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = root.trackColor
            ctx.beginPath()
            ctx.arc(cx, cy, radius, 0, 2 * Math.PI, false)
            ctx.stroke()
            ctx.strokeStyle = root.progressColor
            ctx.beginPath()
            ctx.arc(cx, cy, radius, start, start + sweep, false)
            ctx.stroke()
        }
    }
}
