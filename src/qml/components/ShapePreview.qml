import QtQuick
import QtQuick.Shapes
import Tovel

// One built-in shape drawn from the controller's outline of it, the geometry the compositor uses
// for shape clips, scaled as a whole into the largest centred square that fits.
Item {
    id: root

    required property string shapeKind
    readonly property real designSize: 100
    readonly property string _path: EditorState.shapeSvgPath(shapeKind)

    Item {
        objectName: "shapeDesign"
        anchors.centerIn: parent
        width: root.designSize
        height: root.designSize
        scale: Math.min(root.width, root.height) / root.designSize

        Shape {
            anchors.fill: parent
            antialiasing: true
            // The geometry renderer of this Qt draws hard edges even with antialiasing: smooth
            // them by multisampling a layer.
            layer.enabled: true
            layer.samples: 4
            layer.smooth: true
            layer.textureSize: Qt.size(Math.max(1, Math.ceil(width * parent.scale)), Math.max(1, Math.ceil(height * parent.scale)))

            ShapePath {
                strokeColor: Theme.onMedia
                strokeWidth: 2
                fillColor: Theme.clipGraphic
                PathSvg { path: root._path }
            }
        }
    }
}
