import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The drop-down choice: the current choice beside a chevron, and a list of every choice below the
// field while open. Entries whose `available` is false are greyed out.
ComboBox {
    id: control

    property string tooltip: ""

    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeSm
    implicitHeight: Theme.controlHeight
    leftPadding: Theme.spacingLg
    rightPadding: Theme.spacing3xl + Theme.spacingSm
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.ComboBox
    Accessible.name: displayText

    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier }

    contentItem: Text {
        textFormat: Text.PlainText
        text: control.displayText
        font: control.font
        color: Theme.panelForeground
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        leftPadding: control.leftPadding
        rightPadding: control.indicator.width + control.spacing
        opacity: control.enabled ? 1 : 0.5
    }

    background: Rectangle {
        radius: Theme.radiusSm
        color: Theme.panelAccent
        opacity: control.enabled ? 1 : 0.5
        border.width: control.activeFocus || control.down ? Theme.borderWidthFocus
                    : control.hovered ? Theme.borderWidth : 0
        border.color: control.activeFocus ? Theme.focusRing : Theme.panelMuted

        Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        Behavior on border.width { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
    }

    indicator: IconGlyph {
        x: control.width - width - Theme.spacingLg
        y: control.topPadding + (control.availableHeight - height) / 2
        glyph: Theme.icons.chevronDown
        iconSize: Theme.iconSizeSm
        iconColor: Theme.mutedForeground
        opacity: control.enabled ? 1 : 0.5
        // The chevron points up while the list is open.
        rotation: control.popup.visible ? 180 : 0

        Behavior on rotation { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
    }

    // The themed dialog the field stands in, found through its background; null outside one.
    function _hostDialog() {
        for (let item = control.parent; item; item = item.parent) {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].hostedDialog !== undefined)
                    return item.children[i].hostedDialog
            }
        }
        return null
    }

    LazyToolTip {
        text: control.tooltip
        shown: !control.popup.visible && (control.hovered || control.visualFocus)
    }

    CursorOverlay { control: control }

    // The list is at least as wide as its widest entry's row, so that no entry is cut, however
    // narrow the field (a field as wide as its current entry, for one). Measured while it is open.
    readonly property real _rowPadding: 12 // the Basic style's ItemDelegate padding, on each side
    readonly property real _popupWidth: popup.visible ? Math.max(width, _widestEntry() + 2 * _rowPadding
                                                                  + Theme.spacingLg + 2 * popup.padding)
                                                      : width
    function _widestEntry() {
        let widest = 0
        for (let i = 0; i < count; ++i)
            widest = Math.max(widest, entryMetrics.advanceWidth(textAt(i)))
        return Math.ceil(widest)
    }
    FontMetrics { id: entryMetrics; font: control.font }

    popup: Popup {
        y: control.height + Theme.spacingXs
        width: control._popupWidth
        padding: 1
        implicitHeight: Math.min(240, list.implicitHeight + 2)
        // Kept inside the window: a list that does not fit below the field opens above it, or
        // shrinks to the room there is and scrolls.
        margins: Theme.spacingSm
        // Modal without dimming: a press outside the open list only closes it.
        modal: true
        dim: false

        // While a modal dialog is open the overlay keeps every wheel event from the popups above
        // it, this list included: the dialog lets go of its modality while the list is open (its
        // dimming stays, and this list, modal itself, still keeps presses from the window).
        property var _loosenedDialog: null
        function _restoreDialog() {
            if (_loosenedDialog)
                _loosenedDialog.modal = true
            _loosenedDialog = null
        }
        onAboutToShow: {
            const dialog = control._hostDialog()
            if (dialog && dialog.modal) {
                dialog.modal = false
                _loosenedDialog = dialog
            }
        }
        onClosed: _restoreDialog()
        Component.onDestruction: _restoreDialog()

        background: Rectangle {
            radius: Theme.radiusSm
            color: Theme.panelBackground
            border.width: Theme.borderWidth
            border.color: Theme.panelBorder
        }

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: Theme.durationFast; easing.type: Theme.easing }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: Theme.durationFast; easing.type: Theme.easing }
        }

        contentItem: ListView {
            id: list
            clip: true
            // The wheel stops at the ends rather than running past them.
            boundsBehavior: Flickable.StopAtBounds
            implicitHeight: contentHeight
            // Rows exist only while the list is open, however long the model.
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            keyNavigationEnabled: true
            highlightMoveDuration: Theme.durationFast
            highlightRangeMode: ListView.ApplyRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: height

            ScrollBar.vertical: AppScrollBar {}
        }
    }

    delegate: ItemDelegate {
        id: row

        // An item model with several roles gives its rows no modelData.
        readonly property var _entry: typeof modelData !== "undefined" ? modelData : undefined
        // Plain values show themselves; objects and item-model rows show their `textRole`.
        readonly property var _text: {
            const role = control.textRole
            if (role.length === 0)
                return _entry
            if (_entry !== null && _entry !== undefined && _entry[role] !== undefined)
                return _entry[role]
            if (model && model[role] !== undefined)
                return model[role]
            return _entry
        }

        width: control._popupWidth
        height: Theme.iconButtonSize
        highlighted: control.highlightedIndex === index
        hoverEnabled: true
        enabled: {
            if (_entry && _entry.available !== undefined)
                return !!_entry.available
            if (model && model.available !== undefined)
                return !!model.available
            return true
        }

        contentItem: Text {
            textFormat: Text.PlainText
            text: row._text === undefined ? "" : String(row._text)
            color: Theme.panelForeground
            font: control.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            leftPadding: Theme.spacingLg
            opacity: row.enabled ? 1 : 0.4
        }

        background: Rectangle {
            color: row.highlighted ? Theme.panelSecondaryBg : row.hovered ? Theme.panelAccent : "transparent"

            Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
        }

        CursorOverlay { control: row }
    }
}
