import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The font-family chooser: a button naming the family in its own face and a list of every family
// on offer, each row in its own face, under one header per catalogue category. Without font packs
// it lists the system's families and offers the font packs. The host binds `family` and writes
// what `familyPicked` reports; the picker never assigns `family`.
Item {
    id: root

    property string family: ""
    readonly property string displayFamily: family.length > 0 ? family : "Select a font"
    property bool usingSystemFonts: false

    signal familyPicked(string family)

    implicitWidth: 200
    implicitHeight: 30
    activeFocusOnTab: false

    function rebuild() {
        familyModel.clear()
        const rows = EditorState.fontCatalog()
        for (let i = 0; i < rows.length; ++i)
            familyModel.append({ name: rows[i].family, previewFamily: rows[i].qtFamily, group: rows[i].categoryLabel })
        usingSystemFonts = familyModel.count === 0
        if (!usingSystemFonts)
            return
        const families = Qt.fontFamilies()
        for (let j = 0; j < families.length; ++j)
            familyModel.append({ name: families[j], previewFamily: families[j], group: "System fonts" })
    }

    function _indexOfFamily() {
        for (let i = 0; i < familyModel.count; ++i)
            if (familyModel.get(i).name === family)
                return i
        return -1
    }

    function changeFontDelta(delta) {
        if (familyModel.count === 0)
            return
        const current = _indexOfFamily()
        let target
        if (current < 0)
            target = delta > 0 ? 0 : familyModel.count - 1
        else
            target = Math.max(0, Math.min(familyModel.count - 1, current + delta))
        if (target === current)
            return
        familyPicked(familyModel.get(target).name)
        list.currentIndex = target
        list.positionViewAtIndex(target, ListView.Contain)
    }

    Component.onCompleted: rebuild()

    Connections {
        target: Addons
        function onKindChanged(kind) {
            if (kind === "fonts")
                root.rebuild()
        }
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            changeFontDelta(event.key === Qt.Key_Up ? -1 : 1)
            event.accepted = true
        } else if (popup.opened && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                    || event.key === Qt.Key_Escape)) {
            popup.close()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }
    // The window's shortcuts on arrows and Escape would otherwise take these keys first.
    Keys.onShortcutOverride: (event) => {
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down
                || (popup.opened && event.key === Qt.Key_Escape))
            event.accepted = true
    }

    ListModel { id: familyModel }

    Rectangle {
        id: button
        objectName: "fontPickerButton"
        anchors.fill: parent
        radius: Theme.radiusSm
        color: Theme.panelAccent
        border.width: popup.opened || root.activeFocus ? 1 : 0
        border.color: root.activeFocus ? Theme.primary : Theme.panelSecondaryBorder

        Text {
            objectName: "fontPickerLabel"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.right: chevron.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: root.displayFamily
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.panelForeground
            font.family: root.family.length > 0 ? root.family : Theme.fontFamily
            font.pixelSize: Theme.fontSizeSm
        }

        IconGlyph {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            glyph: Theme.icons.chevronDown
            iconSize: 12
            iconColor: Theme.mutedForeground
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            // A press on the button while the list is open closes it (a press outside the popup);
            // the click then must not open it again.
            property bool _wasOpen: false
            onPressed: _wasOpen = popup.opened
            onClicked: {
                root.forceActiveFocus()
                if (popup.opened || _wasOpen)
                    popup.close()
                else
                    popup.open()
            }
        }
    }

    Popup {
        id: popup
        objectName: "fontPickerPopup"
        y: root.height + 2
        width: root.width
        height: 320
        padding: 1
        focus: false

        background: Rectangle {
            radius: Theme.radiusSm
            color: Theme.panelBackground
            border.width: 1
            border.color: Theme.panelBorder
        }

        onOpened: {
            const found = root._indexOfFamily()
            list.currentIndex = found
            if (found >= 0)
                list.positionViewAtIndex(found, ListView.Center)
        }

        contentItem: ListView {
            id: list
            objectName: "fontPickerList"
            clip: true
            model: familyModel
            currentIndex: -1
            highlightFollowsCurrentItem: false
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollBar {}

            header: Rectangle {
                objectName: "fontPackOffer"
                width: ListView.view ? ListView.view.width : 0
                visible: root.usingSystemFonts
                height: visible ? 40 : 0
                color: Theme.panelSecondaryBg
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    text: qsTr("Install the font pack for curated families →")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.primary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        const window = root.Window.window
                        popup.close()
                        if (window && window.openAddonManager)
                            window.openAddonManager("fonts")
                    }
                }
            }

            section.property: "group"
            section.criteria: ViewSection.FullString
            section.labelPositioning: ViewSection.InlineLabels
            section.delegate: Rectangle {
                required property string section
                objectName: "fontSectionHeader"
                width: ListView.view ? ListView.view.width : 0
                height: 24
                color: Theme.panelSecondaryBg
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.section
                    textFormat: Text.PlainText
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeXs
                }
            }

            delegate: Rectangle {
                id: row
                required property string name
                required property string previewFamily
                required property int index
                objectName: "fontRow"
                width: ListView.view ? ListView.view.width : 0
                height: 34
                color: rowMouse.containsMouse ? Theme.panelAccent
                                              : (name === root.family ? Theme.panelSecondaryBg : "transparent")
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.panelForeground
                    font.family: row.previewFamily
                    font.pixelSize: 18
                }
                MouseArea {
                    id: rowMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        root.forceActiveFocus()
                        root.familyPicked(row.name)
                        popup.close()
                    }
                }
            }
        }
    }
}
