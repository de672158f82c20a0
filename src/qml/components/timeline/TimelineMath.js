.pragma library

// The timeline's arithmetic, free of items so that tests can drive it with tables: row geometry,
// time labels, ruler ticks, wheel zoom, the playhead follow and the joints between clips. Times are
// seconds, lengths pixels.

// Whether two small descriptors (plain values, arrays and objects) hold the same data.
function sameData(a, b) {
    return a === b || JSON.stringify(a) === JSON.stringify(b)
}

// A row's height: its base height times its scale (1 unless positive), at least 20 px, rounded to
// whole pixels with halves up.
function rowHeight(baseHeight, heightScale) {
    const scale = heightScale > 0 ? heightScale : 1
    return Math.floor(Math.max(20, baseHeight * scale) + 0.5)
}

// The top of row `index` when rows of the given heights stand `gap` apart.
function offsetOfRow(heights, gap, index) {
    let y = 0
    for (let i = 0; i < index && i < heights.length; ++i)
        y += heights[i] + gap
    return y
}

function totalHeight(heights, gap) {
    let sum = 0
    for (let i = 0; i < heights.length; ++i)
        sum += heights[i]
    return heights.length > 0 ? sum + gap * (heights.length - 1) : 0
}

// The row whose span [top, top + height) holds y; -1 above, between and below the rows.
function rowAtY(heights, gap, y) {
    let top = 0
    for (let i = 0; i < heights.length; ++i) {
        if (y >= top && y < top + heights[i])
            return i
        top += heights[i] + gap
    }
    return -1
}

function _pad2(n) {
    return n < 10 ? "0" + n : String(n)
}

// Minutes and seconds, the minutes never wrapped into hours: 3725 s reads 62:05.
function formatTime(seconds) {
    const whole = Math.max(0, Math.floor(seconds + 0.5))
    return _pad2(Math.floor(whole / 60)) + ":" + _pad2(whole % 60)
}

const tickSteps = [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600]

// The least step that keeps ticks 66 px apart, room for one label.
function tickStep(pxPerSecond) {
    const needed = 66 / pxPerSecond
    for (let i = 0; i < tickSteps.length; ++i) {
        if (tickSteps[i] >= needed)
            return tickSteps[i]
    }
    return tickSteps[tickSteps.length - 1]
}

// hh:mm:ss, with hundredths while the ticks are less than a second apart.
function formatTick(seconds, stepSeconds) {
    const cc = Math.floor(Math.max(0, seconds) * 100 + 0.5)
    const hours = Math.floor(cc / 360000)
    const minutes = Math.floor((cc % 360000) / 6000)
    const secs = Math.floor((cc % 6000) / 100)
    let text = _pad2(hours) + ":" + _pad2(minutes) + ":" + _pad2(secs)
    if (stepSeconds < 1)
        text += "." + _pad2(cc % 100)
    return text
}

// The ticks that exist as items: one before the view's left edge to a few past its right edge,
// never past the content's end.
function tickWindow(stepPx, contentX, viewWidth, contentWidth) {
    const s = Math.max(1, stepPx)
    const indexMax = Math.max(0, Math.ceil(contentWidth / s))
    const first = Math.max(0, Math.floor(contentX / s) - 1)
    const count = Math.min(indexMax - first + 1, Math.ceil(viewWidth / s) + 3)
    return { first: first, count: Math.max(0, count), indexMax: indexMax }
}

// The zoom factor of one wheel event with Ctrl: 1.15 per standard notch (120), scaled by the
// event's size so that high-resolution wheels sending many small deltas zoom as far as one notch.
// Without a vertical delta it zooms out one notch.
function wheelZoomFactor(angleDeltaY) {
    if (angleDeltaY === 0)
        return 1 / 1.15
    return Math.pow(1.15, angleDeltaY / 120)
}

function clamp(value, low, high) {
    return Math.max(low, Math.min(high, value))
}

// Zoom around the pointer: the time under `pointerX` (content pixels) stays under it unless a
// bound of the scroll range stops it. `contentSeconds` is the content's length in seconds.
function zoomAround(zoom, factor, minZoom, maxZoom, basePxPerSecond, pointerX, contentX, viewWidth,
                    contentSeconds) {
    const oldPx = basePxPerSecond * zoom
    const t = pointerX / oldPx
    const v = pointerX - contentX
    const newZoom = clamp(zoom * factor, minZoom, maxZoom)
    const newPx = basePxPerSecond * newZoom
    const newWidth = Math.max(viewWidth, contentSeconds * newPx)
    return { zoom: newZoom, contentX: clamp(t * newPx - v, 0, Math.max(0, newWidth - viewWidth)) }
}

// Where the view goes so that the playhead at content x `p` stays `margin` inside both edges;
// the current position when it is inside already.
function followPosition(p, contentX, viewWidth, contentWidth, margin) {
    if (p < contentX + margin)
        return Math.max(0, p - margin)
    if (p > contentX + viewWidth - margin)
        return Math.min(Math.max(0, contentWidth - viewWidth), p - viewWidth + margin)
    return contentX
}

// The first clip of the list whose span [start, start + duration) holds the time; -1 when none.
function clipAt(clips, seconds) {
    for (let i = 0; i < clips.length; ++i) {
        const c = clips[i]
        if (seconds >= c.start && seconds < c.start + c.duration)
            return i
    }
    return -1
}

// The clip that continues clip `left`: starting at or after its start and no more than 1 ms after
// its end, the earliest start winning and the lower index on equal starts. -1 when none.
function partnerIndex(clips, left) {
    if (left < 0 || left >= clips.length)
        return -1
    const l = clips[left]
    const leftEnd = l.start + l.duration
    let best = -1
    for (let i = 0; i < clips.length; ++i) {
        if (i === left)
            continue
        const c = clips[i]
        if (c.start < l.start || c.start - leftEnd > 0.001)
            continue
        if (best < 0 || c.start < clips[best].start)
            best = i
    }
    return best
}

// The span of the joint region after clip `left` (null for none), continued by clip `partner` (null
// for none): the transition's own window when it has one, else the overlap, else half a second
// centred on the joint; both 0 without partner or transition.
function regionSpan(left, partner, transition) {
    const hasTransition = transition !== undefined && transition !== null && Object.keys(transition).length > 0
    if (!left || (!hasTransition && !partner))
        return { start: 0, end: 0 }
    const leftEnd = left.start + left.duration
    function side(key, overlapValue, buttValue) {
        if (hasTransition && transition[key] !== undefined)
            return transition[key]
        if (!partner)
            return 0
        return partner.start < leftEnd ? overlapValue : buttValue
    }
    return {
        start: side("start", partner ? partner.start : 0, leftEnd - 0.25),
        end: side("end", leftEnd, leftEnd + 0.25)
    }
}

// The name a transition shows: its package's label; the built-in crossfade (kind "crossfade", or
// none), which no package may draw and whose label is then its kind, is called `crossfadeName`; any
// other kind without a label shows as itself. Empty for no transition.
function transitionName(transition, crossfadeName) {
    if (!transition || Object.keys(transition).length === 0)
        return ""
    const kind = transition.kind ? String(transition.kind) : "crossfade"
    const label = transition.label ? String(transition.label) : ""
    if (kind === "crossfade" && (label.length === 0 || label === kind))
        return crossfadeName
    return label.length > 0 ? label : kind
}

// A clip's start snapped by both its edges: `snap` maps a time to its snapped time. The start edge
// wins when only it moved, or when it moved no further than the end edge; moves of half a
// millisecond or less are the controller's rounding, not snaps. The guide is the snapped edge's
// time, below 0 when nothing snapped.
function snapSpanStart(desiredStart, duration, snap) {
    const l = snap(desiredStart)
    const r = snap(desiredStart + duration)
    const startMove = Math.abs(l - desiredStart)
    const endMove = Math.abs(r - (desiredStart + duration))
    const startSnapped = startMove > 0.0005
    const endSnapped = endMove > 0.0005
    if (startSnapped && (!endSnapped || startMove <= endMove))
        return { start: l, guide: l }
    if (endSnapped)
        return { start: r - duration, guide: r }
    return { start: desiredStart, guide: -1 }
}

// The earlier clip of the joint that a transition dropped at `seconds` goes to, or -1: two clips
// form a joint when the second starts at or after the first and at most 1 ms after its end. The
// drop must fall within their overlap, or within 0.25 s of a butt joint; the joint whose window
// centre is nearest wins, the first found on a tie.
function transitionJointAt(clips, seconds) {
    let best = -1
    let bestDistance = 1e9
    for (let i = 0; i < clips.length; ++i) {
        const leftEnd = clips[i].start + clips[i].duration
        for (let j = 0; j < clips.length; ++j) {
            if (j === i || clips[j].start < clips[i].start || clips[j].start - leftEnd > 0.001)
                continue
            const from = clips[j].start < leftEnd ? clips[j].start : leftEnd - 0.25
            const to = clips[j].start < leftEnd ? leftEnd : leftEnd + 0.25
            if (seconds < from || seconds > to)
                continue
            const distance = Math.abs(seconds - (from + to) / 2)
            if (distance < bestDistance) {
                best = i
                bestDistance = distance
            }
        }
    }
    return best
}

// The insertion slot of a pointer at y among rows of `heights` standing `gap` apart: the number
// of row middles above it (0 above the first row's middle, heights.length below the last one's).
function insertionSlotAtY(heights, gap, y) {
    let top = 0
    for (let k = 0; k < heights.length; ++k) {
        if (y < top + heights[k] / 2)
            return k
        top += heights[k] + gap
    }
    return heights.length
}

// Where a track dragged from `from` lands for a pointer at y, in the sense of a list move: the
// slot between the middles the pointer lies between, counted without the dragged track itself,
// so the pointer anywhere between the middles of its neighbours leaves it in place, and it lands
// above a row whose upper half holds the pointer and below a row whose lower half does, in either
// direction. -1 with no rows.
function reorderTarget(heights, gap, y, from) {
    if (heights.length === 0)
        return -1
    const slot = insertionSlotAtY(heights, gap, y)
    return from >= 0 && slot > from ? slot - 1 : Math.min(slot, heights.length - 1)
}

// The span [left, right) of a clip's item in its row (pixels): inset by the selection ring on
// either side and never narrower than `minWidth`.
function clipItemSpan(start, duration, pxPerSecond, ring, minWidth) {
    const left = start * pxPerSecond + ring
    return { left: left, right: left + Math.max(minWidth, duration * pxPerSecond - 2 * ring) }
}

// Where a joint's region at [left, right) (row pixels) takes presses: what is left of it once the
// trim bands of its clips are taken out, a trim handle winning over the region within its own
// `reach` inside each edge of a clip item. `items` are the clip items' spans ({ left, right }); the
// parts come back left to right in the region's own frame ({ x, width }), none under 1 px.
function regionPressParts(left, right, items, reach) {
    let parts = [[left, right]]
    for (const item of items) {
        if (!item)
            continue
        for (const band of [[item.left, item.left + reach], [item.right - reach, item.right]]) {
            const next = []
            for (const p of parts) {
                if (band[1] <= p[0] || band[0] >= p[1]) {
                    next.push(p)
                    continue
                }
                if (band[0] > p[0])
                    next.push([p[0], band[0]])
                if (band[1] < p[1])
                    next.push([band[1], p[1]])
            }
            parts = next
        }
    }
    return parts.filter(p => p[1] - p[0] >= 1).map(p => ({ x: p[0] - left, width: p[1] - p[0] }))
}

// How far (pixels, up to `reach`) the trim area of clip `index`'s start (side -1) or end (side 1)
// may reach beyond its item: not over another clip item of the row, whose own edge is there.
function trimOutsideReach(clips, index, side, pxPerSecond, ring, reach) {
    return trimReachAtScale(trimOutsideGap(clips, index, side), pxPerSecond, ring, reach)
}

// The gap in seconds between clip `index`'s start (side -1) or end (side 1) and the nearest edge of
// another clip of the row on that side, negative where they overlap; Infinity where none is there.
// It does not change with the zoom, which only scales it (trimReachAtScale).
function trimOutsideGap(clips, index, side) {
    const c = clips[index]
    if (!c)
        return Infinity
    const edge = side < 0 ? c.start : c.start + c.duration
    let gap = Infinity
    for (let i = 0; i < clips.length; ++i) {
        if (i === index)
            continue
        const o = clips[i]
        const end = o.start + o.duration
        if (side < 0 && o.start < edge)
            gap = Math.min(gap, edge - end)
        else if (side > 0 && end > edge)
            gap = Math.min(gap, o.start - edge)
    }
    return gap
}

// The trim area's reach beyond its edge for a gap of `gapSeconds` (trimOutsideGap) at the scale.
function trimReachAtScale(gapSeconds, pxPerSecond, ring, reach) {
    if (gapSeconds === Infinity)
        return reach
    return clamp(gapSeconds * pxPerSecond + 2 * ring, 0, reach)
}

// The width a canvas is painted at for content `width` wide, cut to that width by its parent: the
// next power of two (16 at the least), so that a zoom step repaints it only when it crosses one.
function paintedWidth(width) {
    if (!(width > 0))
        return 0
    return Math.pow(2, Math.ceil(Math.log2(Math.max(16, width))))
}

// The height of a media clip's name band: the base height, 1.6 times that with effect labels, at
// most half the item.
function nameBandHeight(clip, itemHeight, baseHeight) {
    const effects = clip && clip.effects && clip.effects.length > 0
    return Math.max(0, Math.min(baseHeight * (effects ? 1.6 : 1), itemHeight / 2))
}

// Whether the span from x of the given width comes within `margin` of the view from viewX of
// viewWidth; a view of no width (not laid out yet) takes every span.
function spanInView(x, width, viewX, viewWidth, margin) {
    if (!(viewWidth > 0))
        return true
    return x + width >= viewX - margin && x <= viewX + viewWidth + margin
}
