import QtQuick
import QtQuick.Controls.Basic as Basic
import Tovel
import "PreviewMath.js" as PreviewMath

// Boxes over the visual clips under the playhead, on the preview canvas: a tap selects, a drag moves,
// the corner squares resize, the grip above rotates and the arrow keys nudge, each one undoable step
// "Edit clip"; a double tap on a title edits its text in place ("Edit text"). The overlay's
// coordinates are the canvas's: project pixels times the canvas scale. A focus scope, so that a box
// made anew for the selected clip takes the focus only within the overlay, never from a field of
// another panel that is being typed into.
FocusScope {
    id: root

    property var overlayClips: []
    property bool interacting: false
    property string editingKey: ""
    property string pendingEditKey: ""
    // The top edge of what the panel shows, in the overlay's coordinates: a rotation grip above a
    // box that reaches it comes down into the box, where it can be grabbed.
    property real visibleTop: -1e9

    // A refresh that brings the same rows leaves the boxes alone, so that a double tap survives the
    // refresh its first tap's selection causes, and the focused box keeps its focus.
    property string _rowsText: "[]"

    function refreshOverlay() {
        if (root.interacting || EditorState.playing)
            return
        const rows = EditorState.previewClipsAtPlayhead()
        const text = JSON.stringify(rows)
        if (text === root._rowsText)
            return
        root._rowsText = text
        root.overlayClips = rows
    }

    function endInteraction() {
        EditorState.commitPreviewDrag()
        root.interacting = false
        Qt.callLater(root.refreshOverlay)
    }

    Connections {
        target: EditorState
        function onTracksChanged() { root.refreshOverlay() }
        function onSelectionChanged() { root.refreshOverlay() }
        function onPlayheadSecondsChanged() { root.refreshOverlay() }
        function onPlayingChanged() {
            if (!EditorState.playing)
                root.refreshOverlay()
        }
        function onInlineTextEditRequested(trackIndex, clipIndex) {
            root.pendingEditKey = trackIndex + ":" + clipIndex
            root.refreshOverlay()
        }
    }

    Component.onCompleted: refreshOverlay()

    // While a title is edited in place, a press anywhere else on the canvas ends the edit (the
    // editor loses the focus and commits) and reaches nothing beneath.
    MouseArea {
        objectName: "transformClickAway"
        anchors.fill: parent
        z: 500
        visible: root.editingKey.length > 0
        enabled: visible
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            root.forceActiveFocus(Qt.MouseFocusReason)
            mouse.accepted = true
        }
    }

    // The box drawn on top at a point of the scene (the highest z, then the later one), or null.
    function boxAt(scenePoint) {
        let best = null
        for (let i = 0; i < boxes.count; ++i) {
            const box = boxes.itemAt(i)
            if (!box || !box.visible)
                continue
            const p = box.mapFromItem(null, scenePoint.x, scenePoint.y)
            if (p.x < 0 || p.y < 0 || p.x > box.width || p.y > box.height)
                continue
            if (!best || box.z >= best.z)
                best = box
        }
        return best
    }

    // The press that ends an inline edit reaches nothing beneath, also once the edit is gone.
    property bool _pressEndedEdit: false
    function _clearPressEndedEdit() { root._pressEndedEdit = false }

    // One tap handler for all boxes: the box on top takes a tap or a double tap alone, so that a
    // title over a video is what a tap selects and a double tap edits.
    TapHandler {
        objectName: "transformTap"
        property bool armed: false
        enabled: root.editingKey.length === 0
        onPressedChanged: {
            if (pressed)
                armed = !root._pressEndedEdit
        }
        onTapped: (eventPoint, button) => {
            if (!armed)
                return
            const box = root.boxAt(eventPoint.scenePosition)
            if (box)
                box.tapped(tapCount)
        }
    }

    Repeater {
        id: boxes
        model: root.overlayClips

        delegate: Item {
            id: handle
            required property var modelData
            required property int index

            readonly property int track: modelData.track
            readonly property int clip: modelData.clip
            readonly property string key: track + ":" + clip
            readonly property bool selected: EditorState.selectedTrack === track && EditorState.selectedClip === clip
            readonly property bool isText: modelData.kind === "text"
            readonly property bool editing: root.editingKey === key
            property bool openAsPlaceholder: false

            readonly property real canvasW: Math.max(1, modelData.canvasWidth)
            readonly property real canvasH: Math.max(1, modelData.canvasHeight)
            readonly property real sx: root.width / canvasW
            readonly property real sy: root.height / canvasH

            property real liveX: -1e12
            property real liveY: -1e12
            property real liveW: -1
            property real liveH: -1
            property real liveRotation: 1e9
            readonly property real layoutX: liveX > -1e11 ? liveX : modelData.x
            readonly property real layoutY: liveY > -1e11 ? liveY : modelData.y
            readonly property real layoutW: liveW >= 0 ? liveW : modelData.width
            readonly property real layoutH: liveH >= 0 ? liveH : modelData.height
            readonly property real layoutRotation: liveRotation < 1e8 ? liveRotation : modelData.rotation
            readonly property real centerX: (layoutX + layoutW * 0.5) * sx
            readonly property real centerY: (layoutY + layoutH * 0.5) * sy

            property real dragStartX: 0
            property real dragStartY: 0
            property real dragStartW: 1
            property real dragStartH: 1
            property int dragStartPixelSize: 64

            // The clip's look, for the crisp text and the editor, read again after every edit.
            readonly property var liveClip: {
                EditorState.tracks
                return EditorState.clipAt(track, clip)
            }
            // Keys a style map leaves out read as the defaults.
            readonly property var liveStyle: liveClip && liveClip.textStyle
                ? Object.assign({ color: "white", fontFamily: Theme.fontFamily, pixelSize: 16, fontWeight: Font.Normal,
                                  italic: false, letterSpacing: 0, wordWrap: true, align: "center", valign: "middle",
                                  boxEnabled: false, boxColor: "transparent", boxPadding: 0, boxRadius: 0,
                                  underlineEnabled: false }, liveClip.textStyle)
                : null
            readonly property string liveText: liveClip && liveClip.textContent !== undefined ? liveClip.textContent : ""
            readonly property bool plainStyle: !liveStyle
                || ((!liveStyle.accent || liveStyle.accent.rule === undefined || liveStyle.accent.rule === "none")
                    && (!liveStyle.wordHighlight || !liveStyle.wordHighlight.enabled)
                    && !liveStyle.underlineEnabled)
            readonly property int _fontPx: liveStyle ? Math.max(1, Math.floor(liveStyle.pixelSize * sy + 0.5)) : 16
            readonly property real _padding: liveStyle && liveStyle.boxEnabled ? Math.max(0, liveStyle.boxPadding * sy) : 0

            objectName: "transformBox_" + key
            x: layoutX * sx
            y: layoutY * sy
            width: Math.max(24, layoutW * sx)
            height: Math.max(24, layoutH * sy)
            transformOrigin: Item.Center
            rotation: layoutRotation
            z: editing ? 1000 : -track
            focus: selected && !editing

            function projectPoint(scenePoint) {
                const p = root.mapFromItem(null, scenePoint.x, scenePoint.y)
                return { x: p.x / sx, y: p.y / sy }
            }

            // ---- inline text editing

            function enterEdit() {
                root.editingKey = key
                root.interacting = true
                EditorState.selectClip(track, clip)
                // Opens the "Edit text" gesture before the first change, so every keystroke is undone together.
                EditorState.beginTextEdit(track, clip)
                const info = EditorState.clipAt(track, clip)
                editor._filling = true
                if (openAsPlaceholder) {
                    editor.text = ""
                    EditorState.previewSetClipTextContent(track, clip, "")
                    openAsPlaceholder = false
                } else {
                    editor.text = info && info.textContent !== undefined ? info.textContent : ""
                }
                editor._filling = false
                editor.forceActiveFocus(Qt.MouseFocusReason)
                editor.selectAll()
            }

            function commitEdit() {
                if (!editing)
                    return
                EditorState.commitTextEdit(track, clip, editor.text)
                finishEdit()
            }

            function cancelEdit() {
                if (!editing)
                    return
                EditorState.cancelPreviewDrag()
                finishEdit()
            }

            function finishEdit() {
                root._pressEndedEdit = true
                Qt.callLater(root._clearPressEndedEdit)
                root.editingKey = ""
                EditorState.endTextEdit()
                root.interacting = false
                Qt.callLater(root.refreshOverlay)
            }

            function claimPendingEdit() {
                if (!isText || editing || root.pendingEditKey !== key)
                    return
                root.pendingEditKey = ""
                openAsPlaceholder = true
                Qt.callLater(handle.enterEdit)
            }

            Component.onCompleted: claimPendingEdit()
            Connections {
                target: root
                function onPendingEditKeyChanged() { handle.claimPendingEdit() }
            }
            Connections {
                target: EditorState
                enabled: handle.editing
                function onSelectedClipDataChanged() {
                    if (editor.activeFocus)
                        return
                    const info = EditorState.clipAt(handle.track, handle.clip)
                    const text = info && info.textContent !== undefined ? info.textContent : ""
                    if (text !== editor.text) {
                        editor._filling = true
                        editor.text = text
                        editor._filling = false
                    }
                }
            }

            // ---- keys

            Keys.onShortcutOverride: (event) => {
                const arrow = event.key === Qt.Key_Left || event.key === Qt.Key_Right
                    || event.key === Qt.Key_Up || event.key === Qt.Key_Down
                event.accepted = arrow && handle.selected && !handle.editing
                    && (event.modifiers === Qt.NoModifier || event.modifiers === Qt.ShiftModifier)
            }
            Keys.onPressed: (event) => {
                if (!handle.selected || handle.editing)
                    return
                const step = (event.modifiers & Qt.ShiftModifier) ? 10 : 1
                let dx = 0
                let dy = 0
                if (event.key === Qt.Key_Left) dx = -step
                else if (event.key === Qt.Key_Right) dx = step
                else if (event.key === Qt.Key_Up) dy = -step
                else if (event.key === Qt.Key_Down) dy = step
                else return
                EditorState.beginPreviewDrag()
                EditorState.previewSetClipPosition(handle.track, handle.clip, handle.modelData.x + dx, handle.modelData.y + dy)
                EditorState.commitPreviewDrag()
                event.accepted = true
            }

            // ---- drawing

            Rectangle {
                anchors.fill: parent
                visible: handle.isText && (handle.selected || handle.editing) && !!handle.liveStyle && handle.liveStyle.boxEnabled
                color: handle.liveStyle ? handle.liveStyle.boxColor : "transparent"
                radius: handle.liveStyle ? handle.liveStyle.boxRadius * handle.sy : 0
            }

            Text {
                objectName: "crispText"
                anchors.fill: parent
                visible: handle.isText && handle.selected && !handle.editing && handle.plainStyle
                text: handle.liveText
                textFormat: Text.PlainText
                renderType: Text.NativeRendering
                color: handle.liveStyle ? handle.liveStyle.color : "white"
                font.family: handle.liveStyle ? handle.liveStyle.fontFamily : Theme.fontFamily
                font.pixelSize: handle._fontPx
                font.weight: handle.liveStyle ? handle.liveStyle.fontWeight : Font.Normal
                font.italic: handle.liveStyle ? !!handle.liveStyle.italic : false
                font.letterSpacing: handle.liveStyle ? handle.liveStyle.letterSpacing * handle.sy : 0
                wrapMode: handle.liveStyle && handle.liveStyle.wordWrap === false ? Text.NoWrap : Text.WordWrap
                horizontalAlignment: !handle.liveStyle ? Text.AlignHCenter
                    : handle.liveStyle.align === "left" ? Text.AlignLeft
                    : handle.liveStyle.align === "right" ? Text.AlignRight : Text.AlignHCenter
                verticalAlignment: !handle.liveStyle ? Text.AlignVCenter
                    : handle.liveStyle.valign === "top" ? Text.AlignTop
                    : handle.liveStyle.valign === "bottom" ? Text.AlignBottom : Text.AlignVCenter
                padding: handle._padding
            }

            Rectangle {
                objectName: "boxOutline"
                anchors.fill: parent
                color: "transparent"
                border.width: handle.selected || handle.editing ? Theme.borderWidthFocus : Theme.borderWidth
                border.color: handle.selected ? Theme.primary : Theme.guideStrong
                radius: Theme.radiusXs
                Behavior on border.width { NumberAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
                Behavior on border.color { ColorAnimation { duration: Theme.durationFast; easing.type: Theme.easing } }
            }

            Basic.TextArea {
                id: editor
                objectName: "inlineEditor"
                property bool _filling: false
                anchors.fill: parent
                visible: handle.editing
                enabled: handle.editing
                background: null
                renderType: Text.NativeRendering
                selectByMouse: true
                textFormat: TextEdit.PlainText
                color: handle.liveStyle ? handle.liveStyle.color : "white"
                selectionColor: Theme.primary
                font.family: handle.liveStyle ? handle.liveStyle.fontFamily : Theme.fontFamily
                font.pixelSize: handle._fontPx
                font.weight: handle.liveStyle ? handle.liveStyle.fontWeight : Font.Normal
                font.italic: handle.liveStyle ? !!handle.liveStyle.italic : false
                font.letterSpacing: handle.liveStyle ? handle.liveStyle.letterSpacing * handle.sy : 0
                wrapMode: handle.liveStyle && handle.liveStyle.wordWrap === false ? TextEdit.NoWrap : TextEdit.WordWrap
                horizontalAlignment: !handle.liveStyle ? TextEdit.AlignHCenter
                    : handle.liveStyle.align === "left" ? TextEdit.AlignLeft
                    : handle.liveStyle.align === "right" ? TextEdit.AlignRight : TextEdit.AlignHCenter
                verticalAlignment: !handle.liveStyle ? TextEdit.AlignVCenter
                    : handle.liveStyle.valign === "top" ? TextEdit.AlignTop
                    : handle.liveStyle.valign === "bottom" ? TextEdit.AlignBottom : TextEdit.AlignVCenter
                padding: handle._padding
                leftPadding: handle._padding
                rightPadding: handle._padding
                topPadding: handle._padding
                bottomPadding: handle._padding

                // Filling the field from the clip is no edit: only the user's typing reaches the clip.
                onTextChanged: {
                    if (handle.editing && !_filling)
                        EditorState.previewSetClipTextContent(handle.track, handle.clip, text)
                }
                onActiveFocusChanged: {
                    if (!activeFocus && handle.editing)
                        handle.commitEdit()
                }
                // The window's shortcuts (Space, letters, arrows, Escape, Delete) must not fire while typing.
                Keys.onShortcutOverride: (event) => {
                    const ctrl = (event.modifiers & Qt.ControlModifier) !== 0
                    const textKeys = [Qt.Key_A, Qt.Key_C, Qt.Key_V, Qt.Key_X, Qt.Key_Z, Qt.Key_Y, Qt.Key_Left,
                                      Qt.Key_Right, Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End,
                                      Qt.Key_Backspace, Qt.Key_Delete]
                    event.accepted = !ctrl || textKeys.indexOf(event.key) >= 0
                }
                Keys.onEscapePressed: (event) => {
                    event.accepted = true
                    handle.cancelEdit()
                }
            }

            // ---- gestures

            function tapped(tapCount) {
                EditorState.selectClip(handle.track, handle.clip)
                handle.forceActiveFocus(Qt.MouseFocusReason)
                if (tapCount === 2 && handle.isText)
                    handle.enterEdit()
            }

            // A move never takes the pointer from a handle or from another box: where a corner square
            // or the grip lies over a box (this one's or one beneath), the handle keeps the drag.
            DragHandler {
                id: moveDrag
                enabled: !handle.editing
                target: null
                cursorShape: Qt.SizeAllCursor
                grabPermissions: PointerHandler.CanTakeOverFromItems | PointerHandler.ApprovesTakeOverByAnything
                onActiveChanged: {
                    if (active) {
                        root.interacting = true
                        handle.dragStartX = handle.modelData.x
                        handle.dragStartY = handle.modelData.y
                        handle.liveX = handle.dragStartX
                        handle.liveY = handle.dragStartY
                        EditorState.selectClip(handle.track, handle.clip)
                        EditorState.beginPreviewDrag()
                        handle.forceActiveFocus(Qt.MouseFocusReason)
                    } else {
                        handle.liveX = -1e12
                        handle.liveY = -1e12
                        root.endInteraction()
                    }
                }
                // The translation is the pointer's movement in scene axes, whatever the box's rotation.
                onActiveTranslationChanged: {
                    if (!active)
                        return
                    const x = handle.dragStartX + activeTranslation.x / handle.sx
                    const y = handle.dragStartY + activeTranslation.y / handle.sy
                    handle.liveX = x
                    handle.liveY = y
                    EditorState.previewSetClipPosition(handle.track, handle.clip, x, y)
                }
            }

            Repeater {
                model: handle.selected && !handle.editing ? 4 : 0
                delegate: Rectangle {
                    id: corner
                    required property int index
                    readonly property int hs: (index === 0 || index === 2) ? -1 : 1
                    readonly property int vs: (index === 0 || index === 1) ? -1 : 1
                    objectName: "cornerHandle" + index
                    width: 12
                    height: 12
                    radius: 2
                    x: (hs < 0 ? 0 : handle.width) - 6
                    y: (vs < 0 ? 0 : handle.height) - 6
                    color: Theme.primary
                    border.width: 1
                    border.color: Theme.onMedia

                    HoverHandler { cursorShape: corner.hs * corner.vs > 0 ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor }
                    // A handle gives its drag to nobody: the move drags of the boxes under it see
                    // the press too.
                    DragHandler {
                        target: null
                        cursorShape: corner.hs * corner.vs > 0 ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor
                        grabPermissions: PointerHandler.CanTakeOverFromAnything
                        property real startRotation: 0
                        onActiveChanged: {
                            if (active) {
                                handle.dragStartX = handle.layoutX
                                handle.dragStartY = handle.layoutY
                                handle.dragStartW = handle.layoutW
                                handle.dragStartH = handle.layoutH
                                startRotation = handle.layoutRotation
                                handle.dragStartPixelSize = handle.modelData.pixelSize > 0 ? handle.modelData.pixelSize : 64
                                handle.liveX = handle.dragStartX
                                handle.liveY = handle.dragStartY
                                handle.liveW = handle.dragStartW
                                handle.liveH = handle.dragStartH
                                root.interacting = true
                                EditorState.selectClip(handle.track, handle.clip)
                                EditorState.beginPreviewDrag()
                            } else {
                                handle.liveX = -1e12
                                handle.liveY = -1e12
                                handle.liveW = -1
                                handle.liveH = -1
                                root.endInteraction()
                            }
                        }
                        onCentroidChanged: {
                            if (!active)
                                return
                            const p = handle.projectPoint(centroid.scenePosition)
                            const r = PreviewMath.resizeCorner({ x: handle.dragStartX, y: handle.dragStartY,
                                                                 width: handle.dragStartW, height: handle.dragStartH },
                                                               corner.index, p.x, p.y, startRotation)
                            handle.liveX = r.x
                            handle.liveY = r.y
                            handle.liveW = r.width
                            handle.liveH = r.height
                            if (handle.isText) {
                                const size = PreviewMath.resizedPixelSize(handle.dragStartPixelSize, handle.dragStartH, r.height)
                                EditorState.previewSetTextRect(handle.track, handle.clip, r.x, r.y, r.width, r.height, size)
                            } else {
                                EditorState.previewSetClipRect(handle.track, handle.clip, r.x, r.y, r.width, r.height)
                            }
                        }
                    }
                }
            }

            Item {
                id: rotationGrip
                objectName: "rotationGrip"
                visible: handle.selected && !handle.editing
                enabled: visible
                width: 14
                height: 14
                x: handle.width / 2 - 7
                y: Math.min(Math.max(-28, root.visibleTop - handle.y + 4), Math.max(-28, handle.height - 30))

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.bottom
                    width: 1
                    height: 16
                    color: Theme.primary
                }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: Theme.primary
                    border.width: 1
                    border.color: Theme.onMedia
                }
                HoverHandler { cursorShape: Qt.CrossCursor }
                DragHandler {
                    target: null
                    cursorShape: Qt.CrossCursor
                    grabPermissions: PointerHandler.CanTakeOverFromAnything
                    onActiveChanged: {
                        if (active) {
                            root.interacting = true
                            handle.liveRotation = handle.modelData.rotation
                            EditorState.selectClip(handle.track, handle.clip)
                            EditorState.beginPreviewDrag()
                        } else {
                            handle.liveRotation = 1e9
                            root.endInteraction()
                        }
                    }
                    onCentroidChanged: {
                        if (!active)
                            return
                        const o = root.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
                        const degrees = PreviewMath.rotationTowards(handle.centerX, handle.centerY, o.x, o.y)
                        handle.liveRotation = degrees
                        EditorState.previewSetClipRotation(handle.track, handle.clip, degrees)
                    }
                }
            }
        }
    }
}
