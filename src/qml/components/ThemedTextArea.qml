import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The multi-line text input, in the text field's chrome. A non-empty `errorText` turns the border
// destructive; the message itself is the accessible description only.
TextArea {
    id: control

    property string errorText: ""
    readonly property bool hasError: errorText.length > 0

    color: Theme.panelForeground
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeSm
    wrapMode: TextArea.Wrap
    selectByMouse: true
    selectedTextColor: Theme.primaryForeground
    selectionColor: Theme.primary
    leftPadding: Theme.spacingLg
    rightPadding: Theme.spacingLg
    topPadding: Theme.spacingMd
    bottomPadding: Theme.spacingMd
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.EditableText
    Accessible.description: errorText

    background: FieldBackground {
        control: control
        hasError: control.hasError
    }
}
