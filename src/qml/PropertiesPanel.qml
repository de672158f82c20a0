import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The right-hand panel: a rail of tabs by the selected clip's kind and the chosen tab's inspector.
// It holds no project data; each inspector reads and writes the selected clip itself. An inspector
// is made when its tab first shows (the panel's start draws only the first) and then lives as long
// as the panel, a later tab switch only changing which one shows.
PanelFrame {
    id: root

    property int clipDataRevision: 0
    property int previousTab: 0
    readonly property var clipData: { clipDataRevision; return EditorState.selectedClipData }
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property var transition: EditorState.selectedTransitionData
    readonly property bool hasTransitionSelection: !!transition && Object.keys(transition).length > 0
    readonly property int transitionTabIndex: tabIndexOf("transition")
    readonly property string clipKind: hasSelection && clipData.kind ? clipData.kind : ""
    readonly property bool hasTextStyle: hasSelection && (clipKind === "text" || clipKind === "subtitle")
                                         && clipData.textStyle !== undefined
    property int activeTab: 0
    readonly property string currentTabId: activeTab >= 0 && activeTab < tabsModel.count
                                           ? tabsModel.get(activeTab).tabId : ""
    property var tabIcons: [Theme.icons.info, Theme.icons.maximize, Theme.icons.headphones, Theme.icons.gauge,
                            Theme.icons.layers, Theme.icons.blend, Theme.icons.mask, Theme.icons.wand,
                            Theme.icons.messageSquare, Theme.icons.shapes, Theme.icons.type]
    readonly property int subtitlesTabIndex: tabIndexOf("subtitles")
    readonly property int shapeTabIndex: tabIndexOf("shape")
    readonly property int textTabIndex: tabIndexOf("text")

    signal browseEffectsRequested()
    signal browseAudioEffectsRequested()

    function formatSeconds(value) {
        const v = Number(value)
        return (value === undefined || value === null || isNaN(v) ? 0 : v).toFixed(2)
    }

    function tabIndexOf(id) {
        for (let i = 0; i < tabsModel.count; ++i)
            if (tabsModel.get(i).tabId === id)
                return i
        return -1
    }

    function syncSubtitlesTab() {
        if (subtitlesTabIndex >= 0 && activeTab === subtitlesTabIndex && clipKind !== "subtitle")
            activeTab = 0
    }
    function syncShapeTab() {
        if (shapeTabIndex >= 0 && activeTab === shapeTabIndex && clipKind !== "shape")
            activeTab = 0
    }
    function syncTextTab() {
        if (textTabIndex >= 0 && activeTab === textTabIndex && !hasTextStyle)
            activeTab = 0
    }

    // A tab's button shows for the selected clip.
    function _tabShown(tabId) {
        if (tabId === "text")
            return hasTextStyle
        if (tabId === "subtitles")
            return clipKind === "subtitle"
        if (tabId === "shape")
            return clipKind === "shape"
        return true
    }

    onActiveTabChanged: {
        if (previousTab >= 0 && previousTab < tabsModel.count && tabsModel.get(previousTab).tabId === "transition")
            transitionPage.item.commitEdits()
        previousTab = activeTab
        if (transitionPage.item)
            transitionPage.item.refreshFields()
    }

    Component.onCompleted: syncSubtitlesTab()

    Binding {
        target: EditorState
        property: "subtitleEditing"
        value: root.currentTabId === "subtitles" && root.clipKind === "subtitle"
        restoreMode: Binding.RestoreNone
    }

    Connections {
        target: EditorState
        function onSelectionChanged() {
            ++root.clipDataRevision
            root.syncSubtitlesTab()
            root.syncShapeTab()
            root.syncTextTab()
        }
        function onSelectedClipDataChanged() {
            ++root.clipDataRevision
            root.syncSubtitlesTab()
        }
        function onSelectedTransitionDataChanged() {
            if (root.hasTransitionSelection)
                root.activeTab = root.transitionTabIndex
        }
        function onTracksChanged() {
            ++root.clipDataRevision
        }
    }

    ListModel {
        id: tabsModel
        ListElement { tabId: "general"; icon: 0; label: "General" }
        ListElement { tabId: "text"; icon: 10; label: "Text" }
        ListElement { tabId: "transform"; icon: 1; label: "Position & size" }
        ListElement { tabId: "audio"; icon: 2; label: "Audio" }
        ListElement { tabId: "speed"; icon: 3; label: "Speed & Fade" }
        ListElement { tabId: "blending"; icon: 4; label: "Layer mix" }
        ListElement { tabId: "transition"; icon: 5; label: "Transition" }
        ListElement { tabId: "masks"; icon: 6; label: "Cutouts" }
        ListElement { tabId: "effects"; icon: 7; label: "Effects" }
        ListElement { tabId: "subtitles"; icon: 8; label: "Subtitles" }
        ListElement { tabId: "shape"; icon: 9; label: "Shape" }
    }

    // ---- nothing selected
    Column {
        objectName: "propertiesEmptyState"
        visible: !root.hasSelection
        anchors.centerIn: parent
        width: Math.min(260, root.width - 32)
        spacing: 16

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48
            radius: Theme.radiusMd
            color: "transparent"
            border.width: 1
            border.color: Theme.panelBorder
            IconGlyph {
                anchors.centerIn: parent
                glyph: Theme.icons.sliders
                iconSize: 22
                iconColor: Theme.mutedForeground
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("It's empty here")
            textFormat: Text.PlainText
            color: Theme.panelForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeBase
            font.weight: Font.Medium
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Click a clip on the timeline to edit its properties")
            textFormat: Text.PlainText
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSizeXs
        }
    }

    // ---- rail and pane
    Row {
        id: content
        objectName: "propertiesContent"
        visible: root.hasSelection
        anchors.fill: parent

        TabRailScroller {
            id: propertiesRailScroller
            objectName: "propertiesRailScroller"
            width: Theme.tabRailWidth
            height: parent.height
            rail: propertiesTabRail

            Connections {
                target: root
                function onActiveTabChanged() { propertiesRailScroller.showItem(propertiesRailRepeater.itemAt(root.activeTab)) }
            }

            Column {
                id: propertiesTabRail
                objectName: "propertiesTabRail"
                width: Theme.tabRailWidth
                topPadding: Theme.spacingSm
                bottomPadding: Theme.spacingSm
                spacing: Theme.spacingXs
                Accessible.role: Accessible.PageTabList

                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Up) {
                        root.activeTab = (root.activeTab - 1 + tabsModel.count) % tabsModel.count
                        event.accepted = true
                    } else if (event.key === Qt.Key_Down) {
                        root.activeTab = (root.activeTab + 1) % tabsModel.count
                        event.accepted = true
                    }
                }
                // The window's arrow shortcuts would take these first.
                Keys.onShortcutOverride: (event) => {
                    if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
                        event.accepted = true
                }

                Repeater {
                    id: propertiesRailRepeater
                    model: tabsModel
                    delegate: IconButton {
                        required property int index
                        required property string tabId
                        required property string label
                        // The role "icon" clashes with the button's own icon group.
                        required property var model
                        objectName: "tabButton_" + tabId
                        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                        visible: root._tabShown(tabId)
                        glyph: root.tabIcons[model.icon]
                        variant: "ghost"
                        tooltip: label
                        active: root.activeTab === index
                        Accessible.role: Accessible.PageTab
                        Accessible.name: label
                        Accessible.checkable: true
                        Accessible.checked: root.activeTab === index
                        onClicked: root.activeTab = index
                    }
                }
            }
        }

        Rectangle {
            width: Theme.borderWidth
            height: parent.height
            color: Theme.panelBorder
        }

        Flickable {
            id: tabFlick
            objectName: "tabFlick"
            width: Math.max(0, root.width - Theme.tabRailWidth - Theme.borderWidth)
            height: parent.height
            visible: root.currentTabId !== "subtitles"
            contentWidth: width
            contentHeight: tabColumn.height + Theme.spacing3xl
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: AppScrollBar {
                policy: tabFlick.contentHeight > tabFlick.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            Connections {
                target: root
                function onActiveTabChanged() { tabFlick.contentY = 0 }
            }

            Column {
                id: tabColumn
                objectName: "tabColumn"
                x: Theme.pagePadding
                width: tabFlick.width - 2 * Theme.pagePadding
                topPadding: Theme.pagePadding
                spacing: Theme.spacingXl

                Text {
                    objectName: "tabCaption"
                    width: parent.width
                    text: root.activeTab >= 0 && root.activeTab < tabsModel.count ? tabsModel.get(root.activeTab).label : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mutedForeground
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeXs
                    font.weight: Font.Medium
                }
                LazyPage {
                    objectName: "generalInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "general"
                    sourceComponent: GeneralInspector {
                        objectName: "generalInspector"
                    }
                }
                LazyPage {
                    objectName: "textInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "text"
                    sourceComponent: TextInspector {
                        objectName: "textInspector"
                    }
                }
                LazyPage {
                    objectName: "transformInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "transform"
                    sourceComponent: TransformInspector {
                        objectName: "transformInspector"
                    }
                }
                LazyPage {
                    objectName: "audioInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "audio"
                    sourceComponent: AudioInspector {
                        objectName: "audioInspector"
                        onBrowseAudioEffectsRequested: root.browseAudioEffectsRequested()
                    }
                }
                LazyPage {
                    objectName: "speedFadeInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "speed"
                    sourceComponent: SpeedFadeInspector {
                        objectName: "speedFadeInspector"
                    }
                }
                LazyPage {
                    id: transitionPage
                    objectName: "transitionInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "transition"
                    sourceComponent: TransitionInspector {
                        objectName: "transitionInspector"
                    }
                }
                LazyPage {
                    objectName: "blendingInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "blending"
                    sourceComponent: BlendingInspector {
                        objectName: "blendingInspector"
                    }
                }
                LazyPage {
                    objectName: "shapeInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "shape"
                    sourceComponent: ShapeInspector {
                        objectName: "shapeInspector"
                    }
                }
                LazyPage {
                    objectName: "masksInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "masks"
                    sourceComponent: MasksInspector {
                        objectName: "masksInspector"
                    }
                }
                LazyPage {
                    objectName: "effectsInspectorPage"
                    width: tabColumn.width
                    visible: root.currentTabId === "effects"
                    sourceComponent: EffectsInspector {
                        objectName: "effectsInspector"
                        onBrowseEffectsRequested: root.browseEffectsRequested()
                    }
                }
            }
        }

        LazyPage {
            objectName: "subtitleEditorPage"
            width: tabFlick.width
            height: Math.max(0, root.height)
            visible: root.currentTabId === "subtitles"
            sourceComponent: SubtitleEditor {
                objectName: "subtitleEditor"
                clip: root.hasSelection ? root.clipData : null
                formatSeconds: root.formatSeconds
            }
        }
    }
}
