import QtQuick
import QtTest
import "qrc:/qt/qml/Tovel/components/preview/PreviewMath.js" as PreviewMath

// The preview's arithmetic: the canvas in Fit and Fill, zoom about a point, timecodes, and the
// transform handles' resize and rotation with the box turned.
TestCase {
    name: "PreviewMath"

    function near(actual, expected, what) {
        verify(Math.abs(actual - expected) < 0.01, what + ": " + actual + " is not " + expected)
    }

    function test_canvas_data() {
        const a = 1920 / 1080
        return [
            { tag: "fit wide view", w: 1000, h: 400, aspect: a, fit: true, crop: 1, r: [144.44, 0, 711.11, 400] },
            { tag: "fit in crop mode", w: 1000, h: 400, aspect: a, fit: true, crop: 0.72, r: [244, 56, 512, 288] },
            { tag: "fit tall view", w: 400, h: 1000, aspect: a, fit: true, crop: 1, r: [0, 387.5, 400, 225] },
            // Fill covers the view with the project's aspect, so one scale serves both axes.
            { tag: "fill wide view", w: 1000, h: 400, aspect: a, fit: false, crop: 1, r: [0, -81.25, 1000, 562.5] },
            { tag: "fill tall view", w: 400, h: 1000, aspect: a, fit: false, crop: 1, r: [-688.89, 0, 1777.78, 1000] },
            { tag: "fill same aspect", w: 1600, h: 900, aspect: a, fit: false, crop: 1, r: [0, 0, 1600, 900] },
            { tag: "no project size", w: 1600, h: 1000, aspect: 0, fit: true, crop: 1, r: [0, 50, 1600, 900] },
        ]
    }
    function test_canvas(data) {
        const r = PreviewMath.canvasRect(data.w, data.h, data.aspect, data.fit, data.crop, 1, 0, 0)
        near(r.x, data.r[0], "x")
        near(r.y, data.r[1], "y")
        near(r.width, data.r[2], "width")
        near(r.height, data.r[3], "height")
        if (!data.fit)
            near(r.width / r.height, data.aspect > 0 ? data.aspect : 16 / 9, "aspect kept")
    }

    function test_zoomAt_data() {
        return [
            { tag: "corner of the crop canvas", zoom: 1, px: 0, py: 0, mx: 244, my: 56, factor: 2, want: [2, 256, 144] },
            { tag: "at the upper limit", zoom: 12, px: 5, py: 7, mx: 10, my: 10, factor: 1.15, want: null },
            { tag: "at the lower limit", zoom: 0.25, px: 5, py: 7, mx: 10, my: 10, factor: 1 / 1.15, want: null },
            { tag: "clamped to 12", zoom: 11, px: 0, py: 0, mx: 500, my: 200, factor: 1.15, want: [12, 0, 0] },
        ]
    }
    function test_zoomAt(data) {
        const view = { width: 1000, height: 400, aspect: 1920 / 1080, fitMode: true, cropZoom: 0.72,
                       userZoom: data.zoom, panX: data.px, panY: data.py }
        const before = PreviewMath.canvasRect(view.width, view.height, view.aspect, true, 0.72, data.zoom, data.px, data.py)
        const next = PreviewMath.zoomAt(view, data.mx, data.my, data.factor)
        if (data.want === null) {
            compare(next, null)
            return
        }
        near(next.userZoom, data.want[0], "zoom")
        near(next.panX, data.want[1], "panX")
        near(next.panY, data.want[2], "panY")
        // The canvas point under the pointer stays under it.
        const after = PreviewMath.canvasRect(view.width, view.height, view.aspect, true, 0.72, next.userZoom, next.panX, next.panY)
        near((data.mx - after.x) / after.width, (data.mx - before.x) / before.width, "fraction x")
        near((data.my - after.y) / after.height, (data.my - before.y) / before.height, "fraction y")
    }

    function test_timecode_data() {
        return [
            { tag: "zero", s: 0, fps: 30, want: "00:00:00:00" },
            { tag: "1.5 s at 30", s: 1.5, fps: 30, want: "00:00:01:15" },
            { tag: "half a frame goes up", s: 1 / 60, fps: 30, want: "00:00:00:01" },
            { tag: "1.5 s at 24", s: 1.5, fps: 24, want: "00:00:01:12" },
            { tag: "frames carry into minutes", s: 59.99, fps: 24, want: "00:01:00:00" },
            { tag: "59.99 s at 30", s: 59.99, fps: 30, want: "00:01:00:00" },
            { tag: "1 h 2 min 5.5 s at 25", s: 3725.5, fps: 25, want: "01:02:05:13" },
            { tag: "30 hours", s: 30 * 3600, fps: 25, want: "30:00:00:00" },
            { tag: "hundred hours", s: 100 * 3600, fps: 24, want: "100:00:00:00" },
            { tag: "three frame digits", s: 0.5, fps: 240, want: "00:00:00:120" },
            { tag: "no rate counts 30", s: 1.5, fps: 0, want: "00:00:01:15" },
        ]
    }
    function test_timecode(data) {
        compare(PreviewMath.formatTimecode(data.s, data.fps), data.want)
    }

    // Box 100 x 50 at (0, 0); the pointer in project pixels.
    function test_resize_data() {
        return [
            { tag: "bottom-right, unturned", corner: 3, rot: 0, p: [150, 80], want: [0, 0, 150, 80] },
            { tag: "top-left, unturned", corner: 0, rot: 0, p: [20, 10], want: [20, 10, 80, 40] },
            { tag: "top-left past the fixed corner", corner: 0, rot: 0, p: [300, 300], want: [99, 49, 1, 1] },
            { tag: "top-right", corner: 1, rot: 0, p: [120, -10], want: [0, -10, 120, 60] },
            { tag: "bottom-left", corner: 2, rot: 0, p: [-30, 70], want: [-30, 0, 130, 70] },
            // Turned 90 degrees the bottom-right corner is drawn at (25, 75): grabbing it there
            // changes nothing, and pulling it 20 px further down widens the box along its own width.
            { tag: "turned 90, grabbed in place", corner: 3, rot: 90, p: [25, 75], want: [0, 0, 100, 50] },
            { tag: "turned 90, pulled along its width", corner: 3, rot: 90, p: [25, 95], want: [-10, 10, 120, 50] },
            { tag: "turned 90, pulled along its height", corner: 3, rot: 90, p: [5, 75], want: [-10, -10, 100, 70] },
            { tag: "turned 180, top-left pulled out", corner: 0, rot: 180, p: [110, 60], want: [0, 0, 110, 60] },
        ]
    }
    function test_resize(data) {
        const start = { x: 0, y: 0, width: 100, height: 50 }
        const r = PreviewMath.resizeCorner(start, data.corner, data.p[0], data.p[1], data.rot)
        near(r.x, data.want[0], "x")
        near(r.y, data.want[1], "y")
        near(r.width, data.want[2], "width")
        near(r.height, data.want[3], "height")
        // The corner opposite the dragged one stays where it was drawn.
        const opposite = 3 - data.corner
        const corners = (b) => {
            const cx = b.x + b.width / 2
            const cy = b.y + b.height / 2
            const hs = (opposite === 0 || opposite === 2) ? -1 : 1
            const vs = (opposite === 0 || opposite === 1) ? -1 : 1
            const o = PreviewMath.rotated(hs * b.width / 2, vs * b.height / 2, data.rot)
            return [cx + o.x, cy + o.y]
        }
        if (r.width > 1 && r.height > 1) {
            near(corners(r)[0], corners(start)[0], "fixed corner x")
            near(corners(r)[1], corners(start)[1], "fixed corner y")
        }
    }

    function test_rotation_data() {
        return [
            { tag: "above", p: [50, -100], want: 0 },
            { tag: "right", p: [200, 50], want: 90 },
            { tag: "below", p: [50, 200], want: 180 },
            { tag: "left, level: 270 not -90", p: [-100, 50], want: 270 },
        ]
    }
    function test_rotation(data) {
        near(PreviewMath.rotationTowards(50, 50, data.p[0], data.p[1]), data.want, "degrees")
    }

    function test_rotationJustLeftOfUp() {
        const d = PreviewMath.rotationTowards(50, 50, 49, -100)
        verify(d < 0 && d > -1, "slightly below 0: " + d)
    }

    function test_pixelSize_data() {
        return [
            { tag: "64 at 100 to 150", size: 64, from: 100, to: 150, want: 96 },
            { tag: "no size counts 64", size: 0, from: 100, to: 150, want: 96 },
            { tag: "halves up", size: 25, from: 100, to: 50, want: 13 },
        ]
    }
    function test_pixelSize(data) {
        compare(PreviewMath.resizedPixelSize(data.size, data.from, data.to), data.want)
    }
}
