import QtQuick
import Tovel

// One icon of the module's white masks, by name, drawn as a square of `iconSize` in `iconColor`.
Item {
    id: root

    property string glyph: ""
    property real iconSize: 16
    property color iconColor: Theme.mutedForeground

    implicitWidth: iconSize
    implicitHeight: iconSize

    Image {
        id: mask
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        source: root.glyph.length > 0 ? "qrc:/qt/qml/Tovel/resources/icons/" + root.glyph + ".png" : ""
        // Decoded at twice the drawn size, so that the icon stays sharp on high-density screens.
        sourceSize.width: Math.ceil(2 * root.iconSize)
        sourceSize.height: Math.ceil(2 * root.iconSize)
        fillMode: Image.PreserveAspectFit
        // Only the tint below draws it.
        visible: false
    }

    ShaderEffect {
        id: tintEffect
        anchors.fill: mask
        visible: mask.status === Image.Ready && root.iconSize > 0
        property var source: mask
        property color tint: root.iconColor
        fragmentShader: "qrc:/qt/qml/Tovel/shaders/icontint.frag.qsb"
    }
}
