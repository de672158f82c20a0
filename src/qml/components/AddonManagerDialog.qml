import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The add-on store ("Extras"): the catalogue by category, one row per add-on with its install state,
// transfer progress and actions, a removal confirmation, the technical details, and in the AI engine
// category the choice of how the AI tools run. Every command and state belongs to Addons; this only
// shows them. The store's texts come from outside and show as plain text.
ThemedDialog {
    id: root

    property string pendingRemovalId: ""
    property string pendingRemovalName: ""
    property string detailsName: ""
    property string detailsBody: ""
    property string detailsMeta: ""
    property string highlightId: ""
    property string kindFilter: "all"
    // A build without a store address: nothing can be fetched, so there is nothing to retry.
    readonly property bool storeMissing: Addons.storeAvailable === false
    property var kindFilterKinds: []
    // Add-on id to its last progress report { fraction, phase }; kept for the rest of the run.
    property var transfers: ({})

    // The catalogue is built anew on every read of Addons.catalog: read once per change, here.
    property var catalog: []
    readonly property var listedEntries: {
        const rows = catalog ? catalog : []
        if (kindFilter === "all")
            return rows
        const wanted = kindFilterKinds
        return rows.filter(entry => {
            const kinds = entry.kinds ? entry.kinds : []
            for (let i = 0; i < wanted.length; ++i) {
                if (kinds.indexOf(wanted[i]) >= 0)
                    return true
            }
            return false
        })
    }

    readonly property var categories: [
        { id: "all", label: qsTr("All"), kinds: [] },
        { id: "effects", label: qsTr("Effects"), kinds: ["effects"] },
        { id: "transitions", label: qsTr("Transitions"), kinds: ["transitions"] },
        { id: "audio-effects", label: qsTr("Audio FX"), kinds: ["audio-effects"] },
        { id: "fonts", label: qsTr("Fonts"), kinds: ["fonts"] },
        { id: "stickers", label: qsTr("Stickers"), kinds: ["stickers"] },
        { id: "whisper-model", label: qsTr("AI tools"), kinds: ["whisper-model", "denoise-model", "sam2-model", "face-model"] },
        { id: "onnxruntime", label: qsTr("AI engine"), kinds: ["onnxruntime", "onnxruntime-ep"] }
    ]

    function openForKind(kind) {
        const k = kind === undefined || kind === null ? "" : String(kind)
        if (k === "onnxruntime" || k === "onnxruntime-ep") {
            kindFilter = "onnxruntime"
            kindFilterKinds = ["onnxruntime", "onnxruntime-ep"]
        } else if (k === "whisper-model" || k === "denoise-model" || k === "sam2-model" || k === "face-model") {
            kindFilter = "whisper-model"
            kindFilterKinds = ["whisper-model", "denoise-model", "sam2-model", "face-model"]
        } else if (k === "effects" || k === "effect-templates") {
            kindFilter = "effects"
            kindFilterKinds = ["effects"]
        } else if (k === "transitions" || k === "audio-effects" || k === "fonts" || k === "stickers") {
            kindFilter = k
            kindFilterKinds = [k]
        } else {
            kindFilter = "all"
            kindFilterKinds = []
        }
        highlightId = Addons.firstAddonForKind(k)
        open()
    }

    function formatSize(bytes) {
        const b = Number(bytes) > 0 ? Number(bytes) : 0
        if (b >= 1e9)
            return (Math.round(b / 1e8) / 10).toFixed(1) + " GB"
        if (b >= 1e6)
            return Math.round(b / 1e6) + " MB"
        return Math.max(1, Math.round(b / 1e3)) + " KB"
    }

    function _progressText(transfer) {
        return qsTr("%1… %2%").arg(transfer.phase).arg(Math.round(transfer.fraction * 100))
    }

    function _sizeLine(entry) {
        const parts = [qsTr("%1 download").arg(formatSize(entry.downloadSize))]
        if (entry.items > 0)
            parts.push(qsTr("%1 items").arg(entry.items))
        if (entry.license && entry.license.length > 0)
            parts.push(entry.license)
        return parts.join(" · ")
    }

    function _showDetails(entry) {
        detailsName = entry.name
        detailsBody = entry.details
        detailsMeta = [entry.id, entry.author, entry.license, entry.platform]
            .filter(part => part && part.length > 0).join(" · ")
        detailsDialog.open()
    }

    title: qsTr("Extras")
    preferredWidth: Theme.dialogWidthLg
    showAccept: false
    rejectText: qsTr("Close")

    Component.onCompleted: catalog = Addons.catalog
    onAboutToShow: Addons.refresh(true)

    Connections {
        target: Addons
        function onCatalogChanged() { root.catalog = Addons.catalog }
        function onProgressChanged(id, fraction, phase) {
            const next = Object.assign({}, root.transfers)
            next[id] = { fraction: fraction, phase: phase }
            root.transfers = next
        }
    }

    contentItem: Item {
        implicitHeight: 460

        Flow {
            id: chips
            objectName: "addonCategoryChips"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            spacing: 6

            Repeater {
                model: root.categories
                ThemedChip {
                    required property var modelData
                    objectName: "addonCategory_" + modelData.id
                    text: modelData.label
                    selected: root.kindFilter === modelData.id
                    onClicked: {
                        root.kindFilter = modelData.id
                        root.kindFilterKinds = modelData.kinds
                    }
                }
            }
        }

        Text {
            id: statusLine
            objectName: "addonStatusLine"
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: chips.bottom
            anchors.topMargin: 10
            // Without a store the empty list says why itself; the line says it only above rows.
            visible: (Addons.status.length > 0 || Addons.refreshing) && !(root.storeMissing && list.count === 0)
            text: Addons.refreshing ? qsTr("Checking for extras…") : Addons.status
            color: Addons.refreshing || root.storeMissing ? Theme.mutedForeground : Theme.destructive
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeSm
            wrapMode: Text.WordWrap
        }

        Column {
            id: accelerationPanel
            objectName: "accelerationPanel"

            // Answers about what is installed, read again only when an AI engine comes, goes or
            // the choice changes.
            property var options: []
            property bool runtimeReady: false
            property bool restartRequired: false

            function readAnswers() {
                options = Addons.accelerationOptions()
                runtimeReady = Addons.runtimeAvailable()
                restartRequired = Addons.runtimeRestartRequired()
            }

            Component.onCompleted: readAnswers()

            function currentIndexFor(list) {
                const chosen = Addons.acceleration()
                for (let i = 0; i < list.length; ++i) {
                    if (list[i].value === chosen)
                        return i
                }
                return 0
            }

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: statusLine.visible ? statusLine.bottom : chips.bottom
            anchors.topMargin: 12
            spacing: Theme.spacingSm
            visible: root.kindFilter === "onnxruntime"

            Connections {
                target: Addons
                function onKindChanged(kind) {
                    if (kind === "onnxruntime" || kind === "onnxruntime-ep")
                        accelerationPanel.readAnswers()
                }
            }

            ThemedLabel {
                width: parent.width
                size: "sm"
                tone: "default"
                text: qsTr("How AI runs")
            }
            ThemedComboBox {
                id: accelerationBox
                objectName: "accelerationBox"
                width: 260
                model: accelerationPanel.options
                textRole: "label"
                valueRole: "value"
                currentIndex: accelerationPanel.currentIndexFor(accelerationPanel.options)
                onActivated: index => {
                    const row = accelerationPanel.options[index]
                    if (row)
                        Addons.setAcceleration(row.value)
                    // The stored choice, also when the setter kept the old one.
                    currentIndex = Qt.binding(() => accelerationPanel.currentIndexFor(accelerationPanel.options))
                }
            }
            ThemedLabel {
                objectName: "accelerationExplanation"
                width: parent.width
                size: "sm"
                text: accelerationPanel.runtimeReady
                      ? qsTr("Automatic picks the fastest option you have installed, and uses this computer if the graphics card can't help.")
                      : qsTr("Install an AI Engine below to unlock auto captions, subject cutout, funny face effects, and noise removal.")
            }
            ThemedLabel {
                objectName: "accelerationRestartNotice"
                width: parent.width
                size: "sm"
                color: Theme.destructive
                visible: accelerationPanel.restartRequired
                text: qsTr("Restart Tovel for this to take effect.")
            }
        }

        ListView {
            id: list
            objectName: "addonList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: accelerationPanel.visible ? accelerationPanel.bottom
                                                   : statusLine.visible ? statusLine.bottom : chips.bottom
            anchors.topMargin: 12
            anchors.bottom: parent.bottom
            clip: true
            spacing: 8
            model: root.listedEntries
            ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            Column {
                objectName: "addonSkeleton"
                width: list.width
                spacing: Theme.spacingLg
                visible: Addons.refreshing && list.count === 0
                Repeater {
                    model: 4
                    SkeletonBox {
                        width: list.width
                        height: 72
                        radius: Theme.radiusMd
                    }
                }
            }

            EmptyState {
                objectName: "addonEmptyState"
                anchors.centerIn: parent
                width: Math.min(list.width - Theme.spacing3xl, 300)
                visible: list.count === 0 && !Addons.refreshing
                glyph: root.storeMissing ? Theme.icons.info
                                         : Addons.status.length > 0 ? Theme.icons.warning : Theme.icons.puzzle
                title: root.storeMissing ? qsTr("Downloads aren’t available in this version")
                                         : Addons.status.length > 0 ? qsTr("Can't reach the download store")
                                                                    : qsTr("Nothing in this category")
                hint: root.storeMissing ? ""
                                        : Addons.status.length > 0 ? qsTr("Check your connection and try again.")
                                                                   : qsTr("Pick another category above.")
                actionText: !root.storeMissing && Addons.status.length > 0 ? qsTr("Retry") : ""
                onActionTriggered: Addons.refresh(true)
            }

            delegate: Rectangle {
                id: row

                required property var modelData
                readonly property var entry: modelData
                readonly property bool active: entry.state === "downloading" || entry.state === "installing"
                readonly property bool failed: entry.state === "failed"
                readonly property var transfer: root.transfers[entry.id]

                objectName: "addonRow_" + entry.id
                width: ListView.view.width
                height: textColumn.implicitHeight + Theme.spacing3xl
                radius: Theme.radiusMd
                border.width: Theme.borderWidth
                border.color: entry.id === root.highlightId ? Theme.primary : Theme.panelSecondaryBorder
                color: rowHover.hovered ? Theme.popoverHover : Theme.panelSecondaryBg
                Behavior on color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

                HoverHandler { id: rowHover }

                Column {
                    id: textColumn
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacing2xl - Theme.spacingXs
                    anchors.right: actions.left
                    anchors.rightMargin: Theme.spacingXl
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacingSm

                    Row {
                        width: parent.width
                        spacing: Theme.spacingLg

                        ThemedLabel {
                            objectName: "addonName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, textColumn.width - versionLabel.width
                                            - (infoButton.visible ? infoButton.width + parent.spacing : 0)
                                            - parent.spacing)
                            tone: "default"
                            size: "base"
                            font.weight: Font.Medium
                            wrapMode: Text.NoWrap
                            elide: Text.ElideRight
                            text: row.entry.name
                        }
                        IconButton {
                            id: infoButton
                            objectName: "addonInfo"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.entry.details && row.entry.details.length > 0
                            buttonSize: 22
                            iconSize: Theme.iconSizeSm
                            glyph: Theme.icons.info
                            tooltip: qsTr("Technical details")
                            onClicked: root._showDetails(row.entry)
                        }
                        ThemedLabel {
                            id: versionLabel
                            objectName: "addonVersion"
                            anchors.verticalCenter: parent.verticalCenter
                            wrapMode: Text.NoWrap
                            text: row.entry.state === "update-available"
                                  ? qsTr("%1 → %2").arg(row.entry.installedVersion).arg(row.entry.version)
                                  : row.entry.version
                        }
                    }
                    ThemedLabel {
                        objectName: "addonDescription"
                        width: parent.width
                        size: "sm"
                        text: row.entry.description
                    }
                    ThemedLabel {
                        objectName: "addonInfoLine"
                        width: parent.width
                        color: row.failed ? Theme.destructive : Theme.mutedForeground
                        text: row.active && row.transfer ? root._progressText(row.transfer)
                              : row.failed ? row.entry.error
                              : root._sizeLine(row.entry)
                    }
                }

                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    CircularProgress {
                        objectName: "addonProgress"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.active
                        indeterminate: !row.transfer || row.transfer.fraction <= 0
                        value: row.transfer ? row.transfer.fraction : 0

                        HoverHandler { id: progressHover }
                        ThemedToolTip {
                            visible: progressHover.hovered
                            text: row.transfer ? root._progressText(row.transfer) : qsTr("Starting…")
                        }
                    }
                    // Only a download can be stopped: the installer, once handed the package, runs
                    // to its end, so no Cancel is offered that would not cancel.
                    ThemedButton {
                        objectName: "addonCancel"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.entry.state === "downloading"
                        variant: "ghost"
                        text: qsTr("Cancel")
                        onClicked: Addons.cancel(row.entry.id)
                    }
                    ThemedButton {
                        objectName: "addonInstall"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !row.active && row.entry.state !== "installed"
                        variant: "primary"
                        text: row.entry.state === "update-available" ? qsTr("Update")
                              : row.failed ? qsTr("Retry") : qsTr("Install")
                        onClicked: Addons.install(row.entry.id)
                    }
                    ThemedButton {
                        objectName: "addonRemove"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !row.active && row.entry.installedVersion && row.entry.installedVersion.length > 0
                        variant: "ghost"
                        text: qsTr("Remove")
                        tooltip: qsTr("Delete this pack's downloaded data")
                        onClicked: {
                            root.pendingRemovalId = row.entry.id
                            root.pendingRemovalName = row.entry.name
                            confirmRemoval.open()
                        }
                    }
                }
            }
        }

        ThemedDialog {
            id: confirmRemoval
            objectName: "confirmRemoval"
            title: qsTr("Remove this pack?")
            acceptText: qsTr("Remove")
            acceptVariant: "destructive"
            preferredWidth: Theme.dialogWidthSm
            acceptOnReturn: false

            onAccepted: {
                Addons.uninstall(root.pendingRemovalId)
                root.pendingRemovalId = ""
            }
            onRejected: root.pendingRemovalId = ""

            contentItem: ThemedLabel {
                objectName: "confirmRemovalText"
                width: parent ? parent.width : Theme.dialogWidthSm
                size: "sm"
                text: qsTr("“%1” and its downloaded data will be deleted. You can install it again later.")
                      .arg(root.pendingRemovalName)
            }
        }

        ThemedDialog {
            id: detailsDialog
            objectName: "addonDetailsDialog"
            title: root.detailsName
            showAccept: false
            rejectText: qsTr("Close")
            preferredWidth: Theme.dialogWidthMd

            contentItem: Column {
                width: parent ? parent.width : Theme.dialogWidthMd
                spacing: Theme.spacingLg

                ThemedLabel {
                    objectName: "addonDetailsBody"
                    width: parent.width
                    size: "sm"
                    tone: "default"
                    text: root.detailsBody
                }
                ThemedLabel {
                    objectName: "addonDetailsMeta"
                    width: parent.width
                    size: "sm"
                    visible: root.detailsMeta.length > 0
                    text: root.detailsMeta
                }
            }
        }
    }
}
