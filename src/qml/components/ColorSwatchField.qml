import QtQuick
import Tovel

// Stand-in for the colour field: a swatch of the colour beside its hex text; a valid text is
// emitted once when editing finishes.
Row {
    id: root

    property string hex: "#ffffffff"
    property string tooltip: qsTr("Choose colour")

    signal edited(string value)

    spacing: Theme.spacingSm

    function _valid(text) {
        return /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(text)
    }

    Rectangle {
        width: 30
        height: 30
        radius: Theme.radiusSm
        color: root.hex
        border.width: Theme.borderWidth
        border.color: Theme.panelBorder
    }

    ThemedTextField {
        id: field
        width: 120
        text: root.hex
        errorText: text.length > 0 && !root._valid(text) ? qsTr("Enter a color like #FF0000") : ""
        onEditingFinished: if (root._valid(text) && text !== root.hex) root.edited(text)
    }

    onHexChanged: if (!field.activeFocus) field.text = hex
}
