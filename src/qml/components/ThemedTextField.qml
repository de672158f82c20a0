import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The single-line text input. A non-empty `errorText` marks it invalid: a destructive border and
// the message in small type just below the field, outside its own rectangle.
TextField {
    id: control

    property string errorText: ""
    readonly property bool hasError: errorText.length > 0

    color: Theme.panelForeground
    placeholderTextColor: Theme.mutedForeground
    font.family: Theme.monoFontFamily
    font.pixelSize: Theme.fontSizeSm
    selectByMouse: true
    selectedTextColor: Theme.primaryForeground
    selectionColor: Theme.primary
    leftPadding: Theme.spacingLg
    rightPadding: Theme.spacingLg
    topPadding: Theme.spacingMd
    bottomPadding: Theme.spacingMd
    implicitHeight: Theme.controlHeight
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5

    Accessible.role: Accessible.EditableText
    Accessible.description: errorText

    background: FieldBackground {
        control: control
        hasError: control.hasError
    }

    Text {
        id: errorLabel
        textFormat: Text.PlainText
        anchors.top: parent.bottom
        anchors.topMargin: Theme.spacingXs
        anchors.left: parent.left
        width: control.width
        text: control.errorText
        visible: control.hasError
        opacity: visible ? 1 : 0
        color: Theme.destructive
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeTiny
        wrapMode: Text.WordWrap

        Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
    }
}
