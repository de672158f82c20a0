.pragma library

// Release notes are Markdown written by whoever publishes a release: they are shown as escaped text
// with only a few marks of our own (bold, line breaks, bullets and links), so that no markup of
// theirs reaches the text engine, which would fetch images and follow any address.

function escapeText(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
}

// Links open only for web addresses.
function isWebLink(url) {
    return /^https?:\/\/[^\s]+$/i.test(String(url))
}

function _inline(line) {
    // Links first, on the raw text: [label](address) becomes a link for web addresses and its label
    // otherwise; images ![alt](address) keep only their alt text, so nothing is fetched.
    const parts = []
    const pattern = /(!?)\[([^\]]*)\]\(([^)\s]*)[^)]*\)/g
    let last = 0
    let match
    while ((match = pattern.exec(line)) !== null) {
        parts.push(_emphasis(escapeText(line.slice(last, match.index))))
        const label = _emphasis(escapeText(match[2]))
        const address = match[3]
        if (match[1] !== "!" && isWebLink(address))
            parts.push("<a href=\"" + escapeText(address) + "\">" + label + "</a>")
        else
            parts.push(label)
        last = pattern.lastIndex
    }
    parts.push(_emphasis(escapeText(line.slice(last))))
    return parts.join("")
}

function _emphasis(escaped) {
    return escaped.replace(/\*\*([^*]+)\*\*/g, "<b>$1</b>").replace(/__([^_]+)__/g, "<b>$1</b>")
                  .replace(/`([^`]+)`/g, "$1")
}

// The notes as styled text: headings bold, list items with a bullet, paragraphs kept.
function toStyledText(markdown) {
    const lines = String(markdown === undefined || markdown === null ? "" : markdown).replace(/\r\n?/g, "\n").split("\n")
    const out = []
    for (let i = 0; i < lines.length; ++i) {
        let line = lines[i]
        const heading = /^\s{0,3}#{1,6}\s+(.*?)\s*#*\s*$/.exec(line)
        const item = /^\s*[-*+]\s+(.*)$/.exec(line)
        if (heading)
            out.push("<b>" + _inline(heading[1]) + "</b>")
        else if (item)
            out.push("• " + _inline(item[1]))
        else
            out.push(_inline(line))
    }
    return out.join("<br>")
}
