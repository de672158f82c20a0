import QtQuick
import QtQuick.Controls.Basic
import Tovel

// The canvas size from a platform template (its aspect) and a quality (its resolution). At first
// launch it starts from the defaults and cannot be dismissed but by "Decide later"; from the
// settings it starts from the template and quality closest to the project's size.
ThemedDialog {
    id: root

    property string activeCategory: "youtube"
    property string templateId: "yt_video"
    property string qualityId: "1080p"
    property bool fromSettings: false

    readonly property var categories: [
        { id: "youtube", label: qsTr("YouTube"), icon: "brandYoutube" },
        { id: "instagram", label: qsTr("Instagram"), icon: "brandInstagram" },
        { id: "facebook", label: qsTr("Facebook"), icon: "brandFacebook" },
        { id: "tiktok", label: qsTr("TikTok"), icon: "brandTiktok" },
        { id: "more", label: qsTr("More"), icon: "grid" }
    ]
    readonly property var templates: [
        { id: "yt_video", category: "youtube", label: qsTr("YT Video"), detail: "16:9", aspect: "16:9", icon: "brandYoutube" },
        { id: "yt_short", category: "youtube", label: qsTr("YT Short"), detail: "9:16", aspect: "9:16", icon: "brandYoutube" },
        { id: "ig_reel", category: "instagram", label: qsTr("IG Reel"), detail: "9:16", aspect: "9:16", icon: "brandInstagram" },
        { id: "ig_story", category: "instagram", label: qsTr("IG Story"), detail: "9:16", aspect: "9:16", icon: "brandInstagram" },
        { id: "ig_post", category: "instagram", label: qsTr("IG Post"), detail: "1:1", aspect: "1:1", icon: "brandInstagram" },
        { id: "ig_feed", category: "instagram", label: qsTr("IG Feed"), detail: "4:5", aspect: "4:5", icon: "brandInstagram" },
        { id: "fb_reel", category: "facebook", label: qsTr("FB Reel"), detail: "9:16", aspect: "9:16", icon: "brandFacebook" },
        { id: "fb_video", category: "facebook", label: qsTr("FB Video"), detail: "16:9", aspect: "16:9", icon: "brandFacebook" },
        { id: "fb_story", category: "facebook", label: qsTr("FB Story"), detail: "9:16", aspect: "9:16", icon: "brandFacebook" },
        { id: "tiktok", category: "tiktok", label: qsTr("TikTok"), detail: "9:16", aspect: "9:16", icon: "brandTiktok" },
        { id: "snapchat", category: "more", label: qsTr("Snapchat"), detail: "9:16", aspect: "9:16", icon: "brandSnapchat" },
        { id: "x_video", category: "more", label: qsTr("X / Twitter"), detail: "16:9", aspect: "16:9", icon: "brandX" },
        { id: "linkedin", category: "more", label: qsTr("LinkedIn"), detail: "16:9", aspect: "16:9", icon: "brandLinkedin" },
        { id: "square", category: "more", label: qsTr("Square"), detail: "1:1", aspect: "1:1", icon: "square" },
        { id: "landscape", category: "more", label: qsTr("Landscape"), detail: "16:9", aspect: "16:9", icon: "monitor" },
        { id: "portrait", category: "more", label: qsTr("Portrait"), detail: "9:16", aspect: "9:16", icon: "smartphone" }
    ]
    readonly property var qualities: [
        { id: "4k", label: qsTr("4K") },
        { id: "1080p", label: qsTr("1080p") },
        { id: "720p", label: qsTr("720p") }
    ]

    readonly property var categoryTemplates: templates.filter(t => t.category === activeCategory)
    readonly property var selectedTemplate: {
        const found = templates.find(t => t.id === templateId)
        return found ? found : templates[0]
    }
    readonly property string aspect: selectedTemplate.aspect ? selectedTemplate.aspect : "16:9"
    readonly property int qualityEdge: _edge(qualityId)
    readonly property int outWidth: _size(aspect, qualityId).width
    readonly property int outHeight: _size(aspect, qualityId).height
    readonly property real aspectBoxSize: 88
    readonly property real aspectScale: Math.min(aspectBoxSize / Math.max(1, outWidth), aspectBoxSize / Math.max(1, outHeight))
    readonly property real previewW: Math.max(8, outWidth * aspectScale)
    readonly property real previewH: Math.max(8, outHeight * aspectScale)

    function _edge(quality) {
        return quality === "4k" ? 2160 : quality === "720p" ? 720 : 1080
    }

    function _size(forAspect, quality) {
        const edge = _edge(quality)
        const longSide = quality === "4k" ? 3840 : quality === "720p" ? 1280 : 1920
        if (forAspect === "9:16")
            return { width: edge, height: longSide }
        if (forAspect === "4:5")
            return { width: edge, height: Math.floor(edge * 5 / 4 + 0.5) }
        if (forAspect === "1:1")
            return { width: edge, height: edge }
        return { width: longSide, height: edge }
    }

    function resetSelection() {
        activeCategory = "youtube"
        templateId = "yt_video"
        qualityId = "1080p"
    }

    function matchCurrentProject() {
        const w = EditorState.projectWidth()
        const h = EditorState.projectHeight()
        let best = { template: "yt_video", category: "youtube", quality: "1080p" }
        let bestScore = Number.MAX_VALUE
        for (const t of templates) {
            for (const q of ["4k", "1080p", "720p"]) {
                const size = _size(t.aspect, q)
                const score = Math.abs(size.width - w) + Math.abs(size.height - h)
                if (score < bestScore) {
                    bestScore = score
                    best = { template: t.id, category: t.category, quality: q }
                }
            }
        }
        templateId = best.template
        activeCategory = best.category
        qualityId = best.quality
    }

    function selectCategory(categoryId) {
        const before = selectedTemplate
        activeCategory = categoryId
        if (before.category === categoryId)
            return
        const first = templates.find(t => t.category === categoryId)
        if (first)
            templateId = first.id
    }

    function openChooser() {
        fromSettings = false
        resetSelection()
        open()
    }

    function openFromSettings() {
        fromSettings = true
        matchCurrentProject()
        open()
    }

    function _outlineSize(forAspect) {
        if (forAspect === "9:16")
            return Qt.size(12, 22)
        if (forAspect === "4:5")
            return Qt.size(16, 20)
        if (forAspect === "1:1")
            return Qt.size(20, 20)
        return Qt.size(26, 15)
    }

    title: qsTr("Choose your video layout")
    acceptText: qsTr("Continue")
    rejectText: fromSettings ? qsTr("Cancel") : qsTr("Decide later")
    rejectVariant: "secondary"
    preferredWidth: Theme.dialogWidthLg
    closePolicy: fromSettings ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose

    onAccepted: {
        EditorState.setProjectSetup(outWidth, outHeight, EditorState.projectFps())
        EditorState.markProjectLayoutChosen()
    }

    // A window too short for the whole dialog (the smallest laptops) keeps the dialog inside it, its
    // content scrolling under the title with the footer in view.
    height: parent ? Math.min(implicitHeight, parent.height - Theme.dialogMargin) : implicitHeight

    contentItem: Flickable {
        id: chooserScroller
        objectName: "layoutScroller"
        readonly property bool scrolls: contentHeight > height + 0.5
        implicitWidth: chooserColumn.implicitWidth
        implicitHeight: chooserColumn.implicitHeight
        contentWidth: width
        contentHeight: chooserColumn.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: scrolls
        ScrollBar.vertical: AppScrollBar {
            id: chooserBar
            policy: chooserScroller.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        Column {
            id: chooserColumn
            // Clear of the scroll bar while there is one.
            width: chooserScroller.width > 0 ? chooserScroller.width - (chooserScroller.scrolls ? chooserBar.width + Theme.spacingXs : 0)
                                              : 600
            spacing: Theme.spacingXl

            ThemedLabel {
                objectName: "layoutIntro"
                width: parent.width
                size: "sm"
                wrapMode: Text.WordWrap
                text: root.fromSettings
                      ? qsTr("Pick a platform template and quality. This updates the project video size.")
                      : qsTr("Pick a category, then a template and quality. You can change this anytime in Settings → Choose layout.")
            }

            ChipStrip {
                id: categoryFlick
                objectName: "categoryFlick"
                width: parent.width
                height: 34
                sidePadding: 0
                categories: root.categories
                activeId: root.activeCategory
                chipDelegate: Component {
                    AbstractButton {
                        id: categoryButton
                        required property var modelData
                        readonly property bool selected: root.activeCategory === modelData.id
                        readonly property color fg: selected ? Theme.panelSecondaryForeground : Theme.panelForeground

                        objectName: "category_" + modelData.id
                        anchors.verticalCenter: parent.verticalCenter
                        height: 32
                        width: categoryContent.implicitWidth + 16
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label
                        onClicked: root.selectCategory(modelData.id)

                        HoverHandler { cursorShape: Qt.PointingHandCursor }

                        background: Rectangle {
                            radius: Theme.radiusSm
                            border.width: Theme.borderWidth
                            color: categoryButton.selected ? Theme.panelSecondaryBg
                                 : categoryButton.down ? Theme.panelMuted
                                 : categoryButton.hovered ? Theme.popoverHover
                                 : Theme.panelAccent
                            border.color: categoryButton.selected ? Theme.panelSecondaryBorder : Theme.panelBorder
                            FocusRing { shown: categoryButton.visualFocus }
                        }
                        contentItem: Item {
                            Row {
                                id: categoryContent
                                anchors.centerIn: parent
                                spacing: 6

                                IconGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    glyph: Theme.icons[categoryButton.modelData.icon]
                                    iconSize: 14
                                    iconColor: categoryButton.fg
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: categoryButton.modelData.label
                                    color: categoryButton.fg
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSizeXs
                                    font.weight: categoryButton.selected ? Font.Medium : Font.Normal
                                }
                            }
                        }
                    }
                }
            }

            ThemedLabel {
                tone: "default"
                size: "sm"
                text: qsTr("Template")
            }

            Rectangle {
                objectName: "templateFrame"
                width: parent.width
                height: Math.min(220, Math.max(44, root.categoryTemplates.length * 44) + 2)
                radius: Theme.radiusSm
                color: Theme.appBackground
                border.width: Theme.borderWidth
                border.color: Theme.panelBorder
                clip: true

                ListView {
                    id: templateList
                    objectName: "templateList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: root.categoryTemplates
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

                    delegate: ItemDelegate {
                        id: templateRow
                        required property var modelData
                        readonly property bool highlighted_: root.templateId === modelData.id
                        readonly property color fg: highlighted_ ? Theme.panelSecondaryForeground : Theme.panelForeground

                        objectName: "template_" + modelData.id
                        width: ListView.view.width
                        height: 44
                        hoverEnabled: true
                        highlighted: highlighted_
                        onClicked: root.templateId = modelData.id

                        background: Rectangle {
                            color: templateRow.highlighted_ ? Theme.panelSecondaryBg
                                 : templateRow.hovered ? Theme.popoverHover : "transparent"
                        }
                        contentItem: Item {
                            Row {
                                anchors.left: parent.left
                                anchors.leftMargin: 10 - templateRow.leftPadding
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 10

                                IconGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    glyph: Theme.icons[templateRow.modelData.icon]
                                    iconSize: 18
                                    iconColor: templateRow.fg
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 1

                                    Text {
                                        textFormat: Text.PlainText
                                        text: templateRow.modelData.label
                                        color: templateRow.fg
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSizeSm
                                        font.weight: Font.Medium
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: templateRow.modelData.detail
                                        color: Theme.mutedForeground
                                        font.family: Theme.monoFontFamily
                                        font.pixelSize: Theme.fontSizeXs
                                    }
                                }
                            }
                            Item {
                                anchors.right: parent.right
                                anchors.rightMargin: 10 - templateRow.rightPadding
                                anchors.verticalCenter: parent.verticalCenter
                                width: 28
                                height: 28

                                Rectangle {
                                    anchors.centerIn: parent
                                    width: root._outlineSize(templateRow.modelData.aspect).width
                                    height: root._outlineSize(templateRow.modelData.aspect).height
                                    radius: 2
                                    color: "transparent"
                                    border.width: Theme.borderWidth
                                    border.color: templateRow.highlighted_ ? Theme.primary : Theme.panelBorder
                                }
                            }
                        }
                    }
                }
            }

            ThemedLabel {
                tone: "default"
                size: "sm"
                text: qsTr("Quality")
            }

            Flow {
                width: parent.width
                spacing: 6

                Repeater {
                    model: root.qualities

                    ThemedChip {
                        required property var modelData
                        objectName: "quality_" + modelData.id
                        text: modelData.label
                        selected: root.qualityId === modelData.id
                        chipHeight: 28
                        onClicked: root.qualityId = modelData.id
                    }
                }
            }

            Row {
                width: parent.width
                spacing: Theme.spacingXl

                Rectangle {
                    width: root.aspectBoxSize
                    height: root.aspectBoxSize
                    radius: Theme.radiusSm
                    color: Theme.appBackground
                    border.width: Theme.borderWidth
                    border.color: Theme.panelBorder

                    Rectangle {
                        objectName: "canvasOutline"
                        anchors.centerIn: parent
                        width: root.previewW
                        height: root.previewH
                        radius: 3
                        color: Theme.panelAccent
                        border.width: Theme.borderWidth
                        border.color: Theme.primary
                        Behavior on width { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }
                        Behavior on height { NumberAnimation { duration: Theme.durationBase; easing.type: Theme.easing } }

                        Text {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: root.aspect
                            color: Theme.panelForeground
                            font.family: Theme.monoFontFamily
                            font.pixelSize: Theme.fontSizeXs
                            font.weight: Font.Medium
                        }
                    }
                }

                Column {
                    width: parent.width - root.aspectBoxSize - parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    Row {
                        spacing: 8

                        IconGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: root.selectedTemplate.icon ? Theme.icons[root.selectedTemplate.icon] : ""
                            iconSize: 16
                            iconColor: Theme.panelForeground
                        }
                        ThemedLabel {
                            objectName: "selectedTemplateLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            tone: "default"
                            size: "sm"
                            text: root.selectedTemplate.label
                        }
                    }
                    ThemedLabel {
                        objectName: "sizeLine"
                        width: parent.width
                        size: "sm"
                        font.family: Theme.monoFontFamily
                        text: qsTr("%1×%2 · %3").arg(root.outWidth).arg(root.outHeight).arg(root.aspect)
                    }
                    ThemedLabel {
                        width: parent.width
                        text: qsTr("Preview shows the canvas aspect ratio")
                    }
                }
            }
        }
    }
}
