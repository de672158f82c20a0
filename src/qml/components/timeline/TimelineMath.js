.pragma library

// The timeline's arithmetic, free of items so that tests can drive it with tables: row geometry,
// time labels, ruler ticks, wheel zoom, the playhead follow and the joints between clips. Times are
// seconds, lengths pixels.

// The controller's track list as plain script arrays and objects. Indexing the list the controller
// hands over converts the whole element again at every access, which with hundreds of clip items
// reading their clip costs seconds per refresh; the copy is converted once.
function plainTracks(list) {
    const tracks = []
    for (let i = 0; i < list.length; ++i) {
        const source = list[i]
        const track = {}
        for (const key in source) {
            if (key !== "clips")
                track[key] = source[key]
        }
        const clips = []
        const sourceClips = source.clips || []
        for (let j = 0; j < sourceClips.length; ++j)
            clips.push(sourceClips[j])
        track.clips = clips
        tracks.push(track)
    }
    return tracks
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

// The span of the joint region after clip `left`: the transition's own window when it has one,
// else the overlap, else half a second centred on the joint; both 0 without partner or transition.
function regionSpan(clips, left, partner, transition) {
    const hasTransition = transition !== undefined && transition !== null && Object.keys(transition).length > 0
    if (!hasTransition && partner < 0)
        return { start: 0, end: 0 }
    const l = clips[left]
    const leftEnd = l.start + l.duration
    const p = partner >= 0 ? clips[partner] : null
    function side(key, overlapValue, buttValue) {
        if (hasTransition && transition[key] !== undefined)
            return transition[key]
        if (!p)
            return 0
        return p.start < leftEnd ? overlapValue : buttValue
    }
    return {
        start: side("start", p ? p.start : 0, leftEnd - 0.25),
        end: side("end", leftEnd, leftEnd + 0.25)
    }
}
