import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The add-ons an opened project was saved with that this installation lacks, each with its install
// state, and "Install all" for those still missing. Each row follows the store's catalogue entry of
// its add-on: installed, being fetched, or failed with its error and a Retry. Names come from the
// project file and show as plain text.
ThemedDialog {
    id: root

    property var addons: []
    // Add-on id to its last progress report { fraction, phase } since the last openFor.
    property var transfers: ({})
    // Addons.catalog is built anew on every read: read once per change, as a map by id.
    property var catalogById: ({})

    function _readCatalog() {
        const byId = {}
        const rows = Addons.catalog
        for (let i = 0; i < rows.length; ++i)
            byId[rows[i].id] = rows[i]
        catalogById = byId
    }

    function _entry(id) { return catalogById[id] }
    function _isInstalled(entry) { return !!entry && !!entry.installedVersion && entry.installedVersion.length > 0 }
    function _isActive(entry) { return !!entry && (entry.state === "downloading" || entry.state === "installing") }

    function openFor(list) {
        addons = list ? list : []
        transfers = ({})
        Addons.refresh(false)
        open()
    }

    function _identifierLine(entry) {
        const parts = [entry.id]
        if (entry.version && entry.version.length > 0)
            parts.push(qsTr("used version %1").arg(entry.version))
        return parts.join(" · ")
    }

    title: qsTr("Extra packs needed")
    acceptText: qsTr("Install all")
    rejectText: qsTr("Skip")
    preferredWidth: Theme.dialogWidthMd

    Component.onCompleted: _readCatalog()

    // Only what is still missing: an installed pack is not fetched again and one on its way is left
    // to its running transfer.
    onAccepted: {
        for (let i = 0; i < addons.length; ++i) {
            const entry = _entry(addons[i].id)
            if (!_isInstalled(entry) && !_isActive(entry))
                Addons.install(addons[i].id)
        }
    }

    Connections {
        target: Addons
        function onCatalogChanged() { root._readCatalog() }
        function onProgressChanged(id, fraction, phase) {
            const next = Object.assign({}, root.transfers)
            next[id] = { fraction: fraction, phase: phase }
            root.transfers = next
        }
    }

    contentItem: Column {
        width: parent ? parent.width : 400
        spacing: Theme.spacingLg

        ThemedLabel {
            width: parent.width
            size: "sm"
            text: qsTr("This project was saved with extra packs you don't have. It has opened, but anything they provide will not show until they are installed.")
        }

        Repeater {
            model: root.addons

            Rectangle {
                id: row

                required property var modelData
                readonly property var entry: root._entry(modelData.id)
                readonly property bool installed: root._isInstalled(entry)
                readonly property bool active: root._isActive(entry)
                readonly property bool failed: !!entry && entry.state === "failed"
                readonly property var transfer: root.transfers[modelData.id]

                objectName: "missingAddonRow_" + modelData.id
                width: parent ? parent.width : 0
                height: rowBody.implicitHeight + Theme.spacingXl
                radius: Theme.radiusMd
                color: Theme.panelSecondaryBg
                border.width: Theme.borderWidth
                border.color: Theme.panelSecondaryBorder

                Column {
                    id: rowBody
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacingXl
                    anchors.right: rowActions.left
                    anchors.rightMargin: Theme.spacingLg
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacingXs

                    ThemedLabel {
                        objectName: "missingAddonName"
                        width: parent.width
                        tone: "default"
                        size: "sm"
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        text: row.modelData.name
                    }
                    ThemedLabel {
                        objectName: "missingAddonLine"
                        width: parent.width
                        elide: Text.ElideRight
                        color: row.failed && !row.active ? Theme.destructive : Theme.mutedForeground
                        text: row.failed && !row.active ? row.entry.error
                              : row.active && row.transfer
                                ? qsTr("%1… %2%").arg(row.transfer.phase).arg(Math.round(row.transfer.fraction * 100))
                                : root._identifierLine(row.modelData)
                    }
                }

                Row {
                    id: rowActions
                    anchors.right: parent.right
                    anchors.rightMargin: Theme.spacingXl
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacingLg

                    CircularProgress {
                        objectName: "missingAddonProgress"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.active
                        indeterminate: !row.transfer || row.transfer.fraction <= 0
                        value: row.transfer ? row.transfer.fraction : 0
                    }
                    ThemedButton {
                        objectName: "missingAddonInstall"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !row.installed && !row.active
                        variant: "primary"
                        text: row.failed ? qsTr("Retry") : qsTr("Install")
                        onClicked: Addons.install(row.modelData.id)
                    }
                    IconGlyph {
                        objectName: "missingAddonInstalled"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.installed && !row.active
                        glyph: Theme.icons.success
                        iconSize: Theme.iconSizeMd
                        iconColor: Theme.primary
                    }
                }
            }
        }

        ThemedLabel {
            width: parent.width
            text: qsTr("Reopen the project once they finish installing.")
        }
    }
}
