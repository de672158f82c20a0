.pragma library

// The subtitle editor's and the cue lane's rules, free of items so that tests can drive them with
// tables: cue times as text, the active cue, the cue list operations, and the lane's snapping,
// bounds and waveform sizes. Cue times are clip-local seconds.

var defaultCueDuration = 3.0
var minCueDuration = 0.1

function pad(n, width) {
    let s = String(n)
    while (s.length < width)
        s = "0" + s
    return s
}

// Minutes, seconds and milliseconds ("01:05.250"); the milliseconds are cut, not rounded.
function formatCueTime(seconds) {
    const c = Math.max(0, Number(seconds) || 0)
    const m = Math.floor(c / 60)
    const s = c - m * 60
    const whole = Math.floor(s)
    const ms = Math.floor((s - whole) * 1000)
    return pad(m, 2) + ":" + pad(whole, 2) + "." + pad(ms, 3)
}

// Seconds from "m:s" or a plain number; NaN when the text gives none. A time that is not finite
// cannot be stored as microseconds, so it counts as none.
function parseCueTime(str) {
    const t = String(str === undefined || str === null ? "" : str).trim()
    let v
    if (t.indexOf(":") >= 0) {
        const parts = t.split(":")
        const m = parseFloat(parts[0])
        const s = parseFloat(parts[1])
        v = isNaN(m) || isNaN(s) ? NaN : m * 60 + s
    } else {
        v = parseFloat(t)
    }
    return isFinite(v) ? v : NaN
}

// Seconds to the nearest whole microsecond, halves away from zero, as the controller takes them.
function micros(seconds) {
    const us = Number(seconds) * 1e6
    return us < 0 ? -Math.round(-us) : Math.round(us)
}

// Whether a time field's text asks for a change of the stored time: not when it still shows the
// stored time as formatted, nor when it reads as the same whole microsecond.
function timeFieldChanges(text, stored) {
    const v = parseCueTime(text)
    if (isNaN(v))
        return false
    if (String(text).trim() === formatCueTime(stored))
        return false
    return micros(v) !== micros(stored)
}

function cloneCues(cues) {
    const out = []
    for (let i = 0; i < (cues ? cues.length : 0); ++i)
        out.push({ start: cues[i].start, end: cues[i].end, text: cues[i].text })
    return out
}

// Where a cue is after the list was stored and sorted again: the row holding its start, end and
// text (to the microsecond the project keeps), the one nearest its row before when several do;
// -1 when none does.
function indexOfCue(list, cue, before) {
    let found = -1
    for (let i = 0; i < (list ? list.length : 0); ++i) {
        const c = list[i]
        if (Math.abs(c.start - cue.start) > 1e-6 || Math.abs(c.end - cue.end) > 1e-6
                || String(c.text || "") !== String(cue.text || ""))
            continue
        if (found < 0 || Math.abs(i - before) < Math.abs(found - before))
            found = i
    }
    return found
}

// The first cue holding t (start included, end excluded); -1 for none or a playhead outside.
function activeCueIndex(cues, t) {
    if (!(t >= 0))
        return -1
    for (let i = 0; i < cues.length; ++i) {
        if (cues[i].start <= t && t < cues[i].end)
            return i
    }
    return -1
}

// The list with an empty cue after row index, or null when index names no row. The new cue fills
// the gap up to the next cue (at most the default length, cut at the clip's end); with less than
// 0.2 s of room the row is split in half instead.
function insertAfter(cues, index, clipDuration) {
    if (index < 0 || index >= cues.length)
        return null
    const list = cloneCues(cues)
    const cur = list[index]
    const next = index + 1 < list.length ? list[index + 1] : null
    let newStart = cur.end
    let newEnd = next ? Math.min(next.start, cur.end + defaultCueDuration) : cur.end + defaultCueDuration
    if (!next && clipDuration > 0)
        newEnd = Math.min(newEnd, clipDuration)
    if (newEnd - newStart < 0.2) {
        const mid = (cur.start + cur.end) / 2
        newStart = mid
        newEnd = cur.end
        cur.end = mid
    }
    list.splice(index + 1, 0, { start: newStart, end: newEnd, text: "" })
    return list
}

// Adding an empty cue at t: {select: i} when a cue already starts within 0.05 s of t, else
// {list} with the cue before t trimmed back to t and the new cue running to the next start.
function addAtPlayhead(cues, t, clipDuration) {
    if (!(t >= 0))
        return null
    const list = cloneCues(cues)
    for (let i = 0; i < list.length; ++i) {
        if (Math.abs(list[i].start - t) < 0.05)
            return { select: i }
    }
    let prev = -1
    let nextStart = NaN
    for (let i = 0; i < list.length; ++i) {
        const s = list[i].start
        if (s < t && (prev < 0 || s > list[prev].start))
            prev = i
        if (s > t && (isNaN(nextStart) || s < nextStart))
            nextStart = s
    }
    if (prev >= 0 && list[prev].end > t)
        list[prev].end = t
    let newEnd
    if (!isNaN(nextStart))
        newEnd = nextStart
    else if (clipDuration > 0)
        newEnd = Math.min(t + defaultCueDuration, clipDuration)
    else
        newEnd = t + defaultCueDuration
    list.push({ start: t, end: newEnd, text: "" })
    list.sort((a, b) => a.start - b.start)
    return { list: list }
}

// Whether the edge of the cue may move to t: a start stays before the end, an end after the start.
function edgeMayMove(cue, edge, t) {
    if (!cue || !(t >= 0))
        return false
    return edge === "start" ? t < cue.end : t > cue.start
}

// ---- the cue lane

function clampVal(v, lo, hi) {
    return lo > hi ? lo : Math.max(lo, Math.min(hi, v))
}

function loBound(cues, index) {
    return index > 0 ? cues[index - 1].end : 0
}

function hiBound(cues, index, clipDuration) {
    if (index + 1 < cues.length)
        return cues[index + 1].start
    return clipDuration > 0 ? clipDuration : cues[index].end + 3600
}

// The snap times of a drag of cue excludeIndex (-1 for none): the clip-local playhead, the clip's
// ends and the other cues' edges. A playhead standing on an edge of the dragged cue marks where that
// edge began and pulls nothing, or a small drag would be taken back there.
function snapTargets(playheadLocal, clipDuration, cues, excludeIndex) {
    const out = []
    const dragged = excludeIndex >= 0 && excludeIndex < cues.length ? cues[excludeIndex] : null
    const onDragged = dragged !== null && (micros(playheadLocal) === micros(dragged.start)
                                           || micros(playheadLocal) === micros(dragged.end))
    if (playheadLocal >= 0 && (clipDuration <= 0 || playheadLocal <= clipDuration) && !onDragged)
        out.push(playheadLocal)
    out.push(0)
    if (clipDuration > 0)
        out.push(clipDuration)
    for (let i = 0; i < cues.length; ++i) {
        if (i === excludeIndex)
            continue
        out.push(cues[i].start)
        out.push(cues[i].end)
    }
    return out
}

// v moved onto the nearest target less than 6 pixels away (the earlier of two equally near).
function snap(v, targets, pxPerSecond) {
    let best = 6 / Math.max(1e-6, pxPerSecond)
    let result = v
    for (let i = 0; i < targets.length; ++i) {
        const d = Math.abs(v - targets[i])
        if (d < best) {
            best = d
            result = targets[i]
        }
    }
    return result
}

// The start of a moved cue: start and end snap on their own, the nearer snap wins (the start's on
// a tie), then the cue stays between its neighbours.
function movedStart(editStart, editEnd, deltaSeconds, targets, pxPerSecond, lo, hi) {
    const d = editEnd - editStart
    const raw = editStart + deltaSeconds
    const snS = snap(raw, targets, pxPerSecond)
    const snE = snap(raw + d, targets, pxPerSecond) - d
    const ns = Math.abs(snS - raw) <= Math.abs(snE - raw) ? snS : snE
    return clampVal(ns, lo, hi - d)
}

function gripWidth(blockWidth) {
    return Math.min(8, Math.max(3, blockWidth / 4))
}

// One bucket per pixel of the waveform's whole width, in multiples of 64 within 64 ... 8192.
function peakCount(width) {
    const w = Math.max(1, Math.ceil(width))
    return Math.min(8192, Math.max(64, Math.ceil(w / 64) * 64))
}

// {start, duration} of the span covered by the video and audio tracks' clips.
function mediaRange(tracks) {
    let start = Infinity
    let end = 0
    for (let t = 0; t < (tracks ? tracks.length : 0); ++t) {
        const track = tracks[t]
        if (!track || (track.type !== "video" && track.type !== "audio"))
            continue
        const clips = track.clips || []
        for (let c = 0; c < clips.length; ++c) {
            const s = Number(clips[c].start) || 0
            const d = Number(clips[c].duration) || 0
            if (d <= 0)
                continue
            start = Math.min(start, s)
            end = Math.max(end, s + d)
        }
    }
    if (!isFinite(start) || end <= start)
        return { start: 0, duration: 0 }
    return { start: start, duration: end - start }
}

// The visible slice [x, x + width) of a span [spanX, spanX + spanWidth) in a view [viewX, viewX +
// viewWidth): what a canvas over the span needs to cover. Width 0 when they do not meet.
function visibleSlice(spanX, spanWidth, viewX, viewWidth) {
    const x0 = Math.max(spanX, viewX)
    const x1 = Math.min(spanX + spanWidth, viewX + viewWidth)
    return { x: x0, width: Math.max(0, Math.floor(x1 - x0 + 0.5)) }
}

// The bars of the waveform columns from first to first + count - 1 of a waveform totalWidth pixels
// wide drawn from peaks: each column's largest peak, scaled to 90 % of the half height.
function columnAmplitudes(peaks, totalWidth, first, count, halfHeight) {
    const out = []
    const n = peaks.length
    const w = Math.max(1, Math.floor(totalWidth))
    for (let k = 0; k < count; ++k) {
        const x = first + k
        const i0 = Math.floor(x * n / w)
        let i1 = Math.floor((x + 1) * n / w)
        if (i1 <= i0)
            i1 = Math.min(n, i0 + 1)
        let peak = 0
        for (let i = i0; i < i1; ++i)
            peak = Math.max(peak, peaks[i])
        out.push(peak * halfHeight * 0.9)
    }
    return out
}
