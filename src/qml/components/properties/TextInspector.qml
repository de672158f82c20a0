import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Tovel

// The content of a text clip and the whole text style of text and subtitle clips. Every style
// control writes one key as a partial patch through one of the five write functions; the fields
// are filled by refreshFields, the toggles, boxes and swatches follow `textStyle` by binding.
Item {
    id: root

    property int clipDataRevision: 0
    readonly property var clipData: { clipDataRevision; return EditorState.selectedClipData }
    readonly property bool hasSelection: !!clipData && Object.keys(clipData).length > 0
    readonly property string clipKind: hasSelection && clipData.kind ? clipData.kind : ""
    readonly property bool hasTextStyle: hasSelection && (clipKind === "text" || clipKind === "subtitle")
                                         && !!clipData.textStyle
    readonly property var textStyle: hasTextStyle ? clipData.textStyle : fallbackStyle

    readonly property var fallbackStyle: ({
        packId: "", fontFamily: "Inter", pixelSize: 64, fontWeight: 700, italic: false, color: "#ffffffff",
        align: "center", valign: "middle", wordWrap: true, lineHeight: 1.2, letterSpacing: 0,
        outlineWidth: 0, outlineColor: "#ff000000", shadowEnabled: false, shadowOffsetX: 0, shadowOffsetY: 4,
        shadowBlur: 8, shadowOpacity: 0.6, shadowColor: "#ff000000", boxEnabled: false, boxColor: "#80000000",
        boxPadding: 8, boxRadius: 0, glowEnabled: false, glowColor: "#ffffffff", glowRadius: 18, glowOpacity: 0.8,
        wordHighlight: { enabled: false, color: "#ffe62828", padding: 6, radius: 4 },
        underlineEnabled: false, underlineColor: "#ffe62828", underlineWidth: 6, underlineOffset: 4,
        accent: { rule: "none", n: 2, phase: 0, colorEnabled: false, color: "#ffffd640", sizeScale: 1,
                  outlineEnabled: false, outlineWidth: 0, outlineColor: "#ff000000",
                  highlight: { enabled: false, color: "#ffe62828", padding: 6, radius: 4 } },
        animIn: { kind: "none", duration: 0.4, ease: "easeOut" },
        animOut: { kind: "none", duration: 0.4, ease: "easeOut" }
    })

    // The font catalogue, read once and again when font packs change, never per refresh.
    property var _fontCatalog: []
    readonly property var fontFamilyInfo: {
        const family = textStyle.fontFamily
        for (let i = 0; i < _fontCatalog.length; ++i)
            if (_fontCatalog[i].family === family)
                return _fontCatalog[i]
        return null
    }
    readonly property var availableWeights: fontFamilyInfo ? fontFamilyInfo.weights
                                                           : [100, 200, 300, 400, 500, 600, 700, 800, 900]
    readonly property bool familyHasItalic: fontFamilyInfo ? fontFamilyInfo.hasItalic : true
    readonly property var weightLabels: ({ 100: "Thin", 200: "ExtraLight", 300: "Light", 400: "Regular",
                                           500: "Medium", 600: "SemiBold", 700: "Bold", 800: "ExtraBold",
                                           900: "Black" })

    readonly property var accentRules: ["none", "firstWord", "lastWord", "everyOther", "everyNth", "longestWord",
                                        "randomStable", "karaoke"]
    readonly property var accentRuleLabels: ["No accent", "First word", "Last word", "Every other word",
                                             "Every Nth word", "Longest word", "Random words", "Spoken word (karaoke)"]
    readonly property var animKinds: ["none", "fade", "slideUp", "slideDown", "slideLeft", "slideRight", "pop", "blur",
                                      "typewriter", "rise", "bounce", "wave"]
    readonly property var animKindLabels: ["None", "Fade", "Slide up", "Slide down", "Slide left", "Slide right", "Pop",
                                           "Blur", "Typewriter", "Rise", "Bounce", "Wave"]
    readonly property var easeKinds: ["linear", "easeOut", "easeInOut", "back"]
    readonly property var easeLabels: ["Linear", "Ease out", "Ease in-out", "Back"]
    readonly property var animUnits: ["block", "character", "word", "line"]
    readonly property var animUnitLabels: ["Whole block", "Character", "Word", "Line"]
    readonly property var animOrders: ["forward", "backward", "centerOut", "random"]
    readonly property var animOrderLabels: ["Forward", "Backward", "Center out", "Random"]

    readonly property var _presets: EditorState.textPresets()

    // The clip a focused field or the text area edits, taken when it took the focus; writes made
    // while it edits go there, also after a click on the timeline selected another clip.
    property bool _fieldEditing: false
    property int _editTrack: -1
    property int _editClip: -1
    // Set while refreshFields fills the text area, whose change is then no edit.
    property bool _filling: false

    implicitHeight: contentCol.height
    height: implicitHeight

    function _captureEdit() {
        _fieldEditing = true
        _editTrack = EditorState.selectedTrack
        _editClip = EditorState.selectedClip
    }
    // Later than the field's own focus-loss commit, which still goes to the captured clip.
    function _releaseEdit() {
        if (!_focusedEditor())
            _fieldEditing = false
    }
    function _track() { return _fieldEditing ? _editTrack : EditorState.selectedTrack }
    function _clip() { return _fieldEditing ? _editClip : EditorState.selectedClip }

    function setTextStyleKey(key, value) {
        const patch = {}
        patch[key] = value
        EditorState.setTextStyle(_track(), _clip(), patch)
    }
    function setTextGroupKey(group, key, value) {
        const inner = {}
        inner[key] = value
        const patch = {}
        patch[group] = inner
        EditorState.setTextStyle(_track(), _clip(), patch)
    }
    function setTextAccentHighlightKey(key, value) {
        const inner = {}
        inner[key] = value
        EditorState.setTextStyle(_track(), _clip(), { accent: { highlight: inner } })
    }
    function setTextAnim(which, key, value) {
        setTextGroupKey(which, key, value)
    }
    function setTextReveal(key, value) {
        const a = {}
        a[key] = value
        const b = {}
        b[key] = value
        EditorState.setTextStyle(_track(), _clip(), { animIn: a, animOut: b })
    }

    function colorToHex(c) {
        function pair(v) {
            const n = Math.min(255, Math.max(0, Math.round(v * 255)))
            return (n < 16 ? "0" : "") + n.toString(16)
        }
        return "#" + pair(c.a) + pair(c.r) + pair(c.g) + pair(c.b)
    }

    function _group(name) {
        const g = textStyle[name]
        return g ? g : ({})
    }

    // [field, value getter] in the order the fields are filled.
    readonly property var _numberFields: [
        [pixelSizeField, s => s.pixelSize],
        [lineHeightField, s => s.lineHeight],
        [letterSpacingField, s => s.letterSpacing],
        [outlineWidthField, s => s.outlineWidth],
        [shadowOffsetXField, s => s.shadowOffsetX],
        [shadowOffsetYField, s => s.shadowOffsetY],
        [shadowBlurField, s => s.shadowBlur],
        [shadowOpacityField, s => s.shadowOpacity],
        [boxPaddingField, s => s.boxPadding],
        [boxRadiusField, s => s.boxRadius],
        [glowRadiusField, s => s.glowRadius],
        [glowOpacityField, s => s.glowOpacity],
        [wordHighlightPaddingField, s => s.wordHighlight.padding],
        [wordHighlightRadiusField, s => s.wordHighlight.radius],
        [underlineWidthField, s => s.underlineWidth],
        [underlineOffsetField, s => s.underlineOffset],
        [accentEveryNField, s => s.accent.n],
        [accentSizeScaleField, s => s.accent.sizeScale],
        [accentOutlineWidthField, s => s.accent.outlineWidth],
        [animInDurationField, s => s.animIn.duration],
        [animOutDurationField, s => s.animOut.duration],
        [animStaggerField, s => s.animIn.stagger]
    ]
    readonly property var _colorRows: [textColorRow, outlineColorRow, shadowColorRow, boxColorRow]

    function _focusedEditor() {
        if (textContentField.activeFocus)
            return textContentField
        for (let i = 0; i < _numberFields.length; ++i)
            if (_numberFields[i][0].activeFocus)
                return _numberFields[i][0]
        for (let j = 0; j < _colorRows.length; ++j)
            if (_colorRows[j].hexField.activeFocus)
                return _colorRows[j].hexField
        return null
    }

    function refreshFields() {
        if (!textContentField.activeFocus) {
            _filling = true
            textContentField.text = clipData && clipData.textContent ? clipData.textContent : ""
            _filling = false
        }
        if (!hasTextStyle)
            return
        const s = textStyle
        for (let i = 0; i < _numberFields.length; ++i) {
            // A number field keeps text the user is typing by itself.
            const v = _numberFields[i][1](s)
            if (typeof v === "number")
                _numberFields[i][0].value = v
        }
        for (let j = 0; j < _colorRows.length; ++j) {
            const row = _colorRows[j]
            // A committed entry shows the stored colour again; text being typed stays.
            if (!row.hexField.typed)
                row.hexField.text = s[row.styleKey]
        }
    }

    // A selection change ends the edit in progress: the field commits to its own clip first.
    function _endEditOnSelection() {
        if (_fieldEditing && _focusedEditor()
                && (_editTrack !== EditorState.selectedTrack || _editClip !== EditorState.selectedClip))
            focusSink.forceActiveFocus()
    }

    Component.onCompleted: {
        _fontCatalog = EditorState.fontCatalog()
        refreshFields()
    }

    Connections {
        target: EditorState
        function onSelectionChanged() {
            root._endEditOnSelection()
            ++root.clipDataRevision
            root.refreshFields()
        }
        function onSelectedClipDataChanged() {
            ++root.clipDataRevision
            root.refreshFields()
        }
        function onTracksChanged() {
            ++root.clipDataRevision
            root.refreshFields()
        }
    }
    Connections {
        target: Addons
        function onKindChanged(kind) {
            if (kind === "fonts")
                root._fontCatalog = EditorState.fontCatalog()
        }
    }

    Item { id: focusSink; objectName: "textFocusSink" }

    ColorDialog {
        id: styleColorDialog
        objectName: "styleColorDialog"
        property string targetStyleKey: ""
        title: qsTr("Select Color")
        // Without it a translucent colour would come back opaque.
        options: ColorDialog.ShowAlphaChannel
        onAccepted: if (targetStyleKey.length > 0) root.setTextStyleKey(targetStyleKey, root.colorToHex(selectedColor))
    }

    // ---- building blocks

    component Caption: Text {
        property string tip: ""
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.mutedForeground
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeXs
        HoverHandler { id: captionHover }
        ThemedToolTip { text: parent.tip; visible: parent.tip.length > 0 && captionHover.hovered }
    }

    component StyleField: ThemedNumberField {
        width: parent ? parent.width : 0
        onActiveFocusChanged: {
            if (activeFocus)
                root._captureEdit()
            else
                Qt.callLater(root._releaseEdit)
        }
    }

    // Side by side where each half has room for its box's longest value, else one under the other.
    component TwoColumns: Grid {
        width: parent ? parent.width : 0
        columns: width >= 2 * 100 + 8 ? 2 : 1
        columnSpacing: 8
        rowSpacing: 8
    }
    component HalfColumn: Column {
        width: parent ? (parent.columns === 1 ? parent.width : (parent.width - 8) / 2) : 0
        spacing: 4
    }

    component InlineColorRow: Row {
        id: colorRow
        property string styleKey: ""
        property string tip: ""
        property alias hexField: hex
        property string fieldName: ""
        spacing: 6
        Rectangle {
            objectName: colorRow.fieldName + "Swatch"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.spacing3xl
            height: Theme.spacing3xl
            radius: Theme.radiusSm
            color: root.textStyle[colorRow.styleKey]
            border.width: swatchMouse.containsMouse ? Theme.borderWidthFocus : Theme.borderWidth
            border.color: swatchMouse.containsMouse ? Theme.primary : Theme.panelBorder
            Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
            MouseArea {
                id: swatchMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    styleColorDialog.targetStyleKey = colorRow.styleKey
                    styleColorDialog.selectedColor = root.textStyle[colorRow.styleKey]
                    styleColorDialog.open()
                }
            }
            ThemedToolTip { text: colorRow.tip; visible: swatchMouse.containsMouse }
        }
        ThemedTextField {
            id: hex
            objectName: colorRow.fieldName
            readonly property bool validHex: /^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(text)
            property bool typed: false
            width: 92
            color: Theme.panelForeground
            font.family: Theme.monoFontFamily
            font.pixelSize: Theme.fontSizeSm
            text: root.textStyle[colorRow.styleKey]
            errorText: validHex || text.length === 0 ? "" : qsTr("Enter a color like #FF0000")
            function commit() {
                typed = false
                if (validHex)
                    root.setTextStyleKey(colorRow.styleKey, text)
            }
            onTextEdited: typed = true
            onAccepted: commit()
            onActiveFocusChanged: {
                if (activeFocus) {
                    root._captureEdit()
                } else {
                    // Focus loss alone commits only an edited text.
                    if (typed)
                        commit()
                    Qt.callLater(root._releaseEdit)
                }
            }
        }
    }

    component ToggleWithSwatch: Row {
        id: toggleRow
        property alias text: toggle.text
        property alias tooltip: toggle.tooltip
        property bool flag: false
        property string swatchHex: "#ffffffff"
        property string swatchTip: ""
        property string toggleName: ""
        signal toggled()
        signal colorEdited(string value)
        width: parent ? parent.width : 0
        spacing: 8
        ThemedToggleButton {
            id: toggle
            objectName: toggleRow.toggleName
            width: 112
            checked: toggleRow.flag
            onClicked: toggleRow.toggled()
        }
        ColorSwatchField {
            objectName: toggleRow.toggleName + "Color"
            anchors.verticalCenter: parent.verticalCenter
            visible: toggleRow.flag
            hex: toggleRow.swatchHex
            tooltip: toggleRow.swatchTip
            onEdited: (value) => toggleRow.colorEdited(value)
        }
    }

    component ValueBox: ThemedComboBox {
        id: box
        property var values: []
        property string stored: ""
        signal picked(string value)
        function _storedIndex() {
            const i = values.indexOf(stored)
            return i < 0 ? 0 : i
        }
        currentIndex: _storedIndex()
        // Only a panel too narrow for the label elides it: the tooltip then reads it whole.
        tooltip: contentItem && contentItem.truncated ? displayText : ""
        onActivated: {
            const value = values[currentIndex]
            picked(value)
            // The box follows the stored value again, whatever was written.
            currentIndex = Qt.binding(() => box._storedIndex())
        }
    }

    // ---- content

    Column {
        id: contentCol
        width: root.width
        spacing: Theme.spacingXl

        Column {
            objectName: "textContentSection"
            width: parent.width
            spacing: 4
            visible: root.clipKind === "text"
            Caption { text: qsTr("Text content") }
            ThemedTextArea {
                id: textContentField
                objectName: "textContentField"
                width: parent.width
                height: 80
                onActiveFocusChanged: {
                    if (activeFocus)
                        root._captureEdit()
                    else
                        Qt.callLater(root._releaseEdit)
                }
                onTextChanged: {
                    // Filled by a refresh: no edit, no rename.
                    if (root._filling || !root._fieldEditing || !activeFocus)
                        return
                    EditorState.previewSetClipTextContent(root._track(), root._clip(), text)
                }
                onEditingFinished: EditorState.commitTextEdit(root._track(), root._clip(), text)
            }
        }

        Column {
            id: styleCol
            objectName: "styleColumn"
            width: parent.width
            spacing: 8
            visible: root.hasTextStyle

            // ---- style packs, font, weight, size, colour, italic
            Caption { text: qsTr("Style packs") }
            // The cards in one row that scrolls sideways, two to the width: the character and
            // paragraph controls below stay within reach instead of under a column of cards.
            Flickable {
                id: packRow
                objectName: "packRow"
                width: parent.width
                height: packGrid.height + Theme.spacingLg
                contentWidth: packGrid.width
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.horizontal: AppScrollBar {
                    policy: packRow.contentWidth > packRow.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }

                // The marked card scrolls into view: after a pack is applied or another clip selected.
                function showMarked() {
                    const index = root._presets.findIndex(p => p.id === root.textStyle.packId)
                    if (index < 0)
                        return
                    const left = index * (packGrid.cellWidth + packGrid.spacing)
                    if (left < contentX)
                        contentX = left
                    else if (left + packGrid.cellWidth > contentX + width)
                        contentX = Math.min(contentWidth - width, left + packGrid.cellWidth - width)
                }
                Connections {
                    target: root
                    function onTextStyleChanged() { Qt.callLater(packRow.showMarked) }
                }

                Grid {
                    id: packGrid
                    objectName: "packGrid"
                    readonly property real cellWidth: (packRow.width - spacing) / 2
                    rows: 1
                    spacing: 8
                    Repeater {
                        model: root._presets
                        delegate: Column {
                            id: card
                            required property var modelData
                            readonly property bool selected: root.textStyle.packId === modelData.id
                            objectName: "packCard_" + modelData.id
                            width: packGrid.cellWidth
                            spacing: 3
                            Text {
                                width: parent.width
                                text: card.modelData.label
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeXs
                                color: card.selected ? Theme.primary : Theme.mutedForeground
                            }
                            Rectangle {
                                width: parent.width
                                height: Math.round(width * 0.45)
                                radius: Theme.radiusSm
                                color: Theme.panelSecondaryBg
                                clip: true
                                border.width: card.selected ? Theme.borderWidthFocus : Theme.borderWidth
                                border.color: card.selected ? Theme.primary : Theme.panelSecondaryBorder
                                // Titles are mostly light on dark footage: on the light palette's pale
                                // card they would not read, so the picture gets a dark backdrop there.
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: parent.border.width
                                    radius: Theme.radiusSm
                                    visible: !Theme.darkMode
                                    color: Theme.scrimStrong
                                }
                                Image {
                                    objectName: "packImage"
                                    anchors.fill: parent
                                    anchors.margins: 2
                                    asynchronous: true
                                    fillMode: Image.Pad
                                    source: "image://textstyle/" + card.modelData.id
                                    sourceSize: Qt.size(Math.max(1, Math.round(width)), Math.max(1, Math.round(height)))
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: EditorState.applyTextPreset(EditorState.selectedTrack, EditorState.selectedClip,
                                                                           card.modelData.id)
                                }
                            }
                        }
                    }
                }
            }

            Caption { text: qsTr("Font") }
            FontPicker {
                id: fontPicker
                objectName: "fontPicker"
                width: parent.width
                family: root.textStyle.fontFamily
                onFamilyPicked: (family) => root.setTextStyleKey("fontFamily", family)
            }

            TwoColumns {
                HalfColumn {
                    Caption { text: qsTr("Weight") }
                    ValueBox {
                        id: fontWeightBox
                        objectName: "fontWeightBox"
                        width: parent.width
                        values: root.availableWeights.map(w => String(w))
                        model: root.availableWeights.map(w => root.weightLabels[w] !== undefined ? root.weightLabels[w] : String(w))
                        stored: String(root.textStyle.fontWeight)
                        onPicked: (value) => root.setTextStyleKey("fontWeight", Number(value))
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Size") }
                    StyleField {
                        id: pixelSizeField
                        objectName: "pixelSizeField"
                        // The controller's own bounds for a text size.
                        from: 8; to: 800; step: 1; decimals: 0; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("pixelSize", v)
                    }
                }
            }

            TwoColumns {
                HalfColumn {
                    Caption { text: qsTr("Color") }
                    InlineColorRow {
                        id: textColorRow
                        styleKey: "color"
                        fieldName: "textColorField"
                        tip: qsTr("Choose text colour")
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Style") }
                    ThemedToggleButton {
                        objectName: "italicToggle"
                        width: 60
                        text: qsTr("Italic")
                        checked: !!root.textStyle.italic
                        enabled: root.familyHasItalic
                        tooltip: root.familyHasItalic ? qsTr("Italicise the text")
                                                      : qsTr("%1 has no italic face").arg(root.textStyle.fontFamily)
                        onClicked: root.setTextStyleKey("italic", !root.textStyle.italic)
                    }
                }
            }

            // ---- alignment, spacing, outline, shadow
            Row {
                id: alignRow
                width: parent.width
                spacing: Theme.spacingMd
                // Six buttons, narrower where the panel is.
                readonly property real buttonWidth: Math.min(34, Math.floor((width - 6 * spacing - Theme.borderWidth) / 6))
                Repeater {
                    model: [
                        { key: "align", value: "left", glyph: Theme.icons.alignLeft, label: qsTr("Align left") },
                        { key: "align", value: "center", glyph: Theme.icons.alignCenter, label: qsTr("Align centre") },
                        { key: "align", value: "right", glyph: Theme.icons.alignRight, label: qsTr("Align right") }
                    ]
                    delegate: ThemedToggleButton {
                        required property var modelData
                        objectName: "align_" + modelData.value
                        width: alignRow.buttonWidth
                        glyph: modelData.glyph
                        tooltip: modelData.label
                        checked: root.textStyle.align === modelData.value
                        onClicked: root.setTextStyleKey("align", modelData.value)
                    }
                }
                Rectangle { width: Theme.borderWidth; height: Theme.controlHeightSm; color: Theme.panelBorder }
                Repeater {
                    model: [
                        { value: "top", glyph: Theme.icons.alignTop, label: qsTr("Align top") },
                        { value: "middle", glyph: Theme.icons.alignMiddle, label: qsTr("Align middle") },
                        { value: "bottom", glyph: Theme.icons.alignBottom, label: qsTr("Align bottom") }
                    ]
                    delegate: ThemedToggleButton {
                        required property var modelData
                        objectName: "valign_" + modelData.value
                        width: alignRow.buttonWidth
                        glyph: modelData.glyph
                        tooltip: modelData.label
                        checked: root.textStyle.valign === modelData.value
                        onClicked: root.setTextStyleKey("valign", modelData.value)
                    }
                }
            }

            TwoColumns {
                HalfColumn {
                    Caption { text: qsTr("Line height"); tip: qsTr("Vertical spacing between lines, as a multiple of the font size") }
                    StyleField {
                        id: lineHeightField
                        objectName: "lineHeightField"
                        from: 0.5; to: 4; step: 0.05; decimals: 2
                        onEdited: (v) => root.setTextStyleKey("lineHeight", v)
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Letter spacing"); tip: qsTr("Extra space between characters, in pixels") }
                    StyleField {
                        id: letterSpacingField
                        objectName: "letterSpacingField"
                        from: -100; to: 200; step: 0.5; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("letterSpacing", v)
                    }
                }
            }

            ThemedToggleButton {
                objectName: "wordWrapToggle"
                width: 96
                text: qsTr("Word wrap")
                tooltip: qsTr("Wrap long lines inside the text box instead of overflowing")
                checked: !!root.textStyle.wordWrap
                onClicked: root.setTextStyleKey("wordWrap", !root.textStyle.wordWrap)
            }

            Caption { text: qsTr("Outline"); tip: qsTr("Outline around each letter") }
            TwoColumns {
                HalfColumn {
                    Caption { text: qsTr("Width") }
                    StyleField {
                        id: outlineWidthField
                        objectName: "outlineWidthField"
                        from: 0; to: 100; step: 0.5; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("outlineWidth", v)
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Color") }
                    InlineColorRow {
                        id: outlineColorRow
                        styleKey: "outlineColor"
                        fieldName: "outlineColorField"
                        tip: qsTr("Choose outline colour")
                    }
                }
            }

            ThemedToggleButton {
                objectName: "shadowToggle"
                width: 96
                text: qsTr("Shadow")
                tooltip: qsTr("Draw a drop shadow behind the text")
                checked: !!root.textStyle.shadowEnabled
                onClicked: root.setTextStyleKey("shadowEnabled", !root.textStyle.shadowEnabled)
            }
            TwoColumns {
                visible: !!root.textStyle.shadowEnabled
                HalfColumn {
                    Caption { text: qsTr("Offset X") }
                    StyleField {
                        id: shadowOffsetXField
                        objectName: "shadowOffsetXField"
                        from: -500; to: 500; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("shadowOffsetX", v)
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Offset Y") }
                    StyleField {
                        id: shadowOffsetYField
                        objectName: "shadowOffsetYField"
                        from: -500; to: 500; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("shadowOffsetY", v)
                    }
                }
            }
            TwoColumns {
                visible: !!root.textStyle.shadowEnabled
                HalfColumn {
                    Caption { text: qsTr("Blur") }
                    StyleField {
                        id: shadowBlurField
                        objectName: "shadowBlurField"
                        from: 0; to: 100; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("shadowBlur", v)
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Opacity") }
                    StyleField {
                        id: shadowOpacityField
                        objectName: "shadowOpacityField"
                        from: 0; to: 1; step: 0.05; decimals: 2
                        onEdited: (v) => root.setTextStyleKey("shadowOpacity", v)
                    }
                }
            }
            Row {
                width: parent.width
                spacing: 6
                visible: !!root.textStyle.shadowEnabled
                Caption {
                    width: implicitWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Shadow color")
                }
                InlineColorRow {
                    id: shadowColorRow
                    styleKey: "shadowColor"
                    fieldName: "shadowColorField"
                    tip: qsTr("Choose shadow colour")
                }
            }

            // ---- background box, glow, word highlight, underline
            ThemedToggleButton {
                objectName: "boxToggle"
                width: 96
                text: qsTr("Background")
                tooltip: qsTr("Draw a filled box behind the text")
                checked: !!root.textStyle.boxEnabled
                onClicked: root.setTextStyleKey("boxEnabled", !root.textStyle.boxEnabled)
            }
            InlineColorRow {
                id: boxColorRow
                visible: !!root.textStyle.boxEnabled
                styleKey: "boxColor"
                fieldName: "boxColorField"
                tip: qsTr("Choose background colour")
            }
            TwoColumns {
                visible: !!root.textStyle.boxEnabled
                HalfColumn {
                    Caption { text: qsTr("Padding"); tip: qsTr("Space between the text and the edge of its background box") }
                    StyleField {
                        id: boxPaddingField
                        objectName: "boxPaddingField"
                        from: 0; to: 500; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("boxPadding", v)
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Corner radius"); tip: qsTr("Roundness of the background box corners") }
                    StyleField {
                        id: boxRadiusField
                        objectName: "boxRadiusField"
                        from: 0; to: 500; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("boxRadius", v)
                    }
                }
            }

            ThemedToggleButton {
                objectName: "glowToggle"
                width: 96
                text: qsTr("Glow")
                tooltip: qsTr("Coloured bloom around the letters, with no offset")
                checked: !!root.textStyle.glowEnabled
                onClicked: root.setTextStyleKey("glowEnabled", !root.textStyle.glowEnabled)
            }
            TwoColumns {
                visible: !!root.textStyle.glowEnabled
                HalfColumn {
                    Caption { text: qsTr("Radius") }
                    StyleField {
                        id: glowRadiusField
                        objectName: "glowRadiusField"
                        from: 0; to: 200; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("glowRadius", v)
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Opacity") }
                    StyleField {
                        id: glowOpacityField
                        objectName: "glowOpacityField"
                        from: 0; to: 1; step: 0.05; decimals: 2
                        onEdited: (v) => root.setTextStyleKey("glowOpacity", v)
                    }
                }
            }
            Column {
                width: parent.width
                spacing: 4
                visible: !!root.textStyle.glowEnabled
                Caption { text: qsTr("Glow colour") }
                ColorSwatchField {
                    objectName: "glowColorField"
                    hex: root.textStyle.glowColor
                    tooltip: qsTr("Choose glow colour")
                    onEdited: (value) => root.setTextStyleKey("glowColor", value)
                }
            }

            ThemedToggleButton {
                objectName: "wordHighlightToggle"
                width: 128
                text: qsTr("Word highlight")
                tooltip: qsTr("Filled pill behind every word, sized to the word itself")
                checked: !!root._group("wordHighlight").enabled
                onClicked: root.setTextGroupKey("wordHighlight", "enabled", !root._group("wordHighlight").enabled)
            }
            TwoColumns {
                visible: !!root._group("wordHighlight").enabled
                HalfColumn {
                    Caption { text: qsTr("Thickness"); tip: qsTr("How far the pill extends past the word") }
                    StyleField {
                        id: wordHighlightPaddingField
                        objectName: "wordHighlightPaddingField"
                        from: 0; to: 200; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextGroupKey("wordHighlight", "padding", v)
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Corner radius") }
                    StyleField {
                        id: wordHighlightRadiusField
                        objectName: "wordHighlightRadiusField"
                        from: 0; to: 200; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextGroupKey("wordHighlight", "radius", v)
                    }
                }
            }
            Column {
                width: parent.width
                spacing: 4
                visible: !!root._group("wordHighlight").enabled
                Caption { text: qsTr("Highlight colour") }
                ColorSwatchField {
                    objectName: "wordHighlightColorField"
                    hex: root._group("wordHighlight").color || "#ffe62828"
                    tooltip: qsTr("Choose highlight colour")
                    onEdited: (value) => root.setTextGroupKey("wordHighlight", "color", value)
                }
            }

            ThemedToggleButton {
                objectName: "underlineToggle"
                width: 96
                text: qsTr("Underline")
                tooltip: qsTr("Draw a rule under each line of text")
                checked: !!root.textStyle.underlineEnabled
                onClicked: root.setTextStyleKey("underlineEnabled", !root.textStyle.underlineEnabled)
            }
            TwoColumns {
                visible: !!root.textStyle.underlineEnabled
                HalfColumn {
                    Caption { text: qsTr("Thickness") }
                    StyleField {
                        id: underlineWidthField
                        objectName: "underlineWidthField"
                        from: 0; to: 100; step: 0.5; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("underlineWidth", v)
                    }
                }
                HalfColumn {
                    Caption { text: qsTr("Offset"); tip: qsTr("Gap between the baseline and the rule") }
                    StyleField {
                        id: underlineOffsetField
                        objectName: "underlineOffsetField"
                        from: -200; to: 200; step: 1; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextStyleKey("underlineOffset", v)
                    }
                }
            }
            Column {
                width: parent.width
                spacing: 4
                visible: !!root.textStyle.underlineEnabled
                Caption { text: qsTr("Underline colour") }
                ColorSwatchField {
                    objectName: "underlineColorField"
                    hex: root.textStyle.underlineColor
                    tooltip: qsTr("Choose underline colour")
                    onEdited: (value) => root.setTextStyleKey("underlineColor", value)
                }
            }

            // ---- word accent
            Caption { text: qsTr("Word accent"); tip: qsTr("Style some words differently from the rest, chosen by rule") }
            Row {
                width: parent.width
                spacing: 8
                readonly property bool everyNth: root._group("accent").rule === "everyNth"
                ValueBox {
                    id: accentRuleBox
                    objectName: "accentRuleBox"
                    width: parent.everyNth ? (parent.width - 8) * 0.66 : parent.width
                    model: root.accentRuleLabels
                    values: root.accentRules
                    stored: root._group("accent").rule || ""
                    onPicked: (value) => root.setTextGroupKey("accent", "rule", value)
                }
                StyleField {
                    id: accentEveryNField
                    objectName: "accentEveryNField"
                    width: (parent.width - 8) * 0.34
                    visible: parent.everyNth
                    from: 1; to: 16; step: 1; decimals: 0
                    onEdited: (v) => root.setTextGroupKey("accent", "n", v)
                }
            }
            Column {
                objectName: "accentDetails"
                width: parent.width
                spacing: 8
                visible: (root._group("accent").rule || "none") !== "none"
                ToggleWithSwatch {
                    toggleName: "accentColorToggle"
                    text: qsTr("Accent colour")
                    tooltip: qsTr("Recolour the words the rule picks out")
                    flag: !!root._group("accent").colorEnabled
                    swatchHex: root._group("accent").color || "#ffffd640"
                    swatchTip: qsTr("Choose accent colour")
                    onToggled: root.setTextGroupKey("accent", "colorEnabled", !root._group("accent").colorEnabled)
                    onColorEdited: (value) => root.setTextGroupKey("accent", "color", value)
                }
                Column {
                    width: (parent.width - 8) / 2
                    spacing: 4
                    Caption { text: qsTr("Accent size"); tip: qsTr("Size of the accented words relative to the rest of the line") }
                    StyleField {
                        id: accentSizeScaleField
                        objectName: "accentSizeScaleField"
                        from: 0.25; to: 4; step: 0.05; decimals: 2; unit: "x"
                        onEdited: (v) => root.setTextGroupKey("accent", "sizeScale", v)
                    }
                }
                ToggleWithSwatch {
                    toggleName: "accentOutlineToggle"
                    text: qsTr("Accent outline")
                    tooltip: qsTr("Give the accented words their own outline")
                    flag: !!root._group("accent").outlineEnabled
                    swatchHex: root._group("accent").outlineColor || "#ff000000"
                    swatchTip: qsTr("Choose accent outline colour")
                    onToggled: root.setTextGroupKey("accent", "outlineEnabled", !root._group("accent").outlineEnabled)
                    onColorEdited: (value) => root.setTextGroupKey("accent", "outlineColor", value)
                }
                Column {
                    width: (parent.width - 8) / 2
                    spacing: 4
                    visible: !!root._group("accent").outlineEnabled
                    Caption { text: qsTr("Accent outline width") }
                    StyleField {
                        id: accentOutlineWidthField
                        objectName: "accentOutlineWidthField"
                        from: 0; to: 100; step: 0.5; decimals: 1; unit: "px"
                        onEdited: (v) => root.setTextGroupKey("accent", "outlineWidth", v)
                    }
                }
                ToggleWithSwatch {
                    readonly property var pill: root._group("accent").highlight || ({})
                    toggleName: "accentPillToggle"
                    text: qsTr("Accent pill")
                    tooltip: qsTr("Highlight only the accented words, instead of every word")
                    flag: !!pill.enabled
                    swatchHex: pill.color || "#ffe62828"
                    swatchTip: qsTr("Choose accent highlight colour")
                    onToggled: root.setTextAccentHighlightKey("enabled", !pill.enabled)
                    onColorEdited: (value) => root.setTextAccentHighlightKey("color", value)
                }
            }

            // ---- animation
            Caption { text: qsTr("Animation") }
            // Each line holds two boxes and a field where their longest labels fit; on a narrower
            // panel the first box takes a line of its own and the second shares the next with the field.
            Column {
                id: animRows
                objectName: "animRows"
                width: parent.width
                spacing: 6
                readonly property real captionWidth: 20
                readonly property real fieldWidth: 56
                readonly property real boxWidth: Math.max(40, (width - captionWidth - 3 * 6 - fieldWidth) / 2)
                // The combo box's text starts and ends within two paddings and the chevron on each side.
                readonly property real boxChrome: 2 * Theme.spacingLg + Theme.spacing3xl + Theme.spacingSm + Theme.iconSizeSm
                readonly property real neededBoxWidth: {
                    let widest = 0
                    for (const label of root.animKindLabels.concat(root.easeLabels, root.animUnitLabels, root.animOrderLabels))
                        widest = Math.max(widest, animLabelMetrics.advanceWidth(label))
                    return Math.ceil(widest) + boxChrome + 2
                }
                readonly property bool oneLine: boxWidth >= neededBoxWidth
                readonly property real lineHeight: Theme.controlHeight
                readonly property real firstBoxWidth: oneLine ? boxWidth : width - captionWidth - 6
                readonly property real secondBoxX: oneLine ? captionWidth + 6 + boxWidth + 6 : captionWidth + 6
                // Too narrow for the second box beside the field: the field takes a line of its own.
                readonly property bool threeLines: !oneLine && width - captionWidth - 2 * 6 - fieldWidth < neededBoxWidth
                readonly property real secondBoxWidth: oneLine ? boxWidth
                                                     : threeLines ? width - captionWidth - 6
                                                     : width - captionWidth - 2 * 6 - fieldWidth
                readonly property real secondLineY: oneLine ? 0 : lineHeight + 6
                readonly property real fieldLineY: threeLines ? 2 * (lineHeight + 6) : secondLineY
                readonly property real groupHeight: fieldLineY + lineHeight
                readonly property bool staggered: (root._group("animIn").unit || "block") !== "block"

                FontMetrics {
                    id: animLabelMetrics
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeSm
                }

                Item {
                    width: parent.width
                    height: animRows.groupHeight
                    Caption { width: animRows.captionWidth; height: animRows.lineHeight; verticalAlignment: Text.AlignVCenter; text: qsTr("In") }
                    ValueBox {
                        id: animInKindBox
                        objectName: "animInKindBox"
                        x: animRows.captionWidth + 6
                        width: animRows.firstBoxWidth
                        model: root.animKindLabels
                        values: root.animKinds
                        stored: root._group("animIn").kind || ""
                        onPicked: (value) => root.setTextAnim("animIn", "kind", value)
                    }
                    ValueBox {
                        id: animInEaseBox
                        objectName: "animInEaseBox"
                        x: animRows.secondBoxX
                        y: animRows.secondLineY
                        width: animRows.secondBoxWidth
                        model: root.easeLabels
                        values: root.easeKinds
                        stored: root._group("animIn").ease || ""
                        onPicked: (value) => root.setTextAnim("animIn", "ease", value)
                    }
                    StyleField {
                        id: animInDurationField
                        objectName: "animInDurationField"
                        x: parent.width - width
                        y: animRows.fieldLineY
                        width: animRows.fieldWidth
                        from: 0; to: 60; step: 0.05; decimals: 2; unit: "s"
                        onEdited: (v) => root.setTextAnim("animIn", "duration", v)
                    }
                }
                Item {
                    width: parent.width
                    height: animRows.groupHeight
                    Caption { width: animRows.captionWidth; height: animRows.lineHeight; verticalAlignment: Text.AlignVCenter; text: qsTr("Out") }
                    ValueBox {
                        id: animOutKindBox
                        objectName: "animOutKindBox"
                        x: animRows.captionWidth + 6
                        width: animRows.firstBoxWidth
                        model: root.animKindLabels
                        values: root.animKinds
                        stored: root._group("animOut").kind || ""
                        onPicked: (value) => root.setTextAnim("animOut", "kind", value)
                    }
                    ValueBox {
                        id: animOutEaseBox
                        objectName: "animOutEaseBox"
                        x: animRows.secondBoxX
                        y: animRows.secondLineY
                        width: animRows.secondBoxWidth
                        model: root.easeLabels
                        values: root.easeKinds
                        stored: root._group("animOut").ease || ""
                        onPicked: (value) => root.setTextAnim("animOut", "ease", value)
                    }
                    StyleField {
                        id: animOutDurationField
                        objectName: "animOutDurationField"
                        x: parent.width - width
                        y: animRows.fieldLineY
                        width: animRows.fieldWidth
                        from: 0; to: 60; step: 0.05; decimals: 2; unit: "s"
                        onEdited: (v) => root.setTextAnim("animOut", "duration", v)
                    }
                }
                Item {
                    width: parent.width
                    height: animRows.groupHeight
                    Caption { width: animRows.captionWidth; height: animRows.lineHeight; verticalAlignment: Text.AlignVCenter; text: qsTr("By") }
                    ValueBox {
                        id: animUnitBox
                        objectName: "animUnitBox"
                        x: animRows.captionWidth + 6
                        width: animRows.firstBoxWidth
                        model: root.animUnitLabels
                        values: root.animUnits
                        stored: root._group("animIn").unit || ""
                        onPicked: (value) => root.setTextReveal("unit", value)
                    }
                    ValueBox {
                        id: animOrderBox
                        objectName: "animOrderBox"
                        x: animRows.secondBoxX
                        y: animRows.secondLineY
                        width: animRows.secondBoxWidth
                        enabled: animRows.staggered
                        model: root.animOrderLabels
                        values: root.animOrders
                        stored: root._group("animIn").order || ""
                        onPicked: (value) => root.setTextReveal("order", value)
                    }
                    StyleField {
                        id: animStaggerField
                        objectName: "animStaggerField"
                        x: parent.width - width
                        y: animRows.fieldLineY
                        width: animRows.fieldWidth
                        enabled: animRows.staggered
                        from: 0; to: 2; step: 0.02; decimals: 2; unit: "s"
                        onEdited: (v) => root.setTextReveal("stagger", v)
                    }
                }
            }
        }
    }
}
