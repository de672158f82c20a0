import QtQuick
import Tovel

// A row of picture tiles over a clip body: the coarse frames cut from the clip's strip file and,
// for video sources, the precise frame at each tile's source time once the controller's tile cache
// has it. One scene-graph item draws the tiles over the viewport; a placeholder shows until the
// first picture comes.
Item {
    id: root

    property alias filmstripPath: tiles.filmstripPath
    property alias frameCount: tiles.frameCount
    property alias frameWidth: tiles.frameWidth
    property alias frameHeight: tiles.frameHeight
    property alias sourcePath: tiles.sourcePath
    property alias inPoint: tiles.inPoint
    property alias outPoint: tiles.outPoint
    property alias sourceDuration: tiles.sourceDuration
    property alias worldX: tiles.worldX
    property alias viewX: tiles.viewX
    property alias viewW: tiles.viewW
    property alias tileRevision: tiles.tileRevision
    readonly property alias stripOriginX: tiles.stripOriginX
    readonly property alias totalTiles: tiles.totalTiles
    readonly property alias firstVisibleTile: tiles.firstVisibleTile
    readonly property alias visibleTileCount: tiles.visibleTileCount
    readonly property alias tileLevel: tiles.tileLevel
    readonly property alias firstFrameReady: tiles.firstFrameReady
    readonly property alias preciseTilesShown: tiles.preciseTilesShown
    readonly property bool loading: filmstripPath.length > 0 && !firstFrameReady

    function frameForTile(tileIndex) { return tiles.frameForTile(tileIndex) }
    // The tiles drawn, each {index, x, frame, frameUrl, tileUrl}.
    function drawnTiles() { return tiles.tiles() }

    clip: true

    Connections {
        target: EditorState
        function onFilmstripTileReady(path) {
            if (path === root.sourcePath)
                ++root.tileRevision
        }
    }

    // Made only while the first picture is awaited: a strip entering the view with its pictures
    // read already makes no placeholder.
    Loader {
        anchors.fill: parent
        active: root.loading && root.visibleTileCount > 0
        sourceComponent: SkeletonBox {
            objectName: "filmstripSkeleton"
            radius: 0
            animated: root.width < 4000
        }
    }

    FilmstripTiles {
        id: tiles
        objectName: "filmstripTiles"
        anchors.fill: parent
        source: EditorState
    }
}
