import QtQuick
import Tovel

// A row of picture tiles over a clip body. Each tile shows the coarse frame cut from the clip's
// strip file and, for video sources, the precise frame at its own source time once the controller's
// tile cache has it. The grid spans the whole source, so trimming the head leaves every picture in
// its place on the timeline; only the tiles over the viewport exist.
Item {
    id: root

    property string filmstripPath: ""
    property int frameCount: 8
    property int frameWidth: 120
    property int frameHeight: 68
    property string sourcePath: ""
    property real inPoint: 0
    property real outPoint: 0
    property real sourceDuration: 0
    property real worldX: 0
    property real viewX: 0
    property real viewW: 0
    property int tileRevision: 0
    property bool firstFrameReady: false

    readonly property real _f: Math.max(1, frameWidth)
    readonly property bool sourceMapped: sourceDuration > 0 && outPoint > inPoint && width > 0
    readonly property real pxPerSourceSec: sourceMapped ? width / (outPoint - inPoint) : 0
    readonly property real stripOriginX: sourceMapped ? -inPoint * pxPerSourceSec : 0
    readonly property real stripWidth: sourceMapped ? Math.max(sourceDuration * pxPerSourceSec, width - stripOriginX) : width
    readonly property int totalTiles: filmstripPath.length > 0 && width > 0 ? Math.max(1, Math.ceil(stripWidth / _f)) : 0
    readonly property int firstTileInBody: Math.max(0, Math.floor(-stripOriginX / _f))
    readonly property int lastTileInBody: Math.min(totalTiles - 1, Math.floor((width - stripOriginX) / _f))
    readonly property int firstVisibleTile: {
        if (totalTiles <= 0)
            return 0
        if (viewW <= 0)
            return Math.max(0, firstTileInBody)
        const localLeft = viewX - worldX - stripOriginX
        const t = Math.floor(localLeft / _f) - 1
        // The lower bound wins when the two cross.
        return Math.max(firstTileInBody, Math.min(t, Math.max(0, lastTileInBody)))
    }
    // A strip wholly outside the viewport (one tile of overscan on either side) has no tiles.
    readonly property bool offView: viewW > 0 && (worldX + width < viewX - _f || worldX > viewX + viewW + _f)
    readonly property int visibleTileCount: {
        if (totalTiles <= 0 || lastTileInBody < firstVisibleTile || offView)
            return 0
        const span = lastTileInBody - firstVisibleTile + 1
        const cap = viewW <= 0 ? Math.max(frameCount, 1) : Math.max(1, Math.ceil(viewW / _f) + 3)
        return Math.min(span, cap)
    }
    readonly property bool tilesEnabled: sourcePath.length > 0 && sourceMapped && pxPerSourceSec > 0
    readonly property real secondsPerTile: pxPerSourceSec > 0 ? frameWidth / pxPerSourceSec : 0
    readonly property int tileLevel: secondsPerTile > 0
                                     ? Math.max(-3, Math.min(14, Math.floor(Math.log2(secondsPerTile)))) : 0
    readonly property bool loading: filmstripPath.length > 0 && !firstFrameReady

    function frameForTile(tileIndex) {
        if (sourceMapped) {
            const srcSec = (tileIndex + 0.5) * frameWidth / pxPerSourceSec
            return Math.max(0, Math.min(frameCount - 1, Math.floor(srcSec / sourceDuration * frameCount)))
        }
        return tileIndex % Math.max(1, frameCount)
    }

    function tileUrlForTile(tileIndex) {
        tileRevision
        if (!tilesEnabled)
            return ""
        const srcSec = (tileIndex + 0.5) * frameWidth / pxPerSourceSec
        if (srcSec < 0 || srcSec >= sourceDuration)
            return ""
        const interval = Math.pow(2, tileLevel)
        return EditorState.filmstripTileUrl(sourcePath, tileLevel, Math.floor(srcSec / interval))
    }

    clip: true
    onFilmstripPathChanged: firstFrameReady = false

    Connections {
        target: EditorState
        function onFilmstripTileReady(path) {
            if (path === root.sourcePath)
                ++root.tileRevision
        }
    }

    SkeletonBox {
        objectName: "filmstripSkeleton"
        anchors.fill: parent
        radius: 0
        visible: root.loading && root.visibleTileCount > 0
        animated: root.width < 4000
    }

    // One slot per tile shown, added and removed at the end: a zoom or scroll step keeps the tiles
    // that stay and moves them, where a count as the model would make every tile anew.
    ListModel {
        id: tileSlots
    }
    function _fitTileSlots() {
        const wanted = visibleTileCount
        if (tileSlots.count > wanted) {
            tileSlots.remove(wanted, tileSlots.count - wanted)
            return
        }
        const added = []
        for (let i = tileSlots.count; i < wanted; ++i)
            added.push({ slot: i })
        if (added.length > 0)
            tileSlots.append(added)
    }
    onVisibleTileCountChanged: _fitTileSlots()
    Component.onCompleted: _fitTileSlots()

    Repeater {
        id: tiles
        objectName: "filmstripTiles"
        model: tileSlots
        delegate: Item {
            id: tile
            required property int index
            readonly property int tileIndex: root.firstVisibleTile + index

            objectName: "filmstripTile"
            x: root.stripOriginX + tileIndex * root.frameWidth
            width: root.frameWidth
            height: root.height

            Image {
                id: frame
                objectName: "filmstripFrame"
                anchors.fill: parent
                source: root.filmstripPath.length > 0
                        ? EditorState.filmstripFrameUrl(root.filmstripPath, root.frameForTile(tile.tileIndex), root.frameCount)
                        : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: root.frameWidth
                sourceSize.height: root.frameHeight
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
                onStatusChanged: {
                    if (tile.index === 0 && (status === Image.Ready || status === Image.Error))
                        root.firstFrameReady = true
                }
            }
            Image {
                objectName: "filmstripTileImage"
                anchors.fill: parent
                source: root.tileUrlForTile(tile.tileIndex)
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: root.frameWidth
                sourceSize.height: root.frameHeight
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
            }
        }
    }
}
