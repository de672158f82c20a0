.pragma library

// The preview's arithmetic, kept free of items so that tests can feed it tables.

// The canvas rectangle in viewport coordinates. Fit: the largest rectangle of the project's aspect
// inside the viewport. Fill: the smallest one covering it, so that the picture covers the view and
// project pixels keep one scale on both axes; the viewport's outer frame clips what sticks out.
function canvasBase(viewW, viewH, aspect, fitMode) {
    const a = aspect > 0 ? aspect : 16 / 9
    const w = fitMode ? Math.min(viewW, viewH * a) : Math.max(viewW, viewH * a)
    return { width: w, height: w / a }
}

function canvasRect(viewW, viewH, aspect, fitMode, cropZoom, userZoom, panX, panY) {
    const base = canvasBase(viewW, viewH, aspect, fitMode)
    const w = base.width * cropZoom * userZoom
    const h = base.height * cropZoom * userZoom
    return { x: (viewW - w) / 2 + panX, y: (viewH - h) / 2 + panY, width: w, height: h }
}

// Zoom by factor about the viewport point (mx, my): the canvas point under it stays there. Gives
// the new { userZoom, panX, panY }, or null when the zoom is already at the limit.
function zoomAt(view, mx, my, factor) {
    const next = Math.max(0.25, Math.min(12.0, view.userZoom * factor))
    if (next === view.userZoom)
        return null
    const base = canvasBase(view.width, view.height, view.aspect, view.fitMode)
    const w = base.width * view.cropZoom * view.userZoom
    const h = base.height * view.cropZoom * view.userZoom
    const fx = w > 0 ? (mx - ((view.width - w) / 2 + view.panX)) / w : 0.5
    const fy = h > 0 ? (my - ((view.height - h) / 2 + view.panY)) / h : 0.5
    const nw = base.width * view.cropZoom * next
    const nh = base.height * view.cropZoom * next
    return { userZoom: next, panX: (mx - fx * nw) - (view.width - nw) / 2, panY: (my - fy * nh) - (view.height - nh) / 2 }
}

function pad2(n) {
    const s = String(n)
    return s.length < 2 ? "0" + s : s
}

// HH:MM:SS:FF at fps frames per second (30 when fps is not above 0); hours do not wrap.
function formatTimecode(seconds, fps) {
    const rate = fps > 0 ? fps : 30
    const total = Math.floor(seconds * rate + 0.5)
    const hours = Math.floor(total / (rate * 3600))
    const minutes = Math.floor(total / (rate * 60)) % 60
    const secs = Math.floor(total / rate) % 60
    const frames = total % rate
    return pad2(hours) + ":" + pad2(minutes) + ":" + pad2(secs) + ":" + pad2(frames)
}

// A point turned by degrees (clockwise on screen, y down) about the origin.
function rotated(x, y, degrees) {
    const a = degrees * Math.PI / 180
    const c = Math.cos(a)
    const s = Math.sin(a)
    return { x: x * c - y * s, y: x * s + y * c }
}

// A corner resize of a box turned by `rotation` degrees about its centre, in project pixels. The
// corner opposite the dragged one stays where it is on screen and the dragged one follows the
// pointer (px, py): the pointer is taken into the box's own axes about the fixed corner, so the
// rotated corner square resizes the box along the edges it is drawn on. corner: 0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right. Gives the new unrotated box { x, y, width, height }.
function resizeCorner(start, corner, px, py, rotation) {
    const hs = (corner === 0 || corner === 2) ? -1 : 1
    const vs = (corner === 0 || corner === 1) ? -1 : 1
    const cx = start.x + start.width / 2
    const cy = start.y + start.height / 2
    const off = rotated(-hs * start.width / 2, -vs * start.height / 2, rotation)
    const fx = cx + off.x
    const fy = cy + off.y
    const local = rotated(px - fx, py - fy, -rotation)
    const w = Math.max(1, hs * local.x)
    const h = Math.max(1, vs * local.y)
    const half = rotated(hs * w / 2, vs * h / 2, rotation)
    const ncx = fx + half.x
    const ncy = fy + half.y
    return { x: ncx - w / 2, y: ncy - h / 2, width: w, height: h }
}

// The rotation that points a box's top centre at (ox, oy) from its centre (cx, cy): 0 above, 90 to
// the right, 180 below, 270 to the left; results lie in (-90, 270].
function rotationTowards(cx, cy, ox, oy) {
    return Math.atan2(oy - cy, ox - cx) * 180 / Math.PI + 90
}

// The text pixel size that follows a box's height through a resize (halves up).
function resizedPixelSize(startPixelSize, startHeight, height) {
    const base = startPixelSize > 0 ? startPixelSize : 64
    return Math.floor(base * height / Math.max(1, startHeight) + 0.5)
}
