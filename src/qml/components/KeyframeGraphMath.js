.pragma library

// The keyframe graph's rules, free of items so that tests can drive them with tables: which
// properties a clip shows, each series' value range, the key and tangent handles, the tangent rules
// of a grip drag, the points drawn while a drag runs and the beat layer. Times are timeline seconds,
// values the property's own units.

var builtInNames = ["x", "y", "width", "height", "rotation", "opacity", "volume"]
var defaultHandleSeconds = 0.12

function num(v) {
    const n = Number(v)
    return isFinite(n) ? n : 0
}

// {index, key} of an "fx.<effectIndex>.<paramKey>" id, else null.
function parseEffectId(id) {
    if (typeof id !== "string" || id.indexOf("fx.") !== 0)
        return null
    const dot = id.indexOf(".", 3)
    if (dot < 0)
        return null
    const index = parseInt(id.substring(3, dot), 10)
    if (isNaN(index) || index < 0)
        return null
    return { index: index, key: id.substring(dot + 1) }
}

// {effect, param} of an effect parameter id on the clip, else null.
function effectParam(clip, id) {
    if (!clip || !clip.effects)
        return null
    const parsed = parseEffectId(id)
    if (!parsed || parsed.index >= clip.effects.length)
        return null
    const effect = clip.effects[parsed.index]
    const params = effect && effect.params ? effect.params : []
    for (let i = 0; i < params.length; ++i) {
        if (params[i] && params[i].key === parsed.key)
            return { effect: effect, param: params[i] }
    }
    return null
}

// Whether a clip of that kind shows the property's curve.
function supportsProperty(clip, id) {
    if (!clip || clip.kind === undefined)
        return false
    const kind = clip.kind
    if (id === "volume")
        return kind === "audio" || kind === "video"
    if (typeof id === "string" && id.indexOf("fx.") === 0)
        return kind !== "audio" && effectParam(clip, id) !== null
    return kind !== "audio"
}

function chipLabel(clip, id) {
    const named = { x: "X", y: "Y", width: "W", height: "H", rotation: "°", opacity: "Op", volume: "Vol" }
    if (named.hasOwnProperty(id))
        return named[id]
    const found = effectParam(clip, id)
    if (found)
        return String(found.param.label || "").substring(0, 3)
    return String(id)
}

// {min, max} of the series' value axis: fixed for the bounded properties, the effect parameter's
// range, else fitted to the keys with a margin (an unkeyed value is centred on itself).
function valueRange(clip, id, points, base) {
    if (id === "opacity")
        return { min: 0, max: 1 }
    if (id === "volume")
        return { min: 0, max: 2 }
    if (id === "rotation")
        return { min: -180, max: 180 }
    const found = effectParam(clip, id)
    if (found)
        return { min: num(found.param.min), max: num(found.param.max) }
    let lo = Infinity
    let hi = -Infinity
    for (let i = 0; i < (points ? points.length : 0); ++i) {
        const v = num(points[i].value)
        lo = Math.min(lo, v)
        hi = Math.max(hi, v)
    }
    if (lo > hi) {
        lo = num(base)
        hi = lo
    }
    return { min: lo - Math.max(1, Math.abs(lo) * 0.1), max: hi + Math.max(1, Math.abs(hi) * 0.1) }
}

function yForValue(v, range, graphHeight) {
    const span = Math.max(1e-6, range.max - range.min)
    return graphHeight - ((v - range.min) / span) * graphHeight
}

function valueForY(y, range, graphHeight) {
    const span = Math.max(1e-6, range.max - range.min)
    const t = (graphHeight - y) / Math.max(1, graphHeight)
    return range.min + t * span
}

// The time offset a grip is drawn at: its tangent, or a default reach when the tangent is unset.
function handleSeconds(point, outgoing) {
    const raw = num(outgoing ? point.outDx : point.inDx)
    if (Math.abs(raw) > 1e-6)
        return raw
    return outgoing ? defaultHandleSeconds : -defaultHandleSeconds
}

function handleValue(point, outgoing) {
    return num(point.value) + num(outgoing ? point.outDy : point.inDy)
}

// Index in series of the focused entry: the first named focusedProp, else the first, else -1.
function focusedIndex(series, focusedProp) {
    for (let i = 0; i < series.length; ++i) {
        if (series[i].prop === focusedProp)
            return i
    }
    return series.length > 0 ? 0 : -1
}

function keyHandles(series) {
    const out = []
    for (let s = 0; s < series.length; ++s) {
        const pts = series[s].points || []
        for (let p = 0; p < pts.length; ++p)
            out.push({ seriesIndex: s, pointIndex: p, prop: series[s].prop, color: series[s].color,
                       seconds: num(pts[p].seconds), value: num(pts[p].value) })
    }
    return out
}

// The grips of the focused series: hold keys have none, the first key no in-grip, the last no
// out-grip; none at all below the curve-editing height.
function tangentHandles(series, focused, curveEditing) {
    const out = []
    if (!curveEditing || focused < 0 || focused >= series.length)
        return out
    const entry = series[focused]
    const pts = entry.points || []
    for (let i = 0; i < pts.length; ++i) {
        if (pts[i].hold)
            continue
        if (i > 0)
            out.push({ pointIndex: i, outgoing: false, color: entry.color, point: pts[i] })
        if (i < pts.length - 1)
            out.push({ pointIndex: i, outgoing: true, color: entry.color, point: pts[i] })
    }
    return out
}

// A text naming the handles' content: equal texts mean the delegates can stay as they are.
function handlesSignature(list) {
    return JSON.stringify(list)
}

// The tangents after a grip of p was dragged to (dx, dy) from its key: the out side never reaches
// back past the key nor the in side forward; a smooth key's far side takes the same slope with its
// own length, a corner key's far side keeps its own.
function tangentsAfterDrag(p, outgoing, dx, dy) {
    dx = outgoing ? Math.max(0, dx) : Math.min(0, dx)
    let inDx = outgoing ? num(p.inDx) : dx
    let outDx = outgoing ? dx : num(p.outDx)
    let inDy = outgoing ? num(p.inDy) : dy
    let outDy = outgoing ? dy : num(p.outDy)
    if (!p.corner && Math.abs(dx) > 1e-6) {
        const slope = dy / dx
        if (outgoing)
            inDy = Math.abs(inDx) > 0 ? slope * inDx : 0
        else
            outDy = Math.abs(outDx) > 0 ? slope * outDx : 0
    }
    return { inDx: inDx, inDy: inDy, outDx: outDx, outDy: outDy }
}

// The series' points as drawn while a drag runs: the dragged key at its drag time and value with
// its own tangents, the shaped key with the drag's tangents; sorted by time.
function livePoints(points, prop, drag) {
    const out = []
    for (let i = 0; i < points.length; ++i) {
        const p = points[i]
        let q = p
        if (drag && prop === drag.prop && drag.prop !== "") {
            if (i === drag.tangentIndex)
                q = { seconds: p.seconds, value: p.value, hold: p.hold, corner: p.corner,
                      inDx: drag.inDx, inDy: drag.inDy, outDx: drag.outDx, outDy: drag.outDy }
            else if (i === drag.index)
                q = { seconds: drag.seconds, value: drag.value, hold: p.hold, corner: p.corner,
                      inDx: p.inDx, inDy: p.inDy, outDx: p.outDx, outDy: p.outDy }
        }
        out.push(q)
    }
    out.sort((a, b) => num(a.seconds) - num(b.seconds))
    return out
}

// Seconds to the nearest whole microsecond, halves away from zero, as the controller takes them.
function micros(seconds) {
    const us = seconds * 1e6
    return us < 0 ? -Math.round(-us) : Math.round(us)
}

// Whether two times given out by the controller are the same microsecond.
function sameMicrosecond(a, b) {
    return micros(a) === micros(b)
}

// The clip-local whole microsecond the controller files a key under for a timeline time.
function localMicros(seconds, clipStart) {
    return Math.max(0, micros(seconds) - micros(clipStart))
}

// Whether a key other than movingIndex sits at the time the controller would store seconds at: a
// move there would merge the two keys into one.
function timeTaken(points, movingIndex, seconds, clipStart) {
    const target = localMicros(seconds, clipStart)
    const startUs = micros(clipStart)
    for (let i = 0; i < points.length; ++i) {
        if (i === movingIndex)
            continue
        if (micros(num(points[i].seconds)) - startUs === target)
            return true
    }
    return false
}

// ---- the beat layer

function isBarLine(i, firstDownbeat, beatsPerBar) {
    const perBar = beatsPerBar > 0 ? beatsPerBar : 4
    const first = firstDownbeat || 0
    return (((i - first) % perBar) + perBar) % perBar === 0
}

function nearAnyBeat(beats, seconds) {
    for (let i = 0; i < beats.length; ++i) {
        if (Math.abs(num(beats[i]) - seconds) < 0.06)
            return true
    }
    return false
}

function onsetHeight(strength, canvasHeight) {
    return Math.max(6, num(strength) * canvasHeight * 0.5)
}
