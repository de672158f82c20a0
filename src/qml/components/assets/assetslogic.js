.pragma library

// The arithmetic and choices of the assets panel, free of items so that tests can table them.

// Columns of a card grid `width` wide: as many cards as fit with a gap between them, at least one.
function gridColumns(width, cardWidth, gap) {
    return Math.max(1, Math.floor((width + gap) / (cardWidth + gap)))
}

// The tab next to `index` on a rail of `count` tabs, going round at both ends (`step` -1 or +1).
function railStep(index, step, count) {
    return (index + step + count) % count
}

// Left edge of the emoji picker relative to the content column: 8 px inside the right edge, sliding
// left on a narrow panel but never past the panel's own left edge (the rail's width further left).
function emojiPickerX(columnWidth, pickerWidth, railWidth) {
    return Math.max(-railWidth, columnWidth - pickerWidth - 8)
}

// The local path of a file URL (or of a plain path), "" for anything else.
function localPath(url) {
    const text = String(url)
    if (text.startsWith("file://"))
        return decodeURIComponent(text.slice(7).replace(/^[^/]*/, ""))
    return text.startsWith("/") ? text : ""
}

// How many failed files an import's toast names before it only counts the rest.
const namedFailures = 3

// An import's toast shows three lines of its message, each 380 px wide (the card's 460 less its
// margins, icon and dismiss button): file names give way to keep within them.
const toastLines = 3
const toastLineWidth = 380
// The width of a text where no font is at hand to measure it: 6.5 px a character, about the
// widest average of 12 px interface text.
function roughWidth(text) {
    return String(text).length * 6.5
}
// The shortest a named file is cut to, whatever room is left.
const shortestName = 16

// Lines `text` takes when wrapped at its spaces into lines `lineWidth` wide, with `measure` giving
// a text's width (roughWidth when none is given); a word wider than a line cannot be wrapped and
// counts as too long (Infinity).
function wrappedLines(text, lineWidth, measure) {
    const width = measure || roughWidth
    const words = String(text).split(" ").filter(w => w.length > 0)
    if (words.length === 0)
        return 0
    let lines = 1
    let line = ""
    for (const word of words) {
        if (width(word) > lineWidth)
            return Infinity
        // Whole lines are measured, as the text lays them out (kerning across the space).
        const longer = line.length > 0 ? line + " " + word : word
        if (width(longer) <= lineWidth) {
            line = longer
        } else {
            ++lines
            line = word
        }
    }
    return lines
}

// `text` cut to at most `maxLength` characters (code points) by taking out its middle, where an
// ellipsis stands: the start and the end (a file's extension) stay. Text that fits is left whole.
function elideMiddle(text, maxLength) {
    // By code points, so that a character outside the basic plane is never cut in two.
    const chars = String(text).match(/[\uD800-\uDBFF][\uDC00-\uDFFF]|[\s\S]/g) || []
    if (chars.length <= maxLength)
        return chars.join("")
    if (maxLength <= 1)
        return maxLength === 1 ? "\u2026" : ""
    const kept = maxLength - 1
    const tail = Math.floor(kept / 2)
    return chars.slice(0, kept - tail).join("") + "\u2026" + chars.slice(chars.length - tail).join("")
}

// The files an import could not read, as "name: reason" for the first few, then "and N more";
// `failures` holds { name, reason }, names cut in the middle to `nameLength` characters (none
// given: whole), the first `count` named (none given: as many as are named at most). "" for none.
function failureList(failures, nameLength, count) {
    if (!failures || failures.length === 0)
        return ""
    const named = failures.slice(0, Math.max(1, Math.min(count === undefined ? namedFailures : count, namedFailures)))
    const text = named.map(f => {
        const reason = String(f.reason || "").trim().replace(/\.+$/, "")
        const name = nameLength === undefined ? String(f.name) : elideMiddle(f.name, nameLength)
        return reason.length > 0 ? name + ": " + reason : name
    }).join("; ")
    const more = failures.length - named.length
    return text + (more > 0 ? " " + qsTr("and %n more", "", more) : "") + "."
}

// The longest wording of `head` followed by the failure list that the toast shows whole: every
// file named as far as the lines allow, with the names cut no more than needed, else fewer files
// named; at the least one file at the shortest name. `measure` as for wrappedLines.
function fittedFailures(head, failures, tail, measure) {
    const join = (list) => [head, list, tail].filter(t => t.length > 0).join(" ")
    const longest = failures.slice(0, namedFailures).reduce((m, f) => Math.max(m, elideMiddle(f.name, Infinity).length), 0)
    for (let count = Math.min(namedFailures, failures.length); count >= 1; --count) {
        for (let length = longest; length >= Math.min(shortestName, longest); --length) {
            const text = join(failureList(failures, length, count))
            if (wrappedLines(text, toastLineWidth, measure) <= toastLines)
                return text
        }
    }
    return join(failureList(failures, shortestName, 1))
}

// The one toast of an import: `entries` asked for, `added` new rows that stayed, `duplicates`
// entries naming a file already in the library, `failures` ({ name, reason }) the files that could
// not be read. Returns { severity, text }, or null when nothing was asked. `measure` gives the
// width of a text in the toast's font (roughly by its characters when not given).
function importOutcome(entries, added, duplicates, failures, measure) {
    if (entries <= 0)
        return null
    const fresh = entries - duplicates
    const already = duplicates > 0 ? qsTr("%n file(s) already in the library.", "", duplicates) : ""
    if (fresh <= 0)
        return { severity: "info", text: already }
    const skipped = fresh - added
    let outcome
    if (added > 0 && skipped > 0)
        outcome = { severity: "warning", text: qsTr("Imported %1 of %2 files. %3 could not be read.").arg(added).arg(fresh).arg(skipped) }
    else if (added > 0)
        outcome = { severity: "success", text: qsTr("Imported %n file(s).", "", added) }
    else if (fresh === 1)
        outcome = { severity: "error", text: qsTr("Could not import that file — the format may be unsupported.") }
    else
        outcome = { severity: "error", text: qsTr("Could not import any of the %n selected file(s).", "", fresh) }
    if (skipped > 0 && failures && failures.length > 0)
        outcome.text = fittedFailures(outcome.text, failures, already, measure)
    else if (already.length > 0)
        outcome.text += " " + already
    return outcome
}

// The canvas presets of the settings page; row 0 stands for every other size.
const canvasPresets = [
    { label: "Custom", width: 0, height: 0 },
    { label: "1920×1080 (16:9)", width: 1920, height: 1080 },
    { label: "3840×2160 (4K)", width: 3840, height: 2160 },
    { label: "1080×1920 (9:16)", width: 1080, height: 1920 },
    { label: "1080×1080 (1:1)", width: 1080, height: 1080 },
    { label: "1440×1080 (4:3)", width: 1440, height: 1080 }
]

function presetIndex(width, height) {
    for (let i = 1; i < canvasPresets.length; ++i)
        if (canvasPresets[i].width === width && canvasPresets[i].height === height)
            return i
    return 0
}

// "#" and 6 or 8 hexadecimal digits (RGB, or alpha first then RGB).
function validHex(text) {
    return /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(text)
}

// #aarrggbb in lower case from channels 0..1.
function colorToHex(r, g, b, a) {
    const two = v => {
        const n = Math.max(0, Math.min(255, Math.round(v * 255)))
        return (n < 16 ? "0" : "") + n.toString(16)
    }
    return "#" + two(a) + two(r) + two(g) + two(b)
}

// The slider's position for a stored blur strength: 20 when none is stored, held within 1..100.
function blurSliderValue(strength) {
    const s = Number(strength)
    if (!(s > 0))
        return 20
    return Math.max(1, Math.min(100, s))
}

// The cell of a preview strip on show at `scrub` (0 first cell, 1 last): nearest, halves upwards.
function stripFrameIndex(scrub, frameCount) {
    const count = Math.max(1, frameCount || 0)
    return Math.max(0, Math.min(count - 1, Math.floor(scrub * (count - 1) + 0.5)))
}

// The size a preview strip of `frameCount` square cells is decoded at: `cell` high cells, the whole
// strip at most `maxWidth` wide (a texture wider than the GPU's limit would not show).
function stripDecodeSize(cell, frameCount, maxWidth) {
    const count = Math.max(1, frameCount || 0)
    const width = Math.min(maxWidth, cell * count)
    return Qt.size(width, Math.max(1, Math.floor(width / count)))
}

// The emoji on show: with a query, every entry whose (lower-cased) name or keywords hold it, over
// all groups; without one, the entries of the active group. Catalogue order either way.
function visibleEmoji(all, query, activeGroup) {
    if (query.length > 0)
        return all.filter(e => e.name.indexOf(query) >= 0 || e.keywords.indexOf(query) >= 0)
    return all.filter(e => e.group === activeGroup)
}

// Square cells about 40 wide filling the grid: { columns, cell, glyph }.
function emojiGrid(width) {
    const columns = Math.max(1, Math.floor(width / 40))
    const cell = Math.floor(width / columns)
    return { columns: columns, cell: cell, glyph: Math.round(cell * 0.6) }
}
