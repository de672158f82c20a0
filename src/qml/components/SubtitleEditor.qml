import QtQuick
import QtQuick.Controls.Basic
import Tovel
import "SubtitleMath.js" as SubtitleMath

// The subtitles tab of the properties panel: the selected subtitle clip's cues as a list that
// follows the playhead like live lyrics, SubRip import and export, and a fixed panel at the bottom
// that edits the selected cue and adds cues at the playhead. It keeps no cue data: every change
// sends the whole new list to EditorState as one undo step and the host hands back a new clip.
Item {
    id: editor
    objectName: "subtitleEditor"

    property var clip: null
    property var formatSeconds: function (v) { return Number(v || 0).toFixed(2) }
    property int trackIndex: EditorState.selectedTrack
    property int clipIndex: EditorState.selectedClip
    readonly property real defaultCueDuration: SubtitleMath.defaultCueDuration

    readonly property int selectedCueIndex: EditorState.selectedSubtitleCue
    property bool _followingCue: false
    readonly property real localPlayhead: {
        EditorState.playheadSeconds
        if (!clip)
            return -1
        return EditorState.subtitleLocalPlayheadSeconds(trackIndex, clipIndex)
    }
    readonly property real clipDuration: clip && clip.duration ? clip.duration : 0
    readonly property var cues: clip && clip.subtitleCues ? clip.subtitleCues : []
    readonly property int activeCueIndex: SubtitleMath.activeCueIndex(cues, localPlayhead)
    readonly property var selectedCue: selectedCueIndex >= 0 && selectedCueIndex < cues.length ? cues[selectedCueIndex] : null

    // ---- cue operations

    function formatCueTime(seconds) { return SubtitleMath.formatCueTime(seconds) }
    function parseCueTime(str) { return SubtitleMath.parseCueTime(str) }
    function replaceCues(newCues) { EditorState.setSubtitleCues(trackIndex, clipIndex, newCues) }
    function cloneCues() { return SubtitleMath.cloneCues(cues) }

    // Returns the cue's row after the store, which sorts the cues by their start: the selection and
    // the fields editing that cue follow it there.
    function updateCue(index, patch) {
        const next = cloneCues()
        if (index < 0 || index >= next.length) {
            replaceCues(next)
            return index
        }
        for (const field of ["start", "end", "text"]) {
            if (patch[field] !== undefined)
                next[index][field] = patch[field]
        }
        const wasSelected = selectedCueIndex === index
        const edited = next[index]
        replaceCues(next)
        const now = SubtitleMath.indexOfCue(cues, edited, index)
        if (now < 0 || now === index)
            return index
        for (const field of [cueText, startField, endField]) {
            const target = field.editTarget
            if (target && target.cue === index && target.track === trackIndex && target.clip === clipIndex)
                target.cue = now
        }
        if (wasSelected) {
            _followingCue = true
            EditorState.selectedSubtitleCue = now
            _followingCue = false
        }
        return now
    }
    function removeCue(index) {
        replaceCues(cloneCues().filter((c, i) => i !== index))
    }
    function insertCueAfter(index) {
        const list = SubtitleMath.insertAfter(cues, index, clipDuration)
        if (!list)
            return
        replaceCues(list)
        EditorState.selectedSubtitleCue = index + 1
    }
    function selectCue(index) {
        EditorState.selectedSubtitleCue = index
        EditorState.seekToSubtitleCue(trackIndex, clipIndex, index)
    }
    function setCueEdgeToPlayhead(index, edge) {
        const t = localPlayhead
        if (t < 0 || index < 0 || index >= cues.length)
            return
        if (!SubtitleMath.edgeMayMove(cues[index], edge, t))
            return
        const patch = {}
        patch[edge] = t
        updateCue(index, patch)
    }
    function addCueAtPlayhead() {
        const t = localPlayhead
        const outcome = SubtitleMath.addAtPlayhead(cues, t, clipDuration)
        if (!outcome)
            return
        if (outcome.select !== undefined) {
            EditorState.selectedSubtitleCue = outcome.select
            return
        }
        replaceCues(outcome.list)
        Qt.callLater(() => {
            for (let i = 0; i < editor.cues.length; ++i) {
                if (Math.abs(editor.cues[i].start - t) < 0.001) {
                    EditorState.selectedSubtitleCue = i
                    return
                }
            }
        })
    }
    function resetSelectionForClip() {
        Qt.callLater(() => { EditorState.selectedSubtitleCue = editor.activeCueIndex })
    }

    // ---- the editing panel's fields

    // Each field edits the cue it took the focus on: its clip (track, index and id) and the cue's
    // row are kept then, a commit writes there and nowhere else, and a change of the selection ends
    // the edit before the field could write into the newly selected cue.
    function _captureTarget() {
        return { track: trackIndex, clip: clipIndex, id: clip ? clip.id : undefined, cue: selectedCueIndex }
    }
    function _targetCues(target) {
        if (!target || target.cue < 0)
            return null
        if (target.track === trackIndex && target.clip === clipIndex && (!clip || clip.id === target.id))
            return cues
        const other = EditorState.clipAt(target.track, target.clip)
        if (!other || other.id !== target.id || other.kind !== "subtitle")
            return null
        return other.subtitleCues || []
    }
    function _commitField(field, target) {
        const list = _targetCues(target)
        if (!list || target.cue >= list.length)
            return
        const stored = list[target.cue]
        const patch = {}
        if (field === cueText) {
            if (cueText.text === stored.text)
                return
            patch.text = cueText.text
        } else {
            const key = field === startField ? "start" : "end"
            if (!SubtitleMath.timeFieldChanges(field.text, stored[key]))
                return
            patch[key] = parseCueTime(field.text)
        }
        if (list === cues) {
            updateCue(target.cue, patch)
            return
        }
        const next = SubtitleMath.cloneCues(list)
        for (const key in patch)
            next[target.cue][key] = patch[key]
        EditorState.setSubtitleCues(target.track, target.clip, next)
    }
    function _endFieldEdits() {
        for (const field of [cueText, startField, endField]) {
            if (!field.activeFocus || !field.editTarget)
                continue
            const target = field.editTarget
            field.editTarget = null
            _commitField(field, target)
            field.focus = false
        }
        syncEditor()
    }

    // Reads the index itself: it runs from the index's own change handler, which may come before
    // the binding of selectedCue has followed.
    function syncEditor() {
        const index = EditorState.selectedSubtitleCue
        const cue = index >= 0 && index < cues.length ? cues[index] : null
        if (!cueText.activeFocus)
            cueText.text = cue ? (cue.text || "") : ""
        if (!startField.activeFocus)
            startField.text = cue ? formatCueTime(cue.start) : ""
        if (!endField.activeFocus)
            endField.text = cue ? formatCueTime(cue.end) : ""
    }

    // ---- selection rules

    onActiveCueIndexChanged: {
        if (EditorState.playing)
            EditorState.selectedSubtitleCue = activeCueIndex
        listView.followActive()
    }
    onCuesChanged: {
        if (selectedCueIndex >= cues.length)
            EditorState.selectedSubtitleCue = cues.length - 1
        syncEditor()
    }
    onSelectedCueIndexChanged: {
        // The selection following the edited cue to its new row is no change of cue.
        if (!_followingCue)
            _endFieldEdits()
        syncEditor()
    }
    // The edit of a field ends after the selection change has settled: its commit refreshes the
    // selection, which must not run inside this change.
    onTrackIndexChanged: {
        Qt.callLater(_endFieldEdits)
        resetSelectionForClip()
    }
    onClipIndexChanged: {
        Qt.callLater(_endFieldEdits)
        resetSelectionForClip()
    }
    Component.onCompleted: {
        EditorState.selectedSubtitleCue = activeCueIndex
        syncEditor()
    }

    Connections {
        target: EditorState
        function onPlayingChanged() {
            if (EditorState.playing)
                EditorState.selectedSubtitleCue = editor.activeCueIndex
        }
    }

    // ---- header

    Column {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.topMargin: editor.compactPanel ? 8 : 12
        spacing: 4

        // In the tight layout the import and export buttons stand in this line, as icons.
        Item {
            id: titleRow
            width: parent.width
            height: editor.compactPanel ? Math.max(titleText.height, importButton.height) : titleText.height

            Item {
                id: titleButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 2 * (importButton.height + 8) + 4
                height: importButton.height
            }

            Text {
                id: titleText
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: qsTr("Subtitles")
                color: Theme.panelForeground
                font.family: Theme.fontFamily
                font.pixelSize: Math.trunc(Theme.fontSizeSm)
                font.weight: Font.Medium
            }
            Text {
                objectName: "cueCount"
                anchors.right: editor.compactPanel ? titleButtons.left : parent.right
                anchors.rightMargin: editor.compactPanel ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                // Left out where it would run into the title.
                visible: titleText.implicitWidth + 8 + implicitWidth + anchors.rightMargin
                         + (editor.compactPanel ? titleButtons.width : 0) <= titleRow.width
                textFormat: Text.PlainText
                text: qsTr("%1 captions").arg(editor.cues.length)
                color: Theme.mutedForeground
                font.family: Theme.monoFontFamily
                font.pixelSize: Math.trunc(Theme.fontSizeXs)
            }
        }

        // A hint only: it leaves when a short panel needs its room for the list.
        Text {
            id: listHint
            objectName: "subtitleHint"
            width: parent.width
            visible: !editor.compactPanel
                     && editor.height - header.y - titleRow.height - importRow.height - 2 * header.spacing - implicitHeight
                        - listView.anchors.topMargin - editor.minimumListHeight - editor._panelMinimum >= 0
            textFormat: Text.PlainText
            text: qsTr("Play the timeline — the line on screen lights up. Click any line to jump to it and edit it below.")
            wrapMode: Text.WordWrap
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Math.trunc(Theme.fontSizeXs)
            opacity: 0.8
        }

        // Placed by hand: a row positioner moved the second button over the first for a frame
        // after the first one's click.
        Item {
            id: importRow
            width: parent.width
            height: editor.compactPanel ? 0 : importButton.height
            visible: !editor.compactPanel

            ThemedButton {
                id: importButton
                objectName: "importSubtitlesButton"
                parent: editor.compactPanel ? titleButtons : importRow
                width: editor.compactPanel ? height + 8 : (importRow.width - 6) / 2
                variant: "secondary"
                text: qsTr("Import")
                glyph: Theme.icons.upload
                tooltip: qsTr("Replace these captions from a .srt file")
                onClicked: {
                    const url = FileDialogs.openFile(qsTr("Import Subtitles"),
                                                     [qsTr("SubRip subtitles (*.srt)"), qsTr("All files (*)")])
                    if (url.toString().length > 0)
                        EditorState.importSubtitleFileIntoClip(editor.trackIndex, editor.clipIndex, url)
                }
            }
            ThemedButton {
                objectName: "exportSubtitlesButton"
                parent: editor.compactPanel ? titleButtons : importRow
                x: importButton.width + (editor.compactPanel ? 4 : 6)
                width: editor.compactPanel ? height + 8 : (importRow.width - 6) / 2
                variant: "secondary"
                text: qsTr("Export")
                glyph: Theme.icons.save
                tooltip: qsTr("Save captions as a .srt file")
                enabled: editor.cues.length > 0
                onClicked: {
                    const url = FileDialogs.saveFile(qsTr("Export Subtitles"), [qsTr("SubRip subtitles (*.srt)")], "srt")
                    if (url.toString().length > 0)
                        EditorState.exportSubtitleFile(editor.trackIndex, editor.clipIndex, url)
                }
            }
        }
    }

    // ---- cue list

    ListView {
        id: listView
        objectName: "cueList"
        anchors.top: header.bottom
        anchors.topMargin: editor.compactPanel ? 4 : 8
        anchors.bottom: editorPanel.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        clip: true
        spacing: 2
        model: editor.cues
        currentIndex: editor.activeCueIndex
        highlightRangeMode: ListView.ApplyRange
        // A row taller than the band (the selected one with its add row) stands centred, so that a
        // short list keeps a whole neighbour on either side of it.
        readonly property real _currentHeight: currentItem ? currentItem.height : 0
        preferredHighlightBegin: Math.max(0, Math.min(height * 0.4, (height - _currentHeight) / 2))
        preferredHighlightEnd: Math.max(height * 0.6, preferredHighlightBegin + _currentHeight)
        highlightMoveDuration: 320
        highlightMoveVelocity: -1
        highlightFollowsCurrentItem: true
        highlight: Item {}
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        // A new model resets the current row; it goes back to the active cue.
        function followActive() {
            if (currentIndex !== editor.activeCueIndex)
                currentIndex = editor.activeCueIndex
        }
        onCountChanged: followActive()
        // The range follows a moving current row only: a list made shorter (a smaller window, the
        // editing panel taking room) brings the active row back into view itself.
        function keepActiveInView() {
            if (currentIndex >= 0 && currentIndex < count)
                positionViewAtIndex(currentIndex, ListView.Contain)
        }
        onHeightChanged: Qt.callLater(keepActiveInView)
        // A row that grows (selected, it shows its add row) may leave the band: it goes back.
        function keepCurrentInBand() {
            const item = currentItem
            if (!item)
                return
            const top = item.y - contentY
            if (top >= preferredHighlightBegin - 0.5 && top + item.height <= preferredHighlightEnd + 0.5)
                return
            const wanted = item.y - preferredHighlightBegin
            contentY = Math.max(originY, Math.min(wanted, originY + contentHeight - height))
        }
        on_CurrentHeightChanged: Qt.callLater(keepCurrentInBand)

        delegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property bool isActive: index === editor.activeCueIndex
            readonly property bool isSelected: index === editor.selectedCueIndex

            objectName: "cueRow"
            width: ListView.view ? ListView.view.width : 0
            height: card.height + (isSelected ? addRow.height : 0)

            Rectangle {
                id: card
                objectName: "cueCard"
                width: parent.width
                height: lineCol.implicitHeight + 14
                radius: Theme.radiusMd
                color: row.isSelected ? Theme.panelAccent : "transparent"
                border.width: row.isSelected || row.isActive ? 1 : 0
                border.color: row.isActive ? Theme.clipSubtitle : Theme.panelBorder

                MouseArea {
                    id: rowHover
                    objectName: "cueRowArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: editor.selectCue(row.index)
                }

                Column {
                    id: lineCol
                    x: 12
                    y: 7
                    width: card.width - 24 - deleteButton.width
                    spacing: 2

                    Text {
                        width: parent.width
                        textFormat: Text.PlainText
                        text: editor.formatCueTime(row.modelData.start) + "  →  " + editor.formatCueTime(row.modelData.end)
                        color: Theme.mutedForeground
                        font.family: Theme.monoFontFamily
                        font.pixelSize: Math.trunc(Theme.fontSizeXs)
                        opacity: row.isActive || row.isSelected ? 0.9 : 0.4
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "cueCaption"
                        readonly property bool empty: !row.modelData.text
                        width: parent.width
                        textFormat: Text.PlainText
                        text: empty ? qsTr("(empty)") : row.modelData.text
                        font.italic: empty
                        wrapMode: Text.WordWrap
                        font.family: Theme.fontFamily
                        font.pixelSize: row.isActive ? Math.trunc(Theme.fontSizeBase) : Math.trunc(Theme.fontSizeSm)
                        font.weight: row.isActive ? Font.DemiBold : Font.Normal
                        color: row.isActive ? Theme.clipSubtitle : row.isSelected ? Theme.panelForeground : Theme.mutedForeground
                        opacity: row.isActive ? 1.0 : row.isSelected ? 0.95 : 0.5

                        Behavior on opacity { NumberAnimation { duration: 200 } }
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                }

                IconButton {
                    id: deleteButton
                    objectName: "cueDeleteButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    glyph: Theme.icons.trash
                    variant: "ghost"
                    iconSize: Theme.iconSizeSm
                    tooltip: qsTr("Delete this subtitle")
                    opacity: rowHover.containsMouse || row.isSelected || visualFocus ? 1 : 0
                    enabled: opacity > 0
                    onClicked: editor.removeCue(row.index)

                    Behavior on opacity { NumberAnimation { duration: Theme.durationFast } }
                }
            }

            Item {
                id: addRow
                objectName: "cueAddRow"
                anchors.top: card.bottom
                width: parent.width
                height: 30
                visible: row.isSelected

                IconButton {
                    objectName: "cueInsertButton"
                    anchors.centerIn: parent
                    glyph: Theme.icons.plus
                    variant: "ghost"
                    iconSize: Theme.iconSizeSm
                    tooltip: qsTr("Add a subtitle after this one")
                    onClicked: editor.insertCueAfter(row.index)
                }
            }
        }
    }

    Column {
        objectName: "cueEmptyState"
        anchors.centerIn: listView
        width: Math.min(220, listView.width - 24)
        spacing: 10
        visible: editor.cues.length === 0

        IconGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: Theme.icons.messageSquare
            iconSize: 24
            iconColor: Theme.mutedForeground
        }
        Text {
            width: parent.width
            textFormat: Text.PlainText
            text: qsTr("No subtitles yet. Move to a time inside this clip and add one below.")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.mutedForeground
            font.family: Theme.fontFamily
            font.pixelSize: Math.trunc(Theme.fontSizeXs)
        }
    }

    // ---- editing panel

    // The list keeps room for a few rows at any window height: the panel gives way first, laying
    // its fields out tighter, and past that scrolls, keeping at least the height of its last button.
    // Room for the selected row with its add row and a whole row above and below it.
    readonly property real minimumListHeight: 3 * (Math.ceil(timeMetrics.height) + 2 + Math.ceil(captionMetrics.height) + 14)
                                              + 30 + 2 * listView.spacing + 4
    FontMetrics {
        id: timeMetrics
        font.family: Theme.monoFontFamily
        font.pixelSize: Math.trunc(Theme.fontSizeXs)
    }
    FontMetrics {
        id: captionMetrics
        font.family: Theme.fontFamily
        font.pixelSize: Math.trunc(Theme.fontSizeBase)
        font.weight: Font.DemiBold
    }
    // Tighter (header and panel) where the header and the panel at their own layout would leave
    // the list less than its least height. Read from the loose layout's sizes only, so that the
    // choice does not depend on itself.
    readonly property bool compactPanel: _looseHeight > height - _looseHeaderHeight - 8 - minimumListHeight
    readonly property real _looseHeaderHeight: 12 + titleText.height + 4 + importButton.implicitHeight
    readonly property real _looseHeight: panelCol.looseHeight + 24
    readonly property real _panelFullHeight: panelCol.implicitHeight + (compactPanel ? 10 : 24)
    readonly property real _panelMinimum: addCueButton.height + 24
    readonly property real _panelRoom: height - header.y - header.height - listView.anchors.topMargin
                                       - minimumListHeight

    Rectangle {
        id: editorPanel
        objectName: "cueEditorPanel"
        anchors.bottom: parent.bottom
        width: parent.width
        height: Math.max(editor._panelMinimum, Math.min(editor._panelFullHeight, editor._panelRoom))
        color: Theme.panelBackground

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.panelBorder
        }

        Flickable {
            id: panelScroller
            objectName: "cueEditorScroller"
            anchors.fill: parent
            anchors.topMargin: 1
            clip: true
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            contentWidth: width
            contentHeight: editor._panelFullHeight - 1
            interactive: contentHeight > height
            ScrollBar.vertical: AppScrollBar { policy: size < 1.0 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            Column {
                id: panelCol
                // The height of the panel's own layout, whichever layout shows: the rows that
                // differ between the two are counted at their loose heights.
                readonly property real looseHeight: {
                    let h = playheadLine.implicitHeight + 8 + addCueButton.implicitHeight
                    if (cueBlock.visible)
                        h += 8 + 56 + 8 + startLabel.implicitHeight + 4 + startField.implicitHeight + 8
                             + deleteCaptionButton.implicitHeight + 8 + 1
                    return h
                }
                x: 12
                y: editor.compactPanel ? 4 : 11
                width: panelScroller.width - 24
                spacing: editor.compactPanel ? 6 : 8

                Column {
                    id: cueBlock
                    objectName: "cueEditorBlock"
                    width: parent.width
                    spacing: parent.spacing
                    visible: editor.selectedCue !== null

                    Row {
                        width: parent.width
                        spacing: 6

                        ThemedTextArea {
                            id: cueText
                            objectName: "cueText"
                            property var editTarget: null
                            width: parent.width - 40 - 6
                            height: editor.compactPanel ? 32 : 56
                            placeholderText: qsTr("Type subtitle…")
                            onActiveFocusChanged: if (activeFocus) editTarget = editor._captureTarget()
                            onEditingFinished: {
                                const target = editTarget
                                editTarget = null
                                if (target)
                                    editor._commitField(cueText, target)
                            }
                        }

                        Rectangle {
                            id: applyButton
                            objectName: "applyButton"
                            readonly property bool dirty: editor.selectedCue !== null && cueText.text !== (editor.selectedCue.text || "")
                            width: 40
                            height: cueText.height
                            radius: Theme.radiusSm
                            color: applyMouse.containsMouse ? Qt.lighter(Theme.primary, 1.08) : Theme.primary
                            opacity: dirty || applyMouse.containsMouse ? 1 : 0.5

                            IconGlyph {
                                anchors.centerIn: parent
                                glyph: Theme.icons.check
                                iconSize: Theme.iconSizeBase
                                iconColor: Theme.primaryForeground
                            }
                            MouseArea {
                                id: applyMouse
                                objectName: "applyMouse"
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    if (editor.selectedCueIndex < 0)
                                        return
                                    const target = cueText.editTarget ? cueText.editTarget : editor._captureTarget()
                                    editor._commitField(cueText, target)
                                }
                            }
                            ThemedToolTip {
                                text: qsTr("Apply text to this subtitle")
                                visible: applyMouse.containsMouse
                            }
                        }
                    }

                    Row {
                        id: timesRow
                        width: parent.width
                        spacing: 8

                        Column {
                            width: (parent.width - 8) / 2
                            spacing: editor.compactPanel ? 2 : 4

                            Text {
                                id: startLabel
                                textFormat: Text.PlainText
                                text: qsTr("Start")
                                color: Theme.mutedForeground
                                font.family: Theme.fontFamily
                                font.pixelSize: Math.trunc(Theme.fontSizeXs)
                            }
                            Row {
                                width: parent.width
                                spacing: 4

                                ThemedTextField {
                                    id: startField
                                    objectName: "startField"
                                    property var editTarget: null
                                    width: parent.width - startPh.width - 4
                                    onActiveFocusChanged: if (activeFocus) editTarget = editor._captureTarget()
                                    onEditingFinished: {
                                        if (editTarget)
                                            editor._commitField(startField, editTarget)
                                        if (!activeFocus)
                                            editTarget = null
                                    }
                                }
                                IconButton {
                                    id: startPh
                                    objectName: "startToPlayhead"
                                    glyph: Theme.icons.setStart
                                    variant: "ghost"
                                    tooltip: qsTr("Set start to current time")
                                    enabled: editor.localPlayhead >= 0
                                    onClicked: editor.setCueEdgeToPlayhead(editor.selectedCueIndex, "start")
                                }
                            }
                        }

                        Column {
                            width: (parent.width - 8) / 2
                            spacing: editor.compactPanel ? 2 : 4

                            Text {
                                textFormat: Text.PlainText
                                text: qsTr("End")
                                color: Theme.mutedForeground
                                font.family: Theme.fontFamily
                                font.pixelSize: Math.trunc(Theme.fontSizeXs)
                            }
                            Row {
                                width: parent.width
                                spacing: 4

                                ThemedTextField {
                                    id: endField
                                    objectName: "endField"
                                    property var editTarget: null
                                    width: parent.width - endPh.width - 4
                                    onActiveFocusChanged: if (activeFocus) editTarget = editor._captureTarget()
                                    onEditingFinished: {
                                        if (editTarget)
                                            editor._commitField(endField, editTarget)
                                        if (!activeFocus)
                                            editTarget = null
                                    }
                                }
                                IconButton {
                                    id: endPh
                                    objectName: "endToPlayhead"
                                    glyph: Theme.icons.setEnd
                                    variant: "ghost"
                                    tooltip: qsTr("Set end to current time")
                                    enabled: editor.localPlayhead >= 0
                                    onClicked: editor.setCueEdgeToPlayhead(editor.selectedCueIndex, "end")
                                }
                            }
                        }
                    }

                    // In the tight layout it stands beside the add button, at the bottom.
                    Item {
                        width: parent.width
                        height: deleteCaptionButton.height
                        visible: !editor.compactPanel

                        ThemedButton {
                            id: deleteCaptionButton
                            objectName: "deleteCaptionButton"
                            parent: editor.compactPanel ? bottomRow : deleteSlot
                            x: 0
                            // Whole where both buttons fit, the add button at its narrowest, else as
                            // its icon (the add button's own width follows this one's).
                            width: !editor.compactPanel || implicitWidth + addCueButton.narrowestImplicitWidth + 6 <= bottomRow.width
                                   ? implicitWidth : height + 8
                            variant: "destructive"
                            glyph: Theme.icons.trash
                            text: qsTr("Delete caption")
                            visible: editor.selectedCue !== null
                            onClicked: {
                                if (editor.selectedCueIndex >= 0)
                                    editor.removeCue(editor.selectedCueIndex)
                            }
                        }
                        Item { id: deleteSlot; anchors.fill: parent }
                    }

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Theme.panelBorder
                        opacity: 0.6
                        visible: !editor.compactPanel
                    }
                }

                // In the tight layout the add button's tooltip tells it.
                Text {
                    id: playheadLine
                    objectName: "playheadLine"
                    visible: !editor.compactPanel
                    width: parent.width
                    textFormat: Text.PlainText
                    text: editor.localPlayhead >= 0 ? qsTr("At %1").arg(editor.formatCueTime(editor.localPlayhead))
                                                    : qsTr("Move to a time inside this clip to add a subtitle")
                    wrapMode: Text.WordWrap
                    color: Theme.mutedForeground
                    font.family: Theme.monoFontFamily
                    font.pixelSize: Math.trunc(Theme.fontSizeXs)
                }

                Item {
                    id: bottomRow
                    width: parent.width
                    height: addCueButton.height

                    ThemedButton {
                        id: addCueButton
                        objectName: "addCueButton"
                        readonly property bool besideDelete: editor.compactPanel && deleteCaptionButton.visible
                        x: besideDelete ? deleteCaptionButton.width + 6 : 0
                        width: parent.width - x
                        variant: "primary"
                        glyph: Theme.icons.plus
                        text: qsTr("Add subtitle at current time")
                        shortText: qsTr("Add")
                        tooltip: editor.compactPanel ? playheadLine.text : ""
                        enabled: editor.localPlayhead >= 0
                        onClicked: editor.addCueAtPlayhead()
                    }
                }
            }
        }
    }
}
