import QtQuick
import QtTest
import Tovel

// The filmstrip's tile item over a source of its own: after a sequence of zoom, scroll, trim and
// refresh steps its grid and its tiles (place, frame, both picture addresses) equal those of an
// item built from scratch with the last inputs, and a step asks only for the tiles it brought.
Item {
    id: root
    width: 1000
    height: 300

    // Addresses that name what was asked, and the generation of the tile cache they came from.
    QtObject {
        id: pictures
        property int generation: 0
        property var calls: []
        function filmstripFrameUrl(path, frame, count) {
            calls.push(["frame", path, frame, count])
            return "test:" + path + "/" + frame + "/" + count
        }
        function filmstripTileUrl(path, level, index) {
            calls.push(["tile", path, level, index])
            return "test:" + path + "/" + level + "/" + index + "/g" + generation
        }
    }

    Component {
        id: tilesComponent
        FilmstripTiles {
            source: pictures
            height: 40
            filmstripPath: "/strip.jpg"
            sourcePath: "/film.mp4"
        }
    }

    // Reads the tiles as the clip's strip does: whether it waits for its first picture, and from
    // that whether a placeholder shows; it counts the placeholders that showed.
    Component {
        id: readerComponent
        QtObject {
            property var strip: null
            readonly property bool loading: strip !== null && strip.filmstripPath.length > 0 && !strip.firstFrameReady
            readonly property bool placeholder: loading && strip.visibleTileCount > 0
            property int placeholdersShown: 0
            onPlaceholderChanged: if (placeholder) ++placeholdersShown
        }
    }

    TestCase {
        name: "FilmstripTiles"
        when: windowShown

        function init() {
            pictures.generation = 0
            pictures.calls = []
        }

        function make(props) {
            const item = createTemporaryObject(tilesComponent, root, props)
            verify(item !== null)
            return item
        }

        function snapshot(item) {
            return JSON.stringify({ origin: item.stripOriginX, total: item.totalTiles, first: item.firstVisibleTile,
                                    count: item.visibleTileCount, level: item.tileLevel, tiles: item.tiles() })
        }

        // A clip of 10 s trimmed from 60 s of source, 500 px wide at the start; a zoom step scales
        // the width and the place, a scroll step moves the view, a trim changes the window.
        function test_stepsEqualAFreshItem_data() {
            const start = { width: 500, worldX: 1000, inPoint: 10, outPoint: 20, sourceDuration: 60, viewX: 900, viewW: 800 }
            return [
                { tag: "zoom in and out across levels", start: start,
                  steps: [{ width: 575, worldX: 1150 }, { width: 2000, worldX: 4000 }, { width: 250, worldX: 500 }] },
                { tag: "scroll by tiles and by views", start: start,
                  steps: [{ viewX: 1020 }, { viewX: 1140 }, { viewX: 1940 }, { viewX: 100 }] },
                { tag: "trim the head and the tail", start: start,
                  steps: [{ inPoint: 12, width: 400, worldX: 1100 }, { outPoint: 16, width: 200 }] },
                { tag: "zoom, then scroll, then trim", start: start,
                  steps: [{ width: 4000, worldX: 8000 }, { viewX: 9000 }, { inPoint: 11, width: 3600, worldX: 8400 }] },
                { tag: "the tile cache has more", start: start,
                  steps: [{ generation: 1, tileRevision: 1 }, { viewX: 1020 }] },
                { tag: "another strip and frame count", start: start,
                  steps: [{ filmstripPath: "/other.jpg" }, { frameCount: 4 }] },
                { tag: "a longer source", start: start, steps: [{ sourceDuration: 120 }] },
                { tag: "another source", start: start, steps: [{ sourcePath: "/other.mp4" }] },
                { tag: "no source path: coarse frames only", start: start, steps: [{ sourcePath: "" }] },
                { tag: "the view goes away", start: start, steps: [{ viewW: 0 }] },
                { tag: "out of the view and back", start: start, steps: [{ viewX: 9000 }, { viewX: 1000 }] }
            ]
        }

        function test_stepsEqualAFreshItem(data) {
            const item = make(data.start)
            snapshot(item)
            const inputs = Object.assign({}, data.start)
            for (const step of data.steps) {
                for (const key in step) {
                    if (key === "generation")
                        pictures.generation = step[key]
                    else
                        item[key] = inputs[key] = step[key]
                }
                snapshot(item)
            }
            compare(snapshot(item), snapshot(make(inputs)))
        }

        // A strip scrolled into view whose first picture another strip read already shows no
        // placeholder, not even for the moment between its tiles and its readiness.
        function test_stripComingIntoViewWithItsPictureShowsNoPlaceholder() {
            const first = make({ width: 500, worldX: 0, viewX: 0, viewW: 600 })
            first.tiles()
            tryVerify(() => first.firstFrameReady)
            const second = make({ width: 500, worldX: 0, viewX: 2000, viewW: 600 })
            compare(second.visibleTileCount, 0)
            const reader = createTemporaryObject(readerComponent, root, { strip: second })
            verify(reader.loading)
            compare(reader.placeholder, false)
            second.viewX = 0
            verify(second.visibleTileCount > 0)
            verify(second.firstFrameReady)
            compare(reader.placeholdersShown, 0)
        }

        // A scroll by one tile asks for the tile it brings alone; a refresh asks every tile again.
        function test_asksOnlyForNewTiles() {
            const item = make({ width: 2400, worldX: 0, inPoint: 0, outPoint: 20, sourceDuration: 20, viewX: 600, viewW: 600 })
            compare(item.firstVisibleTile, 4)
            compare(item.visibleTileCount, 8)
            const tileCalls = () => pictures.calls.filter(c => c[0] === "tile")
            compare(tileCalls().length, 8)
            pictures.calls = []
            item.viewX = 720
            item.tiles()
            compare(JSON.stringify(tileCalls()), JSON.stringify([["tile", "/film.mp4", 0, 12]]))
            pictures.calls = []
            item.viewX = 730
            item.tiles()
            compare(pictures.calls.length, 0, "within the same tiles")
            item.tileRevision = 1
            item.tiles()
            compare(tileCalls().length, 8)
        }
    }
}
