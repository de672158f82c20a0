import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Tovel

// A colour swatch that opens a colour dialog, beside a field for an exact hex value. The host binds
// `hex` and writes what `edited` reports; the control never assigns `hex` itself.
Row {
    id: root

    property string hex: "#ffffffff"
    property string tooltip: qsTr("Choose colour")

    // The user committed a colour: the typed text as typed, or the dialog's colour as #aarrggbb.
    signal edited(string value)

    // "#" and six (RGB) or eight (ARGB) hex digits, nothing else.
    function isValidHex(text) {
        return /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(text)
    }

    function _toHex(c) {
        function pair(v) {
            const n = Math.min(255, Math.max(0, Math.floor(v * 255 + 0.5)))
            return (n < 16 ? "0" : "") + n.toString(16)
        }
        return "#" + pair(c.a) + pair(c.r) + pair(c.g) + pair(c.b)
    }

    spacing: 6

    Rectangle {
        id: swatch
        objectName: "swatch"
        anchors.verticalCenter: parent.verticalCenter
        width: Theme.spacing3xl
        height: Theme.spacing3xl
        radius: Theme.radiusSm
        color: root.hex
        border.width: swatchMouse.containsMouse ? Theme.borderWidthFocus : Theme.borderWidth
        border.color: swatchMouse.containsMouse ? Theme.primary : Theme.panelBorder
        Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        MouseArea {
            id: swatchMouse
            objectName: "swatchMouse"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                // An eight-digit text is read alpha first, as Qt reads colour names.
                colorDialog.selectedColor = root.hex
                colorDialog.open()
            }
        }

        ThemedToolTip {
            text: root.tooltip
            visible: swatchMouse.containsMouse
        }
    }

    ThemedTextField {
        id: hexField
        objectName: "hexField"
        readonly property bool validHex: root.isValidHex(text)
        width: 92
        color: Theme.panelForeground
        font.family: Theme.monoFontFamily
        font.pixelSize: Theme.fontSizeSm
        errorText: validHex || text.length === 0 ? "" : qsTr("Enter a color like #FF0000")
        // Typed since the last commit: focus loss alone commits only an edited text, Enter always.
        property bool typed: false
        Component.onCompleted: text = root.hex
        function commit() {
            typed = false
            if (!validHex)
                return
            root.edited(text)
            answer.wait()
        }
        onTextEdited: typed = true
        onAccepted: commit()
        onActiveFocusChanged: if (!activeFocus && typed) commit()
    }

    Connections {
        target: root
        function onHexChanged() {
            if (!hexField.typed)
                hexField.text = root.hex
        }
    }

    // The entry shows until the owner answered; then the bound colour, whatever the answer was.
    OwnerAnswer {
        id: answer
        onSettled: if (!hexField.typed) hexField.text = root.hex
    }

    ColorDialog {
        id: colorDialog
        objectName: "colorDialog"
        title: qsTr("Select Color")
        // Without it a translucent colour would come back opaque.
        options: ColorDialog.ShowAlphaChannel
        onAccepted: root.edited(root._toHex(selectedColor))
    }
}
