import QtQuick
import Tovel

// The picture inside a media card or row: a skeleton while the thumbnail loads, the image once it
// is ready (fading in on cards), and the kind glyph when there is no thumbnail or it failed.
Item {
    id: root

    property string kind: ""
    property string thumbnailPath: ""
    property bool fade: true
    property real radius: Theme.radiusSm
    property real glyphSize: Theme.spacing3xl
    // The glyph of an image asset: cards show the picture glyph, list rows the film glyph.
    property string imageGlyph: Theme.icons.image

    readonly property int status: thumbnailPath.length > 0 ? image.status : Image.Null

    SkeletonBox {
        objectName: "thumbnailSkeleton"
        anchors.fill: parent
        radius: root.radius
        visible: root.thumbnailPath.length > 0 && image.status === Image.Loading
    }

    Image {
        id: image
        objectName: "thumbnailImage"
        anchors.fill: parent
        source: root.thumbnailPath.length > 0 ? EditorState.imageUrl(root.thumbnailPath) : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        visible: status === Image.Ready
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            enabled: root.fade
            NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing }
        }
    }

    IconGlyph {
        objectName: "kindGlyph"
        anchors.centerIn: parent
        visible: root.thumbnailPath.length === 0 || image.status === Image.Error
        glyph: root.kind === "audio" ? Theme.icons.music : (root.kind === "image" ? root.imageGlyph : Theme.icons.film)
        iconSize: root.glyphSize
        iconColor: Theme.mutedForeground
    }
}
