pragma Singleton
import QtQuick

// The media library as the panels read it: rows with the library's roles, and an import that
// records the URLs and answers as the test scripts it. `importAnswers` maps a URL to "ok" (a row
// that is read and stays), "bad" (a row removed again when read) or nothing (no row: no such file);
// `settle()` delivers the pending reads (a "bad" one with the reader's reason). A URL whose path is
// already a row's path adds no row.
ListModel {
    id: library

    property var imported: []
    property var importAnswers: ({})
    property var pendingReads: []
    property var sortCalls: []
    property int ensureAllCalls: 0
    property int _nextId: 1

    signal assetMetadataChanged(string assetId)
    signal importFailed(string assetId, string fileName, string reason)

    function reset() {
        imported = []
        importAnswers = ({})
        pendingReads = []
        sortCalls = []
        ensureAllCalls = 0
        clear()
    }

    function _path(url) { return String(url).replace(/^file:\/\//, "") }

    // A row as the real library gives it.
    function addAsset(fields) {
        // "id" is no role name a ListModel keeps: the fake holds it as "assetId".
        const row = Object.assign({ assetId: "asset-" + _nextId++, name: "", kind: "video", duration: "",
                                    durationSeconds: 0, path: "", thumbnailPath: "", filmstripPath: "",
                                    reading: false }, fields)
        append(row)
        return row.assetId
    }

    function importUrls(urls) {
        imported = imported.concat(urls)
        for (const url of urls) {
            const answer = importAnswers[String(url)]
            const path = _path(url)
            if (!answer)
                continue
            let known = false
            for (let i = 0; i < count; ++i)
                known = known || get(i).path === path
            if (known)
                continue
            const id = addAsset({ name: path.split("/").pop(), path: path, reading: true })
            pendingReads = pendingReads.concat([{ id: id, ok: answer === "ok" }])
        }
    }

    function settle() {
        const reads = pendingReads
        pendingReads = []
        for (const read of reads) {
            const row = indexOfId(read.id)
            if (row < 0)
                continue
            if (read.ok) {
                setProperty(row, "duration", "00:05")
                setProperty(row, "reading", false)
                assetMetadataChanged(read.id)
            } else {
                importFailed(read.id, get(row).name, "Invalid data found when processing input")
                remove(row)
            }
        }
    }

    function assetAt(index) { return index >= 0 && index < count ? get(index) : ({}) }
    function assetIdAt(index) { return index >= 0 && index < count ? get(index).assetId : "" }
    function indexOfId(id) {
        for (let i = 0; i < count; ++i)
            if (get(i).assetId === id)
                return i
        return -1
    }
    function ensureAllMedia() { ensureAllCalls += 1 }
    function sortByName() { sortCalls = sortCalls.concat(["name"]) }
    function sortByKind() { sortCalls = sortCalls.concat(["kind"]) }
}
