import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "components/assets/assetslogic.js" as AssetsLogic

// The left pane: a rail of ten tabs, a header whose title and controls follow the active tab, and
// one page per tab below it. A page is made when its tab first shows and then lives as long as the
// panel, only shown or hidden, so each keeps its scroll position, category and search while another
// tab is open. The panel owns the media import, through the dialog or files dropped anywhere on it,
// and reports each import once.
PanelFrame {
    id: root

    property int activeTab: 0
    property bool importing: false
    property bool sortByKind: false

    readonly property var tabIcons: [Theme.icons.film, Theme.icons.headphones, Theme.icons.type, Theme.icons.smile,
                                     Theme.icons.shapes, Theme.icons.wand, Theme.icons.blend, Theme.icons.settings,
                                     Theme.icons.keyboard, Theme.icons.layers]
    // Fixed English labels: the rail, its tooltips and the header read them as they stand.
    readonly property var tabsModel: [
        { tabId: "media", icon: 0, label: "Media" },
        { tabId: "sounds", icon: 1, label: "Sounds" },
        { tabId: "text", icon: 2, label: "Text" },
        { tabId: "stickers", icon: 3, label: "Stickers" },
        { tabId: "shapes", icon: 4, label: "Shapes" },
        { tabId: "effects", icon: 5, label: "Effects" },
        { tabId: "templates", icon: 9, label: "Templates" },
        { tabId: "transitions", icon: 6, label: "Transitions" },
        { tabId: "settings", icon: 7, label: "Settings" },
        { tabId: "shortcuts", icon: 8, label: "Shortcuts" }
    ]
    readonly property var tabIds: tabsModel.map(t => t.tabId)
    readonly property string currentTab: tabsModel[activeTab].tabId

    // Import batches still waiting for the library's verdict on their rows.
    property var _batches: []

    function showTab(tabId) {
        const index = tabIds.indexOf(tabId)
        if (index >= 0)
            activeTab = index
    }

    function kindsForTab(tabId) {
        return tabId === "media" ? ["video", "image", "audio"] : []
    }

    function assetVisible(kind) {
        return kindsForTab(currentTab).indexOf(kind) >= 0
    }

    // A clicked card goes to the timeline, through the window's project setup for a first picture.
    function addAssetToTimeline(assetIndex) {
        const window = Window.window
        const add = () => EditorState.addClipFromAsset(assetIndex)
        if (window && typeof window.configureAndAddAsset === "function")
            window.configureAndAddAsset(assetIndex, add)
        else
            add()
    }

    function importMedia() {
        const urls = FileDialogs.openFiles(qsTr("Import Media"),
            [qsTr("Media files (*.mp4 *.mov *.mkv *.avi *.webm *.m4v *.mp3 *.wav *.aac *.flac *.ogg *.m4a *.png *.jpg *.jpeg *.gif *.webp *.bmp)")])
        importUrlsReporting(urls)
    }

    // Imports the URLs and, once the library has read every row this call added, posts one toast.
    // Entries naming a file already in the library are counted apart: they are no failure.
    function importUrlsReporting(urls) {
        if (!urls || urls.length === 0)
            return
        const known = {}
        for (let i = 0; i < AssetLibrary.count; ++i)
            known[AssetLibrary.assetAt(i).path] = "before"
        let duplicates = 0
        for (let i = 0; i < urls.length; ++i) {
            const path = AssetsLogic.localPath(urls[i])
            if (path.length === 0)
                continue
            if (known[path])
                ++duplicates
            else
                known[path] = "asked"
        }
        const before = AssetLibrary.count
        AssetLibrary.importUrls(urls)
        const ids = []
        const rowPaths = {}
        for (let row = before; row < AssetLibrary.count; ++row) {
            ids.push(AssetLibrary.assetIdAt(row))
            rowPaths[AssetLibrary.assetAt(row).path] = true
        }
        // Files that got no row at all: the library found nothing there to read. Failures are
        // named in the order the files were given.
        const failures = []
        const order = {}
        for (let i = 0; i < urls.length; ++i) {
            const path = AssetsLogic.localPath(urls[i])
            const name = path.length > 0 ? path.split("/").pop() : String(urls[i])
            if (order[name] !== undefined)
                continue
            order[name] = i
            if (path.length > 0 && (known[path] === "before" || rowPaths[path]))
                continue
            failures.push({ name: name, reason: path.length > 0 ? qsTr("no such file") : qsTr("not a local file") })
        }
        _batches = _batches.concat([{ entries: urls.length, duplicates: duplicates, ids: ids, pending: ids.slice(),
                                      failures: failures, order: order }])
        importing = true
        _settleBatches("")
    }

    // A row is settled once it was read (its metadata arrived) or removed (it is gone).
    function _settleBatches(readId) {
        const urlsEnd = Number.MAX_SAFE_INTEGER
        const open = []
        for (const batch of _batches) {
            batch.pending = batch.pending.filter(id => id !== readId && AssetLibrary.indexOfId(id) >= 0)
            if (batch.pending.length > 0) {
                open.push(batch)
                continue
            }
            const added = batch.ids.filter(id => AssetLibrary.indexOfId(id) >= 0).length
            const failures = batch.failures.slice().sort((a, b) => (batch.order[a.name] ?? urlsEnd) - (batch.order[b.name] ?? urlsEnd))
            const outcome = AssetsLogic.importOutcome(batch.entries, added, batch.duplicates, failures,
                                                      t => toastMetrics.advanceWidth(t))
            if (outcome)
                Toasts.post(outcome.severity, outcome.text)
        }
        _batches = open
        importing = open.length > 0
    }

    // The toast's font: an import report is worded to read whole in the card.
    FontMetrics {
        id: toastMetrics
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeSm
    }

    Connections {
        target: AssetLibrary
        enabled: root._batches.length > 0
        function onCountChanged() { root._settleBatches("") }
        function onAssetMetadataChanged(assetId) { root._settleBatches(assetId) }
        function onImportFailed(assetId, fileName, reason) {
            for (const batch of root._batches)
                if (batch.ids.indexOf(assetId) >= 0)
                    batch.failures.push({ name: fileName, reason: reason })
        }
    }

    Component.onCompleted: {
        if (typeof AssetLibrary.ensureAllMedia === "function")
            AssetLibrary.ensureAllMedia()
    }

    // A press anywhere on the panel gives it the keyboard focus, so the editor's shortcuts reach
    // the window from here; controls that take focus themselves keep theirs.
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        onPressedChanged: {
            if (pressed && !root.activeFocus)
                root.forceActiveFocus()
        }
    }
    activeFocusOnTab: false

    // A transition card: the preview strip in a square, sliding to the cell on show. The strip is
    // decoded at the size it is shown, never wider than a texture may be.
    component TransitionCard: BrowserCard {
        id: card
        required property var modelData
        readonly property string strip: modelData.previewStripPath ? modelData.previewStripPath : ""
        readonly property int frameCount: Math.max(1, modelData.previewFrames ? modelData.previewFrames : 0)
        property real scrub: 0.45
        readonly property int frameIndex: AssetsLogic.stripFrameIndex(scrub, frameCount)

        objectName: "transitionCard"
        label: modelData.label
        animated: true
        squareCursor: Qt.PointingHandCursor
        dragBorderWidth: Theme.borderWidth
        dragBorderColor: Theme.transitionOverlap
        dragKey: "application/x-tovel-transition"
        dragPayload: modelData.kind
        tapEnabled: false
        showAddButton: false

        SkeletonBox {
            anchors.fill: parent
            visible: stripImage.status === Image.Loading
        }
        Image {
            id: stripImage
            objectName: "stripImage"
            readonly property size decodeSize: AssetsLogic.stripDecodeSize(Theme.assetCardWidth, card.frameCount, 16384)
            x: -card.frameIndex * height
            width: height * card.frameCount
            height: parent.height
            source: card.strip.length > 0 && card.onScreen ? EditorState.imageUrl(card.strip) : ""
            sourceSize: decodeSize
            fillMode: Image.Stretch
            asynchronous: true
            smooth: true
            visible: status === Image.Ready
        }
        IconGlyph {
            anchors.centerIn: parent
            visible: card.strip.length === 0 || stripImage.status === Image.Error
            glyph: Theme.icons.blend
            iconSize: Theme.iconSizeXl
            iconColor: Theme.transitionOverlap
        }
        ThemedToolTip {
            visible: card.hovered && !card.dragging
            text: qsTr("%1 — drag onto an overlap between two clips").arg(card.modelData.label)
        }
        NumberAnimation {
            target: card
            property: "scrub"
            from: 0
            to: 1
            duration: 1400
            loops: Animation.Infinite
            running: card.hovered && card.frameCount > 1
            onRunningChanged: {
                if (!running)
                    card.scrub = 0.45
            }
        }
        Connections {
            target: card
            function onHoveredChanged() {
                if (!card.hovered)
                    card.scrub = 0.45
            }
        }
    }

    Row {
        anchors.fill: parent

        TabRailScroller {
            id: tabRailScroller
            objectName: "tabRailScroller"
            width: Theme.tabRailWidth
            height: parent.height
            rail: tabRail

            Connections {
                target: root
                function onActiveTabChanged() { tabRailScroller.showItem(railRepeater.itemAt(root.activeTab)) }
            }

            Column {
                id: tabRail
                objectName: "tabRail"
                width: Theme.tabRailWidth
                topPadding: Theme.spacingSm
                bottomPadding: Theme.spacingSm
                spacing: Theme.spacingXs
                Accessible.role: Accessible.PageTabList

                Repeater {
                    id: railRepeater
                    model: root.tabsModel
                    delegate: IconButton {
                        required property var modelData
                        required property int index
                        objectName: "tab_" + modelData.tabId
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: root.tabIcons[modelData.icon]
                        variant: "ghost"
                        tooltip: modelData.label
                        active: root.activeTab === index
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.label
                        Accessible.checked: active
                        onClicked: root.activeTab = index
                        Keys.onUpPressed: event => {
                            root.activeTab = AssetsLogic.railStep(root.activeTab, -1, root.tabsModel.length)
                            event.accepted = true
                        }
                        Keys.onDownPressed: event => {
                            root.activeTab = AssetsLogic.railStep(root.activeTab, 1, root.tabsModel.length)
                            event.accepted = true
                        }
                    }
                }
            }
        }

        Rectangle {
            width: Theme.borderWidth
            height: parent.height
            color: Theme.panelBorder
        }

        Column {
            id: assetsContent
            objectName: "assetsContent"
            property bool gridMode: true
            readonly property real pageHeight: Math.max(0, height - Theme.panelHeaderHeight)
            width: Math.max(0, root.width - Theme.tabRailWidth - Theme.borderWidth)
            height: parent.height

            Rectangle {
                id: header
                objectName: "assetsHeader"
                width: parent.width
                height: Theme.panelHeaderHeight
                color: Theme.panelBackground

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: Theme.borderWidth
                    color: Theme.panelBorder
                }

                // A narrow panel keeps the controls whole: Import shows its icon only, and the
                // title, which the rail's active tab also names, leaves when it has no room.
                readonly property real _controlsRight: 8
                readonly property real _titleRoom: (mediaControls.visible ? mediaControls.x
                                                    : emojiPickerButton.visible ? emojiPickerButton.x : width)
                                                   - Theme.pagePadding - Theme.spacingLg
                readonly property bool _importFits: width - _controlsRight
                                                    >= 3 * Theme.iconButtonSize + 3 * mediaControls.spacing
                                                       + importMetrics.advanceWidth(qsTr("Import")) + importButton.leftPadding
                                                       + importButton.rightPadding + importButton.glyphSize + Theme.spacingMd
                FontMetrics {
                    id: importMetrics
                    font: importButton.font
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "assetsHeaderTitle"
                    visible: implicitWidth <= header._titleRoom
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.pagePadding
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.tabsModel[root.activeTab].label
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }

                IconButton {
                    id: emojiPickerButton
                    objectName: "emojiPickerButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.currentTab === "stickers"
                    glyph: Theme.icons.plus
                    variant: "ghost"
                    tooltip: qsTr("More emoji")
                    active: emojiPicker.opened
                    // A press outside the open picker closes it before the button sees the press:
                    // that press must not open it again.
                    property bool _pressClosedPicker: false
                    onPressed: _pressClosedPicker = Date.now() - emojiPicker.closedAt < 100
                    onClicked: {
                        if (emojiPicker.opened)
                            emojiPicker.close()
                        else if (!_pressClosedPicker)
                            emojiPicker.open()
                    }
                }

                Row {
                    id: mediaControls
                    objectName: "mediaControls"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    visible: root.kindsForTab(root.currentTab).length > 0

                    IconButton {
                        objectName: "gridViewButton"
                        glyph: Theme.icons.grid
                        variant: "ghost"
                        tooltip: qsTr("Grid view")
                        active: assetsContent.gridMode
                        onClicked: assetsContent.gridMode = true
                    }
                    IconButton {
                        objectName: "listViewButton"
                        glyph: Theme.icons.list
                        variant: "ghost"
                        tooltip: qsTr("List view")
                        active: !assetsContent.gridMode
                        onClicked: assetsContent.gridMode = false
                    }
                    IconButton {
                        objectName: "sortButton"
                        glyph: root.sortByKind ? Theme.icons.sortByKind : Theme.icons.sortByName
                        variant: "ghost"
                        tooltip: root.sortByKind ? qsTr("Sort by name") : qsTr("Sort by type")
                        onClicked: {
                            if (root.sortByKind)
                                AssetLibrary.sortByName()
                            else
                                AssetLibrary.sortByKind()
                            root.sortByKind = !root.sortByKind
                        }
                    }
                    ThemedButton {
                        id: importButton
                        objectName: "importButton"
                        anchors.verticalCenter: parent.verticalCenter
                        text: header._importFits ? qsTr("Import") : ""
                        variant: "ghost"
                        glyph: Theme.icons.upload
                        tooltip: header._importFits ? qsTr("Import video, audio or image files")
                                                    : qsTr("Import") + " — " + qsTr("Import video, audio or image files")
                        enabled: !root.importing
                        onClicked: root.importMedia()
                    }
                }
            }

            LazyPage {
                objectName: "textPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "text"
                sourceComponent: TextAssetsTab {
                    objectName: "textPage"
                }
            }
            LazyPage {
                objectName: "soundsPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "sounds"
                sourceComponent: SoundsTab {
                    objectName: "soundsPage"
                }
            }
            LazyPage {
                objectName: "stickersPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "stickers"
                sourceComponent: StickersTab {
                    objectName: "stickersPage"
                }
            }
            LazyPage {
                objectName: "shapesPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "shapes"
                sourceComponent: ShapesTab {
                    objectName: "shapesPage"
                }
            }
            LazyPage {
                objectName: "settingsPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "settings"
                sourceComponent: SettingsTab {
                    objectName: "settingsPage"
                }
            }
            LazyPage {
                objectName: "shortcutsPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "shortcuts"
                sourceComponent: ShortcutsTab {
                    objectName: "shortcutsPage"
                }
            }
            LazyPage {
                objectName: "effectsPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "effects"
                sourceComponent: EffectBrowser {
                    objectName: "effectsPage"
                }
            }
            LazyPage {
                objectName: "templatesPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "templates"
                sourceComponent: EffectTemplateBrowser {
                    objectName: "templatesPage"
                }
            }
            // The transitions browser: cards by category whose preview strips rest part-way and
            // play through while hovered; a card dragged onto an overlap adds that transition.
            LazyPage {
                objectName: "transitionsBrowserLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "transitions"
                sourceComponent: Item {
                    id: transitionsBrowser
                    objectName: "transitionsBrowser"

                    property var categories: []
                    property var kinds: []
                    property string activeCategory: ""
                    readonly property var shownKinds: kinds.filter(k => k.category === activeCategory)

                    // Read at creation and again whenever transition packages come or go.
                    function read() {
                        categories = EditorState.transitionCategories()
                        kinds = EditorState.transitionKinds()
                        if (!categories.some(c => c.id === activeCategory))
                            activeCategory = categories.length > 0 ? categories[0].id : ""
                    }
                    Component.onCompleted: read()
                    Connections {
                        target: Addons
                        function onKindChanged(kind) {
                            if (kind === "transitions")
                                transitionsBrowser.read()
                        }
                    }

                    Column {
                        anchors.fill: parent

                        Text {
                            textFormat: Text.PlainText
                            id: transitionTip
                            width: parent.width
                            leftPadding: Theme.pagePadding
                            rightPadding: Theme.pagePadding
                            topPadding: Theme.spacingLg
                            bottomPadding: Theme.spacingSm
                            text: qsTr("Drag onto where two clips overlap. They fade into each other by default.")
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            color: Theme.mutedForeground
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeXs
                        }

                        ChipStrip {
                            objectName: "transitionStrip"
                            width: parent.width
                            height: 34
                            sidePadding: Theme.pagePadding
                            chipSpacing: Theme.spacingMd
                            categories: transitionsBrowser.categories
                            activeId: transitionsBrowser.activeCategory
                            chipNamePrefix: "transitionChip_"
                            onPicked: (categoryId) => transitionsBrowser.activeCategory = categoryId
                        }

                        // Sized through its implicit height: Qt never released a binding of the height
                        // itself (a property with bindable storage) on the wrapping tip's height, and
                        // with it every binding guard of the engine, after the panel was gone.
                        Item {
                            width: parent.width
                            implicitHeight: Math.max(0, transitionsBrowser.height - transitionTip.height - 34)

                            EmptyState {
                                objectName: "transitionsEmptyState"
                                anchors.centerIn: parent
                                width: Math.min(parent.width - Theme.spacing3xl, 260)
                                visible: transitionsBrowser.categories.length === 0
                                glyph: Theme.icons.blend
                                title: qsTr("No transitions available")
                                hint: qsTr("Install a transitions pack to add more.")
                                actionText: qsTr("Get extras")
                                onActionTriggered: {
                                    const window = root.Window.window
                                    if (window && typeof window.openAddonManager === "function")
                                        window.openAddonManager()
                                }
                            }

                            Flickable {
                                id: transitionArea
                                anchors.fill: parent
                                visible: transitionsBrowser.categories.length > 0
                                clip: true
                                flickableDirection: Flickable.VerticalFlick
                                boundsBehavior: Flickable.StopAtBounds
                                contentWidth: width
                                contentHeight: transitionGrid.height + Theme.spacing3xl
                                ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

                                EmptyState {
                                    objectName: "transitionCategoryEmpty"
                                    x: Theme.pagePadding
                                    y: Theme.pagePadding
                                    width: Math.max(0, parent.width - 2 * Theme.pagePadding)
                                    compact: true
                                    visible: transitionsBrowser.shownKinds.length === 0
                                    title: qsTr("Nothing in this category")
                                    hint: qsTr("Pick another category above.")
                                }

                                Grid {
                                    id: transitionGrid
                                    objectName: "transitionGrid"
                                    x: Theme.pagePadding
                                    y: Theme.pagePadding
                                    width: Math.max(0, parent.width - 2 * Theme.pagePadding)
                                    columns: AssetsLogic.gridColumns(width, Theme.assetCardWidth, Theme.assetCardGap)
                                    rowSpacing: Theme.assetCardGap
                                    columnSpacing: Theme.assetCardGap

                                    Repeater {
                                        model: transitionsBrowser.shownKinds
                                        delegate: TransitionCard {
                                            viewport: transitionArea
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            LazyPage {
                objectName: "mediaPageLoader"
                width: parent.width
                height: assetsContent.pageHeight
                visible: root.currentTab === "media"
                sourceComponent: MediaAssetsTab {
                    objectName: "mediaPage"
                    gridMode: assetsContent.gridMode
                    importing: root.importing
                    assetVisibleFn: kind => root.assetVisible(kind)
                    onAddRequested: assetIndex => root.addAssetToTimeline(assetIndex)
                    onImportRequested: root.importMedia()
                }
            }
        }
    }

    EmojiPicker {
        id: emojiPicker
        objectName: "emojiPicker"
        parent: assetsContent
        x: AssetsLogic.emojiPickerX(assetsContent.width, width, Theme.tabRailWidth)
        y: Theme.panelHeaderHeight + 4
        onAddonManagerRequested: {
            const window = Window.window
            if (window && typeof window.openAddonManager === "function")
                window.openAddonManager("stickers")
        }
    }

    DropArea {
        id: assetDropArea
        objectName: "assetDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: drop => {
            if (drop.hasUrls && drop.urls.length > 0) {
                drop.acceptProposedAction()
                root.importUrlsReporting(drop.urls)
            }
        }
    }

    Rectangle {
        objectName: "dragOverlay"
        anchors.fill: parent
        z: 50
        radius: Theme.radiusMd
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.08)
        border.width: Theme.borderWidthFocus
        border.color: Theme.primary
        opacity: assetDropArea.containsDrag ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        EmptyState {
            anchors.centerIn: parent
            glyph: Theme.icons.upload
            title: qsTr("Drop to import")
            hint: qsTr("Video, audio and image files")
        }
    }

    Rectangle {
        objectName: "importOverlay"
        anchors.fill: parent
        z: 60
        color: Theme.panelBackground
        opacity: root.importing ? 0.92 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }

        EmptyState {
            anchors.centerIn: parent
            glyph: Theme.icons.spinner
            title: qsTr("Importing…")
            hint: qsTr("Reading media and generating thumbnails.")
        }
    }
}
